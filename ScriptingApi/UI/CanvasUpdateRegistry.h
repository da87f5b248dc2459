#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Events/Collections.h"

// The toolkit's once-per-frame rebuild scheduler and the clippers it runs
// between its layout and graphic stages. Elements queue themselves when they
// change; the canvas will-render event runs every queued job once per stage,
// just before the canvases are batched. Main thread only.
// The registry hooks itself to Canvas.willRenderCanvases when first used.
namespace VeltoEngine::UI
{
// The rebuild stages, in the order they run.
enum class CanvasUpdate : int32_t
{
    PreLayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4,
};

// What the registry rebuilds.
class ICanvasElement : public managed::Interface
{
    MANAGED_INTERFACE(ICanvasElement)

public:
    virtual void Rebuild(CanvasUpdate executing) = 0;
    virtual managed::Ref<Transform> get_transform() = 0;
    virtual void LayoutComplete() = 0;
    virtual void GraphicUpdateComplete() = 0;
    virtual bool IsDestroyed() = 0;
};

// Computes and applies this frame's clipping.
class IClipper : public managed::Interface
{
    MANAGED_INTERFACE(IClipper)

public:
    virtual void PerformClipping() = 0;
};

class CanvasUpdateRegistry final : public managed::Object
{
    MANAGED_CLASS(CanvasUpdateRegistry, managed::Object)

public:
    using ElementRef = managed::Ref<ICanvasElement>;
    using ElementSet = IndexedSet<ElementRef>;

    CanvasUpdateRegistry();

    // The single registry, hooked to the canvas will-render event when made.
    static managed::Ref<CanvasUpdateRegistry> get_instance();

    static void RegisterForLayoutRebuild(ICanvasElement* element) { TryRegisterForLayoutRebuild(element); }
    // True only when the element was not queued yet.
    static bool TryRegisterForLayoutRebuild(ICanvasElement* element);
    static void RegisterForGraphicRebuild(ICanvasElement* element) { TryRegisterForGraphicRebuild(element); }
    // Refused, with an error, while the graphic stages run.
    static bool TryRegisterForGraphicRebuild(ICanvasElement* element);
    // From the layout queue, then from the graphic queue; each refused, with
    // an error, while its own stages run.
    static void UnregisterFromRebuild(ICanvasElement* element);
    static bool IsRebuildingLayout();
    static bool IsRebuildingGraphics();

    // The will-render handler: the layout stages outermost elements first,
    // the clippers, then the graphic stages. A rebuild that raises is logged
    // and the pass goes on; a completion call, a destroyed-check or a clipper
    // that raises leaves the pass, but the queue being worked and its flag
    // are cleared first, so that no element completes twice and the next
    // registrations are taken.
    void PerformUpdate();

    // Nearest the hierarchy root first.
    static int32_t SortLayoutList(const ElementRef& x, const ElementRef& y);

private:
    bool InternalRegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    bool InternalRegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    void InternalUnRegisterCanvasElementForLayoutRebuild(ICanvasElement* element);
    void InternalUnRegisterCanvasElementForGraphicRebuild(ICanvasElement* element);
    void CleanInvalidItems();
    static bool ObjectValidForUpdate(ICanvasElement* element);
    static int32_t ParentCount(Transform* child);
    void RunStages(ElementSet& queue, CanvasUpdate first, CanvasUpdate last);

    bool m_PerformingLayoutUpdate = false;
    bool m_PerformingGraphicUpdate = false;
    managed::Ref<ElementSet> m_LayoutRebuildQueue;
    managed::Ref<ElementSet> m_GraphicRebuildQueue;
};

class CanvasUpdateRegistryStatics final : public managed::Object
{
    MANAGED_CLASS(CanvasUpdateRegistryStatics, managed::Object)

public:
    // The static constructor: the layout order's comparison, made once.
    void Initialize();

    managed::Ref<CanvasUpdateRegistry> s_Instance;
    managed::Ref<managed::Comparison<CanvasUpdateRegistry::ElementRef>> s_SortLayoutFunction;
};

class ClipperRegistry final : public managed::Object
{
    MANAGED_CLASS(ClipperRegistry, managed::Object)

public:
    using ClipperSet = IndexedSet<managed::Ref<IClipper>>;

    ClipperRegistry();

    static managed::Ref<ClipperRegistry> get_instance();
    // Every registered clipper, in set order; no guard.
    void Cull();
    // Null is ignored; a clipper is kept once.
    static void Register(IClipper* c);
    static void Unregister(IClipper* c);

private:
    managed::Ref<ClipperSet> m_Clippers;
};

class ClipperRegistryStatics final : public managed::Object
{
    MANAGED_CLASS(ClipperRegistryStatics, managed::Object)

public:
    managed::Ref<ClipperRegistry> s_Instance;
};

class RectMask2D;

class Clipping final : public managed::Object
{
    MANAGED_CLASS(Clipping, managed::Object)

public:
    // The overlap; touching rectangles give a zero width or height, disjoint
    // ones (0, 0, 0, 0).
    static Rect RectIntersect(Rect a, Rect b);
    // The overlap of every rect mask's canvas rectangle, in list order; an
    // empty list or an overlap of no area gives (0, 0, 0, 0) and validRect
    // false.
    static Rect FindCullAndClipWorldRect(managed::Collections::Generic::List<managed::Ref<RectMask2D>>* rectMaskParents, bool& validRect);
    // The same over any class with `get_canvasRect`.
    template <class Mask> static Rect FindCullAndClipWorldRect(managed::Collections::Generic::List<managed::Ref<Mask>>* rectMaskParents, bool& validRect);
};

template <class Mask> Rect Clipping::FindCullAndClipWorldRect(managed::Collections::Generic::List<managed::Ref<Mask>>* rectMaskParents, bool& validRect)
{
    const int32_t count = rectMaskParents->GetCount();
    if (count == 0)
    {
        validRect = false;
        return Rect();
    }
    Rect compound = rectMaskParents->GetItem(0)->get_canvasRect();
    for (int32_t i = 0; i < count; ++i)
        compound = RectIntersect(compound, rectMaskParents->GetItem(i)->get_canvasRect());
    if (compound.get_width() <= 0.0f || compound.get_height() <= 0.0f)
    {
        validRect = false;
        return Rect();
    }
    validRect = true;
    return compound;
}
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::CanvasUpdate)
