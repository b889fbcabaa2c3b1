// The origin policy of the page bridge, against an allow-list in the installation settings.
// The input is an address, as UTF-8 text, in whatever spelling: user information,
// backslashes, percent-encoding, international names, trailing dots, ports, other schemes.
// Property: whatever the policy accepts, the address the HTTP clients are to use, the
// checked URL in its ASCII form, is read by another URL parser, libcurl's, as an origin of the
// allow-list, with no user information; and that form is accepted as the same origin again.
#include "ExecutablePaths.h"
#include "FuzzInput.h"
#include "OriginPolicy.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

// As a technician writes them: with and without the scheme's port, a host in capitals.
constexpr char AllowedOrigins[] =
    "https://allowed.example, https://POS.example:8443 http://plain.example:8080 "
    "https://127.0.0.4:443";
const QStringList Allowed{
    QStringLiteral("https://allowed.example:443"), QStringLiteral("https://pos.example:8443"),
    QStringLiteral("http://plain.example:8080"), QStringLiteral("https://127.0.0.4:443")};

struct CurlUrlFree
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

QString Part(CURLU* url, CURLUPart part, unsigned int flags, CURLUcode& code)
{
    char* text = nullptr;
    code = curl_url_get(url, part, &text, flags);
    const QString value = text ? QString::fromUtf8(text) : QString();
    curl_free(text);
    return value;
}

// The origin libcurl reads in the URL; empty when it reads none or a user name in it.
QString CurlOrigin(const QByteArray& address)
{
    const std::unique_ptr<CURLU, CurlUrlFree> url(curl_url());
    if (curl_url_set(url.get(), CURLUPART_URL, address.constData(), 0) != CURLUE_OK)
        return {};
    CURLUcode code = CURLUE_OK;
    Part(url.get(), CURLUPART_USER, 0, code);
    if (code != CURLUE_NO_USER)
        return {};
    const QString scheme = Part(url.get(), CURLUPART_SCHEME, 0, code);
    const QString host = Part(url.get(), CURLUPART_HOST, 0, code);
    const QString port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, code);
    return scheme + QStringLiteral("://") + host.toLower() + QLatin1Char(':') + port;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QFile settings(ExecutablePaths::IniFileName());
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write(QByteArray("[Installation]\r\nAllowedOrigins=") + AllowedOrigins + "\r\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const OriginPolicy policy(QStringLiteral("https://start.example/"));
    const QString address = QString::fromUtf8(InputBytes(data, size));
    if (!policy.Allows(address))
        return 0;
    const QByteArray ascii = QUrl(address, QUrl::StrictMode).toEncoded();
    FUZZ_CHECK(Allowed.contains(CurlOrigin(ascii)));
    FUZZ_CHECK(OriginPolicy::OriginOf(QString::fromLatin1(ascii)) ==
               OriginPolicy::OriginOf(address));
    return 0;
}
