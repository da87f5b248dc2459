/*
 * Keeps a map from canvas to the set of graphics drawn in it, held by one lazily made instance.
 * Registering creates a canvas's set on demand, unregistering drops the set once it is empty, and
 * lookups hand out the live set or a shared empty one. The statics must be initialised before a
 * lookup can fall back to that empty set.
 */
#include "ScriptingApi/UI/GraphicRegistry.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
namespace
{
GraphicRegistryStatics& RegistryOfGraphicsStatics()
{
    return *managed::GetStatics<GraphicRegistryStatics>();
}

// Uses the engine object's conversion to bool, which is false for a destroyed object as well as
// for null.
bool IsLiveCanvas(Canvas* canvas)
{
    return VeltoEngine::Object::op_Implicit(canvas);
}
} // namespace

void GraphicRegistry::Describe(managed::ClassBuilder<GraphicRegistry>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kUINamespace, "GraphicRegistry", kUIAssembly);
    d.StaticField("s_Instance", &GraphicRegistryStatics::s_Instance, kFieldPrivate);
    d.StaticField("s_EmptyGraphicList", &GraphicRegistryStatics::s_EmptyGraphicList, kFieldPrivate | kFieldInitOnly);
    d.Field("m_Graphics", &GraphicRegistry::m_Graphics, kFieldPrivate | kFieldInitOnly);
    d.Property<&GraphicRegistry::get_instance>("instance");
    d.Method<&GraphicRegistry::RegisterGraphicForCanvas>("RegisterGraphicForCanvas", kStatic).Params({"c", "graphic"});
    d.Method<&GraphicRegistry::UnregisterGraphicForCanvas>("UnregisterGraphicForCanvas", kStatic).Params({"c", "graphic"});
    d.Method<&GraphicRegistry::GetGraphicsForCanvas>("GetGraphicsForCanvas", kStatic).Params({"canvas"});
}
MANAGED_CLASS_DEFINE(GraphicRegistry)

void GraphicRegistryStatics::Describe(managed::ClassBuilder<GraphicRegistryStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "GraphicRegistry/Statics", kUIAssembly);
    d.Field("s_Instance", &GraphicRegistryStatics::s_Instance, kFieldPrivate | kFieldStatic);
    d.Field("s_EmptyGraphicList", &GraphicRegistryStatics::s_EmptyGraphicList, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(GraphicRegistryStatics)

void GraphicRegistryStatics::Initialize()
{
    // Made once, so lookups without a match allocate nothing.
    s_EmptyGraphicList = managed::New<GraphicRegistry::GraphicSet>();
}

GraphicRegistry::GraphicRegistry() : m_Graphics(managed::New<GraphicMap>())
{
}

managed::Ref<GraphicRegistry> GraphicRegistry::get_instance()
{
    GraphicRegistryStatics& statics = RegistryOfGraphicsStatics();
    // The check has no lock, which fits the main-thread rule of the class.
    if (!statics.s_Instance)
        statics.s_Instance = managed::New<GraphicRegistry>();
    return statics.s_Instance;
}

void GraphicRegistry::RegisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    if (!IsLiveCanvas(c))
        return;
    GraphicMap& graphics = *get_instance()->m_Graphics;
    const managed::Ref<Canvas> key(c);
    managed::Ref<GraphicSet> set;
    if (graphics.TryGetValue(key, set))
    {
        // Registering the same graphic again changes nothing, so repeated life-cycle calls are
        // harmless. The plain Add further down can skip that check because its set is new.
        set->AddUnique(managed::Ref<Graphic>(graphic));
        return;
    }
    set = managed::New<GraphicSet>();
    set->Add(managed::Ref<Graphic>(graphic));
    graphics.Add(key, set);
}

void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    if (!IsLiveCanvas(c))
        return;
    GraphicMap& graphics = *get_instance()->m_Graphics;
    const managed::Ref<Canvas> key(c);
    managed::Ref<GraphicSet> set;
    if (!graphics.TryGetValue(key, set))
        return;
    set->Remove(managed::Ref<Graphic>(graphic));
    // Removing the emptied set also releases the map's reference to the canvas; a later
    // registration builds a new set.
    if (set->get_Count() == 0)
        graphics.Remove(key);
}

managed::Ref<GraphicRegistry::GraphicSet> GraphicRegistry::GetGraphicsForCanvas(Canvas* canvas)
{
    managed::Ref<GraphicSet> set;
    // Tests for null only, unlike the two methods above, so a lookup does not depend on the canvas
    // still being live.
    if (canvas != nullptr && get_instance()->m_Graphics->TryGetValue(managed::Ref<Canvas>(canvas), set))
        return set;
    // Returning an empty set rather than null lets callers read the count directly.
    return RegistryOfGraphicsStatics().s_EmptyGraphicList;
}
} // namespace VeltoEngine::UI
