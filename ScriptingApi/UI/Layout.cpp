/*
 * Queues and runs layout rebuilds for trees of rect transforms, and answers which minimum,
 * preferred and flexible size a rect asks for. A change on a LayoutElement goes to
 * MarkLayoutForRebuild, which climbs the unbroken chain of layout groups above it and registers a
 * pooled LayoutRebuilder for the topmost one. Rebuild then runs four passes, horizontal before
 * vertical, with calculation going children first and control going parents first, and
 * LayoutComplete returns the rebuilder to the pool. LayoutUtility picks a size among a rect's
 * active elements by priority, then value. The pool and shared delegates live in the two statics
 * holders.
 */
#include "ScriptingApi/UI/Layout.h"

#include <climits>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;
using ComponentRef = Ref<Component>;
using ComponentListPool = ListPool<ComponentRef>;

LayoutRebuilderStatics& RebuilderStatics()
{
    return *managed::GetStatics<LayoutRebuilderStatics>();
}

// Engine-object existence: a destroyed object counts as none.
bool Exists(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

Ref<RectTransform> ParentRect(RectTransform* rect)
{
    // Null when the parent is not a rect transform, which ends the climb in MarkLayoutForRebuild.
    return managed::As<RectTransform>(rect->get_parent().Get());
}

// The component as a behaviour, or null when it is none. The caller's
// reference keeps it: the layout passes ask this of every component they
// fetch, so it takes no count of its own.
Behaviour* BehaviourOf(Component* component)
{
    return managed::IsInstanceOf<Behaviour>(component) ? static_cast<Behaviour*>(component) : nullptr;
}

// Not the opposite of IsInactiveBehaviour: a component that is no behaviour gives false in both.
// Such a component stays in a filtered list, yet it cannot make a rect count as a valid layout
// root.
bool IsActiveBehaviour(Component* component)
{
    Behaviour* behaviour = BehaviourOf(component);
    return behaviour != nullptr && behaviour->get_isActiveAndEnabled();
}

// A child of a rect transform as one, or null; the child reference keeps it
// for the recursion into it.
RectTransform* RectChild(const Ref<Transform>& child)
{
    // Null for a plain transform. The recursive passes accept that null and return at once, so
    // whatever hangs below a plain transform is not visited.
    return managed::IsInstanceOf<RectTransform>(child.Get()) ? static_cast<RectTransform*>(child.Get()) : nullptr;
}

// The list is borrowed for the caller's scope.
class PooledComponents
{
public:
    PooledComponents() : m_List(ComponentListPool::Get()) {}
    // Releasing in the destructor covers the early returns of the layout passes, so no path has to
    // give the list back by hand.
    ~PooledComponents() { ComponentListPool::Release(m_List.Get()); }
    // A copy would release the same list to the pool a second time.
    PooledComponents(const PooledComponents&) = delete;
    PooledComponents& operator=(const PooledComponents&) = delete;
    Component::ComponentList* operator->() const { return m_List.Get(); }
    Component::ComponentList* Get() const { return m_List.Get(); }

private:
    // Holds the list between borrowing and release; the raw pointers handed out by Get and
    // operator-> are good only as long as this object lives.
    Ref<Component::ComponentList> m_List;
};

// A component a query by the interface answered: it implements it (a
// mismatch raises System.InvalidCastException).
template <class I> I* ListedAs(Component* component)
{
    if (I* listed = managed::InterfaceOf<I>(component))
        return listed;
    // No return follows because raising leaves the function.
    managed::RaiseInvalidCastException(component->GetClass(), I::StaticClass());
}

// The query goes by interface but fills a list of plain components, so callers convert each entry
// with ListedAs, Cast or IsInstanceOf before using it through the interface.
template <class I> void GetComponentsOf(Component* component, Component::ComponentList* list)
{
    component->GetComponents(TypeObjectOf<I>().Get(), list);
}
} // namespace

// ---- interfaces ----

void ILayoutElement::Describe(managed::ClassBuilder<ILayoutElement>& d)
{
    using namespace managed;
    // Abstract slots carry no body here; an implementing class such as LayoutElement fills them.
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kUINamespace, "ILayoutElement", kUIAssembly);
    d.Method<&ILayoutElement::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kAbstract);
    d.Method<&ILayoutElement::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kAbstract);
    d.Method<&ILayoutElement::get_minWidth>("get_minWidth", kAbstract);
    d.Method<&ILayoutElement::get_preferredWidth>("get_preferredWidth", kAbstract);
    d.Method<&ILayoutElement::get_flexibleWidth>("get_flexibleWidth", kAbstract);
    d.Method<&ILayoutElement::get_minHeight>("get_minHeight", kAbstract);
    d.Method<&ILayoutElement::get_preferredHeight>("get_preferredHeight", kAbstract);
    d.Method<&ILayoutElement::get_flexibleHeight>("get_flexibleHeight", kAbstract);
    d.Method<&ILayoutElement::get_layoutPriority>("get_layoutPriority", kAbstract);
}
MANAGED_CLASS_DEFINE(ILayoutElement)

