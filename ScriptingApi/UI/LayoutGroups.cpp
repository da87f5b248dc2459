/*
 * Arranges child rect transforms in a row, a column or a grid. LayoutGroup gathers the children
 * that take part, holds the totals for each axis and turns changes into rebuild requests; the
 * classes derived from it fill in the totals and place the children. A rebuild takes a group
 * through a fixed order: collect the children and total the widths, control the horizontal axis,
 * total the heights, control the vertical axis. The child list made in the first step and the
 * totals of each axis serve the later steps, so the order has to be kept.
 */
#include "ScriptingApi/UI/LayoutGroups.h"

#include <climits>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Events/Collections.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;
using GroupComponentPool = ListPool<Ref<Component>>;

// lo below lo, else at most hi: a minimum above the maximum wins.
float ClampChildSize(float value, float lo, float hi)
{
    // Tests lo first: a value of 50 with lo 80 and hi 60 gives 80, where applying hi last would
    // give 60.
    return value < lo ? lo : Mathf::Min(value, hi);
}

float AxisOf(Vector2 v, int32_t axis)
{
    return v.get_Item(axis);
}

// ceil(count / by - 0.001): the other cell count of a fixed constraint.
int32_t FixedOtherCount(int32_t count, int32_t by)
{
    // 7 children by 3 give ceil(2.332) = 3, and 6 by 3 give ceil(1.999) = 2. The small subtraction
    // keeps a quotient that is a rounding error above a whole number from adding an empty line. It
    // also makes the result 0 for no children, and for a divisor so large that the quotient is
    // below 0.001.
    return Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(by) - 0.001f);
}

// How many cells of the size and spacing fit the length; unbounded when a
// cell and its spacing take no room.
int32_t FlexibleCount(float length, int32_t padding, float cell, float spacing)
{
    // Keeps the division below from a zero or negative step, such as a cell of 10 with spacing
    // -10. The callers divide by the huge result or cut it down, so it counts as room for every
    // child on one line.
    if (cell + spacing <= 0.0f)
        return INT_MAX;
    // One spacing is added to the length because n cells have n - 1 gaps. Length 340, padding 20,
    // cell 100 and spacing 10 give 330.001 / 110, so 3 cells; the 0.001 keeps an exact fit from
    // dropping to 2 by rounding. A length too short for one cell still gives 1.
    return Mathf::MaxInt(1, Mathf::FloorToInt((length - static_cast<float>(padding) + spacing + 0.001f) / (cell + spacing)));
}
} // namespace

// ---- LayoutGroup ----

