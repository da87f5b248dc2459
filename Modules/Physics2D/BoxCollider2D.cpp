/*
 * Turns a box collider's offset, size and edge radius into solver polygons, either one box or a
 * set of quads that follow the tiling of a sprite renderer. Tiling arrives by message or is taken
 * from the renderer, and is kept in the extension part of the collider. A change of size or of
 * active tiling calls RecreateShapes in the base class, which calls back into PrepareShapes; that
 * gets quads from BuildOutline, moves them into the body's frame and drops those
 * IsValidShapePolygon rejects. The base class owns the fixtures and frees the shapes returned
 * here.
 */
#include "Modules/Physics2D/BoxCollider2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Modules/Physics2D/Solver/r2Shapes.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/RendererQueries.h"
#include "Runtime/Jobs/JobFence.h"

namespace
{
constexpr int kBoxCollider2DVersion = 2;
constexpr float kMinimumSize = 0.0001f;
constexpr float kMaximumEdgeRadius = 1000000.0f;
constexpr float kSizeChangeSquared = 1e-10f;
constexpr float kThresholdTolerance = 0.000001f;
// The square of 0.0025, compared with squared distances so that no root is needed.
constexpr float kWeldSquared = 6.25e-6f;
constexpr float kMinimumEdgeSquared = 1.4210855e-14f;
constexpr float kMinimumArea = 1.1920929e-7f;
constexpr int kMaximumPolygonPoints = 8;

float Cross(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

float LengthSquared(const Vector2f& v)
{
    return v.x * v.x + v.y * v.y;
}

// The sprite renderer's tiling as the box keeps it: the sprite's size is the
// old size, the renderer's the new one.
ColliderTilingProperty ToColliderTiling(const SpriteTilingProperty& sent)
{
    ColliderTilingProperty property;
    property.border = sent.border;
    property.pivot = sent.pivot;
    property.oldSize = sent.spriteSize;
    property.newSize = sent.size;
    property.drawMode = sent.drawMode;
    property.adaptiveTiling = sent.adaptiveTiling;
    property.adaptiveTilingThreshold = sent.adaptiveThreshold;
    return property;
}

void OnBoxTilingPropertyChange(void*, Object& receiver, int32_t, MessageData& data)
{
    BoxCollider2D& box = static_cast<BoxCollider2D&>(receiver);
    // The message carries an untyped pointer, so its type is checked before the cast. Data of
    // another type is handled like a message without tiling.
    const SpriteTilingProperty* sent = data.type == TypeOf<SpriteTilingProperty>() ? static_cast<const SpriteTilingProperty*>(data.pointer) : nullptr;
    if (sent == nullptr)
    {
        box.OnSpriteTilingPropertyChange(nullptr);
        return;
    }
    const ColliderTilingProperty property = ToColliderTiling(*sent);
    box.OnSpriteTilingPropertyChange(&property);
}

SpriteRenderer* SpriteRendererOf(const BoxCollider2D& box)
{
    GameObject* gameObject = box.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<SpriteRenderer>() : nullptr;
}

// The tolerance of the tiled outline's polygons.
constexpr float kTilingOutlineTolerance = 0.0025f;
} // namespace

void ColliderTilingExtension::TakeTilingFromSpriteRenderer(const BoxCollider2D& box)
{
    const SpriteRenderer* renderer = SpriteRendererOf(box);
    if (renderer == nullptr)
        return;
    SpriteTilingProperty sent;
    renderer->GetSpriteTilingProperty(sent);
    const ColliderTilingProperty property = ToColliderTiling(sent);
    if (!property.IsEqual(m_TilingProperty))
        m_TilingProperty = property;
}

bool ColliderTilingExtension::GetRendererBounds(const BoxCollider2D& box, AABB& bounds)
{
    GameObject* gameObject = box.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    if (SpriteRenderer* renderer = gameObject->QueryComponent<SpriteRenderer>())
    {
        // Zero bounds without a sprite; only x and y count for the box.
        const AABB local = renderer->GetSprite() != nullptr ? renderer->GetLocalAABB() : AABB(Vector3f::zero, Vector3f::zero);
        // The depth is flattened to zero here, while the center keeps its z; SmartReset reads only
        // x and y of both.
        bounds = AABB(local.GetCenter(), Vector3f(local.GetExtent().x, local.GetExtent().y, 0.0f));
        return true;
    }
    return GetRendererLocalBounds(*gameObject, bounds);
}

bool ColliderTilingProperty::IsEqual(const ColliderTilingProperty& other) const
{
    return border == other.border && pivot == other.pivot && oldSize == other.oldSize && newSize == other.newSize &&
           drawMode == other.drawMode && adaptiveTiling == other.adaptiveTiling &&
           std::fabs(adaptiveTilingThreshold - other.adaptiveTilingThreshold) <= kThresholdTolerance;
}

void ColliderTilingExtension::OnSpriteTilingPropertyChange(const ColliderTilingProperty* property)
{
    if (property != nullptr)
    {
        // An equal property returns before the rebuild below, so repeated messages with the same
        // tiling cost no new shapes.
        if (property->IsEqual(m_TilingProperty))
            return;
        m_TilingProperty = *property;
    }
    else
    {
        // Only the draw mode is cleared, which is enough to make IsTilingActive false; the other
        // fields keep their last values.
        m_TilingProperty.drawMode = 0;
    }
    if (m_AutoTiling)
        OnTilingChanged();
}

// Welds close points, wraps a convex hull around the rest and checks the hull's edges and area.
// The input order does not matter to the hull, and the points themselves are not changed.
bool IsValidShapePolygon(const Vector2f* points, int count, float weldSquared)
{
    // The upper bound also protects the fixed arrays below, which are sized for eight points.
    if (count < 3 || count > kMaximumPolygonPoints)
        return false;
    Vector2f kept[kMaximumPolygonPoints];
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool welded = false;
        // Each point is compared with the points already kept, so the first of a close group stays
        // and the later ones are dropped.
        for (int j = 0; j < keptCount && !welded; ++j)
            welded = LengthSquared(points[i] - kept[j]) < weldSquared;
        if (!welded)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    // Gift wrapping from the point of largest x (smallest y on ties).
    int start = 0;
    for (int i = 1; i < keptCount; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int hull[kMaximumPolygonPoints + 1];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // The hull array has one spare slot. A wrap that has not come back to its start by then is
        // given up before it writes past the end.
        if (hullCount == kMaximumPolygonPoints + 1)
            return false;
        hull[hullCount++] = current;
        int best = 0;
        for (int j = 1; j < keptCount; ++j)
        {
            // While best is still the current point, r would be a zero vector and the cross
            // product would say nothing, so the next candidate is taken untested.
            if (best == current)
            {
                best = j;
                continue;
            }
            const Vector2f r = kept[best] - kept[current];
            const Vector2f v = kept[j] - kept[current];
            const float c = Cross(r, v);
            // A negative cross product means the candidate lies clockwise of the best so far, so
            // the hull runs counterclockwise. From (1,0) with best (0,0), candidate (1,1) gives
            // (-1)(1) - (0)(0) = -1 and replaces it. Among points on one line the farthest wins,
            // which leaves out points in the middle of an edge.
            if (c < 0.0f || (c == 0.0f && LengthSquared(v) > LengthSquared(r)))
                best = j;
        }
        current = best;
        if (current == start)
            break;
    }
    if (hullCount < 3 || hullCount > kMaximumPolygonPoints)
        return false;
    Vector2f mean(0.0f, 0.0f);
    for (int i = 0; i < hullCount; ++i)
    {
        const Vector2f edge = kept[hull[(i + 1) % hullCount]] - kept[hull[i]];
        if (LengthSquared(edge) <= kMinimumEdgeSquared)
            return false;
        mean = mean + kept[hull[i]];
    }
    // Measuring the triangles from the mean keeps the products small for a polygon far from the
    // origin, where rounding could swamp a small area.
    mean = mean * (1.0f / float(hullCount));
    float area = 0.0f;
    for (int i = 0; i < hullCount; ++i)
        area += 0.5f * Cross(kept[hull[i]] - mean, kept[hull[(i + 1) % hullCount]] - mean);
    // A NaN or infinite coordinate that got this far ends in a non-finite area and is refused
    // here.
    return std::isfinite(area) && std::fabs(area) > kMinimumArea;
}

BoxCollider2D::BoxCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode), m_Size(1.0f, 1.0f), m_EdgeRadius(0.0f) {}

