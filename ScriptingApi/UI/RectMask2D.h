#pragma once

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/HashSet.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UI/CanvasRectCalculator.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"
#include "ScriptingApi/UI/Masking.h"
#include "ScriptingApi/UIModule/Canvas.h"

// Rectangular clipping without the stencil buffer: once per frame, between
// the layout and the graphic stages, a rect mask intersects its rectangle
// with those of the rect masks around it, hands the result to every graphic
// it clips and culls those that cannot be seen. Main thread only.
namespace VeltoEngine::UI
{
class RectMask2D : public UIEvents::UIBehaviour, public IClipper, public IRaycastFilter
{
    MANAGED_CLASS(RectMask2D, UIEvents::UIBehaviour)

public:
    using ClipTargetSet = managed::Collections::Generic::HashSet<managed::Ref<IRectClippable>>;
    using MaskList = managed::Collections::Generic::List<managed::Ref<RectMask2D>>;

    RectMask2D();

    // The rectangle in the outer canvas's space.
    Rect get_canvasRect();
    // The outermost canvas on or above the mask, cached until the canvas
    // hierarchy changes.
    managed::Ref<Canvas> get_outerCanvas();
    managed::Ref<RectTransform> get_rectTransform();
    // The rectangle in the local space of the root canvas.
    Rect get_rootCanvasRect();

    // In slot order.
    bool IsRaycastPointValid(Vector2 sp, Camera* eventCamera) override;
    void PerformClipping() override;
    // Null is ignored. The clip rectangle goes to every target at the next
    // clipping.
    void AddClippable(IRectClippable* clippable);
    // Null is ignored; the target's rectangle clipping is switched off.
    void RemoveClippable(IRectClippable* clippable);

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnCanvasHierarchyChanged() override;

    // Test reads.
    ClipTargetSet& ClipTargets() { return *m_ClipTargets; }
    MaskList& Clippers() { return *m_Clippers; }

protected:
    managed::Ref<CanvasRectCalculator> m_CanvasRectCalculator;
    managed::Ref<RectTransform> m_CachedRectTransform;
    managed::Ref<ClipTargetSet> m_ClipTargets;
    bool m_ShouldRecalculateClipRects = false;
    managed::Ref<MaskList> m_Clippers;
    Rect m_LastClipRectCanvasSpace;
    bool m_ForceClip = false;
    managed::Ref<Canvas> m_CachedCanvas;
    managed::Ref<managed::Array<Vector3>> m_Corners;
};
} // namespace VeltoEngine::UI