void LayoutGroup::Describe(managed::ClassBuilder<LayoutGroup>& d)
{
    using namespace managed;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kUINamespace, "LayoutGroup", kUIAssembly).Flags(kTypeAbstract).Implements<ILayoutElement>().Implements<ILayoutGroup>();
    d.Field("m_Padding", &LayoutGroup::m_Padding, kFieldFamily).SerializeField();
    d.Field("m_ChildAlignment", &LayoutGroup::m_ChildAlignment, kFieldFamily).SerializeField();
    d.Field("m_Rect", &LayoutGroup::m_Rect, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_TotalMinSize", &LayoutGroup::m_TotalMinSize, kFieldPrivate);
    d.Field("m_TotalPreferredSize", &LayoutGroup::m_TotalPreferredSize, kFieldPrivate);
    d.Field("m_TotalFlexibleSize", &LayoutGroup::m_TotalFlexibleSize, kFieldPrivate);
    // Collected afresh by each horizontal calculate pass, so there is nothing to serialise.
    d.Field("m_RectChildren", &LayoutGroup::m_RectChildren, kFieldPrivate | kFieldNotSerialized);
    d.Property<&LayoutGroup::get_padding, &LayoutGroup::set_padding>("padding");
    d.Property<&LayoutGroup::get_childAlignment, &LayoutGroup::set_childAlignment>("childAlignment");
    d.Property<&LayoutGroup::get_rectTransform>("rectTransform", kMethodFamily);
    d.Property<&LayoutGroup::get_rectChildren>("rectChildren", kMethodFamily);
    d.Method<&LayoutGroup::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    // Abstract, unlike the horizontal calculation, which has work that all groups share:
    // collecting the children.
    d.Method<&LayoutGroup::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kAbstract);
    d.Property<&LayoutGroup::get_minWidth>("minWidth", kVirtual);
    d.Property<&LayoutGroup::get_preferredWidth>("preferredWidth", kVirtual);
    d.Property<&LayoutGroup::get_flexibleWidth>("flexibleWidth", kVirtual);
    d.Property<&LayoutGroup::get_minHeight>("minHeight", kVirtual);
    d.Property<&LayoutGroup::get_preferredHeight>("preferredHeight", kVirtual);
    d.Property<&LayoutGroup::get_flexibleHeight>("flexibleHeight", kVirtual);
    d.Property<&LayoutGroup::get_layoutPriority>("layoutPriority", kVirtual);
    d.Method<&LayoutGroup::SetLayoutHorizontal>("SetLayoutHorizontal", kAbstract);
    d.Method<&LayoutGroup::SetLayoutVertical>("SetLayoutVertical", kAbstract);
    d.Method<&LayoutGroup::OnEnable>("OnEnable", kHook);
    d.Method<&LayoutGroup::OnDisable>("OnDisable", kHook);
    d.Method<&LayoutGroup::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kHook);
    d.Method<&LayoutGroup::GetTotalMinSize>("GetTotalMinSize", kMethodFamily).Params({"axis"});
    d.Method<&LayoutGroup::GetTotalPreferredSize>("GetTotalPreferredSize", kMethodFamily).Params({"axis"});
    d.Method<&LayoutGroup::GetTotalFlexibleSize>("GetTotalFlexibleSize", kMethodFamily).Params({"axis"});
    d.Method<&LayoutGroup::GetStartOffset>("GetStartOffset", kMethodFamily).Params({"axis", "requiredSpaceWithoutPadding"});
    d.Method<&LayoutGroup::GetAlignmentOnAxis>("GetAlignmentOnAxis", kMethodFamily).Params({"axis"});
    d.Method<&LayoutGroup::SetLayoutInputForAxis>("SetLayoutInputForAxis", kMethodFamily).Params({"totalMin", "totalPreferred", "totalFlexible", "axis"});
    // The casts pick one of two overloads, which share a managed name and differ by the size
    // parameter.
    d.Method<static_cast<void (LayoutGroup::*)(RectTransform*, int32_t, float)>(&LayoutGroup::SetChildAlongAxis)>("SetChildAlongAxis", kMethodFamily)
        .Params({"rect", "axis", "pos"});
    d.Method<static_cast<void (LayoutGroup::*)(RectTransform*, int32_t, float, float)>(&LayoutGroup::SetChildAlongAxis)>("SetChildAlongAxis",
                                                                                                                          kMethodFamily)
        .Params({"rect", "axis", "pos", "size"});
    d.Property<&LayoutGroup::get_isRootLayoutGroup>("isRootLayoutGroup", kMethodPrivate);
    d.Method<&LayoutGroup::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kHook);
    d.Method<&LayoutGroup::OnTransformChildrenChanged>("OnTransformChildrenChanged", kHook);
    d.Method<&LayoutGroup::SetDirty>("SetDirty", kMethodFamily);
    d.Method<&LayoutGroup::DelayedSetDirty>("DelayedSetDirty", kMethodPrivate).Params({"rectTransform"});
}
MANAGED_CLASS_DEFINE(LayoutGroup)

LayoutGroup::LayoutGroup() : m_Padding(RectOffset::Create()), m_RectChildren(managed::New<RectList>()) {}

// Compares and replaces the RectOffset as a whole. Changing one side of the object already held
// does not come through this setter.
void LayoutGroup::set_padding(RectOffset* value)
{
    if (SetPropertyUtility::SetClass(m_Padding, value))
        SetDirty();
}

Ref<RectTransform> LayoutGroup::get_rectTransform()
{
    if (!Object::op_Implicit(m_Rect.Get()))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

// Collects the children that take part, in sibling order, and leaves the totals to the derived
// class. An override has to call this before it reads the list; the later passes of the same
// rebuild use the list as it stands.
void LayoutGroup::CalculateLayoutInputHorizontal()
{
    m_RectChildren->Clear();
    // One pooled list serves all children of the loop and goes back to the pool at the end, so
    // nothing may hold on to it after that.
    Ref<GroupComponentPool::ElementList> ignorers = GroupComponentPool::Get();
    Ref<RectTransform> rect = get_rectTransform();
    const int32_t childCount = rect->get_childCount();
    for (int32_t i = 0; i < childCount; ++i)
    {
        Ref<RectTransform> child = managed::As<RectTransform>(rect->GetChild(i).Get());
        // Children without a rect transform and children inactive in the hierarchy are passed
        // over, so they take neither room nor spacing.
        if (!Object::op_Implicit(child.Get()) || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        // The checks below read the list as this child's ignorers alone, so each call has to
        // replace what the previous child left in it.
        child->GetComponents(TypeObjectOf<ILayoutIgnorer>().Get(), ignorers.Get());
        // Left out only when every ignorer on it ignores layout.
        bool takesPart = ignorers->GetCount() == 0;
        // Stops at the first ignorer that does not ignore layout: one of each kind keeps the child
        // in, two that ignore leave it out.
        for (int32_t j = 0; j < ignorers->GetCount() && !takesPart; ++j)
        {
            if (!managed::InterfaceOf<ILayoutIgnorer>(ignorers->GetItem(j).Get())->get_ignoreLayout())
                takesPart = true;
        }
        if (takesPart)
            m_RectChildren->Add(child);
    }
    GroupComponentPool::Release(ignorers.Get());
}

// Gives the distance from the left or top edge at which content of the given size starts. Padding
// is added here, so callers pass the size without it. Width 200, padding 10 on both sides and
// content of 100 leave a surplus of 80; centred, the start is 10 + 80 * 0.5 = 50. Content larger
// than the room makes the surplus negative, and a centred block then runs over both ends of the
// padded area equally.
float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float requiredSpace = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const float availableSpace = AxisOf(get_rectTransform()->get_rect().get_size(), axis);
    const float surplusSpace = availableSpace - requiredSpace;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    return static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top()) + surplusSpace * alignmentOnAxis;
}

