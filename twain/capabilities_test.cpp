/*
 * Tests Capabilities only through Request, with one fixed geometry of 1024 × 768 pixels at 256
 * pixels per inch. The fixture's Ask runs a request, copies out the whole block the source
 * allocated and frees it. Set and SetOne instead hand in an application-owned container on the
 * stack. The tests compare answered containers byte for byte and check that each SET changes only
 * what the next get reads. They also check that refusals report TWCC_BADCAP and that an allocation
 * limit of zero yields TWCC_LOWMEMORY.
 */
#include "twain/capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory_block.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives 4 inches across (1024 / 256) and 3 inches down (768 / 256), so the computed lengths come
// out whole in inches.
constexpr NominalGeometry kGeometry{1024, 768, 256};

// Each test gets a fresh Capabilities, so a SET in one test never carries into another.
class CapabilitiesTest : public ::testing::Test {
protected:
    // Runs one request; on success returns the container's bytes, whole block.
    TW_UINT16 Ask(TW_UINT16 capId, TW_UINT16 msg, Bytes* bytes = nullptr,
                  TW_UINT16* conType = nullptr) {
        // The container starts null, so any handle found after the call was allocated by the
        // source and must be freed here.
        TW_CAPABILITY cap{capId, 0, nullptr};
        CallRecord call{nullptr, DG_CONTROL, DAT_CAPABILITY, msg, &cap};
        TW_UINT16 rc = caps_.Request(call, condition_, kGeometry);
        if (cap.hContainer) {
            auto* p = static_cast<const uint8_t*>(cap.hContainer);
            if (bytes) bytes->assign(p, p + BlockSize(cap.hContainer));
            if (conType) *conType = cap.ConType;
            // Freed whether or not the caller asked for the bytes, so no test leaks a block.
            FreeBlock(cap.hContainer);
        }
        return rc;
    }
    // The container is a record on the stack, as an application may pass: not a block of the
    // source's, so nothing may ask its size.
    TW_UINT16 Set(TW_UINT16 capId, TW_UINT16 conType, const Bytes& container) {
        // Zero-filled and 8-byte aligned, so bytes past the copied container read as zero. The
        // EXPECT flags an oversized container while min keeps the copy inside the record.
        alignas(8) uint8_t record[64] = {};
        EXPECT_LE(container.size(), sizeof record);
        std::memcpy(record, container.data(), std::min(container.size(), sizeof record));
        TW_CAPABILITY cap{capId, conType, record};
        CallRecord call{nullptr, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap};
        return caps_.Request(call, condition_, kGeometry);
    }
    TW_UINT16 SetOne(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT32 item) {
        // Six bytes: the item type at offset 0 and the 32-bit item at offset 2, in host byte order
        // as memcpy lays them.
        Bytes c(6);
        std::memcpy(&c[0], &itemType, 2);
        std::memcpy(&c[2], &item, 4);
        return Set(capId, TWON_ONEVALUE, c);
    }
    void ExpectCurrent(TW_UINT16 capId, const Bytes& expected) {
        Bytes got;
        ASSERT_EQ(Ask(capId, MSG_GETCURRENT, &got), TWRC_SUCCESS);
        EXPECT_EQ(got, expected);
    }

    Capabilities caps_;
    // A sentinel that no code path writes, so a request that never sets the condition code shows
    // up.
    TW_UINT16 condition_ = 0xEEEE;
};

struct ContainerCase {
    TW_UINT16 cap;
    TW_UINT16 msg;
    TW_UINT16 conType;
    Bytes bytes;
};

