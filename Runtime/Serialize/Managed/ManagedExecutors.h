#pragma once

#include <cstdint>

#include "Runtime/Serialize/Json/JsonEngineTypes.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"

struct SerializationExecutor;

// The set-up routines of the built-in executors: each empties the table and
// fills the rows and the special entries with its kind's callbacks.
void SetupBinaryReadExecutor(SerializationExecutor& executor);
void SetupBinaryWriteExecutor(SerializationExecutor& executor);
void SetupTypeTreeExecutor(SerializationExecutor& executor);
void SetupSafeReadExecutor(SerializationExecutor& executor);
void SetupRemapExecutor(SerializationExecutor& executor);

// The stored form of a built-in row's value: the node's type name and its
// children (leaves of a size, or nodes of another shape), which lie in the
// managed value's memory in this order. The type-tree build writes it and
// the type-converting read looks its children up by name.
struct TreeShape;
struct TreeChild
{
    const char* name;
    const char* typeName;
    int32_t size;
    uint32_t metaFlags;
    const TreeShape* shape;
};

struct TreeShape
{
    const char* typeName;
    int32_t leafSize;       // a leaf's byte size; 0 for a node with children
    int16_t version;        // 0: none set
    uint32_t extraMetaFlags;
    bool alignAfterScalar;  // the scalar field aligns after itself
    bool alignLastChild;    // an align step inside the node, after its last child
    const TreeChild* children;
    int childCount;
};

const TreeShape& GetBuiltinRowShape(BuiltinTypeRow row);

// Copies an engine value into the native part of a managed wrapper (nothing
// for a wrapper without one).
template <class Value> void CopyIntoManagedNativePart(ScriptingObjectPtr object, const Value& value)
{
    if (Value* native = static_cast<Value*>(GetManagedNativePart(object)))
        *native = value;
}
