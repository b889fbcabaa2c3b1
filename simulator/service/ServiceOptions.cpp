/*
 * Turns command-line words into a ServiceOptions by way of one table. Each row holds an option's
 * name, its argument, its help text and a function that writes the value into the result;
 * ParseServiceOptions looks rows up and runs them, ServiceOptionsHelp prints them. A new option
 * therefore needs only a new row, except that --help is handled outside the table. Bad input is
 * reported by std::invalid_argument.
 */
#include "ServiceOptions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// One row of the table. A non-empty argument makes the parser take the next word as the value, and
// the same text appears in the help and in the error when that word is missing; a switch has its
// function called with an empty value.
struct Option
{
    std::string_view name;
    std::string_view argument; // empty for a switch
    std::string_view help;
    std::function<void(ServiceOptions&, std::string_view)> apply;
};

template <typename Number>
Number ParseNumber(std::string_view text, Number max = std::numeric_limits<Number>::max())
{
    // Read into the widest type and checked against max before the cast, so 70000 for an unsigned
    // short throws and does not wrap to 4464. Signs, blanks and trailing text such as "80x" are
    // refused too.
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
        throw std::invalid_argument("not a number: \"" + std::string(text) + "\"");
    return static_cast<Number>(value);
}

AppletFlags ParseFlags(std::string_view list)
{
    // Starts from a default AppletFlags and not from the answer's present flags, so a list
    // replaces them and does not add to them.
    AppletFlags flags;
    if (list == "none")
        return flags;
    while (!list.empty()) {
        const std::string_view name = list.substr(0, list.find(','));
        // Drops the name and its comma: "photo,remove" loses 6 characters and leaves "remove",
        // where min keeps the last step from going past the end. An empty name between two commas
        // is refused as unknown.
        list.remove_prefix(std::min(list.size(), name.size() + 1));
        if (name == "address")
            flags.includeAddress = true;
        else if (name == "identity")
            flags.includeIdentity = true;
        else if (name == "photo")
            flags.includePhoto = true;
        else if (name == "integrity")
            flags.includeIntegrityData = true;
        else if (name == "remove")
            flags.removeCard = true;
        else
            throw std::invalid_argument("unknown flag \"" + std::string(name) + "\"");
    }
    return flags;
}

// Fault options hold for every applet protocol answer.
void ForEachAnswer(ServiceConfig& config, const std::function<void(AppletAnswer&)>& change)
{
    // Each answer carries faults of its own, so a fault option has to reach all three; a further
    // kind of answer would need its line here.
    change(config.answers.hello);
    change(config.answers.finished);
    change(config.answers.refused);
}

