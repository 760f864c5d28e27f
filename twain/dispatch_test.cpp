/*
 * Drives Entry through the SourceFixture helpers (Open, Enable, Close, Call, Status and State). It
 * checks that foreign callers are turned away during a session, how events pass through, that the
 * condition code is read once, a parameterised table of refusals with their codes, the transfer
 * group answer, and that null data is refused. Status() reads DAT_STATUS, so it also clears the
 * code it returns.
 */
#include "twain/dispatch.h"

#include "twain/twain_test_fixture.h"

namespace {

using DispatchTest = SourceFixture;

// While a session is open, both a caller with another Id and a null origin must fail for every
// message tried.
TEST_F(DispatchTest, ForeignCallerFailsAndChangesNothing) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    TW_IDENTITY other{};
    other.Id = 99;
    alignas(4) TW_IDENTITY out{};
    // Answering with the message number made MSG_SET (6) read as TWRC_XFERDONE.
    for (TW_UINT16 msg : {MSG_GET, MSG_SET, MSG_CLOSEDS}) {
        EXPECT_EQ(dispatcher_->Entry(&other, DG_CONTROL, DAT_IDENTITY, msg, &out), TWRC_FAILURE)
            << msg;
        EXPECT_EQ(dispatcher_->Entry(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &out), TWRC_FAILURE)
            << msg;
    }
    // Out.Id staying zero shows that no refused DAT_IDENTITY call wrote into the record.
    EXPECT_EQ(out.Id, 0u);
    EXPECT_EQ(State(), kStateOpen);
    // Before any session anyone may call.
    ASSERT_EQ(Close(), TWRC_SUCCESS);
    // Once closed, the session no longer filters by origin, so the same foreign identity succeeds.
    EXPECT_EQ(dispatcher_->Entry(&other, DG_CONTROL, DAT_IDENTITY, MSG_GET, &out), TWRC_SUCCESS);
}

TEST_F(DispatchTest, EventsPassThroughUntilTheHiddenDialogExists) {
    // A failing call first, to show that events leave the condition code alone.
    EXPECT_EQ(Call(3, DAT_STATUS, MSG_GET, nullptr), TWRC_FAILURE);
    TW_EVENT event{&gDialogEvent, 0x1234};
    EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    EXPECT_EQ(event.TWMessage, 0x1234);
    EXPECT_EQ(Status(), TWCC_BADPROTOCOL);

    ASSERT_EQ(Open(), TWRC_SUCCESS);
    ASSERT_EQ(Enable(TWTRUE), TWRC_SUCCESS);
    // Any DG/DAT pair carries an event.
    EXPECT_EQ(Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_PROCESSEVENT, &event), TWRC_DSEVENT);
    EXPECT_EQ(event.TWMessage, MSG_NULL);
    TW_EVENT foreign{&parent_, 0x1234};
    EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &foreign), TWRC_NOTDSEVENT);
    EXPECT_EQ(foreign.TWMessage, 0x1234);
    EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, nullptr), TWRC_NOTDSEVENT);

    ASSERT_EQ(Close(), TWRC_SUCCESS);
    event.TWMessage = 0x1234;
    // Closing removes the dialog, so the same event is passed through again with its message
    // unchanged.
    EXPECT_EQ(Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event), TWRC_NOTDSEVENT);
    EXPECT_EQ(event.TWMessage, 0x1234);
}

// The first Status() reads the refusal's code and clears it, so the second read sees TWCC_SUCCESS.
TEST_F(DispatchTest, StatusIsReadOnceThenCleared) {
    EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, nullptr), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    EXPECT_EQ(Status(), TWCC_SUCCESS);
    // Any other call clears it too.
    EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, nullptr), TWRC_FAILURE);
    TW_IDENTITY out{};
    // A successful call other than DAT_STATUS clears a pending code without it being read.
    EXPECT_EQ(Call(DG_CONTROL, DAT_IDENTITY, MSG_GET, &out), TWRC_SUCCESS);
    EXPECT_EQ(Status(), TWCC_SUCCESS);
    // A refused DAT_STATUS keeps what was there.
    EXPECT_EQ(Call(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, nullptr), TWRC_FAILURE);
    TW_STATUS status{};
    // This refused DAT_STATUS records its own TWCC_BADPROTOCOL, replacing the TWCC_SEQERROR from
    // the line before.
    EXPECT_EQ(Call(DG_CONTROL, DAT_STATUS, MSG_SET, &status), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_BADPROTOCOL);
}

