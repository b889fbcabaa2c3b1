#include "EidFileKind.h"

#include <array>

namespace {

// SELECT by name of the two applications of the second card family.
constexpr const char* ApplicationA = "00A4040C0C A000000243001300000001 01";
constexpr const char* ApplicationB = "00A4040C0D A000000243001300000001 01 09";

struct SelectionText
{
    const char* application;
    const char* file;
};

// Indexed by code. Path selection from the master file (P1 08, no answer data); inside an
// application, selection of an EF under the current DF (P1 02).
constexpr std::array<SelectionText, 15> Selections{{
    {nullptr, "00A4080C06 3F00 DF01 4031"},
    {nullptr, "00A4080C06 3F00 DF01 4033"},
    {nullptr, "00A4080C06 3F00 DF01 4035"},
    {nullptr, "00A4080C06 3F00 DF01 4032"},
    {nullptr, "00A4080C06 3F00 DF01 4034"},
    {nullptr, "00A4080C06 3F00 DF00 5038"},
    {nullptr, "00A4080C06 3F00 DF00 5039"},
    {nullptr, "00A4080C06 3F00 DF00 503A"},
    {nullptr, "00A4080C06 3F00 DF00 503B"},
    {nullptr, "00A4080C06 3F00 DF00 503C"},
    {ApplicationA, "00A4020C02 0202"},
    {ApplicationA, "00A4020C02 0201"},
    {ApplicationA, "00A4020C02 0203"},
    {ApplicationA, "00A4020C02 0205"},
    {ApplicationB, "00A4020C02 0A02"},
}};

} // namespace

std::optional<EidFileSelection> SelectionOf(EidFileKind kind)
{
    const auto code = static_cast<std::size_t>(kind);
    if (code >= Selections.size())
        return std::nullopt;
    const SelectionText& text = Selections[code];
    return EidFileSelection{text.application ? QByteArray::fromHex(text.application) : QByteArray(),
                            QByteArray::fromHex(text.file)};
}
