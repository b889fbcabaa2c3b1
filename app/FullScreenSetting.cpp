#include "FullScreenSetting.h"

std::optional<qlonglong> ReadSettingInteger(const QString& value)
{
    bool ok = false;
    qlonglong number = 0;
    if (value.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const QString digits = value.mid(2);
        // The number parser takes a sign and blanks that a hexadecimal setting may not have.
        if (digits.isEmpty() || !digits.front().isLetterOrNumber())
            return std::nullopt;
        number = digits.toLongLong(&ok, 16);
    } else {
        number = value.toLongLong(&ok, 10);
    }
    return ok ? std::optional<qlonglong>(number) : std::nullopt;
}

bool MeansFullScreen(const QString& value)
{
    return ReadSettingInteger(value) != std::optional<qlonglong>(0);
}
