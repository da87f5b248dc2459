/*
 * Implements the base of the engine's managed objects, each a shell around the address of a native
 * object. Most members pass straight to an internal call, while identity is settled here from the
 * cached address. A shell whose address is null counts as equal to null, and its instance ID is 0.
 * Instantiate checks its source, asks the engine for a placed clone, then confirms that the clone
 * still exists before returning it.
 */
#include "ScriptingApi/Core/Object.h"

#include <cstring>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/VeltoException.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

InternalCallSlot<void(managed::Object*, float)> s_ObjectDestroy("VeltoEngine.Object::Destroy(VeltoEngine.Object,System.Single)");
InternalCallSlot<void(managed::Object*, bool)> s_ObjectDestroyImmediate(
    "VeltoEngine.Object::DestroyImmediate(VeltoEngine.Object,System.Boolean)");
// The System.Type argument travels as a plain managed object, and the result as an untyped array
// that callers have to cast.
InternalCallSlot<Ref<managed::ArrayBase>(managed::Object*)> s_ObjectFindObjectsOfType("VeltoEngine.Object::FindObjectsOfType(System.Type)");
InternalCallSlot<void(managed::Object*)> s_ObjectDontDestroyOnLoad("VeltoEngine.Object::DontDestroyOnLoad(VeltoEngine.Object)");
InternalCallSlot<void(managed::Object*, HideFlags)> s_ObjectSetHideFlags("VeltoEngine.Object::set_hideFlags(VeltoEngine.HideFlags)");
// Takes no object: the offset is the same for every native object, which is why GetInstanceID can
// ask once and keep the answer.
InternalCallSlot<int32_t()> s_ObjectGetOffsetOfInstanceID("VeltoEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()");
InternalCallSlot<Ref<managed::Object>(managed::Object*)> s_ObjectCloneSingle("VeltoEngine.Object::Internal_CloneSingle(VeltoEngine.Object)");
// The two `&` parameters in the signature are by-reference, hence the pointers in the C++ type.
InternalCallSlot<Ref<managed::Object>(managed::Object*, Vector3*, Quaternion*)> s_ObjectInstantiateSingle(
    "VeltoEngine.Object::Internal_InstantiateSingle_Injected(VeltoEngine.Object,VeltoEngine.Vector3&,VeltoEngine.Quaternion&)");
InternalCallSlot<Ref<managed::String>(managed::Object*)> s_ObjectToString("VeltoEngine.Object::ToString(VeltoEngine.Object)");
InternalCallSlot<Ref<managed::String>(managed::Object*)> s_ObjectGetName("VeltoEngine.Object::GetName(VeltoEngine.Object)");
InternalCallSlot<void(managed::Object*, managed::String*)> s_ObjectSetName("VeltoEngine.Object::SetName(VeltoEngine.Object,System.String)");
InternalCallSlot<Ref<managed::Object>(int32_t)> s_ObjectFindObjectFromInstanceID(
    "VeltoEngine.Object::FindObjectFromInstanceID(System.Int32)");

// The engine sets a shell's address from another thread only while binding
// it; readers here run on the main thread.
void* ReadCachedAddress(const Object* object)
{
    return object->GetCachedPtr();
}
} // namespace

