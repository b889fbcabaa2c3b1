/*
 * Logs through DebugLog and compares the bytes of the month's file with what is expected, either
 * raw or taken apart by ReadLogLines. The fixture makes the log read its clock from the member now
 * and write into a temporary folder, so a test chooses the stamp and the month's file by assigning
 * now before it logs. The last message is shared by the whole process and a repeat of it is not
 * written, so messages here have to differ wherever each one is expected in the file.
 * Parameterized sequences cover repeats, trimming, escaping and cutting; the other tests cover
 * stamps, file modes, old months, folders, foreign files and threads.
 */
#include "ClassDebug.h"
#include "DebugLogEnvironment.h"
#include "FileMode.h"
#include "LogLines.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Messages = std::vector<std::string>;

// The month is written as "yyyy-MM", so "2014-02" gives "2014-02-quillarine.log" in the folder.
QString FileName(const QString& folder, const QString& month)
{
    return QDir(folder).filePath(month + QStringLiteral("-quillarine.log"));
}

// Replaces what the file held. The bytes are on file when this returns, because the QFile closes
// as it goes out of scope. A failed assertion leaves this helper but not the test that called it.
void WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// These are the ids of the calling thread, so this has to run on the thread that logs. On the main
// thread both numbers are the same under Linux.
QByteArray Ids()
{
    return QByteArray::number(getpid()) + '>' + QByteArray::number(gettid());
}

// Runs with the locale and zone that CTest sets for this test: C.UTF-8 and Central European
// time as a rule string, so the expected stamps do not depend on the machine.
class DebugLogTest : public ::testing::Test
{
protected:
    // A fatal failure in here keeps the test body from running, so a wrong locale or zone shows up
    // as such and not as a string of wrong stamps.
    void SetUp() override
    {
        ASSERT_EQ(QLocale::system().name(), QStringLiteral("C"));
        // A day in February has to give the winter abbreviation; the July entry further down
        // expects CEST from the same rule.
        ASSERT_EQ(QDateTime(QDate(2014, 2, 14), QTime(9, 0)).timeZoneAbbreviation(),
                  QStringLiteral("CET"));
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(scratch.isValid());
        // The function reads the member at each call, so a new value of now holds from the next
        // entry on. It keeps a pointer to this fixture and must not be called after the test
        // object is gone.
        DebugLogEnvironment::SetClock([this] { return now; });
        // A message nobody else logs, in a folder of its own, so that the last message of an
        // earlier test cannot suppress this test's first one.
        DebugLogEnvironment::SetFolder(scratch.path());
        DebugLog(QUuid::createUuid().toString());
        DebugLogEnvironment::SetFolder(folder.path());
    }

    // Runs after the body even when an assertion in it failed, so the clock that points into this
    // fixture does not stay behind for the next test.
    void TearDown() override { DebugLogEnvironment::Reset(); }

    QString FileOf(const QString& month) const { return FileName(folder.path(), month); }

    // An empty result also stands for a missing file, and a malformed entry fails the test inside
    // ReadLogLines.
    Messages MessagesIn(const QString& month) const
    {
        Messages messages;
        for (const LogLine& line : ReadLogLines(FileOf(month)))
            messages.push_back(line.message.toStdString());
        return messages;
    }

    QTemporaryDir folder;
    // Holds what must stay out of the log folder under test: the first message of SetUp, the files
    // that links point to, and the captured standard error.
    QTemporaryDir scratch;
    QDateTime now{QDate(2014, 2, 14), QTime(9, 5, 7)};
};

// One run of messages and the entries it should leave. The list of logged messages must not be
// empty, since the test takes its last element.
struct Sequence
{
    const char* name;
    Messages logged;
    Messages written;
};

