/*
 * Keeps a label as large as the view it is a child of. Cover() sizes, raises and shows it, and an
 * event filter on the view follows every later resize, even while the label is hidden. Taking it
 * away is left to the owner.
 */
#include "ReconnectNotice.h"

#include <QEvent>

namespace {

constexpr int TextPixels = 32;

} // namespace

ReconnectNotice::ReconnectNotice(QWidget& view)
    : QLabel(&view)
    , m_view(view)
{
    setObjectName(QStringLiteral("ReconnectNotice"));
    setText(QStringLiteral("This terminal is reconnecting to the service.\nPlease wait a moment."));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QLabel { background: white; color: #202020; font-size: %1px; }")
                      .arg(TextPixels));
    // Without this the label would appear together with the view when the view is first shown.
    hide();
    view.installEventFilter(this);
}

void ReconnectNotice::Cover()
{
    setGeometry(m_view.rect());
    // The view puts a new surface of its own above its children when the page's renderer
    // changes.
    raise();
    show();
}

bool ReconnectNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_view && event->type() == QEvent::Resize)
        setGeometry(m_view.rect());
    // The event is only watched, not consumed, so the view still handles its own resize.
    return QLabel::eventFilter(watched, event);
}