void Object::Describe(managed::ClassBuilder<Object>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Object", "VeltoEngine.CoreModule.dll").Serializable();
    // Described as a native field because it holds a raw engine address, not a managed reference.
    d.NativeField("m_CachedPtr", &Object::m_CachedPtr, kFieldPrivate);
    d.StaticField("s_InstanceIdOffset", &ObjectStatics::s_InstanceIdOffset, kFieldPrivate);
    d.Method<&Object::GetInstanceID>("GetInstanceID");
    d.Method<&Object::Equals>("Equals", kMethodPublic | kMethodVirtual).Params({"other"});
    d.Method<&Object::ToString>("ToString", kMethodPublic | kMethodVirtual);
    d.Method<&Object::GetCachedPtr>("GetCachedPtr", kMethodPrivate);
    d.Method<&Object::CompareBaseObjects>("CompareBaseObjects", kMethodPrivate | kMethodStatic).Params({"lhs", "rhs"});
    d.Method<&Object::IsNativeObjectAlive>("IsNativeObjectAlive", kMethodPrivate | kMethodStatic).Params({"o"});
    d.Method<&Object::op_Implicit>("op_Implicit", kMethodPublic | kMethodStatic).Params({"exists"});
    d.Method<&Object::op_Equality>("op_Equality", kMethodPublic | kMethodStatic).Params({"x", "y"});
    d.Method<&Object::op_Inequality>("op_Inequality", kMethodPublic | kMethodStatic).Params({"x", "y"});
    d.Method<&Object::get_name>("get_name");
    d.Method<&Object::set_name>("set_name").Params({"value"});
    d.Method<&Object::set_hideFlags>("set_hideFlags").Params({"value"});
    d.Method<&Object::Destroy>("Destroy", kMethodPublic | kMethodStatic).Params({"obj", "t"});
    // Managed code sees two overloads named Destroy. The C++ functions have different names, so
    // each can be named here without a cast; the DestroyImmediate pair works the same way.
    d.Method<&Object::DestroyWithoutDelay>("Destroy", kMethodPublic | kMethodStatic).Params({"obj"});
    d.Method<&Object::DestroyImmediate>("DestroyImmediate", kMethodPublic | kMethodStatic).Params({"obj", "allowDestroyingAssets"});
    d.Method<&Object::DestroyImmediateNoAssets>("DestroyImmediate", kMethodPublic | kMethodStatic).Params({"obj"});
    d.Method<&Object::DontDestroyOnLoad>("DontDestroyOnLoad", kMethodPublic | kMethodStatic).Params({"target"});
    // The written-out signature selects one C++ overload of FindObjectsOfType; Instantiate below
    // does likewise.
    d.Method<Ref<managed::ArrayBase>(managed::Type*), &Object::FindObjectsOfType>("FindObjectsOfType", kMethodPublic | kMethodStatic).Params({"type"});
    d.Method<&Object::FindObjectFromInstanceID>("FindObjectFromInstanceID", kMethodAssembly | kMethodStatic).Params({"instanceID"});
    d.Method<&Object::Internal_CloneSingle>("Internal_CloneSingle", kMethodPrivate | kMethodStatic).Params({"data"});
    d.Method<&Object::Internal_InstantiateSingle>("Internal_InstantiateSingle", kMethodPrivate | kMethodStatic).Params({"data", "pos", "rot"});
    d.Method<&Object::CheckNullArgument>("CheckNullArgument", kMethodPrivate | kMethodStatic).Params({"arg", "message"});
    d.Method<Ref<Object>(Object*, Vector3, Quaternion), &Object::Instantiate>("Instantiate", kMethodPublic | kMethodStatic)
        .Params({"original", "position", "rotation"});
}
MANAGED_CLASS_DEFINE(Object)

void ObjectStatics::Describe(managed::ClassBuilder<ObjectStatics>& d)
{
    d.Name("VeltoEngine", "Object/Statics", "VeltoEngine.CoreModule.dll");
    d.Field("s_InstanceIdOffset", &ObjectStatics::s_InstanceIdOffset, managed::kFieldPrivate | managed::kFieldStatic);
}
MANAGED_CLASS_DEFINE(ObjectStatics)

int32_t Object::GetInstanceID()
{
    // Without a native object there is no memory to read, so the answer is 0 and the offset is not
    // asked for.
    const void* address = ReadCachedAddress(this);
    if (address == nullptr)
        return 0;
    ObjectStatics* statics = managed::GetStatics<ObjectStatics>();
    // -1 marks an offset not yet fetched. The first call on a live object stores it in the shared
    // statics, and later calls skip the engine.
    if (statics->s_InstanceIdOffset == -1)
        statics->s_InstanceIdOffset = s_ObjectGetOffsetOfInstanceID();
    int32_t id;
    // Reads the ID directly from the native object's memory. With an offset of 8, for example, it
    // copies bytes 8 to 11. memcpy avoids any alignment or aliasing assumption about that address.
    std::memcpy(&id, static_cast<const char*>(address) + statics->s_InstanceIdOffset, sizeof(id));
    return id;
}

bool Object::Equals(managed::Object* other)
{
    Ref<Object> asObject = managed::As<Object>(other);
    // The cast gives null both for a null argument and for an object of another type. Only the
    // second is rejected here; a real null goes on to the comparison, so a destroyed object's
    // Equals(null) returns true.
    if (!asObject && other != nullptr)
        return false;
    return CompareBaseObjects(this, asObject.Get());
}

Ref<managed::String> Object::ToString()
{
    return s_ObjectToString(this);
}

// Equality in which null and a shell without a native object are the same. The null cases must
// come first, because the final line compares only references: two different destroyed shells are
// each equal to null but not to each other.
bool Object::CompareBaseObjects(Object* lhs, Object* rhs)
{
    if (lhs == nullptr && rhs == nullptr)
        return true;
    // Exactly one side is null from here on, so the liveness test gets a non-null object. A live
    // lhs gives false, a destroyed one true.
    if (rhs == nullptr)
        return !IsNativeObjectAlive(lhs);
    if (lhs == nullptr)
        return !IsNativeObjectAlive(rhs);
    return lhs == rhs;
}

