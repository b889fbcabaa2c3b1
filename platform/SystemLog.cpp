#include "SystemLog.h"

#include <syslog.h>

void SystemLogError(const QString& message)
{
    // As data, never as the format: the text may hold a '%'.
    syslog(LOG_USER | LOG_ERR, "%s", message.toUtf8().constData());
}
