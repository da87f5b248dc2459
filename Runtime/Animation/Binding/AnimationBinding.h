#pragma once

#include <cstdint>

#include "Runtime/Animation/Binding/GenericBinding.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class Object;
struct Type;

// How engine classes let animation clips drive properties that are not
// plain serialized fields. A clip's curve names an attribute; the animation
// module asks the binding registered for the target's class to turn the
// attribute into a generic binding (GenerateBinding), then to bind it to a
// target (GetBindingValueType, which yields the bound index the curve keeps),
// and reads and writes values through the bound curve.
//
// Threads: bindings are made and destroyed on the main thread; the
// animation module calls them where it evaluates.

// A curve bound to its target: the bound index and the target object.
struct BoundCurve
{
    int32_t boundIndex = 0;
    Object* targetObject = nullptr;
};

// What a bound curve's value is: nothing (the target cannot be bound), a
// float, a boolean, a reference to an object of a class, or an integer.
enum AnimationValueKind : uint8_t
{
    kAnimationValueNone = 0,
    kAnimationValueFloat = 1,
    kAnimationValueBool = 2,
    kAnimationValueReference = 3,
    kAnimationValueInt = 4,
};

struct AnimationValueType
{
    AnimationValueKind kind = kAnimationValueNone;
    // The referenced class of a reference value.
    const Type* referenceType = nullptr;

    bool IsNone() const { return kind == kAnimationValueNone; }
    static AnimationValueType Float() { return {kAnimationValueFloat, nullptr}; }
    static AnimationValueType Bool() { return {kAnimationValueBool, nullptr}; }
    static AnimationValueType Reference(const Type* type) { return {kAnimationValueReference, type}; }
    static AnimationValueType Int() { return {kAnimationValueInt, nullptr}; }
};

// One class's animatable properties, the operations in their slot order.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;

    virtual float GetFloatValue(const BoundCurve& curve) const = 0;
    virtual void SetFloatValue(const BoundCurve& curve, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& curve, InstanceID value) const = 0;
    virtual InstanceID GetPPtrValue(const BoundCurve& curve) const = 0;
    // Accepts a curve attribute (isReference: an object-reference curve) and
    // stores its key in the binding; false when the attribute is not this
    // binding's.
    virtual bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const = 0;
    // Binds to a target: the bound index and the value type, none when the
    // target cannot be bound.
    virtual AnimationValueType GetBindingValueType(Object* target, const GenericBinding& binding, int32_t& outBoundIndex) const = 0;
    // The attribute a serialized property path of the target animates, and
    // the path a bound curve animates; empty when there is none.
    virtual core::string PathToAttributeName(Object* /*target*/, const core::string& /*propertyPath*/) const { return core::string(); }
    virtual core::string BoundToPropertyPath(const BoundCurve& /*curve*/) const { return core::string(); }
};

// The animation module's side: registration of one binding for an engine
// class under its binding kind number (the number clips store with each
// binding). Null while the animation module is not installed, and then no
// class makes its bindings.
class IAnimationInterface
{
public:
    virtual ~IAnimationInterface() = default;
    virtual void RegisterBinding(const Type* type, int32_t kind, IAnimationBinding* binding) = 0;
};
VELTO_SEAM_OPTIONAL(IAnimationInterface, GetAnimationInterface, "VeltoAnimation")

// The standard reflected CRC-32 of a name (initial value all ones, final
// complement), the key of generic property bindings.
uint32_t AnimationAttributeHash(const char* name, size_t length);
inline uint32_t AnimationAttributeHash(const core::string& name)
{
    return AnimationAttributeHash(name.c_str(), name.size());
}