bool Object::IsNativeObjectAlive(Object* object)
{
    // Null is an error here rather than "not alive"; callers have to rule it out first, as
    // CompareBaseObjects does.
    if (object == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    return ReadCachedAddress(object) != nullptr;
}

Ref<managed::String> Object::get_name()
{
    return s_ObjectGetName(this);
}

void Object::set_name(managed::String* value)
{
    s_ObjectSetName(this, value);
}

void Object::set_hideFlags(HideFlags value)
{
    s_ObjectSetHideFlags(this, value);
}

// The delay goes to the engine unchanged, and nothing is checked or cleared on this side. The
// shell counts as destroyed only once its cached address is null.
void Object::Destroy(Object* object, float delay)
{
    s_ObjectDestroy(object, delay);
}

void Object::DestroyImmediate(Object* object, bool allowDestroyingAssets)
{
    s_ObjectDestroyImmediate(object, allowDestroyingAssets);
}

void Object::DontDestroyOnLoad(Object* target)
{
    s_ObjectDontDestroyOnLoad(target);
}

Ref<managed::ArrayBase> Object::FindObjectsOfType(managed::Type* type)
{
    return s_ObjectFindObjectsOfType(type);
}

Ref<Object> Object::FindObjectFromInstanceID(int32_t instanceID)
{
    // The internal call returns a plain managed object, so it is narrowed to Object here; a null
    // result stays null.
    return managed::As<Object>(s_ObjectFindObjectFromInstanceID(instanceID).Get());
}

// Clones without a placement; Internal_InstantiateSingle is the counterpart that takes a position
// and rotation.
Ref<Object> Object::Internal_CloneSingle(Object* data)
{
    return managed::As<Object>(s_ObjectCloneSingle(data).Get());
}

Ref<Object> Object::Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation)
{
    // The engine call takes both values by address, so they are passed from locals that outlive
    // the call.
    Vector3 positionCopy = position;
    Quaternion rotationCopy = rotation;
    return managed::As<Object>(s_ObjectInstantiateSingle(data, &positionCopy, &rotationCopy).Get());
}

// Tests the reference only. A destroyed shell is not null in this sense and passes, unlike in
// CompareBaseObjects.
void Object::CheckNullArgument(managed::Object* argument, managed::String* message)
{
    if (argument == nullptr)
        managed::Raise(Ref<managed::Exception>(managed::New<managed::ArgumentException>(message)));
}

void Object::CheckInstantiateSource(managed::Object* source)
{
    // The temporary string lives until the end of this statement, so the raw pointer stays valid
    // throughout the check.
    CheckNullArgument(source, managed::String::Create("The object to instantiate is null.").Get());
}

// Refuses arrays whose elements are values, which cannot be object references: an int32 array
// raises InvalidCastException, while a Mesh array passes. The array is dereferenced at once, so it
// must not be null. castTo is used only to report the type that was wanted.
void Object::CheckObjectArray(managed::ArrayBase* objects, const managed::Class* castTo)
{
    if (objects->GetElementClass()->IsValueType())
        managed::RaiseInvalidCastException(objects->GetClass(), castTo);
}

void Object::RaiseCloneMissing()
{
    RaiseVeltoException("The clone does not exist: it was not made, or it was destroyed while it was being made.");
}

// The checks run in order: null source, then unsuitable type, both before the engine is called, so
// a refused request creates nothing.
Ref<Object> Object::Instantiate(Object* source, Vector3 position, Quaternion rotation)
{
    CheckInstantiateSource(source);
    // A position and a rotation mean nothing to an object with no place in space.
    if (managed::IsInstanceOf<ScriptableObject>(source))
        managed::RaiseArgumentException("A ScriptableObject has no position or rotation: instantiate it without them.");
    Ref<Object> clone = Internal_InstantiateSingle(source, position, rotation);
    // Covers both a clone that was never returned and one whose shell came back but whose native
    // object is already gone. A plain null test would miss the second case.
    if (!op_Implicit(clone.Get()))
        RaiseCloneMissing();
    return clone;
}
} // namespace VeltoEngine

// Written outside VeltoEngine because it specializes a template of the managed namespace. An enum
// has no members to hold a Describe of its own, so ClassOf supplies it.
void managed::ClassOf<VeltoEngine::HideFlags>::Describe(ClassBuilder<VeltoEngine::HideFlags>& d)
{
    d.Name("VeltoEngine", "HideFlags", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::HideFlags)
