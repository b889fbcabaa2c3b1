#pragma once

#include <QString>

class QCommandLineParser;
class QCoreApplication;

// Reads the options every bench program takes, --runs N and --help, beside those the program
// has added to the parser, and ends the program on --help or a wrong option. Gives the runs
// asked for, at least one.
int ParseBenchOptions(const QCoreApplication& application, QCommandLineParser& parser,
                      const QString& description, int defaultRuns);

// What a bench program that needs the test PKI is asked for.
struct PkiBenchOptions
{
    int runs = 1;
    QString pki; // the test PKI's folder
};

// The same options with --pki FOLDER beside them, by default the build folder's test PKI.
PkiBenchOptions ParsePkiBenchOptions(const QCoreApplication& application,
                                     const QString& description, int defaultRuns);
