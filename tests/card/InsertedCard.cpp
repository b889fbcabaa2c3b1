#include "InsertedCard.h"

#include "CardPresence.h"

#include <QStringList>

#include <stdexcept>

InsertedCard::InsertedCard(std::unique_ptr<CardModel> model, int slot)
    : m_card(std::move(model))
    , m_slot(slot)
{
    // Until the daemon has seen the previous card of this reader leave, it reports that
    // card as present, and a connection made then breaks.
    if (!WaitForCardAbsent(VpcdSlot::ReaderName(slot)))
        throw std::runtime_error("the daemon still sees a card in the reader");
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
