#pragma once

#include <cstdint>

#include "Runtime/2D/Common/SlicedSpriteMesh.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRendererSource.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

// What "OnSpriteTilingPropertyChange" carries to the game object's other
// components: the sprite's borders, pivot and size in world units (0 without
// a sprite), then the renderer's size, draw mode, adaptive tiling and its
// threshold.
struct SpriteTilingProperty
{
    Vector4f border{0, 0, 0, 0};
    Vector2f pivot{0, 0};
    Vector2f spriteSize{0, 0};
    Vector2f size{0, 0};
    int32_t drawMode = 0;
    bool adaptiveTiling = false;
    float adaptiveThreshold = 0.0f;
};

// The scene renderer (type 3) that draws a sprite tinted by a colour, flipped
// on either axis, either as the sprite's own mesh (draw mode 0) or as a mesh
// of its own size sliced or tiled from the sprite's borders, which a job
// generates into render data the renderer owns. It casts and receives no
// shadows by default. Sprite drawing reads it through SpriteRendererSource;
// the sprite tells it of changes through SpriteUser.
//
// Threads: main thread; the type-3 transform job and the job form of the node
// preparation read it on job workers while the main thread waits.
class SpriteRenderer : public Renderer, public SpriteRendererSource, public SpriteUser
{
    VELTO_DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 212;

    SpriteRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // A material count other than 1 becomes 1.
    void CheckConsistency() override;
    void Reset() override;
    // One slot with the graphics settings' default sprite material, draw mode
    // 0, the sprite's size, sort point 0.
    void ResetMaterials() override;
    // With more than one material: an error naming the game object and no
    // node (0xFFFFFFFF); none either without a sprite or a drawable mesh.
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override;

    // SpriteUser.
    void OnSpriteDestroyed(Sprite&) override { ForgetSprite(); }
    void OnSpriteChanged(Sprite&) override { SpriteChanged(); }
    void ForgetSprite() { m_CachedSprite = nullptr; }
    void SpriteChanged();

    // Resolves "m_Sprite"; a different sprite is cached (and the local
    // bounds follow it when asked); the renderer joins the sprite's users.
    void UpdateCachedSprite(bool updateBounds);
    // Zero without a sprite; the sprite's bounds (with the flips) when
    // useSize is false; else a box of "m_Size" about the sprite's pivot,
    // mirrored by the flips, from -0.1 to 0.1 along z.
    AABB GetSpriteBounds(bool useSize) const;
    // The first sprite a renderer gets sets "m_Size" to its size in units;
    // an unchanged id does nothing.
    void SetSpriteByID(InstanceID sprite);
    InstanceID GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    // Warns when a stretched mode meets a sprite that is not a full rectangle;
    // keeps the drawn size and rebuilds the render data.
    void SetDrawMode(int32_t mode);
    void SetSize(const Vector2f& size);
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);
    void SetMaskInteraction(int32_t mask);
    void SetAdaptiveModeThreshold(float threshold) { m_AdaptiveModeThreshold = threshold; }
    void SetSpriteTileMode(int32_t mode) { m_SpriteTileMode = mode; }
    void SetSpriteSortPoint(int32_t point) { m_SpriteSortPoint = point; }
    bool GetWasSpriteAssigned() const { return m_WasSpriteAssigned != 0; }

    // The transform's local x and y scale follow the ratio of the current
    // local extent to the extent of the current draw mode's bounds.
    void KeepSizeOnDrawModeChange();
    void UpdatePropertySheet();
    void RebuildRenderData();
    void SendTilingPropertyChange();
    // The renderer's draw mode, adaptive tiling and threshold and, with a
    // sprite, the sprite's borders, pivot and size (in units) and the
    // renderer's size; the sprite's fields stay zero without one.
    void GetSpriteTilingProperty(SpriteTilingProperty& out) const;

    // SpriteRendererSource.
    Sprite* GetSprite() const override { return m_CachedSprite; }
    ColorRGBAf GetColor() const override { return m_Color; }
    bool GetFlipX() const override { return m_FlipX != 0; }
    bool GetFlipY() const override { return m_FlipY != 0; }
    int32_t GetMaskInteraction() const override { return m_MaskInteraction; }
    int32_t GetDrawMode() const override { return m_DrawMode; }
    Vector2f GetSize() const override { return m_Size; }
    bool GetAdaptiveTiling() const override { return m_SpriteTileMode == 1; }
    float GetAdaptiveThreshold() const override { return m_AdaptiveModeThreshold; }
    SpriteRenderData& GetOwnRenderData() const override { return *m_SliceRenderData; }
    JobFence& GetMeshJobFence() const override { return m_MeshJobFence; }
    int32_t GetSpriteSortPoint() const override { return m_SpriteSortPoint; }
    AABB GetLocalBox() const override { return m_RendererData.transformInfo.localAABB; }
    GfxBuffer* GetExternalVertexBuffer() const override { return nullptr; }
    SpriteUser& GetSpriteUser() const override { return const_cast<SpriteRenderer&>(*this); }
    InstanceID GetRendererInstanceID() const override { return GetInstanceID(); }
    InstanceID GetProbeAnchorInstanceID() const override { return m_ProbeAnchor.GetInstanceID(); }
    int32_t& GetLightProbeSearchHint() const override { return const_cast<SpriteRenderer&>(*this).m_LightProbeSearchHint; }
    ShaderPropertySheet* const* GetPerMaterialPropertySheets(int32_t& count) const override;

    static void InitializeClass();
    static void CleanupClass();

