#pragma once
// The cameras that send JPEG pictures send a 640 x 480 4:2:0 baseline scan with the standard
// Huffman tables behind a 136-byte header: kind word 01 01, two unused bytes, the scan length
// (32-bit big-endian), the luminance and chrominance quantisation tables in zigzag order.
#include <cstdint>
#include <vector>

// A baseline JPEG of RGB pixels (rows top first) written by libjpeg with its standard tables
// and 2 x 2 luminance sampling; empty when libjpeg fails.
std::vector<uint8_t> CompressBaselineJpeg(const uint8_t* rgb, int width, int height, int quality);

// The headed scan of such a JPEG file; empty when the file is not a 640 x 480 4:2:0 baseline
// JPEG with two quantisation tables, the standard Huffman tables and no restart markers.
std::vector<uint8_t> HeadedScanFromJpeg(const std::vector<uint8_t>& jpeg);
