#include "CardInReader.h"

#include "CardCommands.h"
#include "CardPresence.h"
#include "VirtualCard.h"

#include <stdexcept>

CardInReader::CardInReader(int slot)
    : m_slot(slot)
{}

CardInReader::CardInReader(std::unique_ptr<CardModel> model, int slot)
    : m_slot(slot)
{
    Insert(std::move(model));
}

CardInReader::~CardInReader()
{
    // A destructor must not throw, so a failed wait is ignored here, while Remove reports it.
    TakeOut();
}

void CardInReader::Insert(std::unique_ptr<CardModel> model)
{
    Remove();
    // Until the daemon has seen the reader's previous card leave, an earlier test's card too,
    // it reports that card as present, and a connection made then breaks.
    if (!WaitForCardAbsent(VpcdSlot::ReaderName(m_slot)))
        throw std::runtime_error("the daemon still sees a card in the reader");
    m_card = std::make_unique<VirtualCard>(std::move(model));
    m_card->Insert(m_slot);
    if (!WaitForCardPresent(VpcdSlot::ReaderName(m_slot)))
        throw std::runtime_error("the daemon did not see the virtual card arrive");
}

void CardInReader::Remove()
{
    if (!TakeOut())
        throw std::runtime_error("the daemon still sees the virtual card");
}

bool CardInReader::TakeOut()
{
    if (!m_card)
        return true;
    m_card->Remove();
    return WaitForCardAbsent(VpcdSlot::ReaderName(m_slot));
}

QStringList CardInReader::Commands() const
{
    return m_card ? CommandTexts(m_card->Commands()) : QStringList();
}

QStringList CardInReader::SelectedFiles() const
{
    return ::SelectedFiles(Commands());
}

QString CardInReader::ReaderName(int slot)
{
    return QString::fromStdString(VpcdSlot::ReaderName(slot));
}