void ILayoutController::Describe(managed::ClassBuilder<ILayoutController>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kUINamespace, "ILayoutController", kUIAssembly);
    d.Method<&ILayoutController::SetLayoutHorizontal>("SetLayoutHorizontal", kAbstract);
    d.Method<&ILayoutController::SetLayoutVertical>("SetLayoutVertical", kAbstract);
}
MANAGED_CLASS_DEFINE(ILayoutController)

void ILayoutGroup::Describe(managed::ClassBuilder<ILayoutGroup>& d)
{
    // Adds no method to ILayoutController. The type itself is the information: ValidLayoutGroup
    // looks for it to decide whether a parent takes part in the layout of its children.
    d.Name(kUINamespace, "ILayoutGroup", kUIAssembly).Implements<ILayoutController>();
}
MANAGED_CLASS_DEFINE(ILayoutGroup)

void ILayoutSelfController::Describe(managed::ClassBuilder<ILayoutSelfController>& d)
{
    // Also adds no method. PerformLayoutControl tests for this type to run such controllers ahead
    // of the others on the same object.
    d.Name(kUINamespace, "ILayoutSelfController", kUIAssembly).Implements<ILayoutController>();
}
MANAGED_CLASS_DEFINE(ILayoutSelfController)

void ILayoutIgnorer::Describe(managed::ClassBuilder<ILayoutIgnorer>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "ILayoutIgnorer", kUIAssembly);
    d.Method<&ILayoutIgnorer::get_ignoreLayout>("get_ignoreLayout", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(ILayoutIgnorer)

// ---- LayoutRebuilder ----

void LayoutRebuilder::Describe(managed::ClassBuilder<LayoutRebuilder>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name(kUINamespace, "LayoutRebuilder", kUIAssembly).Implements<ICanvasElement>();
    // The static fields are stored in LayoutRebuilderStatics but are registered here under
    // LayoutRebuilder. The holder's own Describe lists the same fields, so a field added to one
    // has to be added to the other.
    d.StaticField("s_Rebuilders", &LayoutRebuilderStatics::s_Rebuilders, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_CalculateHorizontal", &LayoutRebuilderStatics::s_CalculateHorizontal, kFieldPrivate);
    d.StaticField("s_ControlHorizontal", &LayoutRebuilderStatics::s_ControlHorizontal, kFieldPrivate);
    d.StaticField("s_CalculateVertical", &LayoutRebuilderStatics::s_CalculateVertical, kFieldPrivate);
    d.StaticField("s_ControlVertical", &LayoutRebuilderStatics::s_ControlVertical, kFieldPrivate);
    d.StaticField("s_IsInactiveBehaviour", &LayoutRebuilderStatics::s_IsInactiveBehaviour, kFieldPrivate);
    d.Field("m_ToRebuild", &LayoutRebuilder::m_ToRebuild, kFieldPrivate);
    d.Field("m_CachedHash", &LayoutRebuilder::m_CachedHash, kFieldPrivate);
    d.Method<&LayoutRebuilder::Initialize>("Initialize", kMethodPrivate).Params({"controller"});
    d.Method<&LayoutRebuilder::Clear>("Clear", kMethodPrivate);
    d.Method<&LayoutRebuilder::ReapplyDrivenProperties>("ReapplyDrivenProperties", kPrivateStatic).Params({"driven"});
    d.Property<&LayoutRebuilder::get_transform>("transform");
    d.Method<&LayoutRebuilder::IsDestroyed>("IsDestroyed", kMethodPublic | kMethodVirtual);
    // The registered name differs from the C++ method name; a lookup by name has to use the string
    // given here.
    d.Method<&LayoutRebuilder::RemoveInactiveBehaviours>("StripDisabledBehavioursFromList", kPrivateStatic).Params({"components"});
    d.Method<&LayoutRebuilder::ForceRebuildLayoutImmediate>("ForceRebuildLayoutImmediate", kStatic).Params({"layoutRoot"});
    d.Method<&LayoutRebuilder::Rebuild>("Rebuild", kMethodPublic | kMethodVirtual).Params({"executing"});
    d.Method<&LayoutRebuilder::PerformLayoutControl>("PerformLayoutControl", kMethodPrivate).Params({"rect", "action"});
    d.Method<&LayoutRebuilder::PerformLayoutCalculation>("PerformLayoutCalculation", kMethodPrivate).Params({"rect", "action"});
    d.Method<&LayoutRebuilder::MarkLayoutForRebuild>("MarkLayoutForRebuild", kStatic).Params({"rect"});
    d.Method<&LayoutRebuilder::ValidController>("ValidController", kPrivateStatic).Params({"layoutRoot", "comps"});
    d.Method<&LayoutRebuilder::ValidLayoutGroup>("ValidLayoutGroup", kPrivateStatic).Params({"parent", "comps"});
    d.Method<&LayoutRebuilder::MarkLayoutRootForRebuild>("MarkLayoutRootForRebuild", kPrivateStatic).Params({"controller"});
    d.Method<&LayoutRebuilder::LayoutComplete>("LayoutComplete", kMethodPublic | kMethodVirtual);
    d.Method<&LayoutRebuilder::GraphicUpdateComplete>("GraphicUpdateComplete", kMethodPublic | kMethodVirtual);
    d.Method<&LayoutRebuilder::GetHashCode>("GetHashCode", kMethodPublic | kMethodVirtual);
    d.Method<&LayoutRebuilder::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"obj"});
    d.Method<&LayoutRebuilder::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(LayoutRebuilder)

void LayoutRebuilderStatics::Describe(managed::ClassBuilder<LayoutRebuilderStatics>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kFieldPrivate | kFieldStatic;
    d.Name(kUINamespace, "LayoutRebuilder/Statics", kUIAssembly);
    d.Field("s_Rebuilders", &LayoutRebuilderStatics::s_Rebuilders, kStatic);
    d.Field("s_CalculateHorizontal", &LayoutRebuilderStatics::s_CalculateHorizontal, kStatic);
    d.Field("s_ControlHorizontal", &LayoutRebuilderStatics::s_ControlHorizontal, kStatic);
    d.Field("s_CalculateVertical", &LayoutRebuilderStatics::s_CalculateVertical, kStatic);
    d.Field("s_ControlVertical", &LayoutRebuilderStatics::s_ControlVertical, kStatic);
    d.Field("s_IsInactiveBehaviour", &LayoutRebuilderStatics::s_IsInactiveBehaviour, kStatic);
}
MANAGED_CLASS_DEFINE(LayoutRebuilderStatics)

void LayoutRebuilderStatics::Initialize()
{
    using RebuilderAction = ObjectPool<LayoutRebuilder>::ObjectAction;
    // Only the second callback is supplied, so nothing prepares a rebuilder when it is taken out.
    // Callers must run Initialize straight after Get.
    s_Rebuilders = managed::New<ObjectPool<LayoutRebuilder>>(nullptr, RebuilderAction::Create(&LayoutRebuilder::ClearOnRelease).Get());
    // Subscribed from the statics' initialization, with a static handler, so the subscription
    // belongs to no single rebuilder and outlasts them all.
    RectTransform::add_reapplyDrivenProperties(RectTransform::ReapplyDrivenProperties::Create(&LayoutRebuilder::ReapplyDrivenProperties).Get());
}

void LayoutRebuilder::Initialize(RectTransform* controller)
{
    m_ToRebuild = controller;
    // The hash is taken once and stored, so Equals can compare it without calling into a target
    // that may have been destroyed since. No controller gives 0, the same value Clear leaves.
    m_CachedHash = controller != nullptr ? controller->GetHashCode() : 0;
}

void LayoutRebuilder::Clear()
{
    // Dropping the reference keeps an idle rebuilder in the pool from holding on to its last rect
    // transform.
    m_ToRebuild = nullptr;
    m_CachedHash = 0;
}

// Handler for the rect transform event hooked up in LayoutRebuilderStatics::Initialize; it treats
// reapplied driven properties like any other layout change.
void LayoutRebuilder::ReapplyDrivenProperties(RectTransform* driven)
{
    MarkLayoutForRebuild(driven);
}

Ref<Transform> LayoutRebuilder::get_transform()
{
    return m_ToRebuild;
}

bool LayoutRebuilder::IsDestroyed()
{
    // True for a destroyed target and also for a cleared rebuilder that has none.
    return !Exists(m_ToRebuild.Get());
}

bool LayoutRebuilder::IsInactiveBehaviour(const ComponentRef& component)
{
    Behaviour* behaviour = BehaviourOf(component.Get());
    // A component that is not a behaviour has no enabled state, so it is never reported inactive
    // and stays in the list.
    return behaviour != nullptr && !behaviour->get_isActiveAndEnabled();
}

void LayoutRebuilder::RemoveInactiveBehaviours(ComponentList* components)
{
    LayoutRebuilderStatics& statics = RebuilderStatics();
    // Created on first use and then kept, so filtering does not build a new delegate for every
    // rect visited.
    if (!statics.s_IsInactiveBehaviour)
        statics.s_IsInactiveBehaviour = managed::Predicate<ComponentRef>::Create(&LayoutRebuilder::IsInactiveBehaviour);
    // In place, keeping the order of the rest.
    int32_t kept = 0;
    const int32_t count = components->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // Held by a reference of its own, because the slots are rewritten while the loop runs.
        const ComponentRef component = components->GetItem(i);
        if (statics.s_IsInactiveBehaviour->Invoke(component))
            continue;
        // Survivors move down over the gaps. With A, x, B, y, C and x and y inactive, B moves from
        // slot 2 to 1 and C from 4 to 2; kept ends at 3 and the last two slots are cut off. Until
        // the first gap kept equals i and nothing is written.
        if (kept != i)
            components->SetItem(kept, component);
        ++kept;
    }
    // The slots from kept onwards hold leftovers, either removed components or second copies of
    // moved ones, and must go before the list is used.
    if (kept < count)
        components->RemoveRange(kept, count - kept);
}

