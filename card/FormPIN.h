#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class PinEntry;
class QToolButton;

// The PIN entry, shown modally over the main window: one picture draws the whole dialog,
// the entry lies over its white box, and two flat buttons over its check mark (OK) and its
// cross (Cancel). The entry takes any text; what the card is given is decided by the check.
class TfoPIN : public QDialog
{
    Q_OBJECT

public:
    explicit TfoPIN(QWidget* parent);

    QLabel* const Image1;
    PinEntry* const Edit1;
    QToolButton* const SpeedButton1;
    QToolButton* const SpeedButton2;

    // The typed text, taken out of the entry, whose own room is wiped.
    QString TakePin();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Edit1KeyPress();
};