float LayoutGroup::GetAlignmentOnAxis(int32_t axis)
{
    // The alignment is read as rows of three: the remainder is the column and the quotient the
    // row. Value 5 gives 2 * 0.5 = 1 horizontally, the right edge, and 1 * 0.5 = 0.5 vertically,
    // the middle.
    const int32_t alignment = static_cast<int32_t>(m_ChildAlignment);
    return axis == 0 ? static_cast<float>(alignment % 3) * 0.5f : static_cast<float>(alignment / 3) * 0.5f;
}

// Stores one axis and leaves the other alone, so totalling the heights does not disturb the
// widths. The derived groups pass totals with the padding included.
void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    m_TotalMinSize.set_Item(axis, totalMin);
    m_TotalPreferredSize.set_Item(axis, totalPreferred);
    m_TotalFlexibleSize.set_Item(axis, totalFlexible);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos)
{
    if (!Object::op_Implicit(rect))
        return;
    // Hands the child's current size delta back as its size, so only the position changes for a
    // child whose anchors meet on this axis.
    SetChildAlongAxis(rect, axis, pos, AxisOf(rect->get_sizeDelta(), axis));
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size)
{
    if (!Object::op_Implicit(rect))
        return;
    // The position counts from the parent's left or top edge, so a larger vertical position lies
    // further down.
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

// Root means that the direct parent carries no layout group; groups further up are not looked at.
// A group without a parent also counts as root.
bool LayoutGroup::get_isRootLayoutGroup()
{
    Ref<Transform> parent = managed::As<Transform>(get_transform().Get())->get_parent();
    if (!Object::op_Implicit(parent.Get()))
        return true;
    return !Object::op_Implicit(parent->GetComponentByType(TypeObjectOf<ILayoutGroup>().Get()).Get());
}

void LayoutGroup::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

// Marks the layout directly, since SetDirty returns early once IsActive is false.
void LayoutGroup::OnDisable()
{
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

void LayoutGroup::OnDidApplyAnimationProperties()
{
    SetDirty();
}

void LayoutGroup::OnRectTransformDimensionsChange()
{
    UIBehaviour::OnRectTransformDimensionsChange();
    // A nested group's rectangle is its parent group's to change; that
    // parent's layout covers it.
    if (get_isRootLayoutGroup())
        SetDirty();
}

// A rebuild is what refreshes the child list; until it runs, the list still holds the former
// children in their former order.
void LayoutGroup::OnTransformChildrenChanged()
{
    SetDirty();
}

// An inactive group requests nothing; OnEnable comes through here again and catches up with what
// changed meanwhile.
void LayoutGroup::SetDirty()
{
    if (!IsActive())
        return;
    // A request made while the layout is rebuilt would be refused or lost:
    // it waits for the next frame.
    if (!CanvasUpdateRegistry::IsRebuildingLayout())
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    else
        StartCoroutine(DelayedSetDirty(get_rectTransform()).Get());
}

// The rect transform comes in by value so that the coroutine holds its own reference while it is
// suspended; a C++ reference could dangle by the time it resumes.
Ref<managed::IEnumerator> LayoutGroup::DelayedSetDirty(Ref<RectTransform> rectTransform)
{
    // Yielding null suspends until the next frame, when the rebuild under way is over. The mark
    // that follows is made without asking IsActive again.
    co_yield Ref<managed::Object>();
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform.Get());
}

// ---- HorizontalOrVerticalLayoutGroup ----

void HorizontalOrVerticalLayoutGroup::Describe(managed::ClassBuilder<HorizontalOrVerticalLayoutGroup>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "HorizontalOrVerticalLayoutGroup", kUIAssembly).Flags(kTypeAbstract);
    d.Field("m_Spacing", &HorizontalOrVerticalLayoutGroup::m_Spacing, kFieldFamily).SerializeField();
    d.Field("m_ChildForceExpandWidth", &HorizontalOrVerticalLayoutGroup::m_ChildForceExpandWidth, kFieldFamily).SerializeField();
    d.Field("m_ChildForceExpandHeight", &HorizontalOrVerticalLayoutGroup::m_ChildForceExpandHeight, kFieldFamily).SerializeField();
    d.Field("m_ChildControlWidth", &HorizontalOrVerticalLayoutGroup::m_ChildControlWidth, kFieldFamily).SerializeField();
    d.Field("m_ChildControlHeight", &HorizontalOrVerticalLayoutGroup::m_ChildControlHeight, kFieldFamily).SerializeField();
    d.Property<&HorizontalOrVerticalLayoutGroup::get_spacing, &HorizontalOrVerticalLayoutGroup::set_spacing>("spacing");
    d.Property<&HorizontalOrVerticalLayoutGroup::get_childForceExpandWidth, &HorizontalOrVerticalLayoutGroup::set_childForceExpandWidth>(
        "childForceExpandWidth");
    d.Property<&HorizontalOrVerticalLayoutGroup::get_childForceExpandHeight, &HorizontalOrVerticalLayoutGroup::set_childForceExpandHeight>(
        "childForceExpandHeight");
    d.Property<&HorizontalOrVerticalLayoutGroup::get_childControlWidth, &HorizontalOrVerticalLayoutGroup::set_childControlWidth>("childControlWidth");
    d.Property<&HorizontalOrVerticalLayoutGroup::get_childControlHeight, &HorizontalOrVerticalLayoutGroup::set_childControlHeight>(
        "childControlHeight");
    d.Method<&HorizontalOrVerticalLayoutGroup::CalcAlongAxis>("CalcAlongAxis", kMethodFamily).Params({"axis", "isVertical"});
    d.Method<&HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis>("SetChildrenAlongAxis", kMethodFamily).Params({"axis", "isVertical"});
    d.Method<&HorizontalOrVerticalLayoutGroup::GetChildSizes>("GetChildSizes", kMethodPrivate)
        .Params({"child", "axis", "controlSize", "childForceExpand", "min", "preferred", "flexible"});
}
MANAGED_CLASS_DEFINE(HorizontalOrVerticalLayoutGroup)

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int32_t axis, bool controlSize, bool childForceExpand, float& min,
                                                    float& preferred, float& flexible)
{
    // Either asks the child's layout elements or, for a size the group does not control, takes the
    // size delta as both minimum and preferred, so that a group short of room does not shrink the
    // child's slot.
    if (controlSize)
    {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    else
    {
        min = AxisOf(child->get_sizeDelta(), axis);
        preferred = min;
        flexible = 0.0f;
    }
    // Force expand raises a flexible size of 0 to 1, so such children share a surplus equally,
    // while one that asks for 2 keeps it and gets twice as much. Where the size is not controlled,
    // the child's slot grows and the child does not.
    if (childForceExpand)
        flexible = Mathf::Max(flexible, 1.0f);
}

// Totals the children on one axis, for whoever queries this group's sizes and for
// SetChildrenAlongAxis. In the group's own direction the sizes add up; across it the largest child
// decides.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int32_t axis, bool isVertical)
{
    const float combinedPadding = static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool childForceExpandSize = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0.0f;
    // True for the axis across the group: axis 1 of a row (false != true) and axis 0 of a column
    // (true != false).
    const bool alongOtherAxis = isVertical != (axis == 1);
    Ref<RectList> children = get_rectChildren();
    const int32_t count = children->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
        GetChildSizes(children->GetItem(i).Get(), axis, controlSize, childForceExpandSize, min, preferred, flexible);
        if (alongOtherAxis)
        {
            // The totals start at the padding, so it is added to each child before the comparison:
            // children of 30 and 50 with padding 20 give 70, and no children give 20.
            totalMin = Mathf::Max(min + combinedPadding, totalMin);
            totalPreferred = Mathf::Max(preferred + combinedPadding, totalPreferred);
            totalFlexible = Mathf::Max(flexible, totalFlexible);
        }
        else
        {
            // Each child brings one spacing, and the surplus one comes off after the loop. Padding
            // 20, spacing 10 and preferred sizes of 100 and 50 give 20 + 110 + 60 - 10 = 180.
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    // Spacing lies between children: one fewer than there are.
    if (!alongOtherAxis && count > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Keeps the preferred total from falling below the minimum, so that the interpolation in
    // SetChildrenAlongAxis never has a negative range.
    totalPreferred = Mathf::Max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Places the children on one axis, using the totals that CalcAlongAxis stored for it earlier in
// the rebuild and asking each child for its sizes again. Both passes have to see the same sizes,
// or the slots do not add up to the group's length. Across the group each child is placed by
// itself; in the group's direction they share the length.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int32_t axis, bool isVertical)
{
    const float size = AxisOf(get_rectTransform()->get_rect().get_size(), axis);
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool childForceExpandSize = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const float combinedPadding = static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const bool alongOtherAxis = isVertical != (axis == 1);
    Ref<RectList> children = get_rectChildren();
    const int32_t count = children->GetCount();
    if (alongOtherAxis)
    {
        const float innerSize = size - combinedPadding;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<RectTransform> child = children->GetItem(i);
            float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
            GetChildSizes(child.Get(), axis, controlSize, childForceExpandSize, min, preferred, flexible);
            // A flexible child fills the inner size, because its upper bound is the group's full
            // size; any other stops at its preferred size, and neither goes below its minimum.
            // Size 200, padding 20 and a preferred size of 120 give 180 when flexible and 120 when
            // not.
            const float requiredSpace = ClampChildSize(innerSize, min, flexible > 0.0f ? size : preferred);
            const float startOffset = GetStartOffset(axis, requiredSpace);
            // A controlled child takes the size of its slot; any other keeps its own size and is
            // aligned inside the slot. A centred child of 100 in a slot of 180 moves 40 further
            // in.
            if (controlSize)
                SetChildAlongAxis(child.Get(), axis, startOffset, requiredSpace);
            else
                SetChildAlongAxis(child.Get(), axis, startOffset + (requiredSpace - AxisOf(child->get_sizeDelta(), axis)) * alignmentOnAxis);
        }
        return;
    }
    // Starting right behind the leading padding suits children that fill the length or run over
    // it; the case with room to spare is handled below.
    float pos = static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
    const float totalMin = GetTotalMinSize(axis);
    const float totalPreferred = GetTotalPreferredSize(axis);
    const float totalFlexible = GetTotalFlexibleSize(axis);
    // Nothing to grow into the surplus: the block keeps its preferred size
    // and is aligned.
    if (totalFlexible == 0.0f && totalPreferred < size)
        pos = GetStartOffset(axis, totalPreferred - combinedPadding);
    // Between the minimum and the preferred total, the children grow in step from one to the
    // other. Totals of 90 and 180 in a size of 135 give 0.5, so a child with minimum 30 and
    // preferred 100 gets 65. Below the minimum total the factor is 0: the children keep their
    // minimum and run over the end.
    float minMaxLerp = 0.0f;
    // Equal totals would divide by zero; the factor then stays 0 and the minimum sizes are used.
    if (totalMin != totalPreferred)
        minMaxLerp = Mathf::Clamp01((size - totalMin) / (totalPreferred - totalMin));
    // The surplus for one unit of flexible size. A size of 240 over a preferred total of 180, with
    // flexible sizes 1 and 2, gives 60 / 3 = 20, so the children grow by 20 and 40.
    float itemFlexibleMultiplier = 0.0f;
    if (size > totalPreferred && totalFlexible > 0.0f)
        itemFlexibleMultiplier = (size - totalPreferred) / totalFlexible;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<RectTransform> child = children->GetItem(i);
        float min = 0.0f, preferred = 0.0f, flexible = 0.0f;
        GetChildSizes(child.Get(), axis, controlSize, childForceExpandSize, min, preferred, flexible);
        const float childSize = min + (preferred - min) * minMaxLerp + flexible * itemFlexibleMultiplier;
        if (controlSize)
            SetChildAlongAxis(child.Get(), axis, pos, childSize);
        else
            SetChildAlongAxis(child.Get(), axis, pos + (childSize - AxisOf(child->get_sizeDelta(), axis)) * alignmentOnAxis);
        // Advances by the slot and not by the child's own size, so a child that is not controlled
        // still keeps its expanded slot to itself.
        pos += childSize + m_Spacing;
    }
}

// ---- HorizontalLayoutGroup, VerticalLayoutGroup ----

void HorizontalLayoutGroup::Describe(managed::ClassBuilder<HorizontalLayoutGroup>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUINamespace, "HorizontalLayoutGroup", kUIAssembly).Attribute<AddComponentMenu>("Layout/Horizontal Layout Group");
    d.Method<&HorizontalLayoutGroup::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    d.Method<&HorizontalLayoutGroup::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    d.Method<&HorizontalLayoutGroup::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    d.Method<&HorizontalLayoutGroup::SetLayoutVertical>("SetLayoutVertical", kVirtual);
}
MANAGED_CLASS_DEFINE(HorizontalLayoutGroup)

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Fills the child list that CalcAlongAxis goes through, so it has to come first.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void HorizontalLayoutGroup::CalculateLayoutInputVertical()
{
    // Uses the list from the horizontal pass. The widths are set by now, so a child may report a
    // height that depends on its width.
    CalcAlongAxis(1, false);
}

void HorizontalLayoutGroup::SetLayoutHorizontal()
{
    // Axis 0 is the row's own direction: the children share the width.
    SetChildrenAlongAxis(0, false);
}

void HorizontalLayoutGroup::SetLayoutVertical()
{
    // Across the row, each child is fitted to the height by itself.
    SetChildrenAlongAxis(1, false);
}

void VerticalLayoutGroup::Describe(managed::ClassBuilder<VerticalLayoutGroup>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUINamespace, "VerticalLayoutGroup", kUIAssembly).Attribute<AddComponentMenu>("Layout/Vertical Layout Group");
    d.Method<&VerticalLayoutGroup::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    d.Method<&VerticalLayoutGroup::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    d.Method<&VerticalLayoutGroup::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    d.Method<&VerticalLayoutGroup::SetLayoutVertical>("SetLayoutVertical", kVirtual);
}
MANAGED_CLASS_DEFINE(VerticalLayoutGroup)

void VerticalLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Collecting the children belongs to the horizontal pass for a column too, although the column
    // runs along the other axis.
    LayoutGroup::CalculateLayoutInputHorizontal();
    // Axis 0 lies across a column, so the widest child decides the width.
    CalcAlongAxis(0, true);
}

void VerticalLayoutGroup::CalculateLayoutInputVertical()
{
    // The column's own direction: heights and spacings add up.
    CalcAlongAxis(1, true);
}

void VerticalLayoutGroup::SetLayoutHorizontal()
{
    // Each child is fitted to the column's width by itself, before the heights are asked for.
    SetChildrenAlongAxis(0, true);
}

void VerticalLayoutGroup::SetLayoutVertical()
{
    SetChildrenAlongAxis(1, true);
}

// ---- GridLayoutGroup ----

void GridLayoutGroup::Describe(managed::ClassBuilder<GridLayoutGroup>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUINamespace, "GridLayoutGroup", kUIAssembly).Attribute<AddComponentMenu>("Layout/Grid Layout Group");
    d.Field("m_StartCorner", &GridLayoutGroup::m_StartCorner, kFieldFamily).SerializeField();
    d.Field("m_StartAxis", &GridLayoutGroup::m_StartAxis, kFieldFamily).SerializeField();
    d.Field("m_CellSize", &GridLayoutGroup::m_CellSize, kFieldFamily).SerializeField();
    d.Field("m_Spacing", &GridLayoutGroup::m_Spacing, kFieldFamily).SerializeField();
    d.Field("m_Constraint", &GridLayoutGroup::m_Constraint, kFieldFamily).SerializeField();
    d.Field("m_ConstraintCount", &GridLayoutGroup::m_ConstraintCount, kFieldFamily).SerializeField();
    d.Property<&GridLayoutGroup::get_startCorner, &GridLayoutGroup::set_startCorner>("startCorner");
    d.Property<&GridLayoutGroup::get_startAxis, &GridLayoutGroup::set_startAxis>("startAxis");
    d.Property<&GridLayoutGroup::get_cellSize, &GridLayoutGroup::set_cellSize>("cellSize");
    d.Property<&GridLayoutGroup::get_spacing, &GridLayoutGroup::set_spacing>("spacing");
    d.Property<&GridLayoutGroup::get_constraint, &GridLayoutGroup::set_constraint>("constraint");
    d.Property<&GridLayoutGroup::get_constraintCount, &GridLayoutGroup::set_constraintCount>("constraintCount");
    d.Method<&GridLayoutGroup::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    d.Method<&GridLayoutGroup::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    d.Method<&GridLayoutGroup::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    d.Method<&GridLayoutGroup::SetLayoutVertical>("SetLayoutVertical", kVirtual);
    d.Method<&GridLayoutGroup::SetCellsAlongAxis>("SetCellsAlongAxis", kMethodPrivate).Params({"axis"});
}
MANAGED_CLASS_DEFINE(GridLayoutGroup)

