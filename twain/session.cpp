/*
 * Runs the TWAIN state machine for one source. It checks each identity and user-interface triplet
 * against the current state, and opens and closes the source under a lock that admits a single
 * connection. On enable it creates the hidden event dialog and the source's window. The session
 * attaches itself to the source for its lifetime, so the source's notifications use the identities
 * stored at open. A close returns to the loaded state from any open state and frees the window
 * side and the picture.
 */
#include "twain/session.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kShowCommand = 5;
constexpr char kPictureIt[] = "Picture It!";

// Fills a TW_STR32 field, cut to 33 characters and a terminator.
void CopyStr32(TW_STR32& field, std::string_view text) {
    // The bytes after the text are zeroed, so the field never holds leftovers.
    size_t length = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, sizeof field - length);
}

}  // namespace

TW_IDENTITY MakeSourceIdentity(std::string_view info, std::string_view manufacturer,
                               std::string_view productFamily, std::string_view productName) {
    // The identity gives version 1.0, protocol 1.6 and the control and image groups; the caller's
    // strings are cut to fit.
    TW_IDENTITY identity{};
    identity.Version.MajorNum = 1;
    identity.Version.MinorNum = 0;
    identity.Version.Language = TWLG_USA;
    identity.Version.Country = TWCY_USA;
    CopyStr32(identity.Version.Info, info);
    identity.ProtocolMajor = 1;
    identity.ProtocolMinor = 6;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyStr32(identity.Manufacturer, manufacturer);
    CopyStr32(identity.ProductFamily, productFamily);
    CopyStr32(identity.ProductName, productName);
    return identity;
}

TwainSession::TwainSession(NPDataSource& source, HiddenHandlerFactory& dialogs,
                           SessionLock& lock)
    : source_(source), dialogs_(dialogs), lock_(lock) {
    source_.AttachSession(this);
}

// Detaching stops the source from sending notifications through a session that no longer exists.
TwainSession::~TwainSession() { source_.AttachSession(nullptr); }

TW_UINT16 TwainSession::Fail(TW_UINT16 code) {
    conditionCode = code;
    return TWRC_FAILURE;
}

bool TwainSession::InState(std::initializer_list<int32_t> states) const {
    return std::find(states.begin(), states.end(), state.load()) != states.end();
}

TW_UINT16 TwainSession::Identity(const CallRecord& call) {
    switch (call.msg) {
        case MSG_GET:
            if (!call.data) return Fail(TWCC_BADVALUE);
            std::memcpy(call.data, &ownIdentity, sizeof ownIdentity);
            return TWRC_SUCCESS;
        case MSG_OPENDS:
            if (state != kStateLoaded) return Fail(TWCC_SEQERROR);
            return OpenDS(call);
        case MSG_CLOSEDS:
            if (!InState({kStateOpen, kStateEnabled, kStateXferReady, kStateTransferring})) {
                return Fail(TWCC_SEQERROR);
            }
            return CloseDS();
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 TwainSession::UserInterface(const CallRecord& call) {
    auto* userInterface = static_cast<const TW_USERINTERFACE*>(call.data);
    switch (call.msg) {
        case MSG_ENABLEDS:
            if (state != kStateOpen) return Fail(TWCC_SEQERROR);
            // The state is checked before the data pointer, so a call out of sequence reports
            // TWCC_SEQERROR even when its data is null.
            if (!userInterface) return Fail(TWCC_BADVALUE);
            return EnableDS(*userInterface);
        case MSG_DISABLEDS:
            if (!InState({kStateEnabled, kStateXferReady, kStateTransferring})) {
                return Fail(TWCC_SEQERROR);
            }
            if (!userInterface) return Fail(TWCC_BADVALUE);
            return DisableDS(*userInterface);
        default:
            return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 TwainSession::OpenDS(const CallRecord& call) {
    if (!call.origin || !call.data) return Fail(TWCC_BADVALUE);
    // The lock is taken first, and every later failure releases it before returning.
    if (!lock_.TryAcquire()) return Fail(TWCC_MAXCONNECTIONS);
    if (IsOpen()) {
        lock_.Release();
        return Fail(TWCC_MAXCONNECTIONS);
    }
    if (!source_.Open()) {
        source_.Close();
        lock_.Release();
        return Fail(TWCC_LOWMEMORY);
    }
    std::memcpy(&appIdentity, call.origin, sizeof appIdentity);
    // The manager hands back our identity with the Id it assigned.
    std::memcpy(&ownIdentity, call.data, sizeof ownIdentity);
    state = kStateOpen;
    return TWRC_SUCCESS;
}

TW_UINT16 TwainSession::CloseDS() {
    lock_.Release();
    appIdentity.Id = 0;
    DestroyWindowSide();
    state = kStateLoaded;
    source_.Close();
    return TWRC_SUCCESS;
}

TW_UINT16 TwainSession::EnableDS(const TW_USERINTERFACE& userInterface) {
    bool pictureIt = IsPictureIt();
    // The hidden dialog is made once and reused by later enables; only DestroyWindowSide drops it.
    if (!hiddenDialog_) {
        hiddenDialog_ = dialogs_.CreateHiddenHandler();
        if (!hiddenDialog_) return Fail(TWCC_LOWMEMORY);
    }
    TW_UINT16 inner = TWCC_SUCCESS;
    if (!source_.Enable(userInterface, inner, pictureIt)) {
        DestroyWindowSide();
        // The source cannot run without its window, whatever stopped it.
        return Fail(TWCC_NODS);
    }
    // Events go to the dialog only after the source's window exists.
    eventDialog_ = hiddenDialog_.get();
    if (userInterface.ShowUI) source_.Show(kShowCommand);
    state = kStateEnabled;
    return TWRC_SUCCESS;
}

TW_UINT16 TwainSession::DisableDS(const TW_USERINTERFACE& userInterface) {
    // The windows stay until the close; only an explicit ShowUI FALSE hides them.
    if (!userInterface.ShowUI) source_.Show(0);
    state = kStateOpen;
    return TWRC_SUCCESS;
}

bool TwainSession::IsPictureIt() const {
    const char* name = appIdentity.ProductName;
    // Matches the whole product name, ignoring case: "picture it!" matches, but "Picture It! Pro"
    // does not, because its length is not 11.
    return strnlen(name, sizeof appIdentity.ProductName) == sizeof kPictureIt - 1 &&
           strncasecmp(name, kPictureIt, sizeof kPictureIt - 1) == 0;
}

void TwainSession::DestroyWindowSide() {
    source_.Disable();
    // The pointer into the dialog is cleared before the dialog is freed, so it never points at a
    // freed object.
    eventDialog_ = nullptr;
    hiddenDialog_.reset();
}
