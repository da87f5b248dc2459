/*
 * Calls physics queries by reflection, so the UI code needs no compile-time link to the 3D or 2D
 * physics classes. The constructor looks up one static method per slot in the two assemblies,
 * checks its shape against the SignatureOf table and stores it; a slot whose assembly, class or
 * method is not found is skipped. The query methods then pack their arguments and invoke the
 * stored method, raising again whatever it raised. Hit records are known only by their class, so
 * ReadHit and ReadHitGameObject read them through accessor methods found by name. One shared
 * instance is created on first use.
 */
#include "ScriptingApi/UI/Events/PhysicsQueryBindings.h"

#include <cstring>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/Reflection.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
namespace
{
using managed::Class;
using managed::Method;

// The accessors of one hit record class.
struct HitAccessors
{
    // FindHitAccessors fills all four together; a record class that lacks one of them is refused
    // by CheckQuery.
    const Method* point = nullptr;
    const Method* normal = nullptr;
    const Method* distance = nullptr;
    const Method* collider = nullptr;
};

// The reason completes a sentence that begins with the method's full name, so callers pass a
// clause without a final full stop.
[[noreturn]] void RaiseUnbindable(const Method* method, const char* why)
{
    const core::string text = Format("The physics query %s.%s cannot be bound: %s.", method->GetClass()->GetFullName().c_str(),
                                     method->GetName(), why);
    managed::Raise<managed::InvalidCastException>(text.c_str());
}

// Walks from the class up through its parents, so an inherited accessor is found and the most
// derived one wins. Only instance methods without parameters count.
const Method* FindAccessor(const Class* hitClass, const char* name)
{
    for (const Class* klass = hitClass; klass != nullptr; klass = klass->GetParent())
        if (const Method* method = klass->FindMethod(name, 0); method != nullptr && method->IsInstance())
            return method;
    return nullptr;
}

// False when the class is no value type, lacks an accessor or has one that
// answers another class than the toolkit reads.
bool FindHitAccessors(const Class* hitClass, HitAccessors& found)
{
    found.point = FindAccessor(hitClass, "get_point");
    found.normal = FindAccessor(hitClass, "get_normal");
    found.distance = FindAccessor(hitClass, "get_distance");
    found.collider = FindAccessor(hitClass, "get_collider");
    // Tested before the return types below, which read through all four pointers.
    if (found.point == nullptr || found.normal == nullptr || found.distance == nullptr || found.collider == nullptr)
        return false;
    // Either vector class will do, because 3D records answer Vector3 where 2D ones may answer
    // Vector2; ReadVector handles both.
    auto isVector = [](const Method* method)
    {
        const Class* result = method->GetReturnType().klass;
        return result == managed::ClassOf<Vector3>::Get() || result == managed::ClassOf<Vector2>::Get();
    };
    const Class* colliderClass = found.collider->GetReturnType().klass;
    // The record must be a value type because accessors are invoked on a raw pointer to its bytes.
    // The collider only has to derive from Component, which is enough to reach its game object.
    return hitClass->IsValueType() && isVector(found.point) && isVector(found.normal) &&
           found.distance->GetReturnType().klass == managed::ClassOf<float>::Get() && colliderClass != nullptr &&
           colliderClass->HasParent(managed::ClassOf<Component>::Get());
}

// What a slot's query takes and answers: H stands for the hit record class,
// H[] for an array of them, H& for one passed by reference.
enum class Shape
{
    Plain,
    Hit,
    HitArray,
    HitByRef,
};

// The class is stated only for Plain. For the hit shapes it is null, and ShapeClass derives it
// from the record class in use.
struct ParameterShape
{
    Shape shape;
    const Class* klass;
};

struct SlotSignature
{
    const char* className;
    const char* methodName;
    int parameterCount;
    // Four is the largest parameter count in the table. Shorter signatures leave the rest unset,
    // so loops must stop at parameterCount.
    ParameterShape parameters[4];
    ParameterShape result;
    // Which parameter or the result names the record class.
    int hitParameter;
};

// In slot order.
const SlotSignature& SignatureOf(PhysicsQuerySlot slot)
{
    const Class* ray = managed::ClassOf<Ray>::Get();
    const Class* vector2 = managed::ClassOf<Vector2>::Get();
    const Class* single = managed::ClassOf<float>::Get();
    const Class* int32 = managed::ClassOf<int32_t>::Get();
    const Class* boolean = managed::ClassOf<bool>::Get();
    // Indexed directly by the slot's number, so the rows must follow the enum's order. The table
    // is built on the first call and keeps the class pointers found then.
    static const SlotSignature signatures[PhysicsQueryBindings::kSlotCount] = {
        {"Physics",
         "Raycast",
         4,
         {{Shape::Plain, ray}, {Shape::HitByRef, nullptr}, {Shape::Plain, single}, {Shape::Plain, int32}},
         {Shape::Plain, boolean},
         1},
        {"Physics", "RaycastAll", 3, {{Shape::Plain, ray}, {Shape::Plain, single}, {Shape::Plain, int32}}, {Shape::HitArray, nullptr}, -1},
        {"Physics2D",
         "Raycast",
         4,
         {{Shape::Plain, vector2}, {Shape::Plain, vector2}, {Shape::Plain, single}, {Shape::Plain, int32}},
         {Shape::Hit, nullptr},
         -1},
        {"Physics2D",
         "GetRayIntersectionAll",
         3,
         {{Shape::Plain, ray}, {Shape::Plain, single}, {Shape::Plain, int32}},
         {Shape::HitArray, nullptr},
         -1},
        {"Physics2D",
         "GetRayIntersectionNonAlloc",
         4,
         {{Shape::Plain, ray}, {Shape::HitArray, nullptr}, {Shape::Plain, single}, {Shape::Plain, int32}},
         {Shape::Plain, int32},
         1},
        {"Physics",
         "RaycastNonAlloc",
         4,
         {{Shape::Plain, ray}, {Shape::HitArray, nullptr}, {Shape::Plain, single}, {Shape::Plain, int32}},
         {Shape::Plain, int32},
         1},
    };
    return signatures[static_cast<int32_t>(slot)];
}

const char* HitClassName(PhysicsQuerySlot slot)
{
    // Follows from the class the query lives on, so the two 3D-style names need no column of their
    // own in the table.
    return std::strcmp(SignatureOf(slot).className, "Physics") == 0 ? "RaycastHit" : "RaycastHit2D";
}

// Turns a table entry into a concrete class. With RaycastHit as record class, Hit and HitByRef
// give RaycastHit, and HitArray gives RaycastHit[].
const Class* ShapeClass(const ParameterShape& shape, const Class* hitClass)
{
    switch (shape.shape)
    {
    case Shape::Plain:
        return shape.klass;
    case Shape::Hit:
    case Shape::HitByRef:
        return hitClass;
    case Shape::HitArray:
        // A null record class gives null here instead of being dereferenced; CheckQuery refuses
        // that case at its end.
        return hitClass != nullptr ? hitClass->GetArrayClass() : nullptr;
    }
    return nullptr;
}

bool TypeMatches(const managed::TypeRef& type, const ParameterShape& shape, const Class* hitClass)
{
    // The class alone cannot tell a record from a reference to one, so the by-reference flag must
    // agree too. A RaycastHit passed by value does not match HitByRef, and an int passed by
    // reference does not match Plain.
    return type.klass == ShapeClass(shape, hitClass) && (type.byRef != 0) == (shape.shape == Shape::HitByRef);
}

// The record class a method states in the place the signature keeps for it.
const Class* StatedHitClass(const Method* method, const SlotSignature& signature)
{
    // For a signature with hitParameter 1 this reads the second parameter; with -1 it reads the
    // return type.
    const managed::TypeRef& type =
        signature.hitParameter >= 0 ? method->GetParameterType(signature.hitParameter) : method->GetReturnType();
    if (type.klass == nullptr)
        return nullptr;
    // An array is reduced to its element, so RaycastHit[] and RaycastHit both state RaycastHit.
    return type.klass->IsArray() ? type.klass->GetElementClass() : type.klass;
}

// Raises System.InvalidCastException unless the method is a static query of
// the slot's shape over `hitClass` (its stated one when null) whose records
// have the accessors the toolkit reads.
void CheckQuery(const Method* method, PhysicsQuerySlot slot, const Class* hitClass)
{
    const SlotSignature& signature = SignatureOf(slot);
    // The count is settled first because StatedHitClass and the loop below index the method's
    // parameters by the signature's numbers.
    if (method->IsInstance() || method->GetParameterCount() != signature.parameterCount)
        RaiseUnbindable(method, "it is not a static query of the parameters the toolkit passes");
    if (hitClass == nullptr)
        hitClass = StatedHitClass(method, signature);
    for (int i = 0; i < signature.parameterCount; ++i)
        if (!TypeMatches(method->GetParameterType(i), signature.parameters[i], hitClass))
            RaiseUnbindable(method, "it takes other parameter classes than the toolkit passes");
    if (!TypeMatches(method->GetReturnType(), signature.result, hitClass))
        RaiseUnbindable(method, "it answers another class than the toolkit reads");
    HitAccessors accessors;
    // The null test matters because a missing record class could match a missing type class in the
    // comparisons above.
    if (hitClass == nullptr || !FindHitAccessors(hitClass, accessors))
        RaiseUnbindable(method, "its hit record lacks the point, normal, distance or collider the toolkit reads");
}

// A query of the class by name: one taking exactly the slot's parameter
// classes, else one the parameters could be passed to (which then fails the
// check), else none.
const Method* LookUpQuery(const Class* physicsClass, const Class* hitClass, PhysicsQuerySlot slot)
{
    const SlotSignature& signature = SignatureOf(slot);
    for (const Method* method : physicsClass->GetMethods())
    {
        // The count must match before the types are compared, since the inner loop reads that many
        // parameters.
        if (std::strcmp(method->GetName(), signature.methodName) != 0 || method->GetParameterCount() != signature.parameterCount)
            continue;
        bool exact = true;
        // Stops at the first mismatch, so one wrong parameter rules the overload out. Static and
        // return type are not looked at here; CheckQuery tests them afterwards.
        for (int i = 0; i < signature.parameterCount && exact; ++i)
            exact = TypeMatches(method->GetParameterType(i), signature.parameters[i], hitClass);
        if (exact)
            return method;
    }
    // No exact overload exists, so a looser search by convertible parameters follows. Returning a
    // near match lets CheckQuery report it, whereas null leaves the slot quietly unbound.
    const Class* parameters[4] = {};
    for (int i = 0; i < signature.parameterCount; ++i)
        parameters[i] = ShapeClass(signature.parameters[i], hitClass);
    return managed::FindMethodByParameters(physicsClass, signature.methodName, parameters, signature.parameterCount,
                                           managed::kBindingStatic | managed::kBindingPublic);
}

// Invokes a static query, hence the null target. An exception comes back through the out reference
// and is raised again here, so callers never go on to unbox the result of a failed call.
managed::Ref<managed::Object> CallQuery(const Method* method, void** args)
{
    managed::Ref<managed::Exception> exception;
    managed::Ref<managed::Object> result = managed::Invoke(method, nullptr, args, &exception);
    if (exception)
        managed::Raise(exception);
    return result;
}

// The cast is unchecked; it relies on CheckQuery having matched the query's return type to an
// array of records.
managed::Ref<managed::ArrayBase> AsArray(managed::Ref<managed::Object> result)
{
    return managed::Ref<managed::ArrayBase>(static_cast<managed::ArrayBase*>(result.Get()));
}

// An instance accessor of the record at `hit`.
managed::Ref<managed::Object> CallAccessor(const Method* accessor, const void* hit)
{
    // The target is the address of the record itself, not a boxed copy. Invoke takes a mutable
    // pointer, which is the only reason for the const_cast.
    managed::Ref<managed::Exception> exception;
    managed::Ref<managed::Object> result = managed::Invoke(accessor, const_cast<void*>(hit), nullptr, &exception);
    if (exception)
        managed::Raise(exception);
    return result;
}

Vector3 ReadVector(const Method* accessor, const void* hit)
{
    managed::Ref<managed::Object> box = CallAccessor(accessor, hit);
    // The declared return type decides how the box is read. A Vector2 of (3, 4) is widened to (3,
    // 4, 0), so callers handle one vector type.
    if (accessor->GetReturnType().klass == managed::ClassOf<Vector2>::Get())
    {
        const Vector2 flat = managed::Unbox<Vector2>(box.Get());
        return Vector3(flat.x, flat.y, 0.0f);
    }
    return managed::Unbox<Vector3>(box.Get());
}
} // namespace

