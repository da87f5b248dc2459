/*
 * Builds the executor that fills managed objects from JSON. The setup function at the end installs
 * a callback for each kind of field; a callback gets a field description and a target, and takes
 * the JSON reader from that target. Most callbacks read into a native temporary and touch managed
 * memory only once the reader reports the member as read. Array callbacks fill the target's array
 * slot, not the field itself. Callbacks that walk array elements themselves move the reader's
 * current node by hand and must put it back afterwards.
 */
#include <cstring>
#include <vector>

#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"
#include "Runtime/Serialize/Managed/JsonExecutorValues.h"
#include "Runtime/Serialize/Managed/JsonSerializationModule.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"

// JSON read (kind 9): each field is the member of its name in the current
// JSON object, converted leniently by the reader; a missing member leaves the
// field as it was.

namespace
{
JsonTransferReader& JsonReaderOf(const CommandTarget& target)
{
    return GetTargetTransfer<JsonTransferReader>(target);
}

// "Generic Mono" names a nested value whose field has no class.
const char* JsonNestedTypeName(const char* className)
{
    return className != nullptr && className[0] != '\0' ? className : "Generic Mono";
}

// Starts from the field's present bytes, so any part of the value that the reader leaves alone is
// written back unchanged.
template <class Value> void JsonReadRowValue(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    uint8_t* address = ManagedFieldAddress(target, description);
    Value value = LoadJsonRowValue<Value>(address);
    reader.Transfer(value, description.fieldName, description.metaFlags);
    // A target without a base still has its member transferred, but the result is dropped because
    // there is nowhere to store it.
    if (address != nullptr && reader.DidReadLastField())
        std::memcpy(address, static_cast<const void*>(&value), sizeof(Value));
}

// Reads the whole list into temporary memory first, so a missing member leaves the slot's array
// and its length alone. The elements are then copied as one block, which relies on the managed
// element having exactly the layout of Value.
template <class Value> void JsonReadRowArray(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    dynamic_array<Value> values(kMemTempAlloc);
    reader.Transfer(values, description.fieldName, description.metaFlags);
    if (!reader.DidReadLastField())
        return;
    const int32_t count = static_cast<int32_t>(values.size());
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    // A present but empty list has already resized the slot to length 0; the copy is skipped
    // because there is no element 0 to take the address of.
    if (target.arraySlot.array != nullptr && count != 0)
        std::memcpy(ScriptingArrayElementAddress(target.arraySlot.array, 0, sizeof(Value)), static_cast<const void*>(values.data()),
                    values.size() * sizeof(Value));
}

// The elements read replace the buffer's first ones; the rest keep theirs.
template <class Value> void JsonReadFixedBuffer(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    dynamic_array<Value> values(kMemTempAlloc);
    reader.Transfer(values, description.fieldName, description.metaFlags);
    uint8_t* address = ManagedFieldAddress(target, description);
    if (!reader.DidReadLastField() || address == nullptr)
        return;
    // The class's element size is the byte size of the whole buffer. For 32 bytes of int32_t the
    // capacity is 8: ten values read store the first eight, and three values read overwrite only
    // the first 12 bytes.
    const size_t capacity = GetScriptingClassArrayElementSize(description.valueClass) / sizeof(Value);
    const size_t taken = values.size() < capacity ? values.size() : capacity;
    if (taken != 0)
        std::memcpy(address, static_cast<const void*>(values.data()), taken * sizeof(Value));
}

void JsonReadString(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    core::string text(kMemTempAlloc);
    reader.Transfer(text, description.fieldName, description.metaFlags);
    if (!reader.DidReadLastField())
        return;
    // The length is passed along with the data, so the string's end does not depend on a
    // terminator. An empty text that was read still stores a string made here in place of the old
    // one.
    ScriptingStringRef string = NewScriptingStringFromUTF8Length(text.data(), text.size());
    StoreManagedFieldObject(target, description.fieldOffset, reinterpret_cast<ScriptingObjectPtr>(string.Get()));
}

void JsonReadStringArray(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    std::vector<core::string> texts;
    reader.Transfer(texts, description.fieldName, description.metaFlags);
    if (!reader.DidReadLastField())
        return;
    const int32_t count = static_cast<int32_t>(texts.size());
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    // The array is tested on each pass because the slot may hold none after the resize. Each new
    // string stays in a local reference until the array holds it.
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        ScriptingStringRef string = NewScriptingStringFromUTF8Length(texts[i].data(), texts[i].size());
        SetScriptingArrayElementPtr(target.arraySlot.array, i, reinterpret_cast<ScriptingObjectPtr>(string.Get()));
    }
}

