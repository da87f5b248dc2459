#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

// Persistent-pointer remap: every engine object reference held in managed
// fields is handed to the transfer's functor, with the field's meta flags
// pushed once per field or array; the results are stored only when the
// transfer writes back. It runs the references-only lists, so fields that
// cannot hold references are never visited. Every visited reference is
// stored again from its id, so one to a destroyed object becomes null after
// any remap.

namespace
{
PPtrRemapTransfer& RemapTransferOf(const CommandTarget& target)
{
    return GetTargetTransfer<PPtrRemapTransfer>(target);
}

// Pushes the field's meta flags (when any) for its lifetime.
class RemapMetaFlagsScope
{
public:
    RemapMetaFlagsScope(PPtrRemapTransfer& transfer, uint32_t metaFlags) : m_Transfer(transfer), m_Pushed(metaFlags != 0)
    {
        if (m_Pushed)
            m_Transfer.PushMetaFlags(static_cast<FieldMetaFlags>(metaFlags));
    }
    ~RemapMetaFlagsScope()
    {
        if (m_Pushed)
            m_Transfer.PopMetaFlags();
    }
    RemapMetaFlagsScope(const RemapMetaFlagsScope&) = delete;
    RemapMetaFlagsScope& operator=(const RemapMetaFlagsScope&) = delete;

private:
    PPtrRemapTransfer& m_Transfer;
    bool m_Pushed;
};

// Rows that hold no references are reached only through their fixed
// buffers, which hold numbers.
void RemapVisitsNothing(const FieldDescription&, CommandTarget&)
{
}

void RemapReference(const FieldDescription& description, CommandTarget& target)
{
    PPtrRemapTransfer& transfer = RemapTransferOf(target);
    InstanceID instanceID = GetInstanceIDFromScriptingObject(GetManagedFieldObject(target, description));
    {
        RemapMetaFlagsScope flags(transfer, description.metaFlags);
        instanceID = transfer.RemapInstanceID(instanceID);
    }
    StoreObjectReference(target, description, instanceID, transfer.GetFlags());
}

void RemapReferenceArray(const FieldDescription& description, CommandTarget& target)
{
    PPtrRemapTransfer& transfer = RemapTransferOf(target);
    const ManagedArraySlot& slot = target.arraySlot;
    if (slot.array == nullptr || slot.length <= 0)
        return;
    dynamic_array<InstanceID> ids(static_cast<size_t>(slot.length), kInstanceIDNone, kMemTempAlloc);
    for (int32_t i = 0; i < slot.length; ++i)
        ids[static_cast<size_t>(i)] = GetInstanceIDFromScriptingObject(*reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(slot.array, i)));
    {
        RemapMetaFlagsScope flags(transfer, description.metaFlags);
        for (InstanceID& id : ids)
            id = transfer.RemapInstanceID(id);
    }
    for (int32_t i = 0; i < slot.length; ++i)
    {
        ScriptingObjectRef object = ScriptingObjectFromInstanceID(ids[static_cast<size_t>(i)], transfer.GetFlags());
        if (object && !ScriptingClassHasParent(GetScriptingObjectClass(object.Get()), description.valueClass))
            object = nullptr;
        SetScriptingArrayElementPtr(slot.array, i, object.Get());
    }
}

// Styles: the nine references of the style (a null field's is a new
// default style's) go to the functor under the field's meta flags; with
// write-back the style keeps the answers and the field holds it.
void RemapGUIStyle(const FieldDescription& description, CommandTarget& target)
{
    PPtrRemapTransfer& transfer = RemapTransferOf(target);
    if (target.base == nullptr)
        return;
    ScriptingObjectRef style = GetManagedFieldObject(target, description);
    if (!style)
        style = NewScriptingObjectWithConstructor(description.fieldClass);
    if (!style)
        return;
    {
        RemapMetaFlagsScope flags(transfer, description.metaFlags);
        if (void* native = GetManagedNativePart(style.Get()))
            GetGUIStyleSerializationServices().remap(transfer, native);
    }
    if (transfer.IsWritingBack())
        StoreManagedFieldObject(target, description.fieldOffset, style.Get());
}

