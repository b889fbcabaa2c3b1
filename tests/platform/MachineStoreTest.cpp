/*
 * Exercises MachineStore against real files: the values it keeps, the rights it needs and leaves,
 * and what remains after damage or a killed writer. The fixture gives a test its own temporary
 * folder, and the tests open stores on a path below it, often a second one to see what reached the
 * file. Opening and decoding are separate matters: a store may be open and still refuse reads and
 * writes because its content has a problem. Some tests also need root, a child process or a
 * changed umask.
 */
#include "MachineStore.h"

#include "FileMode.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const QString Id = QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
const QByteArray ZoomLevelTwo("\0\0\0\0\0\0\0\x40", 8);

class MachineStoreTest : public ::testing::Test
{
protected:
    // The two folders in this path do not exist at first, so a test either lets the store make
    // them or calls mkpath before it writes the file itself.
    QString StoreName() const
    {
        return m_folder.filePath(QStringLiteral("etc/quillarine/machine.store"));
    }

    // GoogleTest builds a new fixture for each test, so the folder starts empty, and its
    // destructor removes it with its contents.
    QTemporaryDir m_folder;
};

TEST_F(MachineStoreTest, KeepsTypeAndExactBytes)
{
    // An empty value must come back as an empty value, not as a missing one, and a zero byte must
    // not end the data.
    const QByteArray binaries[] = {QByteArray(), QByteArray(1, '\0'),
                                   QByteArray("\x01\x02\x03\x04", 4), ZoomLevelTwo,
                                   QByteArray(300, '\xFF')};
    const QString strings[] = {QString(), Id, QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"),
                               QStringLiteral("a\\b,c;d")};
    {
        // The block destroys the writing store before the next one opens, so the values read below
        // come from the file and not from the memory of the object that wrote them.
        MachineStore store(StoreName());
        ASSERT_TRUE(store.IsOpen());
        for (size_t i = 0; i < std::size(binaries); ++i)
            ASSERT_TRUE(store.WriteBinary(QStringLiteral("binary%1").arg(i), binaries[i]));
        for (size_t i = 0; i < std::size(strings); ++i)
            ASSERT_TRUE(store.WriteString(QStringLiteral("string%1").arg(i), strings[i]));
    }

    const MachineStore store(StoreName());
    for (size_t i = 0; i < std::size(binaries); ++i) {
        const QString name = QStringLiteral("binary%1").arg(i);
        EXPECT_EQ(store.ReadBinary(name), binaries[i]) << i;
        // Reading with the other type's method gives nothing rather than a converted value.
        EXPECT_EQ(store.ReadString(name), std::nullopt) << i;
    }
    for (size_t i = 0; i < std::size(strings); ++i) {
        const QString name = QStringLiteral("string%1").arg(i);
        EXPECT_EQ(store.ReadString(name), strings[i]) << i;
        EXPECT_EQ(store.ReadBinary(name), std::nullopt) << i;
    }
}

TEST_F(MachineStoreTest, ValueOfAnotherTypeIsUnreadable)
{
    MachineStore store(StoreName());
    ASSERT_TRUE(store.WriteString(QStringLiteral("zoomlevel"), QStringLiteral("2")));
    // The bytes are valid text, yet the type they were written with decides: ReadString refuses
    // them below, while ValueExists looks at the name alone.
    ASSERT_TRUE(store.WriteBinary(QStringLiteral("id"), Id.toUtf8()));

    EXPECT_TRUE(store.ValueExists(QStringLiteral("zoomlevel")));
    EXPECT_EQ(store.ReadBinary(QStringLiteral("zoomlevel")), std::nullopt);
    EXPECT_TRUE(store.ValueExists(QStringLiteral("id")));
    EXPECT_EQ(store.ReadString(QStringLiteral("id")), std::nullopt);
    EXPECT_FALSE(store.ValueExists(QStringLiteral("other")));
    EXPECT_EQ(store.ReadString(QStringLiteral("other")), std::nullopt);
}

TEST_F(MachineStoreTest, WriteReplacesOneValueWhateverItsLetterCaseAndType)
{
    MachineStore store(StoreName());
    ASSERT_TRUE(store.WriteString(QStringLiteral("id"), Id));
    ASSERT_TRUE(store.WriteString(QStringLiteral("ZoomLevel"), QStringLiteral("2")));
    // This write must take the place of ZoomLevel and change its type. If it added a second entry,
    // the earlier string "2" could still turn up in the ReadString check below.
    ASSERT_TRUE(store.WriteBinary(QStringLiteral("zoomlevel"), ZoomLevelTwo));

    EXPECT_EQ(store.ReadBinary(QStringLiteral("ZOOMLEVEL")), ZoomLevelTwo);
    EXPECT_EQ(store.ReadString(QStringLiteral("zoomLevel")), std::nullopt);
    EXPECT_EQ(store.ReadString(QStringLiteral("ID")), Id);
}

