#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/ScriptableObject.h"

// The engine object classes the engine names by their managed classes:
// components, behaviours, game objects and scriptable objects. Almost every
// member is an internal-call wrapper; a component's queries go through its
// game object.
namespace VeltoEngine
{
class GameObject;

// The engine does not read it: whether a receiver was found is never
// reported back.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

class Component : public Object
{
    MANAGED_CLASS(Component, Object)

public:
    using ComponentList = managed::Collections::Generic::List<managed::Ref<Component>>;

    managed::Ref<Component> get_transform();
    managed::Ref<GameObject> get_gameObject();
    managed::Ref<Component> GetComponentByType(managed::Type* type);
    // For the generic forms only: the result goes into the reference just
    // before `slotEnd`.
    void GetComponentFastPath(managed::Type* type, intptr_t slotEnd);
    managed::Ref<Component> GetComponent(managed::String* type);
    managed::Ref<Component> GetComponentInChildren(managed::Type* type, bool includeInactive);
    managed::Ref<managed::Array<managed::Ref<Component>>> GetComponentsInChildren(managed::Type* type);
    managed::Ref<Component> GetComponentInParent(managed::Type* type);
    void GetComponentsForListInternal(managed::Type* searchType, managed::Object* resultList);
    void GetComponents(managed::Type* type, ComponentList* results);
    managed::Ref<managed::String> get_tag();
    void SendMessage(managed::String* methodName, managed::Object* value, SendMessageOptions options);

    // The generic forms. GetComponent<T> answers through the result slot;
    // GetComponents<T>(list), GetComponentInChildren<T>() and
    // GetComponentInParent<T>() ask for this component's own queries; the
    // others are the game object's forms of the same name (include inactive
    // false where they take no flag). A component without a game object
    // raises System.NullReferenceException in every one.
    template <class T> managed::Ref<T> GetComponent();
    template <class T> void GetComponents(ListOf<T>* results);
    template <class T> managed::Ref<T> GetComponentInChildren();
    template <class T> managed::Ref<T> GetComponentInParent();
    template <class T> managed::Ref<ArrayOf<T>> GetComponents();
    template <class T> managed::Ref<ArrayOf<T>> GetComponentsInChildren(bool includeInactive);
    template <class T> managed::Ref<ArrayOf<T>> GetComponentsInChildren();
    template <class T> void GetComponentsInChildren(bool includeInactive, ListOf<T>* results);
    template <class T> void GetComponentsInChildren(ListOf<T>* results);
    template <class T> void GetComponentsInParent(bool includeInactive, ListOf<T>* results);
};

class Behaviour : public Component
{
    MANAGED_CLASS(Behaviour, Component)

public:
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};

class Coroutine;

// The base class of scripts. The engine keeps every script state; the shell
// of a script component is made by the engine, never with managed `new`.
class MonoBehaviour : public Behaviour
{
    MANAGED_CLASS(MonoBehaviour, Behaviour)

public:
    bool IsInvokingAny();
    void CancelAllInvokes();
    void InvokeOnce(managed::String* methodName, float time);
    // A repeat rate at or below 0.00001 that is not exactly 0 raises
    // VeltoEngine.VeltoException.
    void InvokeWithRepeat(managed::String* methodName, float time, float repeatRate);
    void CancelInvoke(managed::String* methodName);
    bool IsInvoking(managed::String* methodName);

    // Each start and stop checks its argument (null, or an empty name:
    // System.NullReferenceException) before the receiver (not a script
    // behaviour: System.ArgumentException).
    managed::Ref<Coroutine> StartCoroutineByName(managed::String* methodName);
    managed::Ref<Coroutine> StartCoroutineByNameWithValue(managed::String* methodName, managed::Object* value);
    managed::Ref<Coroutine> StartCoroutine(managed::IEnumerator* routine);
    managed::Ref<Coroutine> StartCoroutine_Auto(managed::IEnumerator* routine) { return StartCoroutine(routine); }
    void StopCoroutineByEnumerator(managed::IEnumerator* routine);
    void StopCoroutineByHandle(Coroutine* routine);
    void StopCoroutine(managed::String* methodName);
    void StopAllCoroutines();

