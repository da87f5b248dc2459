/*
 * Registers the two GUI classes with the managed runtime and answers hit tests by asking the
 * engine. Both public HitTest overloads reduce their input to a Vector2 on the stack and lend its
 * address to HitTest_Injected, the one place that calls the engine and types the answer.
 */
#include "ScriptingApi/Core/GUILayer.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
managed::InternalCallSlot<managed::Ref<managed::Object>(managed::Object*, Vector2*)>
    s_GUILayerHitTestCall("VeltoEngine.GUILayer::HitTest_Injected(VeltoEngine.Vector2&)");
} // namespace

void GUIElement::Describe(managed::ClassBuilder<GUIElement>& d)
{
    d.Name("VeltoEngine", "GUIElement", kCoreModuleAssembly);
}
MANAGED_CLASS_DEFINE(GUIElement)

void GUILayer::Describe(managed::ClassBuilder<GUILayer>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUILayer", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&GUILayer::Construct>(".ctor", kMethodPublic);
    d.Method<managed::Ref<GUIElement>(Vector3), &GUILayer::HitTest>("HitTest").Params({"screenPosition"});
    d.Method<managed::Ref<GUIElement>(float, float), &GUILayer::HitTest>("HitTest").Params({"x", "y"});
}
MANAGED_CLASS_DEFINE(GUILayer)

managed::Ref<GUIElement> GUILayer::HitTest(Vector3 screenPosition)
{
    Vector2 position(screenPosition.x, screenPosition.y);
    return HitTest_Injected(&position);
}

managed::Ref<GUIElement> GUILayer::HitTest(float x, float y)
{
    Vector2 position(x, y);
    return HitTest_Injected(&position);
}

managed::Ref<GUIElement> GUILayer::HitTest_Injected(Vector2* screenPosition)
{
    // The call answers a plain Object; As narrows it and gives null when it is no GUIElement. The
    // temporary Ref lasts until the statement ends, so the object stays held during the
    // conversion.
    return managed::As<GUIElement>(s_GUILayerHitTestCall(this, screenPosition).Get());
}
} // namespace VeltoEngine
