#include "Runtime/Transform/RectTransform.h"

#include <cstring>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
int s_RectTransformReentrancy = 0;
RectTransform::ReapplyDrivenPropertiesHook s_ReapplyDrivenPropertiesHook = nullptr;

struct ReentrancyScope
{
    ReentrancyScope() { ++s_RectTransformReentrancy; }
    ~ReentrancyScope() { --s_RectTransformReentrancy; }
};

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
    return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

// The point the anchored position is measured from, in the parent's space.
Vector2f AnchorReferencePoint(const Rectf& parentRect, const Vector2f& anchorMin, const Vector2f& anchorMax, const Vector2f& pivot)
{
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

void RectTransform::Reset()
{
    Transform::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_LayoutDirty = true;
}

void RectTransform::OnReplacedTransform()
{
    Vector3f local = GetLocalPosition();
    Vector2f reference = AnchorReferencePoint(ParentRectOf(GetParent()), m_AnchorMin, m_AnchorMax, m_Pivot);
    m_AnchoredPosition = Vector2f(local.x - reference.x, local.y - reference.y);
    m_LayoutDirty = true;
}

int RectTransform::GetReentrancyCount()
{
    return s_RectTransformReentrancy;
}

void RectTransform::SetReapplyDrivenPropertiesHook(ReapplyDrivenPropertiesHook hook)
{
    s_ReapplyDrivenPropertiesHook = hook;
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (s_ReapplyDrivenPropertiesHook != nullptr)
        s_ReapplyDrivenPropertiesHook(*this);
}

Rectf RectTransform::ComputeRect()
{
    Rectf parentRect = ParentRectOf(GetParent());
    float width = (m_AnchorMax.x - m_AnchorMin.x) * parentRect.width + m_SizeDelta.x;
    float height = (m_AnchorMax.y - m_AnchorMin.y) * parentRect.height + m_SizeDelta.y;
    return Rectf(-m_Pivot.x * width, -m_Pivot.y * height, width, height);
}

void RectTransform::UpdateRectTransform(bool force)
{
    ReentrancyScope scope;
    Rectf rect = ComputeRect();
    bool sizeChanged = rect.width != m_Rect.width || rect.height != m_Rect.height;
    bool changed = force || m_LayoutDirty || sizeChanged || rect.x != m_Rect.x || rect.y != m_Rect.y;
    m_Rect = rect;
    m_LayoutDirty = false;
    if (!changed)
        return;
    Vector2f reference = AnchorReferencePoint(ParentRectOf(GetParent()), m_AnchorMin, m_AnchorMax, m_Pivot);
    Vector3f local = GetLocalPosition();
    SetLocalPosition(Vector3f(reference.x + m_AnchoredPosition.x, reference.y + m_AnchoredPosition.y, local.z));
    if (sizeChanged && GetGameObjectPtr() != nullptr)
        GetGameObject().SendMessage(kOnRectTransformDimensionsChange);
    for (size_t c = 0; c < GetChildrenCount(); ++c)
        if (GetChild(c).IsDerivedFrom<RectTransform>())
            static_cast<RectTransform&>(GetChild(c)).UpdateRectTransform(false);
}

Rectf RectTransform::GetRect()
{
    ReentrancyScope scope;
    if (m_LayoutDirty)
        UpdateRectTransform(false);
    else
        m_Rect = ComputeRect();
    return m_Rect;
}

Vector2f RectTransform::GetAnchoredPosition()
{
    GetRect();
    return m_AnchoredPosition;
}

bool RectTransform::StoreIfChanged(Vector2f& field, const Vector2f& value)
{
    ReentrancyScope scope;
    GetRect();
    if (CompareApproximatelyULP(field.x, value.x) && CompareApproximatelyULP(field.y, value.y))
        return false;
    field = value;
    UpdateRectTransform(true);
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
