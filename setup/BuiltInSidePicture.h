#pragma once

#include <span>

// The wizard's built-in side picture: a 185 x 294 three-component JPEG file that the build draws
// (tools/sidepicture) and compiles in, so the setup shows a picture with no file beside it.
std::span<const unsigned char> BuiltInSidePictureJpeg();
