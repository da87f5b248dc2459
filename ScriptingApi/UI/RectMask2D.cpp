/*
 * Clips the graphics below a component to a rectangle combined from the rect masks that apply to
 * it. Clippables join and leave through AddClippable and RemoveClippable, and PerformClipping
 * brings them up to date. Hierarchy changes only set flags or drop caches, and the next pass does
 * the work. That pass compares its rectangle with the last one, so targets are touched only when
 * the rectangle changed, a clip was forced or they need a new culling test.
 */
#include "ScriptingApi/UI/RectMask2D.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

bool IsLiveRectMaskObject(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}
} // namespace

void RectMask2D::Describe(managed::ClassBuilder<RectMask2D>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "RectMask2D", kUIAssembly).Implements<IClipper>().Implements<IRaycastFilter>();
    // None of these fields is marked for serialization; they are run-time state, rebuilt from the
    // hierarchy.
    d.Field("m_CanvasRectCalculator", &RectMask2D::m_CanvasRectCalculator, kFieldPrivate | kFieldInitOnly);
    d.Field("m_CachedRectTransform", &RectMask2D::m_CachedRectTransform, kFieldPrivate);
    d.Field("m_ClipTargets", &RectMask2D::m_ClipTargets, kFieldPrivate | kFieldInitOnly);
    d.Field("m_ShouldRecalculateClipRects", &RectMask2D::m_ShouldRecalculateClipRects, kFieldPrivate);
    d.Field("m_Clippers", &RectMask2D::m_Clippers, kFieldPrivate);
    d.Field("m_LastClipRectCanvasSpace", &RectMask2D::m_LastClipRectCanvasSpace, kFieldPrivate);
    d.Field("m_ForceClip", &RectMask2D::m_ForceClip, kFieldPrivate);
    d.Field("m_CachedCanvas", &RectMask2D::m_CachedCanvas, kFieldPrivate);
    d.Field("m_Corners", &RectMask2D::m_Corners, kFieldPrivate | kFieldInitOnly);
    d.Property<&RectMask2D::get_canvasRect>("canvasRect");
    d.Property<&RectMask2D::get_rectTransform>("rectTransform");
    d.Method<&RectMask2D::IsRaycastPointValid>("IsRaycastPointValid", kVirtual).Params({"sp", "eventCamera"});
    d.Property<&RectMask2D::get_rootCanvasRect>("rootCanvasRect");
    d.Method<&RectMask2D::PerformClipping>("PerformClipping", kVirtual);
    d.Method<&RectMask2D::AddClippable>("AddClippable", kMethodPublic).Params({"clippable"});
    d.Method<&RectMask2D::RemoveClippable>("RemoveClippable", kMethodPublic).Params({"clippable"});
    d.Property<&RectMask2D::get_outerCanvas>("outerCanvas");
    d.Method<&RectMask2D::OnEnable>("OnEnable", kHook);
    d.Method<&RectMask2D::OnDisable>("OnDisable", kHook);
    d.Method<&RectMask2D::OnTransformParentChanged>("OnTransformParentChanged", kHook);
    d.Method<&RectMask2D::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", kHook);
}
MANAGED_CLASS_DEFINE(RectMask2D)

RectMask2D::RectMask2D()
    : m_CanvasRectCalculator(managed::New<CanvasRectCalculator>()),
      m_ClipTargets(managed::New<ClipTargetSet>()),
      m_Clippers(managed::New<MaskList>()),
      m_Corners(managed::NewArray<Vector3>(4))
{
}

Ref<RectTransform> RectMask2D::get_rectTransform()
{
    if (!m_CachedRectTransform)
        m_CachedRectTransform = GetComponent<RectTransform>();
    return m_CachedRectTransform;
}

// A null cache also fails the live test, so without a canvas the search runs again on each call. A
// destroyed canvas is reset to null first, which lets PerformClipping get by with a plain null
// test.
Ref<Canvas> RectMask2D::get_outerCanvas()
{
    if (!IsLiveRectMaskObject(m_CachedCanvas.Get()))
    {
        m_CachedCanvas = nullptr;
        Ref<ListOf<Canvas>> canvases = ListPool<Ref<Canvas>>::Get();
        get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.Get());
        // The search walks upwards from this object, so the last entry is the outermost canvas.
        if (canvases->GetCount() > 0)
            m_CachedCanvas = canvases->GetItem(canvases->GetCount() - 1);
        ListPool<Ref<Canvas>>::Release(canvases.Get());
    }
    return m_CachedCanvas;
}

Rect RectMask2D::get_canvasRect()
{
    return m_CanvasRectCalculator->GetCanvasRect(get_rectTransform().Get(), get_outerCanvas().Get());
}

// The corners start in world space and are moved into the root canvas's local space; without a
// live canvas they stay in world space. m_Corners is a scratch buffer that each call overwrites.
Rect RectMask2D::get_rootCanvasRect()
{
    get_rectTransform()->GetCornersInWorldSpace(m_Corners.Get());
    if (Ref<Canvas> canvas = get_outerCanvas(); IsLiveRectMaskObject(canvas.Get()))
    {
        Ref<Transform> root = managed::As<Transform>(canvas->get_rootCanvas()->get_transform().Get());
        for (int32_t i = 0; i < 4; ++i)
            (*m_Corners)[i] = root->InverseTransformPoint((*m_Corners)[i]);
    }
    // Corners 0 and 2 are opposite, bottom left and top right, which is enough for the rectangle:
    // (10, 20) and (110, 70) give position (10, 20) and size 100 x 50.
    const Vector3 bottomLeft = (*m_Corners)[0];
    const Vector3 topRight = (*m_Corners)[2];
    return Rect(bottomLeft.x, bottomLeft.y, topRight.x - bottomLeft.x, topRight.y - bottomLeft.y);
}

