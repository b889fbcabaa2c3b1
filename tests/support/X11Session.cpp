/*
 * Watches and drives the windows of an X display from outside, over a connection of its own that
 * lasts as long as the object. Windows are found among the root window's direct children by pid,
 * title and visibility, and the waiting methods repeat such queries until they hold or time runs
 * out. Input takes two ways: events sent straight to a named window, or key presses made through
 * the XTest extension, which go wherever the focus is. Requests about a window that has gone come
 * back as empty results, because X errors are ignored.
 */
#include "X11Session.h"

#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Asks the condition before looking at the clock, so it is checked at least once even with a
// timeout of 0, and once more after the last sleep. The condition may run many times and should
// bear repeating.
template <typename Condition>
bool WaitFor(std::chrono::milliseconds timeout, Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Windows come and go between a query and the next request about them; such a request
// simply finds nothing.
int IgnoreError(Display*, XErrorEvent*)
{
    // Xlib's default handler would end the test program here. The failed call still reports its
    // failure through its return value, which the callers check.
    return 0;
}

// Xlib allocates property data itself, so it has to go back through XFree, not delete.
struct XFreeDeleter
{
    void operator()(unsigned char* data) const { XFree(data); }
};

// One property of a window as the server gave it; no value when the request failed.
struct WindowProperty
{
    // The type the property really has, which may differ from the one asked for; 0 when the window
    // has no such property.
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    std::unique_ptr<unsigned char, XFreeDeleter> data;
};

// The length counts units of 32 bits, so 1024 asks for up to 4096 bytes. A missing property or one
// of another type still counts as a successful request, with no items; callers therefore check
// data, type or format themselves.
std::optional<WindowProperty> ReadProperty(Display* display, Window window, const char* name,
                                           Atom type, long length)
{
    WindowProperty property;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False,
                           type, &property.type, &property.format, &property.items, &remaining,
                           &data) != Success)
        return std::nullopt;
    property.data.reset(data);
    return property;
}

} // namespace

X11Session::X11Session()
    : m_display(XOpenDisplay(nullptr))
{
    EXPECT_NE(m_display, nullptr) << "no X display";
    // The handler holds for the whole process, not just for this connection.
    XSetErrorHandler(IgnoreError);
}

X11Session::~X11Session()
{
    if (m_display)
        XCloseDisplay(m_display);
}

std::vector<X11Session::WindowId> X11Session::TopLevelWindows() const
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<WindowId> windows;
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
        // XQueryTree lists the children from the bottom of the stack to the top; WaitForWindow and
        // StackingIndex rely on this order.
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

std::optional<QString> X11Session::Property(WindowId window, const char* name,
                                            const char* type) const
{
    const Atom wanted = XInternAtom(m_display, type, False);
    const auto property = ReadProperty(m_display, window, name, wanted, 1024);
    // Text has format 8, one byte an item, so the item count below is also the length in bytes.
    if (!property || !property->data || property->type != wanted || property->format != 8)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char*>(property->data.get()),
                             static_cast<qsizetype>(property->items));
}

