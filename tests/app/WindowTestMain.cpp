#include "ProgramStart.h"

#include <QApplication>

#include <gtest/gtest.h>

// The window tests need the widgets' application object on the test's X display; every
// window makes a real browser.
int main(int argc, char** argv)
{
    const ProgramStart start;
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
