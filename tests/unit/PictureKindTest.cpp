// The side picture's kind by its file name's extension, and the message for a kind we cannot show.

#include "setup/PictureKind.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureKind, ExtensionDecidesWithoutRegardToCase)
{
    const struct {
        const char* fileName;
        PictureKind kind;
        const char* extension;
    } cases[] = {
        {"Side.jpg", PictureKind::Jpeg, ".jpg"},
        {"Side.JPEG", PictureKind::Jpeg, ".JPEG"},
        {"/setup/folder/side.Jpg", PictureKind::Jpeg, ".Jpg"},
        {"side.bmp", PictureKind::Bitmap, ".bmp"},
        {"SIDE.BMP", PictureKind::Bitmap, ".BMP"},
        {"side.ico", PictureKind::Icon, ".ico"},
        {"side.png", PictureKind::Unknown, ".png"},
        {"side.wmf", PictureKind::Unknown, ".wmf"},
        {"side.emf", PictureKind::Unknown, ".emf"},
        {"side.jpg.txt", PictureKind::Unknown, ".txt"},
        {"side", PictureKind::Unknown, ""},
        {"pictures.d/side", PictureKind::Unknown, ""},
        {"pictures.jpg\\side", PictureKind::Unknown, ""},
        {"side.", PictureKind::Unknown, "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(PictureKindOf(c.fileName), c.kind);
        EXPECT_EQ(PictureExtension(c.fileName), c.extension);
    }
}

TEST(PictureKind, UnknownKindNamesTheExtensionAsWritten)
{
    EXPECT_EQ(UnknownPictureExtensionMessage("/setup/Side.PNG"), "Unknown picture file extension (.PNG)");
    EXPECT_EQ(UnknownPictureExtensionMessage("logo.wmf"), "Unknown picture file extension (.wmf)");
    EXPECT_EQ(UnknownPictureExtensionMessage("logo"), "Unknown picture file extension ()");
}

} // namespace
