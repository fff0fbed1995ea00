/*
 * Compresses an array of pixels into a JPEG in memory with libjpeg. encodeJpeg checks the
 * dimensions, owns the Encoding state and cleans up, while encodeInto makes the libjpeg calls
 * behind a setjmp. A libjpeg error jumps back there and becomes a false return, which encodeJpeg
 * turns into an exception only after the compressor is destroyed.
 */
#include "platform/jpeg/JpegEncoder.h"

#include "platform/jpeg/JpegErrorTrap.h"

#include <cstdlib>
#include <string>

namespace platform {
namespace {

// As in the decoder: what the encoding touches after setjmp lives outside the frame that calls it.
struct Encoding {
    jpeg_compress_struct info{};
    jpeg_detail::ErrorTrap trap;
    unsigned char* buffer = nullptr; // libjpeg's own, malloc'ed
    unsigned long size = 0;
    bool created = false;
};

bool encodeInto(int width, int height, int components, const std::vector<std::uint8_t>& pixels,
                const JpegEncodeOptions& options, Encoding& e, std::string& error)
{
    e.info.err = jpeg_detail::installTrap(e.trap);
    // The jump target must be set before jpeg_create_compress, which can itself report an error;
    // created then stays false and the destroy call is skipped.
    if (setjmp(e.trap.jump) != 0) {
        error = e.trap.message;
        return false;
    }
    jpeg_create_compress(&e.info);
    e.created = true;
    jpeg_mem_dest(&e.info, &e.buffer, &e.size);
    e.info.image_width = static_cast<JDIMENSION>(width);
    e.info.image_height = static_cast<JDIMENSION>(height);
    e.info.input_components = components;
    e.info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults are derived from in_color_space and reset the quality, so the colour space is
    // set before this call and the options are applied after it.
    jpeg_set_defaults(&e.info);
    jpeg_set_quality(&e.info, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&e.info);
    jpeg_start_compress(&e.info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    while (e.info.next_scanline < e.info.image_height) {
        // An RGB picture 100 pixels wide has a stride of 300, so scanline 2 starts at byte 600.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + stride * e.info.next_scanline);
        jpeg_write_scanlines(&e.info, &row, 1);
    }
    jpeg_finish_compress(&e.info);
    return true;
}

} // namespace

std::vector<std::uint8_t> encodeJpeg(int width, int height, int components, const std::vector<std::uint8_t>& pixels,
                                     const JpegEncodeOptions& options)
{
    // The exact size keeps every row pointer in encodeInto inside pixels: 4 x 2 in RGB needs 24
    // bytes.
    if (width <= 0 || height <= 0 || components < 1 || components == 2 || components > 4 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                             static_cast<std::size_t>(components))
        throw std::runtime_error("encodeJpeg: the pixels do not match the picture's size");
    Encoding encoding;
    std::string error;
    const bool ok = encodeInto(width, height, components, pixels, options, encoding, error);
    std::vector<std::uint8_t> file;
    if (ok)
        file.assign(encoding.buffer, encoding.buffer + encoding.size);
    if (encoding.created)
        jpeg_destroy_compress(&encoding.info);
    std::free(encoding.buffer);
    if (!ok)
        throw std::runtime_error("JPEG encoding failed: " + error);
    return file;
}

} // namespace platform
