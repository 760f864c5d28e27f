#pragma once
// The TWAIN source object: capability values, the answers to the triplets that concern the
// picture and its transfer, and the window side it drives. The virtual operations keep the
// order in which the source declares them.
#include <cstddef>

#include "twain/capabilities.h"
#include "twain/np_ds_window_host.h"
#include "twain/twain_types.h"

class NPDataSource {
public:
    explicit NPDataSource(NPDSWindowHost& windowHost);
    virtual ~NPDataSource();
    virtual bool Open();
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
    virtual TW_UINT16 GrayResponse(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 RgbResponse(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 CieColor(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 JpegCompression(const CallRecord& call, TW_UINT16& conditionCode);
    virtual TW_UINT16 ImageLayout(const CallRecord& call, TW_UINT16& conditionCode);
    virtual NPDSWindowHost& WindowHost();
    // Writes the default transfer file name, cut to fit `size` bytes with its terminator.
    virtual void DefaultFileName(char* buffer, size_t size);

    Capabilities& Caps() { return caps_; }
    const char* FileName() const { return fileName_; }

private:
    NominalGeometry Geometry() const;
    static TW_UINT16 Refuse(TW_UINT16 code, TW_UINT16& conditionCode);

    NPDSWindowHost& windowHost_;
    Capabilities caps_;
    TW_IMAGELAYOUT layout_{};
    char fileName_[260] = {};
};
