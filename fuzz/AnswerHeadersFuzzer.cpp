// The answer's header block as both HTTP clients keep it, and the applet client's questions
// about it. The input is the service's header lines, "name:value" a line; the block the
// service would send is made of them, with names that HTTP allows and values trimmed as HTTP
// reads them. Properties: the two clients keep the same lines (the primary those of the block
// it rebuilds from what Qt parsed) but for the ": " inside values, which the fallback keeps
// and the primary makes "=" as it does the separator; and every question about a header gets
// the value of that header's first line, whole (on the primary with that change), whatever
// letter case its name is in.
#include "CodePage.h"
#include "FuzzInput.h"
#include "HeaderLines.h"
#include "ReceivedAnswer.h"
#include "ServiceAnswer.h"

#include <functional>
#include <utility>

namespace {

struct Header
{
    QByteArray name;
    QByteArray value;
};

bool IsTokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

QList<Header> HeadersOf(const QByteArray& input)
{
    QList<Header> headers;
    for (const QByteArray& line : input.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        Header header{line.left(colon), WithoutLineBreaks(line.mid(colon + 1))};
        header.name.removeIf([](char c) { return !IsTokenCharacter(c); });
        while (header.value.startsWith(' ') || header.value.startsWith('\t'))
            header.value.remove(0, 1);
        while (header.value.endsWith(' ') || header.value.endsWith('\t'))
            header.value.chop(1);
        if (!header.name.isEmpty())
            headers.append(header);
    }
    return headers;
}

// The value of the first header of that name; the second part is false when there is none.
std::pair<QByteArray, bool> FirstValue(const QList<Header>& headers, const QByteArray& name)
{
    for (const Header& header : headers) {
        if (header.name.compare(name, Qt::CaseInsensitive) == 0)
            return {header.value, true};
    }
    return {{}, false};
}

QList<Header> FirstOfEachName(const QList<Header>& headers)
{
    QList<Header> once;
    for (const Header& header : headers) {
        if (!FirstValue(once, header.name).second)
            once.append(header);
    }
    return once;
}

QByteArray SentBlock(const QList<Header>& headers)
{
    QByteArray block = "HTTP/1.1 200 OK\r\n";
    for (const Header& header : headers)
        block += header.name + ": " + header.value + "\r\n";
    return block + "\r\n";
}

// What Qt parses of a block in which no header comes twice: each header as it came.
QList<std::pair<QByteArray, QByteArray>> ParsedPairs(const QList<Header>& headers)
{
    QList<std::pair<QByteArray, QByteArray>> pairs;
    for (const Header& header : headers)
        pairs.append({header.name, header.value});
    return pairs;
}

QByteArray AsSent(QByteArray value)
{
    return value;
}

// The value as the primary client keeps it.
QByteArray EveryColonBlankMade(QByteArray value)
{
    return value.replace(": ", "=");
}

void CheckQuestions(const QByteArrayList& lines, const QList<Header>& headers,
                    QByteArray (*kept)(QByteArray))
{
    const ServiceAnswer answer{.headers = lines};
    FUZZ_CHECK(answer.GetMessageType() ==
               FromAnsi(kept(FirstValue(headers, "X-AppletProtocol-Type").first)));
    const std::pair<const char*, std::function<bool(const ServiceAnswer&)>> flags[] = {
        {"X-AppletProtocol-IncludeAddress", &ServiceAnswer::IncludeAddress},
        {"X-AppletProtocol-IncludeIdentity", &ServiceAnswer::IncludeIdentity},
        {"X-AppletProtocol-IncludePhoto", &ServiceAnswer::IncludePhoto},
        {"X-AppletProtocol-IncludeIntegrityData", &ServiceAnswer::IncludeIntegrityData},
        {"X-AppletProtocol-RemoveCard", &ServiceAnswer::RemoveCard},
    };
    for (const auto& [name, flag] : flags)
        FUZZ_CHECK(flag(answer) == (kept(FirstValue(headers, name).first) == "True"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The fallback reads the block as it came, with the body after it.
    const QList<Header> sent = HeadersOf(InputBytes(data, size));
    QByteArrayList fallback;
    SplitReceived(SentBlock(sent) + "body", 1, fallback);
    CheckQuestions(fallback, sent, &AsSent);

    // The primary rebuilds the block from what Qt parsed. The service sends each header once
    // (how Qt joins one received twice is the primary client's tests' to show).
    const QList<Header> once = FirstOfEachName(sent);
    const QByteArrayList primary = HeaderList(RebuiltHeaderBlock(200, "OK", ParsedPairs(once)));
    SplitReceived(SentBlock(once) + "body", 1, fallback);
    FUZZ_CHECK(!primary.isEmpty() && primary.back().isEmpty());
    FUZZ_CHECK(fallback.size() == primary.size() - 1);
    for (qsizetype i = 0; i < fallback.size(); ++i)
        FUZZ_CHECK(EveryColonBlankMade(fallback.at(i)) == primary.at(i));
    CheckQuestions(primary, once, &EveryColonBlankMade);
    return 0;
}