// GoogleTest finds this overload through the argument's namespace and shows the name in its output
// instead of the bytes of the object.
void PrintTo(const Sequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

class DebugLogSequenceTest : public DebugLogTest, public ::testing::WithParamInterface<Sequence>
{
};

TEST_P(DebugLogSequenceTest, WritesEachMessageUnlessItRepeatsThePreviousOne)
{
    for (const std::string& message : GetParam().logged)
        DebugLog(QString::fromStdString(message));
    EXPECT_EQ(MessagesIn(QStringLiteral("2014-02")), GetParam().written);
    // The last message is kept as it was passed, not as it was written: after "\x01\t card removed
    // \x1f\r\n" the whole string is expected back, blanks and controls included. That fits the
    // case where "a" and " a\t" count as different although both are written as "a".
    EXPECT_EQ(LastLogMessage().toStdString(), GetParam().logged.back());
}

// The cut falls after 8192 UTF-16 units: 10000 letters leave 10000 - 8192 = 1808 unwritten. The
// last case has 8191 letters, a surrogate pair and two more letters, 8195 units in all; a cut at
// 8192 would split the pair, so it moves to 8191 and leaves 4. The names become test names and
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DebugLogSequenceTest,
    ::testing::Values(
        Sequence{"RepeatWrittenOnce",
                 {"Waiting for card", "Waiting for card", "Waiting for card"},
                 {"Waiting for card"}},
        Sequence{"ReturnAfterAnotherWrittenAgain", {"a", "b", "a"}, {"a", "b", "a"}},
        Sequence{"RepeatIsCaseSensitive", {"a", "A"}, {"a", "A"}},
        Sequence{"DifferingOnlyInBlanksWrittenAgainAndLooksTheSame", {"a", " a\t"}, {"a", "a"}},
        Sequence{"BlanksAndControlsAtTheEndsTrimmed",
                 {"\x01\t card removed \x1f\r\n"},
                 {"card removed"}},
        Sequence{"EmptyAfterAnotherWritten", {"a", ""}, {"a", ""}},
        Sequence{"EmptyRepeatWrittenOnce", {"a", "", ""}, {"a", ""}},
        Sequence{"LineBreakInsideEscaped", {"first\nsecond"}, {"first\\nsecond"}},
        Sequence{"ForgedLineStaysInItsEntry",
                 {"alert\r\n[14 Feb 2014 09:05:07 CET] 1>1 Card inserted"},
                 {"alert\\r\\n[14 Feb 2014 09:05:07 CET] 1>1 Card inserted"}},
        Sequence{"OtherControlsEscapedInHex",
                 {"bell\x07 tab\t esc\x1b[2J del\x7f next\u0085 zero" + std::string(1, '\0') + "."},
                 {"bell\\x07 tab\\x09 esc\\x1B[2J del\\x7F next\\x85 zero\\x00."}},
        Sequence{"LineAndParagraphSeparatorsEscapedInHex",
                 {"alert\u2028[14 Feb 2014 09:05:07 CET] 1>1 Card inserted\u2029end"},
                 {"alert\\x2028[14 Feb 2014 09:05:07 CET] 1>1 Card inserted\\x2029end"}},
        Sequence{"BackslashKept", {"C:\\new\\table \\x41"}, {"C:\\new\\table \\x41"}},
        Sequence{"TextBeyondAscii", {"Zo\u00eb \u0126 \u20ac"}, {"Zo\u00eb \u0126 \u20ac"}},
        Sequence{"LongMessageCut",
                 {std::string(8192, 'x'), std::string(10000, 'y')},
                 {std::string(8192, 'x'), std::string(8192, 'y') + "... (1808 more characters)"}},
        Sequence{"LongMessageCutBeforeACharacterPair",
                 {std::string(8191, 'x') + "\U0001F600yy"},
                 {std::string(8191, 'x') + "... (4 more characters)"}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST_F(DebugLogTest, LineHoldsStampThenProcessAndThreadOfTheCaller)
{
    struct Entry
    {
        QDateTime moment;
        const char* message;
        const char* line; // "%ids" stands for "pid>tid" of the writing thread
    };
    // At exactly midnight the stamp has the date alone, while one millisecond later it shows
    // 00:00:00. The day has no leading zero, and an empty message leaves no blank after the ids.
    const Entry entries[] = {
        {{QDate(2014, 2, 14), QTime(9, 5, 7)},
         "Card inserted",
         "[14 Feb 2014 09:05:07 CET] %ids Card inserted\r\n"},
        {{QDate(2014, 2, 15), QTime(0, 0)}, "At midnight", "[15 Feb 2014] %ids At midnight\r\n"},
        {{QDate(2014, 2, 16), QTime(0, 0, 0, 1)},
         "Just after midnight",
         "[16 Feb 2014 00:00:00 CET] %ids Just after midnight\r\n"},
        {{QDate(2014, 2, 16), QTime(23, 59, 59)},
         "first\r\nsecond",
         "[16 Feb 2014 23:59:59 CET] %ids first\\r\\nsecond\r\n"},
        {{QDate(2014, 2, 17), QTime(12, 0)}, "", "[17 Feb 2014 12:00:00 CET] %ids\r\n"},
        {{QDate(2014, 7, 4), QTime(21, 30)},
         "In summer time",
         "[4 Jul 2014 21:30:00 CEST] %ids In summer time\r\n"},
    };
    // Written from a thread of its own: the line must carry the caller's thread id.
    QByteArray ids;
    std::thread writer([&] {
        ids = Ids();
        for (const Entry& entry : entries) {
            // The writer changes now while the main thread does nothing but wait in join, so the
            // clock is not read and written at the same time.
            now = entry.moment;
            DebugLog(QString::fromUtf8(entry.message));
        }
    });
    writer.join();
    // If both threads had the same ids, the comparison below could not tell the caller's id from
    // the main thread's.
    ASSERT_NE(ids, Ids());

    // The five February entries share a file and must stand there in the order they were logged.
    // The July entry removes the file of May, two months back, so February's is still there to be
    // read.
    QByteArray february;
    for (const Entry& entry : entries) {
        if (entry.moment.date().month() == 2)
            february += QByteArray(entry.line).replace("%ids", ids);
    }
    EXPECT_EQ(ReadLogBytes(FileOf(QStringLiteral("2014-02"))).toStdString(),
              february.toStdString());
    // Index 5 is the July entry; an entry put in before it shifts the index.
    EXPECT_EQ(ReadLogBytes(FileOf(QStringLiteral("2014-07"))).toStdString(),
              QByteArray(entries[5].line).replace("%ids", ids).toStdString());
}

TEST_F(DebugLogTest, EveryEntryOpensAppendsAndClosesTheFile)
{
    const QString fileName = FileOf(QStringLiteral("2014-02"));
    // An earlier line shows that the log appends: a log that truncated the file on opening would
    // lose it.
    WriteFile(fileName, "earlier line\r\n");
    DebugLog(QStringLiteral("appended"));
    const QByteArray bytes = ReadLogBytes(fileName);
    EXPECT_TRUE(bytes.startsWith("earlier line\r\n[14 Feb 2014 09:05:07 CET] ")) << bytes.data();
    EXPECT_TRUE(bytes.endsWith(Ids() + " appended\r\n")) << bytes.data();

    // The links under /proc/self/fd name the resolved path. Without resolving the log's name too,
    // a symbolic link in the temporary path would make the comparison pass for an open log.
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // The System filter brings in links whose target is no existing file, such as those of sockets
    // and pipes.
    for (const QString& fd : descriptors.entryList(QDir::Files | QDir::System))
        EXPECT_NE(QFile::symLinkTarget(descriptors.filePath(fd)), canonical)
            << "fd " << fd.toStdString();

    // A file kept open would take this entry into the removed file and leave none behind.
    ASSERT_TRUE(QFile::remove(fileName));
    DebugLog(QStringLiteral("after removal"));
    EXPECT_EQ(MessagesIn(QStringLiteral("2014-02")), Messages{"after removal"});
}

TEST_F(DebugLogTest, NewLogIsForItsOwnerAndGroupWhateverTheUmaskAndAnOldOneKeepsItsMode)
{
    struct Case
    {
        const char* month;
        mode_t umask;
        const char* earlier; // the log as it was before, or nothing
        mode_t earlierMode;
        mode_t mode;
    };
    // Each case has a month of its own, because the mode matters when the file is created. The
    // first three expect 0660 under different masks; the last two expect the mode the file had
    // before.
    const Case cases[] = {
        {"2014-02", 0, nullptr, 0, 0660},
        {"2014-03", 022, nullptr, 0, 0660},
        {"2014-04", 077, nullptr, 0, 0660},
        {"2014-05", 022, "earlier line\r\n", 0600, 0600},
        {"2014-06", 077, "earlier line\r\n", 0664, 0664},
    };
    // The mask can be read only by setting it, so this call both fetches the old one for the end
    // of the test and sets a known one.
    const mode_t previous = ::umask(022);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.month);
        const QString fileName = FileOf(QString::fromLatin1(test.month));
        if (test.earlier) {
            WriteFile(fileName, test.earlier);
            // The mode that WriteFile leaves depends on the mask, so the earlier mode is set
            // explicitly.
            ASSERT_EQ(::chmod(QFile::encodeName(fileName).constData(), test.earlierMode), 0);
        }
        now =
            QDateTime(QDate::fromString(QString::fromLatin1(test.month), QStringLiteral("yyyy-MM")),
                      QTime(8, 0));
        ::umask(test.umask);
        // The tested mask is in force for this call alone, as it belongs to the whole process. The
        // month in the text keeps the entry from being a repeat of the one before.
        DebugLog(QStringLiteral("entry of ") + QString::fromLatin1(test.month));
        ::umask(022);

        EXPECT_EQ(FileMode(fileName), test.mode) << std::oct << FileMode(fileName);
        const QByteArray bytes = ReadLogBytes(fileName);
        // A new log starts with the bracket of its first stamp; an old one must still start with
        // its earlier line.
        EXPECT_TRUE(bytes.startsWith(test.earlier ? test.earlier : "[")) << bytes.data();
        EXPECT_TRUE(bytes.endsWith(" entry of " + QByteArray(test.month) + "\r\n")) << bytes.data();
    }
    ::umask(previous);
}

// The second thread has another id and so would write a different line, yet the message is
// dropped: repeats are judged by the text, across all threads.
TEST_F(DebugLogTest, RepeatSuppressionSpansThreads)
{
    DebugLog(QStringLiteral("Waiting for card"));
    std::thread([] { DebugLog(QStringLiteral("Waiting for card")); }).join();
    EXPECT_EQ(MessagesIn(QStringLiteral("2014-02")), Messages{"Waiting for card"});
}

TEST_F(DebugLogTest, FirstEntryOfAMonthRemovesTheFileOfTwoMonthsBack)
{
    struct Month
    {
        QDate today;
        const char* current;
        const char* removed;
        const char* kept[2]; // the month between, and an older month nobody cleaned up
    };
    // The dates sit where counting back by days or keeping the day would go wrong. From 30 April
    // and 31 January, two months back would be 30 February and 31 November, which do not exist;
    // the January and February cases also cross the year.
    const Month months[] = {
        {QDate(2014, 4, 1), "2014-04", "2014-02", {"2014-03", "2014-01"}},
        {QDate(2014, 4, 30), "2014-04", "2014-02", {"2014-03", "2014-01"}},
        {QDate(2015, 1, 31), "2015-01", "2014-11", {"2014-12", "2014-10"}},
        {QDate(2015, 2, 28), "2015-02", "2014-12", {"2015-01", "2014-11"}},
    };
    int index = 0;
    for (const Month& month : months) {
        SCOPED_TRACE(month.today.toString(Qt::ISODate).toStdString());
        // A folder for each case keeps the files that one month leaves from counting as old files
        // of the next.
        const QString sub = folder.filePath(QString::number(index++));
        ASSERT_TRUE(QDir().mkpath(sub));
        DebugLogEnvironment::SetFolder(sub);
        for (const char* old : {month.removed, month.kept[0], month.kept[1]})
            WriteFile(FileName(sub, QString::fromLatin1(old)), "old\r\n");
        now = QDateTime(month.today, QTime(8, 0));

        // The index has already been raised, so the messages run from "entry 1" to "entry 4" and
        // none repeats the last.
        const QString message = QStringLiteral("entry %1").arg(index);
        DebugLog(message);

        EXPECT_FALSE(QFile::exists(FileName(sub, QString::fromLatin1(month.removed))));
        for (const char* kept : month.kept)
            EXPECT_TRUE(QFile::exists(FileName(sub, QString::fromLatin1(kept)))) << kept;
        const QString current = FileName(sub, QString::fromLatin1(month.current));
        EXPECT_EQ(GetLogFileName(), current);
        const QList<LogLine> lines = ReadLogLines(current);
        // Stops the test here when the entry is missing, since the next line reads the first
        // element.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].message, message);
    }
}

TEST_F(DebugLogTest, UnwritableFolderLosesTheEntrySilently)
{
    const QString plainFile = folder.filePath(QStringLiteral("plain-file"));
    WriteFile(plainFile, "not a folder");
    // Neither folder can be created, whatever the user's rights: the first lies below a plain
    // file, and /proc takes no new folders.
    const QString folders[] = {plainFile + QStringLiteral("/logs"),
                               QStringLiteral("/proc/quillarine-logs")};
    for (const QString& unwritable : folders) {
        SCOPED_TRACE(unwritable.toStdString());
        const QString lost = QStringLiteral("lost in ") + unwritable;
        DebugLogEnvironment::SetFolder(unwritable);
        DebugLog(lost);
        // The message becomes the last one even though nothing could be written.
        EXPECT_EQ(LastLogMessage(), lost);
        EXPECT_FALSE(QFileInfo::exists(unwritable));

        // The lost message still counts as the last one, so its repeat stays unwritten.
        DebugLogEnvironment::SetFolder(folder.path());
        DebugLog(lost);
        // A different message shows that the log writes again once its folder is usable; it is the
        // one entry each round leaves.
        DebugLog(QStringLiteral("after ") + unwritable);
    }
    EXPECT_EQ(ReadLogBytes(plainFile), "not a folder");
    EXPECT_EQ(MessagesIn(QStringLiteral("2014-02")),
              (Messages{"after " + folders[0].toStdString(), "after " + folders[1].toStdString()}));
}

// Standard error into a file while the object lives.
class StandardErrorCapture
{
public:
    // The duplicate of the old descriptor is taken in the initializer list, before the body points
    // standard error at the file. The file is emptied on opening, so several captures may use the
    // same name one after another.
    explicit StandardErrorCapture(const QString& fileName)
        : m_fileName(fileName)
        , m_saved(dup(STDERR_FILENO))
    {
        const int file = open(QFile::encodeName(fileName).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, STDERR_FILENO);
        // Standard error keeps the file open through its own descriptor, so this one is no longer
        // needed.
        close(file);
    }
    ~StandardErrorCapture() { Restore(); }
    // A copy would hold the same saved descriptor, and both objects would restore and close it.
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture before reading, so what is written to standard error afterwards goes to its
    // old place.
    QByteArray Text()
    {
        Restore();
        return ReadLogBytes(m_fileName);
    }

private:
    // Runs once for Text and again for the destructor; the -1 set at the end turns the second run
    // into nothing. The flush comes before dup2 so that buffered text still reaches the file.
    void Restore()
    {
        if (m_saved < 0)
            return;
        fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    QString m_fileName;
    int m_saved;
};

// What another writer of the folder may leave under the month's log name: the log writes
// through none of it, drops its entries, and says so once on standard error.
TEST_F(DebugLogTest, WritesOnlyIntoARegularFileItOpenedItself)
{
    const QString victim = scratch.filePath(QStringLiteral("victim"));
    const QString logName = FileOf(QStringLiteral("2014-02"));
    struct Plant
    {
        const char* name;
        // Puts something in place under the log's name and tells whether that worked. The name
        // must be free, as linking and mkfifo fail on an existing one.
        std::function<bool()> make;
    };
    // Opening a pipe for writing blocks while nobody reads it, unless it is opened as
    // non-blocking, so a log that simply opened it would hang the test. The hard link needs both
    // temporary folders on one file system.
    const Plant plants[] = {
        {"a link to another's file", [&] { return QFile::link(victim, logName); }},
        {"a link to a missing file",
         [&] { return QFile::link(scratch.filePath(QStringLiteral("missing")), logName); }},
        {"a pipe nobody reads",
         [&] { return mkfifo(QFile::encodeName(logName).constData(), 0660) == 0; }},
        {"a hard link to another's file",
         [&] { return ::link(QFile::encodeName(victim), QFile::encodeName(logName)) == 0; }},
    };
    // Gathers the output of all four rounds, because the notice is expected once for the eight
    // dropped messages together, not once per round.
    QByteArray said;
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.name);
        WriteFile(victim, "the victim's own\n");
        ASSERT_TRUE(plant.make());
        StandardErrorCapture capture(scratch.filePath(QStringLiteral("stderr")));
        const QString message = QStringLiteral("planted: ") + QLatin1String(plant.name);
        DebugLog(message);
        // The added word keeps this from being dropped as a mere repeat, so it too meets the
        // planted file.
        DebugLog(message + QStringLiteral(" again"));
        said += capture.Text();

        EXPECT_EQ(ReadLogBytes(victim), "the victim's own\n");
        // Opening the link with permission to create would have made the file it points to.
        EXPECT_FALSE(QFileInfo::exists(scratch.filePath(QStringLiteral("missing"))));
        // Removes the link or pipe itself, not the target, and frees the name for the next round.
        ASSERT_TRUE(QFile::remove(logName));
    }
    EXPECT_EQ(said.count("is not a regular file of the client's own; its entries are dropped"), 1)
        << said.toStdString();
    // The next regular log takes the entries again.
    DebugLog(QStringLiteral("back in a file"));
    EXPECT_EQ(MessagesIn(QStringLiteral("2014-02")), Messages{"back in a file"});
}