void RemapGUIStyleArray(const FieldDescription& description, CommandTarget& target)
{
    PPtrRemapTransfer& transfer = RemapTransferOf(target);
    const ManagedArraySlot& slot = target.arraySlot;
    if (slot.array == nullptr || slot.length <= 0)
        return;
    RemapMetaFlagsScope flags(transfer, description.metaFlags);
    for (int32_t i = 0; i < slot.length; ++i)
    {
        ScriptingObjectRef element = *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(slot.array, i));
        if (!element)
        {
            element = NewScriptingObjectWithConstructor(description.valueClass);
            if (transfer.IsWritingBack())
                SetScriptingArrayElementPtr(slot.array, i, element.Get());
        }
        if (void* native = element ? GetManagedNativePart(element.Get()) : nullptr)
            GetGUIStyleSerializationServices().remap(transfer, native);
    }
}

// A field without an array walks an empty one, which only write-back
// stores: a null array or list then holds an empty one.
void RemapArrayField(const FieldDescription& description, CommandTarget& target)
{
    ManagedArrayAccessor accessor(description, target);
    CommandTarget elementTarget = target;
    elementTarget.arraySlot = accessor.GetSlot();
    if (elementTarget.arraySlot.length == -1 && target.base != nullptr)
        ResizeManagedArraySlot(elementTarget.arraySlot, description.valueClass, 0);
    description.elementCallback(description, elementTarget);
    if (RemapTransferOf(target).IsWritingBack())
        accessor.StoreSlot(elementTarget.arraySlot);
}

void RemapNestedObject(const FieldDescription& description, CommandTarget& target)
{
    CommandWalker nested = TakeNestedCommands(description, target);
    ScriptingObjectRef keepAlive;
    CommandTarget nestedTarget = NestedObjectTarget(description, target, keepAlive);
    RemapMetaFlagsScope flags(RemapTransferOf(target), description.metaFlags);
    RunCommandSubList(nested, target.transfer, nestedTarget);
}

void RemapNestedArray(const FieldDescription& description, CommandTarget& target)
{
    CommandWalker nested = TakeNestedCommands(description, target);
    RemapMetaFlagsScope flags(RemapTransferOf(target), description.metaFlags);
    ManagedArrayElementIterator elements(target.arraySlot, description.valueClass, target);
    CommandTarget element;
    while (elements.Next(element))
    {
        CommandWalker walker = nested;
        RunCommandSubList(walker, target.transfer, element);
    }
}

void RemapCallback(const FieldDescription& description, CommandTarget& target)
{
    const PPtrRemapTransfer& transfer = RemapTransferOf(target);
    const bool call = description.beforeSerialize ? (transfer.GetFlags() & kDontCallSerializationCallbacks) == 0
                                                  : description.afterDeserialize && transfer.IsWritingBack();
    if (call)
        InvokeSerializationCallback(description, target);
}
} // namespace

void SetupRemapExecutor(SerializationExecutor& executor)
{
    BuiltinRowCallbacks rows[kBuiltinTypeRowCount];
    for (int row = 0; row < kBuiltinTypeRowCount; ++row)
    {
        const bool basic = GetBuiltinRowShape(static_cast<BuiltinTypeRow>(row)).leafSize != 0;
        rows[row] = {&RemapVisitsNothing, &RemapVisitsNothing, basic ? &RemapVisitsNothing : nullptr};
    }
    executor = SerializationExecutor();
    FillBuiltinTypeEntries(executor, rows);
    if (const GUIStyleSerializationServices& hooks = GetGUIStyleSerializationServices(); hooks.remap != nullptr)
        AppendGUIStyleTypeEntry(executor, &RemapGUIStyle, &RemapGUIStyleArray);
    executor.callbackCommand = &RemapCallback;
    executor.arrayField = &RemapArrayField;
    executor.nestedObject.scalar = &RemapNestedObject;
    executor.nestedObject.array = &RemapNestedArray;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    executor.objectReference.klass = core ? core->object : nullptr;
    executor.objectReference.scalar = &RemapReference;
    executor.objectReference.array = &RemapReferenceArray;
    executor.objectReference.holdsReferences = 1;
}
