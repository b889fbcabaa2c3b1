#pragma once

#include "CardProfiles.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The card's row of the table, by exact, case-sensitive comparison of the ATR text; nothing
// for a card that the client does not know.
const CardProfile* ProfileForAtr(const QString& atr);

// The flow of the card's family, as ProfileForAtr finds it.
std::optional<CardFlow> FlowForAtr(const QString& atr);

// A short name of the flow, for people reading a technician's output.
QString FlowName(CardFlow flow);

// The commands that select a file: the application's SELECT first where the file lies in
// one (empty otherwise), then the file's own.
struct EidFileSelection
{
    QByteArray application;
    QByteArray file;
};

// Empty for a kind that no family reads.
std::optional<EidFileSelection> SelectionOf(EidFileKind kind);
