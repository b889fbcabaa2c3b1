#include "TrustedHome.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// CTest's code for a test that did not run (SKIP_RETURN_CODE in CMakeLists.txt).
constexpr int kSkipped = 77;

} // namespace

// The main of the matrix's cases. The programs they start run with a home whose NSS database
// trusts the test CA. A run in which nothing failed and nothing passed, every case having been
// skipped, ends with the skip code; a failure is never hidden behind a skip. The secrets check
// draws texts as the client's widgets draw them: on the test display where a case has one, off
// the screen otherwise.
int main(int argc, char** argv)
{
    // Told on the command line rather than in the environment, which the programs inherit.
    std::vector<char*> arguments(argv, argv + argc);
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        arguments.insert(arguments.begin() + 1, {platformOption, offscreen});
    int count = static_cast<int>(arguments.size());
    QApplication application(count, arguments.data());
    testing::InitGoogleTest(&argc, argv);
    const auto home =
        std::make_unique<TrustedHome>(QStringLiteral(QUILLARINE_PKI_DIR "/server-ca.pem"));
    qputenv("HOME", home->Path().toLocal8Bit());
    const int result = RUN_ALL_TESTS();
    const auto& unit = *testing::UnitTest::GetInstance();
    if (result == 0 && unit.skipped_test_count() > 0 && unit.successful_test_count() == 0)
        return kSkipped;
    return result;
}
