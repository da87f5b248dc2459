/*
 * Keeps a sprite renderer's bounds, property sheet and mesh in step with its sprite, draw mode,
 * size and flips, and emits its render node. Setters and loading store the new state, refresh the
 * cached sprite where needed and end in a rebuild, which in the non-simple draw modes schedules a
 * job that writes the renderer's own mesh. Filling the render node completes that job, then draws
 * either this mesh or the sprite's. The job fence guards the own mesh, so it is waited for before
 * that mesh is resized or dropped. A global list of the own render data lets device loss reach
 * every entry.
 */
#include "Runtime/2D/Renderer/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/2D/Common/SpriteRendererNodes.h"
#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureSheetView.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(SpriteRenderer, SpriteRenderer::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(SpriteRenderer)
VELTO_IMPLEMENT_OBJECT_JSON_READ(SpriteRenderer)

// The transform job of type 3 (SpriteRendererUpdates.cpp).
void RegisterSpriteRendererTypeUpdates();
void UnregisterSpriteRendererTypeUpdates();

namespace
{
// Cast-shadows mode (bits 6-7) and receive shadows (bit 8) are off for sprites.
constexpr uint32_t kSpriteRendererClearedFlags = (3u << 6) | (1u << 8);

constexpr const char* kNotFullRectMessage =
    "Sprite Tiling might not appear correctly because the Sprite used is not generated with Full Rect. To fix this, change the Mesh "
    "Type in the Sprite's import setting to Full Rect";
constexpr const char* kMaterialCountMessage =
    "%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's material list.";

// Holds plain pointers and owns nothing: an entry is valid from NewSliceRenderData until
// DeleteSliceRenderData takes it out.
dynamic_array<SpriteRenderData*>& SliceRenderDataList()
{
    static dynamic_array<SpriteRenderData*> list(kMemSprites);
    return list;
}

// The object is built by placement new in an aligned block, so it must be ended by
// DeleteSliceRenderData, which runs the destructor by hand and frees with the label, and not by a
// plain delete.
SpriteRenderData* NewSliceRenderData(MemLabelId label)
{
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(SpriteRenderData), alignof(SpriteRenderData));
    SpriteRenderData* data = new (memory) SpriteRenderData();
    InsertSliceRenderData(data);
    return data;
}

void DeleteSliceRenderData(SpriteRenderData* data, MemLabelId label)
{
    if (data == nullptr)
        return;
    // Leaves the list first, so that a walk over the list cannot reach data whose buffers or
    // memory are already gone.
    RemoveSliceRenderData(data);
    data->ReleaseGPUBuffers();
    data->~SpriteRenderData();
    VELTO_FREE(label, data);
}

// The sprite's size in world units (0 for a sprite without pixels per unit).
Vector2f SpriteSizeInUnits(const Sprite& sprite)
{
    const float ppu = sprite.GetPixelsToUnits();
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(ppu > 0.0f))
        return Vector2f(0.0f, 0.0f);
    // A rect of 200 by 100 pixels at 100 pixels per unit gives 2 by 1 units.
    return Vector2f(sprite.GetRect().width / ppu, sprite.GetRect().height / ppu);
}

// The range of one axis of a box of the size placed by the pivot; mirrored
// about 0 when flipped.
void SizedRange(float pivot, float size, bool flip, float& low, float& high)
{
    // With pivot 0.25 and size 4 the range is -1 to 3; flipped it becomes -3 to 1. The old low is
    // kept in a temporary because low is overwritten before high is computed from it.
    low = -pivot * size;
    high = (1.0f - pivot) * size;
    if (flip)
    {
        const float a = low;
        low = -high;
        high = -a;
    }
}

bool IsFiniteBox(const AABB& box)
{
    const Vector3f& c = box.GetCenter();
    const Vector3f& e = box.GetExtent();
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(e.x) && std::isfinite(e.y) &&
           std::isfinite(e.z);
}

// Before the device's resources go (or the device itself): every listed
// slice render data drops its buffers and uploads again at its next draw,
// and the mask stencil states are forgotten.
void ReleaseSpriteRendererDeviceData()
{
    ReleaseSliceRenderDataDeviceBuffers();
    ForgetSpriteMaskStencilStates();
}

// Lets InitializeClass run again without a callback being listed, and so called, twice.
template <class List, class Callback> void RegisterOnce(List& list, Callback callback)
{
    if (!list.IsRegistered(callback))
        list.Register(callback);
}

