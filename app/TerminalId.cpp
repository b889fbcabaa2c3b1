/*
 * Tries the machine store first and the ini file only when the store yields nothing. Both keep the
 * id with its braces, which come off only on the way out.
 */
#include "TerminalId.h"

#include "Guid.h"
#include "IniSections.h"
#include "MachineStore.h"
#include "ProfileFile.h"

namespace {

const QString IdValue = QStringLiteral("id");

std::optional<QString> FromStore(MachineStore& store)
{
    // An existing value is never replaced, even when it is empty.
    if (store.ValueExists(IdValue))
        return store.ReadString(IdValue);
    const std::optional<QString> guid = CreateGuid();
    // An id that could not be written is not handed out, since the next start would make a
    // different one.
    if (!guid || !store.WriteString(IdValue, *guid))
        return std::nullopt;
    return guid;
}

std::optional<QString> FromIniFile(ProfileFile& iniFile)
{
    // The default is empty, so a missing key and an empty one both lead to a new id.
    const QString kept = iniFile.ReadString(IniSections::Quillarine, IdValue, QString());
    if (!kept.isEmpty())
        return kept;
    const std::optional<QString> guid = CreateGuid();
    if (!guid || !iniFile.WriteString(IniSections::Quillarine, IdValue, *guid))
        return std::nullopt;
    return guid;
}

} // namespace

std::optional<QString> ObtainTerminalId(MachineStore& store, ProfileFile& iniFile)
{
    std::optional<QString> kept = FromStore(store);
    if (!kept)
        kept = FromIniFile(iniFile);
    if (!kept)
        return std::nullopt;
    // Cut by position, not by brace: a hand-edited id without braces loses its ends all the same.
    return kept->size() < 2 ? QString() : kept->mid(1, kept->size() - 2);
}

QString StoreProblemNotice(const MachineStore& store)
{
    const QString problem = store.ReadProblem();
    if (problem.isEmpty())
        return {};
    return QStringLiteral("The machine store %1 cannot be read (%2); it is left as it is, and the "
                          "terminal id comes from the ini file")
        .arg(store.FileName(), problem);
}
