/*
 * Reads script text line by line and turns each rule line into a ScriptRule. Load supplies the
 * text from a file, Parse splits it and counts lines, and ParseRule takes one line apart at the
 * arrow. ParseRule reports a mistake without a position; Parse catches it and adds the line
 * number.
 */
#include "ScriptFile.h"

#include "CardData.h"

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ScriptFile {

namespace {

// Removing the carriage return as well lets files with Windows line ends work. The result is a
// view into the given text and lives no longer than that text.
std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Only whole numbers from zero up are accepted: "200ms" fails because characters remain after the
// number.
std::chrono::milliseconds Milliseconds(const std::string& text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        throw std::invalid_argument("not a number of milliseconds: \"" + text + "\"");
    return std::chrono::milliseconds(value);
}

// Splits at the first arrow. For "00 B0 ... -> pause 200 once" the pattern is "00 B0 ..." and the
// words are pause, 200 and once; the last one is taken off, leaving pause with one argument.
ScriptRule ParseRule(std::string_view line)
{
    const auto arrow = line.find("->");
    if (arrow == std::string_view::npos)
        throw std::invalid_argument("no \"->\" between pattern and action");
    const std::string_view pattern = Trimmed(line.substr(0, arrow));

    std::istringstream words{std::string(line.substr(arrow + 2))};
    std::vector<std::string> action;
    for (std::string word; words >> word;)
        action.push_back(word);
    bool once = false;
    // The ending must be removed before the arguments are counted, or "drop once" would look like
    // drop with an argument. This can empty the list, so the test for a missing action comes after
    // it.
    if (!action.empty() && (action.back() == "once" || action.back() == "always")) {
        once = action.back() == "once";
        action.pop_back();
    }
    if (action.empty())
        throw std::invalid_argument("no action after \"->\"");

    const std::string& name = action.front();
    const std::vector<std::string> arguments(action.begin() + 1, action.end());
    ScriptRule rule = [&] {
        if (name == "answer" && !arguments.empty()) {
            std::string answer;
            // The bytes may be written apart: "answer 6A 82" is joined to "6A82" before it is
            // converted.
            for (const std::string& argument : arguments)
                answer += argument;
            return ScriptRule::AnswerWith(pattern, answer);
        }
        if (name == "pause" && arguments.size() == 1)
            return ScriptRule::PauseFor(pattern, Milliseconds(arguments.front()));
        if (name == "drop" && arguments.empty())
            return ScriptRule::DropConnection(pattern);
        throw std::invalid_argument("unknown action \"" + name +
                                    "\" or wrong arguments (answer HEX, pause MS, drop)");
    }();
    rule.once = once;
    return rule;
}

} // namespace

std::vector<ScriptRule> Parse(std::string_view text)
{
    std::vector<ScriptRule> rules;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // The last line may lack a line break: end is then npos, the whole rest was taken as the
        // line, and the empty view ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so that the number in a message is
        // the line's place in the file.
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        try {
            rules.push_back(ParseRule(line));
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument("script line " + std::to_string(number) + ": " +
                                        error.what());
        }
    }
    return rules;
}

std::vector<ScriptRule> Load(const std::filesystem::path& file)
{
    const Bytes content = CardData::ReadFile(file);
    // The view reads content without copying it; content stays alive until Parse has returned.
    return Parse(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

} // namespace ScriptFile
