/*
 * Runs serialization command lists against managed objects. Each TransferManagedObject overload
 * picks the key that fits its transfer, and RunManagedTransfer uses the cached list for it or
 * builds a temporary one. A walker then calls the command callbacks in order. They find memory
 * through a CommandTarget, which describes a whole object or a value embedded in a container, and
 * use the helpers here for nested objects, arrays, lists, method calls and references. Addresses
 * come from raw field offsets, so the layout constants must match the managed runtime.
 */
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"

#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"

namespace
{
// Field offsets include the object header. A value embedded in a container has no header of its
// own, so these 16 bytes are taken off again when its fields are addressed.
constexpr int32_t kObjectHeaderSize = 16;

// The walker moves on before the callback is called, so a callback that takes nested commands
// starts with the one after its own. A command without a callback is skipped together with its
// nested commands: at index 2 with nestedCount 3, the next one run is index 6.
void RunWalker(CommandWalker& walker, void* transfer, const CommandTarget& target)
{
    while (walker.current != walker.end)
    {
        const SerializationCommand& command = *walker.current++;
        walker.remaining = static_cast<uint32_t>(walker.end - walker.current);
        if (command.callback == nullptr)
        {
            walker.current += command.description.nestedCount;
            continue;
        }
        // Each command gets a fresh copy, so a change one callback makes to its target does not
        // reach the next command. The walker is shared by pointer, which lets TakeNestedCommands
        // move this loop forward.
        CommandTarget commandTarget = target;
        commandTarget.walker = &walker;
        commandTarget.transfer = transfer;
        command.callback(command.description, commandTarget);
    }
}

// The transfer loses its type here, so key must be the one whose callbacks cast the pointer back
// to that same type.
void RunManagedTransfer(void* transfer, ExecutorKey key, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache)
{
    CommandTarget target;
    target.isObject = 1;
    target.base = instance;
    target.klass = klass;
    // Without meaning for a whole object: TargetAddressAt does not read the embedding offset while
    // isObject is set.
    target.embeddingOffset = -1;
    if (const SerializationCommandList* list = GetSerializationCommandList(scriptCache, key))
    {
        RunCommandList(*list, transfer, target);
        return;
    }
    // With no cached list, the commands are built for this one run and dropped afterwards. If the
    // executor or the class is missing too, nothing is transferred and no error is reported.
    SerializationExecutor* executor = GetSerializationExecutor(key);
    if (executor == nullptr || klass == nullptr)
        return;
    SerializationCommandList temporary;
    CommandBuildContext context;
    context.klass = klass;
    context.coreClasses = GetCoreScriptingClassesIfPresent();
    context.key = key;
    context.executor = executor;
    BuildClassCommands(context, temporary, false, nullptr);
    RunCommandList(temporary, transfer, target);
}

managed::Ref<managed::Object>& ReferenceSlotAt(uint8_t* address)
{
    return *reinterpret_cast<managed::Ref<managed::Object>*>(address);
}

// An object's field lies at its offset from base. For an embedded value the container's offset is
// added and the header taken off: field offset 24 in a struct at 32 gives 32 + 24 - 16 = 40. A
// null base gives null, which makes StoreManagedFieldObject skip the write.
uint8_t* TargetAddressAt(const CommandTarget& target, int32_t fieldOffset)
{
    if (target.base == nullptr)
        return nullptr;
    uint8_t* base = reinterpret_cast<uint8_t*>(target.base);
    return target.isObject ? base + fieldOffset : base + target.embeddingOffset + fieldOffset - kObjectHeaderSize;
}
} // namespace

void TransferManagedObject(StreamBinaryWriter& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache)
{
    RunManagedTransfer(&transfer, kBinaryWriteKey, instance, klass, scriptCache);
}

void TransferManagedObject(StreamBinaryReader& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache)
{
    RunManagedTransfer(&transfer, kBinaryReadKey, instance, klass, scriptCache);
}

