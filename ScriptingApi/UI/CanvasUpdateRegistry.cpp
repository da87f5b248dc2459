/*
 * Collects the canvas elements that need a rebuild in two queues and empties both each time the
 * canvases are about to render. PerformUpdate sorts the layout queue and runs its stages, lets
 * ClipperRegistry cull, then runs the graphic stages. While a queue is being run, its m_Performing
 * flag makes removals from it be refused, and the graphic flag also refuses additions. Both
 * registries are created on first use and held in managed statics, and creating
 * CanvasUpdateRegistry is also what subscribes PerformUpdate. Clipping adds the rectangle
 * arithmetic.
 */
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"

#include <algorithm>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/UI/RectMask2D.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/Canvas.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;
using ElementRef = CanvasUpdateRegistry::ElementRef;

CanvasUpdateRegistryStatics& RegistryStatics()
{
    return *managed::GetStatics<CanvasUpdateRegistryStatics>();
}

// The element's string form, for the refusals.
core::string ElementText(ICanvasElement* element)
{
    managed::Object* object = ElementRef(element).GetObject();
    // A null element still yields printable text, so a refusal can be logged for it.
    if (object == nullptr)
        return "null";
    return managed::String::ToUTF8(object->ToString().Get());
}

// Null when the element isn't an engine object; the message is then logged without a context.
VeltoEngine::Object* ElementContext(ICanvasElement* element)
{
    return managed::As<VeltoEngine::Object>(ElementRef(element).GetObject()).Get();
}

void LogRefusedRemoval(ICanvasElement* element)
{
    LogFromApi(ApiLogKind::Error,
               Format("%s cannot leave a rebuild queue while that queue is being rebuilt; remove it after the canvas update.",
                      ElementText(element).c_str())
                   .c_str(),
               ElementContext(element));
}

// Runs `work`; when it raises, `cleanUp` runs before the exception goes on.
template <class Work, class CleanUp> void WithCleanUp(Work work, CleanUp cleanUp)
{
    // cleanUp runs on the failing path only, so a caller that needs the same steps after success
    // must repeat them, as PerformUpdate does.
    try
    {
        work();
    }
    catch (...)
    {
        cleanUp();
        // Rethrows the original exception, whatever its type.
        throw;
    }
}
} // namespace

void CanvasUpdateRegistry::Describe(managed::ClassBuilder<CanvasUpdateRegistry>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kUINamespace, "CanvasUpdateRegistry", kUIAssembly);
    d.StaticField("s_Instance", &CanvasUpdateRegistryStatics::s_Instance, kFieldPrivate);
    d.StaticField("s_SortLayoutFunction", &CanvasUpdateRegistryStatics::s_SortLayoutFunction, kFieldPrivate | kFieldInitOnly);
    d.Field("m_PerformingLayoutUpdate", &CanvasUpdateRegistry::m_PerformingLayoutUpdate, kFieldPrivate);
    d.Field("m_PerformingGraphicUpdate", &CanvasUpdateRegistry::m_PerformingGraphicUpdate, kFieldPrivate);
    d.Field("m_LayoutRebuildQueue", &CanvasUpdateRegistry::m_LayoutRebuildQueue, kFieldPrivate | kFieldInitOnly);
    d.Field("m_GraphicRebuildQueue", &CanvasUpdateRegistry::m_GraphicRebuildQueue, kFieldPrivate | kFieldInitOnly);
    d.Property<&CanvasUpdateRegistry::get_instance>("instance");
    d.Method<&CanvasUpdateRegistry::RegisterForLayoutRebuild>("RegisterForLayoutRebuild", kStatic).Params({"element"});
    d.Method<&CanvasUpdateRegistry::TryRegisterForLayoutRebuild>("TryRegisterForLayoutRebuild", kStatic).Params({"element"});
    d.Method<&CanvasUpdateRegistry::RegisterForGraphicRebuild>("RegisterForGraphicRebuild", kStatic).Params({"element"});
    d.Method<&CanvasUpdateRegistry::TryRegisterForGraphicRebuild>("TryRegisterForGraphicRebuild", kStatic).Params({"element"});
    d.Method<&CanvasUpdateRegistry::UnregisterFromRebuild>("UnregisterFromRebuild", kStatic).Params({"element"});
    d.Method<&CanvasUpdateRegistry::IsRebuildingLayout>("IsRebuildingLayout", kStatic);
    d.Method<&CanvasUpdateRegistry::IsRebuildingGraphics>("IsRebuildingGraphics", kStatic);
    d.Method<&CanvasUpdateRegistry::PerformUpdate>("PerformUpdate", kMethodPrivate);
    d.Method<&CanvasUpdateRegistry::SortLayoutList>("SortLayoutList", kMethodPrivate | kMethodStatic).Params({"x", "y"});
}
MANAGED_CLASS_DEFINE(CanvasUpdateRegistry)

