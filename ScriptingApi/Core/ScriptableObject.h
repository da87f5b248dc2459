#pragma once

#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Type.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Object.h"

namespace VeltoEngine
{
// The managed base of script-backed data objects, whose native side is a
// script component without game object. The engine makes them (through
// CreateInstance, or when it loads one): it binds the new shell before the
// managed constructor runs, so the constructor finds its native object.
//
// The managed constructor is the described ".ctor", `Construct`; `new` of a
// scriptable object is `managed::New<T>()` followed by `Construct()`. Managed
// `new` works but warns: the constructor makes the native object then.
// A derived class with a constructor of its own describes it as ".ctor" and
// calls this one first.
class ScriptableObject : public Object
{
    MANAGED_CLASS(ScriptableObject, Object)

public:
    void Construct();

    // A new, awoken scriptable object of the type; null when none was made
    // or when the type's class is no scriptable object.
    static managed::Ref<ScriptableObject> CreateInstance(managed::Type* type);
    template <class T> static managed::Ref<T> CreateInstance();
};

template <class T> managed::Ref<T> ScriptableObject::CreateInstance()
{
    return ResultCast<T>(CreateInstance(TypeObjectOf<T>().Get()));
}
} // namespace VeltoEngine
