#include "ExecutablePaths.h"
#include "IdleTime.h"
#include "ProfileFile.h"
#include "ProgramStart.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// The test executable's main thread is the readings' UI thread. The primary HTTP client
// trusts the service counterpart's CA through the installation's CaBundle, in the ini file
// beside the executable; and the machine counts as in use, whatever the display the tests
// may find has been doing.
int main(int argc, char** argv)
{
    const ProgramStart start;
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    ProfileFile(ExecutablePaths::IniFileName())
        .WriteString(QStringLiteral("Installation"), QStringLiteral("CaBundle"),
                     QStringLiteral(QUILLARINE_PKI_DIR "/server-ca.pem"));
    IdleTime::SetSource([] { return 0u; });
    return RUN_ALL_TESTS();
}
