#include "CodePage.h"

#include <QList>

#include <climits>
#include <cwchar>
#include <langinfo.h>

namespace {

bool LocaleIsUtf8()
{
    // Qt 6 reads and writes UTF-8 whatever the locale says, so the other code sets need
    // the C library's conversion; "ANSI_X3.4-1968" is glibc's name for the C locale.
    const QByteArrayView codeSet(nl_langinfo(CODESET));
    return codeSet == "UTF-8" || codeSet == "ANSI_X3.4-1968";
}

} // namespace

QByteArray ToAnsi(const QString& text)
{
    if (LocaleIsUtf8())
        return text.toUtf8();

    QByteArray result;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (const char32_t character : text.toUcs4()) {
        const std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(character), &state);
        if (length == static_cast<std::size_t>(-1)) {
            result += '?';
            state = {};
        } else {
            result.append(bytes, static_cast<qsizetype>(length));
        }
    }
    // A stateful code set returns to its initial shift state; the terminating zero is dropped.
    const std::size_t length = std::wcrtomb(bytes, L'\0', &state);
    if (length != static_cast<std::size_t>(-1) && length > 1)
        result.append(bytes, static_cast<qsizetype>(length - 1));
    return result;
}

QString FromAnsi(const QByteArray& text)
{
    if (LocaleIsUtf8())
        return QString::fromUtf8(text);

    QString result;
    std::mbstate_t state{};
    const char* next = text.constData();
    std::size_t left = static_cast<std::size_t>(text.size());
    while (left > 0) {
        wchar_t character = 0;
        const std::size_t length = std::mbrtowc(&character, next, left, &state);
        if (length == static_cast<std::size_t>(-2)) {
            result += QChar::ReplacementCharacter;
            break;
        }
        if (length == static_cast<std::size_t>(-1)) {
            result += QChar::ReplacementCharacter;
            state = {};
            ++next;
            --left;
            continue;
        }
        // A zero byte is a character of the text here, not its end.
        const std::size_t used = length == 0 ? 1 : length;
        result += QChar::fromUcs4(static_cast<char32_t>(character));
        next += used;
        left -= used;
    }
    return result;
}
