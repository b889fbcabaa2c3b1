#pragma once

#include <QString>

#include <optional>

// A new globally unique id in its 38-character registry form: braces around upper-case
// hexadecimal digits, "{0F8FAD5B-D9CB-469F-A165-70867728950E}". Empty when none could be made.
std::optional<QString> CreateGuid();
