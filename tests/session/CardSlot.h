#pragma once

#include "CardModel.h"

#include <QStringList>

#include <memory>

class VirtualCard;

// The first virtual reader, the one a worker picks, with a card put in and taken out as a
// test goes. Each step returns once the PC/SC daemon has seen it; a card still in at the end
// is taken out.
class CardSlot
{
public:
    CardSlot();
    ~CardSlot();
    CardSlot(const CardSlot&) = delete;
    CardSlot& operator=(const CardSlot&) = delete;

    // Throws std::runtime_error when the daemon does not see the card come or go in time.
    void Insert(std::unique_ptr<CardModel> model);
    void Remove();

    // The commands the card received, as upper-case hexadecimal with blanks.
    QStringList Commands() const;
    // The files that path selections chose, by their own identifier ("4031").
    QStringList SelectedFiles() const;

    static QString ReaderName();

private:
    bool TakeOut();

    std::unique_ptr<VirtualCard> m_card;
};
