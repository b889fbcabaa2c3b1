// SplitUrl and ComposeUrl. The input is a page address and an address, cut apart at a byte FF,
// as UTF-8 text. Properties: SplitUrl's parts put back together give the URL again, the host
// holds no "/" and the path starts with one; ComposeUrl keeps an absolute address as it is,
// and resolves any other on the page's own host: from the host on for an address that starts
// with "/", beside the page's last "/" otherwise.
#include "FuzzInput.h"
#include "UrlAddress.h"

namespace {

const QString SchemeEnd = QStringLiteral("://");

// ComposeUrl searches a page address from its tenth character on, so a host that "https://"
// leaves less than two characters of is not one it resolves on.
constexpr qsizetype Kept = 10;

void CheckSplit(const QString& url)
{
    const UrlParts parts = SplitUrl(url);
    const qsizetype scheme = url.indexOf(SchemeEnd);
    if (scheme < 0) {
        FUZZ_CHECK(parts.Host.isEmpty() && parts.Path.isEmpty());
        return;
    }
    FUZZ_CHECK(url.left(scheme + SchemeEnd.size()) + parts.Host + parts.Path == url);
    FUZZ_CHECK(!parts.Host.contains(QLatin1Char('/')));
    FUZZ_CHECK(parts.Path.isEmpty() || parts.Path.startsWith(QLatin1Char('/')));
}

void CheckCompose(const QString& page, const QString& address)
{
    const QString composed = ComposeUrl(page, address);
    if (address.contains(SchemeEnd)) {
        FUZZ_CHECK(composed == address);
        return;
    }
    FUZZ_CHECK(composed.endsWith(address));
    const UrlParts pageParts = SplitUrl(page);
    const qsizetype hostBegin = page.indexOf(SchemeEnd) + SchemeEnd.size();
    // Only a page whose scheme is the first "://" and whose host reaches past the tenth
    // character, so that the search starts inside the host.
    if (page.indexOf(SchemeEnd) < 0 || hostBegin > Kept ||
        hostBegin + pageParts.Host.size() < Kept || address.contains(SchemeEnd))
        return;
    const UrlParts parts = SplitUrl(composed);
    FUZZ_CHECK(composed.left(hostBegin) == page.left(hostBegin));
    if (address.startsWith(QLatin1Char('/'))) {
        FUZZ_CHECK(parts.Host == pageParts.Host);
        FUZZ_CHECK(parts.Path == address);
        return;
    }
    // Beside the page's last "/" after its scheme, or after the host when it has none.
    const qsizetype lastSlash = page.lastIndexOf(QLatin1Char('/'));
    const QString folder = lastSlash >= Kept ? page.left(lastSlash + 1) : page + QLatin1Char('/');
    FUZZ_CHECK(composed == folder + address);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayList parts = InputParts(data, size, 2);
    const QString page = QString::fromUtf8(parts.at(0));
    const QString address = QString::fromUtf8(parts.at(1));
    CheckSplit(page);
    CheckSplit(address);
    CheckCompose(page, address);
    return 0;
}
