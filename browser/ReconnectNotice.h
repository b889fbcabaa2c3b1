#pragma once

#include <QLabel>

// The kiosk's own word that it is trying to reach its service again: a plain notice over the
// whole view, in place of the engine's error page. It is a widget, not a page, so showing it
// moves no address and ends no reading.
class ReconnectNotice : public QLabel
{
    Q_OBJECT
public:
    // Lies over the view, hidden until shown.
    explicit ReconnectNotice(QWidget& view);

    // Shows the notice above whatever the view has put on the screen since.
    void Cover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_view;
};