void CanvasUpdateRegistryStatics::Describe(managed::ClassBuilder<CanvasUpdateRegistryStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "CanvasUpdateRegistry/Statics", kUIAssembly);
    d.Field("s_Instance", &CanvasUpdateRegistryStatics::s_Instance, kFieldPrivate | kFieldStatic);
    d.Field("s_SortLayoutFunction", &CanvasUpdateRegistryStatics::s_SortLayoutFunction, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(CanvasUpdateRegistryStatics)

void CanvasUpdateRegistryStatics::Initialize()
{
    // Created once here and reused, so sorting in each update needs no new delegate.
    s_SortLayoutFunction = managed::Comparison<ElementRef>::Create(&CanvasUpdateRegistry::SortLayoutList);
}

CanvasUpdateRegistry::CanvasUpdateRegistry() : m_LayoutRebuildQueue(managed::New<ElementSet>()), m_GraphicRebuildQueue(managed::New<ElementSet>())
{
}

Ref<CanvasUpdateRegistry> CanvasUpdateRegistry::get_instance()
{
    CanvasUpdateRegistryStatics& statics = RegistryStatics();
    if (!statics.s_Instance)
    {
        Ref<CanvasUpdateRegistry> registry = managed::New<CanvasUpdateRegistry>();
        Canvas::add_willRenderCanvases(Canvas::WillRenderCanvases::Create(registry.Get(), &CanvasUpdateRegistry::PerformUpdate).Get());
        // Stored only after the subscription succeeded. If that raises, s_Instance stays empty and
        // the next call tries again, rather than keeping a registry that is never run.
        statics.s_Instance = registry;
    }
    return statics.s_Instance;
}

bool CanvasUpdateRegistry::TryRegisterForLayoutRebuild(ICanvasElement* element)
{
    return get_instance()->InternalRegisterCanvasElementForLayoutRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterForGraphicRebuild(ICanvasElement* element)
{
    return get_instance()->InternalRegisterCanvasElementForGraphicRebuild(element);
}

void CanvasUpdateRegistry::UnregisterFromRebuild(ICanvasElement* element)
{
    Ref<CanvasUpdateRegistry> registry = get_instance();
    // Each call checks its own flag, so during a layout pass the layout removal is refused and
    // logged while the graphic removal still goes through.
    registry->InternalUnRegisterCanvasElementForLayoutRebuild(element);
    registry->InternalUnRegisterCanvasElementForGraphicRebuild(element);
}

bool CanvasUpdateRegistry::IsRebuildingLayout()
{
    // Even this query creates and subscribes the registry on first use.
    return get_instance()->m_PerformingLayoutUpdate;
}

bool CanvasUpdateRegistry::IsRebuildingGraphics()
{
    return get_instance()->m_PerformingGraphicUpdate;
}

bool CanvasUpdateRegistry::InternalRegisterCanvasElementForLayoutRebuild(ICanvasElement* element)
{
    const ElementRef ref(element);
    // An element already queued returns false. There is no test of m_PerformingLayoutUpdate,
    // because an element queued during the layout pass joins the pass that is running.
    if (m_LayoutRebuildQueue->Contains(ref))
        return false;
    return m_LayoutRebuildQueue->AddUnique(ref);
}

bool CanvasUpdateRegistry::InternalRegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    if (m_PerformingGraphicUpdate)
    {
        LogFromApi(ApiLogKind::Error,
                   Format("%s cannot be queued for a graphic rebuild while the graphic rebuild runs; queue it before the graphic stages or in the next "
                          "frame.",
                          ElementText(element).c_str())
                       .c_str(),
                   ElementContext(element));
        // Nothing is kept for later: the element has to be registered again once the pass is over.
        return false;
    }
    return m_GraphicRebuildQueue->AddUnique(ElementRef(element));
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForLayoutRebuild(ICanvasElement* element)
{
    // Removal moves the last element into the freed slot. RunStages walks the queue by index, so a
    // removal in mid-pass could make it skip the moved element.
    if (m_PerformingLayoutUpdate)
    {
        LogRefusedRemoval(element);
        return;
    }
    // Called whether or not the element was queued, so implementations must accept it without a
    // preceding rebuild. The element must not be null.
    element->LayoutComplete();
    m_LayoutRebuildQueue->Remove(ElementRef(element));
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    if (m_PerformingGraphicUpdate)
    {
        LogRefusedRemoval(element);
        return;
    }
    // Follows the same rule as LayoutComplete above: it is called even for an element that was
    // never queued.
    element->GraphicUpdateComplete();
    m_GraphicRebuildQueue->Remove(ElementRef(element));
}

bool CanvasUpdateRegistry::ObjectValidForUpdate(ICanvasElement* element)
{
    if (element == nullptr)
        return false;
    // A destroyed engine object can still have a non-null reference, so it is tested with the
    // engine's own conversion. An element that isn't an engine object only has to be non-null.
    if (Ref<VeltoEngine::Object> engineObject = managed::As<VeltoEngine::Object>(ElementRef(element).GetObject()))
        return VeltoEngine::Object::op_Implicit(engineObject.Get());
    return true;
}

// The swap-with-last removal is safe walking down: the element moved into a
// freed slot was examined already.
void CanvasUpdateRegistry::CleanInvalidItems()
{
    // With five elements, removing index 2 brings index 4 into its place; that one has been
    // checked, and the loop goes on with index 1.
    for (int32_t i = m_LayoutRebuildQueue->get_Count() - 1; i >= 0; --i)
    {
        ElementRef item = m_LayoutRebuildQueue->get_Item(i);
        if (!item)
        {
            m_LayoutRebuildQueue->RemoveAt(i);
            continue;
        }
        if (item->IsDestroyed())
        {
            m_LayoutRebuildQueue->RemoveAt(i);
            // The local item still refers to the element after its slot is gone, which makes this
            // call possible. A null entry gets no such call.
            item->LayoutComplete();
        }
    }
    for (int32_t i = m_GraphicRebuildQueue->get_Count() - 1; i >= 0; --i)
    {
        ElementRef item = m_GraphicRebuildQueue->get_Item(i);
        if (!item)
        {
            m_GraphicRebuildQueue->RemoveAt(i);
            continue;
        }
        if (item->IsDestroyed())
        {
            m_GraphicRebuildQueue->RemoveAt(i);
            item->GraphicUpdateComplete();
        }
    }
}

int32_t CanvasUpdateRegistry::ParentCount(Transform* child)
{
    // An element without a live transform counts as depth 0 and sorts among the roots.
    if (!VeltoEngine::Object::op_Implicit(child))
        return 0;
    int32_t count = 0;
    Ref<Transform> parent = child->get_parent();
    // Counts ancestors, so a root gives 0, its child 1 and its grandchild 2.
    while (VeltoEngine::Object::op_Implicit(parent.Get()))
    {
        ++count;
        parent = parent->get_parent();
    }
    return count;
}

// A negative result puts x first, so parents are laid out before their descendants: depths 1 and 3
// give -2. Equal depths compare as 0. Both elements must be non-null.
int32_t CanvasUpdateRegistry::SortLayoutList(const ElementRef& x, const ElementRef& y)
{
    return ParentCount(x->get_transform().Get()) - ParentCount(y->get_transform().Get());
}

// The count is read again every turn, so elements queued by a rebuild are
// visited in the same pass.
void CanvasUpdateRegistry::RunStages(ElementSet& queue, CanvasUpdate first, CanvasUpdate last)
{
    // Stages are stepped through as integers, so the enumerators from first to last must be
    // consecutive and in running order.
    for (int32_t stage = static_cast<int32_t>(first); stage <= static_cast<int32_t>(last); ++stage)
    {
        // An element appended during a stage is visited in that stage and the later ones, but
        // misses those already finished: one queued during the second layout stage never gets
        // PreLayout.
        for (int32_t j = 0; j < queue.get_Count(); ++j)
        {
            ElementRef element = queue.get_Item(j);
            // Tested at every stage, since an earlier Rebuild may have destroyed an element that
            // is still queued.
            if (!ObjectValidForUpdate(element.Get()))
                continue;
            // A managed exception costs only this one call: it is logged, the loop moves on, and
            // the same element is still visited in later stages. Other exceptions leave through
            // WithCleanUp.
            try
            {
                element->Rebuild(static_cast<CanvasUpdate>(stage));
            }
            catch (const managed::ManagedException& e)
            {
                Ref<Transform> context = element->get_transform();
                Debug::LogExceptionWithContext(e.GetException().Get(), context.Get());
            }
        }
    }
}

void CanvasUpdateRegistry::PerformUpdate()
{
    UISystemProfilerApi::BeginSample(UISystemProfilerApi::SampleType::Layout);
    // Has to precede the sort, whose comparison calls get_transform on every element it is given
    // and can't take a null one.
    CleanInvalidItems();

    m_PerformingLayoutUpdate = true;
    WithCleanUp(
        [this]
        {
            // Sorted once, before the first stage; elements queued during the pass are not put in
            // depth order.
            m_LayoutRebuildQueue->Sort(RegistryStatics().s_SortLayoutFunction.Get());
            RunStages(*m_LayoutRebuildQueue, CanvasUpdate::PreLayout, CanvasUpdate::PostLayout);
            // The flag is still set here, so a LayoutComplete that tries to unregister its element
            // from the layout queue is refused and can't disturb this walk.
            for (int32_t i = 0; i < m_LayoutRebuildQueue->get_Count(); ++i)
                m_LayoutRebuildQueue->get_Item(i)->LayoutComplete();
        },
        [this]
        {
            // Without this, an exception would leave the flag set, and every later layout removal
            // would be refused.
            m_LayoutRebuildQueue->Clear();
            m_PerformingLayoutUpdate = false;
        });
    m_LayoutRebuildQueue->Clear();
    m_PerformingLayoutUpdate = false;

    // Runs after layout, so clipping works with the new rectangles, and before the graphic flag is
    // set, so clippers can still queue graphics for this same update. A layout registration made
    // here enters the cleared queue and waits for the next update.
    ClipperRegistry::get_instance()->Cull();

    m_PerformingGraphicUpdate = true;
    WithCleanUp(
        [this]
        {
            // The graphic queue isn't sorted by depth.
            RunStages(*m_GraphicRebuildQueue, CanvasUpdate::PreRender, CanvasUpdate::LatePreRender);
            for (int32_t i = 0; i < m_GraphicRebuildQueue->get_Count(); ++i)
                m_GraphicRebuildQueue->get_Item(i)->GraphicUpdateComplete();
        },
        [this]
        {
            // A graphic flag left set would block later registrations as well as removals, so it
            // is reset on failure too.
            m_GraphicRebuildQueue->Clear();
            m_PerformingGraphicUpdate = false;
        });
    m_GraphicRebuildQueue->Clear();
    m_PerformingGraphicUpdate = false;
    UISystemProfilerApi::EndSample(UISystemProfilerApi::SampleType::Layout);
}

void ICanvasElement::Describe(managed::ClassBuilder<ICanvasElement>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kUINamespace, "ICanvasElement", kUIAssembly);
    d.Method<&ICanvasElement::Rebuild>("Rebuild", kAbstract).Params({"executing"});
    d.Method<&ICanvasElement::get_transform>("get_transform", kAbstract);
    d.Method<&ICanvasElement::LayoutComplete>("LayoutComplete", kAbstract);
    d.Method<&ICanvasElement::GraphicUpdateComplete>("GraphicUpdateComplete", kAbstract);
    d.Method<&ICanvasElement::IsDestroyed>("IsDestroyed", kAbstract);
}
MANAGED_CLASS_DEFINE(ICanvasElement)

void IClipper::Describe(managed::ClassBuilder<IClipper>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "IClipper", kUIAssembly);
    d.Method<&IClipper::PerformClipping>("PerformClipping", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IClipper)

void ClipperRegistry::Describe(managed::ClassBuilder<ClipperRegistry>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kUINamespace, "ClipperRegistry", kUIAssembly);
    d.StaticField("s_Instance", &ClipperRegistryStatics::s_Instance, kFieldPrivate);
    d.Field("m_Clippers", &ClipperRegistry::m_Clippers, kFieldPrivate | kFieldInitOnly);
    d.Property<&ClipperRegistry::get_instance>("instance");
    d.Method<&ClipperRegistry::Cull>("Cull");
    d.Method<&ClipperRegistry::Register>("Register", kStatic).Params({"c"});
    d.Method<&ClipperRegistry::Unregister>("Unregister", kStatic).Params({"c"});
}
MANAGED_CLASS_DEFINE(ClipperRegistry)

