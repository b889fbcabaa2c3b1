/*
 * Goes by the effective user id, so a setuid-root start counts as root too.
 */
#include "ChromiumSandbox.h"

#include <QByteArray>

#include <unistd.h>

void DisableChromiumSandboxWhenRoot()
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
