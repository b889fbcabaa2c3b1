// quillarine-read --list-readers where no PC/SC daemon answers: pcsc-lite's client looks for
// the daemon's socket where the environment says, at a path where nothing listens. The tool
// runs as a user without privileges, as a technician does, so its restart of a daemon that
// does not answer cannot reach the machine's own.
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(NoDaemonListing, SaysThatNoDaemonAnswers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("quillarine-read"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLARINE_READ), program));

    QProcess process;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        // The folder is the tool's own: its debug log goes there.
        for (const QString& path : {folder.path(), program})
            ASSERT_EQ(chown(QFile::encodeName(path).constData(), uid, gid), 0);
        process.setChildProcessModifier([uid, gid] {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(99);
        });
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("PCSCLITE_CSOCK_NAME"),
                       folder.filePath(QStringLiteral("nobody-listens.comm")));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("--list-readers")});
    ASSERT_TRUE(process.waitForFinished(60000));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray());
    EXPECT_EQ(process.readAllStandardError(),
              QByteArray("quillarine-read: no PC/SC daemon answers\n"));
}

} // namespace
