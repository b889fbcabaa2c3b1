#include "PinText.h"

#include "WipeWatch.h"

#include <algorithm>

void PinText::Set(QString typed)
{
    Clear();
    m_text = std::move(typed);
}

void PinText::Clear()
{
    WipeText(m_text, "PinText");
}

void WipeText(QString& text, const char* buffer)
{
    // data() would detach a shared string and wipe a fresh copy, leaving the original.
    if (text.isDetached())
        std::fill(text.data(), text.data() + text.size(), QChar(u'\0'));
    if (!text.isEmpty())
        ShowWiped(buffer, text.constData(), text.size() * qsizetype(sizeof(QChar)));
    text = QString();
}