BoxCollider2D::~BoxCollider2D() = default;

void BoxCollider2D::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<BoxCollider2D>(), kOnSpriteTilingPropertyChange, &OnBoxTilingPropertyChange);
}

// The order of the fields is part of the stored layout, so reading and writing share this one
// sequence.
template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kBoxCollider2DVersion);
    transfer.Transfer(m_TilingProperty, "m_SpriteTilingProperty", 0x800011);
    transfer.Transfer(m_AutoTiling, "m_AutoTiling", 0x800000);
    // Pads after the bool so that the size that follows starts on an aligned position.
    transfer.Align();
    TRANSFER(m_Size);
    TRANSFER(m_EdgeRadius);
    if constexpr (TransferFunction::kIsReading)
    {
        // Data of version 1 or older kept the box's position as "m_Center", which becomes the base
        // class's offset. The offset already read stays if the field is absent, and a non-finite
        // center becomes zero. SetOffset would rebuild the shapes in the middle of the read.
        if (transfer.IsStoredVersionAtMost(1))
        {
            Vector2f center = GetOffset();
            transfer.Transfer(center, "m_Center");
            if (transfer.DidReadLastField())
                StoreOffset(std::isfinite(center.x) && std::isfinite(center.y) ? center : Vector2f(0.0f, 0.0f));
        }
    }
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(BoxCollider2D)
VELTO_IMPLEMENT_OBJECT_JSON_READ(BoxCollider2D)

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One non-finite component resets both. Finite ones are raised separately: (-2, 3) becomes
    // (0.0001, 3).
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
        m_Size = Vector2f(1.0f, 1.0f);
    else
        m_Size = Vector2f(m_Size.x > kMinimumSize ? m_Size.x : kMinimumSize, m_Size.y > kMinimumSize ? m_Size.y : kMinimumSize);
    if (!std::isfinite(m_EdgeRadius) || m_EdgeRadius < 0.0f)
        m_EdgeRadius = 0.0f;
    else
        m_EdgeRadius = std::min(m_EdgeRadius, kMaximumEdgeRadius);
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    // This only switches automatic tiling off; the stored tiling property stays. Nothing in this
    // method rebuilds the shapes.
    ResetTiling();
    m_Size = Vector2f(1.0f, 1.0f);
    m_EdgeRadius = 0.0f;
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const Vector2f delta = size - m_Size;
    if (LengthSquared(delta) <= kSizeChangeSquared)
        return;
    m_Size = Vector2f(std::max(size.x, kMinimumSize), std::max(size.y, kMinimumSize));
    RecreateShapes(nullptr);
}

