#include "ClassDebug.h"

#include "CodePage.h"
#include "DebugLogEnvironment.h"
#include "TrimControls.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Held for a whole DebugLog call, so the last message is compared and replaced by one thread
// at a time and the lines of two threads never mix.
QMutex logLock;
QString lastLogMessage;

QString MonthFileName(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-")) + QStringLiteral("quillarine.log");
}

// The names of the month's log and of the one two months back, made anew only when the day or
// the folder changes: formatting a date takes longer than writing the line.
struct MonthFiles
{
    QString folder;
    QDate today;
    QByteArray oldFile;
    QString file;

    void Update(const QString& newFolder, const QDate& newToday)
    {
        if (newToday == today && newFolder == folder)
            return;
        folder = newFolder;
        today = newToday;
        oldFile = QFile::encodeName(folder + MonthFileName(today.addMonths(-2)));
        file = folder + MonthFileName(today);
    }
};

QString DateTimeText(const QDateTime& moment)
{
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() == QTime(0, 0))
        return date;
    // Formatted from the whole moment, so a zone name is the one in force on that date.
    return date + QLatin1Char(' ') +
           locale.toString(moment, locale.timeFormat(QLocale::LongFormat));
}

// The stamp shows the second, and the lines of one second share it: a zone name costs the C
// library a look at the zone file, which would take longer than writing the line.
QString StampText(const QDateTime& moment)
{
    static QDateTime stampMoment;
    static QString stamp;
    if (moment != stampMoment || stamp.isEmpty()) {
        stampMoment = moment;
        stamp = DateTimeText(moment);
    }
    return stamp;
}

// Called with the log's lock held.
QString LogFileName(const QDate& today)
{
    static MonthFiles names;
    names.Update(DebugLogEnvironment::Folder(), today);
    unlink(names.oldFile.constData());
    return names.file;
}

// The code points of Unicode's control category, asked of every character of every line.
bool IsControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

// Many viewers break a line at a line or paragraph separator too, so it is escaped as a
// control is.
bool NeedsEscape(QChar c)
{
    return IsControl(c) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Messages carry outside text (a page's alert, a service's headers): with its controls
// written as escapes, no message can end its line and write one that looks like ours. A
// backslash stays as it is, so the texts that hold one read as before; a "\n" of the message
// itself reads like an escaped line break, but it still cannot break the line.
QString EscapedControls(const QString& text)
{
    const auto firstToEscape = std::find_if(text.cbegin(), text.cend(), NeedsEscape);
    if (firstToEscape == text.cend())
        return text;
    QString escaped = text.first(firstToEscape - text.cbegin());
    escaped.reserve(text.size() + 8);
    for (auto c = firstToEscape; c != text.cend(); ++c) {
        if (*c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (*c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (NeedsEscape(*c))
            escaped +=
                QStringLiteral("\\x") +
                QString::number(c->unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            escaped += *c;
    }
    return escaped;
}

// Outside text may be of any length (a page passing 10 MB where it means a cookie): an entry
// keeps the start of its message and says how much it left out, so that no call can fill the
// disk, and a page calling again and again cannot either. A character pair is never split.
constexpr qsizetype MaxMessageLength = 8192;

QString Bounded(const QString& text)
{
    if (text.size() <= MaxMessageLength)
        return text;
    qsizetype kept = MaxMessageLength;
    if (text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QStringLiteral("... (%1 more characters)").arg(text.size() - kept);
}

QString Entry(const QString& message, const QDateTime& moment)
{
    // Asked once a thread: the log is written on every poll of the reader, and each of these is
    // a system call. No client process forks without running another program.
    thread_local const QString writer =
        QString::number(getpid()) + QLatin1Char('>') + QString::number(gettid()) + QLatin1Char(' ');
    const QString text = writer + EscapedControls(Bounded(TrimControls(message)));
    return QLatin1Char('[') + StampText(moment) + QStringLiteral("] ") + TrimControls(text);
}

// The log holds what the page and the service said, so a new one is for its owner and group
// only, whatever the umask. The group may write it too: in an installation's set-group-id log
// folder the kiosk's user, a technician and root append to the same month's file, whoever made
// it. An existing log is appended to with the mode it has.
constexpr mode_t NewLogMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;

// The log lies in a folder that others may write, so a link or another kind of file may stand
// under its name: it writes only into a regular file that it opened itself. No link is
// followed, no terminal becomes the process's, and a pipe without a reader neither blocks nor
// takes the line.
int OpenForAppending(const QByteArray& fileName)
{
    constexpr int Appending = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    const int existing = open(fileName.constData(), Appending);
    if (existing >= 0 || errno != ENOENT)
        return existing;
    const int created = open(fileName.constData(), Appending | O_CREAT | O_EXCL, NewLogMode);
    if (created >= 0) {
        fchmod(created, NewLogMode);
        return created;
    }
    // Another client process made it in the meantime.
    return errno == EEXIST ? open(fileName.constData(), Appending) : -1;
}

// A file with another name too is refused as a symbolic link is: where the kernel's
// protected_hardlinks is off, a writer of the folder can link a file of someone else's under the
// month's name, and the entries of a technician or of root would land in it. A log that the log
// made has the one name.
bool IsRegularFile(int descriptor)
{
    struct stat status = {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// The log cannot hold a line about its own refusal; standard error can, once a process.
void SayRefused(const QByteArray& fileName)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    std::fprintf(stderr,
                 "The debug log %s is not a regular file of the client's own; its entries are "
                 "dropped\n",
                 fileName.constData());
}

// One write to a file opened for appending, which is closed again: the line is in the file
// when we return, and the lines of two client processes don't mix either. Plain system calls:
// a line is logged on every poll of the reader, and Qt's file class adds a status query or two
// to each open. Gives the bytes written.
qsizetype AppendLine(const QString& fileName, const QByteArray& line)
{
    const QByteArray name = QFile::encodeName(fileName);
    const int descriptor = OpenForAppending(name);
    if (descriptor < 0) {
        // A link, or a pipe nobody reads.
        if (errno == ELOOP || errno == ENXIO)
            SayRefused(name);
        return 0;
    }
    qsizetype written = 0;
    if (IsRegularFile(descriptor))
        // A failed write has nobody to tell; the entry is lost.
        written = std::max<qsizetype>(
            write(descriptor, line.constData(), static_cast<size_t>(line.size())), 0);
    else
        SayRefused(name);
    close(descriptor);
    return written;
}

} // namespace

qsizetype DebugLog(const QString& message)
{
    QMutexLocker locker(&logLock);
    if (message == lastLogMessage)
        return 0;
    lastLogMessage = message;
    try {
        const QDateTime moment = DebugLogEnvironment::Now();
        return AppendLine(LogFileName(moment.date()), ToAnsi(Entry(message, moment)) + "\r\n");
    } catch (...) {
        // Logging must never break its caller; the entry is lost.
        return 0;
    }
}

QString GetLogFileName()
{
    QMutexLocker locker(&logLock);
    return LogFileName(DebugLogEnvironment::Now().date());
}

QString LastLogMessage()
{
    QMutexLocker locker(&logLock);
    return lastLogMessage;
}
