#pragma once

#include <string>
#include <string_view>

// The side picture's kind follows its file name's extension, as "SetupImage" names it: JPEG
// through libjpeg, bitmaps and icons through the window toolkit. Metafiles and every other
// kind are refused with UnknownPictureExtensionMessage.
enum class PictureKind {
    Jpeg,   // .jpg, .jpeg
    Bitmap, // .bmp
    Icon,   // .ico
    Unknown,
};

// The extension of the file name's last part, with its point and as written (".JPG"); empty
// when the last part has no point. Both "/" and "\" end folders, as in names from the resource file.
std::string PictureExtension(std::string_view fileName);

// The kind for the extension, without regard to case.
PictureKind PictureKindOf(std::string_view fileName);

// What loading a picture of an unknown kind fails with, naming the extension as written:
// "Unknown picture file extension (.png)".
std::string UnknownPictureExtensionMessage(std::string_view fileName);
