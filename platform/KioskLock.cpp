#include "KioskLock.h"

#include <QGuiApplication>
#include <QWindow>

// Xlib's macros clash with Qt's names, so its headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace KioskLock {

namespace {

void SuspendScreenSaver()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    Display* display = x11->display();
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return;
    XScreenSaverSuspend(display, True);
    XFlush(display);
}

} // namespace

void Lock(QWindow& window)
{
    window.setFlag(Qt::WindowStaysOnTopHint, true);
    SuspendScreenSaver();
}

} // namespace KioskLock
