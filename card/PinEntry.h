#pragma once

#include <QChar>
#include <QLineEdit>
#include <QString>

#include <array>

// The PIN dialog's entry. The typed characters stay in a room of its own that never moves
// and is wiped when they are taken or the entry goes; the line edit itself is only ever given
// one mask character for each, so neither its text nor its undo history holds the PIN. Typing
// appends and Backspace takes back the last character; nothing else edits it: no paste, drop,
// undo or input method reaches a read-only line edit.
class PinEntry : public QLineEdit
{
    Q_OBJECT

public:
    explicit PinEntry(QWidget* parent);
    ~PinEntry() override;

    // The characters typed so far, given to the caller alone, and the entry emptied.
    QString TakeTyped();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Wipe();
    void ShowMask();

    // Far beyond any PIN a card takes; what is typed past it is dropped.
    static constexpr qsizetype Room = 64;
    std::array<QChar, Room> m_typed{};
    qsizetype m_count = 0;
};
