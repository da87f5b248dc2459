/*
 * Turns the fields of a managed object into JSON members. SetupJsonWriteExecutor fills an
 * executor's tables with callbacks, which the command runner then calls command by command. A
 * field callback gets the writer back from the target's untyped transfer pointer, finds the field
 * through the target and passes its value on with the description's name and meta flags. Array
 * callbacks read target.arraySlot, which RunArrayFieldNoStore fills before calling them. Nested
 * objects take their own run of commands from the shared walker and run it inside a JSON member.
 */
#include <cstring>
#include <vector>

#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"
#include "Runtime/Serialize/Managed/JsonExecutorValues.h"
#include "Runtime/Serialize/Managed/JsonSerializationModule.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"

// JSON write (kind 8): each field becomes one member of the current JSON
// object, in command order. Null managed values are never written as null:
// strings are empty, collections empty arrays, curves, gradients, rect
// offsets and nested objects the state of a new instance, references
// {"m_FileID": 0, "m_PathID": 0}.

namespace
{
// The transfer pointer carries no type, so this holds only under the JSON write key, for which
// TransferManagedObject passes a JsonTransferWriter.
JsonTransferWriter& JsonWriterOf(const CommandTarget& target)
{
    return GetTargetTransfer<JsonTransferWriter>(target);
}

// Reads the reference in place without any check: the array must hold references, and the index
// must lie below the length JsonWrittenLength gives.
ScriptingObjectPtr JsonArrayReferenceAt(const ManagedArraySlot& slot, int32_t index)
{
    return *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(slot.array, index));
}

// Gives 0 for a missing array and for a length of zero or below, so the size_t casts in the
// callbacks never meet a negative number; -1 would turn into a huge size.
int32_t JsonWrittenLength(const ManagedArraySlot& slot)
{
    return slot.array != nullptr && slot.length > 0 ? slot.length : 0;
}

template <class Value> void JsonWriteRowValue(const FieldDescription& description, CommandTarget& target)
{
    const Value value = LoadJsonRowValue<Value>(ManagedFieldAddress(target, description));
    JsonWriterOf(target).Transfer(value, description.fieldName, description.metaFlags);
}

// The elements are written from the managed array's storage through a view.
template <class Value> void JsonWriteRowArray(const FieldDescription& description, CommandTarget& target)
{
    const int32_t length = JsonWrittenLength(target.arraySlot);
    // An empty or missing array is passed as a null pointer with length 0, since it has no element
    // 0 whose address could be taken.
    const Value* elements =
        length != 0 ? static_cast<const Value*>(ScriptingArrayElementAddress(target.arraySlot.array, 0, sizeof(Value))) : nullptr;
    JsonWriterOf(target).TransferArray(elements, static_cast<size_t>(length), description.fieldName, description.metaFlags);
}

// The element count comes from the size of the buffer's class: a valueClass of 16 bytes with a
// 4-byte Value gives 16 / 4 = 4 elements. No used length is consulted, so the full capacity is
// written however much of it the script has filled. The bytes are copied to a temporary array
// first, and the writer works on that copy.
template <class Value> void JsonWriteFixedBuffer(const FieldDescription& description, CommandTarget& target)
{
    const size_t capacity = GetScriptingClassArrayElementSize(description.valueClass) / sizeof(Value);
    dynamic_array<Value> values(capacity, kMemTempAlloc);
    if (const uint8_t* address = ManagedFieldAddress(target, description); address != nullptr && capacity != 0)
        std::memcpy(static_cast<void*>(values.data()), address, capacity * sizeof(Value));
    JsonWriterOf(target).TransferArray(values, description.fieldName, description.metaFlags);
}

// The cast is unchecked, so callers must pass only objects from string fields or string arrays.
// Null is answered here and does not reach ScriptingStringToString.
core::string JsonStringOf(ScriptingObjectPtr string)
{
    if (string == nullptr)
        return core::string(kMemTempAlloc);
    return ScriptingStringToString(reinterpret_cast<ScriptingStringPtr>(string));
}

void JsonWriteString(const FieldDescription& description, CommandTarget& target)
{
    JsonWriterOf(target).Transfer(JsonStringOf(GetManagedFieldObject(target, description)), description.fieldName, description.metaFlags);
}

