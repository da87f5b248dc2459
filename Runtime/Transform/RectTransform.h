#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Seam.h"

// A Transform with a rectangle laid out in its parent's rectangle: anchors
// (fractions of the parent rect), a pivot (fraction of its own rect), an
// anchored position (the pivot's offset from the anchor reference point) and a
// size delta (the size beyond the anchors' span). A RectTransform replaces a
// plain Transform in place when a component that needs one (Canvas) is added.
//
// Threads: main thread.
class RectTransform : public Transform
{
    VELTO_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    RectTransform(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // Takes over a plain Transform's place: the anchored position is chosen
    // so that the local position stays.
    void OnReplacedTransform() override;

    // The rectangle in the transform's own space after the layout was
    // brought up to date: x = -pivot.x · width, y = -pivot.y · height.
    Rectf GetRect();
    Vector2f GetAnchoredPosition();
    Vector2f GetAnchorMin() const { return m_AnchorMin; }
    Vector2f GetAnchorMax() const { return m_AnchorMax; }
    Vector2f GetSizeDelta() const { return m_SizeDelta; }
    Vector2f GetPivot() const { return m_Pivot; }

    // Each brings the layout up to date, then stores the value and reports the
    // change when a component differs by more than 10 units in the last
    // place; answers whether it changed.
    bool SetAnchorMin(const Vector2f& value);
    bool SetAnchorMax(const Vector2f& value);
    bool SetAnchoredPosition(const Vector2f& value);
    bool SetSizeDelta(const Vector2f& value);
    bool SetPivot(const Vector2f& value);

    // Recomputes the rectangle from the parent's and, when the rectangle or
    // the pivot position changed (or always with force), the local position,
    // and sends "OnRectTransformDimensionsChange" when the size changed. A
    // local position written directly since the last update (under the same
    // parent) is kept: the anchored position follows it first.
    void UpdateRectTransform(bool force);

    // Raised while a rect transform brings its layout up to date.
    static int GetReentrancyCount();

    // Driven values are restored by the UI layer through this hook
    // ("RectTransform.SendReapplyDrivenProperties"); null by default.
    using ReapplyDrivenPropertiesHook = void (*)(RectTransform& transform);
    void SendReapplyDrivenProperties();

private:
    // The anchored position that matches the stored local position: a local
    // position written since the last placement moves it, as the next layout
    // would.
    Vector2f AnchoredPositionForWriting();
    void MarkReadForLayout();
    bool StoreIfChanged(Vector2f& field, const Vector2f& value);
    Rectf ComputeRect();
    bool PlacedUnderCurrentParent() const;
    void AdoptLocalPosition();
    void UpdateLayout(bool force);

    Vector2f m_AnchorMin{0.5f, 0.5f};
    Vector2f m_AnchorMax{0.5f, 0.5f};
    Vector2f m_AnchoredPosition{0.0f, 0.0f};
    Vector2f m_SizeDelta{100.0f, 100.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    Rectf m_Rect;
    bool m_LayoutDirty = true;
    // The local position as last placed, with the anchor reference point and
    // the parent it was placed from; until the first placement the anchored
    // position rules.
    Vector2f m_PlacedLocal{0.0f, 0.0f};
    Vector2f m_PlacedReference{0.0f, 0.0f};
    InstanceID m_PlacedParent = kInstanceIDNone;
    bool m_HasPlacedReference = false;
};

// The seam the sources above are installed through (null: the default stated
// there).
struct RectTransformDrivenServices
{
    RectTransform::ReapplyDrivenPropertiesHook reapplyDrivenProperties = nullptr;
};
VELTO_SEAM(RectTransformDrivenServices, GetRectTransformDrivenServices, "")

// Stored after the Transform's fields: "m_AnchorMin", "m_AnchorMax",
// "m_AnchoredPosition", "m_SizeDelta", "m_Pivot". A read rect transform is
// placed from its anchored position at its next layout (its local position
// may have been laid out under another parent or parent size).
template <class TransferFunction> void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Vector2f anchoredPosition = m_AnchoredPosition;
    if constexpr (TransferFunction::kIsWriting)
        anchoredPosition = AnchoredPositionForWriting();
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(anchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if constexpr (TransferFunction::kIsReading)
    {
        m_AnchoredPosition = anchoredPosition;
        MarkReadForLayout();
    }
}

// Whether two floats are within maxULP units in the last place; values of
// opposite sign only when they compare equal (+0 and -0).
bool CompareApproximatelyULP(float a, float b, int maxULP = 10);