void GridLayoutGroup::set_constraintCount(int32_t value)
{
    // At least 1, because FixedOtherCount divides by the count: 0 and negative values are stored
    // as 1.
    SetProperty(m_ConstraintCount, Mathf::MaxInt(1, value));
}

// Works out how many columns the grid needs and reports them as a width. The cells have one fixed
// size, so the children's own sizes are not asked for.
void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int32_t count = get_rectChildren()->GetCount();
    int32_t minColumns = 0;
    int32_t preferredColumns = 0;
    if (m_Constraint == GridConstraint::FixedColumnCount)
    {
        minColumns = m_ConstraintCount;
        preferredColumns = m_ConstraintCount;
    }
    else if (m_Constraint == GridConstraint::FixedRowCount)
    {
        // 7 children in 3 rows need 3 columns. The count follows from the rows alone, so minimum
        // and preferred width are the same.
        minColumns = FixedOtherCount(count, m_ConstraintCount);
        preferredColumns = minColumns;
    }
    else
    {
        // Without a fixed count one column is enough, and the preferred shape has about as many
        // columns as rows: 10 children have a root of about 3.16, so 4 columns.
        minColumns = 1;
        preferredColumns = Mathf::CeilToInt(Mathf::Sqrt(static_cast<float>(count)));
    }
    const float padding = static_cast<float>(m_Padding->get_horizontal());
    // Each column brings a cell and a spacing, and the spacing after the last one is taken off:
    // padding 20, cell 100, spacing 10 and 4 columns give 20 + 440 - 10 = 450. The flexible size
    // of -1 leaves that size unset, so the grid asks for no share of a surplus.
    SetLayoutInputForAxis(padding + (m_CellSize.x + m_Spacing.x) * static_cast<float>(minColumns) - m_Spacing.x,
                          padding + (m_CellSize.x + m_Spacing.x) * static_cast<float>(preferredColumns) - m_Spacing.x, -1.0f, 0);
}

