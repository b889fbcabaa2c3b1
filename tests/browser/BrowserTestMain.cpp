#include "IdleTime.h"
#include "ProgramStart.h"

#include <QApplication>

#include <gtest/gtest.h>

// The test executable's main thread is the browser's UI thread. The machine counts as in use,
// whatever the display the tests run on has been doing.
int main(int argc, char** argv)
{
    const ProgramStart start;
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    IdleTime::SetSource([] { return 0u; });
    return RUN_ALL_TESTS();
}
