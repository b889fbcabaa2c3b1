#pragma once

#include <QString>

#include <optional>

// Whether the kiosk's "fullscreen" setting asks for full screen: only an integer that is zero
// ("0", "-0", "0x0", ...) means windowed. Every other integer, a text that is no integer and
// a missing or empty value mean full screen. A "0x" prefix makes the digits hexadecimal.
bool MeansFullScreen(const QString& value);

// An integer setting as the settings write one: decimal, or hexadecimal after "0x"; nothing for
// a text that is no such integer.
std::optional<qlonglong> ReadSettingInteger(const QString& value);
