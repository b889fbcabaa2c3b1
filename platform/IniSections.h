#pragma once

#include <QLatin1StringView>

// The sections of the executable's ini file.
namespace IniSections {

// The client's options: the terminal id, the window and proxy choices, the proxy login.
inline constexpr QLatin1StringView Quillarine("Quillarine");

// The installation's settings, which a technician writes and the client only reads.
inline constexpr QLatin1StringView Installation("Installation");

} // namespace IniSections
