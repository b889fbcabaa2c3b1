#pragma once

#include <QString>
#include <QVariantList>

class BrowserWindow;
class OriginPolicy;

// The native side of the page extension: what happens when a page calls
// cef.quillarine.readEID or cef.quillarine.copyClipboard. Runs on the UI thread.
class TExtension
{
public:
    // currentUrl is the browser's main-frame address, kept by the browser host that owns this
    // handler.
    TExtension(BrowserWindow& window, const OriginPolicy& origins, const QString& currentUrl);

    // False for a function it does not know. Each argument is the page's text, or empty.
    bool HandleNativeCall(const QString& name, const QVariantList& arguments);

private:
    void ReadEid(const QVariantList& arguments);
    void CopyClipboard(const QVariantList& arguments);

    BrowserWindow& m_window;
    const OriginPolicy& m_origins;
    const QString& m_currentUrl;
};
