#pragma once

#include <QRect>

class QWidget;

// Where a top-level window lies on its screen. A window manager grants what the window asks
// for (maximised, full screen); without one nobody does, and the window takes the place that
// the request stands for itself, from its screen's geometry. Either way it lies on the screen.
class WindowPlacement
{
public:
    explicit WindowPlacement(QWidget& window);

    // The size and place the window has when neither maximised nor full screen: the wanted
    // ones, made to fit within the screen's available area.
    void SetNormalGeometry(const QRect& wanted);
    // Shows the window over the screen's available area.
    void ShowMaximised();
    // Shows the window over the whole screen.
    void ShowFullScreen();

    // The rectangle no larger than the area and moved as little as it takes to lie within it.
    static QRect FitWithin(const QRect& wanted, const QRect& area);

private:
    QRect AvailableArea() const;

    QWidget& m_window;
};
