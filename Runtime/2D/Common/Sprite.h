#pragma once

#include <cstdint>

#include "Runtime/2D/Common/SpriteMeshGenerator.h"
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

struct DeviceStencilState;
class GfxDevice;
class Sprite;
class Texture2D;

// One bone of a sprite's deformation rig.
struct SpriteBone
{
    core::string name{kMemString};
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 0};
    float length = 0.0f;
    int32_t parentId = 0;

    static const char* GetTypeString() { return "SpriteBone"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(position, "position");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(length, "length");
        transfer.Transfer(parentId, "parentId");
    }
};

// Everything that draws or caches a sprite: told when the sprite goes (forget
// it) and when it changes (read the render data again).
class SpriteUser
{
public:
    SpriteUser() : m_SpriteUserNode(this) {}
    virtual void OnSpriteDestroyed(Sprite& sprite) = 0;
    virtual void OnSpriteChanged(Sprite& sprite) = 0;
    virtual ~SpriteUser() { m_SpriteUserNode.RemoveFromList(); }

    ListNode<SpriteUser>& GetSpriteUserNode() { return m_SpriteUserNode; }

private:
    ListNode<SpriteUser> m_SpriteUserNode;
};

// Sprite mesh kinds: the full rectangle, or a tight mesh from the alpha.
enum SpriteMeshType
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1,
};

// A rectangle of a texture with a pivot, a scale and borders, and the render
// data it is drawn with.
class Sprite : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    Sprite(MemLabelId label, ObjectCreationMode mode);
    ~Sprite() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // access mode is ignored.
    SpriteRenderData& GetRenderData(int accessMode = 0)
    {
        (void)accessMode;
        return m_RD;
    }
    const SpriteRenderData& GetRenderData(int accessMode = 0) const
    {
        (void)accessMode;
        return m_RD;
    }
    // One more reference to the render data's mesh; the caller releases it.
    SharedMeshData* AcquireRenderData() const { return m_RD.AcquireMeshData(); }
    const SpriteRenderDataKey& GetRenderDataKey() const { return m_RenderDataKey; }
    void SetRenderDataKey(const SpriteRenderDataKey& key) { m_RenderDataKey = key; }

    // customOutline and physicsShape may be null; detail negative is
    // automatic; pixelsPerUnit <= 0 keeps the current value.
    void Initialize(Texture2D& texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int meshType, const Vector4f& border,
                    bool polygon, float pixelsPerUnit, float detail, const SpriteOutlinePaths* customOutline,
                    const SpriteOutlinePaths* physicsShape, bool generateFallbackPhysicsShape);
    // Outlines in world units relative to the pivot; a negative extrude
    // means the sprite's own.
    void GeneratePhysicsShape(int alphaThreshold, bool keepHoles, SpriteOutlinePaths& outlines, int extrude, float detail);

    void BindAtlasRenderData(bool allowLateBinding);
    void SetAtlas(InstanceID atlas);

    AABB GetBounds(bool flipX = false, bool flipY = false, bool pivotIndependent = false) const;
    Vector4f GetOuterUVs() const;
    Vector4f GetInnerUVs() const;
    Vector4f GetPadding() const;

    // Makes the render data drawable (and uploads it when asked); false when
    // there is nothing to draw.
    bool PrepareRenderData(bool upload);
    bool IsRenderDataReady() const;

    // Users are told in list order.
    void AddUser(SpriteUser& user) { m_Users.push_back(user.GetSpriteUserNode()); }
    void NotifyUsersChanged();

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }
    const dynamic_array<core::string>& GetAtlasTags() const { return m_AtlasTags; }
    dynamic_array<core::string>& GetAtlasTags() { return m_AtlasTags; }
    PPtr<SpriteAtlas> GetSpriteAtlas() const { return m_SpriteAtlas; }
    void SetSpriteAtlas(PPtr<SpriteAtlas> atlas) { m_SpriteAtlas = atlas; }
    const SpriteOutlinePaths& GetPhysicsShape() const { return m_PhysicsShape; }
    dynamic_array<SpriteBone>& GetBones() { return m_Bones; }
    uint32_t GetSpriteID() const { return m_SpriteID; }

private:
    Rectf m_Rect{0, 0, 0, 0};
    Vector2f m_Offset{0, 0};
    Vector4f m_Border{0, 0, 0, 0};
    float m_PixelsToUnits = 100.0f;
    Vector2f m_Pivot{0, 0};
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    SpriteRenderDataKey m_RenderDataKey{};
    dynamic_array<core::string> m_AtlasTags;
    PPtr<SpriteAtlas> m_SpriteAtlas;
    SpriteRenderData m_RD;
    SpriteOutlinePaths m_PhysicsShape{kMemDynamicArray};
    dynamic_array<SpriteBone> m_Bones{kMemDynamicArray};
    List<ListNode<SpriteUser>> m_Users;
    uint32_t m_SpriteID = 0;
};

// Sprite ids (24-bit indices of one pool, index 0 never given).
uint32_t AcquireSpriteID();
void ReleaseSpriteID(uint32_t id);
uint8_t GetSpriteIDVersion(uint32_t id);

// Marks the render data of every loaded sprite dirty (texture contents must
// be read again).
void InvalidateAllSpriteRenderData();

// Stencil states of sprite mask interaction 0 (none), 1 (visible inside the
// mask) and 2 (outside); null for other values.
const DeviceStencilState* CreateSpriteMaskStencilState(int maskInteraction);
void SetStencilStateRef1(GfxDevice& device, const DeviceStencilState* state);

// The colour a sprite renderer sends to the shader: r, g and b to linear
// space first when the active colour space is linear.
ColorRGBA32 ConvertRendererColor(const ColorRGBAf& color);
