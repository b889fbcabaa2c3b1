/*
 * Runs the client and its --terminal-id command against a store file on disk and checks what they
 * read, write and leave untouched. The fixture gives each test its own installation and X11
 * session. A test prepares the store or the ini file, runs the program, and compares the store,
 * the output or the log with what it expects. FolderChanges also catches writes that leave the
 * content as it was, which comparing bytes would miss.
 */
#include "ClientInstall.h"
#include "MachineStore.h"
#include "ProductVersion.h"
#include "X11Session.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const QString MainTitle = QStringLiteral("Quillarine ") + Product::Version;
constexpr int ExitTimeoutMs = 20000;
// The two ids differ, so the printed one shows whether it came from the store or from the ini
// file.
const QString Id = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
const QByteArray IniId = "11111111-2222-3333-4444-555555555555";

// Every change to the entries of one folder from construction on (not those of its subfolders).
class FolderChanges
{
public:
    // Non-blocking, so that Names returns when no event is left instead of waiting for the next
    // one.
    explicit FolderChanges(const QString& folder)
        : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_inotify, 0);
        EXPECT_GE(inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(),
                                    IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                        IN_MOVED_TO | IN_CLOSE_WRITE),
                  0);
    }
    ~FolderChanges() { close(m_inotify); }
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    // The names of the entries changed so far, one per event.
    QStringList Names() const
    {
        // Reading takes the events off the queue: a second call returns only those that came after
        // the first.
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = read(m_inotify, buffer, sizeof buffer)) > 0;) {
            for (ssize_t offset = 0; offset < length;) {
                // One read can return several events of different lengths. Each is a header
                // followed by len bytes of padded name, so the next one starts
                // sizeof(inotify_event) + len bytes further on.
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // An event without a name concerns the watched folder itself.
                names.append(event->len > 0 ? QString::fromUtf8(event->name) : QString("."));
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_inotify;
};

class MachineStoreProgramTest : public testing::Test
{
protected:
    // A failed ASSERT_ leaves only this helper; the calling test goes on with its next line.
    void CloseAndExpectExitZero(QProcess& client) const
    {
        const std::optional<X11Session::WindowId> window =
            x11.WaitForWindow(client.processId(), MainTitle, 20s);
        ASSERT_TRUE(window) << "no main window";
        x11.RequestClose(*window);
        int exitCode = -1;
        ASSERT_TRUE(WaitForExit(client, ExitTimeoutMs, exitCode)) << "the client did not end";
        EXPECT_EQ(exitCode, 0);
    }

    // "quillarine --terminal-id" without a display, as on a technician's console.
    CommandOutput PrintTerminalId() const { return install.RunCommand({"--terminal-id"}); }
    QByteArray Store() const { return install.Folder().Read("machine.store"); }
    void WriteStore(const QByteArray& content) const
    {
        install.Folder().Write("machine.store", content);
    }
    QByteArray Log() const
    {
        // Without a log file the log reads as empty, so counting a message in it gives 0 rather
        // than an error.
        const QStringList logs = QDir(install.BinaryFolder()).entryList({"*-quillarine.log"});
        return logs.isEmpty() ? QByteArray() : install.Folder().Read("opt/bin/" + logs.first());
    }

    ClientInstall install{QStringLiteral(QUILLARINE_BINARY)};
    X11Session x11;
};

TEST_F(MachineStoreProgramTest, TerminalIdCommandMakesTheIdThatTheClientUses)
{
    const CommandOutput made = PrintTerminalId();
    EXPECT_EQ(made.exitCode, 0);
    EXPECT_EQ(made.errors, QByteArray());
    const QString id = QString::fromLatin1(made.output.trimmed());
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(id).hasMatch())
        << made.output.toStdString();
    // The store keeps the id in braces, while the command prints it without them.
    EXPECT_EQ(MachineStore(install.StoreFileName()).ReadString("id"), "{" + id + "}");
    EXPECT_FALSE(QFile::exists(install.RuntimeFolder() + "/QuillarineClient.lock"));

    // Past the single-instance guard: a running client does not turn it into a restore.
    QProcess& client = install.Start();
    // The window shows that the client is up, so the next command really runs beside a running
    // instance.
    ASSERT_TRUE(x11.WaitForWindow(client.processId(), MainTitle, 20s)) << "no main window";
    const CommandOutput again = PrintTerminalId();
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output.trimmed(), made.output.trimmed());
    CloseAndExpectExitZero(client);
    // The id is still the one the command made: the client took it over instead of making its own.
    EXPECT_EQ(MachineStore(install.StoreFileName()).ReadString("id"), "{" + id + "}");
}

