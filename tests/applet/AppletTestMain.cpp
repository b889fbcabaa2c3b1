#include "ProgramStart.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Starts the way the programs do, before any test runs; a test executable built without
// libcurl names a library that does not exist.
int main(int argc, char** argv)
{
    const ProgramStart start(APPLET_TEST_CURL_LIBRARY);
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
