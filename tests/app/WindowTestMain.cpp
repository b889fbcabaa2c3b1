#include <QApplication>

#include <gtest/gtest.h>

// The window tests need the widgets' application object on the test's X display.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