TEST_F(MachineStoreProgramTest, TerminalIdCommandReadsAnExistingStoreWithoutWriting)
{
    MachineStore store(install.StoreFileName());
    ASSERT_TRUE(store.WriteString("id", "{" + Id + "}"));
    // The explicit length is needed because the value starts with zero bytes, where a plain string
    // literal would be taken to end.
    ASSERT_TRUE(store.WriteBinary("zoomlevel", QByteArray("\0\0\0\0\0\0\0\x40", 8)));
    // Taken after the test's own writes, so a later difference can only come from the command.
    const QByteArray kept = Store();

    const CommandOutput result = PrintTerminalId();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, Id.toLatin1() + "\n");
    EXPECT_EQ(Store(), kept);
}

TEST_F(MachineStoreProgramTest, UndecodableStoreIsKeptByteForByteAndTheIniFileGivesTheId)
{
    // A technician's edit that lost the quotes of the id.
    const QByteArray undecodable = "quillarine-machine-store 1\nid=string:{" + Id.toLatin1() +
                                   "}\nzoomlevel=binary:0000000000000040\n";
    WriteStore(undecodable);
    install.WriteIni("[Quillarine]\r\nid={" + IniId + "}\r\n");

    const CommandOutput result = PrintTerminalId();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, IniId + "\n");
    EXPECT_TRUE(result.errors.contains("cannot be read")) << result.errors.toStdString();
    EXPECT_TRUE(result.errors.contains("line 2")) << result.errors.toStdString();
    EXPECT_EQ(Store(), undecodable);

    QProcess& client = install.Start();
    const std::optional<X11Session::WindowId> window =
        x11.WaitForWindow(client.processId(), MainTitle, 20s);
    ASSERT_TRUE(window) << "no main window";
    // A zoom that would be kept, and the 5-second look at the kept zoom level.
    x11.PressKey(*window, "F6");
    QThread::msleep(6000);
    CloseAndExpectExitZero(client);
    EXPECT_EQ(Store(), undecodable);
    // One message for the whole run, although the zoom level was due to be looked at again after
    // the start.
    EXPECT_EQ(Log().count("cannot be read"), 1) << Log().toStdString();
}

TEST_F(MachineStoreProgramTest, TerminalIdCommandWritesTheStartsMessageWhenNoPlaceKeepsTheId)
{
    install.MakeStoreUnusable();
    // A folder where the ini file would be: it reads as empty and cannot be written.
    ASSERT_TRUE(QDir().mkpath(install.IniFileName()));

    const CommandOutput result = PrintTerminalId();
    // The failure shows in the exit code and on the error stream. The output stays empty, so a
    // script that reads the id from it does not take the message for one.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, QByteArray());
    EXPECT_EQ(result.errors, "Impossible to access registry nor create a config file, please "
                             "contact your administrator\n");
}

TEST_F(MachineStoreProgramTest, IdleClientLeavesTheStoresFolderAlone)
{
    QProcess& client = install.Start({"loyalty"});
    ASSERT_TRUE(x11.WaitForWindow(client.processId(), MainTitle, 20s)) << "no main window";
    // Past the start, which makes the terminal id.
    QThread::msleep(3000);
    // The id has to be stored before the watch begins, or its first write would count as a change.
    ASSERT_TRUE(MachineStore(install.StoreFileName()).ReadString("id"));
    const QString folder = QFileInfo(install.StoreFileName()).absolutePath();
    const FolderChanges changes(folder);

    // The zoom level is looked at every 5 seconds.
    QThread::msleep(12000);
    // Twelve seconds span at least two of these looks, and neither may touch an entry of the
    // folder, not even to write the same content again.
    EXPECT_EQ(changes.Names(), QStringList());
    CloseAndExpectExitZero(client);
}

} // namespace
