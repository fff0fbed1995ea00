#pragma once

#include <QImage>

#include <string>

// The side picture of the wizard (the container's Image1), decoded into an image the picture
// control shows stretched.

// The built-in picture, 185 x 294.
QImage LoadBuiltInSidePicture();

// The picture file `fileName` ("SetupImage" joined to the setup folder), its kind by its
// extension (PictureKind.h): JPEG through libjpeg, bitmaps and icons through Qt. Throws
// SetupError with the picture library's message:
// - an unknown extension (metafiles among them): "Unknown picture file extension (.png)";
// - a file that cannot be read: "Cannot open file "<name>". <reason>";
// - a damaged JPEG: libjpeg's message, for example "Not a JPEG file: starts with 0x89 0x50";
// - a damaged bitmap or icon: Qt's message, for example "Unable to read image data".
QImage LoadSidePictureFile(const std::string& fileName);