PhysicsQueryBindings::PhysicsQueryBindings(const char* physicsAssembly, const char* physics2DAssembly)
{
    for (int32_t index = 0; index < kSlotCount; ++index)
    {
        const PhysicsQuerySlot slot = static_cast<PhysicsQuerySlot>(index);
        const SlotSignature& signature = SignatureOf(slot);
        const bool is3D = std::strcmp(signature.className, "Physics") == 0;
        // The slot's class name picks the assembly: "Physics" uses the first argument, the 2D
        // class the second. A physics module that is not loaded just leaves its slots out.
        const managed::Image* image = managed::FindImage(is3D ? physicsAssembly : physics2DAssembly);
        if (image == nullptr)
            continue;
        const Class* physicsClass = image->FindClass("VeltoEngine", signature.className);
        const Class* hitClass = image->FindClass("VeltoEngine", HitClassName(slot));
        if (physicsClass == nullptr || hitClass == nullptr)
            continue;
        const Method* method = LookUpQuery(physicsClass, hitClass, slot);
        if (method == nullptr)
            continue;
        // Checked before it is stored, so a bound slot has the shape the query methods assume. A
        // mismatch raises out of the constructor, and get_instance then keeps no instance.
        CheckQuery(method, slot, hitClass);
        SlotField(slot) = method;
    }
}

