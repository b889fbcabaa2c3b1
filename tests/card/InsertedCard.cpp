#include "InsertedCard.h"

#include "CardPresence.h"

#include <QStringList>

#include <stdexcept>

InsertedCard::InsertedCard(std::unique_ptr<CardModel> model, int slot)
    : m_card(std::move(model))
    , m_slot(slot)
{
    m_card.Insert(slot);
    if (!WaitForCardPresent(VpcdSlot::ReaderName(slot)))
        throw std::runtime_error("the daemon did not see the virtual card arrive");
}

InsertedCard::~InsertedCard()
{
    m_card.Remove();
    WaitForCardAbsent(VpcdSlot::ReaderName(m_slot));
}

QStringList InsertedCard::Commands() const
{
    QStringList commands;
    for (const Bytes& command : m_card.Commands())
        commands.append(QString::fromStdString(ToHex(command)));
    return commands;
}

QString InsertedCard::ReaderName(int slot)
{
    return QString::fromStdString(VpcdSlot::ReaderName(slot));
}
