#include "ClassDebug.h"
#include "ClassQuillarine.h"
#include "ExecutablePaths.h"
#include "FormQuillarine.h"
#include "MachineStore.h"
#include "PassphraseDigest.h"
#include "ProductVersion.h"
#include "TestFolder.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString Production = QStringLiteral("https://prod.test.example/");

// The window with the addresses it loads recorded, where a browser would load them.
class RecordingWindow : public TfoQuillarine
{
public:
    using TfoQuillarine::TfoQuillarine;
    // Records only calls made once the window is built: while the base constructor runs, a virtual
    // call goes to the version of the base.
    void LoadUrl(const QString& address) override { loaded.append(address); }

    QStringList loaded;
};

// Checks the condition before it first waits, then every 20 ms with the event loop running, so
// timers and signals still arrive. The time is counted in steps of 20 ms and not measured, so a
// slow condition can make the real wait longer than the limit.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    for (int waited = 0; !condition(); waited += 20) {
        if (waited > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Only direct children count, so labels inside other widgets of the bar do not shift the positions
// by which the tests pick a panel.
QList<QLabel*> Panels(TfoQuillarine& window)
{
    return window.statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
}

// Each test has its own machine store and its own content of this executable's ini file.
class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before a window is built, so that the window and the helpers below use the
        // same store.
        qputenv("QUILLARINE_MACHINE_STORE", folder.Path("machine.store").toLocal8Bit());
        WriteIni("");
    }
    void TearDown() override
    {
        QFile::remove(ExecutablePaths::IniFileName());
        qunsetenv("QUILLARINE_MACHINE_STORE");
    }

    void WriteIni(const QByteArray& quillarineSection, const QByteArray& installation = {})
    {
        QFile ini(ExecutablePaths::IniFileName());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Installation]\r\nProductionAddress=" + Production.toUtf8() + "\r\n" +
                  installation + "[Quillarine]\r\n" + quillarineSection);
    }

    std::unique_ptr<RecordingWindow> Open(const QStringList& arguments)
    {
        auto window = std::make_unique<RecordingWindow>(QStringList{QStringLiteral("quillarine")} +
                                                        arguments);
        window->show();
        // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that gives one back.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Past the one-second timer of the first show.
    static bool WaitForStartPage(RecordingWindow& window)
    {
        return WaitUntil([&] { return !window.loaded.isEmpty(); });
    }

    // Gives the 36 characters between the braces, or an empty string while no id is stored.
    QString StoredTerminalId() const
    {
        return MachineStore(folder.Path("machine.store")).ReadString("id").value_or("").mid(1, 36);
    }

    std::optional<QByteArray> StoredZoomLevel() const
    {
        return MachineStore(folder.Path("machine.store")).ReadBinary("zoomlevel");
    }

    TestFolder folder;
};

TEST_F(WindowTest, LoyaltyWindowLoadsItsStartPageAtOnceAndShowsTheStatusBar)
{
    // The language of the system locale puts "nl" into the address expected below, so under
    // another locale the test stops here with a clear reason.
    ASSERT_EQ(QLocale::system().language(), QLocale::Dutch) << "the test runs with LC_ALL=nl_BE";
    const std::unique_ptr<RecordingWindow> window = Open({"loyalty"});
    EXPECT_EQ(window->objectName(), "TfoQuillarine");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillarine ") + Product::Version);
    // Compared without waiting: the loyalty page must already be asked for when the window
    // appears, unlike the connect page, which comes after the timer.
    EXPECT_EQ(window->loaded,
              QStringList{Production + "nl/scripts/quillarine/?guid=" + StoredTerminalId()});
    EXPECT_EQ(StoredTerminalId().size(), 36);

    ASSERT_TRUE(window->statusBar()->isVisible());
    const QList<QLabel*> panels = Panels(*window);
    ASSERT_EQ(panels.size(), 3);
    window->SetStatusText("Waiting for card in: Virtual PCD 00 00");
    // Width and text of the panels from left to right. The middle one stays empty, and the status
    // text goes to the first.
    const std::pair<int, QString> expected[] = {
        {350, "Waiting for card in: Virtual PCD 00 00"},
        {150, ""},
        {200, QStringLiteral("Build v.") + Product::BuildDate}};
    for (int panel = 0; panel < 3; ++panel) {
        EXPECT_EQ(panels[panel]->width(), expected[panel].first) << panel;
        EXPECT_EQ(panels[panel]->text(), expected[panel].second) << panel;
    }

    // Past the one-second timer: it only maximises the loyalty window.
    QTest::qWait(1500);
    EXPECT_TRUE(window->isMaximized());
    // Still one address, so the timer has not loaded the page a second time.
    EXPECT_EQ(window->loaded.size(), 1);
    EXPECT_TRUE(window->grab().save(APP_TEST_ARTIFACT_DIR "/loyalty-window.png"));
}

