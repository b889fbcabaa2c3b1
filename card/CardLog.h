#pragma once

#include "ClassSmartCardOwner.h"

#include <PCSC/winscard.h>

#include <QString>

// The card layer's way into the debug log: every line goes through the owner's UI thread.
class CardLog
{
public:
    explicit CardLog(TSmartCardOwner& owner)
        : m_owner(owner)
    {}

    void Trace(const QString& text);
    // Traces "TAG => 0xCODE: system text".
    void TraceError(const QString& tag, LONG code);

private:
    TSmartCardOwner& m_owner;
};

// A PC/SC result as the log lines write it: 8 upper-case hexadecimal digits.
QString ResultCode(LONG code);