void TransferManagedObject(PPtrRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache)
{
    RunManagedTransfer(&transfer, kRemapKey, instance, klass, scriptCache);
}

void TransferManagedObject(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache)
{
    RunManagedTransfer(&transfer, kTypeTreeKey, instance, klass, scriptCache);
}

void TransferManagedObject(SafeReader& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache)
{
    RunManagedTransfer(&transfer, kSafeReadKey, instance, klass, scriptCache);
}

void TransferManagedObject(JsonTransferWriter& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache)
{
    RunManagedTransfer(&transfer, kJsonWriteKey, instance, klass, scriptCache);
}

// A script's fields are found under their former names even when the object
// is the text's root: its class name keys the renaming as it does below.
void TransferManagedObject(JsonTransferReader& transfer, ScriptingObjectPtr instance, ScriptingClass klass, MonoScriptCache* scriptCache)
{
    // A name that is already set stays in force. The saved value, null included, is put back after
    // the run, so the caller finds the reader's type name unchanged.
    const char* savedTypeName = transfer.GetCurrentTypeName();
    if (savedTypeName == nullptr && klass != nullptr)
        transfer.SetCurrentTypeName(GetScriptingClassName(klass));
    RunManagedTransfer(&transfer, kJsonReadKey, instance, klass, scriptCache);
    transfer.SetCurrentTypeName(savedTypeName);
}

// The walker points into list.commands, so the list must stay alive and unchanged until the run
// ends.
void RunCommandList(const SerializationCommandList& list, void* transfer, const CommandTarget& target)
{
    CommandWalker walker;
    walker.first = list.commands.begin();
    walker.current = walker.first;
    walker.end = list.commands.end();
    walker.total = walker.remaining = static_cast<uint32_t>(list.commands.size());
    RunWalker(walker, transfer, target);
}

// Leaves the walker at its end, so a caller that needs the same commands again, as for array
// elements, has to pass a copy.
void RunCommandSubList(CommandWalker& walker, void* transfer, const CommandTarget& target)
{
    RunWalker(walker, transfer, target);
}

// Gives the field's nested commands a walker of their own and moves the outer one past them. With
// 10 commands, the outer walker at index 3 and nestedCount 4, the nested walker covers 3 to 6 and
// the outer one goes on at 7 with 3 remaining. A callback with nested commands must call this
// exactly once, even when it has nothing to transfer.
CommandWalker TakeNestedCommands(const FieldDescription& description, CommandTarget& target)
{
    CommandWalker nested;
    CommandWalker& outer = *target.walker;
    const uint32_t available = static_cast<uint32_t>(outer.end - outer.current);
    // Limited to what the outer walker has left, so the nested range cannot reach past its end.
    const uint32_t count = description.nestedCount < available ? description.nestedCount : available;
    nested.first = nested.current = outer.current;
    nested.end = outer.current + count;
    nested.total = nested.remaining = count;
    outer.current += count;
    outer.remaining = static_cast<uint32_t>(outer.end - outer.current);
    return nested;
}

// ---- Nested objects ----

ScriptingObjectRef NewScriptingObjectWithConstructor(ScriptingClass klass)
{
    ScriptingObjectRef object = NewScriptingObject(klass);
    if (object)
        RunScriptingDefaultConstructor(object.Get());
    return object;
}

// Null can mean that the field holds null or that the target gives no address for it.
ScriptingObjectPtr GetManagedFieldObject(const CommandTarget& target, const FieldDescription& description)
{
    uint8_t* address = ManagedFieldAddress(target, description);
    return address ? ReferenceSlotAt(address).Get() : nullptr;
}

void StoreManagedFieldObject(const CommandTarget& target, int32_t fieldOffset, ScriptingObjectPtr object)
{
    if (uint8_t* address = TargetAddressAt(target, fieldOffset))
        ReferenceSlotAt(address) = object;
}