private:
    void ReplaceSliceRenderData();

    Sprite* m_CachedSprite = nullptr;
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1, 1, 1, 1};
    uint8_t m_FlipX = 0;
    uint8_t m_FlipY = 0;
    int32_t m_MaskInteraction = 0;
    int32_t m_SpriteSortPoint = 0;
    mutable JobFence m_MeshJobFence;
    // Owned; listed in the renderers' list of slice render data.
    SpriteRenderData* m_SliceRenderData = nullptr;
    Vector2f m_Size{1, 1};
    int32_t m_DrawMode = kSpriteDrawModeSimple;
    float m_AdaptiveModeThreshold = 0.5f;
    int32_t m_SpriteTileMode = 0;
    int32_t m_PreviousDrawMode = kSpriteDrawModeSimple;
    uint8_t m_WasSpriteAssigned = 0;
};

// The renderer's fields, then the sprite's.
template <class TransferFunction> void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    constexpr FieldMetaFlags kSizeFieldFlags = 0x200000;
    constexpr FieldMetaFlags kAssignedFieldFlags = 0x800001;
    constexpr FieldMetaFlags kSortPointFieldFlags = 0x800000;
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    bool flipX = m_FlipX != 0;
    bool flipY = m_FlipY != 0;
    transfer.Transfer(flipX, "m_FlipX");
    transfer.Transfer(flipY, "m_FlipY");
    transfer.Align();
    transfer.Transfer(m_DrawMode, "m_DrawMode");
    transfer.Transfer(m_Size, "m_Size", kSizeFieldFlags);
    transfer.Transfer(m_AdaptiveModeThreshold, "m_AdaptiveModeThreshold");
    transfer.Transfer(m_SpriteTileMode, "m_SpriteTileMode");
    bool assigned = m_WasSpriteAssigned != 0;
    transfer.Transfer(assigned, "m_WasSpriteAssigned", kAssignedFieldFlags);
    transfer.Align();
    transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
    transfer.Transfer(m_SpriteSortPoint, "m_SpriteSortPoint", kSortPointFieldFlags);
    if constexpr (TransferFunction::kIsReading)
    {
        m_FlipX = flipX ? 1 : 0;
        m_FlipY = flipY ? 1 : 0;
        m_WasSpriteAssigned = assigned ? 1 : 0;
    }
}

void RegisterClass_SpriteRenderer(const char* moduleName);

// The slice render data of every sprite renderer; inserting one twice logs
// "Attempt to insert 9Slice RenderData twice" and changes nothing, removal
// moves the last entry into the freed place.
void InsertSliceRenderData(SpriteRenderData* data);
void RemoveSliceRenderData(SpriteRenderData* data);
size_t GetSliceRenderDataCount();
// Device loss: every listed slice render data releases its buffers and is
// uploaded again at its next draw.
void ReleaseSliceRenderDataDeviceBuffers();