// Runs the layout before returning, without going through CanvasUpdateRegistry. It starts at
// exactly the given rect and does not climb to a parent group, so the caller has to pass the root
// it wants laid out.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot)
{
    Ref<ObjectPool<LayoutRebuilder>> pool = RebuilderStatics().s_Rebuilders;
    Ref<LayoutRebuilder> rebuilder = pool->Get();
    rebuilder->Initialize(layoutRoot);
    rebuilder->Rebuild(CanvasUpdate::Layout);
    // Released here because a rebuilder that was never registered does not rely on LayoutComplete
    // to return it.
    pool->Release(rebuilder.Get());
}

void LayoutRebuilder::CalculateHorizontal(Component* element)
{
    // These four static adapters turn an interface call into a ComponentAction, which lets one
    // tree walk serve both axes. The calculate pair needs a list queried by ILayoutElement, the
    // control pair one queried by ILayoutController.
    ListedAs<ILayoutElement>(element)->CalculateLayoutInputHorizontal();
}

void LayoutRebuilder::CalculateVertical(Component* element)
{
    ListedAs<ILayoutElement>(element)->CalculateLayoutInputVertical();
}

void LayoutRebuilder::ControlHorizontal(Component* controller)
{
    ListedAs<ILayoutController>(controller)->SetLayoutHorizontal();
}

