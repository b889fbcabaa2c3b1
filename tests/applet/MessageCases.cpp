/*
 * Holds the tables that the tests of both clients walk through: messages with the lines and body
 * expected on the wire, and answer headers with the lines expected in the applet. A test calls a
 * case's send with its own applet and address, then compares the service's recorded request with
 * the case through HeaderLines and, for the fallback, FindRun. AllMessages builds on
 * FallbackCapableMessages, and ExpectAnswerHeaderCasesRead carries out the whole round for the
 * answer cases.
 */
#include "MessageCases.h"

#include "QtPrinters.h"
#include "TestService.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The size is passed along because a bare character pointer would end the array at the first zero
// byte, which in identity is the third byte.
QByteArray Bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Files with bytes of every kind, a zero byte among them, so the body is checked as bytes.
const std::string identity("ID\x00\x01\xfe\xff identity", 15);
// The files differ in length, 4, 8, 12 and 15 bytes, so a size put on the wrong header line shows.
const std::string identityMore = "more";
const std::string identityMoreV2 = "more-v2!";
const std::string address = "ADDRESS-FILE";
// An empty file still gets its size line, with 0, and adds nothing to the body.
const std::string photo;
const QString atr = QStringLiteral(" \t3B9813400AA503010101AD1311\r\n");
const char* trimmedAtr = "X_APPLETPROTOCOL_CARDATR: 3B9813400AA503010101AD1311";

} // namespace

std::vector<MessageCase> FallbackCapableMessages()
{
    return {
        {"hello",
         [](TApplet& applet, const QString& url) {
             applet.SendHelloMessage(url, {Bytes(identity), atr});
         },
         {"X_APPLETPROTOCOL_TYPE: HelloMessage", "X_APPLETPROTOCOL_VERSION: 1",
          "X_APPLETPROTOCOL_IDENTITYFILESIZE: 15", trimmedAtr},
         identity},
        {"identity data",
         [](TApplet& applet, const QString& url) {
             applet.SendIdentityDataMessage(
                 url, {PlainIdentity(Bytes(identity)), Bytes(address), Bytes(photo), atr});
         },
         {"X_APPLETPROTOCOL_TYPE: IdentityDataMessage", "X_APPLETPROTOCOL_VERSION: 1",
          "X_APPLETPROTOCOL_IDENTITYFILESIZE: 15", "X_APPLETPROTOCOL_ADDRESSFILESIZE: 12",
          "X_APPLETPROTOCOL_PHOTOFILESIZE: 0", trimmedAtr},
         identity + address + photo},
        {"extended identity data",
         [](TApplet& applet, const QString& url) {
             // Pairs of size header name and file stand where the plain case has one file. Their
             // order sets both the order of the size lines and that of the parts in the body: 15,
             // 4 and 8 bytes, then the address.
             applet.SendIdentityDataMessage(
                 url, {{{"X_APPLETPROTOCOL_IDENTITYFILESIZE", Bytes(identity)},
                        {"X_APPLETPROTOCOL_IDENTITYMOREFILESIZE", Bytes(identityMore)},
                        {"X_APPLETPROTOCOL_IDENTITYMOREV2FILESIZE", Bytes(identityMoreV2)}},
                       Bytes(address),
                       Bytes(photo),
                       atr});
         },
         {"X_APPLETPROTOCOL_TYPE: IdentityDataMessage", "X_APPLETPROTOCOL_VERSION: 1",
          "X_APPLETPROTOCOL_IDENTITYFILESIZE: 15", "X_APPLETPROTOCOL_IDENTITYMOREFILESIZE: 4",
          "X_APPLETPROTOCOL_IDENTITYMOREV2FILESIZE: 8", "X_APPLETPROTOCOL_ADDRESSFILESIZE: 12",
          "X_APPLETPROTOCOL_PHOTOFILESIZE: 0", trimmedAtr},
         identity + identityMore + identityMoreV2 + address + photo},
    };
}