// Managed strings cannot be viewed in place like the elements of row arrays, so each is converted
// to a native string first. Null elements become empty texts rather than being left out, which
// keeps the array's length and indices.
void JsonWriteStringArray(const FieldDescription& description, CommandTarget& target)
{
    std::vector<core::string> texts;
    const int32_t length = JsonWrittenLength(target.arraySlot);
    texts.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        texts.push_back(JsonStringOf(JsonArrayReferenceAt(target.arraySlot, i)));
    JsonWriterOf(target).TransferArray(texts, description.fieldName, description.metaFlags);
}

// The engine value behind a wrapper; a null wrapper gives the value of a new
// instance of the class (made for the purpose, the field stays null).
template <class Value> Value JsonWrapperValue(ScriptingObjectPtr object, ScriptingClass klass)
{
    // Holds the new instance until its native value has been copied into the result; object alone
    // is a raw pointer and would not keep it alive.
    ScriptingObjectRef fresh;
    if (object == nullptr)
    {
        fresh = NewScriptingObjectWithConstructor(klass);
        object = fresh.Get();
    }
    // When there is no native part, or no instance could be made, the result is a
    // value-initialised Value.
    const Value* native = static_cast<const Value*>(GetManagedNativePart(object));
    return native != nullptr ? *native : Value();
}

template <class Value> void JsonWriteWrapper(const FieldDescription& description, CommandTarget& target)
{
    const Value value = JsonWrapperValue<Value>(GetManagedFieldObject(target, description), description.fieldClass);
    JsonWriterOf(target).Transfer(value, description.fieldName, description.metaFlags);
}

