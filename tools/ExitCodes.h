#pragma once

// The exit status of quillarine-read.
namespace ExitCode {

inline constexpr int Success = 0;
inline constexpr int Failure = 1;
inline constexpr int Usage = 2;
inline constexpr int TimedOut = 124;

} // namespace ExitCode
