#include "ClientInstall.h"
#include "MachineStore.h"
#include "X11Session.h"

#include "../platform/QtPrinters.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const QString MainTitle = QStringLiteral("Quillarine 1.1");
constexpr int ExitTimeoutMs = 20000;

// Every change to the entries of one folder from construction on (not those of its subfolders).
class FolderChanges
{
public:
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
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = read(m_inotify, buffer, sizeof buffer)) > 0;) {
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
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

    ClientInstall install;
    X11Session x11;
};

TEST_F(MachineStoreProgramTest, IdleClientLeavesTheStoresFolderAlone)
{
    QProcess& client = install.Start({"loyalty"});
    ASSERT_TRUE(x11.WaitForWindow(client.processId(), MainTitle, 20s)) << "no main window";
    // Past the start, which makes the terminal id.
    QThread::msleep(3000);
    ASSERT_TRUE(MachineStore(install.StoreFileName()).ReadString("id"));
    const QString folder = QFileInfo(install.StoreFileName()).absolutePath();
    const FolderChanges changes(folder);

    // The zoom level is looked at every 5 seconds.
    QThread::msleep(12000);
    EXPECT_EQ(changes.Names(), QStringList());
    CloseAndExpectExitZero(client);
}

} // namespace
