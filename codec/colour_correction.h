#pragma once
// The colour correction the user may switch on for camera pictures: once read, every sample
// passes through PictureToneTable again. The setting is "Color Correction" in the settings key,
// read afresh each time, unless a program overrides it for its run.
#include "raster/raster_image.h"

enum class CorrectionChoice { kStored, kOn, kOff };

// What every later correction follows in this process; kStored (the start) reads the setting.
void OverrideColorCorrection(CorrectionChoice choice);
bool ColorCorrectionEnabled();

// Maps every byte of a 24-bit colour image through PictureToneTable when the correction is on.
// Images of other kinds are left as they are. Returns 0.
int ApplyColorCorrection(RasterImage& image);
