#include "FormPIN.h"

#include "PinArtwork.h"
#include "PinEntry.h"

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace {

constexpr int EntryFontPixels = 53;

QFont EntryFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(EntryFontPixels);
    font.setBold(true);
    return font;
}

void PlaceFlatButton(QToolButton* button, const QRect& place, const QString& accessibleName)
{
    button->setGeometry(place);
    button->setAutoRaise(true);
    // Like the picture's marks they lie on, the buttons are clicked, never focused.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(accessibleName);
}

} // namespace

TfoPIN::TfoPIN(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , Image1(new QLabel(this))
    , Edit1(new PinEntry(this))
    , SpeedButton1(new QToolButton(this))
    , SpeedButton2(new QToolButton(this))
{
    setWindowTitle(QStringLiteral("PIN"));
    setFixedSize(PinLayout::Picture);
    // A kiosk window kept above every other must not hide its own prompt.
    if (parent && parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint);

    Image1->setGeometry(QRect(QPoint(0, 0), PinLayout::Picture));

    Edit1->setGeometry(PinLayout::Entry);
    Edit1->setFrame(false);
    Edit1->setFont(EntryFont());
    Edit1->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; color: black; lineedit-password-character: 42; }"));
    Edit1->setAccessibleName(QStringLiteral("PIN"));

    PlaceFlatButton(SpeedButton1, PinLayout::Ok, QStringLiteral("OK"));
    PlaceFlatButton(SpeedButton2, PinLayout::Cancel, QStringLiteral("Cancel"));

    connect(SpeedButton1, &QToolButton::clicked, this, &TfoPIN::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TfoPIN::SpeedButton2Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TfoPIN::Edit1KeyPress);

    Edit1->setFocus();
}

QString TfoPIN::TakePin()
{
    return Edit1->TakeTyped();
}

// Painted once the dialog knows the screen it is on.
void TfoPIN::showEvent(QShowEvent* event)
{
    Image1->setPixmap(QPixmap::fromImage(PinArtwork(devicePixelRatioF())));
    QDialog::showEvent(event);
}

void TfoPIN::SpeedButton1Click()
{
    accept();
}

void TfoPIN::SpeedButton2Click()
{
    reject();
}

// The entry reports Enter, character 13, of the main keys and the keypad alike.
void TfoPIN::Edit1KeyPress()
{
    accept();
}
