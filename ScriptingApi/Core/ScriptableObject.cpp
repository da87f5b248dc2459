#include "ScriptingApi/Core/ScriptableObject.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

InternalCallSlot<void(managed::Object*)>
    s_ScriptableObjectCreateScriptableObject("VeltoEngine.ScriptableObject::CreateScriptableObject(VeltoEngine.ScriptableObject)");
InternalCallSlot<Ref<managed::Object>(managed::Object*)>
    s_ScriptableObjectCreateInstanceFromType("VeltoEngine.ScriptableObject::CreateScriptableObjectInstanceFromType(System.Type)");
} // namespace

void ScriptableObject::Describe(managed::ClassBuilder<ScriptableObject>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ScriptableObject", "VeltoEngine.CoreModule.dll").Serializable();
    d.Method<&ScriptableObject::Construct>(".ctor", kMethodPublic);
    d.Method<Ref<ScriptableObject>(managed::Type*), &ScriptableObject::CreateInstance>("CreateInstance", kMethodPublic | kMethodStatic).Params({"type"});
}
MANAGED_CLASS_DEFINE(ScriptableObject)

void ScriptableObject::Construct()
{
    s_ScriptableObjectCreateScriptableObject(this);
}

Ref<ScriptableObject> ScriptableObject::CreateInstance(managed::Type* type)
{
    return managed::As<ScriptableObject>(s_ScriptableObjectCreateInstanceFromType(type).Get());
}
} // namespace VeltoEngine
