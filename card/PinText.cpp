#include "PinText.h"

#include <algorithm>

void PinText::Set(QString typed)
{
    Clear();
    m_text = std::move(typed);
}

void PinText::Clear()
{
    WipeText(m_text);
}

void WipeText(QString& text)
{
    // data() would detach a shared string and wipe a fresh copy, leaving the original.
    if (text.isDetached())
        std::fill(text.data(), text.data() + text.size(), QChar(u'\0'));
    text = QString();
}
