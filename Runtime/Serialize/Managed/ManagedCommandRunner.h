#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/TransferFlags.h"

// Running a command list over one managed instance with one transfer: the
// entry points per transfer kind, the walker, the target each callback gets,
// and the helpers the executors share for arrays, lists, nested objects and
// object references.

class StreamBinaryReader;
class StreamBinaryWriter;
class TypeTreeBuilder;
class SafeReader;
class PPtrRemapTransfer;
class JsonTransferWriter;
class JsonTransferReader;

struct CommandWalker
{
    const SerializationCommand* first = nullptr;
    const SerializationCommand* current = nullptr;
    const SerializationCommand* end = nullptr;
    uint32_t remaining = 0;
    uint32_t total = 0;
};

// An array (or a list's backing array) and its length: the array's, or the
// list's count; -1 when there is no array.
struct ManagedArraySlot
{
    ScriptingArrayPtr array = nullptr;
    int32_t length = -1;
    // Holds an array made for the slot until it is stored.
    ScriptingArrayRef made;
};

struct CommandTarget
{
    // 1: base is a managed object holding the fields; 0: the value walked is
    // embedded in base at embeddingOffset (which counts base's header).
    uint8_t isObject = 1;
    ScriptingObjectPtr base = nullptr;
    ScriptingClass klass = nullptr;
    int32_t embeddingOffset = -1;
    CommandWalker* walker = nullptr;
    void* transfer = nullptr;
    ManagedArraySlot arraySlot;
};

// The address of a described field in the target; null without a base.
inline uint8_t* ManagedFieldAddress(const CommandTarget& target, const FieldDescription& description)
{
    if (target.base == nullptr)
        return nullptr;
    uint8_t* base = reinterpret_cast<uint8_t*>(target.base);
    return target.isObject ? base + description.fieldOffset : base + target.embeddingOffset + description.fieldOffset - 16;
}

template <class Transfer> Transfer& GetTargetTransfer(const CommandTarget& target)
{
    return *static_cast<Transfer*>(target.transfer);
}

// Binary write (key 3), binary read (1), remap (263), type-tree build (6) and
// type-converting read (5) of a managed instance of `klass`. The cached list
// of the script cache is used; without one a temporary list is built for the
// call.
void TransferManagedObject(StreamBinaryWriter& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache);
void TransferManagedObject(StreamBinaryReader& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache);
void TransferManagedObject(PPtrRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache);
void TransferManagedObject(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache);
void TransferManagedObject(SafeReader& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache);
// JSON write (key 8) and read (9); their lists exist once the JSON module has
// initialised (JsonSerializationModule.h).
void TransferManagedObject(JsonTransferWriter& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache);
void TransferManagedObject(JsonTransferReader& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache);

void RunCommandList(const SerializationCommandList& list, void* transfer, const CommandTarget& target);
// Runs the walker's commands from current to end with another target.
void RunCommandSubList(CommandWalker& walker, void* transfer, const CommandTarget& target);
// Takes the description's nested commands from the target's walker (so the
// outer walk skips them) and answers a walker over them.
CommandWalker TakeNestedCommands(const FieldDescription& description, CommandTarget& target);

// ---- Nested objects ----

// The target of a nested object field: the value in place for a value type;
// for a reference type the field's object, created (constructor run) and
// stored when null. Without a base a value type walks a new boxed value and a
// reference type walks nothing (null base).
// `keepAlive` holds an object made for the target while it is walked.
CommandTarget NestedObjectTarget(const FieldDescription& description, const CommandTarget& target, ScriptingObjectRef& keepAlive);
// The object in a reference field; when null and `store` is set, a new
// instance of the field's class (constructor run) is stored and answered.
ScriptingObjectRef GetOrCreateFieldObject(const FieldDescription& description, const CommandTarget& target, bool store);
ScriptingObjectPtr GetManagedFieldObject(const CommandTarget& target, const FieldDescription& description);
// Stores through the slot's counted reference, so counts and tracing stay right.
void StoreManagedFieldObject(const CommandTarget& target, int32_t fieldOffset, ScriptingObjectPtr object);
// A new instance with its parameterless constructor run (what it throws is
// logged and ignored).
ScriptingObjectRef NewScriptingObjectWithConstructor(ScriptingClass klass);

// ---- Arrays and lists ----

class ManagedArrayAccessor
{
public:
    ManagedArrayAccessor(const FieldDescription& description, const CommandTarget& target);

    // The field's array and length (the list's backing array and count).
    ManagedArraySlot GetSlot() const;
    // Readers: the array into the field, or into the list (made when the
    // field is null) with its count; nothing for length -1.
    void StoreSlot(const ManagedArraySlot& slot);
    bool IsList() const { return m_IsList; }

private:
    const FieldDescription& m_Description;
    const CommandTarget& m_Target;
    bool m_IsList = false;
};

// Makes the slot hold an array of exactly `count` elements: the existing one
// when its length equals count, else a new one.
void ResizeManagedArraySlot(ManagedArraySlot& slot, ScriptingClass elementClass, int32_t count);

// Targets for each element of an array of nested objects: value-type
// elements in place, reference elements as objects (a null element is
// replaced by a new instance, constructor run).
class ManagedArrayElementIterator
{
public:
    ManagedArrayElementIterator(const ManagedArraySlot& slot, ScriptingClass elementClass, const CommandTarget& outer);
    bool Next(CommandTarget& elementTarget);

private:
    ManagedArraySlot m_Slot;
    ScriptingClass m_ElementClass;
    const CommandTarget& m_Outer;
    bool m_IsValueType;
    uint32_t m_ElementSize;
    int32_t m_Index = 0;
    ScriptingObjectRef m_Current;
};

// The array-field callbacks: readers store the slot back, the others do not.
void RunArrayFieldAndStore(const FieldDescription& description, CommandTarget& target);
void RunArrayFieldNoStore(const FieldDescription& description, CommandTarget& target);
// The nested-object scalar callback every executor shares.
void RunNestedObjectCommands(const FieldDescription& description, CommandTarget& target);
// Calls the command's serialization callback on the target's object or value.
void InvokeSerializationCallback(const FieldDescription& description, const CommandTarget& target);

// ---- Object references ----

// The managed wrapper of an instance id: null for 0 or a missing object; with
// kLoadThroughPersistentManagerLock the registry is searched under its lock,
// then the persistent manager's locked load; otherwise a dereference.
ScriptingObjectRef ScriptingObjectFromInstanceID(int32_t instanceID, TransferFlags flags);
// Stores the object of an id read into a reference field: null when the
// object is not of the field's class.
void StoreObjectReference(const CommandTarget& target, const FieldDescription& description, int32_t instanceID, TransferFlags flags);

// Calls the style's "InternalOnAfterDeserialize" (nothing for null or a
// class without it).
void InvokeGUIStyleAfterDeserialize(ScriptingObjectPtr style);

// The engine value behind a managed AnimationCurve, Gradient or RectOffset:
// the native pointer in the object's first field; null without one.
void* GetManagedNativePart(ScriptingObjectPtr object);
