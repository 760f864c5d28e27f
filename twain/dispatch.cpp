/*
 * Routes every call into the source. Entry turns away callers other than the open session's
 * application, answers MSG_PROCESSEVENT before anything else, and clears the condition code for
 * every call except DAT_STATUS. It then finds the DAT in the table for its group and calls that
 * member. Handlers check the message and the state, either through Admit or inline. On refusal
 * they record a code with session_.Fail and return its result; otherwise they pass the call and
 * the session's condition code to the source, which may set it. The condition code lives in the
 * session, and Status hands it out once.
 */
#include "twain/dispatch.h"

#include <algorithm>
#include <iterator>

namespace {

// A linear search through the small list of allowed messages.
bool OneOf(TW_UINT16 msg, std::initializer_list<TW_UINT16> msgs) {
    return std::find(msgs.begin(), msgs.end(), msg) != msgs.end();
}

// The states a setup or palette query is allowed in: every state from open through transfer-ready,
// but not transferring.
constexpr std::initializer_list<int32_t> kSetupStates = {kStateOpen, kStateEnabled,
                                                         kStateXferReady};

}  // namespace

// The DAT is looked up only in its own group's table, so a DAT sent with the other group is
// refused with TWCC_BADPROTOCOL.
const TwainDispatcher::Route TwainDispatcher::kControlRoutes[] = {
    {DAT_IDENTITY, &TwainDispatcher::Identity},
    {DAT_USERINTERFACE, &TwainDispatcher::UserInterface},
    {DAT_CAPABILITY, &TwainDispatcher::Capability},
    {DAT_STATUS, &TwainDispatcher::Status},
    {DAT_PENDINGXFERS, &TwainDispatcher::PendingXfers},
    {DAT_SETUPMEMXFER, &TwainDispatcher::SetupMemXfer},
    {DAT_SETUPFILEXFER, &TwainDispatcher::SetupFileXfer},
    {DAT_XFERGROUP, &TwainDispatcher::XferGroup},
};

const TwainDispatcher::Route TwainDispatcher::kImageRoutes[] = {
    {DAT_IMAGEINFO, &TwainDispatcher::ImageInfo},
    {DAT_IMAGELAYOUT, &TwainDispatcher::ImageLayout},
    {DAT_IMAGEMEMXFER, &TwainDispatcher::ImageMemXfer},
    {DAT_IMAGENATIVEXFER, &TwainDispatcher::ImageNativeXfer},
    {DAT_IMAGEFILEXFER, &TwainDispatcher::ImageFileXfer},
    {DAT_PALETTE8, &TwainDispatcher::Palette8},
    {DAT_GRAYRESPONSE, &TwainDispatcher::GrayResponse},
    {DAT_RGBRESPONSE, &TwainDispatcher::RgbResponse},
    {DAT_CIECOLOR, &TwainDispatcher::CieColor},
    {DAT_JPEGCOMPRESSION, &TwainDispatcher::JpegCompression},
};

TwainDispatcher::TwainDispatcher(TwainSession& session, NPDataSource& source)
    : session_(session), source_(source) {}

TW_UINT16 TwainDispatcher::Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat,
                                 TW_UINT16 msg, TW_MEMREF data) {
    // While a session is open, the source answers nobody else.
    if (session_.IsOpen() && (!origin || origin->Id != session_.appIdentity.Id)) return msg;
    // Events are recognised with any DG and DAT and before the condition code is cleared, so
    // passing events never hides the previous call's code.
    if (msg == MSG_PROCESSEVENT) return ProcessEvent(data);
    // DAT_STATUS is left out so that it can report the code set by the call before it.
    if (!(dg == DG_CONTROL && dat == DAT_STATUS)) session_.conditionCode = TWCC_SUCCESS;

    CallRecord call{origin, dg, dat, msg, data};
    switch (dg) {
        case DG_CONTROL:
            return Lookup(kControlRoutes, call);
        case DG_IMAGE:
            return Lookup(kImageRoutes, call);
        default:
            // Any group other than control and image, including zero, fails before any table is
            // searched.
            return session_.Fail(TWCC_BADPROTOCOL);
    }
}

