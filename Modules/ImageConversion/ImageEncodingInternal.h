#pragma once

#include "Runtime/Graphics/Image/ImageView.h"

namespace ImageConversion
{
// The image itself when it is in the target format, else `converted` made
// from it (label "Image", a per-pixel conversion at the same size); null when
// the converted pixels cannot be had.
const ImageView* ConvertImageForEncoding(const ImageView& image, TextureFormat target, ImageBuffer& converted);
} // namespace ImageConversion
