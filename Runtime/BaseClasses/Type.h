#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// The record the type registry keeps for every engine class and message
// parameter type, and the way a class names its record.
//
// Every C++ class has one record, `TypeOf<Class>()`, a constant-initialised
// static that exists before any code runs; registration fills it in. So a
// record may be named (as a message's parameter type, a manager slot's type,
// a type test) before its class is registered, or even when its class is not
// part of the build: such a record has no runtime index and matches nothing.

class Object;
struct Type;

// How a factory is asked to make an object; passed on to the constructor.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0,
    // The object gets the given instance id but does not enter the registry
    // (the persistent manager registers what it read when it integrates).
    kCreateObjectUnregistered = 1,
};

// Makes an object of the class under the label, or answers null (an abstract
// class may register a factory that always does).
using ObjectFactory = Object* (*)(MemLabelId label, ObjectCreationMode mode);

// A runtime index that was never assigned; it is in no type's range.
constexpr uint32_t kUndefinedRuntimeTypeIndex = 0x80000000u;

// An attribute a class declares about itself. The key names the attribute by
// its own record (`TypeOf<IManagedObjectHost>()`); the optional function gives
// an object's implementation of that attribute's interface.
struct TypeAttribute
{
    const Type* key;
    void* (*getInterface)(Object* object);
};

struct Type
{
    const Type* base = nullptr;
    ObjectFactory factory = nullptr;
    const char* className = nullptr;
    const char* classNamespace = "";
    const char* moduleName = "";
    int32_t persistentTypeID = -1;
    uint32_t size = 0;
    // The class and its descendants hold the indices
    // [runtimeTypeIndex, runtimeTypeIndex + descendantCount).
    uint32_t runtimeTypeIndex = kUndefinedRuntimeTypeIndex;
    uint32_t descendantCount = 0;
    bool isAbstract = false;
    // A stripped class is registered but not filed by name and carries no
    // attributes.
    bool isStripped = false;
    // A message parameter type or a placeholder: never part of the class tree.
    bool isPseudoType = false;
    const TypeAttribute* attributes = nullptr;
    uint32_t attributeCount = 0;

    const char* GetName() const { return className != nullptr ? className : ""; }
    const char* GetNamespace() const { return classNamespace; }
    const char* GetModule() const { return moduleName; }
    const Type* GetBaseClass() const { return base; }
    int32_t GetPersistentTypeID() const { return persistentTypeID; }
    uint32_t GetRuntimeTypeIndex() const { return runtimeTypeIndex; }
    uint32_t GetDescendantCount() const { return descendantCount; }
    bool IsAbstract() const { return isAbstract; }
    bool HasValidRuntimeTypeIndex() const { return runtimeTypeIndex != kUndefinedRuntimeTypeIndex; }

    // A type derives from another (itself included) when its index lies in the
    // other's range. The subtraction wraps, so a lower index fails the test, and
    // an unassigned index (or an empty range) is never a member.
    bool IsDerivedFrom(const Type* other) const { return IsDerivedFromRuntimeTypeIndex(runtimeTypeIndex, other); }
    static bool IsDerivedFromRuntimeTypeIndex(uint32_t index, const Type* other)
    {
        return index - other->runtimeTypeIndex < other->descendantCount;
    }

    // The function an attribute of this class's own table gives, or null.
    const TypeAttribute* FindAttribute(const Type* key) const;
};

// Another name callers of the registry use for the record.
using TypeRegistryRecord = Type;

template <class T> struct TypeContainer
{
    static inline Type rtti{};
};

template <class T> constexpr const Type* TypeOf()
{
    return &TypeContainer<T>::rtti;
}

template <class T> Type* MutableTypeOf()
{
    return &TypeContainer<T>::rtti;
}
