#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// JPEG pictures through libjpeg: the setup's side picture, built in or named by "SetupImage".
namespace platform {

// A picture as rows from top to bottom, three bytes (red, green, blue) a pixel, no padding.
struct RgbPicture {
    int width = 0;
    int height = 0;
    // Colour components stored in the file: 1 grey, 3 YCbCr or RGB, 4 CMYK or YCCK. The pixels
    // are three-component RGB whatever the file held.
    int components = 0;
    std::vector<std::uint8_t> pixels;
};

struct JpegDecodeResult {
    bool ok = false;
    RgbPicture picture;  // when ok
    std::string error;   // when not: libjpeg's own message, or ours for a picture too large
};

// The largest picture decoded, in pixels: far beyond any side picture, small enough that a
// damaged header cannot make the decoder ask for gigabytes.
inline constexpr std::size_t kMostJpegPixels = std::size_t{1} << 25;

// Decodes a whole JPEG file held in memory. Never ends the process and never prints: every
// failure of libjpeg, and every warning that the data is damaged or cut short (libjpeg would
// fill the rest with grey), comes back as a failure with libjpeg's message.
JpegDecodeResult decodeJpeg(std::span<const std::uint8_t> bytes);

} // namespace platform
