// The JPEG decoder of the setup's side picture: the built-in picture, the kinds of JPEG file a
// "SetupImage" may be, and damaged files, which fail with libjpeg's message and never end or
// print from the process.

#include "platform/jpeg/JpegDecoder.h"
#include "platform/jpeg/JpegEncoder.h"
#include "setup/BuiltInSidePicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes builtInPicture()
{
    const std::span<const unsigned char> jpeg = BuiltInSidePictureJpeg();
    return Bytes(jpeg.begin(), jpeg.end());
}

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(const platform::RgbPicture& picture, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                            static_cast<std::size_t>(x)) * 3;
    return {picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2]};
}

// Where the first marker `code` (0xFF code) starts, or the file's size.
std::size_t markerAt(const Bytes& file, std::uint8_t code)
{
    for (std::size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == code)
            return i;
    }
    return file.size();
}

// Decodes with stderr captured: nothing a picture holds may reach the program's output.
platform::JpegDecodeResult decodeQuietly(const Bytes& bytes)
{
    testing::internal::CaptureStderr();
    platform::JpegDecodeResult result = platform::decodeJpeg(bytes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    return result;
}

TEST(JpegDecoder, BuiltInPictureIsA185By294ColourPictureOfOurDrawing)
{
    const platform::JpegDecodeResult decoded = decodeQuietly(builtInPicture());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const platform::RgbPicture& picture = decoded.picture;
    EXPECT_EQ(picture.width, 185);
    EXPECT_EQ(picture.height, 294);
    EXPECT_EQ(picture.components, 3);
    ASSERT_EQ(picture.pixels.size(), 185u * 294u * 3u);

    // Deep blue at the top, teal at the bottom, the initial and the signal's dot in white.
    const Rgb top = pixelAt(picture, 4, 4);
    EXPECT_GT(top.b, top.r + 40);
    const Rgb bottom = pixelAt(picture, 4, 289);
    EXPECT_GT(bottom.g, bottom.r + 60);
    for (const auto& [x, y] : {std::pair{78, 45}, std::pair{92, 236}}) {
        const Rgb white = pixelAt(picture, x, y);
        EXPECT_GT(std::min({white.r, white.g, white.b}), 200) << x << ", " << y;
    }
}

// A smooth picture that every kind below can hold: a gradient in each component.
Bytes gradient(int width, int height, int components)
{
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c)
                pixels.push_back(static_cast<std::uint8_t>(40 + (x * 120) / width + (y * 60) / height + c * 10));
        }
    }
    return pixels;
}

// What the decoder should give for the source pixel: grey to equal RGB, Adobe CMYK (0 is full
// ink) to RGB, RGB as it is.
Rgb expectedRgb(const Bytes& source, std::size_t pixel, int components)
{
    const std::uint8_t* p = source.data() + pixel * static_cast<std::size_t>(components);
    switch (components) {
    case 1:
        return {p[0], p[0], p[0]};
    case 4:
        return {p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255};
    default:
        return {p[0], p[1], p[2]};
    }
}

TEST(JpegDecoder, EveryKindOfPictureComesOutAsRgb)
{
    const struct {
        const char* what;
        int width, height, components;
        bool progressive;
    } kinds[] = {
        {"colour, baseline", 16, 8, 3, false},
        {"colour, progressive, odd size", 33, 17, 3, true},
        {"grey", 9, 31, 1, false},
        {"grey, progressive", 12, 12, 1, true},
        {"CMYK with Adobe's marker", 8, 8, 4, false},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const Bytes source = gradient(kind.width, kind.height, kind.components);
        const Bytes file =
            platform::encodeJpeg(kind.width, kind.height, kind.components, source, {95, kind.progressive});
        const platform::JpegDecodeResult decoded = decodeQuietly(file);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.picture.width, kind.width);
        EXPECT_EQ(decoded.picture.height, kind.height);
        EXPECT_EQ(decoded.picture.components, kind.components);
        ASSERT_EQ(decoded.picture.pixels.size(), static_cast<std::size_t>(kind.width * kind.height * 3));
        int worst = 0;
        for (int i = 0; i < kind.width * kind.height; ++i) {
            const Rgb want = expectedRgb(source, static_cast<std::size_t>(i), kind.components);
            const Rgb got = pixelAt(decoded.picture, i % kind.width, i / kind.width);
            worst = std::max({worst, std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
            if (kind.components == 1) {
                EXPECT_EQ(got.r, got.g);
                EXPECT_EQ(got.g, got.b);
            }
        }
        EXPECT_LE(worst, 12);
    }
}

TEST(JpegDecoder, DamagedFilesFailWithLibjpegsMessage)
{
    const Bytes whole = builtInPicture();
    Bytes zeroedMiddle = whole;
    std::fill_n(zeroedMiddle.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2), 40, 0);
    Bytes huge = whole;
    const std::size_t frame = markerAt(huge, 0xC0); // baseline frame: length (2), precision (1), height, width
    ASSERT_LT(frame + 9, huge.size());
    for (std::size_t i : {frame + 5, frame + 7}) {
        huge[i] = 0xFD; // 65000
        huge[i + 1] = 0xE8;
    }

    const struct {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"no bytes", {}, "Empty input file"},
        {"a PNG file", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, "Not a JPEG file: starts with 0x89 0x50"},
        {"start and end only", {0xFF, 0xD8, 0xFF, 0xD9}, "JPEG datastream contains no image"},
        {"cut in half", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)),
         "Premature end of JPEG file"},
        {"cut after the headers", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(markerAt(whole, 0xDA))),
         "Premature end of JPEG file"},
        {"zeros amid the picture data", zeroedMiddle, "Corrupt JPEG data: premature end of data segment"},
        {"a frame far too large", huge, "Picture too large: 65000 x 65000 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::JpegDecodeResult decoded = decodeQuietly(c.bytes);
        EXPECT_FALSE(decoded.ok);
        EXPECT_EQ(decoded.error, c.message);
        EXPECT_EQ(decoded.picture.width, 0);
        EXPECT_TRUE(decoded.picture.pixels.empty());
    }
}

TEST(JpegDecoder, StrayBytesBetweenMarkersLeaveTheWholePicture)
{
    // libjpeg warns about bytes before a marker but reads every pixel: the picture is not damaged.
    const Bytes whole = builtInPicture();
    Bytes stray = whole;
    const std::size_t tables = markerAt(whole, 0xDB);
    stray.insert(stray.begin() + static_cast<std::ptrdiff_t>(tables), {0x00, 0x11, 0x22});
    const platform::JpegDecodeResult original = platform::decodeJpeg(whole);
    const platform::JpegDecodeResult decoded = decodeQuietly(stray);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.picture.pixels, original.picture.pixels);
}

} // namespace