std::vector<MessageCase> AllMessages()
{
    std::vector<MessageCase> cases = FallbackCapableMessages();
    cases.push_back(
        {"authentication data",
         [](TApplet& applet, const QString& url) {
             // The order of these fields is not the order on the wire. The body opens with the
             // salt, the signature value and three certificates, goes on with the card files and
             // closes with the two signatures and the registry certificate: 46 + 27 + 49 = 122
             // bytes. The ATR travels in a header line alone, and the empty last field gives
             // SIGNCERTFILESIZE 0.
             applet.SendAuthenticationDataMessage(
                 url, {Bytes(identity), Bytes(address), Bytes(photo), atr.toLatin1(), "salt",
                       "identity-sig", "address-signature", "authn-cert", "signature-value!",
                       "registry-certificate", "root-ca", "ca-cert-x", QByteArray()});
         },
         {"X_APPLETPROTOCOL_TYPE: AuthenticationDataMessage", "X_APPLETPROTOCOL_VERSION: 1",
          "X_APPLETPROTOCOL_IDENTITYFILESIZE: 15", "X_APPLETPROTOCOL_ADDRESSFILESIZE: 12",
          "X_APPLETPROTOCOL_PHOTOFILESIZE: 0", trimmedAtr,
          "X_APPLETPROTOCOL_ADDRESSSIGNATUREFILESIZE: 17",
          "X_APPLETPROTOCOL_IDENTITYSIGNATUREFILESIZE: 12",
          "X_APPLETPROTOCOL_AUTHNCERTFILESIZE: 10", "X_APPLETPROTOCOL_ROOTCACERTFILESIZE: 7",
          "X_APPLETPROTOCOL_CACERTFILESIZE: 9", "X_APPLETPROTOCOL_SIGNATUREVALUESIZE: 16",
          "X_APPLETPROTOCOL_SALTVALUESIZE: 4", "X_APPLETPROTOCOL_SIGNCERTFILESIZE: 0",
          "X_APPLETPROTOCOL_NATIONALREGISTRYCERTFILESIZE: 20"},
         "salt"
         "signature-value!"
         "authn-cert"
         "ca-cert-x"
         "root-ca" +
             identity + address + photo +
             "identity-sig"
             "address-signature"
             "registry-certificate"});
    return cases;
}

std::vector<std::string> HeaderLines(const RecordedRequest& request)
{
    std::vector<std::string> lines;
    for (const RecordedHeader& header : request.headers)
        lines.push_back(header.line);
    return lines;
}

long FindRun(const std::vector<std::string>& lines, const std::vector<std::string>& needle)
{
    // With lines A, B, C the run B, C gives 1, while A, C gives -1 because B stands between.
    const auto found = std::search(lines.begin(), lines.end(), needle.begin(), needle.end());
    return found == lines.end() ? -1 : static_cast<long>(found - lines.begin());
}

std::vector<AnswerHeaderCase> AnswerHeaderCases()
{
    // A comma also separates the values of a joined header, so each case has one inside a value
    // that must come through whole. The two cookies must stay two lines.
    return {
        {"a date",
         {{"X-AppletProtocol-Type", "FinishedMessage"}, {"Date", "Mon, 21 Dec 2026 07:14:19 GMT"}},
         {"X-AppletProtocol-Type=FinishedMessage", "Date=Mon, 21 Dec 2026 07:14:19 GMT"},
         "FinishedMessage"},
        {"a protocol header",
         {{"X-AppletProtocol-Type", "FinishedMessage, IdentificationRequestMessage"}},
         {"X-AppletProtocol-Type=FinishedMessage, IdentificationRequestMessage"},
         "FinishedMessage, IdentificationRequestMessage"},
        {"commas with and without blanks",
         {{"X-AppletProtocol-Type", "FinishedMessage"}, {"X-Note", "a,b ,c, d"}},
         {"X-AppletProtocol-Type=FinishedMessage", "X-Note=a,b ,c, d"},
         "FinishedMessage"},
        {"two cookies",
         {{"X-AppletProtocol-Type", "FinishedMessage"},
          {"Set-Cookie", "id=1; Expires=Mon, 21 Dec 2026 07:14:19 GMT"},
          {"Set-Cookie", "lang=fr, en"}},
         {"X-AppletProtocol-Type=FinishedMessage",
          "Set-Cookie=id=1; Expires=Mon, 21 Dec 2026 07:14:19 GMT", "Set-Cookie=lang=fr, en"},
         "FinishedMessage"},
    };
}

namespace {

// The lines of headers that name one of the case's headers, in their order.
QByteArrayList LinesOfCase(const QByteArrayList& headers, const AnswerHeaderCase& c)
{
    QByteArrayList lines;
    for (const QByteArray& line : headers) {
        // The name ends at the first '=', so "Set-Cookie=id=1" gives Set-Cookie. The status line
        // has none and matches no case.
        const QByteArray name = line.left(line.indexOf('='));
        const bool named =
            std::any_of(c.headers.begin(), c.headers.end(), [&](const HeaderLine& h) {
                return name.compare(QByteArray::fromStdString(h.name), Qt::CaseInsensitive) == 0;
            });
        if (named)
            lines.append(line);
    }
    return lines;
}

} // namespace

void ExpectAnswerHeaderCasesRead(TApplet& applet, TestService& service, const QString& serviceUrl)
{
    for (const AnswerHeaderCase& c : AnswerHeaderCases()) {
        service.SetAnswer(Answer(c.headers));
        const ServiceAnswer answer =
            applet.SendHelloMessage(serviceUrl, {"id", QStringLiteral("3B")});
        // Comparing whole lists checks order and repeats too; lines the case did not ask for, such
        // as Content-Length, were filtered out before.
        EXPECT_EQ(LinesOfCase(answer.headers, c), c.lines) << c.name;
        EXPECT_EQ(answer.GetMessageType(), QLatin1String(c.messageType)) << c.name;
    }
}
