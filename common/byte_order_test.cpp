/*
 * Writes values in one byte order and reads them back in both: 0x11223344 written little-endian
 * reads as 0x44332211 big-endian, and 0x012C written big-endian reads as 0x2C01 little-endian.
 */
#include "common/byte_order.h"

#include <gtest/gtest.h>

TEST(ByteOrder, ReadsAndWritesBothOrders) {
    uint8_t b[4];
    WriteLe32(b, 0x11223344);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(ReadLe32(b), 0x11223344u);
    EXPECT_EQ(ReadBe32(b), 0x44332211u);
    WriteBe16(b, 0x012C);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0x2C);
    EXPECT_EQ(ReadBe16(b), 0x012C);
    EXPECT_EQ(ReadLe16(b), 0x2C01);
    WriteLe16(b, 0xFFFE);
    EXPECT_EQ(ReadLe16(b), 0xFFFE);
    WriteBe32(b, 0xDEADBEEF);
    EXPECT_EQ(ReadBe32(b), 0xDEADBEEFu);
}
