/*
 * Trims both string types through one template, with the CodeOf overloads giving it an unsigned
 * code for either character type.
 */
#include "TrimControls.h"

namespace {

unsigned CodeOf(QChar c)
{
    return c.unicode();
}

unsigned CodeOf(char c)
{
    // Byte 0xE9 gives 233 even where plain char is signed.
    return static_cast<unsigned char>(c);
}

template <typename Text>
Text TrimmedText(const Text& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && CodeOf(text.at(first)) <= 0x20)
        ++first;
    while (last > first && CodeOf(text.at(last - 1)) <= 0x20)
        --last;
    return text.mid(first, last - first);
}

} // namespace

QString TrimControls(const QString& text)
{
    return TrimmedText(text);
}

QByteArray TrimControls(const QByteArray& text)
{
    return TrimmedText(text);
}