// Null elements keep the default value.
template <class Value> void JsonWriteWrapperArray(const FieldDescription& description, CommandTarget& target)
{
    const int32_t length = JsonWrittenLength(target.arraySlot);
    // Starts with one default Value per element, and the loop overwrites only those that have a
    // native part. Unlike a null single field, a null element gets no managed instance: of three
    // curves with the middle one null, the middle one is written as the native default.
    std::vector<Value> values(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
    {
        if (const Value* native = static_cast<const Value*>(GetManagedNativePart(JsonArrayReferenceAt(target.arraySlot, i))))
            values[static_cast<size_t>(i)] = *native;
    }
    JsonWriterOf(target).TransferArray(values, description.fieldName, description.metaFlags);
}

// Styles: the style's members (a new style's for a null field, which stays
// null); an array's null elements write a default style.
void JsonWriteGUIStyle(const FieldDescription& description, CommandTarget& target)
{
    ScriptingObjectPtr object = GetManagedFieldObject(target, description);
    // Keeps a newly made style alive until its native part has been turned into the record.
    ScriptingObjectRef fresh;
    if (object == nullptr)
    {
        fresh = NewScriptingObjectWithConstructor(description.fieldClass);
        object = fresh.Get();
    }
    const void* native = object != nullptr ? GetManagedNativePart(object) : nullptr;
    JsonTransferWriter& writer = JsonWriterOf(target);
    GUIStyleRecord record;
    // toRecord is called even when native is null, just as the array version calls it for null
    // elements.
    GetGUIStyleSerializationServices().toRecord(native, record);
    // The lambda captures writer and record by reference, so it relies on TransferWith running it
    // before this function returns.
    writer.TransferWith(description.fieldName, description.metaFlags, [&] { WriteGUIStyleRecordJson(writer, record); });
}

void JsonWriteGUIStyleArray(const FieldDescription& description, CommandTarget& target)
{
    const int32_t length = JsonWrittenLength(target.arraySlot);
    JsonTransferWriter& writer = JsonWriterOf(target);
    writer.TransferArrayWith(description.fieldName, description.metaFlags,
                             [&]
                             {
                                 for (int32_t i = 0; i < length; ++i)
                                 {
                                     ScriptingObjectPtr element = JsonArrayReferenceAt(target.arraySlot, i);
                                     const void* native = element != nullptr ? GetManagedNativePart(element) : nullptr;
                                     // A record of its own for each element, so no member carries
                                     // over from the style before it. The field's meta flags go to
                                     // the array as a whole, while the elements are written with
                                     // none.
                                     GUIStyleRecord record;
                                     GetGUIStyleSerializationServices().toRecord(native, record);
                                     writer.TransferWith("data", kNoFieldMetaFlags, [&] { WriteGUIStyleRecordJson(writer, record); });
                                 }
                             });
}

// Only the instance ID is taken over and the object's own fields are not visited, so two engine
// objects that refer to each other cause no endless descent.
JsonManagedReference JsonReferenceTo(ScriptingObjectPtr object)
{
    JsonManagedReference reference;
    reference.pointer.SetInstanceID(object != nullptr ? GetInstanceIDFromScriptingObject(object) : kInstanceIDNone);
    return reference;
}

void JsonWriteReference(const FieldDescription& description, CommandTarget& target)
{
    JsonWriterOf(target).Transfer(JsonReferenceTo(GetManagedFieldObject(target, description)), description.fieldName,
                                  description.metaFlags);
}

void JsonWriteReferenceArray(const FieldDescription& description, CommandTarget& target)
{
    const int32_t length = JsonWrittenLength(target.arraySlot);
    std::vector<JsonManagedReference> references;
    references.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        references.push_back(JsonReferenceTo(JsonArrayReferenceAt(target.arraySlot, i)));
    JsonWriterOf(target).TransferArray(references, description.fieldName, description.metaFlags);
}

// Taking the nested commands moves the outer walker past them; otherwise the runner would go on to
// write the same fields again as members of the outer object. Preparing the target can change the
// managed object: for a null field of a reference type, NestedObjectTarget makes an instance and
// stores it, so the field is no longer null after the write.
void JsonWriteNested(const FieldDescription& description, CommandTarget& target)
{
    CommandWalker nested = TakeNestedCommands(description, target);
    // Must outlive the run of the sub-list, as nestedTarget holds only a raw pointer to the
    // object.
    ScriptingObjectRef keepAlive;
    const CommandTarget nestedTarget = NestedObjectTarget(description, target, keepAlive);
    JsonWriterOf(target).TransferWith(description.fieldName, description.metaFlags,
                                      [&] { RunCommandSubList(nested, target.transfer, nestedTarget); });
}

void JsonWriteNestedArray(const FieldDescription& description, CommandTarget& target)
{
    // Taken once, before the loop, so the outer walker passes the element commands even when the
    // array is empty and the loop body never runs.
    const CommandWalker nested = TakeNestedCommands(description, target);
    JsonTransferWriter& writer = JsonWriterOf(target);
    writer.TransferArrayWith(description.fieldName, description.metaFlags,
                             [&]
                             {
                                 ManagedArrayElementIterator elements(target.arraySlot, description.valueClass, target);
                                 CommandTarget element;
                                 // Next puts a new instance into a null element of a reference
                                 // array, so such elements are written with their constructor's
                                 // state and stay filled in afterwards.
                                 while (elements.Next(element))
                                 {
                                     // A run leaves its walker at the end of the commands, so each
                                     // element gets a copy. With one shared walker, the first
                                     // element would use up the commands and the second would be
                                     // written without members.
                                     CommandWalker walker = nested;
                                     writer.TransferWith("data", kNoFieldMetaFlags,
                                                         [&] { RunCommandSubList(walker, target.transfer, element); });
                                 }
                             });
}

// Other callback commands have no effect on a write. The method runs at the command's place in the
// list, so only fields written after it show what it changed.
void JsonWriteCallback(const FieldDescription& description, CommandTarget& target)
{
    if (description.beforeSerialize && (JsonWriterOf(target).GetFlags() & kDontCallSerializationCallbacks) == 0)
        InvokeSerializationCallback(description, target);
}

// The three callbacks serve, in this order, a single field, an array or list, and a fixed buffer.
template <class Value> BuiltinRowCallbacks JsonWriteRow()
{
    return {&JsonWriteRowValue<Value>, &JsonWriteRowArray<Value>, &JsonWriteFixedBuffer<Value>};
}

// Wrapper types have no fixed-buffer form, hence the null third callback.
template <class Value> BuiltinRowCallbacks JsonWriteWrapperRow()
{
    return {&JsonWriteWrapper<Value>, &JsonWriteWrapperArray<Value>, nullptr};
}
} // namespace