TEST_F(MachineStoreTest, OpeningMakesTheFolderNotTheFile)
{
    const MachineStore store(StoreName());
    EXPECT_TRUE(store.IsOpen());
    EXPECT_TRUE(QDir(QFileInfo(StoreName()).path()).exists());
    // The file appears only with the first write. Until then the open store acts as an empty one,
    // which is why the lookup below finds no value.
    EXPECT_FALSE(QFile::exists(StoreName()));
    EXPECT_FALSE(store.ValueExists(QStringLiteral("id")));
}

TEST_F(MachineStoreTest, StoreThatCannotBeWrittenFailsEveryOperation)
{
    // A closed, ordinary file to stand where a folder is needed: no folder can be made below it,
    // whoever asks.
    QFile regular(m_folder.filePath(QStringLiteral("regular")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    // Places that refuse a file even to root: below a regular file, in /proc, a folder as store.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("folder.store")));
    const QString places[] = {regular.fileName() + QStringLiteral("/machine.store"),
                              QStringLiteral("/proc/quillarine/machine.store"),
                              QStringLiteral("/proc/machine.store"),
                              m_folder.filePath(QStringLiteral("folder.store"))};
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        MachineStore store(place);
        EXPECT_FALSE(store.IsOpen());
        EXPECT_FALSE(store.WriteString(QStringLiteral("id"), Id));
        EXPECT_FALSE(store.WriteBinary(QStringLiteral("zoomlevel"), ZoomLevelTwo));
        EXPECT_FALSE(store.ValueExists(QStringLiteral("id")));
    }
}

// Takes the part of an ordinary user for the rest of the process.
bool DropRootRights()
{
    // The order matters: setgroups and setgid need the rights that setuid gives up, so setuid
    // comes last. The chain stops at the first failure, and the caller must then not go on, since
    // it may still be root.
    const uid_t nobody = 65534;
    return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
}

TEST_F(MachineStoreTest, UserWithoutWriteRightsGetsNothingEvenFromAnExistingValue)
{
    // Only root can give up its identity for another user's, so the test has nothing to check when
    // run by anyone else.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to take the part of another user";
    MachineStore owner(StoreName());
    ASSERT_TRUE(owner.WriteString(QStringLiteral("id"), Id));
    // Every user may read the store, but only root may write it.
    ASSERT_EQ(chmod(QFile::encodeName(StoreName()).constData(), 0644), 0);
    // Walks from the store's folder up to the temporary folder itself and opens each to other
    // users; the next parent no longer has the prefix, which ends the loop. QTemporaryDir makes
    // its folder for the owner alone, so without this the child could not reach the file and would
    // exit with 2.
    for (QString folder = QFileInfo(StoreName()).path(); folder.startsWith(m_folder.path());
         folder = QFileInfo(folder).path())
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0755), 0);

    // The statement runs in a child process, so the test itself stays root. The exit code tells
    // what went wrong: 3 if the rights were not dropped, 2 if the file could not even be read, 1
    // if the store allowed an operation. The plain read comes first to show that a refusal is the
    // store's decision and not the file system's. _Exit skips destructors, so the child does not
    // remove the folder the parent still uses.
    EXPECT_EXIT(
        {
            if (!DropRootRights())
                std::_Exit(3);
            QFile readable(StoreName());
            if (!readable.open(QIODevice::ReadOnly))
                std::_Exit(2);
            MachineStore store(StoreName());
            const bool refused = !store.IsOpen() && !store.ValueExists(QStringLiteral("id")) &&
                                 !store.ReadString(QStringLiteral("id")) &&
                                 !store.WriteString(QStringLiteral("id"), QStringLiteral("x"));
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(owner.ReadString(QStringLiteral("id")), Id);
}

TEST_F(MachineStoreTest, UndecodableFileFailsEveryOperationAndIsKeptByteForByte)
{
    // An empty or blank file is damage here, unlike a missing file, which is an empty store. The
    // binary case passes its length of 15 because the literal holds zero bytes and would otherwise
    // be cut after the fifth.
    const QByteArray contents[] = {
        "[Quillarine]\r\nid=" + Id.toLatin1() + "\r\n",
        // The binary layout that came before the text file.
        QByteArray("QMS1\x01\0\0\0\x01\x02\0\0\0id", 15),
        "quillarine-machine-store 1\nid=string:\"" + Id.toLatin1() + "\"\nzoomlevel=double:2\n",
        "",
        // Damage among what an editor leaves is still damage.
        "quillarine-machine-store 1\n\nid=string:{" + Id.toLatin1() + "}  \n \n",
        "quillarine-machine-store 1\r\n id=string:\"" + Id.toLatin1() + "\"\r\n",
        "quillarine-machine-store 1\nzoomlevel=binary:00000000 00000040\n",
        " \n\t\n",
    };
    // The file is written before a store exists, so its folder has to be made by hand.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(StoreName()).path()));
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toStdString());
        QFile file(StoreName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();

        MachineStore store(StoreName());
        // IsOpen speaks of access to the place only; that the content cannot be decoded shows in
        // ReadProblem.
        ASSERT_TRUE(store.IsOpen());
        EXPECT_FALSE(store.ReadProblem().isEmpty());
        EXPECT_FALSE(store.ValueExists(QStringLiteral("id")));
        EXPECT_EQ(store.ReadString(QStringLiteral("id")), std::nullopt);
        // A write would replace the content with the writer's own form and lose what a technician
        // could still repair, so it has to fail as long as the file cannot be read.
        EXPECT_FALSE(store.WriteString(QStringLiteral("id"), Id));
        EXPECT_FALSE(store.WriteBinary(QStringLiteral("zoomlevel"), ZoomLevelTwo));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), content);
    }
}

