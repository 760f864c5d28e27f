#include "twain/session.h"

#include "twain/twain_test_fixture.h"

namespace {

using SessionTest = SourceFixture;
using Calls = std::vector<std::string>;

TEST_F(SessionTest, IdentityBeforeAndAfterOpen) {
    alignas(4) TW_IDENTITY out{};
    ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &out), TWRC_SUCCESS);
    EXPECT_EQ(out.Id, 0u);
    EXPECT_EQ(out.Version.MajorNum, 1);
    EXPECT_EQ(out.Version.MinorNum, 0);
    EXPECT_EQ(out.Version.Language, TWLG_USA);
    EXPECT_EQ(out.Version.Country, TWCY_USA);
    EXPECT_STREQ(out.Version.Info, "3.1");
    EXPECT_EQ(out.ProtocolMajor, 1);
    EXPECT_EQ(out.ProtocolMinor, 6);
    TW_UINT32 groups = out.SupportedGroups;  // at an odd offset: copied before comparing
    EXPECT_EQ(groups, 3u);
    EXPECT_STREQ(out.Manufacturer, "VARNO");
    EXPECT_STREQ(out.ProductFamily, "VARNO Digital Cameras");
    EXPECT_STREQ(out.ProductName, "VARNO Digital Camera v3.1");

    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(State(), kStateOpen);
    ASSERT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &out), TWRC_SUCCESS);
    EXPECT_EQ(out.Id, 42u);
    EXPECT_STREQ(out.ProductName, "VARNO Digital Camera v3.1");
}

TEST_F(SessionTest, IdentityTextsAreCutToTheirField) {
    TW_IDENTITY identity = MakeSourceIdentity("", "", "", std::string(40, 'x'));
    EXPECT_EQ(std::string(identity.ProductName), std::string(33, 'x'));
    EXPECT_EQ(identity.ProductName[33], '\0');
}

TEST_F(SessionTest, SecondOpenIsASequenceError) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(Open(), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    EXPECT_EQ(State(), kStateOpen);
}

TEST_F(SessionTest, SessionHeldElsewhereRefusesOpen) {
    SessionLock elsewhere(lockPath_);
    ASSERT_TRUE(elsewhere.TryAcquire());
    EXPECT_EQ(Open(), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_MAXCONNECTIONS);
    EXPECT_EQ(State(), kStateLoaded);
    elsewhere.Release();
    EXPECT_EQ(Open(), TWRC_SUCCESS);
    // While this session is open nobody else gets one.
    EXPECT_FALSE(elsewhere.TryAcquire());
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    EXPECT_TRUE(elsewhere.TryAcquire());
}

TEST_F(SessionTest, FullSessionDrivesTheWindowSide) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
    EXPECT_EQ(State(), kStateEnabled);
    EXPECT_TRUE(host_.frame);
    EXPECT_TRUE(host_.visible);
    EXPECT_EQ(host_.owner, &parent_);
    EXPECT_EQ(host_.dialogsAlive, 1);

    EXPECT_EQ(Enable(TWTRUE), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);

    ASSERT_EQ(Disable(TWTRUE), TWRC_SUCCESS);
    EXPECT_EQ(State(), kStateOpen);
    EXPECT_TRUE(host_.visible);  // ShowUI TRUE leaves the window as it is
    EXPECT_EQ(host_.dialogsAlive, 1);
    EXPECT_EQ(Disable(TWTRUE), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);

    // A second enable replaces the window that the disable left.
    ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
    ASSERT_EQ(Disable(TWFALSE), TWRC_SUCCESS);
    EXPECT_FALSE(host_.visible);
    EXPECT_TRUE(host_.frame);

    ASSERT_EQ(Close(), TWRC_SUCCESS);
    EXPECT_EQ(State(), kStateLoaded);
    EXPECT_FALSE(host_.frame);
    EXPECT_EQ(host_.dialogsAlive, 0);
    EXPECT_EQ(host_.calls, (Calls{"Destroy", "Create", "Show", "Destroy", "Create", "Show",
                                  "Hide", "Destroy"}));
    EXPECT_EQ(Close(), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
}

TEST_F(SessionTest, CloseFromEnabledDestroysTheWindows) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    EXPECT_FALSE(host_.frame);
    EXPECT_EQ(host_.dialogsAlive, 0);
    // The next session starts afresh.
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
    EXPECT_EQ(host_.dialogsAlive, 1);
}

TEST_F(SessionTest, EnableWithoutUserInterfaceIsRefused) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(Enable(TWFALSE), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_NODS);
    EXPECT_EQ(State(), kStateOpen);
    EXPECT_FALSE(host_.frame);
    EXPECT_EQ(host_.dialogsAlive, 0);
    TW_EVENT event{&gDialogEvent, 0x1234};
    EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
}

TEST_F(SessionTest, WindowThatCannotBeMadeMeansNoSource) {
    host_.createSucceeds = false;
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(Enable(TWTRUE), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_NODS);
    EXPECT_EQ(State(), kStateOpen);
    EXPECT_EQ(host_.dialogsAlive, 0);
    EXPECT_EQ(host_.calls, (Calls{"Destroy", "Create", "Destroy", "Destroy"}));
}

TEST_F(SessionTest, HiddenDialogThatCannotBeMadeIsLowMemory) {
    host_.dialogSucceeds = false;
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(Enable(TWTRUE), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_LOWMEMORY);
    EXPECT_EQ(State(), kStateOpen);
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(SessionTest, PictureItIsRecognisedWithoutRegardToCase) {
    struct {
        const char* name;
        bool pictureIt;
    } cases[] = {{"Picture It!", true}, {"PICTURE it!", true}, {"Picture It", false},
                 {"Picture It! 2", false}, {"Tester", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(app_.ProductName, c.name);
        ASSERT_EQ(Open(), TWRC_SUCCESS);
        ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
        EXPECT_EQ(host_.pictureIt, c.pictureIt);
        ASSERT_EQ(Close(), TWRC_SUCCESS);
    }
    // A name that fills its field without a terminator is read within the field.
    std::memset(app_.ProductName, 'P', sizeof app_.ProductName);
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
    EXPECT_FALSE(host_.pictureIt);
}

TEST_F(SessionTest, CapabilityValuesOutliveTheSession) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, nullptr};
    cap.hContainer = AllocateBlock(sizeof(TW_ONEVALUE));
    auto* value = static_cast<TW_ONEVALUE*>(cap.hContainer);
    value->ItemType = TWTY_INT16;
    value->Item = 3;
    ASSERT_EQ(Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap), TWRC_SUCCESS);
    FreeBlock(cap.hContainer);
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    EXPECT_EQ(source_.Caps().XferCount(), 3);
}

}  // namespace
