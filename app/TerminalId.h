#pragma once

#include <QString>

#include <optional>

class MachineStore;
class ProfileFile;

// The terminal id, the GUID by which the service knows this terminal. It lives in the machine
// store as "id"; when the store cannot be used, in key "id" of section "Quillarine" of the
// executable's ini file. Whichever place is used, a missing id is created there, once.
//
// Gives the kept text without its first and last character (the braces of a well-formed id),
// or nothing when neither place can give or keep one.
std::optional<QString> ObtainTerminalId(MachineStore& store, ProfileFile& iniFile);

// What the user is told when ObtainTerminalId gives nothing; the program then ends with the
// exit code that follows.
inline constexpr char NoTerminalIdText[] =
    "Impossible to access registry nor create a config file, please contact your administrator";
inline constexpr int NoTerminalIdExitCode = 1;

// For a store whose existing file cannot be read, why, and that the terminal id comes from the
// ini file meanwhile; empty for any other store.
QString StoreProblemNotice(const MachineStore& store);