// Returns a reference so that the constructor and SetSlotForTests can assign through it.
const managed::Method*& PhysicsQueryBindings::SlotField(PhysicsQuerySlot slot)
{
    switch (slot)
    {
    case PhysicsQuerySlot::Raycast3D:
        return m_Raycast3D;
    case PhysicsQuerySlot::Raycast3DAll:
        return m_Raycast3DAll;
    case PhysicsQuerySlot::Raycast2D:
        return m_Raycast2D;
    case PhysicsQuerySlot::RayIntersectionAll2D:
        return m_RayIntersectionAll2D;
    case PhysicsQuerySlot::RayIntersectionAll2DNonAlloc:
        return m_RayIntersectionAll2DNonAlloc;
    case PhysicsQuerySlot::Raycast3DNonAlloc:
        // Leaves the switch for the final return, which gives the function a result on every path.
        break;
    }
    return m_Raycast3DNonAlloc;
}

managed::Ref<PhysicsQueryBindings> PhysicsQueryBindings::get_instance()
{
    PhysicsQueryBindingsStatics& statics = *managed::GetStatics<PhysicsQueryBindingsStatics>();
    // Created once and then shared. It is also rebuilt after ReplaceInstanceForTests has stored
    // null.
    if (!statics.s_Instance)
        statics.s_Instance = managed::New<PhysicsQueryBindings>();
    return statics.s_Instance;
}