    bool get_useGUILayout();
    void set_useGUILayout(bool value);
    managed::Ref<managed::String> GetScriptClassName();
    // A plain log message (Debug.Log).
    static void PrintToLog(managed::Object* message);

private:
    void CheckScriptBehaviour();
};

class GameObject final : public Object
{
    MANAGED_CLASS(GameObject, Object)

public:
    // The managed constructors. The C++ default constructor is the one the
    // engine uses to make the shell of an existing game object, so managed
    // code constructs through these: each shell is bound to a new native
    // game object (with its Transform) before it is returned; a null name is
    // "New Game Object".
    static managed::Ref<GameObject> Create();
    static managed::Ref<GameObject> Create(managed::String* name);
    // The game object exists first, then each type is added in array order;
    // a null array raises System.NullReferenceException with the game object
    // already made.
    static managed::Ref<GameObject> Create(managed::String* name, managed::Array<managed::Ref<managed::Type>>* components);

    managed::Ref<Component> AddComponent(managed::Type* componentType);
    managed::Ref<Component> GetComponent(managed::Type* type);
    void GetComponentFastPath(managed::Type* type, intptr_t slotEnd);
    managed::Ref<Component> GetComponentByTypeName(managed::String* type);
    managed::Ref<Component> GetComponentInChildren(managed::Type* type, bool includeInactive);
    managed::Ref<managed::Array<managed::Ref<Component>>> GetComponentsInChildren(managed::Type* type, bool includeInactive);
    managed::Ref<Component> GetComponentInParent(managed::Type* type);
    managed::Ref<managed::ArrayBase> GetComponentsInternal(managed::Type* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                                           bool includeInactive, bool reverse, managed::Object* resultList);
    managed::Ref<Component> get_transform();
    int32_t get_layer();
    void set_layer(int32_t value);
    void set_active(bool value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    managed::Ref<managed::String> get_tag();
    static managed::Ref<GameObject> FindWithTag(managed::String* tag);
    static managed::Ref<managed::Array<managed::Ref<GameObject>>> FindGameObjectsWithTag(managed::String* tag);
    void SendMessage(managed::String* methodName, managed::Object* value, SendMessageOptions options);
    void BroadcastMessage(managed::String* methodName, managed::Object* parameter, SendMessageOptions options);
    void BroadcastMessageByName(managed::String* methodName) { BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver); }
    static managed::Ref<GameObject> Find(managed::String* name);

