#pragma once

#include "CommandLine.h"

#include <QLocale>
#include <QString>

// The language of the service's pages for a system language: "fr", "nl" or "en"; every other
// language gets "fr".
QString PageLanguage(QLocale::Language language);

// The page the client opens at start: the root address of the development, pre-production or
// demo environment; otherwise the production address with the terminal id, in the loyalty
// mode also with the page language.
QString ComposeStartAddress(const CommandLine& commandLine, const QString& terminalId,
                            const QString& language);