// Installed as the lookup of the source services. The cast to Renderer is unchecked, so the
// argument must be a Renderer; one that is not a SpriteRenderer gives null.
SpriteRendererSource* FindSpriteRenderer(const BaseRenderer& renderer)
{
    Renderer& scene = const_cast<Renderer&>(static_cast<const Renderer&>(renderer));
    return scene.IsDerivedFrom<SpriteRenderer>() ? static_cast<SpriteRenderer*>(&scene) : nullptr;
}
} // namespace

// A second insert is logged and ignored. RemoveSliceRenderData erases a single entry, so a
// duplicate would stay behind as a dangling pointer.
void InsertSliceRenderData(SpriteRenderData* data)
{
    dynamic_array<SpriteRenderData*>& list = SliceRenderDataList();
    if (std::find(list.begin(), list.end(), data) != list.end())
    {
        ErrorString("Attempt to insert 9Slice RenderData twice");
        return;
    }
    list.push_back(data);
}

// Fills the gap with the last entry, so the order of the list is not kept: removing A from A, B, C
// leaves C, B. Data that is not listed is ignored.
void RemoveSliceRenderData(SpriteRenderData* data)
{
    dynamic_array<SpriteRenderData*>& list = SliceRenderDataList();
    auto it = std::find(list.begin(), list.end(), data);
    if (it == list.end())
        return;
    *it = list.back();
    list.pop_back();
}

size_t GetSliceRenderDataCount()
{
    return SliceRenderDataList().size();
}

void ReleaseSliceRenderDataDeviceBuffers()
{
    for (SpriteRenderData* data : SliceRenderDataList())
        data->InvalidateGPUBuffers();
}

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererSprite, label, mode), m_SliceRenderData(NewSliceRenderData(label))
{
    // Clears bits 6 to 8 and leaves the other flags as the base constructor set them.
    m_RendererData.flags &= ~kSpriteRendererClearedFlags;
    m_RendererData.transformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

SpriteRenderer::~SpriteRenderer()
{
    // Destroyed without PrepareForDestruction (a loose object of a failed read).
    if (!m_MeshJobFence.IsEmpty())
        SyncFence(m_MeshJobFence);
    // Does nothing after PrepareForDestruction, which has already deleted the data and set the
    // pointer to null.
    DeleteSliceRenderData(m_SliceRenderData, GetMemoryLabel());
}

void SpriteRenderer::PrepareForDestruction()
{
    // Leaves the sprite's user list first, so the sprite does not keep a link to a renderer that
    // is going away.
    GetSpriteUserNode().RemoveFromList();
    Super::PrepareForDestruction();
    // The job holds its own reference on the mesh it writes; it is still
    // waited for, so that nothing writes after the renderer has gone.
    if (!m_MeshJobFence.IsEmpty())
        SyncFence(m_MeshJobFence);
    DeleteSliceRenderData(m_SliceRenderData, GetMemoryLabel());
    m_SliceRenderData = nullptr;
}

void SpriteRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Every use of the render data from here on finds one.
    if (m_SliceRenderData == nullptr)
        m_SliceRenderData = NewSliceRenderData(GetMemoryLabel());
    Super::AwakeAfterLoad(mode);
    UpdatePropertySheet();
    // Must come before the size and scale steps below, which read m_CachedSprite, and before the
    // rebuild, which works from it too.
    UpdateCachedSprite(true);
    // A freshly loaded or created renderer only records its draw mode. Its stored scale already
    // belongs to that mode, so it must not be rescaled.
    if ((mode & (kAwakeLoadedFromDisk | kAwakeLoadedThreaded | kAwakeCreatedFromCode)) != 0)
    {
        m_PreviousDrawMode = m_DrawMode;
        if (!m_MeshJobFence.IsEmpty())
            SyncFence(m_MeshJobFence);
    }
    else
    {
        // No sprite was in use at the last rebuild, so the size starts from the new sprite's
        // natural size. This precedes the rescale below, whose target bounds depend on m_Size.
        if (m_WasSpriteAssigned == 0 && m_CachedSprite != nullptr)
            m_Size = SpriteSizeInUnits(*m_CachedSprite);
        const int32_t previous = m_PreviousDrawMode;
        m_PreviousDrawMode = m_DrawMode;
        if (!m_MeshJobFence.IsEmpty())
            SyncFence(m_MeshJobFence);
        if (previous != m_DrawMode)
            KeepSizeOnDrawModeChange();
    }
    RebuildRenderData();
}

