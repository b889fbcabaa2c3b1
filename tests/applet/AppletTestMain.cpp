#include "CurlLibrary.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Loads libcurl the way the program does at its start, before any test runs; a test
// executable built without it names a library that does not exist.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    LoadCurl(APPLET_TEST_CURL_LIBRARY);
    const int result = RUN_ALL_TESTS();
    UnloadCurl();
    return result;
}
