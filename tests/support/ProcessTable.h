#pragma once

#include <QByteArray>

#include <vector>

// One process of the machine, as /proc shows it.
struct ProcessEntry
{
    qint64 pid = 0;
    qint64 parent = 0;
    // The arguments, one blank between two.
    QByteArray commandLine;
};

// The machine's processes now; one that ends while they are read is left out.
std::vector<ProcessEntry> Processes();

// The browser's render processes of the client with that pid: the children of its engine's
// zygote.
std::vector<qint64> RenderProcesses(qint64 client);