    // The generic forms over the non-generic queries (the flags passed to
    // GetComponentsInternal: typed result, recursive, include inactive,
    // parents). GetComponent<T> answers through the result slot: nothing is
    // cast and nothing allocated there. The array forms answer T arrays; the
    // list forms fill the caller's list. AddComponent<T> answers null when
    // the engine refused.
    template <class T> managed::Ref<T> GetComponent();
    template <class T> managed::Ref<T> GetComponentInChildren(bool includeInactive);
    template <class T> managed::Ref<T> GetComponentInChildren();
    template <class T> managed::Ref<ArrayOf<T>> GetComponents();
    template <class T> managed::Ref<ArrayOf<T>> GetComponentsInChildren(bool includeInactive);
    template <class T> managed::Ref<ArrayOf<T>> GetComponentsInChildren();
    template <class T> void GetComponents(ListOf<T>* results);
    template <class T> void GetComponentsInChildren(bool includeInactive, ListOf<T>* results);
    template <class T> void GetComponentsInParent(bool includeInactive, ListOf<T>* results);
    template <class T> managed::Ref<T> AddComponent();
};

template <class T> managed::Ref<T> GameObject::GetComponent()
{
    static_assert(offsetof(ComponentResultSlot<T>, end) == sizeof(void*), "the result is the word before the given address");
    ComponentResultSlot<T> slot;
    GetComponentFastPath(BorrowedTypeObjectOf<T>(), slot.EndAddress());
    return std::move(slot.result);
}

template <class T> managed::Ref<T> GameObject::GetComponentInChildren(bool includeInactive)
{
    return ResultCast<T>(GetComponentInChildren(BorrowedTypeObjectOf<T>(), includeInactive));
}

template <class T> managed::Ref<T> GameObject::GetComponentInChildren()
{
    return GetComponentInChildren<T>(false);
}

template <class T> managed::Ref<ArrayOf<T>> GameObject::GetComponents()
{
    return ResultCast<ArrayOf<T>>(GetComponentsInternal(BorrowedTypeObjectOf<T>(), true, false, true, false, nullptr));
}

template <class T> managed::Ref<ArrayOf<T>> GameObject::GetComponentsInChildren(bool includeInactive)
{
    return ResultCast<ArrayOf<T>>(GetComponentsInternal(BorrowedTypeObjectOf<T>(), true, true, includeInactive, false, nullptr));
}

template <class T> managed::Ref<ArrayOf<T>> GameObject::GetComponentsInChildren()
{
    return GetComponentsInChildren<T>(false);
}

template <class T> void GameObject::GetComponents(ListOf<T>* results)
{
    GetComponentsInternal(BorrowedTypeObjectOf<T>(), false, false, true, false, results);
}

template <class T> void GameObject::GetComponentsInChildren(bool includeInactive, ListOf<T>* results)
{
    GetComponentsInternal(BorrowedTypeObjectOf<T>(), true, true, includeInactive, false, results);
}

template <class T> void GameObject::GetComponentsInParent(bool includeInactive, ListOf<T>* results)
{
    GetComponentsInternal(BorrowedTypeObjectOf<T>(), true, true, includeInactive, true, results);
}

template <class T> managed::Ref<T> GameObject::AddComponent()
{
    return ResultAs<T>(AddComponent(BorrowedTypeObjectOf<T>()));
}

template <class T> managed::Ref<T> Component::GetComponent()
{
    static_assert(offsetof(ComponentResultSlot<T>, end) == sizeof(void*), "the result is the word before the given address");
    ComponentResultSlot<T> slot;
    GetComponentFastPath(BorrowedTypeObjectOf<T>(), slot.EndAddress());
    return std::move(slot.result);
}

template <class T> void Component::GetComponents(ListOf<T>* results)
{
    GetComponentsForListInternal(BorrowedTypeObjectOf<T>(), results);
}

template <class T> managed::Ref<T> Component::GetComponentInChildren()
{
    return ResultCast<T>(GetComponentInChildren(BorrowedTypeObjectOf<T>(), false));
}

template <class T> managed::Ref<T> Component::GetComponentInParent()
{
    return ResultCast<T>(GetComponentInParent(BorrowedTypeObjectOf<T>()));
}

template <class T> managed::Ref<ArrayOf<T>> Component::GetComponents()
{
    return get_gameObject()->template GetComponents<T>();
}

template <class T> managed::Ref<ArrayOf<T>> Component::GetComponentsInChildren(bool includeInactive)
{
    return get_gameObject()->template GetComponentsInChildren<T>(includeInactive);
}

template <class T> managed::Ref<ArrayOf<T>> Component::GetComponentsInChildren()
{
    return get_gameObject()->template GetComponentsInChildren<T>(false);
}

template <class T> void Component::GetComponentsInChildren(bool includeInactive, ListOf<T>* results)
{
    get_gameObject()->template GetComponentsInChildren<T>(includeInactive, results);
}

template <class T> void Component::GetComponentsInChildren(ListOf<T>* results)
{
    get_gameObject()->template GetComponentsInChildren<T>(false, results);
}

template <class T> void Component::GetComponentsInParent(bool includeInactive, ListOf<T>* results)
{
    get_gameObject()->template GetComponentsInParent<T>(includeInactive, results);
}
// What the engine puts in place of a script object whose class it could not
// load, so that references to it stay references.
class FailedToLoadScriptObject final : public Object
{
    MANAGED_CLASS(FailedToLoadScriptObject, Object)
};

class Texture;

// The reflection probe component's shell. The engine tells the managed side
// of probes added (0) and removed (1) and of a new default reflection; no
// managed listener of either exists here, so both entries are quiet.
class ReflectionProbe final : public Behaviour
{
    MANAGED_CLASS(ReflectionProbe, Behaviour)

public:
    static void CallReflectionProbeEvent(ReflectionProbe* probe, int32_t probeEvent);
    static void CallSetDefaultReflection(Texture* defaultReflectionCubemap);
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::SendMessageOptions)
