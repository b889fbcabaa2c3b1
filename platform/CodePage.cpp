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

// What returns a stateful code set to its initial state, held-back characters first.
QByteArray Unshifted(std::mbstate_t& state)
{
    char bytes[MB_LEN_MAX];
    const std::size_t length = std::wcrtomb(bytes, L'\0', &state);
    if (length == static_cast<std::size_t>(-1))
        return {};
    // Without the terminating zero.
    return QByteArray(bytes, static_cast<qsizetype>(length - 1));
}

// glibc writes a few characters that a code set lacks with the bytes of a like one (EUC-JP's
// U+00A5 YEN SIGN as 5C, the backslash, and U+203E OVERLINE as 7E, the tilde): those bytes
// read back as the other character, so the character is not in the code set.
bool ReadsBackAs(const char* bytes, std::size_t length, char32_t character)
{
    std::mbstate_t state{};
    wchar_t back = 0;
    const std::size_t read = std::mbrtowc(&back, bytes, length, &state);
    return static_cast<char32_t>(back) == character && (read == length || read == 0);
}

void Append(QString& text, wchar_t character)
{
    text += QChar::fromUcs4(static_cast<char32_t>(character));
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
        // glibc holds a character back to see whether the next one combines with it (BIG5-HKSCS
        // writes U+00CA U+0304 as one sequence), and forgets it when the next one fails.
        std::mbstate_t before = state;
        const std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(character), &state);
        // Only a character written alone, with no held-back one before or after it, can be
        // read back by itself.
        const bool alone = length > 0 && std::mbsinit(&before) && std::mbsinit(&state);
        if (length == static_cast<std::size_t>(-1) ||
            (alone && !ReadsBackAs(bytes, length, character))) {
            result += Unshifted(before) + '?';
            state = {};
        } else {
            result.append(bytes, static_cast<qsizetype>(length));
        }
    }
    return result + Unshifted(state);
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
        if (length == static_cast<std::size_t>(-2))
            return result + QChar::ReplacementCharacter;
        if (length == static_cast<std::size_t>(-1)) {
            result += QChar::ReplacementCharacter;
            state = {};
            ++next;
            --left;
            continue;
        }
        // A zero byte is a character of the text here, not its end. A zero length with another
        // character is glibc giving the second of two characters that one sequence stands for
        // (BIG5-HKSCS 88 62 is U+00CA U+0304): it comes from the state, and consumes nothing.
        const std::size_t used = length == 0 && character == L'\0' ? 1 : length;
        Append(result, character);
        next += used;
        left -= used;
    }
    // The text may end on such a sequence, its second character still in the state.
    if (!std::mbsinit(&state)) {
        wchar_t character = 0;
        if (std::mbrtowc(&character, "", 1, &state) == 0 && character != L'\0')
            Append(result, character);
    }
    return result;
}
