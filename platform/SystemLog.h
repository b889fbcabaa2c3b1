#pragma once

#include <QString>

// Writes one line to the system log (syslog, facility user, priority error), under the
// program's name, for what a technician must learn of even when nobody reads the debug log.
void SystemLogError(const QString& message);
