#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Type.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/ValueTypes.h"

namespace VeltoEngine
{
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61,
};

// The managed shell of an engine object: it holds the native object's
// address and nothing else; every state lives in the engine. A shell whose
// native object is gone compares equal to null (the engine null test), while
// a plain reference test still sees an object.
class Object : public managed::Object
{
    MANAGED_CLASS(Object, managed::Object)

public:
    // 0 for a missing native object; otherwise read straight from native
    // memory at the offset the engine gave once.
    int32_t GetInstanceID();
    bool Equals(managed::Object* other) override;
    managed::Ref<managed::String> ToString() override;
    void* GetCachedPtr() const { return m_CachedPtr; }

    static bool CompareBaseObjects(Object* lhs, Object* rhs);
    // `object` must not be a null reference.
    static bool IsNativeObjectAlive(Object* object);
    static bool op_Implicit(Object* exists) { return !CompareBaseObjects(exists, nullptr); }
    static bool op_Equality(Object* x, Object* y) { return CompareBaseObjects(x, y); }
    static bool op_Inequality(Object* x, Object* y) { return !CompareBaseObjects(x, y); }

    managed::Ref<managed::String> get_name();
    void set_name(managed::String* value);
    void set_hideFlags(HideFlags value);

    static void Destroy(Object* object, float delay);
    static void DestroyWithoutDelay(Object* object) { Destroy(object, 0.0f); }
    static void DestroyImmediate(Object* object, bool allowDestroyingAssets);
    static void DestroyImmediateNoAssets(Object* object) { DestroyImmediate(object, false); }
    static void DontDestroyOnLoad(Object* target);
    // An array whose element class is the type's class.
    static managed::Ref<managed::ArrayBase> FindObjectsOfType(managed::Type* type);
    static managed::Ref<Object> FindObjectFromInstanceID(int32_t instanceID);
    static managed::Ref<Object> Internal_CloneSingle(Object* data);
    static managed::Ref<Object> Internal_InstantiateSingle(Object* data, Vector3 position, Quaternion rotation);

    // System.ArgumentException with the message for a null reference (a
    // shell whose native object is gone passes).
    static void CheckNullArgument(managed::Object* argument, managed::String* message);
    static managed::Ref<Object> Instantiate(Object* source, Vector3 position, Quaternion rotation);
    template <class T> static managed::Ref<T> Instantiate(T* source);
    template <class T> static managed::Ref<T> Instantiate(T* source, Vector3 position, Quaternion rotation);
    template <class T> static managed::Ref<ArrayOf<T>> FindObjectsOfType();
    // A new T array of the same length, each object cast to T (nulls kept);
    // null for null.
    template <class T> static managed::Ref<ArrayOf<T>> CastObjectArray(managed::ArrayBase* objects);

private:
    void* m_CachedPtr = nullptr;

    static void CheckInstantiateSource(managed::Object* source);
    [[noreturn]] static void RaiseCloneMissing();
    // System.InvalidCastException to T[] when the array holds values, not
    // objects.
    static void CheckObjectArray(managed::ArrayBase* objects, const managed::Class* castTo);
};

// The engine reads and writes m_CachedPtr 16 bytes into the shell: it is the
// only field after the object header.
static_assert(sizeof(Object) == 24, "VeltoEngine.Object holds m_CachedPtr alone, right after the 16-byte header");

template <class T> managed::Ref<T> Object::Instantiate(T* source)
{
    CheckInstantiateSource(source);
    managed::Ref<Object> clone = Internal_CloneSingle(source);
    managed::Ref<T> typed = ResultCast<T>(clone);
    if (!op_Implicit(clone.Get()))
        RaiseCloneMissing();
    return typed;
}

template <class T> managed::Ref<T> Object::Instantiate(T* source, Vector3 position, Quaternion rotation)
{
    // Through the base so that the non-generic member is the one called.
    return ResultCast<T>(Instantiate(static_cast<Object*>(source), position, rotation));
}

template <class T> managed::Ref<ArrayOf<T>> Object::FindObjectsOfType()
{
    managed::Ref<managed::ArrayBase> found = FindObjectsOfType(TypeObjectOf<T>().Get());
    return CastObjectArray<T>(found.Get());
}

template <class T> managed::Ref<ArrayOf<T>> Object::CastObjectArray(managed::ArrayBase* objects)
{
    if (objects == nullptr)
        return nullptr;
    CheckObjectArray(objects, managed::ClassOf<ArrayOf<T>>::Get());
    const int32_t length = objects->GetLength();
    managed::Ref<ArrayOf<T>> typed = managed::NewArray<managed::Ref<T>>(length);
    for (int32_t i = 0; i < length; ++i)
        (*typed)[i] = ResultCast<T>(objects->GetReference(i));
    return typed;
}

// The statics of VeltoEngine.Object.
class ObjectStatics final : public managed::Object
{
    MANAGED_CLASS(ObjectStatics, managed::Object)

public:
    // The byte position of the instance id in a native engine object; -1
    // until the first GetInstanceID of a live object asks the engine.
    int32_t s_InstanceIdOffset = -1;
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::HideFlags)
