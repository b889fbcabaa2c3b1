/*
 * Places a window on its screen, setting the geometry itself where no window manager runs to
 * answer a maximise or full-screen request.
 */
#include "WindowPlacement.h"

#include "WindowManager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QScreen* ScreenOf(const QWidget& window)
{
    QScreen* screen = window.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

WindowPlacement::WindowPlacement(QWidget& window)
    : m_window(window)
{}

void WindowPlacement::SetNormalGeometry(const QRect& wanted)
{
    m_window.setGeometry(FitWithin(wanted, AvailableArea()));
}

// The place first: a window given a new geometry is no longer maximised or full screen.
void WindowPlacement::ShowMaximised()
{
    if (!WindowManager::IsRunning())
        m_window.setGeometry(AvailableArea());
    m_window.showMaximized();
}

void WindowPlacement::ShowFullScreen()
{
    // The whole screen, panels included, unlike the available area used for maximising.
    if (!WindowManager::IsRunning())
        m_window.setGeometry(ScreenOf(m_window)->geometry());
    m_window.showFullScreen();
}

QRect WindowPlacement::FitWithin(const QRect& wanted, const QRect& area)
{
    // The size is cut first: otherwise the upper limit given to std::clamp could fall below the
    // lower one, which is undefined.
    const QSize size = wanted.size().boundedTo(area.size());
    // On an area from 0 to 1920 wide, a 400 wide window wanted at 1800 has the limits 0 and 1520
    // and lands at 1520.
    const int left =
        std::clamp(wanted.left(), area.left(), area.left() + area.width() - size.width());
    const int top =
        std::clamp(wanted.top(), area.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(left, top), size);
}

QRect WindowPlacement::AvailableArea() const
{
    return ScreenOf(m_window)->availableGeometry();
}
