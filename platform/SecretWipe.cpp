#include "SecretWipe.h"

#include "WipeWatch.h"

#include <algorithm>

namespace {

// data() would detach a shared string and wipe a fresh copy, leaving the original.
template <typename Text, typename Unit>
void Wipe(Text& text, Unit zero, const char* buffer)
{
    if (text.isDetached())
        std::fill(text.data(), text.data() + text.size(), zero);
    if (!text.isEmpty())
        ShowWiped(buffer, text.constData(), text.size() * qsizetype(sizeof(Unit)));
    text = Text();
}

} // namespace

void WipeText(QString& text, const char* buffer)
{
    Wipe(text, QChar(u'\0'), buffer);
}

void WipeBytes(QByteArray& bytes, const char* buffer)
{
    Wipe(bytes, '\0', buffer);
}
