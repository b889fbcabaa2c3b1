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
    // Traces an exchange that brought no status word: TraceError's line when the command did
    // not get through, "TAG => no status word in N bytes" when it did.
    void TraceFailedExchange(const QString& tag, LONG result, qsizetype answerSize);

private:
    TSmartCardOwner& m_owner;
};

// A PC/SC result as the log lines write it: 8 upper-case hexadecimal digits.
QString ResultCode(LONG code);
