// The source as an application meets it: the real library loaded into this process.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/loaded_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test gets its own LoadedSource and an application identity with Id 11; every Call sends
// that identity as the origin.
class DsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(source_.Loaded());
        app_.Id = 11;
        std::strcpy(app_.ProductName, "ds_library_test");
    }
    // Closes and resets whether or not the test opened anything, so the close result is ignored.
    void TearDown() override {
        // The library may stay loaded between tests: leave it as it was found.
        TW_IDENTITY unused{};
        Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused);
        for (TW_UINT16 cap : {CAP_XFERCOUNT, ICAP_UNITS, ICAP_XFERMECH, ICAP_IMAGEFILEFORMAT}) {
            TW_CAPABILITY reset{cap, 0, nullptr};
            Call(DG_CONTROL, DAT_CAPABILITY, MSG_RESET, &reset);
            // Frees whatever container the reset handed back; freeing a null pointer does nothing.
            std::free(reset.hContainer);
        }
    }

    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
        return source_.Call(&app_, dg, dat, msg, data);
    }
    TW_UINT16 Status() {
        // Reading the status also clears it: in DispatchRules a second read after a failure
        // returns success.
        TW_STATUS status{};
        EXPECT_EQ(Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
        return status.ConditionCode;
    }
    TW_UINT16 Open() {
        TW_IDENTITY identity{};
        EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity), TWRC_SUCCESS);
        // After the open, the source reports this Id as its own, as
        // IdentityComesFromTheStringTable checks.
        identity.Id = 77;
        return Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity);
    }
    TW_UINT16 UserInterface(TW_UINT16 msg, TW_BOOL showUI) {
        TW_USERINTERFACE ui{showUI, TWFALSE, nullptr};
        return Call(DG_CONTROL, DAT_USERINTERFACE, msg, &ui);
    }
    // Returns the container the application receives, released as applications do.
    Bytes Capability(TW_UINT16 capId, TW_UINT16 msg, TW_UINT16 expectedConType) {
        // Starts with no container type and a null container; the source fills in both.
        TW_CAPABILITY cap{capId, 0, nullptr};
        EXPECT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, msg, &cap), TWRC_SUCCESS);
        EXPECT_EQ(cap.ConType, expectedConType);
        if (!cap.hContainer) return {};
        auto* p = static_cast<uint8_t*>(cap.hContainer);
        // Copies the whole usable size of the allocation, which can exceed what the source wrote;
        // the comparisons therefore use Head.
        Bytes bytes(p, p + malloc_usable_size(p));
        std::free(cap.hContainer);
        return bytes;
    }
    TW_UINT16 SetOne(TW_UINT16 capId, TW_UINT16 itemType, TW_UINT32 value) {
        // Zeroed with calloc so the unused bytes are defined. The container is freed right after
        // the call, so the source must copy the value.
        auto* one = static_cast<TW_ONEVALUE*>(std::calloc(1, sizeof(TW_ONEVALUE)));
        one->ItemType = itemType;
        one->Item = value;
        TW_CAPABILITY cap{capId, TWON_ONEVALUE, one};
        TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        std::free(one);
        return rc;
    }

    LoadedSource source_;
    TW_IDENTITY app_{};
};

// The first bytes of a block: the allocator may round the block up.
Bytes Head(const Bytes& bytes, size_t n) {
    // The min keeps a short block safe. A 4-byte block asked for 6 returns 4 bytes, which fails
    // the comparison instead of reading past the end.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size())));
}

TEST_F(DsLibraryTest, IdentityComesFromTheStringTable) {
    alignas(4) TW_IDENTITY identity{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity), TWRC_SUCCESS);
    // Before an open the Id is zero; after Open it is the 77 that Open set.
    EXPECT_EQ(identity.Id, 0u);
    EXPECT_STREQ(identity.Version.Info, "3.1");
    EXPECT_STREQ(identity.Manufacturer, "VARNO");
    EXPECT_STREQ(identity.ProductFamily, "VARNO Digital Cameras");
    EXPECT_STREQ(identity.ProductName, "VARNO Digital Camera v3.1");
    EXPECT_EQ(identity.ProtocolMajor, 1);
    EXPECT_EQ(identity.ProtocolMinor, 6);
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &identity), TWRC_SUCCESS);
    EXPECT_EQ(identity.Id, 77u);
}