// Forces exactly one material slot; FillRenderNode refuses to draw a renderer that has more.
void SpriteRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (GetMaterialCount() != 1)
        SetMaterialCount(1);
}

// Writes the fields only. Bounds, mesh and property sheet follow when a later call rebuilds them.
void SpriteRenderer::Reset()
{
    Super::Reset();
    m_DrawMode = kSpriteDrawModeSimple;
    m_PreviousDrawMode = kSpriteDrawModeSimple;
    m_SpriteTileMode = 0;
    m_AdaptiveModeThreshold = 0.5f;
    m_Size = Vector2f(1.0f, 1.0f);
    m_MaskInteraction = 0;
}

void SpriteRenderer::ResetMaterials()
{
    SetMaterialCount(1);
    const GraphicsSettings* settings = GetGraphicsSettings();
    SetMaterial(settings != nullptr ? settings->GetSpritesDefaultMaterial() : kInstanceIDNone, 0);
    // Goes through the setter, so a change of mode also adjusts the transform's scale and
    // rebuilds. The size is written afterwards without another rebuild, as the bounds in simple
    // mode do not depend on it.
    SetDrawMode(kSpriteDrawModeSimple);
    if (Sprite* sprite = m_Sprite.Get())
        m_Size = SpriteSizeInUnits(*sprite);
    m_SpriteSortPoint = 0;
}

// Gives null with a count of 0 when there are no sheets. Otherwise the pointer leads into
// m_PerMaterialSheets and is good only while that container is left unchanged.
ShaderPropertySheet* const* SpriteRenderer::GetPerMaterialPropertySheets(int32_t& count) const
{
    count = static_cast<int32_t>(m_PerMaterialSheets.size());
    return count > 0 ? m_PerMaterialSheets.data() : nullptr;
}

// The cache is refreshed before the rebuild, which reads m_CachedSprite and would otherwise work
// from the previous sprite.
void SpriteRenderer::SpriteChanged()
{
    UpdatePropertySheet();
    UpdateCachedSprite(true);
    RebuildRenderData();
}

// Compares what the reference resolves to now with the cached pointer, so it also notices a sprite
// that has gone or been replaced under the same ID. With updateBounds false, a change leaves the
// bounds as they were.
void SpriteRenderer::UpdateCachedSprite(bool updateBounds)
{
    Sprite* sprite = m_Sprite.Get();
    if (sprite != m_CachedSprite)
    {
        // Set before the bounds are computed, since GetSpriteBounds reads the cached pointer.
        m_CachedSprite = sprite;
        GetSpriteUserNode().RemoveFromList();
        if (updateBounds)
        {
            m_RendererData.transformInfo.localAABB = GetSpriteBounds(m_DrawMode != kSpriteDrawModeSimple);
            BoundsChanged();
        }
    }
    // Tested apart from the change above, so a renderer whose node has dropped out of the list
    // joins again even when the sprite is the same.
    if (sprite != nullptr && !GetSpriteUserNode().IsInList())
        sprite->AddUser(*this);
}

AABB SpriteRenderer::GetSpriteBounds(bool useSize) const
{
    const Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr)
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (!useSize)
        return sprite->GetBounds(m_FlipX != 0, m_FlipY != 0);
    // Pivot (0.5, 0) and size (2, 4) span -1 to 1 and 0 to 4, which gives centre (0, 2, 0) and
    // extents (1, 2, 0.1). The fixed z extent keeps the flat box from having no depth.
    const Vector2f& pivot = sprite->GetPivot();
    float x0, x1, y0, y1;
    SizedRange(pivot.x, m_Size.x, m_FlipX != 0, x0, x1);
    SizedRange(pivot.y, m_Size.y, m_FlipY != 0, y0, y1);
    return AABB(Vector3f((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0.0f), Vector3f((x1 - x0) * 0.5f, (y1 - y0) * 0.5f, 0.1f));
}