// An existing object is returned as it is, so a transfer works on it in place and its identity is
// kept. A new one is made only when store is set and there is a base to store it in; otherwise a
// null field gives null.
ScriptingObjectRef GetOrCreateFieldObject(const FieldDescription& description, const CommandTarget& target, bool store)
{
    ScriptingObjectRef object = GetManagedFieldObject(target, description);
    if (object || !store || target.base == nullptr)
        return object;
    object = NewScriptingObjectWithConstructor(description.fieldClass);
    StoreManagedFieldObject(target, description.fieldOffset, object.Get());
    return object;
}

// Turns a copy of the outer target towards a nested field. A value type stays inside its container
// and only the offset changes, while a reference type becomes an object target, made and stored
// first if the field is null. The result holds a raw pointer, so the caller must keep keepAlive
// for as long as it uses the target.
CommandTarget NestedObjectTarget(const FieldDescription& description, const CommandTarget& target, ScriptingObjectRef& keepAlive)
{
    CommandTarget nested = target;
    nested.klass = description.fieldClass;
    nested.arraySlot = ManagedArraySlot();
    if (description.isValueType)
    {
        if (target.base != nullptr)
        {
            nested.isObject = 0;
            // Directly in an object, the field offset is already the distance from base. One level
            // deeper the offsets add up less one header: a struct at 32 with an inner struct at
            // field offset 24 gives 32 + 24 - 16 = 40.
            nested.embeddingOffset = target.isObject ? description.fieldOffset : target.embeddingOffset + description.fieldOffset - kObjectHeaderSize;
            return nested;
        }
        // With no container, a separate instance serves this run alone and is not stored. Its
        // value starts behind the header, so an embedding offset of 16 puts field offset 20 at 16
        // + 20 - 16 = 20 from its base.
        keepAlive = NewScriptingObject(description.fieldClass);
        nested.isObject = 0;
        nested.base = keepAlive.Get();
        nested.embeddingOffset = kObjectHeaderSize;
        return nested;
    }
    keepAlive = GetOrCreateFieldObject(description, target, true);
    nested.isObject = 1;
    nested.base = keepAlive.Get();
    nested.embeddingOffset = -1;
    return nested;
}

void RunNestedObjectCommands(const FieldDescription& description, CommandTarget& target)
{
    CommandWalker nested = TakeNestedCommands(description, target);
    ScriptingObjectRef keepAlive;
    CommandTarget nestedTarget = NestedObjectTarget(description, target, keepAlive);
    RunCommandSubList(nested, target.transfer, nestedTarget);
}

// ---- Arrays and lists ----

namespace
{
// A list object holds the reference to its items array directly behind the header, at 16, and its
// count at 24. The two accessors below read these places unchecked, so the list must not be null.
constexpr int32_t kListCountOffset = 24;
constexpr uint32_t kArrayFieldKind = 0x1d;

ScriptingArrayPtr ListItems(ScriptingObjectPtr list)
{
    return reinterpret_cast<ScriptingArrayPtr>(ReferenceSlotAt(reinterpret_cast<uint8_t*>(list) + kObjectHeaderSize).Get());
}

int32_t& ListCount(ScriptingObjectPtr list)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(list) + kListCountOffset);
}
} // namespace

// Array fields are of kind 0x1d; the only other array-field commands are the
// generic lists', so no class look-up runs per object.
ManagedArrayAccessor::ManagedArrayAccessor(const FieldDescription& description, const CommandTarget& target)
    : m_Description(description), m_Target(target), m_IsList(description.fieldKind != kArrayFieldKind)
{
}