// Curves, gradients and rect offsets: read whole into a default value, so
// members missing from the text take the defaults, not the old values.
template <class Value> void JsonReadWrapper(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    Value value;
    reader.Transfer(value, description.fieldName, description.metaFlags);
    if (!reader.DidReadLastField())
        return;
    // The object is fetched or made only after a successful read, so a null field whose member is
    // missing stays null.
    ScriptingObjectRef object = GetOrCreateFieldObject(description, target, true);
    CopyIntoManagedNativePart(object.Get(), value);
}

template <class Value> void JsonReadWrapperArray(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    std::vector<Value> values;
    reader.Transfer(values, description.fieldName, description.metaFlags);
    if (!reader.DidReadLastField())
        return;
    const int32_t count = static_cast<int32_t>(values.size());
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        // An object already in the slot is kept and its native part overwritten, so other managed
        // references to it see the new value. Only a null element gets a new object, which is
        // stored in the array before its native part is filled.
        ScriptingObjectRef element = *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(target.arraySlot.array, i));
        if (!element)
        {
            element = NewScriptingObjectWithConstructor(description.valueClass);
            SetScriptingArrayElementPtr(target.arraySlot.array, i, element.Get());
        }
        CopyIntoManagedNativePart(element.Get(), values[i]);
    }
}

// Styles: a present member replaces the stored part of the field's style
// (made, constructor run, when null), then its after-load step; a missing
// member leaves the field and calls nothing.
void JsonReadGUIStyle(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    // Stays null unless the lambda below runs, so it also tells the code after the transfer
    // whether the member was present.
    ScriptingObjectRef object;
    reader.TransferWith(description.fieldName, description.metaFlags, "GUIStyle",
                        [&]
                        {
                            object = GetOrCreateFieldObject(description, target, true);
                            GUIStyleRecord record = MakeStoredGUIStyleDefault();
                            ReadGUIStyleRecordJson(reader, record);
                            // The record is read even if there is no native part to receive it; in
                            // that case the values are dropped. The fromRecord hook is called
                            // without a null test because setup adds the style row only when that
                            // hook is installed.
                            if (void* native = object ? GetManagedNativePart(object.Get()) : nullptr)
                                GetGUIStyleSerializationServices().fromRecord(record, native);
                        });
    if (object)
        InvokeGUIStyleAfterDeserialize(object.Get());
}

// Walks the JSON array itself, because each element needs a managed style object and its own
// default record. A JSON null gives an array of length 0; any other node that is not an array is
// logged and leaves the slot as it was.
void JsonReadGUIStyleArray(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    bool read = false;
    reader.TransferWith(description.fieldName, description.metaFlags, "vector",
                        [&]
                        {
                            const JsonValue* array = reader.GetCurrentNode();
                            if (!array->IsNull() && !array->IsArray())
                            {
                                reader.LogUnexpectedNode();
                                return;
                            }
                            const int32_t count = array->IsArray() ? static_cast<int32_t>(array->Size()) : 0;
                            ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
                            // Set only after the node proved usable, so a member that is missing
                            // or of the wrong kind triggers no after-load calls on the styles
                            // already in the slot.
                            read = true;
                            // The elements are visited by moving the reader's node directly, so
                            // the type name has to be switched by hand too. Both are put back
                            // after the loop so that the reader leaves this member in the state in
                            // which it entered.
                            const char* savedTypeName = reader.GetCurrentTypeName();
                            reader.SetCurrentTypeName("GUIStyle");
                            for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
                            {
                                ScriptingObjectRef element =
                                    *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(target.arraySlot.array, i));
                                if (!element)
                                {
                                    element = NewScriptingObjectWithConstructor(description.valueClass);
                                    SetScriptingArrayElementPtr(target.arraySlot.array, i, element.Get());
                                }
                                reader.SetCurrentNode(&(*array)[static_cast<rapidjson::SizeType>(i)]);
                                // Made anew for each element; a shared record would carry members
                                // of one style into the next style whose text lacks them.
                                GUIStyleRecord record = MakeStoredGUIStyleDefault();
                                ReadGUIStyleRecordJson(reader, record);
                                if (void* native = GetManagedNativePart(element.Get()))
                                    GetGUIStyleSerializationServices().fromRecord(record, native);
                            }
                            reader.SetCurrentNode(array);
                            reader.SetCurrentTypeName(savedTypeName);
                        });
    // Runs as a second pass, so every style in the array has its stored part before the first
    // after-load method is called.
    for (int32_t i = 0; read && target.arraySlot.array != nullptr && i < target.arraySlot.length; ++i)
        InvokeGUIStyleAfterDeserialize(*reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(target.arraySlot.array, i)));
}

