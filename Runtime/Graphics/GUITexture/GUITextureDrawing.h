#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Material;
class Texture;

// Textured screen-space quads of the immediate-mode GUI and of scripted
// texture drawing: four vertices, or sixteen as a nine-slice grid when there
// are borders, written into the device's dynamic vertex buffer and drawn
// once per chosen pass of the material ("Hidden/Internal-GUITexture" by
// default). GUI coordinates are snapped to whole pixels through the GUI
// matrix and screen size.
//
// Threads: main thread only; the shared state is not locked.

// Screen rect in GUI coordinates (y growing downward); source rect
// normalised; borders in pixels; colour bytes; pass below 0 draws every
// pass. Logs "DrawGUITexture: texture is null", "DrawGUITexture: material is
// null" or "Invalid pass number (%d) for Graphics.DrawTexture. Material=%s,
// npasses=%d" and draws nothing for those.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t leftBorder, int32_t rightBorder,
                    int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color, const Vector4f& borderWidths,
                    const Vector4f& cornerRadiuses, Material* material, int32_t pass);
void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int32_t pass);
void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                               int32_t bottomBorder, ColorRGBA32 color, Material* material, int32_t pass);

// M maps GUI coordinates to clip space; N is its inverse. Both are identity
// until set.
void SetGUIMatrices(const Matrix4x4f& matrix, const Matrix4x4f& inverse);
// In pixels; zero until set (snapping then changes nothing).
void SetGUIScreenSize(float width, float height);
Vector2f SnapGUIPointToPixels(const Vector2f& point, Vector2f* pixel);
Rectf SnapGUIRectToPixels(const Rectf& rect, Rectf* pixels);

// The material of "Hidden/Internal-GUITexture", made on first use (hidden,
// never saved); null while the shader is missing, tried again next time.
Material* GetGUITextureMaterial();
// Resets the GUI matrices and turns on the manual sRGB conversion
// ("_ManualTex2SRGB" 1 in linear space); start-up calls it.
void InitializeGUITextureDrawing();
// Forgets the material (engine clean-up).
void CleanupGUITextureDrawing();
