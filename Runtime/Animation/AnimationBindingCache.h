#pragma once

#include <cstdint>

#include "Runtime/Animation/Binding/AnimationBinding.h"
#include "Runtime/Animation/Binding/GenericBinding.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class Transform;
class Type;

// The binding of animation curves to live objects. A clip names what a curve
// drives by a GenericBinding (path and attribute hashes, the target's type,
// a script, a custom binding index); binding it against one transform of a
// hierarchy gives a BoundProperty: a direct address in the target object or
// in its script's managed instance, how to read and write there, or the
// registered custom binding that does the work. Every evaluator writes its
// sampled values through WriteBoundFloat and its kin.
//
// One process-wide cache owns the registered custom bindings (indices 0 to
// 39, by registration through the animation interface) and, per engine class
// and per managed script class, the sorted table of the animatable fields
// found in the class's type tree.
//
// Threads: binding, table building and registration on the main thread only;
// the read and write operations take no lock.

// How a bound property is read and written.
enum BoundValueKind : int32_t
{
    kBoundUnbound = 0,
    kBoundTransformPosition = 1,
    kBoundTransformRotation = 2,
    kBoundTransformScale = 3,
    kBoundTransformEuler = 4,
    kBoundFloat = 5,
    kBoundBool = 6,
    kBoundGameObjectActive = 7,
    kBoundScriptObjectReference = 9,
    kBoundInt = 10,
    kBoundScriptEnum = 11,
    kBoundMaterialReference = 12,
    kBoundSpriteReference = 13,
    kBoundRendererMaterialFirst = 14,
    kBoundRendererMaterialLast = 16,
    // A custom binding's kind is its index.
    kBoundCustomFirst = 20,
    kBoundCustomLast = 39,
};

constexpr int32_t kAnimationCustomBindingCount = 40;

// One curve bound to a live object; a plain record owned by the caller.
struct BoundProperty
{
    // Field kinds: the address in the target (or in its managed instance).
    // Custom bindings: the bound index their BindTarget chose.
    void* address = nullptr;
    BoundValueKind kind = kBoundUnbound;
    IAnimationBinding* customBinding = nullptr;
    Object* target = nullptr;

    bool IsBound() const { return kind != kBoundUnbound; }
    int32_t GetCustomIndex() const { return static_cast<int32_t>(reinterpret_cast<intptr_t>(address)); }
    BoundCurve AsBoundCurve() const { return BoundCurve{GetCustomIndex(), target}; }
};

// One animatable field of a class, keyed by the CRC-32 of its dotted path.
struct FieldBindingEntry
{
    uint32_t attributeHash;
    // From the start of the native object, or of the managed instance.
    uint32_t offset;
    BoundValueKind kind;
    // The referenced engine class of a script object-reference field.
    const Type* referenceClass;
};

// The animatable fields of one engine class or one managed script class,
// sorted by hash; one allocation with its entries.
struct FieldBindingTable
{
    ScriptingClass managedClass;
    const Type* engineType;
    uint32_t entryCount;
    FieldBindingEntry* entries;

    const FieldBindingEntry* Find(uint32_t attributeHash) const;
};

struct AnimationBindingCache
{
    struct Registration
    {
        const Type* type;
        int32_t index;
    };
    dynamic_array<Registration> registrations;
    dynamic_array<IAnimationBinding*> customBindings;
    dynamic_array<FieldBindingTable*> classTables;
    dynamic_array<FieldBindingTable*> scriptTables;
    uint32_t isActiveHash = 0;

    AnimationBindingCache();
    ~AnimationBindingCache();
    AnimationBindingCache(const AnimationBindingCache&) = delete;
    AnimationBindingCache& operator=(const AnimationBindingCache&) = delete;

    // The script tables, whose managed classes do not survive an engine
    // shut-down.
    void FreeScriptTables();
};

// The instance; null before start-up and after shut-down.
AnimationBindingCache* GetAnimationBindingCache();
// Start-up and shut-down: made once when the animation module fills its
// seams (before any class registers a binding), freed with every table at the
// module's shut-down.
void CreateAnimationBindingCache();
void DestroyAnimationBindingCache();

// Stores the binding at its index (0 to 39; others are refused with false)
// for the type and its descendants. The registering subsystem keeps
// ownership.
bool RegisterAnimationBinding(AnimationBindingCache& cache, const Type* type, int32_t index, IAnimationBinding* binding);

// A binding made from texts: path and attribute hashed, the type's id, the
// script, the enumeration flag of a script field; an Animator humanoid curve
// takes its curve index with custom type 8; any other curve is offered to
// the custom bindings registered for its type or a base, first taker wins.
void CreateGenericBinding(AnimationBindingCache& cache, const core::string& path, const Type* type, InstanceID script,
                          const core::string& attribute, bool isObjectReference, GenericBinding& outBinding);

// Offers a curve attribute to the custom bindings registered for the type or
// a base of it, in registration order: the first that takes it sets the
// binding's custom type (and may rewrite its attribute); false when none
// does or there is no cache.
bool OfferToCustomBindings(const Type& type, const core::string& attribute, bool isObjectReference, GenericBinding& binding);

// Binds a float curve to the transform's game object; the value type, none
// (and kind 0) when it cannot bind. An Animator's humanoid curves answer the
// float type without filling the property (the Animator consumes them).
AnimationValueType BindGenericBinding(AnimationBindingCache& cache, const GenericBinding& binding, Transform& transform,
                                      BoundProperty& outProperty);
// The same for object-reference curves: only custom bindings and script
// object-reference fields bind.
AnimationValueType BindObjectReferenceBinding(AnimationBindingCache& cache, const GenericBinding& binding, Transform& transform,
                                              BoundProperty& outProperty);

// Whether a top-level field of that name of the script's class has an
// enumeration type (only for script component types).
bool IsEnumerationAttribute(InstanceID script, const core::string& attribute, const Type* type);

// Writes a sampled value: a boolean is true beyond ±0.001, integers take
// floor(value + 0.5); whether the stored value changed (custom bindings and
// the active flag answer false).
bool WriteBoundFloat(const BoundProperty& property, float value);
float ReadBoundFloat(const BoundProperty& property);
bool WriteBoundObjectReference(const BoundProperty& property, InstanceID value);
InstanceID ReadBoundObjectReference(const BoundProperty& property);

// The integer an animated value gives: floor(value + 0.5).
int32_t AnimatedValueToInt(float value);
