#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

class Material;
class RenderTexture;
class Texture;

// The internal calls of VeltoEngine.Graphics that draw: texture drawing and
// blits. Main thread only.
// The module's start-up (GfxDeviceScriptingModule.h) installs the engine's
// blits and the GUI texture drawing in ScriptingDrawingServices when the
// player starts (GraphicsBlit.bindings.cpp); the GUI styles' quads go through
// DrawTexture too.

// 1023.
int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount();

// VeltoEngine.Internal_DrawTextureArguments as managed code lays it out: the
// record crosses by reference, its texture and material as managed
// references.
struct ScriptingDrawTextureArguments
{
    Rectf screenRect;
    Rectf sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBAf color;
    Vector4f borderWidths;
    Vector4f cornerRadiuses;
    int32_t pass;
    ScriptingObjectRef texture;
    ScriptingObjectRef material;
};
static_assert(sizeof(ScriptingDrawTextureArguments) == 120);

// The native copy: the same fields in the same order, the texture and
// material as native objects (null for null or destroyed shells).
struct DrawTextureArguments
{
    Rectf screenRect;
    Rectf sourceRect;
    int32_t leftBorder = 0;
    int32_t rightBorder = 0;
    int32_t topBorder = 0;
    int32_t bottomBorder = 0;
    ColorRGBAf color;
    Vector4f borderWidths;
    Vector4f cornerRadiuses;
    int32_t pass = -1;
    Texture* texture = nullptr;
    Material* material = nullptr;
};

// The screen-space texture drawing (nine-slice borders, colour, material and
// pass) and the image-filter blits into render textures, installed by the
// modules that draw them. A null entry draws nothing.
struct ScriptingDrawingServices
{
    // Called for a texture that exists, with the record's colour in bytes.
    void (*drawTexture)(const DrawTextureArguments& arguments, ColorRGBA32 color) = nullptr;
    // depthSlice -1: every slice.
    void (*blit)(Texture* source, RenderTexture* dest, int32_t depthSlice, bool setRT) = nullptr;
    // pass -1: every pass.
    void (*blitWithMaterial)(Texture* source, RenderTexture* dest, int32_t depthSlice, Material* material, int32_t pass, bool setRT,
                             Vector2f scale, Vector2f offset) = nullptr;
};
// Null puts the empty table back.
VELTO_SEAM(ScriptingDrawingServices, GetScriptingDrawingServices, "")
// Installs the engine's blits (the shared pass context, scale (1, 1), offset
// (0, 0); the target set only when setRT asks) and keeps the texture drawing
// entry as it is. Start-up calls it.
void InstallPlayerBlitServices();
// Installs the GUI texture drawing ("Hidden/Internal-GUITexture", pixel
// snapping, nine-slice borders) as the texture drawing entry, with the
// drawing's start-up state. Start-up calls it.
void InstallPlayerGUITextureServices();

// The engine's one screen-space texture drawing, which the scripts' and the
// GUI styles' quads take: draws the record with the colour given in bytes; a
// null texture logs "DrawGUITexture: texture is null" and draws nothing.
void DrawTexture(const DrawTextureArguments& arguments, ColorRGBA32 color);

// Copies the record in, draws, and writes the copy back (the texture and
// material as their wrappers: null for a shell that had no native object).
void Graphics_Internal_DrawTexture(ScriptingDrawTextureArguments* arguments);
// A null or destroyed material raises System.ArgumentNullException ("mat")
// before anything is drawn. A 2D-array source blits every slice, any other
// slice 0.
void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr mat, int32_t pass, bool setRT);
void Graphics_Blit2(ScriptingObjectPtr source, ScriptingObjectPtr dest);