// Takes the record class from the bound method itself, so a test query with its own record type is
// reported correctly. An unbound slot gives null.
const managed::Class* PhysicsQueryBindings::GetHitClass(PhysicsQuerySlot slot) const
{
    const Method* method = GetSlot(slot);
    return method != nullptr ? StatedHitClass(method, SignatureOf(slot)) : nullptr;
}

bool PhysicsQueryBindings::Raycast3D(Ray ray, void* hit, float maxDistance, int32_t layerMask) const
{
    // Value arguments are passed by address. The hit pointer is handed on as it is for the
    // by-reference parameter, so it must point to storage for one record of GetHitClass's class.
    // The slot must be bound.
    void* args[] = {&ray, hit, &maxDistance, &layerMask};
    return managed::Unbox<bool>(CallQuery(m_Raycast3D, args).Get());
}

// The same convention with three arguments. The result is a new reference to the array the query
// answered, whose elements are hit records.
managed::Ref<managed::ArrayBase> PhysicsQueryBindings::Raycast3DAll(Ray ray, float maxDistance, int32_t layerMask) const
{
    void* args[] = {&ray, &maxDistance, &layerMask};
    return AsArray(CallQuery(m_Raycast3DAll, args));
}

// Returns the record boxed, since its type is unknown at compile time; ReadHit expects a pointer
// to the record's data.
managed::Ref<managed::Object> PhysicsQueryBindings::Raycast2D(Vector2 origin, Vector2 direction, float distance, int32_t layerMask) const
{
    void* args[] = {&origin, &direction, &distance, &layerMask};
    return CallQuery(m_Raycast2D, args);
}

managed::Ref<managed::ArrayBase> PhysicsQueryBindings::RayIntersectionAll2D(Ray ray, float distance, int32_t layerMask) const
{
    void* args[] = {&ray, &distance, &layerMask};
    return AsArray(CallQuery(m_RayIntersectionAll2D, args));
}

int32_t PhysicsQueryBindings::RayIntersectionAll2DNonAlloc(Ray ray, managed::ArrayBase* hits, float distance, int32_t layerMask) const
{
    // The array is a reference type, so the object itself is passed where the values beside it go
    // by address. Its element class must be the slot's record class.
    void* args[] = {&ray, hits, &distance, &layerMask};
    return managed::Unbox<int32_t>(CallQuery(m_RayIntersectionAll2DNonAlloc, args).Get());
}