void SpriteRenderer::SetSpriteByID(InstanceID sprite)
{
    if (sprite == m_Sprite.GetInstanceID())
        return;
    const PPtr<Sprite> next = PPtr<Sprite>::FromInstanceID(sprite);
    Sprite* resolved = next.Get();
    // Only a step from no sprite to a sprite takes the natural size; swapping one sprite for
    // another keeps the current size. The old reference has to be resolved before SetInstanceID
    // replaces it.
    if (m_Sprite.Get() == nullptr && resolved != nullptr)
        m_Size = SpriteSizeInUnits(*resolved);
    m_Sprite.SetInstanceID(sprite);
    SpriteChanged();
}

void SpriteRenderer::SetDrawMode(int32_t mode)
{
    if (mode == m_DrawMode)
        return;
    m_DrawMode = mode;
    // The warning does not stop the change: the mode is already stored and the rebuild still runs.
    if (mode != kSpriteDrawModeSimple && m_CachedSprite != nullptr &&
        (m_CachedSprite->GetRenderData().settingsRaw & kSpriteSettingTightMesh) != 0)
        EmitLog(kNotFullRectMessage, kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
    // Must run before the rebuild: it needs the bounds of the old mode, which are still in
    // localAABB until RebuildRenderData overwrites them.
    KeepSizeOnDrawModeChange();
    RebuildRenderData();
}

void SpriteRenderer::SetSize(const Vector2f& size)
{
    m_Size = size;
    RebuildRenderData();
}

// A flip mirrors the bounds about the pivot and does not regenerate the mesh.
void SpriteRenderer::SetFlipX(bool flip)
{
    m_FlipX = flip ? 1 : 0;
    m_RendererData.transformInfo.localAABB = GetSpriteBounds(m_DrawMode != kSpriteDrawModeSimple);
    BoundsChanged();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    m_FlipY = flip ? 1 : 0;
    m_RendererData.transformInfo.localAABB = GetSpriteBounds(m_DrawMode != kSpriteDrawModeSimple);
    BoundsChanged();
}

// The value reaches the shader through the property sheet. Without a sprite the sheet is not
// written, and the value goes in when a sprite is set.
void SpriteRenderer::SetMaskInteraction(int32_t mask)
{
    m_MaskInteraction = mask;
    UpdatePropertySheet();
}

// Rescales the transform in x and y so that the sprite covers the same extent under the new mode's
// bounds. With a current extent of 1, a target of 2 and a scale of 3, the new scale is 1.5, and
// both products are 3. Needs a cached sprite, a transform and finite bounds; otherwise the scale
// is left alone.
void SpriteRenderer::KeepSizeOnDrawModeChange()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    const AABB& current = m_RendererData.transformInfo.localAABB;
    if (m_CachedSprite == nullptr || transform == nullptr || !IsFiniteBox(current))
        return;
    const AABB target = GetSpriteBounds(m_DrawMode != kSpriteDrawModeSimple);
    Vector3f scale = transform->GetLocalScale();
    // An axis the new bounds have no extent on keeps its scale: the ratio
    // would be infinite.
    for (int axis = 0; axis < 2; ++axis)
        if (target.GetExtent()[axis] > 0.0f)
            scale[axis] *= current.GetExtent()[axis] / target.GetExtent()[axis];
    transform->SetLocalScale(scale);
}

// Writes the sprite's texture, its texel size and the mask switch into the renderer's sheet.
// Without a sprite the sheet keeps its earlier contents.
void SpriteRenderer::UpdatePropertySheet()
{
    static const FastPropertyName kMainTex("_MainTex");
    static const FastPropertyName kMainTexTexelSize("_MainTex_TexelSize");
    static const FastPropertyName kMaskInteractionEnabled("_MaskInteractionEnabled");
    Sprite* sprite = m_Sprite.Get();
    if (sprite == nullptr)
        return;
    ShaderPropertySheet* sheet = GetWritablePropertySheet();
    if (sheet == nullptr)
        return;
    sheet->ReserveProperties(3);
    TexturePropertyNames names(kMainTex);
    names.texelSize = kMainTexTexelSize;
    // The branch without a texture still writes the property, so the texture of an earlier sprite
    // does not stay bound.
    if (const Texture2D* texture = sprite->GetRenderData().texture.Get())
    {
        const TextureSheetView view(*texture);
        sheet->SetTexture(names, &view);
    }
    else
        sheet->SetTextureFromIdAndSize(names, 0, 0, 0, 0.0f, 0.0f);
    sheet->SetFloat(kMaskInteractionEnabled, 0, m_MaskInteraction != 0 ? 1.0f : 0.0f);
    // Comes last, so that the hash covers all the values written above.
    sheet->ComputeHash();
}

