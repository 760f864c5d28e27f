#pragma once
// The cameras' colour-difference conversion, before clamping. Green is Y - Cr/2 - 3 Cb/16
// computed in exactly this order (with an arithmetic shift): other orders round differently.

struct CamRgb {
    int red;
    int green;
    int blue;
};

inline CamRgb CamYccToRgb(int y, int cb, int cr) {
    return {y + cr, ((2 * y - cr) * 8 - 3 * cb) >> 4, y + cb};
}
