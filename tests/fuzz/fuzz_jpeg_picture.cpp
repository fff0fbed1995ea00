// A "SetupImage" JPEG file: any bytes through the side picture's decoder (platform::decodeJpeg),
// which must neither crash nor end the process on libjpeg's errors. A picture it accepts has the
// size it reports and three bytes a pixel; one it refuses has a message and no pixels.
#include "FuzzInput.h"

#include "platform/jpeg/JpegDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::JpegDecodeResult result = platform::decodeJpeg({data, size});
    const platform::RgbPicture& picture = result.picture;
    if (result.ok) {
        fuzz::require(picture.width > 0 && picture.height > 0, "an accepted picture has a size");
        const std::size_t pixels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
        fuzz::require(pixels <= platform::kMostJpegPixels, "an accepted picture is within the bound");
        fuzz::require(picture.pixels.size() == pixels * 3, "three bytes a pixel");
        fuzz::require(picture.components == 1 || picture.components == 3 || picture.components == 4,
                      "grey, colour or CMYK");
        fuzz::require(result.error.empty(), "an accepted picture has no message");
    } else {
        fuzz::require(!result.error.empty(), "a refused picture has a message");
        fuzz::require(picture.pixels.empty() && picture.width == 0, "a refused picture has no pixels");
    }
    return 0;
}
