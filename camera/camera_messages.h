#pragma once
// What the user is told when a photo-source operation fails.
#include <cstdint>
#include <string>

#include "common/photo_source.h"

// Nothing for success or a cancel; the system's own text of the error number for a system
// error; otherwise the message for running out of memory or for the camera error.
std::string SourceFailureText(SourceResult result, uint32_t error);
