#include "TrustedHome.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// The main of the tests that run the real client on the test display, where they watch its
// clipboard and its window's picture. Every client they start runs with a home whose NSS
// database trusts the test CA. A test lists this file among its sources.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const auto home =
        std::make_unique<TrustedHome>(QStringLiteral(QUILLARINE_PKI_DIR "/server-ca.pem"));
    qputenv("HOME", home->Path().toLocal8Bit());
    return RUN_ALL_TESTS();
}
