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

QString ResultCode(LONG code)
{
    return HexCode(static_cast<quint32>(code));
}
