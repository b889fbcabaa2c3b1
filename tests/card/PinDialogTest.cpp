#include "FormPIN.h"
#include "PinArtwork.h"
#include "PinEntry.h"
#include "QtPrinters.h"
#include "WipeRecord.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PinDialog : public ::testing::Test
{
protected:
    // The application ends before the program does, so that Qt frees its fonts' caches.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "card.pindialog";
        static char* argv[] = {name, nullptr};
        s_application = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_application.reset(); }

    void SetUp() override
    {
        // Away from the screen's centre, where a dialog without a parent would go.
        m_window.setGeometry(40, 30, 900, 600);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_dialog = std::make_unique<TfoPIN>(&m_window);
    }

    // Shows the dialog modally, as the worker's hand-over does, without blocking the test.
    void Open()
    {
        m_dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    }

    QWidget m_window;
    std::unique_ptr<TfoPIN> m_dialog;
    static inline std::unique_ptr<QApplication> s_application;
};

TEST_F(PinDialog, IsLaidOutOverItsPictureAndCentredOnTheMainWindow)
{
    Open();
    EXPECT_EQ(m_dialog->windowTitle(), "PIN");
    EXPECT_EQ(m_dialog->size(), QSize(400, 400));
    EXPECT_EQ(m_dialog->minimumSize(), QSize(400, 400));
    EXPECT_EQ(m_dialog->maximumSize(), QSize(400, 400));
    EXPECT_TRUE(m_dialog->isModal());
    // Without a window manager Qt leaves room for a title bar and borders it cannot measure:
    // up to 40 pixels above and 10 to the left of the exact centre.
    const QPoint offset = m_dialog->frameGeometry().center() - m_window.frameGeometry().center();
    EXPECT_TRUE(offset.x() <= 0 && offset.x() >= -10 && offset.y() <= 0 && offset.y() >= -40)
        << offset.x() << "," << offset.y();

    EXPECT_EQ(m_dialog->Image1->geometry(), QRect(0, 0, 400, 400));
    EXPECT_EQ(m_dialog->Image1->pixmap().deviceIndependentSize(), QSizeF(400, 400));
    EXPECT_EQ(m_dialog->Edit1->geometry(), QRect(36, 286, 135, 65));
    EXPECT_EQ(m_dialog->SpeedButton1->geometry(), QRect(180, 280, 91, 75));
    EXPECT_EQ(m_dialog->SpeedButton2->geometry(), QRect(276, 280, 91, 75));

    EXPECT_FALSE(m_dialog->Edit1->hasFrame());
    EXPECT_TRUE(m_dialog->Edit1->font().bold());
    EXPECT_EQ(m_dialog->Edit1->font().pixelSize(), 53);
    for (const QToolButton* button : {m_dialog->SpeedButton1, m_dialog->SpeedButton2}) {
        EXPECT_TRUE(button->autoRaise());
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_TRUE(button->icon().isNull());
    }
    // The entry is the one place that takes the keyboard, and so the first in the tab order.
    // The X server hands the dialog the input focus some time after it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    EXPECT_EQ(QApplication::focusWidget(), m_dialog->Edit1);
    QStringList tabStops;
    for (QWidget* widget = m_dialog->nextInFocusChain(); widget != m_dialog.get();
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0)
            tabStops.append(widget == m_dialog->Edit1 ? "Edit1"
                                                      : widget->metaObject()->className());
    }
    EXPECT_EQ(tabStops, QStringList{"Edit1"});
}

TEST_F(PinDialog, ShowsEveryTypedCharacterAsAStar)
{
    Open();
    QTest::keyClicks(m_dialog->Edit1, "40 7a1");
    EXPECT_EQ(m_dialog->Edit1->displayText(), "******");
    EXPECT_EQ(m_dialog->TakePin(), "40 7a1");
}

