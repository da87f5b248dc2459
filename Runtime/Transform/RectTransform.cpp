/*
 * Lays out a rectangle inside its parent's and keeps the anchored position and the local position
 * in step. Updates and setters first adopt a local position written from outside, then
 * UpdateLayout computes the rectangle, places the transform, records that placement and descends
 * to the children. The recorded local position, reference point and parent let a later call tell
 * an outside move from its own placement. Reading the parent's rectangle may first lay out the
 * parent, so work runs both up and down the hierarchy.
 */
#include "Runtime/Transform/RectTransform.h"

#include <cstring>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
// One count for all rect transforms. It rises above 1 when layouts nest through parents and
// children.
int s_RectTransformReentrancy = 0;

struct ReentrancyScope
{
    ReentrancyScope() { ++s_RectTransformReentrancy; }
    ~ReentrancyScope() { --s_RectTransformReentrancy; }
};

// Maps a float's bits to integers that keep the order of the floats, with neighbours one apart.
// Both zeros map to 0, and the smallest negative value, 0x80000001, maps to -1.
int32_t SignMagnitudeBits(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits < 0 ? static_cast<int32_t>(0x80000000u - static_cast<uint32_t>(bits)) : bits;
}

Rectf ParentRectOf(Transform* parent)
{
    if (parent != nullptr && parent->IsDerivedFrom<RectTransform>())
        return static_cast<RectTransform*>(parent)->GetRect();
    // Without a rect transform as parent, anchors scale a zero size: the reference point is (0, 0)
    // and the size delta alone sets the size.
    return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

// The point the anchored position is measured from, in the parent's space.
Vector2f AnchorReferencePoint(const Rectf& parentRect, const Vector2f& anchorMin, const Vector2f& anchorMax, const Vector2f& pivot)
{
    // For a parent with x = -100 and width 200, anchors 0.25 and 0.75 give -50 and 50, and a pivot
    // of 0.25 puts the reference at -25.
    float minX = parentRect.x + anchorMin.x * parentRect.width;
    float minY = parentRect.y + anchorMin.y * parentRect.height;
    float maxX = parentRect.x + anchorMax.x * parentRect.width;
    float maxY = parentRect.y + anchorMax.y * parentRect.height;
    return Vector2f(minX + (maxX - minX) * pivot.x, minY + (maxY - minY) * pivot.y);
}
} // namespace

bool CompareApproximatelyULP(float a, float b, int maxULP)
{
    if ((a < 0.0f) != (b < 0.0f))
        return a == b;
    int64_t difference = static_cast<int64_t>(SignMagnitudeBits(a)) - static_cast<int64_t>(SignMagnitudeBits(b));
    if (difference < 0)
        difference = -difference;
    return difference <= maxULP;
}

RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode), m_Rect(0.0f, 0.0f, 0.0f, 0.0f) {}

VELTO_IMPLEMENT_OBJECT_TRANSFER(RectTransform)

Vector2f RectTransform::AnchoredPositionForWriting()
{
    // Writing never builds a hierarchy; a placement made one, so without it
    // there is nothing to follow.
    if (!PlacedUnderCurrentParent() || !HasHierarchy())
        return m_AnchoredPosition;
    const Vector3f local = GetLocalPosition();
    if (local.x == m_PlacedLocal.x && local.y == m_PlacedLocal.y)
        return m_AnchoredPosition;
    return Vector2f(local.x - m_PlacedReference.x, local.y - m_PlacedReference.y);
}

void RectTransform::MarkReadForLayout()
{
    m_LayoutDirty = true;
    // With no placement on record AdoptLocalPosition does nothing, so the next layout places from
    // the anchored position just read instead of overwriting it.
    m_HasPlacedReference = false;
    m_PlacedParent = kInstanceIDNone;
}

void RectTransform::Reset()
{
    Transform::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_LayoutDirty = true;
    // Otherwise the next update could take the current local position for an outside move and
    // replace the zero anchored position.
    m_HasPlacedReference = false;
}

void RectTransform::OnReplacedTransform()
{
    // The inverse of the placement in UpdateLayout: local x 30 with the reference at 10 stores 20,
    // and the next layout puts it back at 10 + 20 = 30.
    Vector3f local = GetLocalPosition();
    Vector2f reference = AnchorReferencePoint(ParentRectOf(GetParent()), m_AnchorMin, m_AnchorMax, m_Pivot);
    m_AnchoredPosition = Vector2f(local.x - reference.x, local.y - reference.y);
    m_LayoutDirty = true;
}

int RectTransform::GetReentrancyCount()
{
    return s_RectTransformReentrancy;
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (GetRectTransformDrivenServices().reapplyDrivenProperties != nullptr)
        GetRectTransformDrivenServices().reapplyDrivenProperties(*this);
}

Rectf RectTransform::ComputeRect()
{
    Rectf parentRect = ParentRectOf(GetParent());
    // Anchors 0 and 1 in a parent 200 wide with a size delta of -20 give 180, and a pivot of 0.5
    // then gives x = -90. Equal anchors leave just the size delta.
    float width = (m_AnchorMax.x - m_AnchorMin.x) * parentRect.width + m_SizeDelta.x;
    float height = (m_AnchorMax.y - m_AnchorMin.y) * parentRect.height + m_SizeDelta.y;
    return Rectf(-m_Pivot.x * width, -m_Pivot.y * height, width, height);
}