void BoxCollider2D::OnTilingChanged()
{
    RecreateShapes(nullptr);
}

// The tiling is stored first because SetOffset and SetSize may each rebuild, and those rebuilds
// should already see it. Half extents of (0.5, 1) give a size of (1, 2). A sprite renderer without
// a sprite gives zero bounds, which SetSize raises to 0.0001 on each axis.
void BoxCollider2D::SmartReset()
{
    TakeTilingFromSpriteRenderer(*this);
    AABB bounds;
    if (!GetRendererBounds(*this, bounds))
        return;
    const Vector3f center = bounds.GetCenter(), extent = bounds.GetExtent();
    SetOffset(Vector2f(center.x, center.y));
    SetSize(Vector2f(2.0f * extent.x, 2.0f * extent.y));
}

void BoxCollider2D::BuildOutline(dynamic_array<Vector2f>& quads) const
{
    const Vector2f offset = GetOffset();
    const float halfWidth = m_Size.x * 0.5f, halfHeight = m_Size.y * 0.5f;
    const SpriteTilingOutlineServices& outline = GetSpriteTilingOutlineServices();
    if (IsTilingActive() && outline.generate != nullptr)
    {
        dynamic_array<Vector2f> points(kMemTempAlloc);
        dynamic_array<int32_t> counts(kMemTempAlloc);
        JobFence fence;
        outline.generate(fence, m_TilingProperty, Vector2f(offset.x - halfWidth, offset.y - halfHeight),
                         Vector2f(offset.x + halfWidth, offset.y + halfHeight), kTilingOutlineTolerance, points, counts);
        // The job fills points and counts, so neither may be read before this wait ends.
        SyncFence(fence);
        size_t first = 0;
        for (int32_t count : counts)
        {
            // A negative count, or one that reaches past the points, ends the walk; quads gathered
            // so far are kept.
            if (count < 0 || first + static_cast<size_t>(count) > points.size())
                break;
            if (count >= 4)
                for (int i = 0; i < 4; ++i)
                    quads.push_back(points[first + i]);
            // Skipped polygons still advance the position. With counts 3 and 6, the first gives no
            // quad and the second gives points 3 to 6.
            first += static_cast<size_t>(count);
        }
        // An active tiling that yields no quads does not fall back to the plain box, so
        // PrepareShapes then ends up without shapes.
        return;
    }
    quads.push_back(Vector2f(offset.x - halfWidth, offset.y - halfHeight));
    quads.push_back(Vector2f(offset.x + halfWidth, offset.y - halfHeight));
    quads.push_back(Vector2f(offset.x + halfWidth, offset.y + halfHeight));
    quads.push_back(Vector2f(offset.x - halfWidth, offset.y + halfHeight));
}

