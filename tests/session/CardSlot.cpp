/*
 * Puts a virtual card in the first reader and holds each step until the PC/SC daemon reports the
 * change. Insert and Remove throw when it does not, while the destructor ignores it. The command
 * queries read the card's own record, which outlasts its removal until the next Insert.
 */
#include "CardSlot.h"

#include "CardPresence.h"
#include "VirtualCard.h"

#include <stdexcept>

namespace {

constexpr int Slot = 0;

} // namespace

CardSlot::CardSlot() = default;

CardSlot::~CardSlot()
{
    // Not Remove(), which may throw, and an exception leaving a destructor ends the program.
    TakeOut();
}

void CardSlot::Insert(std::unique_ptr<CardModel> model)
{
    Remove();
    m_card = std::make_unique<VirtualCard>(std::move(model));
    m_card->Insert(Slot);
    if (!WaitForCardPresent(VpcdSlot::ReaderName(Slot)))
        throw std::runtime_error("the daemon did not see the virtual card arrive");
}

void CardSlot::Remove()
{
    if (!TakeOut())
        throw std::runtime_error("the daemon still sees the virtual card");
}

// Until the daemon has seen the card leave it reports it present.
bool CardSlot::TakeOut()
{
    if (!m_card)
        return true;
    m_card->Remove();
    return WaitForCardAbsent(VpcdSlot::ReaderName(Slot));
}

QStringList CardSlot::Commands() const
{
    QStringList commands;
    if (m_card) {
        for (const Bytes& command : m_card->Commands())
            commands.append(QString::fromStdString(ToHex(command)));
    }
    return commands;
}

QStringList CardSlot::SelectedFiles() const
{
    static const QString pathSelection = QStringLiteral("00 A4 08 0C 06 3F 00 ");
    QStringList files;
    for (const QString& command : Commands()) {
        // "00 A4 08 0C 06 3F 00 DF 01 40 31" gives "4031": the last five characters without their
        // blank.
        if (command.startsWith(pathSelection))
            files.append(command.right(5).remove(QLatin1Char(' ')));
    }
    return files;
}

QString CardSlot::ReaderName()
{
    return QString::fromStdString(VpcdSlot::ReaderName(Slot));
}