void LayoutRebuilder::ControlVertical(Component* controller)
{
    ListedAs<ILayoutController>(controller)->SetLayoutVertical();
}

void LayoutRebuilder::Rebuild(CanvasUpdate executing)
{
    // The canvas update may call with other stages; all the work belongs to the Layout stage.
    if (executing != CanvasUpdate::Layout)
        return;
    LayoutRebuilderStatics& statics = RebuilderStatics();
    // The four delegates are created together, so testing the first one answers for all of them.
    // Any new delegate has to be created inside this block too.
    if (!statics.s_CalculateHorizontal)
    {
        statics.s_CalculateHorizontal = ComponentAction::Create(&LayoutRebuilder::CalculateHorizontal);
        statics.s_ControlHorizontal = ComponentAction::Create(&LayoutRebuilder::ControlHorizontal);
        statics.s_CalculateVertical = ComponentAction::Create(&LayoutRebuilder::CalculateVertical);
        statics.s_ControlVertical = ComponentAction::Create(&LayoutRebuilder::ControlVertical);
    }
    // Lists are fetched again in every pass: the vertical sizes may depend
    // on what the horizontal control pass has set.
    PerformLayoutCalculation(m_ToRebuild.Get(), statics.s_CalculateHorizontal.Get());
    // Widths are applied before any height is calculated. An element whose height follows from its
    // width, such as wrapped text narrowed from 300 to 200, would otherwise report the height for
    // the old width.
    PerformLayoutControl(m_ToRebuild.Get(), statics.s_ControlHorizontal.Get());
    PerformLayoutCalculation(m_ToRebuild.Get(), statics.s_CalculateVertical.Get());
    PerformLayoutControl(m_ToRebuild.Get(), statics.s_ControlVertical.Get());
}

void LayoutRebuilder::PerformLayoutControl(RectTransform* rect, ComponentAction* action)
{
    // Also ends the recursion for children that RectChild answered with null.
    if (!Exists(rect))
        return;
    PooledComponents components;
    GetComponentsOf<ILayoutController>(rect, components.Get());
    RemoveInactiveBehaviours(components.Get());
    const int32_t count = components->GetCount();
    // With no active controller the walk stops here, and the children are not visited either, even
    // if one of them has a controller.
    if (count == 0)
        return;
    // A self controller sizes its own rect transform before a group on the
    // same object places the children inside it.
    for (int32_t i = 0; i < count; ++i)
    {
        const ComponentRef controller = components->GetItem(i);
        if (managed::IsInstanceOf<ILayoutSelfController>(controller.Get()))
            action->Invoke(controller.Get());
    }
    // The second loop takes exactly the components the first one passed over, so each controller
    // in the list is invoked once per pass.
    for (int32_t i = 0; i < count; ++i)
    {
        const ComponentRef controller = components->GetItem(i);
        if (!managed::IsInstanceOf<ILayoutSelfController>(controller.Get()))
            action->Invoke(controller.Get());
    }
    // Children come after this rect's own controllers, since a child's controllers may work from
    // the size its parent has just given it.
    const int32_t childCount = rect->get_childCount();
    for (int32_t i = 0; i < childCount; ++i)
    {
        const Ref<Transform> child = rect->GetChild(i);
        PerformLayoutControl(RectChild(child), action);
    }
}