TEST_F(MachineStoreTest, ReadsWhatAnEditorLeavesAndWritesItsOwnFormBack)
{
    const QByteArray id = "id=string:\"" + Id.toLatin1() + "\"";
    const QByteArray zoomLevel = "zoomlevel=binary:0000000000000040";
    // The first edit swaps the two letters of the name for capitals, since sliced(2) keeps the
    // rest from the equals sign on, and the lookup of "id" below must still find it. It also lacks
    // the last line end.
    const QByteArray edits[] = {
        "quillarine-machine-store 1\r\nID" + id.sliced(2) + "\r\n" + zoomLevel,
        "quillarine-machine-store 1\n" + id + "\n" + zoomLevel + "\n\n",
        "quillarine-machine-store 1\n\n" + id + "\n  \t\n" + zoomLevel + "\n",
        "quillarine-machine-store 1 \n" + id + "\t\n" + zoomLevel + "  \n",
        "quillarine-machine-store 1\r\n" + id + " \r\n\r\n" + zoomLevel + "\t",
    };
    ASSERT_TRUE(QDir().mkpath(QFileInfo(StoreName()).path()));
    for (const QByteArray& edit : edits) {
        SCOPED_TRACE(edit.toStdString());
        QFile file(StoreName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(edit);
        file.close();

        MachineStore store(StoreName());
        EXPECT_EQ(store.ReadProblem(), QString());
        EXPECT_EQ(store.ReadString(QStringLiteral("id")), Id);
        EXPECT_EQ(store.ReadBinary(QStringLiteral("zoomlevel")), ZoomLevelTwo);
        ASSERT_TRUE(store.WriteString(QStringLiteral("note"), QStringLiteral("new")));
        EXPECT_EQ(store.ReadString(QStringLiteral("id")), Id);
        // The write leaves the file in the writer's one form, without the editor's leftovers.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.close();
        // Decoding and encoding again must give the same bytes, which holds only if the file is
        // already exactly what Encode produces.
        EXPECT_EQ(MachineStoreFormat::Encode(MachineStoreFormat::Decode(written).values), written);
    }
}

TEST_F(MachineStoreTest, TooLargeValueFailsAndKeepsTheStore)
{
    MachineStore store(StoreName());
    ASSERT_TRUE(store.WriteString(QStringLiteral("id"), Id));
    // Written as two digits a byte, this value needs about twice the permitted size. The refusal
    // must leave both the earlier value and the list of names as they were.
    EXPECT_FALSE(store.WriteBinary(QStringLiteral("blob"),
                                   QByteArray(MachineStoreFormat::MaxFileSize, 'x')));
    EXPECT_EQ(store.ReadString(QStringLiteral("id")), Id);
    EXPECT_FALSE(store.ValueExists(QStringLiteral("blob")));
}

TEST_F(MachineStoreTest, WriterKilledAtAnyMomentLeavesTheOldOrTheNewContent)
{
    MachineStore store(StoreName());
    // Each blob repeats a single letter, so a mixture of old and new content equals neither. The
    // size makes a write long enough, 512 KiB of digits, for a kill to land inside it.
    const QByteArray first(256 * 1024, 'a');
    const QByteArray second(256 * 1024, 'b');
    ASSERT_TRUE(store.WriteString(QStringLiteral("id"), Id));
    ASSERT_TRUE(store.WriteBinary(QStringLiteral("blob"), first));

    // The delay before the kill is round * 1733 modulo 15000 microseconds: round 8 waits 13864,
    // round 9 wraps from 15597 to 597. No two of the 20 rounds share a delay.
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // The child opens its store before it reports over the pipe, so that the kill falls
            // into the writing and not into the start.
            MachineStore own(StoreName());
            close(ready[0]);
            if (write(ready[1], "w", 1) != 1)
                std::_Exit(1);
            // The loop has no end of its own: the child leaves by the kill and never returns into
            // the test, where it would run the remaining rounds and remove the shared folder.
            for (int i = 0;; ++i)
                own.WriteBinary(QStringLiteral("blob"), i % 2 == 0 ? second : first);
        }
        // The parent must close its copy of the writing end before it reads. If the child dies
        // early, read then returns 0 and the assertion fails, instead of waiting forever.
        close(ready[1]);
        char started = 0;
        ASSERT_EQ(read(ready[0], &started, 1), 1);
        close(ready[0]);
        // Kill at a different point of the write cycle each round.
        std::this_thread::sleep_for(std::chrono::microseconds(round * 1733 % 15000));
        kill(writer, SIGKILL);
        // kill only sends the signal; waiting makes sure that the writer is gone before the file
        // is read, and leaves no zombie process.
        waitpid(writer, nullptr, 0);

        // A new store reads what the file holds now. Both checks matter: the id, which the child
        // never wrote, must survive the rewriting of the blob beside it.
        const MachineStore reader(StoreName());
        EXPECT_EQ(reader.ReadString(QStringLiteral("id")), Id) << "round " << round;
        const std::optional<QByteArray> blob = reader.ReadBinary(QStringLiteral("blob"));
        EXPECT_TRUE(blob == first || blob == second) << "round " << round;
    }

    // The killed writers' temporary files do not disturb later writes.
    ASSERT_TRUE(store.WriteBinary(QStringLiteral("zoomlevel"), ZoomLevelTwo));
    EXPECT_EQ(store.ReadBinary(QStringLiteral("zoomlevel")), ZoomLevelTwo);
    EXPECT_EQ(store.ReadString(QStringLiteral("id")), Id);
}