TEST_F(WindowTest, KioskGoesFullScreenOnTopAfterASecondThenLoadsItsStartPage)
{
    const std::unique_ptr<RecordingWindow> window = Open({"connect"});
    EXPECT_FALSE(window->statusBar()->isVisible());
    // Nothing may be loaded yet: in this mode the page follows the switch to full screen.
    EXPECT_TRUE(window->loaded.isEmpty());
    ASSERT_TRUE(WaitForStartPage(*window));
    EXPECT_EQ(window->loaded,
              QStringList{Production + "scripts/android/?guid=" + StoredTerminalId()});
    EXPECT_TRUE(window->isFullScreen());
    // The flags are read from the native window, so they must have reached it and not only the
    // widget.
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    // close() gives false when the window refuses the close event, and the window must then stay
    // on screen.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // Status texts still arrive in the hidden status bar.
    window->SetStatusText("Idle.");
    EXPECT_EQ(Panels(*window).at(0)->text(), "Idle.");
}

TEST_F(WindowTest, KioskIsFullScreenUnlessItsSettingIsZero)
{
    // Lines for the [Quillarine] section, and whether the window must be full screen. Only 0 and
    // 0x0 turn it off; a missing line, an empty value, a word or another number leaves it on.
    const std::pair<QByteArray, bool> cases[] = {
        {"", true},
        {"fullscreen=0\r\n", false},
        {"fullscreen=0x0\r\n", false},
        {"fullscreen=no\r\n", true},
        {"fullscreen=\r\n", true},
        {"fullscreen=2\r\n", true},
    };
    for (const auto& [setting, fullScreen] : cases) {
        SCOPED_TRACE(setting.toStdString());
        WriteIni(setting);
        const std::unique_ptr<RecordingWindow> window = Open({"connect"});
        ASSERT_TRUE(WaitForStartPage(*window));
        EXPECT_EQ(window->isFullScreen(), fullScreen);
        EXPECT_EQ(window->windowFlags().testFlag(Qt::FramelessWindowHint), fullScreen);
        // With the setting at zero the window is maximised and keeps its frame, and it can be
        // closed like an ordinary one. The status bar stays hidden either way.
        if (!fullScreen) {
            EXPECT_TRUE(window->isMaximized());
        }
        EXPECT_FALSE(window->statusBar()->isVisible());
        EXPECT_EQ(window->close(), !fullScreen);
    }
}

// Triggers the action and answers the input dialog it opens, if it opens one. Gives whether
// a dialog opened.
bool TriggerAnswering(QAction& action, const std::function<void(QInputDialog&)>& answer)
{
    bool opened = false;
    QTimer poll;
    // trigger() does not return while a dialog is open, but the dialog runs an event loop of its
    // own in which this timer still fires. The timer must therefore start before trigger(). It
    // stops before the answer is given, so that a dialog is not answered twice if the answer
    // itself runs events.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            opened = true;
            answer(*dialog);
        }
    });
    poll.start(20);
    action.trigger();
    return opened;
}

QAction& ActionOf(TfoQuillarine& window, const char* name)
{
    QAction* action = window.findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return *action;
}

