/*
 * Draws a string as textured quads in screen space and computes the screen rectangle it covers.
 * Both jobs take the same path: choose a font and material, ask the cache for a layout, work out
 * the anchor offset, then map layout units to the screen. In pixel-correct mode that mapping uses
 * whole pixels, otherwise the unit square and the transform's scale. The drawing and measuring
 * code repeat the same arithmetic, so a change to one mapping needs the same change in the other.
 * The only state shared between objects is the remembered default font.
 */
#include "Modules/TextRendering/Public/GUIText.h"

#include <cmath>

#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/UTF16String.h"

VELTO_IMPLEMENT_OBJECT_CLASS(GUIText, GUIText::kPersistentTypeID, "TextRenderingPrivate")
VELTO_IMPLEMENT_OBJECT_TRANSFER(GUIText)

namespace
{
// The default font, kept once found; looked up again when it went away.
PPtr<TextRendering::Font> s_GUITextDefaultFont;
} // namespace

namespace TextRendering
{
// After this, the next text that needs the fallback goes through GetDefaultFont again.
void ResetGUITextDefaultFont()
{
    s_GUITextDefaultFont = PPtr<Font>();
}
} // namespace TextRendering

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}

GUIText::~GUIText() = default;

// Restores the layout settings only; text, font, material, size, style, colour and the rich text
// switch keep their values here.
void GUIText::Reset()
{
    Super::Reset();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0, 0);
    m_LineSpacing = 1;
    m_TabSize = 4;
    m_PixelCorrect = true;
}

// Fills each half of the pair on its own. A text with a material but no font gets the default font
// with its own material, and a font without any material keeps its glyphs but borrows the default
// font's material.
std::pair<TextRendering::Font*, Material*> GUIText::GetFontAndMaterial()
{
    TextRendering::Font* font = m_Font;
    Material* material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->m_DefaultMaterial;
    if (font != nullptr && material != nullptr)
        return {font, material};

    TextRendering::Font* defaultFont = s_GUITextDefaultFont;
    if (defaultFont == nullptr)
    {
        defaultFont = TextRendering::GetDefaultFont();
        if (defaultFont == nullptr)
        {
            LogString("Couldn't load default font!");
            return {nullptr, nullptr};
        }
        s_GUITextDefaultFont = defaultFont;
        if (static_cast<Material*>(defaultFont->m_DefaultMaterial) == nullptr)
        {
            LogString("Couldn't load default font material!");
            return {nullptr, nullptr};
        }
    }
    // A default font remembered from an earlier call skips the material check above, so the
    // material can be null here. RenderGUIElement therefore tests both pointers.
    Material* defaultMaterial = defaultFont->m_DefaultMaterial;
    return {font != nullptr ? font : defaultFont, material != nullptr ? material : defaultMaterial};
}

// Both the draw and GetScreenRect build their request here, so they measure the same layout.
// Callers use the returned pointer at once and do not store it.
TextRendering::CachedTextMeshGenerator* GUIText::GetLayout(TextRendering::Font& font)
{
    UTF16String text(m_Text, kMemUTF16String);
    TextRendering::CachedTextLayoutRequest request;
    // The request only points into the local UTF-16 string, which has to live until the lookup
    // returns.
    request.text = text.text();
    request.textLength = text.length();
    request.font = &font.GetImpl();
    request.anchor = m_Anchor;
    request.alignment = m_Alignment;
    request.richText = m_RichText;
    request.pixelCorrect = m_PixelCorrect;
    request.color = m_Color;
    request.size = m_FontSize;
    request.wrapWidth = 0;
    request.tabSize = m_TabSize;
    request.lineSpacing = m_LineSpacing;
    request.scale = 1;
    request.style = m_FontStyle;
    request.lifetimeFrames = 5;
    // The entry copies the text it was made with.
    return TextRendering::GetCachedTextMeshGenerator(request);
}

// The box is built from the text's own size: a layout 80 wide and 20 high passes (0, 0, -80, 40).
// The alignment shift is not part of the result; the draw adds it.
Vector2f GUIText::GetOffset(const TextRendering::CachedTextMeshGenerator& layout) const
{
    const float w = layout.textRect.width;
    const float h = layout.textRect.height;
    return layout.GetTextOffset(Rectf(0, 0, -w, 2 * h));
}

