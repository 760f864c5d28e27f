#pragma once
// The instruction-set-specific forms of ConvertCamPlanes, each built for its own instruction set.
#include <cstddef>
#include <cstdint>

#include "codec/cam_decoder.h"

// Needs AVX-512 F, BW and VBMI; channels red first when `rgb`, else blue first.
void ConvertCamRowsAvx512Vbmi(const CamPlanes& planes, uint8_t* out, ptrdiff_t rowStep, bool rgb);