void LayoutRebuilder::PerformLayoutCalculation(RectTransform* rect, ComponentAction* action)
{
    if (!Exists(rect))
        return;
    PooledComponents components;
    // Each level of the recursion borrows a list of its own, so the walk through the children does
    // not overwrite the one filled here.
    GetComponentsOf<ILayoutElement>(rect, components.Get());
    RemoveInactiveBehaviours(components.Get());
    // Neither elements nor a group: not part of this layout (a group further
    // down is a root of its own).
    if (components->GetCount() == 0 && !Exists(rect->GetComponentByType(TypeObjectOf<ILayoutGroup>().Get()).Get()))
        return;
    const int32_t childCount = rect->get_childCount();
    // Children are calculated before this rect, the reverse of the control pass, because a group
    // derives its own sizes from those of its children.
    for (int32_t i = 0; i < childCount; ++i)
    {
        const Ref<Transform> child = rect->GetChild(i);
        PerformLayoutCalculation(RectChild(child), action);
    }
    const int32_t count = components->GetCount();
    for (int32_t i = 0; i < count; ++i)
        action->Invoke(components->GetItem(i).Get());
}

// One active behaviour is enough. An empty list gives false, and so does a list in which every
// behaviour is disabled.
bool LayoutRebuilder::HasActiveBehaviour(ComponentList* components)
{
    const int32_t count = components->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (IsActiveBehaviour(components->GetItem(i).Get()))
            return true;
    }
    return false;
}

// The list is scratch space from the caller. Its contents afterwards carry no meaning beyond the
// returned answer.
bool LayoutRebuilder::ValidController(RectTransform* layoutRoot, ComponentList* components)
{
    if (!Exists(layoutRoot))
        return false;
    GetComponentsOf<ILayoutController>(layoutRoot, components);
    return HasActiveBehaviour(components);
}

// Asks for ILayoutGroup rather than any controller: a parent that only sizes itself does not
// extend the layout to its children.
bool LayoutRebuilder::ValidLayoutGroup(RectTransform* parent, ComponentList* components)
{
    if (!Exists(parent))
        return false;
    GetComponentsOf<ILayoutGroup>(parent, components);
    return HasActiveBehaviour(components);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    // Callers may pass null, as SetDirty does when its transform is not a rect transform.
    if (!Exists(rect) || !Exists(rect->get_gameObject().Get()))
        return;
    // One list serves the whole climb and the final check, instead of one loan for each ancestor.
    PooledComponents components;
    Ref<RectTransform> layoutRoot(rect);
    Ref<RectTransform> parent = ParentRect(rect);
    while (Exists(parent.Get()) && Exists(parent->get_gameObject().Get()))
    {
        // Only an unbroken run of active groups counts. For a rect inside group B inside group A
        // under a plain parent, the root moves to B, then to A, and stops there. A plain rect
        // between B and A would leave B as the root.
        if (!ValidLayoutGroup(parent.Get(), components.Get()))
            break;
        layoutRoot = parent;
        parent = ParentRect(parent.Get());
    }
    // A plain rect transform with no controller of its own needs no rebuild.
    if (layoutRoot.Get() == rect && !ValidController(layoutRoot.Get(), components.Get()))
        return;
    MarkLayoutRootForRebuild(layoutRoot.Get());
}

void LayoutRebuilder::MarkLayoutRootForRebuild(RectTransform* controller)
{
    if (!Exists(controller))
        return;
    Ref<ObjectPool<LayoutRebuilder>> pool = RebuilderStatics().s_Rebuilders;
    Ref<LayoutRebuilder> rebuilder = pool->Get();
    rebuilder->Initialize(controller);
    // A registered rebuilder stays out of the pool until LayoutComplete. When registration is
    // refused nobody else will return it, so it goes back at once.
    if (!CanvasUpdateRegistry::TryRegisterForLayoutRebuild(rebuilder.Get()))
        pool->Release(rebuilder.Get());
}

void LayoutRebuilder::LayoutComplete()
{
    // The release clears this object and makes it available for another root, so nothing may touch
    // its members after this call.
    RebuilderStatics().s_Rebuilders->Release(this);
}

bool LayoutRebuilder::Equals(managed::Object* other)
{
    // The hash alone would let another root whose hash collides with a
    // queued one be refused, and its layout would wait a frame; the root
    // decides.
    Ref<LayoutRebuilder> request = managed::As<LayoutRebuilder>(other);
    // An object of another type leaves request null and compares unequal. Roots are compared by
    // identity, and since the hash derives from the root, equal requests also have equal hashes.
    return request && request->m_CachedHash == m_CachedHash && request->m_ToRebuild.Get() == m_ToRebuild.Get();
}