void ClipperRegistryStatics::Describe(managed::ClassBuilder<ClipperRegistryStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "ClipperRegistry/Statics", kUIAssembly);
    d.Field("s_Instance", &ClipperRegistryStatics::s_Instance, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(ClipperRegistryStatics)

ClipperRegistry::ClipperRegistry() : m_Clippers(managed::New<ClipperSet>())
{
}

Ref<ClipperRegistry> ClipperRegistry::get_instance()
{
    ClipperRegistryStatics& statics = *managed::GetStatics<ClipperRegistryStatics>();
    // Unlike CanvasUpdateRegistry this subscribes to nothing; its Cull is driven by PerformUpdate.
    if (!statics.s_Instance)
        statics.s_Instance = managed::New<ClipperRegistry>();
    return statics.s_Instance;
}

void ClipperRegistry::Cull()
{
    // The count is read each turn, so a clipper registered while another one clips is still
    // visited in this pass.
    for (int32_t i = 0; i < m_Clippers->get_Count(); ++i)
        m_Clippers->get_Item(i)->PerformClipping();
}

void ClipperRegistry::Register(IClipper* c)
{
    if (c == nullptr)
        return;
    // Registering the same clipper twice leaves one entry, so a single Unregister is enough to
    // drop it.
    get_instance()->m_Clippers->AddUnique(Ref<IClipper>(c));
}

void ClipperRegistry::Unregister(IClipper* c)
{
    get_instance()->m_Clippers->Remove(Ref<IClipper>(c));
}

void Clipping::Describe(managed::ClassBuilder<Clipping>& d)
{
    using namespace managed;
    // Abstract and sealed together is how managed metadata marks a static class.
    d.Name(kUINamespace, "Clipping", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
    // The signature is spelled out to pick the RectMask2D list overload, since a template shares
    // the name.
    d.Method<Rect(managed::Collections::Generic::List<Ref<RectMask2D>>*, bool&), &Clipping::FindCullAndClipWorldRect>(
         "FindCullAndClipWorldRect", kMethodPublic | kMethodStatic)
        .Params({"rectMaskParents", "validRect"});
    d.Method<&Clipping::RectIntersect>("RectIntersect", kMethodPublic | kMethodStatic).Params({"a", "b"});
}
MANAGED_CLASS_DEFINE(Clipping)

Rect Clipping::FindCullAndClipWorldRect(managed::Collections::Generic::List<Ref<RectMask2D>>* rectMaskParents, bool& validRect)
{
    // The explicit template argument selects the template; without it the call would resolve to
    // this very function and recurse.
    return FindCullAndClipWorldRect<RectMask2D>(rectMaskParents, validRect);
}

// Takes the larger of the lower edges and the smaller of the upper ones: (0, 0, 100, 50) and (60,
// 20, 100, 100) meet in (60, 20, 40, 30), written as x, y, width, height.
Rect Clipping::RectIntersect(Rect a, Rect b)
{
    const float xMin = std::max(a.get_x(), b.get_x());
    const float xMax = std::min(a.get_x() + a.get_width(), b.get_x() + b.get_width());
    const float yMin = std::max(a.get_y(), b.get_y());
    const float yMax = std::min(a.get_y() + a.get_height(), b.get_y() + b.get_height());
    // Rectangles that merely touch count as meeting: (0, 0, 10, 10) and (10, 0, 10, 10) give (10,
    // 0, 0, 10), with width 0 but a real position. Separate ones give all zeros.
    if (xMax >= xMin && yMax >= yMin)
        return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
    return Rect(0.0f, 0.0f, 0.0f, 0.0f);
}
} // namespace VeltoEngine::UI

void managed::ClassOf<VeltoEngine::UI::CanvasUpdate>::Describe(ClassBuilder<VeltoEngine::UI::CanvasUpdate>& d)
{
    // RunStages casts integers back to this enum, so a stage numbered above 4 would need a larger
    // bound here.
    d.Name(VeltoEngine::kUINamespace, "CanvasUpdate", VeltoEngine::kUIAssembly).Defines(0, 4);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::CanvasUpdate)