ManagedArraySlot ManagedArrayAccessor::GetSlot() const
{
    ManagedArraySlot slot;
    ScriptingObjectPtr value = GetManagedFieldObject(m_Target, m_Description);
    if (value == nullptr)
        return slot;
    if (!m_IsList)
    {
        slot.array = reinterpret_cast<ScriptingArrayPtr>(value);
        slot.length = GetScriptingArrayLengthNoNullCheck(slot.array);
        return slot;
    }
    slot.array = ListItems(value);
    if (slot.array != nullptr)
    {
        const int32_t capacity = GetScriptingArrayLengthNoNullCheck(slot.array);
        const int32_t count = ListCount(value);
        // The count is kept within the items array, so a loop over the slot cannot run past its
        // end: with capacity 8, a count of 5 stays 5, 12 becomes 8 and -1 becomes 0.
        slot.length = count < 0 ? 0 : (count > capacity ? capacity : count);
    }
    return slot;
}

void ManagedArrayAccessor::StoreSlot(const ManagedArraySlot& slot)
{
    // ResizeManagedArraySlot sets a length of -1 when no array could be made; the field then keeps
    // what it had.
    if (slot.length == -1 || m_Target.base == nullptr)
        return;
    if (!m_IsList)
    {
        StoreManagedFieldObject(m_Target, m_Description.fieldOffset, reinterpret_cast<ScriptingObjectPtr>(slot.array));
        return;
    }
    // An existing list object is kept and only its items and count are replaced, so other
    // references to it see the new contents. A null field gets a new list.
    ScriptingObjectRef list = GetManagedFieldObject(m_Target, m_Description);
    if (!list)
        list = NewScriptingObjectWithConstructor(m_Description.fieldClass);
    if (!list)
        return;
    ReferenceSlotAt(reinterpret_cast<uint8_t*>(list.Get()) + kObjectHeaderSize) = reinterpret_cast<ScriptingObjectPtr>(slot.array);
    ListCount(list.Get()) = slot.length;
    StoreManagedFieldObject(m_Target, m_Description.fieldOffset, list.Get());
}

// An array of the wanted length is kept with its elements, which can then be reused. For a list
// the length is the count, so asking for 5 also keeps an array of capacity 8 with 5 in use. Any
// other count makes a new array without copying the old elements.
void ResizeManagedArraySlot(ManagedArraySlot& slot, ScriptingClass elementClass, int32_t count)
{
    if (slot.array != nullptr && slot.length == count)
        return;
    // made holds the new array, as slot.array is only a raw pointer and the field does not refer
    // to it until StoreSlot.
    slot.made = NewScriptingArray(elementClass, GetScriptingClassArrayElementSize(elementClass), count);
    slot.array = slot.made.Get();
    slot.length = slot.made ? count : -1;
}

// The callback may put another array into the copied target's slot, and only StoreSlot makes the
// field refer to it. The copy has the same walker pointer, so nested commands taken by the
// callback still move the outer run forward.
void RunArrayFieldAndStore(const FieldDescription& description, CommandTarget& target)
{
    ManagedArrayAccessor accessor(description, target);
    CommandTarget elementTarget = target;
    elementTarget.arraySlot = accessor.GetSlot();
    description.elementCallback(description, elementTarget);
    accessor.StoreSlot(elementTarget.arraySlot);
}

// A slot the callback replaces is dropped here, so this suits callbacks that leave the array
// itself in place. Changes to elements of the existing array do remain.
void RunArrayFieldNoStore(const FieldDescription& description, CommandTarget& target)
{
    ManagedArrayAccessor accessor(description, target);
    CommandTarget elementTarget = target;
    elementTarget.arraySlot = accessor.GetSlot();
    description.elementCallback(description, elementTarget);
}

ManagedArrayElementIterator::ManagedArrayElementIterator(const ManagedArraySlot& slot, ScriptingClass elementClass, const CommandTarget& outer)
    : m_Slot(slot), m_ElementClass(elementClass), m_Outer(outer), m_IsValueType(IsScriptingClassValueType(elementClass)),
      m_ElementSize(GetScriptingClassArrayElementSize(elementClass))
{
}