void GUIText::Draw(const Rectf& cameraRect, ShaderPassContext& passContext)
{
    RenderGUIElement(cameraRect, passContext);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& passContext)
{
    if (m_Text.empty())
        return;
    const auto [font, material] = GetFontAndMaterial();
    if (font == nullptr || material == nullptr)
        return;
    TextRendering::CachedTextMeshGenerator* layout = GetLayout(*font);
    // The material count is tested first because quadCounts[0] is read only when there is at least
    // one material.
    if (layout == nullptr || layout->GetMaterialCount() == 0 || layout->quadCounts[0] == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    // Must be constructed before the first matrix is set, since it holds the values that come back
    // when the function ends. The early returns above have not touched the device yet.
    DeviceMatrices savedMatrices(device);

    const float w = layout->textRect.width;
    Vector2f offset = GetOffset(*layout);
    // Alignment 1 moves the text by half its width and 2 by all of it. Pixel-correct text rounds
    // the half to a whole pixel, so a width of 81 shifts by 41.
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? std::floor(w / 2 + 0.5f) : w / 2;
    else if (m_Alignment == 2)
        offset.x += w;

    Transform* transform = QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    Matrix4x4f view;
    // Here the viewport is the unit square. With a scale of 1 and a pixel scale of 0.1, sx is
    // 0.005, so a layout 80 units wide spans 0.4 of the viewport. The y factor is negative because
    // layout y grows downwards while the projection's y grows upwards.
    if (!m_PixelCorrect)
    {
        Matrix4x4f projection;
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device.SetProjectionMatrix(projection);
        const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
        const float pixelScale = font->GetImpl().m_PixelScale;
        const float sx = scale.x * pixelScale * 0.05f;
        const float sy = scale.y * pixelScale * -0.05f;
        Matrix4x4f translation;
        // The scaling is applied to the vertices first, so the offset, still in layout units, has
        // to be multiplied by sx and sy by hand.
        translation.SetTranslate(Vector3f(position.x + offset.x * sx, position.y - offset.y * sy, 0));
        Matrix4x4f scaling;
        scaling.SetScale(Vector3f(sx, sy, 1));
        view = translation * scaling;
    }
    else
    {
        // Only the camera rectangle's size is used; its x and y play no part.
        LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), device, false);
        Matrix4x4f place;
        // Adding 0.5 before the floor picks the nearest whole pixel: position 0.5 in a camera 801
        // wide gives 401.
        place.SetTranslate(Vector3f(std::floor(position.x * cameraRect.width + m_PixelOffset.x + 0.5f),
                                    std::floor(position.y * cameraRect.height + m_PixelOffset.y + 0.5f), 0));
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, -1, 1));
        Matrix4x4f shift;
        shift.SetTranslate(Vector3f(offset.x, -offset.y, 0));
        // Read from right to left: shift by the offset, turn y over, then move to the place on
        // screen. A layout point y ends at place.y + offset.y - y, which GetScreenRect relies on.
        view = place * flip * shift;
    }
    device.SetViewMatrix(view);

    const int32_t passes = material->GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        const uint32_t channels = material->SetPass(pass, passContext);
        // All bits set marks a pass that is not to be drawn; the remaining passes still run.
        if (channels == 0xFFFFFFFFu)
            continue;
        layout->DrawMaterial(device, channels, 0);
    }
}

// The camera rectangle is ignored: measuring uses the screen manager's size, whereas the
// pixel-correct draw uses the camera's.
Rectf GUIText::GetScreenRect(const Rectf&)
{
    return GetScreenRect();
}

Rectf GUIText::GetScreenRect()
{
    if (m_Text.empty())
        return Rectf(0, 0, 0, 0);
    const auto [font, material] = GetFontAndMaterial();
    (void)material;
    // Measuring needs no material, so a missing one does not empty the result.
    if (font == nullptr)
        return Rectf(0, 0, 0, 0);
    TextRendering::CachedTextMeshGenerator* layout = GetLayout(*font);
    if (layout == nullptr)
        return Rectf(0, 0, 0, 0);

    const float w = layout->textRect.width;
    const float h = layout->textRect.height;
    const Vector2f offset = GetOffset(*layout);
    Transform* transform = QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    // Without a screen manager both sizes stay zero, and a pixel-correct rectangle then depends
    // only on the offsets and the layout size.
    float screenWidth = 0;
    float screenHeight = 0;
    if (ScreenManager* screen = GetScreenManager())
    {
        screenWidth = static_cast<float>(screen->GetWidth());
        screenHeight = static_cast<float>(screen->GetHeight());
    }
    if (m_PixelCorrect)
    {
        const float x = offset.x + std::floor(screenWidth * position.x + m_PixelOffset.x + 0.5f);
        // Subtracting h gives the lower edge, as the text hangs down from its origin. With a
        // screen 600 high, position 0.5, no offsets and h 20, the rectangle runs from 280 to 300.
        const float y = offset.y + std::floor(screenHeight * position.y + m_PixelOffset.y + 0.5f) - h;
        return Rectf(x, y, w, h);
    }
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const float pixelScale = font->GetImpl().m_PixelScale;
    const float sx = scale.x * pixelScale * 0.05f;
    const float sy = scale.y * pixelScale * -0.05f;
    const float x = (offset.x * sx + position.x) * screenWidth;
    const float width = w * sx * screenWidth;
    const float y0 = (position.y - offset.y * sy) * screenHeight;
    const float height0 = h * sy * screenHeight;
    // A positive y scale makes height0 negative, so y0 is the upper edge and y has to move down.
    // With y0 300 and height0 -60 the result starts at 240 and is 60 high.
    const float y = height0 < 0 ? y0 + height0 : y0;
    return Rectf(x, y, width, std::fabs(height0));
}
