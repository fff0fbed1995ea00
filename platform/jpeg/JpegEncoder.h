#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

// Writes JPEG files through libjpeg. Only the build uses it: it makes the setup's built-in side
// picture, and the tests make pictures of every kind the decoder meets.
namespace platform {

struct JpegEncodeOptions {
    int quality = 90;         // 1 to 100
    bool progressive = false; // baseline otherwise
};

// Encodes `pixels` (rows top to bottom, `components` bytes a pixel: 1 grey, 3 RGB, or 4 CMYK
// stored as Adobe writes it, 0 for full ink) as a JPEG file. Throws std::runtime_error with
// libjpeg's message when libjpeg refuses.
std::vector<std::uint8_t> encodeJpeg(int width, int height, int components, const std::vector<std::uint8_t>& pixels,
                                     const JpegEncodeOptions& options = {});

} // namespace platform