// A null event, no hidden dialog (before the source is enabled or after it is closed), or an event
// the dialog declines all return TWRC_NOTDSEVENT with TWMessage untouched. Only a claimed event
// has its message set to MSG_NULL.
TW_UINT16 TwainDispatcher::ProcessEvent(TW_MEMREF data) {
    auto* event = static_cast<TW_EVENT*>(data);
    HiddenHandlerDialog* dialog = session_.EventDialog();
    if (!event || !dialog || !dialog->IsDialogMessage(event->pEvent)) return TWRC_NOTDSEVENT;
    event->TWMessage = MSG_NULL;
    return TWRC_DSEVENT;
}

// Matches on DAT alone and calls the matching handler through its member pointer.
TW_UINT16 TwainDispatcher::Lookup(std::span<const Route> routes, const CallRecord& call) {
    for (const Route& route : routes) {
        if (route.dat == call.dat) return (this->*route.handler)(call);
    }
    return session_.Fail(TWCC_BADPROTOCOL);
}

// The state is tested before the message, so a call that is wrong on both counts reports
// TWCC_SEQERROR, not TWCC_BADPROTOCOL.
bool TwainDispatcher::Admit(std::initializer_list<int32_t> states,
                            std::initializer_list<TW_UINT16> msgs, const CallRecord& call) {
    if (!session_.InState(states)) {
        session_.Fail(TWCC_SEQERROR);
        return false;
    }
    if (!OneOf(call.msg, msgs)) {
        session_.Fail(TWCC_BADPROTOCOL);
        return false;
    }
    return true;
}

TW_UINT16 TwainDispatcher::Identity(const CallRecord& call) { return session_.Identity(call); }

TW_UINT16 TwainDispatcher::UserInterface(const CallRecord& call) {
    return session_.UserInterface(call);
}

// The condition code is passed by reference so the source can set it on its own refusals.
TW_UINT16 TwainDispatcher::Capability(const CallRecord& call) {
    return source_.CapabilityRequest(call, session_.conditionCode);
}

// A message other than MSG_GET is refused and sets TWCC_BADPROTOCOL. A null record is refused with
// TWCC_BADVALUE.
TW_UINT16 TwainDispatcher::Status(const CallRecord& call) {
    if (call.msg != MSG_GET) return session_.Fail(TWCC_BADPROTOCOL);
    auto* status = static_cast<TW_STATUS*>(call.data);
    if (!status) return session_.Fail(TWCC_BADVALUE);
    status->ConditionCode = session_.conditionCode;
    status->Reserved = 0;
    // Cleared after it is copied out, so a second read returns TWCC_SUCCESS.
    session_.conditionCode = TWCC_SUCCESS;
    return TWRC_SUCCESS;
}

// The message decides which states are allowed, so an unknown message fails with TWCC_BADPROTOCOL
// whatever the state.
TW_UINT16 TwainDispatcher::PendingXfers(const CallRecord& call) {
    // The state each message needs is tested after the message itself.
    switch (call.msg) {
        case MSG_GET:
            if (!session_.InState({kStateOpen, kStateEnabled, kStateXferReady,
                                   kStateTransferring})) {
                return session_.Fail(TWCC_SEQERROR);
            }
            break;
        case MSG_ENDXFER:
        case MSG_RESET:
            if (!session_.InState({kStateXferReady, kStateTransferring})) {
                return session_.Fail(TWCC_SEQERROR);
            }
            break;
        default:
            return session_.Fail(TWCC_BADPROTOCOL);
    }
    TW_UINT16 result = source_.PendingXfers(call, session_.conditionCode);
    // MSG_GET only reads the pending count and never moves the state.
    if (call.msg == MSG_GET) return result;
    // Ending a picture leaves the session ready for the next one, or back at 500 after the
    // last, a reset or a failure.
    auto* pending = static_cast<TW_PENDINGXFERS*>(call.data);
    // A failed call, MSG_RESET, a null record or a count of zero all return the session to the
    // enabled state, and the count is forced to zero when there is a record. A positive count
    // returns it to transfer-ready.
    if (result != TWRC_SUCCESS || call.msg == MSG_RESET || !pending || pending->Count == 0) {
        if (pending) pending->Count = 0;
        session_.state = kStateEnabled;
    } else {
        session_.state = kStateXferReady;
    }
    return result;
}