TEST_F(WindowTest, KioskExitPromptIsMaskedAndCancelChangesNothing)
{
    const std::unique_ptr<RecordingWindow> window = Open({"connect"});
    ASSERT_TRUE(WaitForStartPage(*window));
    const bool opened = TriggerAnswering(ActionOf(*window, "actExit"), [](QInputDialog& prompt) {
        EXPECT_EQ(prompt.windowTitle(), "Quit?");
        EXPECT_EQ(prompt.labelText(), "Do you really want to quit?");
        auto* field = prompt.findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, "secret123");
        EXPECT_EQ(field->text(), "secret123");
        // The field holds the typed text but shows one mask character for each of its nine
        // characters.
        EXPECT_EQ(field->displayText(), "*********");
        prompt.reject();
    });
    // Without this check the test would also pass if no prompt came up, as the checks inside the
    // answer would never run.
    EXPECT_TRUE(opened);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isFullScreen());
}

// The prompt closes on a refused passphrase as on Cancel; the next one says why nothing happened.
TEST_F(WindowTest, KioskExitPromptSaysWhenTheLastPassphraseWasRefused)
{
    WriteIni("", "ExitPassphrase=" + PassphraseDigest::Create("kiosk2026").toUtf8() + "\r\n");
    const std::unique_ptr<RecordingWindow> window = Open({"connect"});
    ASSERT_TRUE(WaitForStartPage(*window));
    const QString refused = QStringLiteral("The last passphrase was refused.");
    const struct
    {
        const char* typed;
        bool accept;
        QString noteAfter;
    } answers[] = {
        {"wrong2026", true, refused},
        {"", false, ""},
        {"kiosk202", true, refused},
        {"", true, ""},
        {"", false, ""},
    };
    QString note;
    for (const auto& answer : answers) {
        SCOPED_TRACE(std::string(answer.typed) + (answer.accept ? " OK" : " Cancel"));
        EXPECT_TRUE(TriggerAnswering(ActionOf(*window, "actExit"), [&](QInputDialog& prompt) {
            auto* field = prompt.findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->placeholderText(), note);
            EXPECT_EQ(field->text(), "");
            QTest::keyClicks(field, answer.typed);
            answer.accept ? prompt.accept() : prompt.reject();
        }));
        EXPECT_TRUE(window->isVisible());
        note = answer.noteAfter;
    }
}

TEST_F(WindowTest, LoyaltyWindowHasNoExitPrompt)
{
    // The action exists in this mode too but must open nothing. The answer is there so that an
    // unexpected dialog is dismissed and fails the test instead of blocking it.
    const std::unique_ptr<RecordingWindow> window = Open({"loyalty"});
    EXPECT_FALSE(TriggerAnswering(ActionOf(*window, "actExit"),
                                  [](QInputDialog& dialog) { dialog.reject(); }));
}

TEST_F(WindowTest, StatusTextAfterTheCloseQuestionAgreedIsDropped)
{
    const std::unique_ptr<RecordingWindow> window = Open({"loyalty"});
    window->SetStatusText("Idle.");
    EXPECT_FALSE(window->Closing());
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(window->Closing());
    // The window object still exists after close(), so its panel can be read: it must keep the
    // text it had before.
    window->SetStatusText("Waiting for card in: Virtual PCD 00 00");
    EXPECT_EQ(Panels(*window).at(0)->text(), "Idle.");
}

// A reading that waits for a card in the first virtual reader, shown in the window.
void StartReading(TfoQuillarine& window)
{
    window.Controller().ReadEid(Production + "page", "done", "service", "status", "Quillarine test",
                                "", "");
    // The reading goes on after ReadEid() returns, so the text is waited for, up to about 20
    // seconds. Only its start is compared, because the name of the reader follows.
    ASSERT_TRUE(WaitUntil(
        [&] { return Panels(window).at(0)->text().startsWith("Waiting for card in: "); }, 20000))
        << Panels(window).at(0)->text().toStdString();
    ASSERT_TRUE(window.Controller().IsReading());
}