const std::vector<Option>& Options()
{
    // Built on the first call and shared afterwards, so the iterators and references the callers
    // take stay valid.
    static const std::vector<Option> options{
        {"--address", "ADDRESS", "address to listen on (default 127.0.0.1)",
         [](ServiceOptions& o, std::string_view v) { o.config.address = v; }},
        {"--port", "PORT", "port to listen on; 0 takes any free port (default 443)",
         [](ServiceOptions& o, std::string_view v) {
             o.config.port = ParseNumber<unsigned short>(v);
         }},
        {"--plain", "", "plain HTTP in place of HTTPS",
         [](ServiceOptions& o, std::string_view) { o.config.plain = true; }},
        {"--pki", "FOLDER", "test PKI folder holding server.pem and server.key",
         [](ServiceOptions& o, std::string_view v) { o.config.pkiDir = v; }},
        {"--cert", "FILE", "server certificate chain (PEM), in place of the PKI folder's",
         [](ServiceOptions& o, std::string_view v) { o.config.certificateFile = v; }},
        {"--key", "FILE", "server key (PEM), in place of the PKI folder's",
         [](ServiceOptions& o, std::string_view v) { o.config.keyFile = v; }},
        {"--pages", "FOLDER", "folder of static files served to GET requests (default none)",
         [](ServiceOptions& o, std::string_view v) { o.config.pagesDir = v; }},
        {"--card-controls", "",
         "serve the demo's card controls under /demo/, which put the sample identity card (PKI "
         "from --pki) or payment card into the first reader of the vpcd driver, and its applets "
         "at /applet/identify, /applet/authenticate and /applet/pay",
         [](ServiceOptions& o, std::string_view) { o.cardControls = true; }},
        {"--record", "FILE",
         "append every request to FILE as it arrives: head, body, then an empty line",
         [](ServiceOptions& o, std::string_view v) { o.config.recordFile = v; }},
        {"--hello-type", "TYPE", "type of the hello answer (default IdentificationRequestMessage)",
         [](ServiceOptions& o, std::string_view v) { o.config.answers.hello.type = v; }},
        {"--hello-flags", "FLAGS",
         "flags of the hello answer: \"none\" or a comma list of address, identity, photo, "
         "integrity, remove (default identity,address,photo)",
         [](ServiceOptions& o, std::string_view v) {
             o.config.answers.hello.flags = ParseFlags(v);
         }},
        {"--hello-body", "TEXT",
         "body of the hello answer; for an authentication request the challenge (default: a "
         "fresh challenge for every authentication request, otherwise empty)",
         [](ServiceOptions& o, std::string_view v) {
             o.config.answers.hello.body = std::string(v);
         }},
        {"--finished-type", "TYPE", "type of the answer accepting data (default FinishedMessage)",
         [](ServiceOptions& o, std::string_view v) { o.config.answers.finished.type = v; }},
        {"--finished-flags", "FLAGS", "flags of the answer accepting data (default none)",
         [](ServiceOptions& o, std::string_view v) {
             o.config.answers.finished.flags = ParseFlags(v);
         }},
        {"--refused-type", "TYPE", "type of the answer refusing data (default ErrorMessage)",
         [](ServiceOptions& o, std::string_view v) { o.config.answers.refused.type = v; }},
        {"--refused-flags", "FLAGS", "flags of the answer refusing data (default none)",
         [](ServiceOptions& o, std::string_view v) {
             o.config.answers.refused.flags = ParseFlags(v);
         }},
        {"--delay", "MS", "fault: wait MS milliseconds before every applet answer",
         [](ServiceOptions& o, std::string_view v) {
             const std::chrono::milliseconds delay(ParseNumber<unsigned>(v));
             // The number is parsed before any answer is touched, and the capture by reference
             // holds because ForEachAnswer runs the change before it returns.
             ForEachAnswer(o.config, [&](AppletAnswer& a) { a.faults.delay = delay; });
         }},
        {"--no-answer", "", "fault: read applet requests and never answer them",
         [](ServiceOptions& o, std::string_view) {
             // Wins over the other faults except the delay, which still runs first.
             ForEachAnswer(o.config, [](AppletAnswer& a) { a.faults.noAnswer = true; });
         }},
        {"--interim", "", "fault: an \"HTTP/1.1 100 Continue\" answer ahead of every applet answer",
         [](ServiceOptions& o, std::string_view) {
             // The interim answer is put ahead of whatever SerializeAnswer builds, a garbage head
             // included.
             ForEachAnswer(o.config, [](AppletAnswer& a) { a.faults.interimContinue = true; });
         }},
        {"--zero-byte-at", "OFFSET", "fault: a zero byte inserted into every applet answer's body",
         [](ServiceOptions& o, std::string_view v) {
             // Offset 0 is a real position, before the first byte. The byte goes in after any
             // padding and counts in Content-Length: a body padded to 100 bytes is announced as
             // 101.
             const std::size_t offset = ParseNumber<std::size_t>(v);
             ForEachAnswer(o.config, [&](AppletAnswer& a) { a.faults.zeroByteAt = offset; });
         }},
        {"--header-block-size", "BYTES",
         "fault: pad every applet answer's header block to BYTES with a filler header (above "
         "10240 the client's primary transport cannot read it)",
         [](ServiceOptions& o, std::string_view v) {
             // The smallest filler line takes 13 bytes. With 100 bytes of status line and headers
             // the block can be padded from 115 bytes up, closing line included: 120 adds five
             // filler characters, 114 changes nothing.
             const std::size_t size = ParseNumber<std::size_t>(v);
             ForEachAnswer(o.config, [&](AppletAnswer& a) { a.faults.headerBlockSize = size; });
         }},
        {"--status", "CODE", "fault: every applet answer with this HTTP status (default 200)",
         [](ServiceOptions& o, std::string_view v) {
             // The bound keeps the status line to three digits at most; 1000 is refused.
             const unsigned status = ParseNumber<unsigned>(v, 999);
             ForEachAnswer(o.config, [&](AppletAnswer& a) { a.status = status; });
         }},
        {"--garbage-head", "",
         "fault: bytes that are no header block in place of every applet answer's status line "
         "and headers",
         [](ServiceOptions& o, std::string_view) {
             // Replaces the finished head, so status and header padding no longer show, while the
             // body still follows.
             ForEachAnswer(o.config, [](AppletAnswer& a) { a.faults.garbageHead = true; });
         }},
        {"--endless-head", "",
         "fault: every applet answer a status line, then header lines without end",
         [](ServiceOptions& o, std::string_view) {
             // The answer never gets as far as SerializeAnswer, so body and padding faults set
             // along with it have no effect.
             ForEachAnswer(o.config, [](AppletAnswer& a) { a.faults.endlessHead = true; });
         }},
        {"--body-size", "BYTES", "fault: every applet answer's body padded to BYTES with filler",
         [](ServiceOptions& o, std::string_view v) {
             const std::size_t size = ParseNumber<std::size_t>(v);
             ForEachAnswer(o.config, [&](AppletAnswer& a) { a.faults.bodySize = size; });
         }},
        {"--cut-body-at", "OFFSET",
         "fault: the connection closed after OFFSET bytes of every applet answer's body",
         [](ServiceOptions& o, std::string_view v) {
             // Content-Length is worked out before the cut: a 50-byte body cut at 20 still
             // announces 50. Offset 0 sends the head alone.
             const std::size_t offset = ParseNumber<std::size_t>(v);
             ForEachAnswer(o.config, [&](AppletAnswer& a) { a.faults.cutBodyAt = offset; });
         }},
        {"--close-unanswered", "",
         "fault: read applet requests and close their connection without an answer",
         [](ServiceOptions& o, std::string_view) {
             ForEachAnswer(o.config, [](AppletAnswer& a) { a.faults.closeUnanswered = true; });
         }},
    };
    return options;
}

} // namespace

