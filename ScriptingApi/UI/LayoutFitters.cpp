/*
 * Sizes a rect transform from a component on the same object, in one of two ways.
 * ContentSizeFitter waits: its setters and hooks queue a layout rebuild, and the rebuild's control
 * pass calls back, width first and then height, to put a minimum or preferred size on the
 * rectangle. AspectRatioFitter works straight away in UpdateRect, which its setters, OnEnable and
 * the dimension hook reach, and takes no part in the layout passes. Both keep the rect transform
 * in m_Rect after the first lookup, and both queue a rebuild when they are disabled.
 */
#include "ScriptingApi/UI/LayoutFitters.h"

#include <cmath>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// Keeps the divisions by the ratio finite and the sizes they give positive.
constexpr float kSmallestAspectRatio = 0.001f;

// Axis 0 is horizontal and any other value vertical, the same split LayoutUtility uses for its
// size queries.
RectTransform::Axis FitterAxis(int32_t axis)
{
    return axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical;
}
} // namespace

// ---- ContentSizeFitter ----

void ContentSizeFitter::Describe(managed::ClassBuilder<ContentSizeFitter>& d)
{
    using namespace managed;
    // The hooks are public in the C++ class but described as family members, so managed code sees
    // them as protected.
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUINamespace, "ContentSizeFitter", kUIAssembly)
        .Implements<ILayoutSelfController>()
        .Attribute<AddComponentMenu>("Layout/Content Size Fitter");
    d.Field("m_HorizontalFit", &ContentSizeFitter::m_HorizontalFit, kFieldFamily).SerializeField();
    d.Field("m_VerticalFit", &ContentSizeFitter::m_VerticalFit, kFieldFamily).SerializeField();
    // A lookup result: left out of serialisation and found again by get_rectTransform.
    d.Field("m_Rect", &ContentSizeFitter::m_Rect, kFieldPrivate | kFieldNotSerialized);
    d.Property<&ContentSizeFitter::get_horizontalFit, &ContentSizeFitter::set_horizontalFit>("horizontalFit");
    d.Property<&ContentSizeFitter::get_verticalFit, &ContentSizeFitter::set_verticalFit>("verticalFit");
    d.Property<&ContentSizeFitter::get_rectTransform>("rectTransform", kMethodPrivate);
    d.Method<&ContentSizeFitter::OnEnable>("OnEnable", kHook);
    d.Method<&ContentSizeFitter::OnDisable>("OnDisable", kHook);
    d.Method<&ContentSizeFitter::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kHook);
    d.Method<&ContentSizeFitter::HandleSelfFittingAlongAxis>("HandleSelfFittingAlongAxis", kMethodPrivate).Params({"axis"});
    d.Method<&ContentSizeFitter::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    d.Method<&ContentSizeFitter::SetLayoutVertical>("SetLayoutVertical", kVirtual);
    d.Method<&ContentSizeFitter::SetDirty>("SetDirty", kMethodFamily);
}
MANAGED_CLASS_DEFINE(ContentSizeFitter)