Ref<managed::String> LayoutRebuilder::ToString()
{
    // A cleared rebuilder has no root to ask, so it prints as "Layout rebuild request for null".
    Ref<managed::String> root = m_ToRebuild ? m_ToRebuild->ToString() : managed::String::Create("null");
    return managed::Strings::Concat(managed::String::Create("Layout rebuild request for ").Get(), root.Get());
}

// ---- LayoutElement ----

void LayoutElement::Describe(managed::ClassBuilder<LayoutElement>& d)
{
    using namespace managed;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "LayoutElement", kUIAssembly)
        .Implements<ILayoutElement>()
        .Implements<ILayoutIgnorer>()
        .Attribute<AddComponentMenu>("Layout/Layout Element");
    // The fields are private but marked for serialization, so the values set on a component are
    // stored with it. Their registered names are part of that stored form, and renaming one would
    // lose existing data.
    d.Field("m_IgnoreLayout", &LayoutElement::m_IgnoreLayout, kFieldPrivate).SerializeField();
    d.Field("m_MinWidth", &LayoutElement::m_MinWidth, kFieldPrivate).SerializeField();
    d.Field("m_MinHeight", &LayoutElement::m_MinHeight, kFieldPrivate).SerializeField();
    d.Field("m_PreferredWidth", &LayoutElement::m_PreferredWidth, kFieldPrivate).SerializeField();
    d.Field("m_PreferredHeight", &LayoutElement::m_PreferredHeight, kFieldPrivate).SerializeField();
    d.Field("m_FlexibleWidth", &LayoutElement::m_FlexibleWidth, kFieldPrivate).SerializeField();
    d.Field("m_FlexibleHeight", &LayoutElement::m_FlexibleHeight, kFieldPrivate).SerializeField();
    d.Field("m_LayoutPriority", &LayoutElement::m_LayoutPriority, kFieldPrivate).SerializeField();
    d.Property<&LayoutElement::get_ignoreLayout, &LayoutElement::set_ignoreLayout>("ignoreLayout");
    d.Method<&LayoutElement::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kMethodPublic | kMethodVirtual);
    d.Method<&LayoutElement::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kMethodPublic | kMethodVirtual);
    d.Property<&LayoutElement::get_minWidth, &LayoutElement::set_minWidth>("minWidth");
    d.Property<&LayoutElement::get_minHeight, &LayoutElement::set_minHeight>("minHeight");
    d.Property<&LayoutElement::get_preferredWidth, &LayoutElement::set_preferredWidth>("preferredWidth");
    d.Property<&LayoutElement::get_preferredHeight, &LayoutElement::set_preferredHeight>("preferredHeight");
    d.Property<&LayoutElement::get_flexibleWidth, &LayoutElement::set_flexibleWidth>("flexibleWidth");
    d.Property<&LayoutElement::get_flexibleHeight, &LayoutElement::set_flexibleHeight>("flexibleHeight");
    d.Property<&LayoutElement::get_layoutPriority, &LayoutElement::set_layoutPriority>("layoutPriority");
    d.Method<&LayoutElement::OnEnable>("OnEnable", kHook);
    d.Method<&LayoutElement::OnTransformParentChanged>("OnTransformParentChanged", kHook);
    d.Method<&LayoutElement::OnDisable>("OnDisable", kHook);
    d.Method<&LayoutElement::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kHook);
    d.Method<&LayoutElement::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", kHook);
    d.Method<&LayoutElement::SetDirty>("SetDirty", kMethodFamily);
}
MANAGED_CLASS_DEFINE(LayoutElement)

void LayoutElement::set_ignoreLayout(bool value)
{
    // The setters request a rebuild only when SetStruct reports a change, so assigning the same
    // value again costs nothing more.
    if (SetPropertyUtility::SetStruct(m_IgnoreLayout, value))
        SetDirty();
}

void LayoutElement::set_minWidth(float value)
{
    // A negative size is accepted and means no opinion: GetLayoutProperty passes over it and lets
    // another element on the same object decide.
    if (SetPropertyUtility::SetStruct(m_MinWidth, value))
        SetDirty();
}

void LayoutElement::set_minHeight(float value)
{
    if (SetPropertyUtility::SetStruct(m_MinHeight, value))
        SetDirty();
}

void LayoutElement::set_preferredWidth(float value)
{
    if (SetPropertyUtility::SetStruct(m_PreferredWidth, value))
        SetDirty();
}

void LayoutElement::set_preferredHeight(float value)
{
    if (SetPropertyUtility::SetStruct(m_PreferredHeight, value))
        SetDirty();
}

void LayoutElement::set_flexibleWidth(float value)
{
    if (SetPropertyUtility::SetStruct(m_FlexibleWidth, value))
        SetDirty();
}

void LayoutElement::set_flexibleHeight(float value)
{
    if (SetPropertyUtility::SetStruct(m_FlexibleHeight, value))
        SetDirty();
}

void LayoutElement::set_layoutPriority(int32_t value)
{
    // Priority sets no size itself but can change which element GetLayoutProperty picks, so it
    // needs a rebuild as much as a size does.
    if (SetPropertyUtility::SetStruct(m_LayoutPriority, value))
        SetDirty();
}