// Reports one height as both minimum and preferred, since the number of rows is already settled
// when this runs.
void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int32_t count = get_rectChildren()->GetCount();
    int32_t minRows = 0;
    if (m_Constraint == GridConstraint::FixedColumnCount)
        minRows = FixedOtherCount(count, m_ConstraintCount);
    else if (m_Constraint == GridConstraint::FixedRowCount)
        minRows = m_ConstraintCount;
    else
    {
        // Reads the actual width, which the horizontal control pass has set by now; run earlier,
        // this would count the columns of the old width. A width of 340 with padding 20, cell 100
        // and spacing 10 holds 3 columns, so 7 children need 3 rows.
        const float width = get_rectTransform()->get_rect().get_width();
        const int32_t cellCountX = FlexibleCount(width, m_Padding->get_horizontal(), m_CellSize.x, m_Spacing.x);
        minRows = Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(cellCountX));
    }
    const float minSpace = static_cast<float>(m_Padding->get_vertical()) + (m_CellSize.y + m_Spacing.y) * static_cast<float>(minRows) - m_Spacing.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1.0f, 1);
}

void GridLayoutGroup::SetLayoutHorizontal()
{
    SetCellsAlongAxis(0);
}

void GridLayoutGroup::SetLayoutVertical()
{
    SetCellsAlongAxis(1);
}

