#include "LogCapture.h"

#include "ClassDebug.h"
#include "DebugLogEnvironment.h"

#include <QFile>
#include <QUuid>

namespace {

// The log writes a message only when it differs from the one before; a marker of our own
// makes sure that the first message of a test counts even if the last test ended with it.
const QString Marker = QStringLiteral("log capture ") + QUuid::createUuid().toString();

// "[date time] pid>tid message": the message follows the first blank after the ids.
QString MessageOf(const QString& line)
{
    const qsizetype ids = line.indexOf(QStringLiteral("] "));
    if (ids < 0)
        return line;
    const qsizetype blank = line.indexOf(QLatin1Char(' '), ids + 2);
    return blank < 0 ? QString() : line.mid(blank + 1);
}

} // namespace

LogCapture::LogCapture()
{
    DebugLogEnvironment::SetFolder(m_folder.path() + QLatin1Char('/'));
    DebugLog(Marker);
}

LogCapture::~LogCapture()
{
    DebugLogEnvironment::Reset();
}

QStringList LogCapture::Messages() const
{
    QFile file(GetLogFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList messages;
    for (const QString& line :
         QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n"))) {
        const QString message = MessageOf(line);
        if (!line.isEmpty() && message != Marker)
            messages.append(message);
    }
    return messages;
}