void SetupJsonWriteExecutor(SerializationExecutor& executor)
{
    // Booleans and bytes share the unsigned 8-bit callbacks (the boolean
    // row's flag 0x100 writes true and false), chars and UInt16 the 16-bit.
    const BuiltinRowCallbacks byteRow = JsonWriteRow<uint8_t>();
    const BuiltinRowCallbacks shortRow = JsonWriteRow<uint16_t>();
    // Position alone ties a set of callbacks to its type, because FillBuiltinTypeEntries receives
    // the bare array. Swapping the Int32 and Single entries would still compile, but integer
    // fields would then be read as floats.
    const BuiltinRowCallbacks rows[kBuiltinTypeRowCount] = {
        JsonWriteRow<int32_t>(),                            // Int32
        byteRow,                                            // Boolean
        JsonWriteRow<float>(),                              // Single
        {&JsonWriteString, &JsonWriteStringArray, nullptr}, // String
        JsonWriteRow<Vector3f>(),                           // Vector3
        JsonWriteRow<int3_storage>(),                       // Vector3Int
        JsonWriteRow<Vector2f>(),                           // Vector2
        JsonWriteRow<int2_storage>(),                       // Vector2Int
        JsonWriteRow<Quaternionf>(),                        // Quaternion
        JsonWriteRow<ColorRGBAf>(),                         // Color
        JsonWriteRow<AABB>(),                               // Bounds
        JsonWriteRow<BoundsInt>(),                          // BoundsInt
        byteRow,                                            // Byte
        JsonWriteRow<int16_t>(),                            // Int16
        JsonWriteRow<int64_t>(),                            // Int64
        shortRow,                                           // Char
        JsonWriteRow<Vector4f>(),                           // Vector4
        JsonWriteRow<Rectf>(),                              // Rect
        JsonWriteRow<RectInt>(),                            // RectInt
        JsonWriteRow<Matrix4x4f>(),                         // Matrix4x4
        JsonWriteRow<ColorRGBA32>(),                        // Color32
        JsonWriteRow<BitField>(),                           // LayerMask
        JsonWriteRow<PropertyName>(),                       // PropertyName
        JsonWriteWrapperRow<AnimationCurve>(),              // AnimationCurve
        JsonWriteWrapperRow<Gradient>(),                    // Gradient
        JsonWriteWrapperRow<RectOffset>(),                  // RectOffset
        JsonWriteRow<int8_t>(),                             // SByte
        shortRow,                                           // UInt16
        JsonWriteRow<uint32_t>(),                           // UInt32
        JsonWriteRow<uint64_t>(),                           // UInt64
        JsonWriteRow<double>(),                             // Double
    };
    // Clears whatever an earlier setup left in the executor, so it has to come before any entry is
    // filled in.
    executor = SerializationExecutor();
    FillBuiltinTypeEntries(executor, rows);
    // The style callbacks call toRecord without testing it, so the style type is added only when
    // that hook is set. The hook must therefore be in place before this setup runs, or styles get
    // no entry here.
    if (const GUIStyleSerializationServices& hooks = GetGUIStyleSerializationServices(); hooks.toRecord != nullptr)
        AppendGUIStyleTypeEntry(executor, &JsonWriteGUIStyle, &JsonWriteGUIStyleArray);
    executor.callbackCommand = &JsonWriteCallback;
    // A write does not replace the field's array, so the variant that leaves the slot unstored is
    // enough.
    executor.arrayField = &RunArrayFieldNoStore;
    executor.nestedObject.scalar = &JsonWriteNested;
    executor.nestedObject.array = &JsonWriteNestedArray;
    // The core classes may not be present yet; the reference entry then has a null class, though
    // its callbacks are set all the same.
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    executor.objectReference.klass = core ? core->object : nullptr;
    executor.objectReference.scalar = &JsonWriteReference;
    executor.objectReference.array = &JsonWriteReferenceArray;
    executor.objectReference.holdsReferences = 1;
}