TW_UINT16 TwainDispatcher::SetupMemXfer(const CallRecord& call) {
    if (!Admit(kSetupStates, {MSG_GET}, call)) return TWRC_FAILURE;
    return source_.SetupMemXfer(call, session_.conditionCode);
}

TW_UINT16 TwainDispatcher::SetupFileXfer(const CallRecord& call) {
    if (!Admit(kSetupStates, {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_SET}, call)) {
        return TWRC_FAILURE;
    }
    return source_.SetupFileXfer(call, session_.conditionCode);
}

// The answer is always DG_IMAGE, for any of the four accepted messages.
TW_UINT16 TwainDispatcher::XferGroup(const CallRecord& call) {
    if (!Admit(kSetupStates, {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_RESET}, call)) {
        return TWRC_FAILURE;
    }
    auto* group = static_cast<TW_UINT32*>(call.data);
    if (!group) return session_.Fail(TWCC_BADVALUE);
    *group = DG_IMAGE;
    return TWRC_SUCCESS;
}

TW_UINT16 TwainDispatcher::ImageInfo(const CallRecord& call) {
    if (!Admit({kStateXferReady}, {MSG_GET}, call)) return TWRC_FAILURE;
    return source_.ImageInfo(call, session_.conditionCode);
}

// Only the message is checked here; any state rule is left to the source.
TW_UINT16 TwainDispatcher::ImageMemXfer(const CallRecord& call) {
    if (call.msg != MSG_GET) return session_.Fail(TWCC_BADPROTOCOL);
    return source_.ImageMemXfer(call, session_.conditionCode);
}

TW_UINT16 TwainDispatcher::ImageNativeXfer(const CallRecord& call) {
    if (!Admit({kStateXferReady, kStateTransferring}, {MSG_GET}, call)) return TWRC_FAILURE;
    return source_.ImageNativeXfer(call, session_.conditionCode);
}

// As with memory transfers, the state is not tested here.
TW_UINT16 TwainDispatcher::ImageFileXfer(const CallRecord& call) {
    if (call.msg != MSG_GET) return session_.Fail(TWCC_BADPROTOCOL);
    return source_.ImageFileXfer(call, session_.conditionCode);
}

TW_UINT16 TwainDispatcher::Palette8(const CallRecord& call) {
    if (!Admit(kSetupStates, {MSG_GET}, call)) return TWRC_FAILURE;
    return source_.Palette8(call, session_.conditionCode);
}

// Every state is accepted; the source answers the five layout messages.
TW_UINT16 TwainDispatcher::ImageLayout(const CallRecord& call) {
    if (!OneOf(call.msg, {MSG_GET, MSG_GETCURRENT, MSG_GETDEFAULT, MSG_SET, MSG_RESET})) {
        return session_.Fail(TWCC_BADPROTOCOL);
    }
    return source_.ImageLayout(call, session_.conditionCode);
}

// Passed straight to the source, which in the tests answers with TWCC_BADCAP whatever the message
// or state.
TW_UINT16 TwainDispatcher::GrayResponse(const CallRecord& call) {
    return source_.GrayResponse(call, session_.conditionCode);
}

TW_UINT16 TwainDispatcher::RgbResponse(const CallRecord& call) {
    return source_.RgbResponse(call, session_.conditionCode);
}

TW_UINT16 TwainDispatcher::CieColor(const CallRecord& call) {
    return source_.CieColor(call, session_.conditionCode);
}

TW_UINT16 TwainDispatcher::JpegCompression(const CallRecord& call) {
    return source_.JpegCompression(call, session_.conditionCode);
}
