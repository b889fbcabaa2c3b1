#pragma once

#include <QString>
#include <QStringList>

// The log lines of a card worker's cycles. A worker that waits repeats the same cycle every
// poll, and its lines would fill the log; a line is written only where its cycle differs
// from the cycle before, so that whatever changes (a reader that comes or goes, a card, a
// notice let through again) shows at once, and a cycle that only repeats writes nothing.
class CycleLog
{
public:
    // The lines that follow belong to a new cycle.
    void BeginCycle();
    // Whether the line is to be written: not while the cycle, up to and with this line,
    // repeats the previous one line by line.
    bool Admits(const QString& line);

private:
    QStringList m_previous;
    QStringList m_current;
    bool m_repeating = true;
};
