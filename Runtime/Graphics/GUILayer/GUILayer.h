#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/GUIElement/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

class ShaderPassContext;
class Texture;

// On a camera's game object: the camera draws the enabled GUI elements
// after its scene, and the layer answers which element lies under a screen
// point. The layer owns the element registry's lifetime (its class hooks).
//
// Threads: main thread.
class GUILayer : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()
public:
    static constexpr int32_t kPersistentTypeID = 92;

    GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void InitializeClass();
    static void CleanupClass();

    // Applies the registry's pending changes, then draws the elements whose
    // layer the culling mask holds, by ascending local z.
    void Render(uint32_t cullingMask, ShaderPassContext& passContext, const Rectf& pixelRect);
    // The element under a screen position on the layer's camera (never one
    // on layer 2), the nearest to the front (greatest local z, then the
    // lowest instance id); null when none or off the camera's viewport.
    GUIElement* HitTest(const Vector2f& screenPosition);
};

template <class TransferFunction> void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// A coloured, nine-sliced texture drawn in screen space: its rect comes
// from the transform's world position and scale (in parts of the camera's
// pixel rect) plus the pixel inset.
class GUITexture : public GUIElement
{
    VELTO_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()
public:
    static constexpr int32_t kPersistentTypeID = 131;

    GUITexture(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    void Reset() override;

    void Draw(const Rectf& cameraRect, ShaderPassContext& passContext) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture) { m_Texture = PPtr<Texture>(texture); }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        m_LeftBorder = left, m_RightBorder = right, m_TopBorder = top, m_BottomBorder = bottom;
    }

private:
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset = Rectf(0, 0, 0, 0);
};

template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

void RegisterClass_GUILayer(const char* moduleName);
void RegisterClass_GUITexture(const char* moduleName);

// The 16 vertices (position, colour bytes, texture coordinate; 24 bytes
// each) and 54 indices of a GUI texture's nine-slice grid over a screen
// rect, its edges snapped to whole pixels.
struct GUITextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
void BuildGUITextureMesh(const Rectf& screenRect, int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t textureWidth,
                         int32_t textureHeight, const ColorRGBAf& color, GUITextureVertex* vertices, uint16_t* indices);
