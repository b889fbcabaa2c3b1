// The answer's header block as both HTTP clients keep it, and the applet client's questions
// about it. The input is the service's header lines, "name:value" a line; the block the
// service would send is made of them, with names that HTTP allows and values trimmed as HTTP
// reads them. Properties: the two clients keep the same lines but for the ": " inside values,
// which the fallback keeps and the primary makes "=" as it does the separator; and every
// question about a header gets the value of that header's first line, whole (on the primary
// with that change), whatever letter case its name is in.
#include "ClassApplet.h"
#include "CodePage.h"
#include "FuzzInput.h"
#include "HeaderLines.h"
#include "ReceivedAnswer.h"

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
std::pair<QByteArray, bool> FirstValue(const QList<Header>& headers, const char* name)
{
    for (const Header& header : headers) {
        if (header.name.compare(name, Qt::CaseInsensitive) == 0)
            return {header.value, true};
    }
    return {{}, false};
}

// The value as the primary client keeps it.
QByteArray EveryColonBlankMade(QByteArray value)
{
    return value.replace(": ", "=");
}

void CheckQuestions(const QByteArrayList& lines, const QList<Header>& headers,
                    QByteArray (*kept)(QByteArray))
{
    TApplet applet;
    applet.Headers = lines;
    FUZZ_CHECK(applet.GetMessageType() ==
               FromAnsi(kept(FirstValue(headers, "X-AppletProtocol-Type").first)));
    const std::pair<const char*, std::function<bool(const TApplet&)>> flags[] = {
        {"X-AppletProtocol-IncludeAddress", &TApplet::IncludeAddress},
        {"X-AppletProtocol-IncludeIdentity", &TApplet::IncludeIdentity},
        {"X-AppletProtocol-IncludePhoto", &TApplet::IncludePhoto},
        {"X-AppletProtocol-IncludeIntegrityData", &TApplet::IncludeIntegrityData},
        {"X-AppletProtocol-RemoveCard", &TApplet::RemoveCard},
    };
    for (const auto& [name, flag] : flags)
        FUZZ_CHECK(flag(applet) == (kept(FirstValue(headers, name).first) == "True"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<Header> headers = HeadersOf(InputBytes(data, size));
    QByteArray block = "HTTP/1.1 200 OK\r\n";
    for (const Header& header : headers)
        block += header.name + ": " + header.value + "\r\n";
    block += "\r\n";

    // The primary rebuilds the block from what Qt parsed (how Qt joins a header received twice
    // is the primary client's tests' to show); the fallback receives it with the body after it.
    const QByteArrayList primary = HeaderList(block);
    QByteArrayList fallback;
    SplitReceived(block + "body", 1, fallback);
    FUZZ_CHECK(!primary.isEmpty() && primary.back().isEmpty());
    FUZZ_CHECK(fallback.size() == primary.size() - 1);
    for (qsizetype i = 0; i < fallback.size(); ++i)
        FUZZ_CHECK(EveryColonBlankMade(fallback.at(i)) == primary.at(i));

    CheckQuestions(fallback, headers, [](QByteArray value) { return value; });
    CheckQuestions(primary, headers, &EveryColonBlankMade);
    return 0;
}