void LayoutElement::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

void LayoutElement::OnTransformParentChanged()
{
    // Runs once the new parent is in place, so the climb finds the groups the element has joined.
    SetDirty();
}

void LayoutElement::OnDisable()
{
    // The request is made before the base class handles the disabling.
    SetDirty();
    UIBehaviour::OnDisable();
}

void LayoutElement::OnDidApplyAnimationProperties()
{
    // Animation writes the fields without passing through the setters, so their change check never
    // sees it and the rebuild is requested here regardless.
    SetDirty();
}

void LayoutElement::OnBeforeTransformParentChanged()
{
    // Marks the layout being left while the old parent is still attached. Together with
    // OnTransformParentChanged, a move from one group to another updates both.
    SetDirty();
}

void LayoutElement::SetDirty()
{
    // An inactive element is left out of the layout passes, so its changes request nothing;
    // OnEnable makes the request once it is back.
    if (!IsActive())
        return;
    // The temporary references live until the call has returned, which keeps the raw pointer valid
    // for its duration.
    LayoutRebuilder::MarkLayoutForRebuild(managed::As<RectTransform>(get_transform().Get()).Get());
}

// ---- LayoutUtility ----

void LayoutUtility::Describe(managed::ClassBuilder<LayoutUtility>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Abstract and sealed together are how the managed type system expresses a static class.
    d.Name(kUINamespace, "LayoutUtility", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
    d.Method<&LayoutUtility::GetMinSize>("GetMinSize", kStatic).Params({"rect", "axis"});
    d.Method<&LayoutUtility::GetPreferredSize>("GetPreferredSize", kStatic).Params({"rect", "axis"});
    d.Method<&LayoutUtility::GetFlexibleSize>("GetFlexibleSize", kStatic).Params({"rect", "axis"});
    d.Method<&LayoutUtility::GetMinWidth>("GetMinWidth", kStatic).Params({"rect"});
    d.Method<&LayoutUtility::GetPreferredWidth>("GetPreferredWidth", kStatic).Params({"rect"});
    d.Method<&LayoutUtility::GetFlexibleWidth>("GetFlexibleWidth", kStatic).Params({"rect"});
    d.Method<&LayoutUtility::GetMinHeight>("GetMinHeight", kStatic).Params({"rect"});
    d.Method<&LayoutUtility::GetPreferredHeight>("GetPreferredHeight", kStatic).Params({"rect"});
    d.Method<&LayoutUtility::GetFlexibleHeight>("GetFlexibleHeight", kStatic).Params({"rect"});
    // The cast selects the overload without the source parameter; the one that also reports the
    // source is not registered here.
    d.Method<static_cast<float (*)(RectTransform*, LayoutProperty*, float)>(&LayoutUtility::GetLayoutProperty)>("GetLayoutProperty", kStatic)
        .Params({"rect", "property", "defaultValue"});
}
MANAGED_CLASS_DEFINE(LayoutUtility)

void LayoutUtilityStatics::Describe(managed::ClassBuilder<LayoutUtilityStatics>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kFieldPrivate | kFieldStatic;
    d.Name(kUINamespace, "LayoutUtility/Statics", kUIAssembly);
    d.Field("s_MinWidth", &LayoutUtilityStatics::s_MinWidth, kStatic);
    d.Field("s_PreferredWidth", &LayoutUtilityStatics::s_PreferredWidth, kStatic);
    d.Field("s_FlexibleWidth", &LayoutUtilityStatics::s_FlexibleWidth, kStatic);
    d.Field("s_MinHeight", &LayoutUtilityStatics::s_MinHeight, kStatic);
    d.Field("s_PreferredHeight", &LayoutUtilityStatics::s_PreferredHeight, kStatic);
    d.Field("s_FlexibleHeight", &LayoutUtilityStatics::s_FlexibleHeight, kStatic);
}
MANAGED_CLASS_DEFINE(LayoutUtilityStatics)

namespace
{
// Plain functions over the interface getters, one for each size, so that GetLayoutProperty can
// hold the selection rules once and take the size to read as a delegate.
float MinWidthOf(ILayoutElement* e)
{
    return e->get_minWidth();
}
float PreferredWidthOf(ILayoutElement* e)
{
    return e->get_preferredWidth();
}
float FlexibleWidthOf(ILayoutElement* e)
{
    return e->get_flexibleWidth();
}
float MinHeightOf(ILayoutElement* e)
{
    return e->get_minHeight();
}
float PreferredHeightOf(ILayoutElement* e)
{
    return e->get_preferredHeight();
}
float FlexibleHeightOf(ILayoutElement* e)
{
    return e->get_flexibleHeight();
}

LayoutUtilityStatics& UtilityStatics()
{
    return *managed::GetStatics<LayoutUtilityStatics>();
}
} // namespace

void LayoutUtilityStatics::Initialize()
{
    // Built once with the statics, so a size query allocates no delegate. Each field has to be
    // paired with the getter of the same axis, since both have the same signature and a mix-up
    // would compile.
    s_MinWidth = LayoutUtility::LayoutProperty::Create(&MinWidthOf);
    s_PreferredWidth = LayoutUtility::LayoutProperty::Create(&PreferredWidthOf);
    s_FlexibleWidth = LayoutUtility::LayoutProperty::Create(&FlexibleWidthOf);
    s_MinHeight = LayoutUtility::LayoutProperty::Create(&MinHeightOf);
    s_PreferredHeight = LayoutUtility::LayoutProperty::Create(&PreferredHeightOf);
    s_FlexibleHeight = LayoutUtility::LayoutProperty::Create(&FlexibleHeightOf);
}

float LayoutUtility::GetMinSize(RectTransform* rect, int32_t axis)
{
    // Axis 0 is the width; any other value, not just 1, is taken as the height.
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}

float LayoutUtility::GetPreferredSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

float LayoutUtility::GetMinWidth(RectTransform* rect)
{
    return GetLayoutProperty(rect, UtilityStatics().s_MinWidth.Get(), 0.0f);
}

float LayoutUtility::GetPreferredWidth(RectTransform* rect)
{
    LayoutUtilityStatics& statics = UtilityStatics();
    const float minimum = GetLayoutProperty(rect, statics.s_MinWidth.Get(), 0.0f);
    const float preferred = GetLayoutProperty(rect, statics.s_PreferredWidth.Get(), 0.0f);
    // The preferred size never falls below the minimum: a minimum of 100 with a preferred 60 gives
    // 100. The two are looked up separately and may come from different components.
    return preferred > minimum ? preferred : minimum;
}

float LayoutUtility::GetFlexibleWidth(RectTransform* rect)
{
    // Taken as found; unlike the preferred size, it is not raised to the minimum.
    return GetLayoutProperty(rect, UtilityStatics().s_FlexibleWidth.Get(), 0.0f);
}

float LayoutUtility::GetMinHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, UtilityStatics().s_MinHeight.Get(), 0.0f);
}

