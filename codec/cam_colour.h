#pragma once
// The cameras' colour-difference conversion, before clamping. Green is Y - Cr/2 - 3 Cb/16 as
// ((2 Y - Cr) * 8 - 3 Cb) >> 4 (written out below): one arithmetic shift of the whole sum,
// rounding toward minus infinity. Dividing term by term rounds differently.

struct CamRgb {
    int red;
    int green;
    int blue;
};

inline CamRgb CamYccToRgb(int y, int cb, int cr) {
    return {y + cr, (16 * y - 8 * cr - 3 * cb) >> 4, y + cb};
}
