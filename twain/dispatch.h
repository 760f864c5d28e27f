#pragma once
// The source's one entry point: recognises application events, keeps the condition code and
// routes every other triplet through the control and image tables to its handler.
#include <span>

#include "twain/np_data_source.h"
#include "twain/session.h"
#include "twain/twain_types.h"

class TwainDispatcher {
public:
    TwainDispatcher(TwainSession& session, NPDataSource& source);

    TW_UINT16 Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);

private:
    using Handler = TW_UINT16 (TwainDispatcher::*)(const CallRecord&);
    struct Route {
        TW_UINT16 dat;
        Handler handler;
    };
    static const Route kControlRoutes[];
    static const Route kImageRoutes[];

    TW_UINT16 ProcessEvent(TW_MEMREF data);
    TW_UINT16 Lookup(std::span<const Route> routes, const CallRecord& call);

    TW_UINT16 Identity(const CallRecord& call);
    TW_UINT16 UserInterface(const CallRecord& call);
    TW_UINT16 Capability(const CallRecord& call);
    TW_UINT16 Status(const CallRecord& call);
    TW_UINT16 PendingXfers(const CallRecord& call);
    TW_UINT16 SetupMemXfer(const CallRecord& call);
    TW_UINT16 SetupFileXfer(const CallRecord& call);
    TW_UINT16 XferGroup(const CallRecord& call);
    TW_UINT16 ImageInfo(const CallRecord& call);
    TW_UINT16 ImageLayout(const CallRecord& call);
    TW_UINT16 ImageMemXfer(const CallRecord& call);
    TW_UINT16 ImageNativeXfer(const CallRecord& call);
    TW_UINT16 ImageFileXfer(const CallRecord& call);
    TW_UINT16 Palette8(const CallRecord& call);
    TW_UINT16 GrayResponse(const CallRecord& call);
    TW_UINT16 RgbResponse(const CallRecord& call);
    TW_UINT16 CieColor(const CallRecord& call);
    TW_UINT16 JpegCompression(const CallRecord& call);

    // The common pattern: state first, then the message; true when the call may go on.
    bool Admit(std::initializer_list<int32_t> states, std::initializer_list<TW_UINT16> msgs,
               const CallRecord& call);

    TwainSession& session_;
    NPDataSource& source_;
};
