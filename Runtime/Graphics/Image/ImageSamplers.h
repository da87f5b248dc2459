#pragma once

#include "Runtime/Graphics/Image/ImageFormatConversion.h"

// The bilinear sampler of a floating-point format (weights as floats);
// empty for other formats. Private to the image module.
RowRoutine GetFloatRowSampler(TextureFormat format);
