/*
 * Compares lines by position: after a cycle A, B, C, the cycle A, X, C writes X and C.
 */
#include "CycleLog.h"

void CycleLog::BeginCycle()
{
    m_previous = std::move(m_current);
    m_current.clear();
    m_repeating = true;
}

bool CycleLog::Admits(const QString& line)
{
    const qsizetype index = m_current.size();
    m_current.append(line);
    if (m_repeating && index < m_previous.size() && m_previous.at(index) == line)
        return false;
    m_repeating = false;
    return true;
}
