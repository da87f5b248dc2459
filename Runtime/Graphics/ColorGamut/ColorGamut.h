#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

// The output colour gamuts: the player settings' "m_ColorGamuts" lists the
// accepted ones in order of preference; the first the device and the main
// screen can show is the active one (it decides whether the rendering
// surface is made for Display P3).
enum ColorGamut : int32_t
{
    kColorGamutSRGB = 0,
    kColorGamutDisplayP3 = 3,
};

// The main screen as the platform sees it.
struct ColorGamutServices
{
    // The main screen's display gamut: 0 sRGB, 1 P3. Null: a screen that
    // does not answer, which counts as not P3.
    int (*mainScreenDisplayGamut)() = nullptr;
};

VELTO_SEAM(ColorGamutServices, GetColorGamutServices, "")

// sRGB always; Display P3 when the device has wide colour and the main screen
// shows P3; nothing else.
bool IsColorGamutSupported(int32_t gamut);
// The first supported gamut of the player settings' list, 0 for none (or no
// settings, or an empty list). The answer is kept for the frame (the time
// manager's render frame count; -1 without a time manager), so the screen is
// asked once per frame.
int32_t GetActiveColorGamut();
// Forgets the kept list and answer (settings replaced; tests).
void ResetActiveColorGamutCache();