TEST_F(WindowTest, CloseButtonEndsTheRunningReadingBeforeTheWindowGoes)
{
    const std::unique_ptr<RecordingWindow> window = Open({"loyalty"});
    StartReading(*window);
    EXPECT_TRUE(window->close());
    // Checked with no wait after close(), so the reading must have ended before close() returns.
    EXPECT_FALSE(window->Controller().IsReading());
    EXPECT_EQ(LastLogMessage(), "Cleaning thread");
}

TEST_F(WindowTest, KioskEndedWithoutTheCloseQuestionStillEndsTheReading)
{
    std::unique_ptr<RecordingWindow> window = Open({"connect"});
    ASSERT_TRUE(WaitForStartPage(*window));
    StartReading(*window);
    // A full-screen window in this mode refuses close(), so here the destructor alone has to end
    // the reading. With the window gone, the log is what is left to check.
    window.reset();
    EXPECT_EQ(LastLogMessage(), "Cleaning thread");
}

TEST_F(WindowTest, RestoreMessageBringsTheWindowBackMaximisedUnlessFullScreen)
{
    // A minimised or normal loyalty window must come back maximised, while a full-screen one only
    // loses its minimised state. The message is compared exactly, so another text or other letter
    // case changes nothing.
    const struct
    {
        QStringList arguments;
        QByteArray message;
        Qt::WindowStates before;
        Qt::WindowStates after;
    } cases[] = {
        {{"loyalty"}, "QuillarineRestore", Qt::WindowMinimized, Qt::WindowMaximized},
        {{"loyalty"}, "QuillarineRestore", Qt::WindowNoState, Qt::WindowMaximized},
        {{"connect"},
         "QuillarineRestore",
         Qt::WindowMinimized | Qt::WindowFullScreen,
         Qt::WindowFullScreen},
        {{"loyalty"}, "SomethingElse", Qt::WindowMinimized, Qt::WindowMinimized},
        {{"loyalty"}, "quillarinerestore", Qt::WindowMinimized, Qt::WindowMinimized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " " + c.message.toStdString());
        const std::unique_ptr<RecordingWindow> window = Open(c.arguments);
        ASSERT_TRUE(WaitForStartPage(*window));
        QTest::qWait(100);
        window->setWindowState(c.before);
        // Called directly, without the channel. No events run before the check, so the new state
        // must be set by the time the call returns.
        window->HandleRestoreMessage(c.message);
        EXPECT_EQ(window->windowState(), c.after);
    }
}

TEST_F(WindowTest, ZoomKeysStoreTheLevelAsEightBytes)
{
    // A level kept in an older form reads as 0 and is replaced by the next zoom.
    ASSERT_TRUE(MachineStore(folder.Path("machine.store"))
                    .WriteBinary("zoomlevel", QByteArray::fromHex("0000803f")));
    const std::unique_ptr<RecordingWindow> window = Open({"loyalty"});
    // Four bytes are stored instead of eight, so counting starts at 0 and the first F6 must store
    // 1.
    EXPECT_EQ(window->ReadZoomLevel(), 0);
    window->activateWindow();
    // Qt's shortcuts work only in the active window, so the keys must wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Each step starts from the level the one before it left: F6 adds one, F7 takes one away and
    // may go below zero, and F8 brings -1 to 0. Level 0 is stored as eight zero bytes and not
    // removed. The sign is in the last byte, 3f for 1 and bf for -1.
    const std::pair<Qt::Key, QByteArray> steps[] = {
        {Qt::Key_F6, "000000000000f03f"}, // 1
        {Qt::Key_F6, "0000000000000040"}, // 2
        {Qt::Key_F7, "000000000000f03f"}, // 1
        {Qt::Key_F7, "0000000000000000"}, // 0
        {Qt::Key_F7, "000000000000f0bf"}, // -1
        {Qt::Key_F8, "0000000000000000"}, // 0
    };
    for (const auto& [key, stored] : steps) {
        QTest::keyClick(window.get(), key);
        // Read from the file after each key, so a level held only in the window would not pass.
        EXPECT_EQ(StoredZoomLevel(), QByteArray::fromHex(stored)) << stored.toStdString();
    }
}

} // namespace
