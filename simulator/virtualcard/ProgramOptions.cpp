#include "ProgramOptions.h"

#include "CardData.h"
#include "CardModelTypes.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// The codes start at 256, above every character code, so an option with only a long name cannot be
// mistaken for a short letter in the switch.
enum LongOnly { PinOption = 256, AtrOption, AidOption, ScriptOption, LogOption, RemoveAfterOption };

// The row of zeros marks the end of the table for getopt_long and must stay last. A new option
// needs a row here, a case in Parse and a line in HelpText; a short letter also goes into the
// option string.
const option Options[] = {
    {"model", required_argument, nullptr, 'm'},
    {"slot", required_argument, nullptr, 's'},
    {"data", required_argument, nullptr, 'd'},
    {"pki", required_argument, nullptr, 'k'},
    {"pin", required_argument, nullptr, PinOption},
    {"atr", required_argument, nullptr, AtrOption},
    {"aid", required_argument, nullptr, AidOption},
    {"script", required_argument, nullptr, ScriptOption},
    {"log", required_argument, nullptr, LogOption},
    {"remove-after", required_argument, nullptr, RemoveAfterOption},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// The whole text must be the number: std::from_chars stops at the first character that does not
// fit, so "5x" fails on the end check. Empty text and a value too large for int are reported
// through error. Both limits are allowed values.
int Number(const char* option, const std::string& text, int lowest, int highest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest)
        throw std::invalid_argument(std::string("--") + option + " takes a number from " +
                                    std::to_string(lowest) + " to " + std::to_string(highest));
    return value;
}

// Text that is not hexadecimal leaves bytes empty and so fails the length check below, which gives
// one message for both mistakes. This works only while shortest is at least 1; the callers pass 2
// and 5.
Bytes HexArgument(const char* option, const std::string& text, std::size_t shortest,
                  std::size_t longest)
{
    Bytes bytes;
    try {
        bytes = Hex(text);
    } catch (const std::invalid_argument&) {
    }
    if (bytes.size() < shortest || bytes.size() > longest)
        throw std::invalid_argument(std::string("--") + option + " takes " +
                                    std::to_string(shortest) + " to " + std::to_string(longest) +
                                    " bytes in hexadecimal");
    return bytes;
}

// Not a registered model: the rules of --script alone, answering for no card of their own.
constexpr std::string_view ScriptAlone = "script";

const CardModelType* ModelNamed(const std::string& name)
{
    if (name == ScriptAlone)
        return nullptr;
    if (const CardModelType* type = CardModelTypes::Named(name))
        return type;
    std::string names;
    for (const CardModelType& type : CardModelTypes::All())
        names.append(type.name).append(", ");
    throw std::invalid_argument("unknown card model \"" + name + "\" (" + names +
                                std::string(ScriptAlone) + ")");
}

// The text's words on lines of at most the width (a longer word on a line of its own): the first
// line after the head, the others after as many spaces.
std::string Wrapped(std::string_view head, std::string_view text, std::size_t width)
{
    std::string lines(head);
    std::size_t column = head.size();
    bool lineEmpty = true;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view word = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!lineEmpty && column + 1 + word.size() > width) {
            lines.append("\n").append(head.size(), ' ');
            column = head.size();
            lineEmpty = true;
        }
        if (!lineEmpty) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
        lineEmpty = false;
    }
    return lines + "\n";
}

// The --model option's lines: each registered model with what it plays, the default first.
std::string ModelHelp()
{
    std::vector<std::string> models;
    for (const CardModelType& type : CardModelTypes::All()) {
        const char* note = models.empty() ? "default; " : "";
        models.push_back(std::string(type.name) + " (" + note + std::string(type.description) +
                         ")");
    }
    models.push_back(std::string(ScriptAlone) + " (the rules of --script alone)");
    std::string text = "the card:";
    for (std::size_t index = 0; index < models.size(); ++index) {
        text += index == 0 ? " " : index + 1 == models.size() ? ", or " : ", ";
        text += models[index];
    }
    constexpr std::size_t HelpWidth = 84;
    return Wrapped("  -m, --model MODEL    ", text, HelpWidth);
}

} // namespace

ProgramOptions ProgramOptions::Parse(int argc, char* argv[])
{
    ProgramOptions options;
    options.model = CardModelTypes::All().empty() ? nullptr : &CardModelTypes::All().front();
    options.dataFolder = CardData::SampleFolder();
    optind = 0;
    opterr = 0;
    int option;
    while ((option = getopt_long(argc, argv, ":m:s:d:k:h", Options, nullptr)) != -1) {
        const std::string value = optarg ? optarg : "";
        switch (option) {
        case 'm':
            options.model = ModelNamed(value);
            break;
        case 's':
            options.slot = Number("slot", value, 0, 9);
            break;
        case 'd':
            options.dataFolder = value;
            break;
        case 'k':
            options.pkiFolder = value;
            break;
        case PinOption:
            options.pin = value;
            break;
        case AtrOption:
            options.atr = HexArgument("atr", value, 2, 33);
            break;
        case AidOption:
            options.aids.push_back(HexArgument("aid", value, 5, 16));
            break;
        case ScriptOption:
            options.scriptFile = value;
            break;
        case LogOption:
            options.logFile = value;
            break;
        case RemoveAfterOption:
            options.removeAfter = std::chrono::seconds(Number("remove-after", value, 1, 86400));
            break;
        case 'h':
            options.help = true;
            break;
        case ':':
            throw std::invalid_argument(std::string(argv[optind - 1]) + " needs a value");
        default:
            throw std::invalid_argument(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (optind < argc)
        throw std::invalid_argument(std::string("unexpected argument ") + argv[optind]);
    if (options.help)
        return options;
    if (options.model && options.model->check)
        options.model->check(options);
    if (!options.model && (options.scriptFile.empty() || !options.atr))
        throw std::invalid_argument("a scripted card alone needs --script and --atr");
    return options;
}

std::string ProgramOptions::HelpText()
{
    return R"(Usage: quillarine-virtual-card [OPTION]...
Puts a virtual smart card into a slot of the vpcd virtual reader driver of the PC/SC
daemon, serves it until removed, then takes it out again.

)" + ModelHelp() +
           R"(  -s, --slot N         vpcd slot 0 to 9: slot N is the reader "Virtual PCD 00 0N"
                       and the driver's port 35963 + N (default 0)
  -d, --data FOLDER    the card files (default: the simulator's sample data)
  -k, --pki FOLDER     the test PKI: card-auth.der, card-ca.der, card-root-ca.der,
                       card-national-registry.der and card-auth.key; needed by the
                       identity card
      --pin DIGITS     the identity card's PIN, 1 to 14 digits (default 1234)
      --atr HEX        the answer-to-reset (default: the model's own); needed by a
                       scripted card alone
      --aid HEX        a payment application of the payment card; repeat for more
                       (default: A0 00 00 00 04 30 60, Maestro)
      --script FILE    rules checked before the card's own answers, one a line:
                         PATTERN -> answer HEX | pause MS | drop  [once|always]
                       PATTERN is hexadecimal bytes, "??" for any byte, and a
                       trailing "..." for any rest; "#" starts a comment line
      --log FILE       append every exchange to FILE as it happens
      --remove-after S remove the card after S seconds (default: when SIGINT or
                       SIGTERM arrives)
  -h, --help           show this text

The card keeps coming back when the PC/SC daemon restarts while it is inserted.
)";
}
