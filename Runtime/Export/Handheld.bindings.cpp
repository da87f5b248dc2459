/*
 * Passes a script's movie request to whichever FullScreenMovieServices slots are filled; the
 * result does not tell whether playback began.
 */
#include "Runtime/Export/Handheld.bindings.h"

#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

bool Handheld_PlayFullScreenMovie_Bindings_Injected(ScriptingStringPtr path, const ColorRGBAf* background, int32_t controlMode,
                                                    int32_t scalingMode)
{
    // Going through bytes clamps and quantises the colour: 1.5 becomes 255 and returns as 1.0,
    // while 0.25 becomes 64 and returns as about 0.251.
    const ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(*background);
    const core::string file = ScriptingStringToString(path);
    const FullScreenMovieServices& movies = GetFullScreenMovieServices();
    if (file.empty() || (movies.isPlaying != nullptr && movies.isPlaying()))
        return true;
    if (movies.dropKeyboardFocus != nullptr)
        movies.dropKeyboardFocus();
    const ColorRGBAf color = bytes.ToColorRGBAf();
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    if (movies.play != nullptr)
        movies.play(file.c_str(), rgba, controlMode, scalingMode);
    return true;
}