// An inactive mask lets every point through, so it does not block clicks on what it no longer
// clips. An active one tests its own rectangle only, not the combined one.
bool RectMask2D::IsRaycastPointValid(Vector2 sp, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform().Get(), sp, eventCamera);
}

void RectMask2D::AddClippable(IRectClippable* clippable)
{
    if (clippable == nullptr)
        return;
    m_ShouldRecalculateClipRects = true;
    m_ClipTargets->Add(Ref<IRectClippable>(clippable));
    // The combined rectangle may well be unchanged when a target joins; without the force, the
    // newcomer would not receive it in the next pass.
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(IRectClippable* clippable)
{
    if (clippable == nullptr)
        return;
    m_ShouldRecalculateClipRects = true;
    // Clipping is switched off on the target as it leaves, since later passes of this mask no
    // longer reach it.
    clippable->SetClipRect(Rect(), false);
    m_ClipTargets->Remove(Ref<IRectClippable>(clippable));
    m_ForceClip = true;
}

// Returning early without a canvas leaves both flags as they are, so the pending work is still
// done once a canvas exists.
void RectMask2D::PerformClipping()
{
    Ref<Canvas> outer = get_outerCanvas();
    if (!outer)
        return;
    if (m_ShouldRecalculateClipRects)
    {
        // The list of masks is kept between passes and collected again only after a change that
        // could alter it; their rectangles are still combined anew in every pass.
        MaskUtility::GetRectMasksForClip(this, m_Clippers.Get());
        m_ShouldRecalculateClipRects = false;
    }
    bool validRect = true;
    const Rect clipRect = Clipping::FindCullAndClipWorldRect(m_Clippers.Get(), validRect);
    // Screen-space canvases show nothing of a clip rectangle outside their
    // own, so every target can be culled at once; a world-space canvas is
    // seen from any side, so each target decides for itself.
    const RenderMode renderMode = outer->get_rootCanvas()->get_renderMode();
    // The true argument lets rectangles with a negative width or height take part in the overlap
    // test.
    const bool maskIsCulled = (renderMode == RenderMode::ScreenSpaceOverlay || renderMode == RenderMode::ScreenSpaceCamera) &&
                              !clipRect.Overlaps(get_rootCanvasRect(), true);
    const bool clipRectChanged = Rect::op_Inequality(clipRect, m_LastClipRectCanvasSpace);
    const bool forceClip = m_ForceClip;
    for (const Ref<IRectClippable>& target : *m_ClipTargets)
    {
        if (clipRectChanged || forceClip)
            target->SetClipRect(clipRect, validRect);
        Ref<MaskableGraphic> graphic = managed::As<MaskableGraphic>(target.GetObject());
        // A graphic that has not moved under an unchanged rectangle keeps its last culling result.
        // Targets that are not MaskableGraphic cannot be asked whether they moved, so they are
        // tested in every pass.
        if (graphic && !graphic->get_canvasRenderer()->get_hasMoved() && !clipRectChanged)
            continue;
        // An invalid rectangle tells the target to cull itself wherever it lies.
        if (maskIsCulled)
            target->Cull(Rect(), false);
        else
            target->Cull(clipRect, validRect);
    }
    // Stored after the loop as the reference for the next pass's change test.
    m_LastClipRectCanvasSpace = clipRect;
    m_ForceClip = false;
}

// OnDisable emptied the target list, so the notification is what brings clippables back: they look
// for their mask again and join through AddClippable.
void RectMask2D::OnEnable()
{
    UIBehaviour::OnEnable();
    m_ShouldRecalculateClipRects = true;
    ClipperRegistry::Register(this);
    MaskUtility::Notify2DMaskStateChanged(this);
}

// The notification comes last, when this mask has given up its lists and its place in the
// registry, and sends the clippables below to look for another mask.
void RectMask2D::OnDisable()
{
    UIBehaviour::OnDisable();
    m_ClipTargets->Clear();
    m_Clippers->Clear();
    ClipperRegistry::Unregister(this);
    MaskUtility::Notify2DMaskStateChanged(this);
}

// A new parent can put different rect masks above this one, so the collected list is out of date.
void RectMask2D::OnTransformParentChanged()
{
    UIBehaviour::OnTransformParentChanged();
    m_ShouldRecalculateClipRects = true;
}

// The cached canvas is dropped before the base call, so a lookup from there on finds the new one.
// The masks are collected again too, because an override-sorting canvas can cut this mask off from
// those above it.
void RectMask2D::OnCanvasHierarchyChanged()
{
    m_CachedCanvas = nullptr;
    UIBehaviour::OnCanvasHierarchyChanged();
    m_ShouldRecalculateClipRects = true;
}
} // namespace VeltoEngine::UI