// All cases only read, so every expected container reflects the state the constructor left.
TEST_F(CapabilitiesTest, EveryCapabilityAnswersItsContainerByteForByte) {
    const Bytes bitDepth = {0x04, 0x00, 0x08, 0x00, 0x00, 0x00};
    const Bytes uint16Zero = {0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Shared by the MSG_GET and MSG_GETDEFAULT cases because the supported list answers every get
    // alike.
    const Bytes supported = {0x04, 0x00, 0x11, 0x00, 0x00, 0x00, 0x0d, 0x10, 0x05, 0x10,
                             0x0e, 0x10, 0x01, 0x00, 0x2b, 0x11, 0x1c, 0x11, 0x00, 0x01,
                             0x0c, 0x11, 0x12, 0x11, 0x11, 0x11, 0x1f, 0x11, 0x01, 0x01,
                             0x20, 0x11, 0x02, 0x01, 0x03, 0x01, 0x18, 0x11, 0x19, 0x11,
                             0x00};
    // CAP_XFERCOUNT with MSG_RESET is listed here because, unlike an enumeration's reset, it
    // answers a container.
    const std::vector<ContainerCase> cases = {
        {CAP_PAPERDETECTABLE, MSG_GET, TWON_ONEVALUE, {0x06, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {CAP_PAPERDETECTABLE, MSG_GETDEFAULT, TWON_ONEVALUE, {0x06, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {CAP_UICONTROLLABLE, MSG_GETCURRENT, TWON_ONEVALUE, {0x06, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {CAP_SUPPORTEDCAPS, MSG_GET, TWON_ARRAY, supported},
        {CAP_SUPPORTEDCAPS, MSG_GETDEFAULT, TWON_ARRAY, supported},
        {CAP_XFERCOUNT, MSG_GET, TWON_ONEVALUE, {0x01, 0x00, 0xff, 0xff, 0xff, 0xff}},
        {CAP_XFERCOUNT, MSG_GETDEFAULT, TWON_ONEVALUE, {0x01, 0x00, 0xff, 0xff, 0xff, 0xff}},
        {CAP_XFERCOUNT, MSG_RESET, TWON_ONEVALUE, {0x01, 0x00, 0xff, 0xff, 0xff, 0xff}},
        {ICAP_BITDEPTH, MSG_GET, TWON_ONEVALUE, bitDepth},
        {ICAP_BITDEPTH, MSG_GETDEFAULT, TWON_ONEVALUE, bitDepth},
        {ICAP_BITORDER, MSG_GET, TWON_ONEVALUE, {0x04, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {ICAP_COMPRESSION, MSG_GETCURRENT, TWON_ONEVALUE, uint16Zero},
        {ICAP_PLANARCHUNKY, MSG_GET, TWON_ONEVALUE, uint16Zero},
        {ICAP_PIXELFLAVOR, MSG_GET, TWON_ONEVALUE, uint16Zero},
        {ICAP_PIXELFLAVOR, MSG_GETDEFAULT, TWON_ONEVALUE, uint16Zero},
        {ICAP_IMAGEFILEFORMAT, MSG_GET, TWON_ENUMERATION,
         {0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0x00}},
        {ICAP_IMAGEFILEFORMAT, MSG_GETDEFAULT, TWON_ONEVALUE, uint16Zero},
        {ICAP_PIXELTYPE, MSG_GET, TWON_ENUMERATION,
         {0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x02, 0x00, 0x00}},
        {ICAP_PIXELTYPE, MSG_GETCURRENT, TWON_ONEVALUE, {0x04, 0x00, 0x02, 0x00, 0x00, 0x00}},
        {ICAP_UNITS, MSG_GET, TWON_ENUMERATION,
         {0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00}},
        {ICAP_XFERMECH, MSG_GET, TWON_ENUMERATION,
         {0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00}},
        {ICAP_PHYSICALWIDTH, MSG_GET, TWON_ONEVALUE, {0x07, 0x00, 0x04, 0x00, 0x00, 0x00}},
        {ICAP_PHYSICALHEIGHT, MSG_GETDEFAULT, TWON_ONEVALUE, {0x07, 0x00, 0x03, 0x00, 0x00, 0x00}},
        {ICAP_XRESOLUTION, MSG_GET, TWON_ONEVALUE, {0x07, 0x00, 0x00, 0x01, 0x00, 0x00}},
        {ICAP_YRESOLUTION, MSG_GETCURRENT, TWON_ONEVALUE, {0x07, 0x00, 0x00, 0x01, 0x00, 0x00}},
    };
    for (const ContainerCase& c : cases) {
        // std::hex stays in effect for the whole message, so both cap and msg print in
        // hexadecimal.
        SCOPED_TRACE(::testing::Message() << std::hex << "cap 0x" << c.cap << " msg " << c.msg);
        Bytes got;
        TW_UINT16 conType = 0;
        ASSERT_EQ(Ask(c.cap, c.msg, &got, &conType), TWRC_SUCCESS);
        EXPECT_EQ(condition_, TWCC_SUCCESS);
        EXPECT_EQ(conType, c.conType);
        EXPECT_EQ(got, c.bytes);
    }
}

TEST_F(CapabilitiesTest, ComputedValuesFollowTheUnits) {
    struct {
        TW_UINT16 units;
        Bytes width, height, resolution;
    } cases[] = {
        {TWUN_CENTIMETERS,
         {0x07, 0x00, 0x0a, 0x00, 0xf6, 0x28},   // 10.16
         {0x07, 0x00, 0x07, 0x00, 0xb8, 0x9e},   // 7.62
         {0x07, 0x00, 0x64, 0x00, 0x93, 0xc9}},  // 100 + 51603/65536
        {TWUN_PIXELS,
         {0x07, 0x00, 0x00, 0x04, 0x00, 0x00},
         {0x07, 0x00, 0x00, 0x03, 0x00, 0x00},
         {0x07, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {TWUN_INCHES,
         {0x07, 0x00, 0x04, 0x00, 0x00, 0x00},
         {0x07, 0x00, 0x03, 0x00, 0x00, 0x00},
         {0x07, 0x00, 0x00, 0x01, 0x00, 0x00}},
    };
    // Cases run in order on one fixture, so each SET of ICAP_UNITS replaces the previous case's
    // units before the four reads.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, c.units), TWRC_SUCCESS);
        EXPECT_EQ(caps_.CurrentUnits(), c.units);
        ExpectCurrent(ICAP_PHYSICALWIDTH, c.width);
        ExpectCurrent(ICAP_PHYSICALHEIGHT, c.height);
        ExpectCurrent(ICAP_XRESOLUTION, c.resolution);
        // Both resolutions come from the same computation, so they must match.
        ExpectCurrent(ICAP_YRESOLUTION, c.resolution);
    }
}

TEST_F(CapabilitiesTest, EnumerationSetSelectsAnItemOfTheList) {
    // SET moves only the current index; the default answer and the list's DefaultIndex stay where
    // they were.
    ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    ExpectCurrent(ICAP_XFERMECH, {0x04, 0x00, 0x02, 0x00, 0x00, 0x00});
    Bytes got;
    ASSERT_EQ(Ask(ICAP_XFERMECH, MSG_GETDEFAULT, &got), TWRC_SUCCESS);
    EXPECT_EQ(got, (Bytes{0x04, 0x00, 0x00, 0x00, 0x00, 0x00}));
    ASSERT_EQ(Ask(ICAP_XFERMECH, MSG_GET, &got), TWRC_SUCCESS);
    EXPECT_EQ(got[6], 2);  // CurrentIndex
    EXPECT_EQ(got[10], 0);  // DefaultIndex

    // Built by hand rather than through Ask, so the handle left in cap can be checked after the
    // call.
    TW_CAPABILITY cap{ICAP_XFERMECH, 0, nullptr};
    CallRecord reset{nullptr, DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &cap};
    ASSERT_EQ(caps_.Request(reset, condition_, kGeometry), TWRC_SUCCESS);
    TW_HANDLE answered = cap.hContainer;  // the packed field is copied before comparing
    EXPECT_EQ(answered, nullptr);  // a reset of an enumeration answers no container
    ExpectCurrent(ICAP_XFERMECH, {0x04, 0x00, 0x00, 0x00, 0x00, 0x00});

    // Compared as 16-bit values, whatever the item type said.
    ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT32, 0x10001), TWRC_SUCCESS);
    // 0x10001 is cut to 1 before the list search, so whichever item equals 1 becomes current.
    ExpectCurrent(ICAP_XFERMECH, {0x04, 0x00, 0x01, 0x00, 0x00, 0x00});
}

TEST_F(CapabilitiesTest, EnumerationSetRefusesWhatIsNotInTheList) {
    // Sets BMP first so the refusals below can be shown to leave the current format alone.
    ASSERT_EQ(SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_BMP), TWRC_SUCCESS);
    struct {
        const char* what;
        TW_UINT16 cap;
        TW_UINT16 conType;
        Bytes container;
    } cases[] = {
        {"pixel type BW", ICAP_PIXELTYPE, TWON_ONEVALUE, {0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"units 2", ICAP_UNITS, TWON_ONEVALUE, {0x04, 0x00, 0x02, 0x00, 0x00, 0x00}},
        {"PICT", ICAP_IMAGEFILEFORMAT, TWON_ONEVALUE, {0x04, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {"range", ICAP_IMAGEFILEFORMAT, TWON_RANGE, {0x04, 0x00, 0x04, 0x00, 0x00, 0x00}},
        {"index past items", ICAP_IMAGEFILEFORMAT, TWON_ENUMERATION,
         {0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x04, 0x00}},
        {"count past the cap", ICAP_IMAGEFILEFORMAT, TWON_ENUMERATION,
         {0x04, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}},
        {"enumeration of int32", ICAP_IMAGEFILEFORMAT, TWON_ENUMERATION,
         {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x04, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case so every refusal must write TWCC_BADCAP itself.
        condition_ = 0;
        // The containers fail for different reasons: a value not in the list, a container type
        // SetEnumerated does not read, or an enumeration the reader does not accept.
        EXPECT_EQ(Set(c.cap, c.conType, c.container), TWRC_FAILURE);
        EXPECT_EQ(condition_, TWCC_BADCAP);
    }
    EXPECT_EQ(caps_.CurrentFileFormat(), TWFF_BMP);

    // The item at an enumeration's CurrentIndex is taken.
    ASSERT_EQ(Set(ICAP_IMAGEFILEFORMAT, TWON_ENUMERATION,
                  {0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0x04, 0x00}),
              TWRC_SUCCESS);
    // The enumeration's CurrentIndex, not its first item, decides the value that is set.
    EXPECT_EQ(caps_.CurrentFileFormat(), TWFF_JFIF);
    // The pixel type list holds only RGB, so this SET succeeds and changes nothing.
    ASSERT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), TWRC_SUCCESS);
}

TEST_F(CapabilitiesTest, OtherEnumerationMessagesSucceedWithoutAContainer) {
    // The application's own block is passed in so the test can check that these messages leave the
    // handle as it was.
    TW_HANDLE mine = AllocateBlock(4);
    TW_CAPABILITY cap{ICAP_UNITS, 0, mine};
    for (TW_UINT16 msg : {MSG_GETFIRST, MSG_GETNEXT, MSG_QUERYSUPPORT}) {
        CallRecord call{nullptr, DG_CONTROL, DAT_CAPABILITY, msg, &cap};
        condition_ = 0xEEEE;
        EXPECT_EQ(caps_.Request(call, condition_, kGeometry), TWRC_SUCCESS);
        EXPECT_EQ(condition_, TWCC_SUCCESS);
        TW_HANDLE left = cap.hContainer;
        EXPECT_EQ(left, mine);
    }
    // Still owned by the test, since Capabilities neither replaced nor freed it.
    FreeBlock(mine);
}

TEST_F(CapabilitiesTest, TransferCountIsStoredWithoutRangeCheck) {
    // 3 becomes current while the default stays -1, as the two gets below show.
    ASSERT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 3), TWRC_SUCCESS);
    Bytes got;
    ASSERT_EQ(Ask(CAP_XFERCOUNT, MSG_GETDEFAULT, &got), TWRC_SUCCESS);
    EXPECT_EQ(got, (Bytes{0x01, 0x00, 0xff, 0xff, 0xff, 0xff}));
    ASSERT_EQ(Ask(CAP_XFERCOUNT, MSG_GET, &got), TWRC_SUCCESS);
    EXPECT_EQ(got, (Bytes{0x01, 0x00, 0x03, 0x00, 0x00, 0x00}));

    // Only the low 16 bits of the first item count, whatever the container.
    ASSERT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT32, 0x7FFFFFFE), TWRC_SUCCESS);
    EXPECT_EQ(caps_.XferCount(), -2);
    // An enumeration container is also read only for its first item, giving 5.
    ASSERT_EQ(Set(CAP_XFERCOUNT, TWON_ENUMERATION, {0x04, 0x00, 0x05, 0x00, 0x00, 0x00}),
              TWRC_SUCCESS);
    EXPECT_EQ(caps_.XferCount(), 5);
    // A null container yields no value, so SET fails with TWCC_BADCAP and the count stays 5.
    TW_CAPABILITY empty{CAP_XFERCOUNT, TWON_ONEVALUE, nullptr};
    CallRecord set{nullptr, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &empty};
    EXPECT_EQ(caps_.Request(set, condition_, kGeometry), TWRC_FAILURE);
    EXPECT_EQ(condition_, TWCC_BADCAP);
    EXPECT_EQ(caps_.XferCount(), 5);

    // RESET also answers a container and puts the count back to its default of -1.
    ASSERT_EQ(Ask(CAP_XFERCOUNT, MSG_RESET, &got), TWRC_SUCCESS);
    EXPECT_EQ(caps_.XferCount(), -1);
}

// Covers an unknown id, SET or RESET on fixed and computed capabilities, SET on the supported list
// and GETFIRST on the transfer count. None of them may leave a container behind.
TEST_F(CapabilitiesTest, RefusesUnknownCapabilitiesAndMessages) {
    struct {
        TW_UINT16 cap;
        TW_UINT16 msg;
    } cases[] = {
        {0x1234, MSG_GET},           {ICAP_COMPRESSION, MSG_SET},  {ICAP_BITDEPTH, MSG_RESET},
        {CAP_SUPPORTEDCAPS, MSG_SET}, {CAP_XFERCOUNT, MSG_GETFIRST}, {ICAP_PIXELFLAVOR, MSG_SET},
        {ICAP_PHYSICALWIDTH, MSG_SET}, {ICAP_XRESOLUTION, MSG_RESET},
    };
    for (const auto& c : cases) {
        condition_ = 0;
        TW_CAPABILITY cap{c.cap, 0, nullptr};
        CallRecord call{nullptr, DG_CONTROL, DAT_CAPABILITY, c.msg, &cap};
        EXPECT_EQ(caps_.Request(call, condition_, kGeometry), TWRC_FAILURE) << c.cap;
        EXPECT_EQ(condition_, TWCC_BADCAP) << c.cap;
        TW_HANDLE left = cap.hContainer;
        // A refused request allocates nothing, so the handle stays null and nothing needs freeing.
        EXPECT_EQ(left, nullptr) << c.cap;
    }
}

TEST_F(CapabilitiesTest, ShortMemoryIsReported) {
    // With no room to allocate, building the ICAP_UNITS enumeration fails and Request reports
    // TWCC_LOWMEMORY.
    SetBlockAllocationLimit(0);
    EXPECT_EQ(Ask(ICAP_UNITS, MSG_GET), TWRC_FAILURE);
    // Restored right after the one request, so no other allocation in this or later tests runs
    // under the limit.
    SetBlockAllocationLimit(SIZE_MAX);
    EXPECT_EQ(condition_, TWCC_LOWMEMORY);
}

}  // namespace
