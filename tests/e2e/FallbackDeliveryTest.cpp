// The kiosk's fallback HTTP client, through the real client: the primary client posts only to
// port 443, so a service address with another port is reached by the fallback alone, which
// trusts the service through the installation's CaBundle.
#include "CardPresence.h"
#include "ClientFixture.h"
#include "EventWait.h"
#include "IdentityCard.h"
#include "VirtualCard.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The pages on the standard port, the service on another one of the same address.
constexpr unsigned short ServicePort = 8443;

class FallbackDeliveryTest : public ClientTest
{
protected:
    FallbackDeliveryTest()
    {
        // Both origins are allowed: the page's, and the service's with its own port.
        install.WriteIni("[Installation]\r\nDemoAddress=" + pages.Origin().toUtf8() +
                         "\r\nAllowedOrigins=" + pages.Origin().toUtf8() + " " +
                         service.Origin().toUtf8() + "\r\nCaBundle=" + Pki.toUtf8() +
                         "/server-ca.pem\r\n");
        pages.Write("index.html",
                    "<html><head>" + ReportScript() +
                        "<script>function onStatus(kind, code) { report(code); }"
                        "cef.quillarine.readEID('done.html', '" +
                        service.Url(QStringLiteral("/applet")).toUtf8() +
                        "', 'onStatus', 'E2E navigator', 'debug', 'session=fallback');"
                        "</script></head><body><h1>Service</h1></body></html>");
        pages.Write("done.html", "<html><head>" + ReportScript() +
                                     "<script>report('done');</script></head>"
                                     "<body><h1>Transaction</h1></body></html>");
    }

    PageServer service{
        {.address = ServiceAddress, .port = ServicePort, .pkiDir = Pki.toStdString()}};
};

TEST_F(FallbackDeliveryTest, AServiceOnAnotherPortGetsTheWholeReadingThroughTheFallback)
{
    ASSERT_NE(StartClient(), 0u);
    ASSERT_TRUE(pages.WaitForReport(QStringLiteral("WAIT_INSERT_CARD"), 60s)) << LogText();

    const IdentityCardContent sample = IdentityCardContent::Sample(QUILLARINE_PKI_DIR);
    VirtualCard card(std::make_unique<IdentityCard>(sample));
    card.Insert(0);
    ASSERT_TRUE(WaitForCardPresent(VpcdSlot::ReaderName(0)));
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("READING_CARD"), 30s)) << LogText();
    EXPECT_TRUE(pages.WaitForReport(QStringLiteral("done"), 30s)) << LogText();

    const auto identity = service.Service().LastIdentityData();
    ASSERT_TRUE(identity.has_value()) << LogText();
    EXPECT_TRUE(identity->Accepted()) << identity->problem;
    const Bytes& identityFile = sample.files.at(IdentityCardContent::IdentityFile);
    EXPECT_EQ(identity->parts.identity, std::string(identityFile.begin(), identityFile.end()));
    const std::vector<RecordedRequest> requests = service.Service().Requests();
    EXPECT_EQ(requests.size(), 2u) << "the hello and the identity data";
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.Header("User-Agent"), "E2E navigator");
        EXPECT_EQ(request.Header("Cookie"), "session=fallback");
    }
    EXPECT_TRUE(log.Contains(QStringLiteral("sslInet Failed, trying Curl"))) << LogText();

    card.Remove();
    EXPECT_TRUE(WaitForCardAbsent(VpcdSlot::ReaderName(0)));
}

} // namespace