// The line edit is only given masks, so neither its text nor its undo history ever holds a
// typed character; the entry's own room is zeros once the PIN is taken.
TEST_F(PinDialog, KeepsThePinOutOfTheLineEditAndWipesItsRoom)
{
    Open();
    const WipeRecord wipes;
    QApplication::clipboard()->setText(QStringLiteral("5555"));
    for (const char* typed : {"7", "3", "9", "1", "4", "6", "8", "2", "5", "0", "3", "x"}) {
        QTest::keyClicks(m_dialog->Edit1, typed);
        EXPECT_FALSE(m_dialog->Edit1->text().contains(QLatin1String(typed))) << typed;
    }
    QTest::keyClick(m_dialog->Edit1, Qt::Key_Backspace);
    QTest::keyClicks(m_dialog->Edit1, "1");
    // Nothing but typing and Backspace edits it: no paste, no undo, no cursor moves.
    QTest::keyClick(m_dialog->Edit1, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(m_dialog->Edit1, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(m_dialog->Edit1, Qt::Key_Home);
    QTest::keyClicks(m_dialog->Edit1, "9");
    EXPECT_EQ(m_dialog->Edit1->text(), "*************");

    EXPECT_EQ(m_dialog->TakePin(), "7391468250319");
    EXPECT_EQ(m_dialog->Edit1->text(), "");
    const QList<WipeRecord::Wipe> entry = wipes.Wipes(QStringLiteral("PIN entry"));
    ASSERT_EQ(entry.size(), 1);
    EXPECT_TRUE(entry[0].Zeroed()) << entry[0].bytes.toHex().toStdString();
    EXPECT_EQ(entry[0].bytes.size(), 64 * 2);
}

TEST_F(PinDialog, EnterClosesWithOkFromEitherKey)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        m_dialog = std::make_unique<TfoPIN>(&m_window);
        Open();
        QTest::keyClicks(m_dialog->Edit1, "4071");
        QTest::keyClick(m_dialog->Edit1, key);
        EXPECT_FALSE(m_dialog->isVisible()) << key;
        EXPECT_EQ(m_dialog->result(), QDialog::Accepted) << key;
        EXPECT_EQ(m_dialog->TakePin(), "4071") << key;
    }
}

TEST_F(PinDialog, TheCheckMarkIsOkAndTheCrossIsCancel)
{
    const struct
    {
        const char* name;
        QToolButton* const TfoPIN::*button;
        int result;
    } cases[] = {
        {"check mark", &TfoPIN::SpeedButton1, QDialog::Accepted},
        {"cross", &TfoPIN::SpeedButton2, QDialog::Rejected},
    };
    for (const auto& test : cases) {
        m_dialog = std::make_unique<TfoPIN>(&m_window);
        Open();
        QTest::keyClicks(m_dialog->Edit1, "4071");
        QSignalSpy finished(m_dialog.get(), &QDialog::finished);
        QTest::mouseClick((*m_dialog).*test.button, Qt::LeftButton);
        EXPECT_FALSE(m_dialog->isVisible()) << test.name;
        ASSERT_EQ(finished.size(), 1) << test.name;
        EXPECT_EQ(finished[0][0].toInt(), test.result) << test.name;
    }
}

TEST_F(PinDialog, StaysAboveAKioskWindowKeptOnTop)
{
    EXPECT_FALSE(m_dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QWidget kiosk;
    kiosk.setWindowFlag(Qt::WindowStaysOnTopHint);
    const TfoPIN dialog(&kiosk);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The marks are painted where the buttons lie, and sharp on a dense screen.
TEST_F(PinDialog, ThePictureHasItsMarksUnderTheButtons)
{
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage picture = PinArtwork(ratio);
        EXPECT_EQ(picture.size(), QSize(400, 400) * ratio) << ratio;
        const auto colourAt = [&](const QPoint& point) {
            return picture.pixelColor((QPointF(point) * ratio).toPoint());
        };
        // Inside each face, clear of its sign.
        const QColor ok = colourAt(PinLayout::Ok.topLeft() + QPoint(12, 12));
        const QColor cancel = colourAt(PinLayout::Cancel.topLeft() + QPoint(12, 12));
        EXPECT_GT(ok.green(), ok.red() + 60) << ratio;
        EXPECT_GT(ok.green(), ok.blue() + 60) << ratio;
        EXPECT_GT(cancel.red(), cancel.green() + 60) << ratio;
        EXPECT_GT(cancel.red(), cancel.blue() + 60) << ratio;
        // The white box shows around the entry.
        EXPECT_EQ(colourAt(PinLayout::Entry.topLeft() - QPoint(2, 2)), QColor(Qt::white)) << ratio;
        EXPECT_EQ(colourAt(PinLayout::Entry.bottomRight() + QPoint(2, 2)), QColor(Qt::white))
            << ratio;
    }
}

} // namespace