// One refusal to check. Name labels the generated test, open says whether to open a session first,
// and condition is the expected status code.
struct RefusalCase {
    const char* name;
    bool open;
    TW_UINT32 dg;
    TW_UINT16 dat;
    TW_UINT16 msg;
    TW_UINT16 condition;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class DispatchRefusalTest : public SourceFixture,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DispatchRefusalTest, RefusesWithConditionCode) {
    const RefusalCase& c = GetParam();
    if (c.open) {
        ASSERT_EQ(Open(), TWRC_SUCCESS);
    }
    int32_t before = State();
    // A zeroed, non-null buffer, so no handler refuses for missing data and each case shows only
    // the refusal it is named for.
    unsigned char data[2048] = {};
    EXPECT_EQ(Call(c.dg, c.dat, c.msg, data), TWRC_FAILURE);
    EXPECT_EQ(Status(), c.condition);
    // A refusal must never move the session's state.
    EXPECT_EQ(State(), before);
}

// The groups of cases below show the two orderings. Handlers using Admit test the state before the
// message. DAT_IDENTITY, DAT_USERINTERFACE and DAT_PENDINGXFERS test the message first, because
// their allowed states depend on it.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, DispatchRefusalTest,
    ::testing::Values(
        RefusalCase{"UnknownGroup", false, 3, DAT_IDENTITY, MSG_GET, TWCC_BADPROTOCOL},
        RefusalCase{"GroupZero", true, 0, DAT_CAPABILITY, MSG_GET, TWCC_BADPROTOCOL},
        RefusalCase{"UnknownControlDat", true, DG_CONTROL, DAT_PARENT, MSG_GET,
                    TWCC_BADPROTOCOL},
        RefusalCase{"ImageDatInControl", true, DG_CONTROL, DAT_IMAGELAYOUT, MSG_GET,
                    TWCC_BADPROTOCOL},
        RefusalCase{"ControlDatInImage", true, DG_IMAGE, DAT_IDENTITY, MSG_GET,
                    TWCC_BADPROTOCOL},
        RefusalCase{"CieColorBeforeOpen", false, DG_IMAGE, DAT_CIECOLOR, MSG_GET, TWCC_BADCAP},
        RefusalCase{"GrayResponse", true, DG_IMAGE, DAT_GRAYRESPONSE, MSG_SET, TWCC_BADCAP},
        RefusalCase{"RgbResponse", true, DG_IMAGE, DAT_RGBRESPONSE, MSG_RESET, TWCC_BADCAP},
        RefusalCase{"JpegCompression", true, DG_IMAGE, DAT_JPEGCOMPRESSION, MSG_GET,
                    TWCC_BADCAP},
        // State before message for the handlers whose state does not depend on it.
        RefusalCase{"XferGroupWrongStateAndMsg", false, DG_CONTROL, DAT_XFERGROUP, MSG_SET,
                    TWCC_SEQERROR},
        RefusalCase{"XferGroupSet", true, DG_CONTROL, DAT_XFERGROUP, MSG_SET, TWCC_BADPROTOCOL},
        RefusalCase{"SetupMemBeforeOpen", false, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET,
                    TWCC_SEQERROR},
        RefusalCase{"SetupMemSet", true, DG_CONTROL, DAT_SETUPMEMXFER, MSG_SET,
                    TWCC_BADPROTOCOL},
        RefusalCase{"SetupFileReset", true, DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET,
                    TWCC_BADPROTOCOL},
        RefusalCase{"SetupFileBeforeOpen", false, DG_CONTROL, DAT_SETUPFILEXFER, MSG_RESET,
                    TWCC_SEQERROR},
        // Message before state where the state depends on the message.
        RefusalCase{"IdentityUnknownMsg", false, DG_CONTROL, DAT_IDENTITY, MSG_SET,
                    TWCC_BADPROTOCOL},
        RefusalCase{"UserInterfaceUnknownMsg", false, DG_CONTROL, DAT_USERINTERFACE, MSG_GET,
                    TWCC_BADPROTOCOL},
        RefusalCase{"PendingUnknownMsg", false, DG_CONTROL, DAT_PENDINGXFERS, MSG_SET,
                    TWCC_BADPROTOCOL},
        RefusalCase{"PendingGetBeforeOpen", false, DG_CONTROL, DAT_PENDINGXFERS, MSG_GET,
                    TWCC_SEQERROR},
        RefusalCase{"EndXferWithoutTransfer", true, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER,
                    TWCC_SEQERROR},
        RefusalCase{"ResetWithoutTransfer", true, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET,
                    TWCC_SEQERROR},
        RefusalCase{"LayoutUnknownMsg", false, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETFIRST,
                    TWCC_BADPROTOCOL},
        RefusalCase{"LayoutSet", false, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, TWCC_BADCAP},
        RefusalCase{"LayoutGetCurrent", true, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GETCURRENT,
                    TWCC_BADCAP}),
    [](const auto& info) { return std::string(info.param.name); });