std::optional<qint64> X11Session::Pid(WindowId window) const
{
    const auto property = ReadProperty(m_display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    if (!property || !property->data || property->format != 32 || property->items != 1)
        return std::nullopt;
    // Xlib hands over items of format 32 as longs, which take 8 bytes each on 64-bit Linux;
    // reading them as 32-bit integers would be wrong for lists.
    return static_cast<qint64>(*reinterpret_cast<const unsigned long*>(property->data.get()));
}

// Viewable means that the window and its ancestors are mapped. A window wholly covered by another
// one still counts as shown.
bool X11Session::IsShown(WindowId window) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

std::vector<X11Session::WindowId> X11Session::Windows(qint64 pid, const QString& title) const
{
    std::vector<WindowId> found;
    for (const WindowId window : TopLevelWindows()) {
        // A window without a pid or a title gives no value, which equals neither a pid nor a
        // title, not even an empty one.
        if (Pid(window) == pid && IsShown(window) &&
            Property(window, "_NET_WM_NAME", "UTF8_STRING") == title)
            found.push_back(window);
    }
    return found;
}

// When several windows match, the topmost one is returned, as the list runs from bottom to top.
std::optional<X11Session::WindowId>
X11Session::WaitForWindow(qint64 pid, const QString& title, std::chrono::milliseconds timeout) const
{
    std::vector<WindowId> found;
    WaitFor(timeout, [&] {
        found = Windows(pid, title);
        return !found.empty();
    });
    if (found.empty())
        return std::nullopt;
    return found.back();
}

bool X11Session::WaitUntilNoWindow(qint64 pid, const QString& title,
                                   std::chrono::milliseconds timeout) const
{
    return WaitFor(timeout, [&] { return Windows(pid, title).empty(); });
}

QString X11Session::ClassName(WindowId window) const
{
    XClassHint hint{};
    // Xlib allocates both strings of the hint, so the unused res_name has to be freed as well.
    if (!XGetClassHint(m_display, window, &hint))
        return QString();
    const QString name = QString::fromLocal8Bit(hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

std::vector<QString> X11Session::States(WindowId window) const
{
    std::vector<QString> names;
    const auto property = ReadProperty(m_display, window, "_NET_WM_STATE", XA_ATOM, 64);
    if (!property || !property->data || property->format != 32)
        return names;
    // Atoms are longs in memory too, so the array can be walked as Atom. Each one is a number of
    // this server, turned into its name, such as "_NET_WM_STATE_FULLSCREEN".
    const auto* atoms = reinterpret_cast<const Atom*>(property->data.get());
    for (unsigned long i = 0; i < property->items; ++i) {
        char* name = XGetAtomName(m_display, atoms[i]);
        names.push_back(QString::fromLatin1(name));
        XFree(name);
    }
    return names;
}

// A higher index is nearer the top: of three windows the lowest has 0 and the topmost 2. The
// result is -1 for a window that is not a direct child of the root.
int X11Session::StackingIndex(WindowId window) const
{
    const std::vector<WindowId> windows = TopLevelWindows();
    const auto found = std::find(windows.begin(), windows.end(), window);
    return found == windows.end() ? -1 : static_cast<int>(found - windows.begin());
}

QRect X11Session::Geometry(WindowId window) const
{
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position among the attributes is relative to the parent, so the window's own corner (0,
    // 0) is translated to the root instead. A window at (10, 30) inside a parent at (100, 50)
    // comes out at (110, 80).
    if (!XGetWindowAttributes(m_display, window, &attributes) ||
        !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y,
                               &child))
        return QRect();
    return QRect(x, y, attributes.width, attributes.height);
}

QRect X11Session::Screen() const
{
    const int screen = DefaultScreen(m_display);
    return QRect(0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
}

bool X11Session::WaitForInputFocus(WindowId window, std::chrono::milliseconds timeout) const
{
    return WaitFor(timeout, [&] { return FocusedWindow() == window; });
}

X11Session::WindowId X11Session::FocusedWindow() const
{
    // The server may also answer with None or PointerRoot, which are no real windows, so the
    // result need not be one that other methods can use.
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(m_display, &focus, &revertTo);
    return focus;
}

// Sends what a window manager sends when the user closes a window. The program decides what to do
// with it, and this returns without waiting; WaitUntilNoWindow tells when the window has gone.
void X11Session::RequestClose(WindowId window) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

void X11Session::PressKey(WindowId window, const char* keySymName) const
{
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
    // The client takes the focus change before the key.
    QThread::msleep(100);
    // The state field stays 0, so the key arrives as if no modifier were held.
    XEvent event{};
    event.xkey.display = m_display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(m_display);
    event.xkey.subwindow = 0;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(m_display, XStringToKeysym(keySymName));
    event.xkey.type = KeyPress;
    XSendEvent(m_display, window, True, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(m_display, window, True, KeyReleaseMask, &event);
    XSync(m_display, False);
}

// Each character serves as its own keysym name, which holds for plain letters and digits: "12"
// presses "1", then "2". Punctuation has names of its own, such as "minus", and needs PressKey.
// Every character costs the 100 ms that PressKey waits.
void X11Session::Type(WindowId window, const QString& text) const
{
    for (const QChar c : text) {
        const char name[2] = {static_cast<char>(c.toLatin1()), 0};
        PressKey(window, name);
    }
}

void X11Session::PressKeyboardKey(const char* keySymName) const
{
    const KeyCode key = XKeysymToKeycode(m_display, XStringToKeysym(keySymName));
    // The server treats these as keys of the real keyboard, so they lack the mark that XSendEvent
    // puts on an event. The release has to follow, or the key would stay held down.
    XTestFakeKeyEvent(m_display, key, True, CurrentTime);
    XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    XSync(m_display, False);
}

void X11Session::TypeOnKeyboard(const QString& text) const
{
    for (const QChar c : text) {
        const char name[2] = {static_cast<char>(c.toLatin1()), 0};
        PressKeyboardKey(name);
    }
}

// The cover spans the default screen and belongs to this connection, so it disappears at the
// latest when the session closes the display.
X11Session::WindowId X11Session::CreateCover() const
{
    const int screen = DefaultScreen(m_display);
    const Window cover =
        XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0,
                            static_cast<unsigned int>(DisplayWidth(m_display, screen)),
                            static_cast<unsigned int>(DisplayHeight(m_display, screen)), 0, 0, 0);
    XMapRaised(m_display, cover);
    // Waits until the server has handled the requests, so that a query made next already meets
    // their effect.
    XSync(m_display, False);
    return cover;
}

void X11Session::ResetIdleTime() const
{
    // Restarts the server's idle count without a key or pointer event reaching any window.
    XResetScreenSaver(m_display);
    XSync(m_display, False);
}
