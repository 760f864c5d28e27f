/*
 * Checks PlaceOverOwner against a table of owners and screens, always with a 600 x 400 frame, and
 * reports each failure under its case's description.
 */
#include "window/frame_placement.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaceOverOwner, CentresAcrossTheOwnerOnItsBottomEdgeAndStaysOnTheScreen) {
    const QSize frame(600, 400);
    // In the first case x = 100 + (800 - 600) / 2 = 200 and y = 50 + 600 - 400 = 250. In the
    // unknown-screen case x = 400 + (240 - 600) / 2 = 220, which is clamped to 640 - 600 = 40, and
    // y = 300 + 180 - 400 = 80.
    struct Case {
        const char* what;
        QRect owner;
        QSize screen;
        QPoint expected;
    } cases[] = {
        {"inside the screen", {100, 50, 800, 600}, {1024, 768}, {200, 250}},
        {"an odd spare width rounds towards the owner's left", {0, 0, 801, 500}, {1024, 768},
         {100, 100}},
        {"owner at the bottom right", {700, 500, 324, 268}, {1024, 768}, {424, 368}},
        {"owner reaching past the bottom right", {900, 700, 400, 300}, {1024, 768}, {424, 368}},
        {"owner at the top left, smaller than the frame", {0, 0, 200, 150}, {1024, 768}, {0, 0}},
        {"owner partly off the left and top", {-300, -200, 400, 300}, {1024, 768}, {0, 0}},
        {"screen size unknown: 640 x 480", {400, 300, 240, 180}, {}, {40, 80}},
        {"frame larger than the screen keeps its right and bottom edges on it",
         {0, 0, 600, 400}, {500, 300}, {-100, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceOverOwner(c.owner, frame, c.screen), c.expected);
    }
}

}  // namespace
