#include "IdleTime.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>

// Xlib's macros clash with Qt's names, so its headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace IdleTime {

namespace {

QMutex sourceLock;
Source source;

// A window system other than X11 has its own input, which the X server does not see: an X
// count there would grow while the user works.
bool RunsOnX11()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::platformName() == QLatin1String("xcb");
    return !qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A connection of its own for each query: the UI thread's connection is not ours to use from
// a worker, and a short one cannot outlive its server.
quint32 DisplayIdleMilliseconds()
{
    if (!RunsOnX11())
        return 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    quint32 idle = 0;
    int eventBase = 0;
    int errorBase = 0;
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
            if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
                idle = static_cast<quint32>(info->idle);
            XFree(info);
        }
    }
    XCloseDisplay(display);
    return idle;
}

} // namespace

quint32 IdleMilliseconds()
{
    Source current;
    {
        QMutexLocker locker(&sourceLock);
        current = source;
    }
    return current ? current() : DisplayIdleMilliseconds();
}

void SetSource(Source replacement)
{
    QMutexLocker locker(&sourceLock);
    source = std::move(replacement);
}

} // namespace IdleTime
