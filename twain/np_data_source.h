#pragma once
// The TWAIN source object: capability values, the answers to the triplets that concern the
// picture and its transfer, and the window side it drives. The virtual operations keep the
// order in which the source declares them.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "twain/capabilities.h"
#include "twain/image_transfer.h"
#include "twain/np_ds_window_host.h"
#include "twain/twain_types.h"

class TwainSession;

// TransferPhotos' answer when the user declines a transfer cut to the application's limit.
constexpr int kTransferDeclined = 5;

class NPDataSource {
public:
    explicit NPDataSource(NPDSWindowHost& windowHost);
    virtual ~NPDataSource();
    // Starts a session: no close request is outstanding.
    virtual bool Open();
    // Ends a session: the picture and any strip block still held are freed.
    virtual bool Close();
    // Creates the acquisition window; false (condition code set) when the source cannot run.
    virtual bool Enable(const TW_USERINTERFACE& userInterface, TW_UINT16& conditionCode,
                        bool isPictureIt);
    virtual void Disable();
    virtual int NominalWidth() const;
    virtual int NominalHeight() const;
    virtual int NominalResolution() const;
    // Shows (command 5) or hides (0) the acquisition window.
    virtual void Show(int command);
    virtual TW_UINT16 CapabilityRequest(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 PendingXfers(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 SetupMemXfer(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 SetupFileXfer(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 Palette8(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 GrayResponse(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 RgbResponse(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 CieColor(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 JpegCompression(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 ImageInfo(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 ImageLayout(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 ImageMemXfer(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 ImageFileXfer(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 ImageNativeXfer(const CallRecord& call, TW_UINT16& conditionCode);
    // The user closed the window: sets the close-requested flag and sends MSG_CLOSEDSREQ.
    virtual void RequestClose();
    // The user asked for `count` photos: limits them by CAP_XFERCOUNT (asking the user when it
    // must cut), loads the first and, when it is ready, signals MSG_XFERREADY. Returns 0, or
    // kTransferDeclined when the user declined the cut transfer.
    virtual int TransferPhotos(int count);
    virtual NPDSWindowHost& WindowHost();
    virtual DibRaster& TransferImage();
    // Writes the default transfer file name, cut to fit `size` bytes with its terminator.
    virtual void DefaultFileName(char* buffer, size_t size);

    Capabilities& Caps() { return caps_; }
    const char* FileName() const { return fileName_; }
    // The session whose state and identities the notifications use; set by the session.
    void AttachSession(TwainSession* session) { session_ = session; }
    bool CloseRequested() const { return closeRequested_.load() != 0; }
    // For the window's one-second timer: sends MSG_CLOSEDSREQ again while a close request is
    // outstanding; true when it did.
    bool RepeatCloseRequest();
    int PendingCount() const { return pendingCount_; }

private:
    NominalGeometry Geometry() const;
    static TW_UINT16 Refuse(TW_UINT16 code, TW_UINT16& conditionCode);
    // State 600 first, then MSG_XFERREADY to the source manager.
    void SignalTransferReady();
    void Notify(TW_UINT16 msg);
    // The document format of the current ICAP_IMAGEFILEFORMAT.
    uint32_t FileTypeCode() const;

    NPDSWindowHost& windowHost_;
    Capabilities caps_;
    TW_IMAGELAYOUT layout_{};
    char fileName_[260] = {};
    ImageTransfer transfer_;
    TW_UINT16 pendingCount_ = 0;
    std::atomic<uint32_t> closeRequested_{0};
    TwainSession* session_ = nullptr;
};
