#pragma once

#include <cstdint>

#include "Modules/Physics2D/Collider2D.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Seam.h"

// The sprite tiling a box collider can follow: the sprite's borders and
// pivot, the old and new sizes, the draw mode and the adaptive tiling with
// its threshold. Stored as "SpriteTilingProperty".
struct ColliderTilingProperty
{
    Vector4f border{0, 0, 0, 0};
    Vector2f pivot{0, 0};
    Vector2f oldSize{0, 0};
    Vector2f newSize{0, 0};
    int32_t drawMode = 0;
    bool adaptiveTiling = false;
    float adaptiveTilingThreshold = 0.0f;

    static const char* GetTypeString() { return "SpriteTilingProperty"; }
    // Equal fields, thresholds within 0.000001.
    bool IsEqual(const ColliderTilingProperty& other) const;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(border);
        TRANSFER(pivot);
        TRANSFER(oldSize);
        TRANSFER(newSize);
        TRANSFER(adaptiveTilingThreshold);
        TRANSFER(drawMode);
        TRANSFER(adaptiveTiling);
        transfer.Align();
    }
};

class BoxCollider2D;
struct AABB;

// The sprite tiling state of a collider that can follow its sprite renderer.
class ColliderTilingExtension
{
public:
    ColliderTilingExtension() = default;
    virtual ~ColliderTilingExtension() = default;
    virtual void ResetTiling() { m_AutoTiling = false; }
    // The collider rebuilds for the new tiling.
    virtual void OnTilingChanged() = 0;

    // The tiling-change message: a different property is stored (none sets
    // the draw mode to 0), then with "m_AutoTiling" the collider rebuilds.
    void OnSpriteTilingPropertyChange(const ColliderTilingProperty* property);
    // "m_AutoTiling" set and a draw mode other than 0.
    bool IsTilingActive() const { return m_AutoTiling && m_TilingProperty.drawMode != 0; }
    bool GetAutoTiling() const { return m_AutoTiling; }
    void SetAutoTiling(bool value) { m_AutoTiling = value; }
    const ColliderTilingProperty& GetTilingProperty() const { return m_TilingProperty; }
    // The tiling of the box's sprite renderer, stored when it differs (no
    // rebuild); nothing without a sprite renderer.
    void TakeTilingFromSpriteRenderer(const BoxCollider2D& box);
    // The local bounds of the box's sprite renderer (true), else of its
    // game object's renderer (false without one).
    static bool GetRendererBounds(const BoxCollider2D& box, AABB& bounds);

protected:
    bool m_AutoTiling = false;
    ColliderTilingProperty m_TilingProperty;
};

// An axis-aligned box (offset, size, rounded by an edge radius) in the
// collider's local space.
class BoxCollider2D : public Collider2D, public ColliderTilingExtension
{
    VELTO_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    BoxCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider2D() override;

    // Registers the "OnSpriteTilingPropertyChange" handler.
    static void InitializeClass();

    void CheckConsistency() override;
    void Reset() override;
    int GetCompositeCapability() const override { return 1; }
    bool PrepareShapes(dynamic_array<r2Shape*>& shapes, const Matrix4x4f& shapeMatrix) override;
    void OnTilingChanged() override;

    // Stores each component raised to at least 0.0001 and rebuilds, unless
    // the size moved by 0.00001 or less.
    void SetSize(const Vector2f& size);
    const Vector2f& GetSize() const { return m_Size; }
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius) { m_EdgeRadius = radius; }
    // The quads of the outline in collider space: the one box, or while
    // tiling applies the first four points of each polygon of the sprite
    // tiling outline over the box (the one box when no outline job is
    // installed).
    void BuildOutline(dynamic_array<Vector2f>& quads) const;
    // Fitting a box added to a game object: the sprite renderer's tiling
    // taken, then offset and size from the sprite renderer's (or another
    // renderer's) local bounds when there are any.
    void SmartReset();

private:
    Vector2f m_Size;
    float m_EdgeRadius;
};

// The quad test of the box's shapes: 3 to 8 points that keep at least 3
// after welding points closer than the weld distance (squared), a closed
// gift-wrapped hull of at least 3 points, no hull edge of zero length and an
// area above the float epsilon.
bool IsValidShapePolygon(const Vector2f* points, int count, float weldSquared);

// The outline of a tiled or sliced sprite as collider polygons, made by a
// job of the sprite tiling outline.
struct SpriteTilingOutlineServices
{
    // Schedules the job that appends the polygons of the tiling over the
    // rectangle (lower-left and upper-right corners), to the tolerance, as
    // points with each polygon's point count; the caller waits on the fence
    // before it reads them.
    void (*generate)(JobFence& fence, const ColliderTilingProperty& property, const Vector2f& lowerLeft, const Vector2f& upperRight,
                     float tolerance, dynamic_array<Vector2f>& points, dynamic_array<int32_t>& counts) = nullptr;
};
VELTO_SEAM(SpriteTilingOutlineServices, GetSpriteTilingOutlineServices, "VeltoSprites")
