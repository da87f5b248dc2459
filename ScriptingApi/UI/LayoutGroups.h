#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/RectOffset.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/TextRendering/TextGenerator.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"

// Layout groups: controllers that arrange the child rect transforms of their
// own rect transform and report the space the arrangement needs as a layout
// element. The rebuild calls their calculations children first and their
// placements parents first, horizontal before vertical. Main thread only.
namespace VeltoEngine::UI
{
class LayoutGroup : public UIEvents::UIBehaviour, public ILayoutElement, public ILayoutGroup
{
    MANAGED_CLASS(LayoutGroup, UIEvents::UIBehaviour)

public:
    using RectList = ListOf<RectTransform>;

    LayoutGroup();

    managed::Ref<RectOffset> get_padding() { return m_Padding; }
    void set_padding(RectOffset* value);
    TextAnchor get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(TextAnchor value) { SetProperty(m_ChildAlignment, value); }

    // Collects the children that take part: rect transforms active in the
    // hierarchy, unless every layout ignorer on one says it ignores layout.
    void CalculateLayoutInputHorizontal() override;
    float get_minWidth() override { return GetTotalMinSize(0); }
    float get_preferredWidth() override { return GetTotalPreferredSize(0); }
    float get_flexibleWidth() override { return GetTotalFlexibleSize(0); }
    float get_minHeight() override { return GetTotalMinSize(1); }
    float get_preferredHeight() override { return GetTotalPreferredSize(1); }
    float get_flexibleHeight() override { return GetTotalFlexibleSize(1); }
    int32_t get_layoutPriority() override { return 0; }

    // No parent, or a parent without any layout group component.
    bool get_isRootLayoutGroup();

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    void OnRectTransformDimensionsChange() override;
    // The engine's "OnTransformChildrenChanged" message.
    virtual void OnTransformChildrenChanged();

    // Asks for a rebuild of the layout around the group; while the layout
    // is being rebuilt, one frame later.
    void SetDirty();
    // Yields once, then marks the rect transform for a rebuild.
    managed::Ref<managed::IEnumerator> DelayedSetDirty(managed::Ref<RectTransform> rectTransform);

    managed::Ref<RectTransform> get_rectTransform();
    managed::Ref<RectList> get_rectChildren() { return m_RectChildren; }
    float GetTotalMinSize(int32_t axis) { return m_TotalMinSize.get_Item(axis); }
    float GetTotalPreferredSize(int32_t axis) { return m_TotalPreferredSize.get_Item(axis); }
    float GetTotalFlexibleSize(int32_t axis) { return m_TotalFlexibleSize.get_Item(axis); }
    // Where a block of the required size (padding excluded) starts on the
    // axis, measured from the left or downwards from the top edge.
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    // 0, 0.5 or 1: the column (axis 0) or row (axis 1) of childAlignment.
    float GetAlignmentOnAxis(int32_t axis);
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    // Anchors the child to the left (axis 0) or top (axis 1) edge at the
    // inset, keeping its size on the axis or giving it the size; a null
    // child is skipped.
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos);
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size);

protected:
    // Stores a changed value and marks the layout dirty.
    template <class T> void SetProperty(T& currentValue, T newValue)
    {
        if (SetPropertyUtility::SetStruct(currentValue, newValue))
            SetDirty();
    }

    managed::Ref<RectOffset> m_Padding;
    TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;

private:
    managed::Ref<RectTransform> m_Rect;
    Vector2 m_TotalMinSize{};
    Vector2 m_TotalPreferredSize{};
    Vector2 m_TotalFlexibleSize{};
    managed::Ref<RectList> m_RectChildren;
};

// Children in one line, horizontal or vertical, with spacing, optional
// control of their sizes and optional forced expansion.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup
{
    MANAGED_CLASS(HorizontalOrVerticalLayoutGroup, LayoutGroup)

public:
    float get_spacing() { return m_Spacing; }
    void set_spacing(float value) { SetProperty(m_Spacing, value); }
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value) { SetProperty(m_ChildForceExpandWidth, value); }
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value) { SetProperty(m_ChildForceExpandHeight, value); }
    bool get_childControlWidth() { return m_ChildControlWidth; }
    void set_childControlWidth(bool value) { SetProperty(m_ChildControlWidth, value); }
    bool get_childControlHeight() { return m_ChildControlHeight; }
    void set_childControlHeight(bool value) { SetProperty(m_ChildControlHeight, value); }

    // The totals of the children along the line (summed, with spacing
    // between) or across it (the largest).
    void CalcAlongAxis(int32_t axis, bool isVertical);
    void SetChildrenAlongAxis(int32_t axis, bool isVertical);

private:
    void GetChildSizes(RectTransform* child, int32_t axis, bool controlSize, bool childForceExpand, float& min, float& preferred, float& flexible);

    float m_Spacing = 0.0f;
    bool m_ChildForceExpandWidth = true;
    bool m_ChildForceExpandHeight = true;
    bool m_ChildControlWidth = true;
    bool m_ChildControlHeight = true;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup
{
    MANAGED_CLASS(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)

public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup
{
    MANAGED_CLASS(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)

public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

// Children in equal cells, filled row by row or column by column from a
// start corner.
class GridLayoutGroup final : public LayoutGroup
{
    MANAGED_CLASS(GridLayoutGroup, LayoutGroup)

public:
    enum class GridCorner : int32_t
    {
        UpperLeft = 0,
        UpperRight = 1,
        LowerLeft = 2,
        LowerRight = 3,
    };
    enum class GridAxis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum class GridConstraint : int32_t
    {
        Flexible = 0,
        FixedColumnCount = 1,
        FixedRowCount = 2,
    };

    GridCorner get_startCorner() { return m_StartCorner; }
    void set_startCorner(GridCorner value) { SetProperty(m_StartCorner, value); }
    GridAxis get_startAxis() { return m_StartAxis; }
    void set_startAxis(GridAxis value) { SetProperty(m_StartAxis, value); }
    Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(Vector2 value) { SetProperty(m_CellSize, value); }
    Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(Vector2 value) { SetProperty(m_Spacing, value); }
    GridConstraint get_constraint() { return m_Constraint; }
    void set_constraint(GridConstraint value) { SetProperty(m_Constraint, value); }
    int32_t get_constraintCount() { return m_ConstraintCount; }
    // At least 1.
    void set_constraintCount(int32_t value);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    // Axis 0 sizes every cell, axis 1 places them.
    void SetCellsAlongAxis(int32_t axis);

    GridCorner m_StartCorner = GridCorner::UpperLeft;
    GridAxis m_StartAxis = GridAxis::Horizontal;
    Vector2 m_CellSize{100.0f, 100.0f};
    Vector2 m_Spacing{};
    GridConstraint m_Constraint = GridConstraint::Flexible;
    int32_t m_ConstraintCount = 2;
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::GridLayoutGroup::GridCorner)
MANAGED_ENUM(VeltoEngine::UI::GridLayoutGroup::GridAxis)
MANAGED_ENUM(VeltoEngine::UI::GridLayoutGroup::GridConstraint)
