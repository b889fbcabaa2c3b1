#include "PinText.h"

void PinText::Set(QString typed)
{
    Clear();
    m_text = std::move(typed);
}

void PinText::Clear()
{
    WipeText(m_text, "PinText");
}