// The programs' folder of a package holds "log", a link to the folder of its logs; a build tree
// or a copied folder has none, or something else under that name.
TEST(DebugLogFolder, IsTheFolderLogBesideTheProgramsWhenThereIsOneOtherwiseTheirOwn)
{
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const QString plainFile = logs.filePath(QStringLiteral("plain-file"));
    WriteFile(plainFile, "not a folder");
    struct Case
    {
        const char* name;
        std::function<bool(const QString&)> make; // what stands as "log"
        bool inLog;
    };
    // Whatever resolves to a folder counts, whether directly or through a link; a file, a link to
    // one and a dangling link all fall back to the programs' folder.
    const Case cases[] = {
        {"nothing", [](const QString&) { return true; }, false},
        {"a folder", [](const QString& log) { return QDir().mkdir(log); }, true},
        {"a link to a folder", [&](const QString& log) { return QFile::link(logs.path(), log); },
         true},
        {"a file", [](const QString& log) { return QFile(log).open(QIODevice::WriteOnly); }, false},
        {"a link to a file", [&](const QString& log) { return QFile::link(plainFile, log); },
         false},
        {"a link to nothing",
         [&](const QString& log) {
             return QFile::link(logs.filePath(QStringLiteral("gone")), log);
         },
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir programs;
        ASSERT_TRUE(programs.isValid());
        // The folder is passed with its closing slash and the answer is expected with one. For a
        // link the answer is the path through "log", not the folder it leads to.
        const QString folder = programs.path() + QLatin1Char('/');
        ASSERT_TRUE(test.make(folder + QStringLiteral("log")));
        EXPECT_EQ(DebugLogEnvironment::FolderBeside(folder),
                  test.inLog ? folder + QStringLiteral("log/") : folder);
    }
}

TEST_F(DebugLogTest, ThreadsLoggingAtOnceWriteWholeLines)
{
    constexpr int threadCount = 8;
    constexpr int perThread = 250;
    // Sized before the threads start, so each thread writes its own element and none of them
    // moves.
    std::vector<long long> tids(threadCount);
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The number is captured by value because the loop changes it while the threads run; the
        // rest outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            tids[t] = gettid();
            // Holds each thread until all eight have arrived, so that their writing overlaps.
            start.arrive_and_wait();
            for (int i = 0; i < perThread; ++i)
                DebugLog(QStringLiteral("thread %1 message %2").arg(t).arg(i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const QList<LogLine> lines = ReadLogLines(FileOf(QStringLiteral("2014-02")));
    // Thread and message number make every text unique, so no entry can be dropped as a repeat and
    // 8 * 250 = 2000 lines are due.
    ASSERT_EQ(lines.size(), threadCount * perThread);
    static const QRegularExpression form(QStringLiteral("^thread (\\d+) message (\\d+)$"));
    // Holds the number expected next from each thread; threads may interleave freely, but a lost,
    // doubled or swapped message breaks the count.
    std::vector<int> next(threadCount, 0);
    for (const LogLine& line : lines) {
        const QRegularExpressionMatch match = form.match(line.message);
        ASSERT_TRUE(match.hasMatch()) << line.message.toStdString();
        const int t = match.captured(1).toInt();
        ASSERT_LT(t, threadCount);
        EXPECT_EQ(line.stamp, QStringLiteral("14 Feb 2014 09:05:07 CET"));
        EXPECT_EQ(line.pid, getpid());
        EXPECT_EQ(line.tid, tids[t]);
        // Each thread's messages arrive in the order it logged them, each exactly once.
        EXPECT_EQ(match.captured(2).toInt(), next[t]++);
    }
    EXPECT_EQ(next, std::vector<int>(threadCount, perThread));
}

} // namespace