// Before Open the state check fails first.
TEST_F(DispatchTest, XferGroupAnswersTheImageGroup) {
    TW_UINT32 group = 0;
    EXPECT_EQ(Call(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    for (TW_UINT16 msg : {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_RESET}) {
        group = 0;
        EXPECT_EQ(Call(DG_CONTROL, DAT_XFERGROUP, msg, &group), TWRC_SUCCESS);
        EXPECT_EQ(group, DG_IMAGE);
    }
    // The state is set directly to reach transferring, which kSetupStates leaves out. It is put
    // back to open so the fixture's teardown sees an ordinary session.
    session_->state = kStateTransferring;
    EXPECT_EQ(Call(DG_CONTROL, DAT_XFERGROUP, MSG_GET, &group), TWRC_FAILURE);
    EXPECT_EQ(Status(), TWCC_SEQERROR);
    session_->state = kStateOpen;
}

// Each DAT refuses a null data pointer with its condition code. DAT_CAPABILITY reports TWCC_BADCAP
// from the source instead of TWCC_BADVALUE.
TEST_F(DispatchTest, MissingDataIsRefusedNotTouched) {
    ASSERT_EQ(Open(), TWRC_SUCCESS);
    struct {
        TW_UINT32 dg;
        TW_UINT16 dat;
        TW_UINT16 msg;
        TW_UINT16 condition;
    } cases[] = {
        {DG_CONTROL, DAT_IDENTITY, MSG_GET, TWCC_BADVALUE},
        {DG_CONTROL, DAT_STATUS, MSG_GET, TWCC_BADVALUE},
        {DG_CONTROL, DAT_XFERGROUP, MSG_GET, TWCC_BADVALUE},
        {DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, TWCC_BADVALUE},
        {DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, TWCC_BADVALUE},
        {DG_CONTROL, DAT_PENDINGXFERS, MSG_GET, TWCC_BADVALUE},
        {DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, TWCC_BADVALUE},
        {DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, TWCC_BADVALUE},
        {DG_CONTROL, DAT_CAPABILITY, MSG_GET, TWCC_BADCAP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "DAT " << c.dat << " MSG " << c.msg);
        EXPECT_EQ(Call(c.dg, c.dat, c.msg, nullptr), TWRC_FAILURE);
        EXPECT_EQ(Status(), c.condition);
    }
    EXPECT_EQ(State(), kStateOpen);
}

}  // namespace
