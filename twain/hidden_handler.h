#pragma once
// The never-shown dialog that stands for the source among the application's events while the
// source is enabled: every event the application passes with MSG_PROCESSEVENT is offered to it.
#include <memory>

#include "twain/twain_types.h"

class HiddenHandlerDialog {
public:
    virtual ~HiddenHandlerDialog() = default;
    // The dialog-message routine: true when the event (TW_EVENT::pEvent) was the source's.
    virtual bool IsDialogMessage(TW_MEMREF event) = 0;
};

class HiddenHandlerFactory {
public:
    virtual ~HiddenHandlerFactory() = default;
    // A new hidden handler dialog, or nullptr when it cannot be made.
    virtual std::unique_ptr<HiddenHandlerDialog> CreateHiddenHandler() = 0;
};