Ref<RectTransform> ContentSizeFitter::get_rectTransform()
{
    // Looks the component up on the first call, and again whenever the kept one no longer tests as
    // a live object.
    if (!Object::op_Implicit(m_Rect.Get()))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void ContentSizeFitter::set_horizontalFit(FitMode value)
{
    // Queues a rebuild only when SetStruct reports a change, so assigning the current mode again
    // costs no layout.
    if (SetPropertyUtility::SetStruct(m_HorizontalFit, value))
        SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode value)
{
    if (SetPropertyUtility::SetStruct(m_VerticalFit, value))
        SetDirty();
}

void ContentSizeFitter::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

void ContentSizeFitter::OnDisable()
{
    // What it sized is laid out again without it.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

void ContentSizeFitter::OnRectTransformDimensionsChange()
{
    SetDirty();
}

// Fits one axis, after the calculate pass of the same axis has let the elements work out their
// sizes. A minimum of 80 and a preferred size of 120 give 80 under MinSize and 120 under
// PreferredSize. Unconstrained returns before it touches the rectangle, so that axis keeps the
// size something else gave it.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    const FitMode fitting = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    if (fitting == FitMode::Unconstrained)
        return;
    Ref<RectTransform> rect = get_rectTransform();
    // The query covers the elements on this same object, for example a layout group beside the
    // fitter, whose totals come from its children.
    const float size = fitting == FitMode::MinSize ? LayoutUtility::GetMinSize(rect.Get(), axis) : LayoutUtility::GetPreferredSize(rect.Get(), axis);
    rect->SetSizeWithCurrentAnchors(FitterAxis(axis), size);
}

void ContentSizeFitter::SetLayoutHorizontal()
{
    HandleSelfFittingAlongAxis(0);
}

// Runs once the width is set, so a preferred height that depends on the width is read with the new
// width in place.
void ContentSizeFitter::SetLayoutVertical()
{
    HandleSelfFittingAlongAxis(1);
}

// An inactive fitter queues nothing here; OnEnable queues the rebuild that catches up with changes
// made meanwhile.
void ContentSizeFitter::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
}

// ---- AspectRatioFitter ----

void AspectRatioFitter::Describe(managed::ClassBuilder<AspectRatioFitter>& d)
{
    using namespace managed;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUINamespace, "AspectRatioFitter", kUIAssembly)
        .Implements<ILayoutSelfController>()
        .Attribute<AddComponentMenu>("Layout/Aspect Ratio Fitter");
    d.Field("m_AspectMode", &AspectRatioFitter::m_AspectMode, kFieldPrivate).SerializeField();
    d.Field("m_AspectRatio", &AspectRatioFitter::m_AspectRatio, kFieldPrivate).SerializeField();
    d.Field("m_Rect", &AspectRatioFitter::m_Rect, kFieldPrivate | kFieldNotSerialized);
    d.Property<&AspectRatioFitter::get_aspectMode, &AspectRatioFitter::set_aspectMode>("aspectMode");
    d.Property<&AspectRatioFitter::get_aspectRatio, &AspectRatioFitter::set_aspectRatio>("aspectRatio");
    d.Property<&AspectRatioFitter::get_rectTransform>("rectTransform", kMethodPrivate);
    d.Method<&AspectRatioFitter::OnEnable>("OnEnable", kHook);
    d.Method<&AspectRatioFitter::OnDisable>("OnDisable", kHook);
    d.Method<&AspectRatioFitter::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kHook);
    d.Method<&AspectRatioFitter::UpdateRect>("UpdateRect", kMethodPrivate);
    d.Method<&AspectRatioFitter::GetSizeDeltaToProduceSize>("GetSizeDeltaToProduceSize", kMethodPrivate).Params({"size", "axis"});
    d.Method<&AspectRatioFitter::GetParentSize>("GetParentSize", kMethodPrivate);
    d.Method<&AspectRatioFitter::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    d.Method<&AspectRatioFitter::SetLayoutVertical>("SetLayoutVertical", kVirtual);
    d.Method<&AspectRatioFitter::SetDirty>("SetDirty", kMethodFamily);
}
MANAGED_CLASS_DEFINE(AspectRatioFitter)