// Swaps in empty render data. The fence is waited for first, so no job is still filling the mesh
// of the data being deleted.
void SpriteRenderer::ReplaceSliceRenderData()
{
    if (!m_MeshJobFence.IsEmpty())
        SyncFence(m_MeshJobFence);
    DeleteSliceRenderData(m_SliceRenderData, GetMemoryLabel());
    m_SliceRenderData = NewSliceRenderData(GetMemoryLabel());
}

// Brings the own mesh, the bounds and the tiling listeners up to date with the cached sprite. It
// does not resolve m_Sprite itself, so callers that change the sprite must run UpdateCachedSprite
// first.
void SpriteRenderer::RebuildRenderData()
{
    Sprite* sprite = m_CachedSprite;
    if (m_SliceRenderData == nullptr)
        m_SliceRenderData = NewSliceRenderData(GetMemoryLabel());
    // Without a sprite, own data that still holds vertices is replaced, so no stale mesh is kept.
    // The bounds are not touched here; UpdateCachedSprite sets them when the sprite changes.
    if (sprite == nullptr)
    {
        m_WasSpriteAssigned = 0;
        if (m_SliceRenderData->GetMeshData().m_VertexData.GetVertexCount() != 0)
            ReplaceSliceRenderData();
        return;
    }
    const SpriteRenderData& spriteData = sprite->GetRenderData();
    // A sprite with neither a texture nor the setting that allows for this ends the rebuild early:
    // mesh, bounds and m_WasSpriteAssigned stay as they were.
    if (spriteData.texture.GetInstanceID() == kInstanceIDNone && (spriteData.settingsRaw & kSpriteSettingPrepareWithoutTexture) == 0)
        return;
    m_WasSpriteAssigned = 1;
    if (m_DrawMode != kSpriteDrawModeSimple)
    {
        SpriteRenderData& own = *m_SliceRenderData;
        own.texture = spriteData.texture;
        own.alphaTexture = spriteData.alphaTexture;
        // The previous generation writes into the mesh this one resizes.
        if (!m_MeshJobFence.IsEmpty())
            SyncFence(m_MeshJobFence);
        // The job may still be running when this method returns; FillRenderNode completes it
        // before the mesh is drawn. Nothing is scheduled when the preparation returns false.
        SlicedSpriteMeshJob job{};
        if (PrepareSlicedSpriteMesh(own.AcquireWritableMeshData(), m_Size, m_DrawMode, m_SpriteTileMode == 1, *sprite, job,
                                    m_AdaptiveModeThreshold))
            ScheduleSlicedSpriteMeshJob(m_MeshJobFence, m_DrawMode, job);
        // The buffers hold the previous mesh, so they are dropped and uploaded again at the next
        // draw.
        own.InvalidateGPUBuffers();
    }
    m_RendererData.transformInfo.localAABB = GetSpriteBounds(m_DrawMode != kSpriteDrawModeSimple);
    BoundsChanged();
    SendTilingPropertyChange();
}

// Describes the sprite in world units: a border of 10 pixels at 100 pixels per unit becomes 0.1.
// Border and sprite size keep their defaults when pixels per unit is not positive, as do pivot and
// size when there is no sprite.
void SpriteRenderer::GetSpriteTilingProperty(SpriteTilingProperty& out) const
{
    out = SpriteTilingProperty();
    if (const Sprite* sprite = m_CachedSprite)
    {
        const float ppu = sprite->GetPixelsToUnits();
        if (ppu > 0.0f)
        {
            const Vector4f& border = sprite->GetBorder();
            out.border = Vector4f(border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu);
            out.spriteSize = SpriteSizeInUnits(*sprite);
        }
        out.pivot = sprite->GetPivot();
        out.size = m_Size;
    }
    out.drawMode = m_DrawMode;
    out.adaptiveTiling = m_SpriteTileMode == 1;
    out.adaptiveThreshold = m_AdaptiveModeThreshold;
}

