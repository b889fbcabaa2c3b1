#include "SystemMessage.h"

#include <PCSC/pcsclite.h>

#include <climits>
#include <cstring>

namespace {

bool IsSmartCardCode(quint32 code)
{
    return (code & 0xFFFFFF00u) == 0x80100000u;
}

QString SmartCardText(quint32 code)
{
    const QString text = QString::fromLatin1(pcsc_stringify_error(static_cast<LONG>(code)));
    // pcsc-lite names a code it has no text for by its number.
    if (text.endsWith(QStringLiteral(": 0x") + HexCode(code)))
        return {};
    return text;
}

QString ErrnoText(quint32 code)
{
    if (code > static_cast<quint32>(INT_MAX))
        return {};
    // Unlike strerror, this is thread-safe and tells an unknown code apart (null).
    const char* text = strerrordesc_np(static_cast<int>(code));
    return text ? QString::fromLatin1(text) : QString();
}

QString WithoutTrailingStops(QString text)
{
    while (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

QString SystemMessageText(quint32 code)
{
    return WithoutTrailingStops(IsSmartCardCode(code) ? SmartCardText(code) : ErrnoText(code));
}

QString HexCode(quint32 code)
{
    return QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
}