// Both control passes come here, but the work is split unevenly: axis 0 gives the cells their
// size, and axis 1 places them on both axes.
void GridLayoutGroup::SetCellsAlongAxis(int32_t axis)
{
    Ref<RectList> children = get_rectChildren();
    const int32_t count = children->GetCount();
    if (axis == 0)
    {
        // Sizes only: the positions need the heights the vertical pass
        // settles.
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<RectTransform> child = children->GetItem(i);
            // With both anchors on the parent's top-left point, the size delta is the cell's full
            // size whatever the size of the parent.
            child->set_anchorMin(Vector2(0.0f, 1.0f));
            child->set_anchorMax(Vector2(0.0f, 1.0f));
            child->set_sizeDelta(m_CellSize);
        }
        return;
    }
    const Vector2 size = get_rectTransform()->get_rect().get_size();
    int32_t cellCountX = 1;
    int32_t cellCountY = 1;
    if (m_Constraint == GridConstraint::FixedColumnCount)
    {
        cellCountX = m_ConstraintCount;
        cellCountY = FixedOtherCount(count, cellCountX);
    }
    else if (m_Constraint == GridConstraint::FixedRowCount)
    {
        cellCountY = m_ConstraintCount;
        cellCountX = FixedOtherCount(count, cellCountY);
    }
    else
    {
        // These counts tell what fits into the rectangle, not what the children need; they are cut
        // down to the children below.
        cellCountX = FlexibleCount(size.x, m_Padding->get_horizontal(), m_CellSize.x, m_Spacing.x);
        cellCountY = FlexibleCount(size.y, m_Padding->get_vertical(), m_CellSize.y, m_Spacing.y);
    }
    // The corner holds two choices in one number: the remainder tells left from right and the
    // quotient top from bottom. Value 2 gives 0 and 1, so the grid starts at the left and fills
    // upwards from the bottom.
    const int32_t cornerX = static_cast<int32_t>(m_StartCorner) % 2;
    const int32_t cornerY = static_cast<int32_t>(m_StartCorner) / 2;
    // The first is how many cells a line takes before the next line begins. The other two are the
    // columns and rows in use, which set the size of the aligned block and the mirroring.
    int32_t cellsPerMainAxis = 0;
    int32_t actualCellCountX = 0;
    int32_t actualCellCountY = 0;
    // A fixed count far above the children makes the other count 0; a line
    // of no cells still holds one.
    if (m_StartAxis == GridAxis::Horizontal)
    {
        cellsPerMainAxis = Mathf::MaxInt(1, cellCountX);
        // 5 fixed columns and 3 children give 3 columns and 1 row in use, so a block of 3 cells is
        // aligned and not one of 5.
        actualCellCountX = Mathf::ClampInt(cellCountX, 1, count);
        actualCellCountY = Mathf::ClampInt(cellCountY, 1, Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis)));
    }
    else
    {
        // The same with columns filled first: 5 fixed columns and 7 children give lines of 2 cells
        // and 4 columns in use, and the fifth column stays empty.
        cellsPerMainAxis = Mathf::MaxInt(1, cellCountY);
        actualCellCountY = Mathf::ClampInt(cellCountY, 1, count);
        actualCellCountX = Mathf::ClampInt(cellCountX, 1, Mathf::CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis)));
    }
    // The block has one spacing fewer than cells on each axis. Padding is left out because
    // GetStartOffset adds it.
    const Vector2 requiredSpace(static_cast<float>(actualCellCountX) * m_CellSize.x + static_cast<float>(actualCellCountX - 1) * m_Spacing.x,
                                static_cast<float>(actualCellCountY) * m_CellSize.y + static_cast<float>(actualCellCountY - 1) * m_Spacing.y);
    const Vector2 startOffset(GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y));
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t positionX = 0;
        int32_t positionY = 0;
        if (m_StartAxis == GridAxis::Horizontal)
        {
            // Index 7 in lines of 3 lands in column 1 of row 2, counted from 0.
            positionX = i % cellsPerMainAxis;
            positionY = i / cellsPerMainAxis;
        }
        else
        {
            // Here the line is a column, so index 7 in lines of 3 lands in column 2, row 1.
            positionX = i / cellsPerMainAxis;
            positionY = i % cellsPerMainAxis;
        }
        // Mirrors within the columns in use and not the fixed count: with 4 in use, position 0
        // becomes 3, the block's last column.
        if (cornerX == 1)
            positionX = actualCellCountX - 1 - positionX;
        // Rows beyond those that fit become negative when mirrored: with 2 rows in use, row 2
        // becomes -1 and lies above the block.
        if (cornerY == 1)
            positionY = actualCellCountY - 1 - positionY;
        Ref<RectTransform> child = children->GetItem(i);
        // The horizontal position is set here, in the vertical pass, together with the vertical
        // one. A start of 10, cell 100 and spacing 10 put column 2 at 10 + 110 * 2 = 230.
        SetChildAlongAxis(child.Get(), 0, startOffset.x + (m_CellSize.x + m_Spacing.x) * static_cast<float>(positionX), m_CellSize.x);
        SetChildAlongAxis(child.Get(), 1, startOffset.y + (m_CellSize.y + m_Spacing.y) * static_cast<float>(positionY), m_CellSize.y);
    }
}
} // namespace VeltoEngine::UI