// The kiosk's user, a technician and root write the one store in turn: each write leaves a file
// that the group may still write, whatever the writer's umask or the mode the file had.
TEST_F(MachineStoreTest, EveryWriteLeavesAFileTheGroupMayWrite)
{
    struct Case
    {
        mode_t umask;
        mode_t earlierMode; // the store's mode before the write; 0: no store yet
    };
    // The first three cases create the file, the others replace one. An umask of 077 would cut
    // 0660 down to 0600, and a kept mode of 0600 or 0644 would shut the group out; 0666 must
    // shrink to 0660.
    const Case cases[] = {{022, 0}, {077, 0}, {0, 0}, {077, 0600}, {022, 0644}, {0, 0666}};
    // The umask belongs to the whole process, so the earlier one is kept and put back after the
    // loop.
    const mode_t previous = ::umask(022);
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::oct << "umask " << test.umask << ", store " << test.earlierMode);
        QFile::remove(StoreName());
        MachineStore store(StoreName());
        if (test.earlierMode != 0) {
            ASSERT_TRUE(store.WriteString(QStringLiteral("id"), Id));
            ASSERT_EQ(::chmod(QFile::encodeName(StoreName()).constData(), test.earlierMode), 0);
        }
        ::umask(test.umask);
        // The result is kept and asserted only after the umask is back at 022, because a failed
        // assertion leaves the test at once and would carry the case's umask into later tests.
        const bool written = store.WriteBinary(QStringLiteral("zoomlevel"), ZoomLevelTwo);
        ::umask(022);

        ASSERT_TRUE(written);
        EXPECT_EQ(FileMode(StoreName()), 0660u) << std::oct << FileMode(StoreName());
        EXPECT_EQ(store.ReadBinary(QStringLiteral("zoomlevel")), ZoomLevelTwo);
    }
    ::umask(previous);
}

TEST(MachineStoreLocation, ComesFromTheEnvironmentWhenSet)
{
    qputenv("QUILLARINE_MACHINE_STORE", "/var/lib/kiosk/values.store");
    EXPECT_EQ(MachineStore::DefaultFileName(), QStringLiteral("/var/lib/kiosk/values.store"));
    // The second expectation needs the variable to be read anew at each call: a name remembered
    // from the first would still be the kiosk's path. Unsetting it also keeps it from later tests
    // in this process.
    qunsetenv("QUILLARINE_MACHINE_STORE");
    EXPECT_EQ(MachineStore::DefaultFileName(), QStringLiteral("/var/lib/quillarine/machine.store"));
}

} // namespace