void JsonReadReference(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    JsonManagedReference reference;
    reader.Transfer(reference, description.fieldName, description.metaFlags);
    // The check keeps the old reference when the member is missing; without it the starting id of
    // 0 would be stored over that reference.
    if (reader.DidReadLastField())
        StoreObjectReference(target, description, reference.pointer.GetInstanceID(), reader.GetFlags());
}

void JsonReadReferenceArray(const FieldDescription& description, CommandTarget& target)
{
    JsonTransferReader& reader = JsonReaderOf(target);
    std::vector<JsonManagedReference> references;
    reader.Transfer(references, description.fieldName, description.metaFlags);
    if (!reader.DidReadLastField())
        return;
    const int32_t count = static_cast<int32_t>(references.size());
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        ScriptingObjectRef object = ScriptingObjectFromInstanceID(references[i].pointer.GetInstanceID(), reader.GetFlags());
        // An object that is not of the array's element class becomes a null element, since a
        // managed array must not hold a foreign type. The position is kept: if the second of three
        // ids resolves to the wrong class, the array still has length 3 with null at index 1.
        if (object && !ScriptingClassHasParent(GetScriptingObjectClass(object.Get()), description.valueClass))
            object = nullptr;
        SetScriptingArrayElementPtr(target.arraySlot.array, i, object.Get());
    }
}

// The target is made before the member is looked up, so a null class-typed
// field gets its instance whether or not the text names it.
void JsonReadNested(const FieldDescription& description, CommandTarget& target)
{
    // Taken outside the lambda, so it happens even when the member is missing and the lambda never
    // runs.
    CommandWalker nested = TakeNestedCommands(description, target);
    // Declared at function level so that it outlives the nested run, which works on memory inside
    // the object it may hold.
    ScriptingObjectRef keepAlive;
    const CommandTarget nestedTarget = NestedObjectTarget(description, target, keepAlive);
    JsonReaderOf(target).TransferWith(description.fieldName, description.metaFlags, JsonNestedTypeName(description.typeName),
                                      [&] { RunCommandSubList(nested, target.transfer, nestedTarget); });
}

// Resizes the slot to the JSON array's length and runs the nested class's commands once per
// element. JSON null gives length 0, while another kind of node is logged and leaves the slot
// untouched.
void JsonReadNestedArray(const FieldDescription& description, CommandTarget& target)
{
    const CommandWalker nested = TakeNestedCommands(description, target);
    JsonTransferReader& reader = JsonReaderOf(target);
    reader.TransferWith(description.fieldName, description.metaFlags, "Array",
                        [&]
                        {
                            const JsonValue* array = reader.GetCurrentNode();
                            if (array->IsNull())
                            {
                                ResizeManagedArraySlot(target.arraySlot, description.valueClass, 0);
                                return;
                            }
                            if (!array->IsArray())
                            {
                                reader.LogUnexpectedNode();
                                return;
                            }
                            ResizeManagedArraySlot(target.arraySlot, description.valueClass, static_cast<int32_t>(array->Size()));
                            const char* elementTypeName = JsonNestedTypeName(description.elementClassName);
                            ManagedArrayElementIterator elements(target.arraySlot, description.valueClass, target);
                            CommandTarget element;
                            // Ends at whichever runs out first, the JSON elements or the managed
                            // ones, so neither side is indexed past its end.
                            for (rapidjson::SizeType i = 0; i < array->Size() && elements.Next(element); ++i)
                            {
                                reader.SetCurrentNode(&(*array)[i]);
                                // Set again for each element, because the nested commands go
                                // through the same reader and may leave another type name behind.
                                reader.SetCurrentTypeName(elementTypeName);
                                // Every element runs from its own copy of the walker, so the
                                // commands used up by one element are there again for the next.
                                CommandWalker walker = nested;
                                RunCommandSubList(walker, target.transfer, element);
                            }
                            // Later members are looked up from the reader's state, so it must not
                            // be left pointing at the last element. The name restored is the one
                            // given to TransferWith above.
                            reader.SetCurrentNode(array);
                            reader.SetCurrentTypeName("Array");
                        });
}

