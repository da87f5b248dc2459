#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"

// What both frame editors' thumbnail capture reads of the screen: the
// rendered screen's region into a texture. Main thread only.
namespace Frames
{
// The screen read of the capture's second step. The default is the work
// itself: the texture's read pixels (which clips the copied size to the
// texture from the destination, and clamps a negative source corner), then
// its apply; tests put a double with a known image in its place.
class ThumbnailScreenReader
{
public:
    virtual ~ThumbnailScreenReader() = default;
    virtual void ReadScreen(VeltoEngine::Texture2D* texture, VeltoEngine::Rect source, int32_t destX, int32_t destY);
};
VELTO_SEAM(ThumbnailScreenReader, GetThumbnailScreenReader, "(tests)");

// The grabbed region's left edge for a figure at screen x on a screen
// `screenWidth` pixels wide (first rule that matches): 0.005 up to 0.07 W and
// 0.07 up to 0.1 W (pixel positions, not fractions), 0.09 W below 0.25 W,
// 0.15 W below 0.35 W, 0.2 W from 0.45 W to 0.6 W, 0.27 W up to 0.7 W,
// 0.35 W up to 0.8 W, 0.4 W up to 0.9 W, 0.445 W up to W, 0.1 W beyond; the
// 0.7, 0.8 and 0.9 comparisons in double precision.
float ThumbnailLeftEdge(float x, int32_t screenWidth);
} // namespace Frames
