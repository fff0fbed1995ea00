#include "platform/jpeg/JpegDecoder.h"

#include "platform/jpeg/JpegErrorTrap.h"

#include <algorithm>
#include <csetjmp>
#include <new>

#include <jerror.h>

namespace platform {
namespace {

using jpeg_detail::ErrorTrap;

// Warnings that say the picture itself is damaged or cut short. libjpeg carries on past them and
// paints what it could not read grey; a setup picture so damaged is refused instead. Other
// warnings (an unknown JFIF revision, stray bytes before a marker, a bad ICC profile that we do not
// use) leave a picture that shows as its maker meant it.
bool saysDamaged(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void leaveOnDamage(j_common_ptr info, int level)
{
    if (level < 0 && saysDamaged(info->err->msg_code))
        jpeg_detail::leaveWithMessage(info);
}

// Everything the decoding touches after setjmp lives here, outside the frame that calls setjmp,
// so a jump back finds it as it was left and skips no destructor.
struct Decoding {
    jpeg_decompress_struct info{};
    ErrorTrap trap;
    std::vector<std::uint8_t> row; // one CMYK row
    bool created = false;
};

// Adobe writes CMYK inverted (0 is full ink), which is what libjpeg hands over from a file with
// its marker; without the marker the values are plain ink amounts.
void cmykRowToRgb(const std::uint8_t* cmyk, std::uint8_t* rgb, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
    }
}

// Only plain values and pointers in this frame: libjpeg's errors come back here by longjmp.
bool decodeInto(std::span<const std::uint8_t> bytes, Decoding& d, RgbPicture& picture, std::string& error)
{
    d.info.err = jpeg_detail::installTrap(d.trap);
    d.trap.manager.emit_message = &leaveOnDamage;
    if (setjmp(d.trap.jump) != 0) {
        error = d.trap.message;
        return false;
    }
    jpeg_create_decompress(&d.info);
    d.created = true;
    // libjpeg keeps whole-picture buffers (progressive files) in memory only; a picture that
    // would need more than this fails with its message instead of exhausting the machine.
    d.info.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);

    const std::size_t pixels = std::size_t{d.info.image_width} * d.info.image_height;
    if (pixels > kMostJpegPixels) {
        error = "Picture too large: " + std::to_string(d.info.image_width) + " x " +
                std::to_string(d.info.image_height) + " pixels";
        return false;
    }
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&d.info);

    picture.width = static_cast<int>(d.info.output_width);
    picture.height = static_cast<int>(d.info.output_height);
    picture.components = d.info.num_components;
    const std::size_t stride = std::size_t{d.info.output_width} * 3;
    picture.pixels.resize(stride * d.info.output_height);
    if (cmyk)
        d.row.resize(std::size_t{d.info.output_width} * 4);
    while (d.info.output_scanline < d.info.output_height) {
        std::uint8_t* target = picture.pixels.data() + stride * d.info.output_scanline;
        JSAMPROW row = cmyk ? d.row.data() : target;
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1)
            break; // the source ran dry: libjpeg has already warned, which ends up above
        if (cmyk)
            cmykRowToRgb(d.row.data(), target, picture.width, d.info.saw_Adobe_marker != 0);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

JpegDecodeResult decodeJpeg(std::span<const std::uint8_t> bytes)
{
    JpegDecodeResult result;
    Decoding decoding;
    try {
        result.ok = decodeInto(bytes, decoding, result.picture, result.error);
    } catch (const std::bad_alloc&) {
        result.ok = false;
        result.error = "Not enough memory for the picture";
    }
    if (decoding.created)
        jpeg_destroy_decompress(&decoding.info);
    if (!result.ok)
        result.picture = {};
    return result;
}

} // namespace platform
