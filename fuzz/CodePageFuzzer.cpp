// The code-page layer, FromAnsi and ToAnsi, in each locale the client's 8-bit text meets. The
// input's first byte picks the locale; the rest is read both as the locale's bytes and as
// UTF-8 text. Properties: bytes that FromAnsi reads without a replacement character come back
// from ToAnsi as many as they were, standing for the same text (not always the same bytes:
// BIG5-HKSCS has two sequences for some characters, A2 A2 and F9 FC among them), so a round
// trip never drops or adds a byte; and text through ToAnsi and back keeps each character or
// has "?" in its place, never fewer or more.
#include "CodePage.h"
#include "FuzzInput.h"
#include "FuzzLocales.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzLocales::Make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    FuzzLocales::Use(data[0]);
    const QByteArray bytes = InputBytes(data + 1, size - 1);

    const QString read = FromAnsi(bytes);
    if (!read.contains(QChar::ReplacementCharacter)) {
        const QByteArray written = ToAnsi(read);
        FUZZ_CHECK(written.size() == bytes.size());
        FUZZ_CHECK(FromAnsi(written) == read);
    }

    const QList<uint> text = QString::fromUtf8(bytes).toUcs4();
    const QList<uint> back =
        FromAnsi(ToAnsi(QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData()),
                                          text.size())))
            .toUcs4();
    FUZZ_CHECK(back.size() == text.size());
    for (qsizetype i = 0; i < text.size() && i < back.size(); ++i)
        FUZZ_CHECK(back.at(i) == text.at(i) || back.at(i) == '?');
    return 0;
}
