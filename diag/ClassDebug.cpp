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

QString Entry(const QString& message)
{
    const QString text = QString::number(getpid()) + QLatin1Char('>') + QString::number(gettid()) +
                         QLatin1Char(' ') + TrimControls(message);
    return QLatin1Char('[') + DateTimeText(DebugLogEnvironment::Now()) + QStringLiteral("] ") +
           TrimControls(text);
}

} // namespace

void DebugLog(const QString& message)
{
    QMutexLocker locker(&logLock);
    if (message == lastLogMessage)
        return;
    lastLogMessage = message;
    try {
        const QByteArray line = ToAnsi(Entry(message)) + "\r\n";
        // One unbuffered write to a file opened for appending: the line is in the file when
        // we return, and the lines of two client processes don't mix either.
        QFile file(GetLogFileName());
        if (file.open(QIODevice::Append | QIODevice::Unbuffered))
            file.write(line);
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
