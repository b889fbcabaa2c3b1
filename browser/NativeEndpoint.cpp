/*
 * Stands between the web channel and TExtension: each call is checked against the page's address
 * at that moment, since the page can navigate while this object lives on.
 */
#include "NativeEndpoint.h"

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
    if (!m_origins.AllowsPage(m_page.url().toString(QUrl::FullyEncoded),
                              QStringLiteral("Native call")))
        return;
    // The result is dropped, so an unknown name is ignored without word to the page.
    m_extension.HandleNativeCall(name, arguments);
}
