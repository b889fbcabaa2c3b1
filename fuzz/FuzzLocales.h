#pragma once

#include <QtGlobal>

// The locales whose code sets the client's 8-bit text meets, for the fuzz targets that read
// and write it: UTF-8 and the 8-bit code sets that the tests build.
namespace FuzzLocales {

// Builds the 8-bit locales once; call it from LLVMFuzzerInitialize.
void Make();

// Sets LC_CTYPE to one of them, chosen by the byte.
void Use(quint8 choice);

} // namespace FuzzLocales
