#pragma once
// The session globals of the source in this process and the triplets that carry a session
// through its states: DAT_IDENTITY and DAT_USERINTERFACE.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/session_lock.h"
#include "twain/hidden_handler.h"
#include "twain/np_data_source.h"
#include "twain/twain_types.h"

// TWAIN states times 100.
enum SessionState : int32_t {
    kStateLoaded = 300,
    kStateOpen = 400,
    kStateEnabled = 500,
    kStateXferReady = 600,
    kStateTransferring = 700,
};

// The identity the source announces, with the texts of its string table.
TW_IDENTITY MakeSourceIdentity(std::string_view info, std::string_view manufacturer,
                               std::string_view productFamily, std::string_view productName);

class TwainSession {
public:
    TwainSession(NPDataSource& source, HiddenHandlerFactory& dialogs, SessionLock& lock);
    ~TwainSession();
    TwainSession(const TwainSession&) = delete;
    TwainSession& operator=(const TwainSession&) = delete;

    TW_UINT16 Identity(const CallRecord& call);
    TW_UINT16 UserInterface(const CallRecord& call);

    // Sets the condition code and answers TWRC_FAILURE.
    TW_UINT16 Fail(TW_UINT16 code);
    bool InState(std::initializer_list<int32_t> states) const;
    // An application has the source open in this process.
    bool IsOpen() const { return appIdentity.Id != 0; }
    // The hidden handler dialog once an enable has succeeded, until the close.
    HiddenHandlerDialog* EventDialog() const { return eventDialog_; }

    TW_IDENTITY ownIdentity{};
    TW_IDENTITY appIdentity{};
    // Also set to 600 by the window side, from the window's thread, when a picture is ready.
    std::atomic<int32_t> state{kStateLoaded};
    TW_UINT16 conditionCode = TWCC_SUCCESS;

private:
    TW_UINT16 OpenDS(const CallRecord& call);
    TW_UINT16 CloseDS();
    TW_UINT16 EnableDS(const TW_USERINTERFACE& userInterface);
    TW_UINT16 DisableDS(const TW_USERINTERFACE& userInterface);
    bool IsPictureIt() const;
    void DestroyWindowSide();

    NPDataSource& source_;
    HiddenHandlerFactory& dialogs_;
    SessionLock& lock_;
    std::unique_ptr<HiddenHandlerDialog> hiddenDialog_;
    HiddenHandlerDialog* eventDialog_ = nullptr;
};