ServiceOptions ParseServiceOptions(std::span<const std::string_view> arguments)
{
    ServiceOptions parsed;
    // Options are applied in the order given, so the last of a repeated option stands.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view name = arguments[i];
        if (name == "--help" || name == "-h") {
            // Parsing goes on after this, so a wrong option beside --help still throws.
            parsed.help = true;
            continue;
        }
        const auto& options = Options();
        // Names must match in full; "--port=8443" is an unknown option.
        const auto option = std::ranges::find(options, name, &Option::name);
        if (option == options.end())
            throw std::invalid_argument("unknown option \"" + std::string(name) + "\"");
        std::string_view value;
        if (!option->argument.empty()) {
            // Advancing i here keeps the loop from reading the value as an option name. The next
            // word is taken whatever it looks like: "--record --plain" records to a file named
            // "--plain".
            if (++i == arguments.size())
                throw std::invalid_argument(std::string(name) + " needs " +
                                            std::string(option->argument));
            value = arguments[i];
        }
        try {
            option->apply(parsed, value);
        } catch (const std::invalid_argument& error) {
            // Puts the option in front of the reason, as in: --port: not a number: "70000".
            throw std::invalid_argument(std::string(name) + ": " + error.what());
        }
    }
    return parsed;
}

std::string ServiceOptionsHelp()
{
    constexpr std::size_t indent = 28;
    constexpr std::size_t width = 100;
    std::string help = "Usage: quillarine-demo-service [OPTION]...\n"
                       "Plays the Quillarine service's side of the applet protocol over HTTPS "
                       "until interrupted.\n\n";
    for (const Option& option : Options()) {
        std::string line = "  " + std::string(option.name);
        if (!option.argument.empty())
            line += " " + std::string(option.argument);
        // Help texts start at column 28, with at least two blanks before them. "  --port PORT" has
        // 13 characters and is filled to 28; "  --header-block-size BYTES" has 27 and grows to 29,
        // so its text starts one column later.
        line.resize(std::max(line.size() + 2, indent), ' ');
        std::string_view text = option.help;
        while (!text.empty()) {
            std::size_t take = text.size();
            if (line.size() + take > width) {
                // Looks back for the last blank that still fits. After a 28-column start 72
                // columns are left, and a blank at index 72 gives a line of exactly 100. Without
                // such a blank the whole rest goes on one overlong line.
                const std::size_t blank = text.rfind(' ', width - line.size());
                take = blank == std::string_view::npos ? text.size() : blank;
            }
            help += line + std::string(text.substr(0, take)) + "\n";
            // The extra one drops the blank at the break, and min covers the last piece, which has
            // none after it.
            text.remove_prefix(std::min(text.size(), take + 1));
            line.assign(indent, ' ');
        }
    }
    help += "  -h, --help                display this help and exit\n";
    return help;
}
