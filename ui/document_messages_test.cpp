/*
 * Pins raw state numbers to their texts: two give no message, two the corrupt-photo text, one the
 * save failure, and the rest fall to the low-memory text.
 */
#include "ui/document_messages.h"

#include <gtest/gtest.h>

namespace {

TEST(DocumentErrorMessage, ByState) {
    EXPECT_EQ(DocumentErrorMessage(0, 5), "");
    EXPECT_EQ(DocumentErrorMessage(1, 5), "");
    EXPECT_EQ(DocumentErrorMessage(3, 5), "Photo #5 is corrupt.");
    EXPECT_EQ(DocumentErrorMessage(9, 12), "Photo #12 is corrupt.");
    EXPECT_EQ(DocumentErrorMessage(6, 5),
              "Error saving photo #5.  Disk may be write-protected or full.");
    for (int32_t state : {2, 4, 5, 11})
        EXPECT_EQ(DocumentErrorMessage(state, 1),
                  "Cannot perform the last operation because the system is running low on "
                  "memory.")
            << state;
}

}  // namespace
