/*
 * Draws the registered GUI elements for a camera, finds the one under a screen point, and
 * implements the textured element. Render applies the registry's queued changes, sorts the live
 * elements by local z and calls Draw on those the culling mask admits; HitTest walks the same
 * registry but applies nothing, so it sees the state of the last applied changes. A GUITexture
 * derives its rect in GetScreenRect, which serves both paths, and Draw turns that rect into a
 * nine-slice mesh in the device's dynamic buffer.
 */
#include "Runtime/Graphics/GUILayer/GUILayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GUITexture/GUITextureDrawing.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"

VELTO_IMPLEMENT_OBJECT_CLASS(GUILayer, GUILayer::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(GUILayer)
VELTO_IMPLEMENT_OBJECT_JSON_READ(GUILayer)
VELTO_IMPLEMENT_OBJECT_CLASS(GUITexture, GUITexture::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(GUITexture)
VELTO_IMPLEMENT_OBJECT_JSON_READ(GUITexture)

namespace
{
constexpr uint32_t kGUITextureVertexChannels = 25;
constexpr int kTriangleTopology = 0;
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;
const StaticVertexFormatHandle* const s_GUITextureVertexFormat = DeclareStaticVertexFormat(kGUITextureVertexChannels);
// The mesh is written straight into the vertex buffer with this size as its stride: 12 bytes of
// position, 4 of colour and 8 of texture coordinate, with no padding.
static_assert(sizeof(GUITextureVertex) == 24);

// The registry keeps ids, not pointers, so an id may no longer resolve to an object. Callers must
// handle null, and the type is checked before the cast.
GUIElement* ResolveElement(InstanceID id)
{
    PPtr<Object> element;
    element.SetInstanceID(id);
    Object* object = element.Get();
    return object != nullptr && object->IsDerivedFrom<GUIElement>() ? static_cast<GUIElement*>(object) : nullptr;
}

float LocalDepth(GUIElement& element)
{
    Transform* transform = element.GetTransformPtr();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// The layer is masked to 0 to 31 to keep the shift defined; layer 5 gives 32. An element without a
// game object gives 0, which no culling mask matches, so it is neither drawn nor hit.
uint32_t LayerBit(const GUIElement& element)
{
    const GameObject* gameObject = element.GetGameObjectPtr();
    return gameObject != nullptr ? 1u << (static_cast<uint32_t>(gameObject->GetLayer()) & 31u) : 0u;
}

// Clamps, then rounds to nearest by adding a half before truncating: 0.5 becomes 127.5 + 0.5 =
// 128, and 1 becomes 255.
uint8_t ColorByte(float c)
{
    return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

const FastPropertyName& MainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

// The layer.

void GUILayer::InitializeClass()
{
    CreateGUIElementRegistry();
}

void GUILayer::CleanupClass()
{
    DestroyGUIElementRegistry();
}

void GUILayer::Render(uint32_t cullingMask, ShaderPassContext& passContext, const Rectf& pixelRect)
{
    GUIElementRegistry* registry = GetGUIElementRegistry();
    if (registry == nullptr)
        return;
    // Must come before the element set is read, or elements enabled since the last render would be
    // missed and disabled ones still drawn.
    registry->ApplyPendingChanges();
    if (registry->GetElements().empty())
        return;
    dynamic_array<GUIElement*> elements(kMemTempAlloc);
    for (InstanceID id : registry->GetElements())
        if (GUIElement* element = ResolveElement(id))
            elements.push_back(element);
    // The greatest local z is drawn last and so ends up in front, which agrees with the element
    // HitTest prefers.
    std::sort(elements.begin(), elements.end(), [](GUIElement* a, GUIElement* b) { return LocalDepth(*a) < LocalDepth(*b); });
    for (GUIElement* element : elements)
        if ((LayerBit(*element) & cullingMask) != 0)
            element->Draw(pixelRect, passContext);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    GUIElementRegistry* registry = GetGUIElementRegistry();
    Camera* camera = QueryComponent<Camera>();
    ScreenManager* screen = GetScreenManager();
    if (registry == nullptr || camera == nullptr || screen == nullptr)
        return nullptr;
    const Rectf pixelRect = camera->GetPixelRect(true);
    // Written as negated comparisons so that a NaN size is rejected along with zero and negative
    // ones; the divisions below rely on a positive size.
    if (!(pixelRect.width > 0.0f) || !(pixelRect.height > 0.0f))
        return nullptr;
    const float vx = (screenPosition.x - pixelRect.x) / pixelRect.width;
    const float vy = (screenPosition.y - pixelRect.y) / pixelRect.height;
    // The range is half open: the left and bottom edges belong to the viewport, the right and top
    // edges do not.
    if (!(vx >= 0.0f && vx < 1.0f && vy >= 0.0f && vy < 1.0f))
        return nullptr;
    const float px = vx * static_cast<float>(screen->GetWidth());
    const float py = vy * static_cast<float>(screen->GetHeight());
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerBit;
    GUIElement* best = nullptr;
    float bestDepth = 0.0f;
    for (InstanceID id : registry->GetElements())
    {
        GUIElement* element = ResolveElement(id);
        if (element == nullptr || (LayerBit(*element) & mask) == 0)
            continue;
        const Rectf rect = element->GetScreenRect(pixelRect);
        // Half open as well, so two elements that share an edge never both claim a point on it.
        if (!(px >= rect.x && px < rect.x + rect.width && py >= rect.y && py < rect.y + rect.height))
            continue;
        const float depth = LocalDepth(*element);
        // The null test lets the first candidate win even at a negative depth. The strict
        // comparison then keeps the earlier one on a tie: ids 3 and 9 at equal z leave 3, because
        // the set is walked in ascending order.
        if (best == nullptr || depth > bestDepth)
        {
            best = element;
            bestDepth = depth;
        }
    }
    return best;
}

// The texture element.

void GUITexture::Reset()
{
    // The texture reference is not among the values put back here.
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0, 0, 0, 0);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Get();
}

// Position and scale are fractions of the camera rect, and the inset adds pixels: its x and y
// shift both edges, its width and height only the far ones. With width 800, position 0.5, scale
// 0.25, inset x 10 and inset width 20, x runs from 310 to 530. At scale 0 the size is the inset's
// alone, as it is without a transform.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return Rectf(m_PixelInset.x, m_PixelInset.y, m_PixelInset.width, m_PixelInset.height);
    const Vector3f position = transform->GetPosition();
    const Vector3f scale = transform->GetWorldScaleLossy();
    const float w = cameraRect.width, h = cameraRect.height;
    const float xMin = (position.x - scale.x * 0.5f) * w + m_PixelInset.x;
    const float yMin = (position.y - scale.y * 0.5f) * h + m_PixelInset.y;
    const float xMax = (position.x + scale.x * 0.5f) * w + m_PixelInset.x + m_PixelInset.width;
    const float yMax = (position.y + scale.y * 0.5f) * h + m_PixelInset.y + m_PixelInset.height;
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}

// The caller provides room for 16 vertices and 54 indices. Borders keep their pixel size while the
// middle stretches: x 10.4 and width 100 snap to 10 and 110, and borders of 8 on a texture 64 wide
// give columns 10, 18, 102, 110 with u 0, 0.125, 0.875, 1.
void BuildGUITextureMesh(const Rectf& screenRect, int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t textureWidth,
                         int32_t textureHeight, const ColorRGBAf& color, GUITextureVertex* vertices, uint16_t* indices)
{
    const float x0 = std::floor(screenRect.x + 0.5f);
    const float x1 = std::floor(screenRect.x + screenRect.width + 0.5f);
    const float y0 = std::floor(screenRect.y + 0.5f);
    const float y1 = std::floor(screenRect.y + screenRect.height + 0.5f);
    const float columns[4] = {x0, x0 + static_cast<float>(left), x1 - static_cast<float>(right), x1};
    const float rows[4] = {y0, y0 + static_cast<float>(bottom), y1 - static_cast<float>(top), y1};
    // A texture size of zero or less counts as 1, which avoids dividing by zero.
    const float tw = textureWidth > 0 ? static_cast<float>(textureWidth) : 1.0f;
    const float th = textureHeight > 0 ? static_cast<float>(textureHeight) : 1.0f;
    const float us[4] = {0.0f, static_cast<float>(left) / tw, 1.0f - static_cast<float>(right) / tw, 1.0f};
    const float vs[4] = {0.0f, static_cast<float>(bottom) / th, 1.0f - static_cast<float>(top) / th, 1.0f};
    const ColorRGBA32 bytes(ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ColorByte(color.a));
    // Vertices go row by row from the bottom, so vertex 4 * row + column has its upper neighbour
    // at +4. The index loop depends on this layout.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = GUITextureVertex{columns[column], rows[row], 0.0f, bytes, us[column], vs[row]};
    int at = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Each of the nine cells gives two triangles over its lower left vertex v. The last
            // cell has v = 10 and uses 10, 14, 11 and 11, 14, 15, so no index passes 15.
            const uint16_t v = static_cast<uint16_t>(4 * r + c);
            const uint16_t cell[6] = {v, static_cast<uint16_t>(v + 4), static_cast<uint16_t>(v + 1),
                                      static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 4), static_cast<uint16_t>(v + 5)};
            std::memcpy(indices + at, cell, sizeof(cell));
            at += 6;
        }
}

void GUITexture::Draw(const Rectf& cameraRect, ShaderPassContext& passContext)
{
    Texture* texture = GetTexture();
    Material* material = GetGUITextureMaterial();
    if (texture == nullptr || material == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Constructed before the pixel and world matrices replace the caller's, and kept in scope
    // through each return below.
    DeviceMatrices savedMatrices(device);
    LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true);
    device.SetWorldMatrix(Matrix4x4f::identity);

    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // The counts must match what BuildGUITextureMesh writes, 4 * 4 vertices and 9 * 6 indices, and
    // the same counts are given to ReleaseChunk.
    if (!vbo->GetChunk(sizeof(GUITextureVertex), 16, 54, kTriangleTopology, &vertexMemory, &indexMemory) || vertexMemory == nullptr ||
        indexMemory == nullptr)
        return;
    BuildGUITextureMesh(GetScreenRect(cameraRect), m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder, texture->GetDataWidth(),
                        texture->GetDataHeight(), m_Color, static_cast<GUITextureVertex*>(vertexMemory), static_cast<uint16_t*>(indexMemory));
    vbo->ReleaseChunk(16, 54);

    // The texture, with the part of a larger GPU texture that a size not a
    // power of two fills when the device cannot store it as it is.
    material->SetTexture(MainTexName(), texture);
    Vector2f scale(1.0f, 1.0f);
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    if (texture->GetDimension() == kTexDim2D && (!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height)) && texture->GetUsageWord() != 6 &&
        (texture->GetGPUWidth() != width || texture->GetGPUHeight() != height))
    {
        const int gpuWidth = texture->GetGPUWidth();
        const int gpuHeight = texture->GetGPUHeight();
        // A 100 by 60 texture held in a 128 by 64 one gives 0.78125 and 0.9375, so coordinate 1
        // lands on the edge of the filled part.
        scale.x = gpuWidth >= 1 ? static_cast<float>(width) / static_cast<float>(gpuWidth) : 1.0f;
        scale.y = gpuHeight >= 1 ? static_cast<float>(height) / static_cast<float>(gpuHeight) : 1.0f;
    }
    // Set on every draw, even when it is 1, so that a scale set for an earlier texture cannot
    // carry over.
    material->SetTextureScaleAndOffset(MainTexName(), scale, Vector2f(0.0f, 0.0f));
    MeshVertexFormat* format = s_GUITextureVertexFormat != nullptr ? s_GUITextureVertexFormat->GetFormat() : nullptr;
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(device, kGUITextureVertexChannels) : nullptr;
    const int32_t passCount = material->GetPassCount();
    // The mesh is filled once and drawn again for each pass; a pass whose SetPass returns
    // 0xFFFFFFFF is skipped without stopping the rest.
    for (int32_t i = 0; i < passCount; ++i)
        if (material->SetPass(i, passContext) != 0xFFFFFFFFu)
            vbo->DrawChunk(declaration);
}
