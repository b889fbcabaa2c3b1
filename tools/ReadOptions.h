#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What quillarine-read was asked to do.
struct ReadOptions
{
    enum class Action { Read, ListReaders, WaitCard, Help, Version };

    Action action = Action::Read;
    QString service;
    QString page;
    QString postProcess = QStringLiteral("done");
    QString function = QStringLiteral("status");
    QString navigator = QStringLiteral("Quillarine Client");
    QString cookie;
    // Seconds; 0 waits without limit.
    int timeoutSeconds = 0;
    bool pinFromStandardInput = false;
};

// The options of the arguments (the program's name first). Nothing when they make no sense;
// the problem is then in error.
std::optional<ReadOptions> ParseReadOptions(const QStringList& arguments, QString& error);

// What --help prints.
QString ReadUsage();
