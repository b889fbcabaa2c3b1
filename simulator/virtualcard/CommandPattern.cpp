/*
 * Turns pattern text into a list of optional bytes, where an empty entry stands for any byte, and
 * compares commands with that list.
 */
#include "CommandPattern.h"

#include <cctype>
#include <stdexcept>
#include <string>

CommandPattern::CommandPattern(std::string_view text)
{
    const auto invalid = [&] {
        return std::invalid_argument("not a command pattern: \"" + std::string(text) + "\"");
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::isspace(static_cast<unsigned char>(text[i])))
            continue;
        // Only blanks may follow the "...".
        if (prefix_)
            throw invalid();
        if (text.substr(i, 3) == "...") {
            prefix_ = true;
            // The loop's own increment takes the third step.
            i += 2;
        } else if (text.substr(i, 2) == "??") {
            bytes_.push_back(std::nullopt);
            ++i;
        } else if (i + 1 < text.size()) {
            try {
                bytes_.push_back(Hex(text.substr(i, 2)).at(0));
            } catch (const std::exception&) {
                throw invalid();
            }
            ++i;
        } else {
            throw invalid();
        }
    }
    // A lone "..." is valid and matches every command, while blank text is refused.
    if (bytes_.empty() && !prefix_)
        throw invalid();
}

bool CommandPattern::Matches(const Bytes& command) const
{
    // "00 A4 ..." needs at least two bytes, "00 A4" exactly two. This also keeps command[i] below
    // in range.
    if (prefix_ ? command.size() < bytes_.size() : command.size() != bytes_.size())
        return false;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (bytes_[i] && *bytes_[i] != command[i])
            return false;
    }
    return true;
}