// Only after-deserialize callbacks apply to a read; other callback commands are passed over here,
// and the transfer flag turns off the remaining ones.
void JsonReadCallback(const FieldDescription& description, CommandTarget& target)
{
    if (description.afterDeserialize && (JsonReaderOf(target).GetFlags() & kDontCallSerializationCallbacks) == 0)
        InvokeSerializationCallback(description, target);
}

template <class Value> BuiltinRowCallbacks JsonReadRow()
{
    return {&JsonReadRowValue<Value>, &JsonReadRowArray<Value>, &JsonReadFixedBuffer<Value>};
}

// Wrapper values live in the native part of a separate object and cannot lie inline in a fixed
// buffer, so that callback is null.
template <class Value> BuiltinRowCallbacks JsonReadWrapperRow()
{
    return {&JsonReadWrapper<Value>, &JsonReadWrapperArray<Value>, nullptr};
}
} // namespace

void SetupJsonReadExecutor(SerializationExecutor& executor)
{
    // The table carries no type names, so a row is identified by its position alone: inserting or
    // swapping lines would bind a type to another type's callbacks. Boolean is read as uint8_t and
    // Char as uint16_t, to match the one and two bytes that the managed fields occupy.
    const BuiltinRowCallbacks rows[kBuiltinTypeRowCount] = {
        JsonReadRow<int32_t>(),                           // Int32
        JsonReadRow<uint8_t>(),                           // Boolean
        JsonReadRow<float>(),                             // Single
        {&JsonReadString, &JsonReadStringArray, nullptr}, // String
        JsonReadRow<Vector3f>(),                          // Vector3
        JsonReadRow<int3_storage>(),                      // Vector3Int
        JsonReadRow<Vector2f>(),                          // Vector2
        JsonReadRow<int2_storage>(),                      // Vector2Int
        JsonReadRow<Quaternionf>(),                       // Quaternion
        JsonReadRow<ColorRGBAf>(),                        // Color
        JsonReadRow<AABB>(),                              // Bounds
        JsonReadRow<BoundsInt>(),                         // BoundsInt
        JsonReadRow<uint8_t>(),                           // Byte
        JsonReadRow<int16_t>(),                           // Int16
        JsonReadRow<int64_t>(),                           // Int64
        JsonReadRow<uint16_t>(),                          // Char
        JsonReadRow<Vector4f>(),                          // Vector4
        JsonReadRow<Rectf>(),                             // Rect
        JsonReadRow<RectInt>(),                           // RectInt
        JsonReadRow<Matrix4x4f>(),                        // Matrix4x4
        JsonReadRow<ColorRGBA32>(),                       // Color32
        JsonReadRow<BitField>(),                          // LayerMask
        JsonReadRow<PropertyName>(),                      // PropertyName
        JsonReadWrapperRow<AnimationCurve>(),             // AnimationCurve
        JsonReadWrapperRow<Gradient>(),                   // Gradient
        JsonReadWrapperRow<RectOffset>(),                 // RectOffset
        JsonReadRow<int8_t>(),                            // SByte
        JsonReadRow<uint16_t>(),                          // UInt16
        JsonReadRow<uint32_t>(),                          // UInt32
        JsonReadRow<uint64_t>(),                          // UInt64
        JsonReadRow<double>(),                            // Double
    };
    // Clearing first makes a repeated setup start from nothing, so the appended style row cannot
    // pile up.
    executor = SerializationExecutor();
    FillBuiltinTypeEntries(executor, rows);
    // Both style callbacks call fromRecord unconditionally, so the row is left out when the hook
    // is not installed.
    if (const GUIStyleSerializationServices& hooks = GetGUIStyleSerializationServices(); hooks.fromRecord != nullptr)
        AppendGUIStyleTypeEntry(executor, &JsonReadGUIStyle, &JsonReadGUIStyleArray);
    executor.callbackCommand = &JsonReadCallback;
    // The array callbacks above leave their result in the target's slot and do not write the
    // field, so array fields have to go through this command.
    executor.arrayField = &RunArrayFieldAndStore;
    executor.nestedObject.scalar = &JsonReadNested;
    executor.nestedObject.array = &JsonReadNestedArray;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // Without the core classes the reference row keeps a null class, though its callbacks are
    // still installed.
    executor.objectReference.klass = core ? core->object : nullptr;
    executor.objectReference.scalar = &JsonReadReference;
    executor.objectReference.array = &JsonReadReferenceArray;
    executor.objectReference.holdsReferences = 1;
}
