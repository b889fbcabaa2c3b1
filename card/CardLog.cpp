/*
 * Builds the card layer's log lines; each kind ends in Trace, which alone hands text to the owner.
 */
#include "CardLog.h"

#include "SystemMessage.h"

void CardLog::Trace(const QString& text)
{
    m_owner.WriteLog(text);
}

void CardLog::TraceError(const QString& tag, LONG code)
{
    Trace(tag + QStringLiteral(" => 0x") + ResultCode(code) + QStringLiteral(": ") +
          SystemMessageText(static_cast<quint32>(code)));
}

void CardLog::TraceFailedExchange(const QString& tag, LONG result, qsizetype answerSize)
{
    if (result != SCARD_S_SUCCESS)
        TraceError(tag, result);
    else
        Trace(tag + QStringLiteral(" => no status word in ") + QString::number(answerSize) +
              QStringLiteral(" bytes"));
}

QString ResultCode(LONG code)
{
    // A LONG can be 64 bits wide under pcsc-lite; the cast keeps the low 32 bits, which hold the
    // code.
    return HexCode(static_cast<quint32>(code));
}
