#include "TestDebugLog.h"

#include "ClassDebug.h"
#include "ClientLog.h"
#include "DebugLogEnvironment.h"

#include <QUuid>

TestDebugLog::TestDebugLog(const QDateTime& start)
    : now(start)
{
    DebugLogEnvironment::SetClock([this] { return now; });
    // A message nobody else logs, elsewhere: the log leaves out a repeat of its last message.
    DebugLogEnvironment::SetFolder(m_scratch.path());
    DebugLog(QUuid::createUuid().toString());
    DebugLogEnvironment::SetFolder(m_folder.path());
}

TestDebugLog::~TestDebugLog()
{
    DebugLogEnvironment::Reset();
}

QStringList TestDebugLog::Messages() const
{
    return ClientLog(m_folder.path()).Messages();
}