void managed::ClassOf<VeltoEngine::UI::GridLayoutGroup::GridCorner>::Describe(ClassBuilder<VeltoEngine::UI::GridLayoutGroup::GridCorner>& d)
{
    // SetCellsAlongAxis takes these numbers apart by remainder and quotient, so the order of the
    // four values carries meaning.
    d.Name(VeltoEngine::kUINamespace, "GridCorner", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::GridLayoutGroup>().Defines(0, 3);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::GridLayoutGroup::GridCorner)

void managed::ClassOf<VeltoEngine::UI::GridLayoutGroup::GridAxis>::Describe(ClassBuilder<VeltoEngine::UI::GridLayoutGroup::GridAxis>& d)
{
    d.Name(VeltoEngine::kUINamespace, "GridAxis", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::GridLayoutGroup>().Defines(0, 1);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::GridLayoutGroup::GridAxis)

void managed::ClassOf<VeltoEngine::UI::GridLayoutGroup::GridConstraint>::Describe(
    ClassBuilder<VeltoEngine::UI::GridLayoutGroup::GridConstraint>& d)
{
    // The grid tests for the two fixed constraints and lays out any other value as flexible, so a
    // constraint added here needs its own branch in both calculate methods and in
    // SetCellsAlongAxis.
    d.Name(VeltoEngine::kUINamespace, "GridConstraint", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::GridLayoutGroup>().Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::GridLayoutGroup::GridConstraint)
