#include "PinEntry.h"

#include "WipeWatch.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr QChar Mask = u'*';

} // namespace

PinEntry::PinEntry(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setEchoMode(QLineEdit::Password);
    // Its menu would offer to select and copy the mask, of no use to a card holder.
    setContextMenuPolicy(Qt::NoContextMenu);
}

PinEntry::~PinEntry()
{
    Wipe();
}

QString PinEntry::TakeTyped()
{
    QString typed(m_typed.data(), m_count);
    Wipe();
    ShowMask();
    return typed;
}

void PinEntry::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The line edit's own handling reports it as returnPressed, read-only or not.
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Backspace:
        if (m_count > 0)
            m_typed[--m_count] = QChar(u'\0');
        ShowMask();
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool typing = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint();
    }) && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (!typing) {
        event->ignore();
        return;
    }
    for (const QChar c : text) {
        if (m_count < Room)
            m_typed[m_count++] = c;
    }
    ShowMask();
}

void PinEntry::Wipe()
{
    std::fill(m_typed.begin(), m_typed.end(), QChar(u'\0'));
    m_count = 0;
    ShowWiped("PIN entry", m_typed.data(), Room * qsizetype(sizeof(QChar)));
}

void PinEntry::ShowMask()
{
    setText(QString(m_count, Mask));
}
