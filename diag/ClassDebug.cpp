#include "ClassDebug.h"

#include "CodePage.h"
#include "DebugLogEnvironment.h"
#include "TrimControls.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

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

// Messages carry outside text (a page's alert, a service's headers): with its controls
// written as escapes, no message can end its line and write one that looks like ours. A
// backslash stays as it is, so the texts that hold one read as before; a "\n" of the message
// itself reads like an escaped line break, but it still cannot break the line.
QString EscapedControls(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c.category() == QChar::Other_Control)
            escaped +=
                QStringLiteral("\\x") +
                QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString Entry(const QString& message)
{
    const QString text = QString::number(getpid()) + QLatin1Char('>') + QString::number(gettid()) +
                         QLatin1Char(' ') + EscapedControls(TrimControls(message));
    return QLatin1Char('[') + DateTimeText(DebugLogEnvironment::Now()) + QStringLiteral("] ") +
           TrimControls(text);
}

// The log holds what the page and the service said, so a new one is readable by its owner and
// group only, whatever the umask. An existing log is appended to with the mode it has.
void AppendLine(const QString& fileName, const QByteArray& line)
{
    // One unbuffered write to a file opened for appending: the line is in the file when we
    // return, and the lines of two client processes don't mix either.
    constexpr QIODevice::OpenMode Appending = QIODevice::Append | QIODevice::Unbuffered;
    constexpr QFile::Permissions Mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QFile file(fileName);
    if (file.open(Appending | QIODevice::NewOnly, Mode))
        file.setPermissions(Mode);
    else if (!file.open(Appending | QIODevice::ExistingOnly))
        return;
    file.write(line);
}

} // namespace

void DebugLog(const QString& message)
{
    QMutexLocker locker(&logLock);
    if (message == lastLogMessage)
        return;
    lastLogMessage = message;
    try {
        AppendLine(GetLogFileName(), ToAnsi(Entry(message)) + "\r\n");
    } catch (...) {
        // Logging must never break its caller; the entry is lost.
    }
}

QString GetLogFileName()
{
    const QString folder = DebugLogEnvironment::Folder();
    const QDate today = DebugLogEnvironment::Now().date();
    QFile::remove(folder + MonthFileName(today.addMonths(-2)));
    return folder + MonthFileName(today);
}

QString LastLogMessage()
{
    QMutexLocker locker(&logLock);
    return lastLogMessage;
}
