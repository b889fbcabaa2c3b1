#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class OriginPolicy;
class QWebEnginePage;
class TExtension;

// The object that a page's native calls arrive at over the web channel. Any script of the
// page can reach the channel, so only pages of an allowed origin get an answer.
class NativeEndpoint : public QObject
{
    Q_OBJECT
public:
    NativeEndpoint(const QWebEnginePage& page, const OriginPolicy& origins, TExtension& extension,
                   QObject* parent = nullptr);

    Q_INVOKABLE void call(const QString& name, const QVariantList& arguments);

private:
    const QWebEnginePage& m_page;
    const OriginPolicy& m_origins;
    TExtension& m_extension;
};