int32_t PhysicsQueryBindings::Raycast3DNonAlloc(Ray ray, managed::ArrayBase* hits, float maxDistance, int32_t layerMask) const
{
    void* args[] = {&ray, hits, &maxDistance, &layerMask};
    // The query's own int result is returned unchanged.
    return managed::Unbox<int32_t>(CallQuery(m_Raycast3DNonAlloc, args).Get());
}

// Expects a class that meets the CheckQuery rules, such as the one from GetHitClass, and a pointer
// to a record of exactly that class. The accessors are looked up again on each call, and each
// value read is a separate managed call.
PhysicsHit PhysicsQueryBindings::ReadHit(const managed::Class* hitClass, const void* hit)
{
    HitAccessors accessors;
    FindHitAccessors(hitClass, accessors);
    PhysicsHit read;
    read.point = ReadVector(accessors.point, hit);
    read.normal = ReadVector(accessors.normal, hit);
    read.distance = managed::Unbox<float>(CallAccessor(accessors.distance, hit).Get());
    return read;
}

managed::Ref<GameObject> PhysicsQueryBindings::ReadHitGameObject(const managed::Class* hitClass, const void* hit)
{
    HitAccessors accessors;
    FindHitAccessors(hitClass, accessors);
    managed::Ref<managed::Object> collider = CallAccessor(accessors.collider, hit);
    managed::Ref<Component> component = managed::As<Component>(collider.Get());
    // Uses the engine's equality operator, not a pointer test, so whatever it treats as null gives
    // a null game object.
    if (VeltoEngine::Object::op_Equality(component.Get(), nullptr))
        return managed::Ref<GameObject>();
    return component->get_gameObject();
}

// Null empties the slot. A method is checked before the assignment, so a refused one leaves the
// old binding in place; passing no record class lets a test supply its own.
void PhysicsQueryBindings::SetSlotForTests(PhysicsQuerySlot slot, const managed::Method* method)
{
    if (method != nullptr)
        CheckQuery(method, slot, nullptr);
    SlotField(slot) = method;
}

managed::Ref<PhysicsQueryBindings> PhysicsQueryBindings::ReplaceInstanceForTests(PhysicsQueryBindings* instance)
{
    PhysicsQueryBindingsStatics& statics = *managed::GetStatics<PhysicsQueryBindingsStatics>();
    // The old instance is held before the static is overwritten and then returned, so a test can
    // put it back afterwards.
    managed::Ref<PhysicsQueryBindings> previous = statics.s_Instance;
    statics.s_Instance = managed::Ref<PhysicsQueryBindings>(instance);
    return previous;
}

void PhysicsQueryBindings::Describe(managed::ClassBuilder<PhysicsQueryBindings>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "PhysicsQueryBindings", kUIAssembly).Flags(kTypeSealed);
    // The value itself is stored in PhysicsQueryBindingsStatics, which describes the same field
    // again below.
    d.StaticField("s_Instance", &PhysicsQueryBindingsStatics::s_Instance, kFieldPrivate);
    // The slots hold native method pointers, which mean nothing outside the running process, so
    // all six are kept out of serialization.
    d.NativeField("raycast3D", &PhysicsQueryBindings::m_Raycast3D, kFieldPublic | kFieldNotSerialized);
    d.NativeField("raycast3DAll", &PhysicsQueryBindings::m_Raycast3DAll, kFieldPublic | kFieldNotSerialized);
    d.NativeField("raycast2D", &PhysicsQueryBindings::m_Raycast2D, kFieldPublic | kFieldNotSerialized);
    d.NativeField("rayIntersectionAll2D", &PhysicsQueryBindings::m_RayIntersectionAll2D, kFieldPublic | kFieldNotSerialized);
    d.NativeField("rayIntersectionAll2DNonAlloc", &PhysicsQueryBindings::m_RayIntersectionAll2DNonAlloc, kFieldPublic | kFieldNotSerialized);
    d.NativeField("raycast3DNonAlloc", &PhysicsQueryBindings::m_Raycast3DNonAlloc, kFieldPublic | kFieldNotSerialized);
    d.Property<&PhysicsQueryBindings::get_instance>("instance");
}
MANAGED_CLASS_DEFINE(PhysicsQueryBindings)

void PhysicsQueryBindingsStatics::Describe(managed::ClassBuilder<PhysicsQueryBindingsStatics>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "PhysicsQueryBindings/Statics", kUIAssembly);
    d.Field("s_Instance", &PhysicsQueryBindingsStatics::s_Instance, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(PhysicsQueryBindingsStatics)
} // namespace VeltoEngine::UIEvents
