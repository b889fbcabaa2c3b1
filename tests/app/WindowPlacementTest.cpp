/*
 * Checks that a window rectangle keeps its size and moves only as far as needed to lie within the
 * screen area, and shrinks only when it is larger.
 */
#include "WindowPlacement.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A screen whose available area starts below a panel along its top.
const QRect Area(0, 32, 1280, 992);

TEST(WindowPlacementTest, FitsTheWantedRectangleWithinTheAreaMovingItAsLittleAsItCan)
{
    // In the second case the right edge gives x = 1280 - 928 = 352 and the bottom edge y = 32 +
    // 992 - 477 = 547.
    const struct
    {
        const char* name;
        QRect wanted;
        QRect fitted;
    } cases[] = {
        {"already within", {100, 100, 928, 477}, {100, 100, 928, 477}},
        {"over the right and bottom edges", {616, 809, 928, 477}, {352, 547, 928, 477}},
        {"above the area and left of the screen", {-50, 0, 928, 477}, {0, 32, 928, 477}},
        {"larger than the area", {616, 409, 1600, 1200}, {0, 32, 1280, 992}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowPlacement::FitWithin(c.wanted, Area), c.fitted) << c.name;
}

} // namespace