float LayoutUtility::GetPreferredHeight(RectTransform* rect)
{
    LayoutUtilityStatics& statics = UtilityStatics();
    const float minimum = GetLayoutProperty(rect, statics.s_MinHeight.Get(), 0.0f);
    const float preferred = GetLayoutProperty(rect, statics.s_PreferredHeight.Get(), 0.0f);
    return preferred > minimum ? preferred : minimum;
}

float LayoutUtility::GetFlexibleHeight(RectTransform* rect)
{
    return GetLayoutProperty(rect, UtilityStatics().s_FlexibleHeight.Get(), 0.0f);
}

float LayoutUtility::GetLayoutProperty(RectTransform* rect, LayoutProperty* property, float defaultValue)
{
    // Receives the winning element for callers that want only the value.
    Ref<ILayoutElement> source;
    return GetLayoutProperty(rect, property, defaultValue, source);
}

float LayoutUtility::GetLayoutProperty(RectTransform* rect, LayoutProperty* property, float defaultValue, Ref<ILayoutElement>& source)
{
    // Cleared first, so the caller never sees an element from an earlier query. It stays null when
    // no element supplies the result.
    source = nullptr;
    // A missing rect gives 0, not defaultValue.
    if (!Exists(rect))
        return 0.0f;
    float best = defaultValue;
    // Starting at the lowest value lets the first usable element with a higher priority replace
    // the default, even when its value is smaller than the default.
    int32_t bestPriority = INT32_MIN;
    PooledComponents components;
    GetComponentsOf<ILayoutElement>(rect, components.Get());
    const int32_t count = components->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // The raw pointer is good for the iteration because the borrowed list still holds the
        // component.
        Component* component = components->GetItem(i).Get();
        Behaviour* behaviour = BehaviourOf(component);
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        Ref<ILayoutElement> element = managed::Cast<ILayoutElement>(component);
        const int32_t priority = element->get_layoutPriority();
        // A lower priority cannot win any more, so its property is not even read.
        if (priority < bestPriority)
            continue;
        const float value = property->Invoke(element.Get());
        // Skipped before bestPriority changes, so a negative value does not shut out lower
        // priorities. With 50 at priority 1, then -1 at priority 2, then 80 at priority 1, the
        // result is 80.
        if (value < 0.0f)
            continue;
        // A higher priority wins whatever its value: 10 at priority 3 replaces 80 at priority 1.
        if (priority > bestPriority)
        {
            best = value;
            bestPriority = priority;
            source = element;
        }
        else if (value > best)
        {
            // At equal priority the larger value wins. An exact tie keeps the earlier element, so
            // the source then depends on the component order.
            best = value;
            source = element;
        }
    }
    return best;
}
} // namespace VeltoEngine::UI