// The shapes go back to the caller, which must destroy them and return them to the same world's
// allocator. The early returns leave the array as it was.
bool BoxCollider2D::PrepareShapes(dynamic_array<r2Shape*>& shapes, const Matrix4x4f& m)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    if (GetScene() == nullptr || GetScene()->GetWorld() == nullptr)
        return false;
    r2BlockAllocator& allocator = GetScene()->GetWorld()->GetBlockAllocator();

    dynamic_array<Vector2f> quads(kMemTempAlloc);
    BuildOutline(quads);
    for (size_t q = 0; q + 4 <= quads.size(); q += 4)
    {
        Vector2f corners[4];
        r2Vec2 points[4];
        for (int i = 0; i < 4; ++i)
        {
            const Vector2f& p = quads[q + i];
            // Only x, y and the translation enter; the depth of the result is dropped.
            corners[i] = Vector2f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3), m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3));
            points[i] = r2Vec2(corners[i].x, corners[i].y);
        }
        // The test runs on transformed corners because the matrix can scale or tilt a good box
        // flat. A box 0.0001 wide at scale 1 has its corner pairs welded, keeps two points and is
        // refused. Only this quad is skipped; the others may still make shapes.
        if (!IsValidShapePolygon(corners, 4, kWeldSquared))
            continue;
        // CreateShapes frees each shape with the size of r2PolygonShape, so the allocation has to
        // use that same size.
        r2PolygonShape* shape = new (allocator.Allocate(sizeof(r2PolygonShape))) r2PolygonShape();
        shape->Set(points, 4);
        shape->m_Radius = m_EdgeRadius + r2ContactOffset();
        shapes.push_back(shape);
    }
    if (shapes.empty())
    {
        MarkNoShapes();
        return false;
    }
    return true;
}