void SpriteRenderer::SendTilingPropertyChange()
{
    if (m_DrawMode != kSpriteDrawModeSimple && m_CachedSprite == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // The message carries a pointer to this local record, so a receiver must copy whatever it
    // needs beyond the call.
    SpriteTilingProperty record;
    GetSpriteTilingProperty(record);
    record.size = m_Size;
    MessageData data = MessageData::Pointer(TypeOf<SpriteTilingProperty>(), &record);
    gameObject->SendMessage(kOnSpriteTilingPropertyChange, data);
}

// Returns the index of the new node, or 0xFFFFFFFF when there is nothing to draw. All the checks
// come before the base call, so a rejected renderer adds no node to the queue.
uint32_t SpriteRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    if (GetMaterialCount() > 1)
    {
        const GameObject* gameObject = GetGameObjectPtr();
        ErrorStringObject(Format(kMaterialCountMessage, gameObject != nullptr ? gameObject->GetName() : "").c_str(), GetInstanceID());
        return 0xFFFFFFFF;
    }
    // The sprite reference may resolve differently than at the last rebuild, so the cache is
    // refreshed before it is used.
    UpdateCachedSprite(true);
    Sprite* sprite = m_CachedSprite;
    if (sprite == nullptr)
        return 0xFFFFFFFF;
    SpriteRenderData& own = *m_SliceRenderData;
    const bool stretched = m_DrawMode != kSpriteDrawModeSimple;
    if (stretched || !m_MeshJobFence.IsEmpty())
        CompleteSlicedSpriteMesh(m_MeshJobFence, own);
    else if (!sprite->PrepareRenderData(true))
        return 0xFFFFFFFF;

    const SharedMeshData& ownMesh = own.GetMeshData();
    // The own mesh is used only if the job left one submesh with indices; otherwise the sprite's
    // own mesh is drawn in its place.
    const bool drawOwn = stretched && ownMesh.m_SubMeshes.size() == 1 && !ownMesh.m_IndexBuffer.empty();
    const SpriteRenderData& drawn = drawOwn ? own : sprite->GetRenderData();
    // The reference acquired here is released on the early exit below; on success the mesh is
    // passed on to SetSpriteNodeDrawData.
    SharedMeshData* mesh = drawn.AcquireMeshData();
    if (mesh->m_SubMeshes.size() != 1 || mesh->m_VertexData.GetVertexCount() == 0 || mesh->m_SubMeshes[0].indexCount == 0)
    {
        mesh->Release();
        return 0xFFFFFFFF;
    }
    const uint32_t index = Super::FillRenderNode(queue, context);
    RenderNode& node = queue.GetNode(index);
    // A unit of 0 turns snapping off. Only the node's matrix is moved, so the transform keeps its
    // exact position.
    const float unit = GetSpritePixelSnapUnit();
    if (unit != 0.0f)
        node.worldMatrix.SetPosition(SnapSpritePosition(node.worldMatrix.GetPosition(), unit));
    node.geometryID = static_cast<int32_t>(sprite->GetSpriteID());
    BaseRenderer::ClearProbeUsage(node);
    SetSpriteNodeDrawData(node, *context.allocator, *this, drawn, mesh);
    return index;
}

// Connects the class to its services. The mask stencil states are created when graphics start or
// the device is recreated, and the device data is released on shutdown or device release, so both
// pairs must be registered.
void SpriteRenderer::InitializeClass()
{
    GetSpriteRendererSourceServices().lookup = &FindSpriteRenderer;
    RegisterSpriteRendererTypeUpdates();
    RegisterSpriteRendererAnimationBinding();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    RegisterOnce(callbacks.graphicsInitialized, &CreateSpriteMaskStencilStates);
    RegisterOnce(callbacks.graphicsShutdown, &ReleaseSpriteRendererDeviceData);
    DeviceResourceCallbackLists& device = GetDeviceResourceCallbackLists();
    RegisterOnce(device.recreate, &CreateSpriteMaskStencilStates);
    RegisterOnce(device.release, &ReleaseSpriteRendererDeviceData);
}

// Undoes InitializeClass in reverse order, so that no callback or lookup still points into this
// class afterwards.
void SpriteRenderer::CleanupClass()
{
    DeviceResourceCallbackLists& device = GetDeviceResourceCallbackLists();
    device.release.Unregister(&ReleaseSpriteRendererDeviceData);
    device.recreate.Unregister(&CreateSpriteMaskStencilStates);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.graphicsShutdown.Unregister(&ReleaseSpriteRendererDeviceData);
    callbacks.graphicsInitialized.Unregister(&CreateSpriteMaskStencilStates);
    UnregisterSpriteRendererAnimationBinding();
    UnregisterSpriteRendererTypeUpdates();
    GetSpriteRendererSourceServices().lookup = nullptr;
}
