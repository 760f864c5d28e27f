#pragma once
// Plays a TWAIN application and its source manager against one source: runs script commands
// and prints every triplet with its return code, its condition code when it failed, and what
// came back.
#include <cstdio>
#include <sstream>
#include <string>

#include "twain/twain_types.h"

class TwainHost {
public:
    TwainHost(DSENTRYPROC entry, std::FILE* out);

    // Runs one command line; false when the line is not a command.
    bool Run(const std::string& line);

private:
    TW_UINT16 Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    bool Open();
    bool Capability(std::istringstream& args);
    bool UserInterface(TW_UINT16 msg, std::istringstream& args);
    bool SetupFile(std::istringstream& args);
    bool Triplet(std::istringstream& args);
    // Transfers, as an application runs them once the source said a picture is ready.
    bool ImageInfo(TW_IMAGEINFO* info);
    bool Palette(TW_PALETTE8* palette);
    bool Native(std::istringstream& args);
    bool Memory(std::istringstream& args);
    bool File(std::istringstream& args);
    bool EndTransfer(TW_UINT16 msg);
    bool Wait(std::istringstream& args);
    void PrintIdentity(const TW_IDENTITY& identity);
    void PrintContainer(const TW_CAPABILITY& cap);

    DSENTRYPROC entry_;
    std::FILE* out_;
    TW_IDENTITY app_{};
    TW_IDENTITY source_{};
};
