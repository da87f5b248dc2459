#pragma once

#include <cstdint>

// What the scripting API's internal calls ask of engine modules that are not
// part of this build yet. Each table is installed by the module that answers
// it; an entry left null gives the answer stated beside it. Set...(nullptr)
// puts the empty table back.
//
// Threads: main thread.

// The reflection-probe system.
struct ReflectionSystemServices
{
    // The per-frame probe update (refreshes probe data, renders the real-time
    // probes that are due); its result flag. Null: false.
    bool (*updateProbes)() = nullptr;
    // The engine fetches the managed reflection system again on its next use.
    // Null: nothing.
    void (*markSettingsDirty)() = nullptr;
};
void SetReflectionSystemServices(const ReflectionSystemServices* services);
const ReflectionSystemServices& GetReflectionSystemServices();

// The graphics capabilities as scripts ask them, by the managed format
// numbers. Null entries answer false.
struct ScriptingGraphicsCapsQueries
{
    bool (*hasRenderTexture)(int32_t renderTextureFormat) = nullptr;
    bool (*supportsTextureFormat)(int32_t textureFormat) = nullptr;
    // Called only for graphics formats 1 to 146 and usages 0 to 31.
    bool (*isFormatSupported)(int32_t graphicsFormat, int32_t usage) = nullptr;
};
void SetScriptingGraphicsCapsQueries(const ScriptingGraphicsCapsQueries* queries);
const ScriptingGraphicsCapsQueries& GetScriptingGraphicsCapsQueries();

// The shell's full-screen video player and the on-screen keyboard's focus.
struct FullScreenMovieServices
{
    // Null: no movie plays.
    bool (*isPlaying)() = nullptr;
    // Takes the keyboard's focus away. Null: nothing.
    void (*dropKeyboardFocus)() = nullptr;
    // Plays the file full-screen over the background colour (RGBA, 0 to 1).
    // Null: plays nothing.
    void (*play)(const char* path, const float* backgroundRGBA, int32_t controlMode, int32_t scalingMode) = nullptr;
};
void SetFullScreenMovieServices(const FullScreenMovieServices* services);
const FullScreenMovieServices& GetFullScreenMovieServices();
