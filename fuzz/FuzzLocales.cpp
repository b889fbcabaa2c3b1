/*
 * Builds the 8-bit locales once per process and switches LC_CTYPE among them by an input byte.
 * Make aborts unless each name can be set, so Use, which ignores setlocale's result, must come
 * after it.
 */
#include "FuzzLocales.h"

#include "TestLocales.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace FuzzLocales {

namespace {

constexpr const char* Names[] = {"C.UTF-8", "fr_BE.ISO-8859-1", "fr_BE.CP1252", "ja_JP.EUC-JP",
                                 "zh_HK.BIG5-HKSCS"};

} // namespace

void Make()
{
    static std::unique_ptr<TestLocales> locales;
    if (locales)
        return;
    locales = std::make_unique<TestLocales>(
        std::initializer_list<std::pair<const char*, const char*>>{{"fr_BE", "ISO-8859-1"},
                                                                   {"fr_BE", "CP1252"},
                                                                   {"ja_JP", "EUC-JP"},
                                                                   {"zh_HK", "BIG5-HKSCS"}});
    // A locale that is not there would quietly leave the C locale in place.
    for (const char* name : Names) {
        if (!std::setlocale(LC_CTYPE, name)) {
            std::fprintf(stderr, "the locale %s cannot be made (localedef)\n", name);
            std::abort();
        }
    }
}

void Use(quint8 choice)
{
    // The remainder keeps the index inside Names: a choice of 7 gives 7 % 5 = 2, fr_BE.CP1252.
    std::setlocale(LC_CTYPE, Names[choice % std::size(Names)]);
}

} // namespace FuzzLocales
