#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/GUIElement/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"

class Material;

namespace TextRendering
{
class Font;
class CachedTextMeshGenerator;
} // namespace TextRendering

// Text drawn straight into a camera's screen space, placed by its transform's
// position: in screen pixels (pixel-correct) or in the viewport as the unit
// square, scaled by the transform. It keeps no geometry: each draw asks the
// layout cache. Main thread.
class GUIText : public GUIElement
{
    VELTO_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 132;
    static constexpr int kStoredVersion = 3;
    // Stored in the type tree's "m_FontStyle" node.
    static constexpr FieldMetaFlags kFontStyleMetaFlag = 0x800000;

    GUIText(MemLabelId label, ObjectCreationMode mode);
    ~GUIText() override;

    void Reset() override;

    // (font, material), or (null, null) when neither the own nor the default
    // font can supply both.
    std::pair<TextRendering::Font*, Material*> GetFontAndMaterial();
    // The element's draw: the text's quads of material 0, for every pass of
    // the material, with the device's matrices restored afterwards.
    void Draw(const Rectf& cameraRect, ShaderPassContext& passContext) override;
    void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& passContext);
    // In screen pixels, without the alignment shift of the draw; all zero for
    // an empty text or without a font.
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    Rectf GetScreenRect();

    core::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset = Vector2f(0, 0);
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    PPtr<TextRendering::Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_PixelCorrect = true;
    bool m_RichText = true;

private:
    TextRendering::CachedTextMeshGenerator* GetLayout(TextRendering::Font& font);
    // The text offset for the box (0, 0, -w, 2h), whole pixels when
    // pixel-correct.
    Vector2f GetOffset(const TextRendering::CachedTextMeshGenerator& layout) const;
};

template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    TRANSFER(m_Text);
    TRANSFER(m_Anchor);
    TRANSFER(m_Alignment);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", kTransferUsingFlowMappingStyle);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_TabSize);
    TRANSFER(m_Font);
    TRANSFER(m_Material);
    TRANSFER(m_FontSize);
    transfer.Transfer(m_FontStyle, "m_FontStyle", kFontStyleMetaFlag);
    TRANSFER(m_Color);
    TRANSFER(m_PixelCorrect);
    TRANSFER(m_RichText);
    transfer.Align();
}

namespace TextRendering
{
// Forgets the default font a GUI text found (tests).
void ResetGUITextDefaultFont();
} // namespace TextRendering

void RegisterClass_GUIText(const char* moduleName);
