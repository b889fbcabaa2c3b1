#pragma once

#include "VirtualCard.h"

#include <QString>

#include <memory>

// A virtual card in a vpcd slot for the length of a test: inserted, and seen by the PC/SC
// daemon, once constructed; taken out, and seen gone, when destroyed.
class InsertedCard
{
public:
    // Throws std::runtime_error when the daemon does not report the card in time.
    InsertedCard(std::unique_ptr<CardModel> model, int slot = 0);
    ~InsertedCard();
    InsertedCard(const InsertedCard&) = delete;
    InsertedCard& operator=(const InsertedCard&) = delete;

    VirtualCard& Card() { return m_card; }
    // The commands the card received, as upper-case hexadecimal with blanks.
    QStringList Commands() const;
    static QString ReaderName(int slot);

private:
    VirtualCard m_card;
    int m_slot;
};