bool RectTransform::PlacedUnderCurrentParent() const
{
    // After a move to another parent the old reference point means nothing, so the stored anchored
    // position rules until the next placement. A root matches through kInstanceIDNone.
    return m_HasPlacedReference && m_PlacedParent == (GetParent() != nullptr ? GetParent()->GetInstanceID() : kInstanceIDNone);
}

// Scripts, animation and the scroll view move a rect transform through its
// local (or world) position; the anchored position is the local position
// measured from the reference point it was placed from, so it follows such a
// write instead of snapping the transform back on the next layout.
void RectTransform::AdoptLocalPosition()
{
    if (!PlacedUnderCurrentParent())
        return;
    Vector3f local = GetLocalPosition();
    // Unmoved, the stored value stays exact (the sum may have rounded).
    if (local.x == m_PlacedLocal.x && local.y == m_PlacedLocal.y)
        return;
    // Placed at 30 from a reference at 10, then moved to 45, the anchored position becomes 35.
    m_AnchoredPosition = Vector2f(local.x - m_PlacedReference.x, local.y - m_PlacedReference.y);
    m_PlacedLocal = Vector2f(local.x, local.y);
}

void RectTransform::UpdateRectTransform(bool force)
{
    AdoptLocalPosition();
    UpdateLayout(force);
}

void RectTransform::UpdateLayout(bool force)
{
    ReentrancyScope scope;
    // A dirty parent lays itself out inside this call and may lay out this transform too. The size
    // is compared with m_Rect afterwards, so the outer pass does not report the same size change
    // twice.
    Rectf rect = ComputeRect();
    bool sizeChanged = rect.width != m_Rect.width || rect.height != m_Rect.height;
    Vector2f reference = AnchorReferencePoint(ParentRectOf(GetParent()), m_AnchorMin, m_AnchorMax, m_Pivot);
    // A parent resize can move the reference point (a corner anchor) while
    // this rectangle stays the same; the pivot still has to follow it.
    bool referenceMoved =
        PlacedUnderCurrentParent() && (reference.x != m_PlacedReference.x || reference.y != m_PlacedReference.y);
    bool changed = force || m_LayoutDirty || sizeChanged || referenceMoved || rect.x != m_Rect.x || rect.y != m_Rect.y;
    m_Rect = rect;
    // Cleared before the children are visited, because each rect transform child calls GetRect on
    // this one, which would start this layout again while the flag is up.
    m_LayoutDirty = false;
    if (!changed)
        return;
    Vector3f local = GetLocalPosition();
    SetLocalPosition(Vector3f(reference.x + m_AnchoredPosition.x, reference.y + m_AnchoredPosition.y, local.z));
    // Read back rather than reusing the sum, since AdoptLocalPosition compares exactly and any
    // difference would look like an outside move.
    local = GetLocalPosition();
    m_PlacedLocal = Vector2f(local.x, local.y);
    m_PlacedReference = reference;
    m_PlacedParent = GetParent() != nullptr ? GetParent()->GetInstanceID() : kInstanceIDNone;
    m_HasPlacedReference = true;
    // Sent once the new rectangle and placement are stored, but before this pass reaches the
    // children.
    if (sizeChanged && GetGameObjectPtr() != nullptr)
        GetGameObject().SendMessage(kOnRectTransformDimensionsChange);
    // Children are not forced, so the descent stops at a child for which nothing changed.
    for (size_t c = 0; c < GetChildrenCount(); ++c)
        if (GetChild(c).IsDerivedFrom<RectTransform>())
            static_cast<RectTransform&>(GetChild(c)).UpdateRectTransform(false);
}

Rectf RectTransform::GetRect()
{
    ReentrancyScope scope;
    // A clean transform just refreshes its rectangle; its position and its children are left
    // alone.
    if (m_LayoutDirty)
        UpdateRectTransform(false);
    else
        m_Rect = ComputeRect();
    return m_Rect;
}

Vector2f RectTransform::GetAnchoredPosition()
{
    GetRect();
    AdoptLocalPosition();
    return m_AnchoredPosition;
}

bool RectTransform::StoreIfChanged(Vector2f& field, const Vector2f& value)
{
    ReentrancyScope scope;
    // Both steps come before the comparison because field may be the anchored position itself. If
    // an outside move took it from 20 to 35, setting 20 must count as a change.
    GetRect();
    AdoptLocalPosition();
    if (CompareApproximatelyULP(field.x, value.x) && CompareApproximatelyULP(field.y, value.y))
        return false;
    field = value;
    // Forced, because a new anchored position alters neither the rectangle nor the reference point
    // and would otherwise place nothing.
    UpdateLayout(true);
    return true;
}

bool RectTransform::SetAnchorMin(const Vector2f& value)
{
    return StoreIfChanged(m_AnchorMin, value);
}

bool RectTransform::SetAnchorMax(const Vector2f& value)
{
    return StoreIfChanged(m_AnchorMax, value);
}

bool RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    return StoreIfChanged(m_AnchoredPosition, value);
}

bool RectTransform::SetSizeDelta(const Vector2f& value)
{
    return StoreIfChanged(m_SizeDelta, value);
}

bool RectTransform::SetPivot(const Vector2f& value)
{
    return StoreIfChanged(m_Pivot, value);
}
