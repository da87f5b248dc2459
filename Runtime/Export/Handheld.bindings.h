#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal call of VeltoEngine.Handheld: the full-screen movie, played by
// the shell over FullScreenMovieServices (the platform layer fills it). The
// call stays in the bindings module: the shell and the platform layer that
// own the movie lie above it.

// The background colour becomes bytes (clamped, rounded); then nothing
// happens for an empty path or while a movie plays; otherwise the keyboard
// loses its focus and the shell's player gets the path, the colour back in
// floats (byte / 255) and both modes. Always true.
bool Handheld_PlayFullScreenMovie_Bindings_Injected(ScriptingStringPtr path, const ColorRGBAf* background, int32_t controlMode,
                                                    int32_t scalingMode);
