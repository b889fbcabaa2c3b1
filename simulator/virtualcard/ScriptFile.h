#pragma once

#include "ScriptRule.h"

#include <filesystem>
#include <string_view>
#include <vector>

// Script rules written as text, one rule a line:
//
//     PATTERN -> answer HEX [once|always]
//     PATTERN -> pause MILLISECONDS [once|always]
//     PATTERN -> drop [once|always]
//
// A rule applies always unless it says once. Blank lines and lines starting with "#" are
// skipped. Example:
//
//     # the photo cannot be found, and every read is slow
//     00 A4 08 0C 06 3F 00 DF 01 40 35 -> answer 6A 82
//     00 B0 ...                        -> pause 200
namespace ScriptFile {

// Throws std::invalid_argument naming the line that is not a rule.
std::vector<ScriptRule> Parse(std::string_view text);

// Throws std::runtime_error when the file cannot be read, std::invalid_argument as Parse.
std::vector<ScriptRule> Load(const std::filesystem::path& file);

} // namespace ScriptFile
