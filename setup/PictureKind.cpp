#include "setup/PictureKind.h"

#include "common/text/AsciiCase.h"

std::string PictureExtension(std::string_view fileName)
{
    const std::size_t folderEnd = fileName.find_last_of("/\\");
    const std::string_view lastPart = folderEnd == std::string_view::npos ? fileName : fileName.substr(folderEnd + 1);
    const std::size_t point = lastPart.rfind('.');
    return point == std::string_view::npos ? std::string() : std::string(lastPart.substr(point));
}

PictureKind PictureKindOf(std::string_view fileName)
{
    const std::string extension = PictureExtension(fileName);
    if (equalsIgnoringCase(extension, ".jpg") || equalsIgnoringCase(extension, ".jpeg"))
        return PictureKind::Jpeg;
    if (equalsIgnoringCase(extension, ".bmp"))
        return PictureKind::Bitmap;
    if (equalsIgnoringCase(extension, ".ico"))
        return PictureKind::Icon;
    return PictureKind::Unknown;
}

std::string UnknownPictureExtensionMessage(std::string_view fileName)
{
    return "Unknown picture file extension (" + PictureExtension(fileName) + ")";
}
