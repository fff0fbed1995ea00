/*
 * Turns picture bytes into a QImage, either the JPEG built into the program or a file on disk. For
 * a file the extension alone picks the decoder; the whole content is then read into memory and
 * handed to it, and the built-in picture shares the JPEG path. Each check that fails throws
 * SetupError, so a caller gets a non-null image or an exception.
 */
#include "setup/SidePicture.h"

#include "platform/jpeg/JpegDecoder.h"
#include "setup/BuiltInSidePicture.h"
#include "setup/PictureKind.h"
#include "setup/SetupError.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QImage imageFromJpeg(std::span<const std::uint8_t> bytes)
{
    platform::JpegDecodeResult decoded = platform::decodeJpeg(bytes);
    if (!decoded.ok)
        throw SetupError(decoded.error);
    const platform::RgbPicture& picture = decoded.picture;
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    if (image.isNull())
        throw SetupError("Not enough memory for the picture");
    // QImage pads its rows to four bytes; the decoder's rows have no padding.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    // At a width of 185 a decoded row is 555 bytes but the image's row is 556, so copying the
    // picture in one block would skew it by a byte per row.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + stride * static_cast<std::size_t>(y), stride);
    return image;
}

QByteArray readWholeFile(const std::string& fileName)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
    if (!file)
        throw SetupError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    QByteArray bytes;
    char chunk[65536];
    std::size_t got;
    // fread gives 0 both at the end of the file and on an error, so only the ferror check after
    // the loop tells a complete file from a broken read.
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.append(chunk, static_cast<qsizetype>(got));
    if (std::ferror(file.get()))
        throw SetupError("Cannot read file \"" + fileName + "\". " + std::strerror(errno));
    return bytes;
}

// Bitmaps and icons through Qt's readers, the format fixed by the extension: a file named .bmp
// that holds something else is a damaged bitmap, not a picture of another kind.
QImage imageThroughQt(QByteArray bytes, const char* format)
{
    // The buffer reads from `bytes` without copying it; taking the parameter by value keeps it
    // alive as long as the buffer and the reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        throw SetupError(reader.errorString().toStdString());
    return image;
}

} // namespace

QImage LoadBuiltInSidePicture()
{
    const std::span<const unsigned char> jpeg = BuiltInSidePictureJpeg();
    return imageFromJpeg({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()});
}

QImage LoadSidePictureFile(const std::string& fileName)
{
    // Checked before the file is opened, so an unknown extension is reported as such even when the
    // file does not exist.
    const PictureKind kind = PictureKindOf(fileName);
    if (kind == PictureKind::Unknown)
        throw SetupError(UnknownPictureExtensionMessage(fileName));
    QByteArray bytes = readWholeFile(fileName);
    switch (kind) {
    case PictureKind::Jpeg:
        return imageFromJpeg({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size())});
    case PictureKind::Bitmap:
        return imageThroughQt(std::move(bytes), "bmp");
    case PictureKind::Icon:
        return imageThroughQt(std::move(bytes), "ico");
    case PictureKind::Unknown:
        break;
    }
    throw SetupError(UnknownPictureExtensionMessage(fileName));
}
