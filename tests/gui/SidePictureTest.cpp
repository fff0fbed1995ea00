// The wizard's side picture as its picture control gets it: the built-in picture, JPEG files
// through libjpeg, bitmaps and icons through Qt, and every other kind or damaged file failing with
// the picture library's message.

#include "setup/SidePicture.h"

#include "platform/jpeg/JpegEncoder.h"
#include "setup/BuiltInSidePicture.h"
#include "setup/SetupError.h"
#include "tests/support/TempFolder.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The two colours lie far apart in red and blue, 200 against 20 and 30 against 200, so the
// tolerance allowed for JPEG cannot confuse one half with the other.
constexpr QRgb kLeft = qRgb(200, 30, 30);
constexpr QRgb kRight = qRgb(20, 60, 200);

// 32 x 48, red on the left half and blue on the right.
QImage twoColours()
{
    QImage image(32, 48, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, x < 16 ? kLeft : kRight);
    }
    return image;
}

std::string encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save is recorded but does not stop the helper, which then returns whatever was
    // written. The format name must be one that Qt can write.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes.toStdString();
}

std::string asJpeg(const QImage& image)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            // The encoder gets three bytes per pixel, row after row with nothing between rows: 32
            // x 48 gives 4608 bytes. Reading through pixel() keeps the image's own row layout out
            // of it.
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                                         static_cast<std::uint8_t>(qBlue(rgb))});
        }
    }
    const std::vector<std::uint8_t> jpeg = platform::encodeJpeg(image.width(), image.height(), 3, pixels, {95, false});
    return std::string(jpeg.begin(), jpeg.end());
}

// Compares each channel on its own with the tolerance included, and leaves alpha out. A tolerance
// of 0 asks for exactly the same colour.
bool near(QRgb got, QRgb want, int tolerance)
{
    return std::abs(qRed(got) - qRed(want)) <= tolerance && std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(got) - qBlue(want)) <= tolerance;
}

TEST(SidePicture, BuiltInPictureIs185By294WithTheInitialInWhite)
{
    const QImage picture = LoadBuiltInSidePicture();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(185, 294));
    // Allows 210 and above in each channel, because the picture is JPEG data and white areas need
    // not come back even.
    EXPECT_TRUE(near(picture.pixel(78, 45), qRgb(240, 240, 240), 30));
    EXPECT_LT(qRed(picture.pixel(4, 4)), qBlue(picture.pixel(4, 4)));
}

TEST(SidePicture, JpegBitmapAndIconFilesLoadByTheirExtension)
{
    TempFolder folder;
    const QImage source = twoColours();
    const struct {
        const char* fileName;
        std::string bytes;
        // JPEG is lossy and gets some room, while bitmaps and icons must return the exact colours.
        int tolerance;
    } cases[] = {
        {"side.jpg", asJpeg(source), 24},
        {"Side.JPEG", asJpeg(source), 24},
        {"side.bmp", encoded(source, "BMP"), 0},
        {"SIDE.BMP", encoded(source, "BMP"), 0},
        {"side.ico", encoded(source, "ICO"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        writeBytes(folder.file(c.fileName), c.bytes);
        const QImage picture = LoadSidePictureFile(folder.file(c.fileName));
        // A wrong size ends the test here, so the pixels below are read only from an image that
        // contains them. Both points lie well inside their half, away from the colour change at x
        // = 16.
        ASSERT_EQ(picture.size(), source.size());
        EXPECT_TRUE(near(picture.pixel(3, 3), kLeft, c.tolerance)) << std::hex << picture.pixel(3, 3);
        EXPECT_TRUE(near(picture.pixel(28, 44), kRight, c.tolerance)) << std::hex << picture.pixel(28, 44);
    }
}

TEST(SidePicture, OtherKindsAndDamagedFilesFailWithThePictureLibrarysMessage)
{
    TempFolder folder;
    // One valid PNG serves under several names. The extension alone picks the reader, so it is
    // refused as .png and reported as damaged under .jpg, .bmp and .ico. In the same way, good
    // JPEG data in a file without an extension is refused.
    const std::string png = encoded(twoColours(), "PNG");
    // A placeable metafile's header: the kind the original picture control also knew, we do not.
    const std::string metafile("\xD7\xCD\xC6\x9A\x00\x00\x00\x00\x00\x00\x20\x00\x30\x00\xE8\x03", 16);
    const std::span<const unsigned char> builtIn = BuiltInSidePictureJpeg();
    // Half of a picture that loads when whole, so the data starts as a proper JPEG and then breaks
    // off.
    const std::string cutJpeg(reinterpret_cast<const char*>(builtIn.data()), builtIn.size() / 2);

    const struct {
        const char* fileName;
        std::optional<std::string> bytes; // none: no such file
        std::string message;
    } cases[] = {
        {"side.png", png, "Unknown picture file extension (.png)"},
        {"side.wmf", metafile, "Unknown picture file extension (.wmf)"},
        {"side.EMF", metafile, "Unknown picture file extension (.EMF)"},
        {"side", asJpeg(twoColours()), "Unknown picture file extension ()"},
        {"png-inside.jpg", png, "Not a JPEG file: starts with 0x89 0x50"},
        {"cut.jpg", cutJpeg, "Premature end of JPEG file"},
        {"missing.jpg", std::nullopt, "Cannot open file \"" + folder.file("missing.jpg") + "\". No such file or directory"},
        {"png-inside.bmp", png, "Unable to read image data"},
        {"png-inside.ico", png, "Unable to read image data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        // Without bytes no file is written, which leaves the name missing for the open error.
        if (c.bytes)
            writeBytes(folder.file(c.fileName), *c.bytes);
        try {
            LoadSidePictureFile(folder.file(c.fileName));
            ADD_FAILURE() << "loaded";
        } catch (const SetupError& error) {
            // The right side is a std::string, so the texts are compared and not the pointers. An
            // unknown extension is quoted as the file name spells it, ".EMF" included.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

} // namespace
