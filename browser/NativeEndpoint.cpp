#include "NativeEndpoint.h"

#include "ClassDebug.h"
#include "ClassExtension.h"
#include "OriginPolicy.h"

#include <QWebEnginePage>

NativeEndpoint::NativeEndpoint(const QWebEnginePage& page, const OriginPolicy& origins,
                               TExtension& extension, QObject* parent)
    : QObject(parent)
    , m_page(page)
    , m_origins(origins)
    , m_extension(extension)
{}

void NativeEndpoint::call(const QString& name, const QVariantList& arguments)
{
    const QString page = m_page.url().toString(QUrl::FullyEncoded);
    if (!m_origins.Allows(page)) {
        DebugLog(QStringLiteral("Native call refused: the page origin %1 is not allowed")
                     .arg(OriginPolicy::OriginOf(page)));
        return;
    }
    m_extension.HandleNativeCall(name, arguments);
}
