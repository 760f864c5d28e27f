#pragma once
// "twainhost acquire": a TWAIN application as the TWAIN Working Group's Linux sample is one. It
// enables the source with its window and then runs no event loop at all: it blocks until the
// source manager's callback reports MSG_XFERREADY or MSG_CLOSEDSREQ,
// takes every pending picture with the chosen mechanism into a folder, and disables and closes
// the source when the user closes its window.
#include <cstdio>
#include <string>

#include "twain/twain_types.h"

enum class AcquireMechanism { kNative, kMemory, kFile };

// Runs the whole session; returns the process's exit status (0 when every picture arrived).
int Acquire(DSENTRYPROC entry, AcquireMechanism mechanism, const std::string& folder,
            std::FILE* out);