// Value elements are addressed inside the array, reference elements as objects of their own.
// m_Current holds a reference element only until the next call, so elementTarget should not be
// used beyond it.
bool ManagedArrayElementIterator::Next(CommandTarget& elementTarget)
{
    if (m_Slot.array == nullptr || m_Index >= m_Slot.length)
        return false;
    const int32_t index = m_Index++;
    elementTarget = m_Outer;
    elementTarget.klass = m_ElementClass;
    elementTarget.arraySlot = ManagedArraySlot();
    if (m_IsValueType)
    {
        elementTarget.isObject = 0;
        elementTarget.base = reinterpret_cast<ScriptingObjectPtr>(m_Slot.array);
        // Counted from the start of the array object: element 2 of 12 bytes lies 2 * 12 = 24 bytes
        // into the elements, plus the offset at which they begin.
        elementTarget.embeddingOffset = static_cast<int32_t>(static_cast<uint32_t>(index) * m_ElementSize + kScriptingArrayElementsOffset);
        return true;
    }
    m_Current = *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(m_Slot.array, index));
    // The new instance goes into the managed array itself, whether the run reads or writes.
    if (!m_Current)
    {
        m_Current = NewScriptingObjectWithConstructor(m_ElementClass);
        SetScriptingArrayElementPtr(m_Slot.array, index, m_Current.Get());
    }
    elementTarget.isObject = 1;
    elementTarget.base = m_Current.Get();
    elementTarget.embeddingOffset = -1;
    return true;
}

// ---- Callbacks and references ----

void InvokeSerializationCallback(const FieldDescription& description, const CommandTarget& target)
{
    if (description.method == nullptr || target.base == nullptr)
        return;
    ScriptingMethodCall call;
    // An embedded value is handed over by the address of its bytes in the container, as it has no
    // object of its own to call the method on.
    if (target.isObject)
        call.InitForObjectMethod(target.base, description.method);
    else
    {
        call.InitForMethod(description.method);
        call.targetValue = reinterpret_cast<uint8_t*>(target.base) + target.embeddingOffset;
    }
    call.Invoke();
}

ScriptingObjectRef ScriptingObjectFromInstanceID(int32_t instanceID, TransferFlags flags)
{
    if (instanceID == kInstanceIDNone)
        return nullptr;
    Object* native = nullptr;
    if ((flags & kLoadThroughPersistentManagerLock) != 0)
    {
        {
            // Held for the look-up only: the inner block releases the registry before the
            // persistent manager is asked to load, so a long load does not keep it locked.
            ObjectRegistryLock lock;
            const InstanceIDMap& map = GetInstanceIDMapLocked();
            auto found = map.Find(instanceID);
            if (found != map.end())
                native = found->value;
        }
        if (native == nullptr)
        {
            if (PersistentManager* manager = GetPersistentManagerPtr())
                native = manager->LoadObjectLocked(instanceID, kLockFlagNone);
        }
    }
    else
        native = PPtrBase::Resolve(instanceID);
    return native ? GetOrCreateScriptingWrapper(native) : ScriptingObjectRef();
}

void StoreObjectReference(const CommandTarget& target, const FieldDescription& description, int32_t instanceID, TransferFlags flags)
{
    ScriptingObjectRef object = ScriptingObjectFromInstanceID(instanceID, flags);
    // An object whose class does not fit the field's becomes null, as the field must not refer to
    // a type its declaration excludes. The null is stored as well, so an ID that does not resolve
    // clears the former reference.
    if (object && !ScriptingClassHasParent(GetScriptingObjectClass(object.Get()), description.valueClass))
        object = nullptr;
    StoreManagedFieldObject(target, description.fieldOffset, object.Get());
}

void* GetManagedNativePart(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    // Reads the first field behind the header as the native pointer without checking the class, so
    // it is meant only for objects that keep such a pointer there.
    return *reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(object) + kObjectHeaderSize);
}
