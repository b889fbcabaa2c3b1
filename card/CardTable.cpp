#include "CardTable.h"

namespace {

QByteArray FromHex(std::string_view text)
{
    return QByteArray::fromHex(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace

const CardProfile* ProfileForAtr(const QString& atr)
{
    for (const CardProfile& profile : CardProfiles) {
        if (atr.compare(QLatin1String(profile.atr), Qt::CaseSensitive) == 0)
            return &profile;
    }
    return nullptr;
}

std::optional<CardFlow> FlowForAtr(const QString& atr)
{
    if (const CardProfile* profile = ProfileForAtr(atr))
        return profile->family->flow;
    return std::nullopt;
}

QString FlowName(CardFlow flow)
{
    switch (flow) {
    case CardFlow::Eid:
        return QStringLiteral("eid");
    case CardFlow::ExtendedIdentity:
        return QStringLiteral("extended-identity");
    case CardFlow::Payment:
        return QStringLiteral("payment");
    }
    return {};
}

std::optional<EidFileSelection> SelectionOf(EidFileKind kind)
{
    for (const CardProfile& profile : CardProfiles) {
        for (const CardFile& file : profile.family->files) {
            if (file.kind == kind)
                return EidFileSelection{FromHex(file.application), FromHex(file.select)};
        }
    }
    return std::nullopt;
}
