#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

// What the scripting API's internal calls ask of engine modules that are not
// part of this build yet. Each table is installed by the module that answers
// it; an entry left null gives the answer stated beside it. Seam<T>::Install(nullptr)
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
VELTO_SEAM(ReflectionSystemServices, GetReflectionSystemServices, "")

// The graphics capabilities as scripts ask them, by the managed format
// numbers. Null entries answer false.
struct ScriptingGraphicsCapsQueries
{
    bool (*hasRenderTexture)(int32_t renderTextureFormat) = nullptr;
    bool (*supportsTextureFormat)(int32_t textureFormat) = nullptr;
    // Called only for graphics formats 1 to 146 and usages 0 to 31.
    bool (*isFormatSupported)(int32_t graphicsFormat, int32_t usage) = nullptr;
};
VELTO_SEAM(ScriptingGraphicsCapsQueries, GetScriptingGraphicsCapsQueries, "")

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
VELTO_SEAM(FullScreenMovieServices, GetFullScreenMovieServices, "")

// The shell's on-screen keyboard, as the managed keyboard object drives it.
// A keyboard object owns one record the platform makes and frees; the other
// operations act on the shell's single keyboard.
struct TouchScreenKeyboardServices
{
    // A new record holding the parameters, with the shell's keyboard set up
    // from them. Null: no record (the managed object gets 0).
    void* (*create)(const char* text, int32_t keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                    const char* placeholder, int32_t characterLimit) = nullptr;
    // Frees the record (never null). Null: nothing.
    void (*destroy)(void* record) = nullptr;
    // The current text (UTF-8). Null: "".
    core::string (*getText)() = nullptr;
    void (*setText)(const char* text) = nullptr;
    // Null: false.
    bool (*isActive)() = nullptr;
    // True shows the keyboard; false makes it lose focus. Null: nothing.
    void (*setActive)(bool active) = nullptr;
    // 0 visible, 1 done, 2 cancelled, 3 lost focus. Null: 2.
    int32_t (*status)() = nullptr;
    // Stored in the record and handed to the shell. Null: nothing.
    void (*setCharacterLimit)(void* record, int32_t limit) = nullptr;
    void (*setHideInput)(bool hidden) = nullptr;
    // Null: 0 and 0.
    void (*getSelection)(int32_t* start, int32_t* length) = nullptr;
    void (*setSelection)(int32_t start, int32_t length) = nullptr;
};
VELTO_SEAM(TouchScreenKeyboardServices, GetTouchScreenKeyboardServices, "")

// The legacy GUI layer's hit test (the GUI layer's module fills it): the GUI
// element under a screen point on the layer, or null. Null entry: none, so
// nothing is ever hit.
class Object;
struct Vector2f;
struct GUILayerServices
{
    Object* (*hitTest)(Object& layer, const Vector2f& screenPosition) = nullptr;
};
VELTO_SEAM(GUILayerServices, GetGUILayerServices, "VeltoGUILayer")