Ref<RectTransform> AspectRatioFitter::get_rectTransform()
{
    if (!Object::op_Implicit(m_Rect.Get()))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

void AspectRatioFitter::set_aspectMode(AspectMode value)
{
    if (SetPropertyUtility::SetStruct(m_AspectMode, value))
        SetDirty();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (std::isnan(value))
        return;
    // Clamped before the comparison, so setting 0 twice changes the ratio once and resizes the
    // rectangle once.
    if (SetPropertyUtility::SetStruct(m_AspectRatio, Mathf::Max(value, kSmallestAspectRatio)))
        SetDirty();
}

void AspectRatioFitter::OnEnable()
{
    UIBehaviour::OnEnable();
    UpdateRect();
}

// Leaves the rectangle and its anchors as the last UpdateRect set them, and asks the layout to run
// again without this fitter.
void AspectRatioFitter::OnDisable()
{
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

void AspectRatioFitter::OnRectTransformDimensionsChange()
{
    UpdateRect();
}

// Each mode works from something it does not write, the opposite side or the parent's size.
// Running it again therefore gives the same rectangle, which matters because a resize made here
// can lead back through OnRectTransformDimensionsChange.
void AspectRatioFitter::UpdateRect()
{
    if (!IsActive())
        return;
    Ref<RectTransform> rect = get_rectTransform();
    switch (m_AspectMode)
    {
        case AspectMode::WidthControlsHeight:
            // The ratio is width over height: a width of 300 at ratio 1.5 gives a height of 200,
            // and the next case turns a height of 200 back into a width of 300.
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->get_rect().get_width() / m_AspectRatio);
            break;
        case AspectMode::HeightControlsWidth:
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->get_rect().get_height() * m_AspectRatio);
            break;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent:
        {
            // The anchors are stretched over the whole parent first, because
            // GetSizeDeltaToProduceSize reads them back. A delta of 0 then means the parent's own
            // size, which the axis not computed below keeps.
            rect->set_anchorMin(Vector2(0.0f, 0.0f));
            rect->set_anchorMax(Vector2(1.0f, 1.0f));
            rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
            Vector2 sizeDelta(0.0f, 0.0f);
            // For a 200 by 100 parent at ratio 1, 100 is less than 200: fitting asks for width
            // 100, a delta of -100, and enveloping asks for height 200, a delta of 100. Without a
            // rect-transform parent both sizes are 0 and the delta stays (0, 0).
            const Vector2 parentSize = GetParentSize();
            // Fitting inside matches the parent on its relatively narrower
            // side; enveloping on the other.
            if ((parentSize.y * m_AspectRatio < parentSize.x) != (m_AspectMode == AspectMode::FitInParent))
                sizeDelta.y = GetSizeDeltaToProduceSize(parentSize.x / m_AspectRatio, 1);
            else
                sizeDelta.x = GetSizeDeltaToProduceSize(parentSize.y * m_AspectRatio, 0);
            rect->set_sizeDelta(sizeDelta);
            break;
        }
        case AspectMode::None: break;
    }
}

float AspectRatioFitter::GetSizeDeltaToProduceSize(float size, int32_t axis)
{
    Ref<RectTransform> rect = get_rectTransform();
    // A rectangle's size is its anchored share of the parent plus the delta, solved here for the
    // delta. A size of 150 in a parent of 200 with anchors at 0.25 and 0.75 needs 150 - 200 * 0.5
    // = 50.
    return size - GetParentSize().get_Item(axis) * (rect->get_anchorMax().get_Item(axis) - rect->get_anchorMin().get_Item(axis));
}

Vector2 AspectRatioFitter::GetParentSize()
{
    Ref<RectTransform> parent = managed::As<RectTransform>(get_rectTransform()->get_parent().Get());
    if (!Object::op_Implicit(parent.Get()))
        return Vector2(0.0f, 0.0f);
    return parent->get_rect().get_size();
}

// Applies the ratio now, where the content size fitter's method of this name queues a rebuild.
void AspectRatioFitter::SetDirty()
{
    UpdateRect();
}
} // namespace VeltoEngine::UI

void managed::ClassOf<VeltoEngine::UI::ContentSizeFitter::FitMode>::Describe(ClassBuilder<VeltoEngine::UI::ContentSizeFitter::FitMode>& d)
{
    // The bounds are the lowest and highest FitMode values in the header and have to follow when a
    // mode is added.
    d.Name(VeltoEngine::kUINamespace, "FitMode", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::ContentSizeFitter>().Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::ContentSizeFitter::FitMode)

void managed::ClassOf<VeltoEngine::UI::AspectRatioFitter::AspectMode>::Describe(ClassBuilder<VeltoEngine::UI::AspectRatioFitter::AspectMode>& d)
{
    // Covers None to EnvelopeParent, 0 to 4.
    d.Name(VeltoEngine::kUINamespace, "AspectMode", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::AspectRatioFitter>().Defines(0, 4);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::AspectRatioFitter::AspectMode)
