#include "TrustedHome.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// The tests watch the client on the test display: its clipboard and its window's picture.
// Every client they start runs with a home whose NSS database trusts the test CA.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const auto home =
        std::make_unique<TrustedHome>(QStringLiteral(QUILLARINE_PKI_DIR "/server-ca.pem"));
    qputenv("HOME", home->Path().toLocal8Bit());
    return RUN_ALL_TESTS();
}
