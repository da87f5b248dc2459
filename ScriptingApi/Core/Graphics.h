#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Vector.h"

// Immediate drawing: textures drawn in screen space, blits into render
// textures (Graphics), and the graphics device's immediate mode, pixel
// matrix, viewport and plug-in events (GL).
namespace VeltoEngine
{
// The record a texture draw hands the engine by reference, laid out as the
// engine reads it.
struct Internal_DrawTextureArguments
{
    MANAGED_STRUCT(Internal_DrawTextureArguments)

    Rect screenRect;
    Rect sourceRect;
    int32_t leftBorder = 0;
    int32_t rightBorder = 0;
    int32_t topBorder = 0;
    int32_t bottomBorder = 0;
    Color color;
    Vector4 borderWidths;
    Vector4 cornerRadiuses;
    int32_t pass = 0;
    managed::Ref<Texture> texture;
    managed::Ref<Material> mat;
};
static_assert(sizeof(Internal_DrawTextureArguments) == 120, "the texture draw record the engine reads");

class Graphics final : public managed::Object
{
    MANAGED_CLASS(Graphics, managed::Object)

public:
    void Construct() {}

    static int32_t Internal_GetMaxDrawMeshInstanceCount();
    static void Internal_DrawTexture(Internal_DrawTextureArguments& args);
    static void Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* mat, int32_t pass, bool setRT);
    static void Blit2(Texture* source, RenderTexture* dest);

    // Zero border widths and corner radii.
    static void DrawTextureImpl(Rect screenRect, Texture* texture, Rect sourceRect, int32_t leftBorder, int32_t rightBorder,
                                int32_t topBorder, int32_t bottomBorder, Color color, Material* mat, int32_t pass);
    // Without a colour: 128/255 in every channel. Without a pass: -1 (every
    // pass); without a source rectangle: the whole texture; without borders: 0.
    static void DrawTexture(Rect screenRect, Texture* texture, Rect sourceRect, int32_t leftBorder, int32_t rightBorder,
                            int32_t topBorder, int32_t bottomBorder, Material* mat, int32_t pass);
    static void DrawTexture(Rect screenRect, Texture* texture, Rect sourceRect, int32_t leftBorder, int32_t rightBorder,
                            int32_t topBorder, int32_t bottomBorder, Material* mat);
    static void DrawTexture(Rect screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                            int32_t bottomBorder, Material* mat, int32_t pass);
    static void DrawTexture(Rect screenRect, Texture* texture, Material* mat, int32_t pass);
    static void DrawTexture(Rect screenRect, Texture* texture, Material* mat);

    // The engine's built-in copy.
    static void Blit(Texture* source, RenderTexture* dest);
    // A null material raises System.ArgumentNullException ("mat"); pass -1
    // draws every pass.
    static void Blit(Texture* source, RenderTexture* dest, Material* mat, int32_t pass);
    static void Blit(Texture* source, RenderTexture* dest, Material* mat);

    static void Internal_CopyTexture(Texture* src, Texture* dst);
    static void Internal_CopyTextureAllMips(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement);
    static void Internal_CopyTextureElement(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement,
                                            int32_t dstMip);
    static void Internal_CopyTextureRegion(Texture* src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t srcWidth,
                                           int32_t srcHeight, Texture* dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY);
    static bool Internal_ConvertTexture(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement);

    // Texel copies without drawing, on the device and between readable
    // pixels when both sides keep them: the whole texture, one element with
    // all its mips, one element and mip, or a rectangle of one element and
    // mip into (dstX, dstY) of another. A refused copy is logged by the
    // engine and changes nothing.
    static void CopyTexture(Texture* src, Texture* dst);
    static void CopyTexture(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement);
    static void CopyTexture(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement, int32_t dstMip);
    static void CopyTexture(Texture* src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t srcWidth,
                            int32_t srcHeight, Texture* dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY);
    // The source drawn into a texture (not a render texture) of another
    // format; without elements element 0 into element 0. False when the
    // engine refused (and logged why).
    static bool ConvertTexture(Texture* src, Texture* dst);
    static bool ConvertTexture(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement);

    // The draw-mesh instancing limit, read once from the engine.
    static int32_t kMaxDrawMeshInstanceCount();
};

class GraphicsStatics final : public managed::Object
{
    MANAGED_CLASS(GraphicsStatics, managed::Object)

public:
    // The static constructor.
    void Initialize();

    int32_t kMaxDrawMeshInstanceCount = 0;
};

class GL final : public managed::Object
{
    MANAGED_CLASS(GL, managed::Object)

public:
    void Construct() {}

    static void Vertex3(float x, float y, float z);
    static void ImmediateColor(float r, float g, float b, float a);
    static void Color(VeltoEngine::Color c);
    // Outside camera rendering nothing happens.
    static void LoadPixelMatrix();
    static void GLIssuePluginEvent(void* callback, int32_t eventID);
    // A zero callback raises System.ArgumentException ("callback").
    static void IssuePluginEvent(void* callback, int32_t eventID);
    // 1 lines, 2 line strip, 4 triangles, 5 triangle strip, 7 quads; the
    // engine raises System.ArgumentException for any other mode.
    static void Begin(int32_t mode);
    static void End();
    static void Viewport(Rect pixelRect);
    static void Viewport_Injected(Rect& pixelRect);
};
} // namespace VeltoEngine
