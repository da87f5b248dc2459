/*
 * Serves the managed base object's calls: destroying, cloning, finding, naming and describing.
 * Strict calls resolve their argument to a native object or raise, while the lenient ones map a
 * missing argument to none and go on. Native results return as shells, fetched or created on
 * demand.
 */
#include "Runtime/BaseClasses/Scripting/Object.bindings.h"

#include <cstddef>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BindingSupport/ScriptingObjectLifetime.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Persistent/CloneObject.h"

namespace
{
// Managed code reads the id straight from native memory at this offset: it
// follows the virtual-table pointer of every engine object.
constexpr int32_t kInstanceIDOffset = 8;

// The lenient counterpart of ScriptingObjectToNativeOrThrow: a null reference gives null and
// raises nothing.
Object* NativeOrNone(ScriptingObjectPtr object)
{
    return object != nullptr ? GetCachedNativePointer(object) : nullptr;
}
} // namespace

void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    // Passes the instance id, not a native pointer, so this call never resolves the object itself;
    // a null reference becomes kInstanceIDNone.
    DestroyObjectFromScript(object != nullptr ? GetInstanceIDFromScriptingObject(object) : kInstanceIDNone, delay);
}

void Object_DestroyImmediate(ScriptingObjectPtr object, bool)
{
    DestroyObjectImmediateFromScript(NativeOrNone(object));
}

ScriptingArrayRef Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfTypeFromScript(type, kFindObjectsInLoadedScenes);
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    Object* native = ScriptingObjectToNativeOrThrow(&target);
    // The target is checked first, so a bad one raises even when there is no scene manager; a good
    // one is then left as it is.
    if (RuntimeSceneManager* sceneManager = GetSceneManagerPtr())
        sceneManager->DontDestroyOnLoad(*native);
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    ScriptingObjectToNativeOrThrow(&self)->SetHideFlags(static_cast<HideFlags>(flags));
}

int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return kInstanceIDOffset;
}

ScriptingObjectRef Object_Internal_CloneSingle(ScriptingObjectPtr data)
{
    Object* clone = CloneObject(*ScriptingObjectToNativeOrThrow(&data));
    // Cloning can yield nothing, which managed code sees as null.
    return clone != nullptr ? GetOrCreateScriptingWrapper(clone) : nullptr;
}

ScriptingObjectRef Object_Internal_InstantiateSingle_Injected(ScriptingObjectPtr data, const Vector3f* position, const Quaternionf* rotation)
{
    Object* clone = InstantiateObject(*ScriptingObjectToNativeOrThrow(&data), position, rotation);
    return clone != nullptr ? GetOrCreateScriptingWrapper(clone) : nullptr;
}

ScriptingStringRef Object_ToString(ScriptingObjectPtr object)
{
    return NewScriptingStringFromUTF8(GetObjectDescription(NativeOrNone(object)).c_str());
}

ScriptingStringRef Object_GetName(ScriptingObjectPtr object)
{
    return NewScriptingStringFromUTF8(ScriptingObjectToNativeOrThrow(&object)->GetName());
}

void Object_SetName(ScriptingObjectPtr object, ScriptingStringPtr name)
{
    Object* native = ScriptingObjectToNativeOrThrow(&object);
    // A null name is stored as an empty one. The converted temporary lives until SetName returns.
    native->SetName(name != nullptr ? ScriptingStringToString(name).c_str() : "");
}

ScriptingObjectRef Object_FindObjectFromInstanceID(int32_t instanceID)
{
    // An id that resolves to no object gives null, not an exception.
    Object* object = PPtrBase::ResolveCopy(instanceID);
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}
