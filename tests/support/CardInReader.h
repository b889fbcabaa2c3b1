#pragma once

#include "CardModel.h"

#include <QString>
#include <QStringList>

#include <memory>

class VirtualCard;

// A vpcd reader and the virtual card a test puts in it, at once or as the test goes. Each step
// returns once the PC/SC daemon has seen it; a card still in at the end is taken out.
class CardInReader
{
public:
    explicit CardInReader(int slot = 0);
    // Throws std::runtime_error when the daemon does not see the card arrive in time.
    explicit CardInReader(std::unique_ptr<CardModel> model, int slot = 0);
    ~CardInReader();
    CardInReader(const CardInReader&) = delete;
    CardInReader& operator=(const CardInReader&) = delete;

    // Throws std::runtime_error when the daemon does not see the card come or go in time.
    void Insert(std::unique_ptr<CardModel> model);
    void Remove();

    // The card last put in.
    VirtualCard& Card() { return *m_card; }
    // The commands the card received, as upper-case hexadecimal with blanks.
    QStringList Commands() const;
    // The files that path selections chose, by their own identifier ("4031").
    QStringList SelectedFiles() const;

    static QString ReaderName(int slot = 0);

private:
    bool TakeOut();

    int m_slot;
    std::unique_ptr<VirtualCard> m_card;
};
