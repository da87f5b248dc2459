#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Vector.h"

// What scripts ask of the screen and the displays: the screen's size and
// dots per inch, how many displays there are, each display's system and
// rendering sizes, and where a screen position lies on which display. The
// engine's screen and display bindings will answer through an installed
// implementation; until then the default answers a screen of 0 x 0 pixels
// with unknown dots per inch (0) and one display that measures 0 x 0.
namespace VeltoEngine
{
class ScreenQueries
{
public:
    virtual ~ScreenQueries() = default;
    virtual int32_t ScreenWidth() { return 0; }
    virtual int32_t ScreenHeight() { return 0; }
    // 0 when unknown.
    virtual float ScreenDpi() { return 0.0f; }
    // Index 0 is the main display; there is always at least one.
    virtual int32_t DisplayCount() { return 1; }
    // A display without a record measures 0 x 0.
    virtual void DisplaySystemSize(int32_t /*index*/, int32_t& width, int32_t& height) { width = height = 0; }
    virtual void DisplayRenderingSize(int32_t /*index*/, int32_t& width, int32_t& height) { width = height = 0; }
    // x and y relative to the display under the screen position, that
    // display's index in z; (0, 0, 0) where displays cannot be told apart.
    virtual Vector3 RelativeMouseAt(Vector3 /*position*/) { return Vector3(0.0f, 0.0f, 0.0f); }
};

// The caller keeps an installed object alive while it is installed.
VELTO_SEAM(ScreenQueries, GetScreenQueries, "")
} // namespace VeltoEngine
