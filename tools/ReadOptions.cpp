#include "ReadOptions.h"

#include <QCommandLineParser>

#include <limits>

namespace {

const QCommandLineOption ServiceOption(QStringLiteral("service"), {}, QStringLiteral("URL"));
const QCommandLineOption PageOption(QStringLiteral("page"), {}, QStringLiteral("URL"));
const QCommandLineOption PostProcessOption(QStringLiteral("post-process"), {},
                                           QStringLiteral("URL"));
const QCommandLineOption FunctionOption(QStringLiteral("function"), {}, QStringLiteral("NAME"));
const QCommandLineOption NavigatorOption(QStringLiteral("navigator"), {}, QStringLiteral("TEXT"));
const QCommandLineOption CookieOption(QStringLiteral("cookie"), {}, QStringLiteral("TEXT"));
// The longest time a timer of Qt keeps: its milliseconds are an int.
constexpr int MaxTimeoutSeconds = std::numeric_limits<int>::max() / 1000;

const QCommandLineOption TimeoutOption(QStringLiteral("timeout"), {}, QStringLiteral("SECONDS"));
const QCommandLineOption PinOption(QStringLiteral("pin-stdin"));
const QCommandLineOption ListOption(QStringLiteral("list-readers"));
const QCommandLineOption WaitOption(QStringLiteral("wait-card"));
const QCommandLineOption HelpOption(QStringLiteral("help"));
const QCommandLineOption VersionOption(QStringLiteral("version"));

// Leaves value alone when the option is absent, so its default survives. Presence counts, not
// content: --post-process= replaces "done" with an empty text. Of an option given twice, the last
// value is taken.
void Keep(const QCommandLineParser& parser, const QCommandLineOption& option, QString& value)
{
    if (parser.isSet(option))
        value = parser.value(option);
}

} // namespace

std::optional<ReadOptions> ParseReadOptions(const QStringList& arguments, QString& error)
{
    QCommandLineParser parser;
    parser.addOptions({ServiceOption, PageOption, PostProcessOption, FunctionOption,
                       NavigatorOption, CookieOption, TimeoutOption, PinOption, ListOption,
                       WaitOption, HelpOption, VersionOption});
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
        return std::nullopt;
    }

    ReadOptions options;
    if (parser.isSet(HelpOption))
        options.action = ReadOptions::Action::Help;
    else if (parser.isSet(VersionOption))
        options.action = ReadOptions::Action::Version;
    else if (parser.isSet(ListOption))
        options.action = ReadOptions::Action::ListReaders;
    else if (parser.isSet(WaitOption))
        options.action = ReadOptions::Action::WaitCard;
    Keep(parser, ServiceOption, options.service);
    options.page = options.service;
    Keep(parser, PageOption, options.page);
    Keep(parser, PostProcessOption, options.postProcess);
    Keep(parser, FunctionOption, options.function);
    Keep(parser, NavigatorOption, options.navigator);
    Keep(parser, CookieOption, options.cookie);
    options.pinFromStandardInput = parser.isSet(PinOption);

    if (parser.isSet(TimeoutOption)) {
        bool number = false;
        options.timeoutSeconds = parser.value(TimeoutOption).toInt(&number);
        if (!number || options.timeoutSeconds < 0 || options.timeoutSeconds > MaxTimeoutSeconds) {
            error = QStringLiteral("--timeout takes a number of seconds, from 0 to %1")
                        .arg(MaxTimeoutSeconds);
            return std::nullopt;
        }
    }
    if (options.action == ReadOptions::Action::Read && options.service.isEmpty()) {
        error = QStringLiteral("--service is required for a reading");
        return std::nullopt;
    }
    return options;
}

QString ReadUsage()
{
    return QStringLiteral(
        "Usage: quillarine-read --service URL [options]\n"
        "       quillarine-read --list-readers\n"
        "       quillarine-read --wait-card [--timeout SECONDS]\n"
        "\n"
        "Runs one card reading as the kiosk does for its page, without a browser: the reader\n"
        "is found, the card is waited for and read, and its data goes to the service.\n"
        "\n"
        "Options:\n"
        "  --service URL       the service address the card data goes to (required); a\n"
        "                      relative one is resolved against the page address\n"
        "  --page URL          the address of the page asking for the reading (default: the\n"
        "                      service address)\n"
        "  --post-process URL  the transaction page opened once the service accepted the\n"
        "                      data, resolved against the page address (default: done)\n"
        "  --function NAME     the page's status function (default: status)\n"
        "  --navigator TEXT    the user agent of the requests (default: Quillarine Client)\n"
        "  --cookie TEXT       the page's cookie, sent with every request (default: none)\n"
        "  --timeout SECONDS   cancel the reading after this long; 0 waits without limit\n"
        "                      (default: 0)\n"
        "  --pin-stdin         read the PIN as one line of standard input instead of asking\n"
        "                      for it on the terminal without echo\n"
        "  --list-readers      print the name of each reader, one a line; when there is\n"
        "                      none, say why on standard error (no PC/SC daemon answers,\n"
        "                      or no reader)\n"
        "  --wait-card         wait for a card, then print \"atr TEXT\" and \"flow NAME\", the\n"
        "                      flow the card table gives it (eid, extended-identity, payment,\n"
        "                      or none for a card the client does not know)\n"
        "  --version           print the product's name and version\n"
        "  --help              print this text\n"
        "\n"
        "A reading prints, one line each, as they happen:\n"
        "  script TEXT         every script that would reach the page\n"
        "  progress TEXT       every status-bar text\n"
        "  navigate URL        the transaction page\n"
        "\n"
        "Exit status: 0 once a transaction page was opened and the reading ended; 1 when it\n"
        "ended without one (or, with --list-readers, no reader is listed); 2 on bad usage;\n"
        "124 when the time-out cancelled the reading or the wait for a card.\n");
}