TEST_F(DsLibraryTest, DispatchRules) {
    TW_UINT8 data[1024] = {};
    // An unknown data group fails with bad protocol, and the next status read returns success
    // again.
    EXPECT_EQ(Call(3, DAT_CAPABILITY, MSG_GET, data), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADPROTOCOL);
    EXPECT_EQ(Status(), TWCC_SUCCESS);
    EXPECT_EQ(Call(DG_CONTROL, DAT_PARENT, MSG_GET, data), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADPROTOCOL);
    EXPECT_EQ(Call(DG_IMAGE, DAT_CIECOLOR, MSG_GET, data), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADCAP);
    // The same call is a sequence error before an open and bad protocol after it.
    EXPECT_EQ(Call(DG_CONTROL, DAT_XFERGROUP, MSG_SET, data), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);

    // An event the source does not own comes back as not its event, with the message left
    // untouched.
    TW_EVENT event{data, 0x55};
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    EXPECT_EQ(event.TWMessage, 0x55);

    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(Call(DG_CONTROL, DAT_XFERGROUP, MSG_SET, data), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADPROTOCOL);
    TW_IDENTITY other{};
    other.Id = 12;
    // A second application identity is refused both a query and a close; the next line shows the
    // session stayed open.
    EXPECT_EQ(source_.Call(&other, DG_CONTROL, DAT_IDENTITY, MSG_GET, data), TWRC_FAILURE);
    EXPECT_EQ(source_.Call(&other, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, data), TWRC_FAILURE);
    EXPECT_EQ(Open(), TWRC_FAILURE);  // still open: the foreign close did nothing
    EXPECT_EQ(Status(), TWCC_SEQERROR);
}

// A display number that no X server has taken: neither its socket nor its lock file exists.
std::string UnusedDisplay() {
    // Tries numbers 90 to 199 and returns an empty string if all are taken; the caller asserts it
    // found one.
    for (int n = 90; n < 200; ++n) {
        std::string number = std::to_string(n);
        if (access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0 &&
            access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0)
            return ":" + number;
    }
    return {};
}

TEST_F(DsLibraryTest, WithoutAWindowTheSourceCannotBeEnabled) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    for (TW_BOOL showUI : {TWTRUE, TWFALSE}) {
        EXPECT_EQ(UserInterface(MSG_ENABLEDS, showUI), TWRC_FAILURE);
        EXPECT_EQ(Status(), TWCC_NODS);
    }
    // A display named but not there fails the same way; the application lives on.
    std::string display = UnusedDisplay();
    ASSERT_FALSE(display.empty());
    // DISPLAY is set only around this one enable and unset afterwards, so later tests do not
    // inherit it.
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(UserInterface(MSG_ENABLEDS, TWTRUE), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_NODS);
    unsetenv("DISPLAY");
    // Still open, not enabled.
    EXPECT_EQ(UserInterface(MSG_DISABLEDS, TWTRUE), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    TW_EVENT event{nullptr, 0x55};
    EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    TW_IDENTITY unused{};
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused), TWRC_SUCCESS);
}

TEST_F(DsLibraryTest, CapabilityContainersAsTheApplicationReceivesThem) {
    EXPECT_EQ(Head(Capability(ICAP_UNITS, MSG_GET, TWON_ENUMERATION), 21),
              (Bytes{0x04, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00}));
    EXPECT_EQ(Head(Capability(CAP_XFERCOUNT, MSG_GET, TWON_ONEVALUE), 6),
              (Bytes{0x01, 0x00, 0xff, 0xff, 0xff, 0xff}));
    Bytes supported = Capability(CAP_SUPPORTEDCAPS, MSG_GET, TWON_ARRAY);
    // Only the size and one leading byte are checked, as the list can be longer.
    ASSERT_GE(supported.size(), 40u);
    EXPECT_EQ(supported[2], 17);

    // Width and resolution are then reported in centimetres. TearDown resets the units so other
    // tests see the default.
    ASSERT_EQ(SetOne(ICAP_UNITS, TWTY_UINT16, TWUN_CENTIMETERS), TWRC_SUCCESS);
    EXPECT_EQ(Head(Capability(ICAP_PHYSICALWIDTH, MSG_GET, TWON_ONEVALUE), 6),
              (Bytes{0x07, 0x00, 0x0a, 0x00, 0xf6, 0x28}));  // 10 + 10486/65536
    EXPECT_EQ(Head(Capability(ICAP_XRESOLUTION, MSG_GET, TWON_ONEVALUE), 6),
              (Bytes{0x07, 0x00, 0x64, 0x00, 0x93, 0xc9}));  // 100 + 51603/65536

    // Black and white is refused with a bad capability status, while RGB is accepted.
    EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADCAP);
    EXPECT_EQ(SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), TWRC_SUCCESS);
    ASSERT_EQ(SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_SUCCESS);
    EXPECT_EQ(Head(Capability(ICAP_XFERMECH, MSG_GETCURRENT, TWON_ONEVALUE), 6),
              (Bytes{0x04, 0x00, 0x02, 0x00, 0x00, 0x00}));
}

TEST_F(DsLibraryTest, CapabilityValuesSurviveTheSession) {
    // A transfer count set in one session is still current after a close and reopen, while its
    // default is unchanged. TearDown resets it afterwards.
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(SetOne(CAP_XFERCOUNT, TWTY_INT16, 3), TWRC_SUCCESS);
    TW_IDENTITY unused{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &unused), TWRC_SUCCESS);
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(Head(Capability(CAP_XFERCOUNT, MSG_GET, TWON_ONEVALUE), 6),
              (Bytes{0x01, 0x00, 0x03, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Head(Capability(CAP_XFERCOUNT, MSG_GETDEFAULT, TWON_ONEVALUE), 6),
              (Bytes{0x01, 0x00, 0xff, 0xff, 0xff, 0xff}));
}

}  // namespace
