/*
 * Carries out the two functions a page can call natively. A readEID call has its service address
 * checked, first for its origin and then for its transport, before the controller is asked to
 * read. A refused call is logged and leaves the status bar as it was, while one with too few
 * arguments shows an error there.
 */
#include "ClassExtension.h"

#include "BrowserWindow.h"
#include "ClassCheckService.h"
#include "ClassQuillarine.h"
#include "CodePage.h"
#include "OriginPolicy.h"
#include "PageLogBudget.h"
#include "UrlAddress.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// The page's forwarder drops trailing undefined arguments, so a call whose sixth is undefined
// arrives with five and is erroneous; an undefined one in the middle arrives as empty text and
// still counts.
constexpr qsizetype ReadEidArguments = 6;

QString Argument(const QVariantList& arguments, qsizetype index)
{
    // An index past the end gives an invalid variant, which reads as empty text.
    return arguments.value(index).toString();
}

} // namespace

TExtension::TExtension(BrowserWindow& window, const OriginPolicy& origins,
                       const QString& currentUrl)
    : m_window(window)
    , m_origins(origins)
    , m_currentUrl(currentUrl)
{}

bool TExtension::HandleNativeCall(const QString& name, const QVariantList& arguments)
{
    if (name == QLatin1String("readEID")) {
        ReadEid(arguments);
        return true;
    }
    if (name == QLatin1String("copyClipboard")) {
        CopyClipboard(arguments);
        return true;
    }
    return false;
}

void TExtension::ReadEid(const QVariantList& arguments)
{
    // A shorter call skips the checks because it ends at the error status below and starts no
    // reading.
    if (arguments.size() >= ReadEidArguments) {
        // Card data goes only where the worker will post it: the service address resolved
        // against the page address, as the worker resolves it.
        const QString service = ComposeUrl(m_currentUrl, Argument(arguments, 1));
        if (!m_origins.Allows(service)) {
            PageLogBudget::Pages().Log(
                QStringLiteral("readEID refused: the service origin %1 is not allowed")
                    .arg(OriginPolicy::OriginOf(service)));
            return;
        }
        if (!CarriesCardDataSafely(service)) {
            PageLogBudget::Pages().Log(
                QStringLiteral("readEID refused: the service origin %1 is not https")
                    .arg(OriginPolicy::OriginOf(service)));
            return;
        }
    }
    m_window.SetStatusText(QStringLiteral("Requested to connect to eID service"));
    if (arguments.size() < ReadEidArguments) {
        m_window.SetStatusText(
            QStringLiteral("Requested to connect to eID service: Erroneous call"));
        return;
    }
    CheckService();
    // The service goes on as the page wrote it, together with the page address it was resolved
    // against above; passing another base here would make the check meaningless.
    m_window.Controller().ReadEid(m_currentUrl, Argument(arguments, 0), Argument(arguments, 1),
                                  Argument(arguments, 2), Argument(arguments, 3),
                                  Argument(arguments, 4), Argument(arguments, 5));
}

void TExtension::CopyClipboard(const QVariantList& arguments)
{
    if (arguments.isEmpty())
        return;
    // The clipboard gets what the system's 8-bit text can hold, as it always has.
    QGuiApplication::clipboard()->setText(FromAnsi(ToAnsi(Argument(arguments, 0))));
}
