/*
 * Fills the fields of managed objects from stored data whose layout may differ from the current
 * one. SetupSafeReadExecutor builds a table of callbacks per built-in type row, with further
 * entries for styles, nested objects, object references and after-load callbacks. A callback takes
 * the SafeReader out of its CommandTarget, enters the stored field by name, reads it and leaves it
 * again, so each successful enter needs its leave before the next sibling is looked up. Array
 * callbacks work on target.arraySlot, which SafeReadArrayField fills before the call and stores
 * back afterwards.
 */
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/SwapEndian.h"

// Type-converting read: each field is looked up by name (or a former name)
// in data stored under another layout, through the SafeReader. A field not
// stored keeps its value; changed basic types go through the registered
// converters; arrays take the stored length. Values are read into a
// temporary first and stored whole once the field was read, so a stored
// value of the wrong form gives the type's default, never half a value.
// Stored counts the object's bytes cannot hold are corrupt: the field keeps
// its value and nothing is allocated for them.

namespace
{
// Passed where the stored type name must not decide: the field is then entered by name whatever
// its type was. SafeReadPrimitiveField passes 0 instead, because there a different type has to be
// noticed and converted.
constexpr uint32_t kSafeReadAnyType = kSafeReadAcceptAnyType;
constexpr const char* kSafeReadAnyReference = "PPtr<$>";

// Bytes of one value of each row, in managed arrays and the temporaries
// alike (0: an object per element).
constexpr uint32_t kSafeReadElementSizes[kBuiltinTypeRowCount] = {
    4, 1, 4, 0, 12, 12, 8, 8, 16, 16, 24, 24, 1, 2, 8, 2, 16, 16, 16, 64, 4, 4, 4, 0, 0, 0, 1, 2, 4, 8, 8,
};

SafeReader& SafeReaderOf(const CommandTarget& target)
{
    return GetTargetTransfer<SafeReader>(target);
}

// Works on single bytes: a stored 2 becomes 1 and 0 stays 0. Callers pass the length in bytes, not
// in elements.
void SafeReadNormalizeBooleans(uint8_t* bytes, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] != 0 ? 1 : 0;
}

// The current field's value as stored, in this machine's byte order.
void SafeReadStoredPrimitive(SafeReader& reader, void* destination, uint32_t size)
{
    // The bytes arrive in stored order, so the swap has to follow the read. Values of one byte
    // have no order to swap.
    reader.ReadStoredBytes(destination, size);
    if (reader.ConvertEndianess() && size > 1)
        SwapEndianArray(destination, size, 1);
}

// One basic value by name: read, converted, or left as it is.
void SafeReadPrimitiveField(SafeReader& reader, const char* name, const char* typeName, uint32_t size, void* destination)
{
    SafeReadConverter converter = nullptr;
    // Three outcomes matter here: not found means nothing was entered and nothing may be left; a
    // positive result means the stored bytes fit the destination as they are; any other result
    // means the field was entered but only a converter may write the value.
    const int result = SafeReadEnterField(reader, name, typeName, &converter, 0);
    if (result == kSafeReadNotFound)
        return;
    if (result > 0)
        SafeReadStoredPrimitive(reader, destination, size);
    else if (converter != nullptr)
        converter(destination, reader);
    // Reached without a converter too: the destination then keeps its value, but the field was
    // entered and must still be left, or later lookups would start from inside it.
    SafeReadLeaveField(reader);
}

// The children of a shape into the value's memory, each by name.
void SafeReadShapeChildren(SafeReader& reader, const TreeShape& shape, uint8_t* destination);

// Recurses with SafeReadShapeChildren for values made of parts. A false answer means the
// destination was not touched; a true answer only means the field itself was found, since children
// that are not stored keep what the destination already held.
bool SafeReadShapedValue(SafeReader& reader, const char* name, const TreeShape& shape, uint8_t* destination)
{
    if (SafeReadEnterField(reader, name, shape.typeName, nullptr, kSafeReadAnyType) == kSafeReadNotFound)
        return false;
    SafeReadShapeChildren(reader, shape, destination);
    SafeReadLeaveField(reader);
    return true;
}

// Must be called with the shape's field entered, because the child names are looked up inside it.
// The destination moves on for a child that is not stored as well, so the following ones still
// land at their own offsets.
void SafeReadShapeChildren(SafeReader& reader, const TreeShape& shape, uint8_t* destination)
{
    for (int i = 0; i < shape.childCount; ++i)
    {
        const TreeChild& child = shape.children[i];
        if (child.shape != nullptr)
        {
            // The answer is ignored on purpose: a missing part leaves its bytes alone and the walk
            // goes on with the next child.
            SafeReadShapedValue(reader, child.name, *child.shape, destination);
            // Counts a nested shape as childCount leaves of four bytes. Two nested parts of three
            // children each thus start at offsets 0 and 12 and fill a 24-byte value. A nested
            // shape with other leaf sizes or a deeper level would break this step.
            destination += child.shape->childCount * 4;
            continue;
        }
        SafeReadPrimitiveField(reader, child.name, child.typeName, static_cast<uint32_t>(child.size), destination);
        // Three children of size 4 are written at offsets 0, 4 and 8; there is no padding between
        // them.
        destination += child.size;
    }
}

// ---- Engine values behind managed wrappers ----

bool SafeReadNativeValue(SafeReader& reader, const char* name, AnimationCurve& value)
{
    if (SafeReadEnterField(reader, name, "AnimationCurve", nullptr, kSafeReadAnyType) == kSafeReadNotFound)
        return false;
    // The value's own Transfer runs while its field is entered, so its members are looked up
    // inside that field and not beside it.
    value.Transfer(reader);
    SafeReadLeaveField(reader);
    return true;
}

bool SafeReadNativeValue(SafeReader& reader, const char* name, Gradient& value)
{
    if (SafeReadEnterField(reader, name, "Gradient", nullptr, kSafeReadAnyType) == kSafeReadNotFound)
        return false;
    value.Transfer(reader);
    SafeReadLeaveField(reader);
    return true;
}

// Writes through the row's shape straight into the object's memory, so the members of the value
// must lie from its first byte on in the order and sizes the shape gives.
bool SafeReadNativeValue(SafeReader& reader, const char* name, RectOffset& value)
{
    return SafeReadShapedValue(reader, name, GetBuiltinRowShape(kRowRectOffset), reinterpret_cast<uint8_t*>(&value));
}

// ---- Stored arrays ----

// Enters the stored field and its "Array"; answers the stored count, 0 for a
// field without "Array", -1 when the field is absent or its count is corrupt
// (then nothing was left entered). Leave with SafeReadLeaveStoredArray.
int32_t SafeReadEnterStoredArray(SafeReader& reader, const char* name, const char* typeName, bool& arrayEntered)
{
    // Cleared first so that it is false on each return made before the "Array" was entered.
    arrayEntered = false;
    if (SafeReadEnterField(reader, name, typeName, nullptr, kSafeReadAnyType) == kSafeReadNotFound)
        return -1;
    int32_t count = 0;
    // The field stays entered on this return although the count is 0, so the caller still owes the
    // leave.
    if (SafeReadEnterArray(reader, "Array", "Array", &count) == kSafeReadNotFound)
        return 0;
    arrayEntered = true;
    // Both levels are left here, the inner one first. arrayEntered stays true on this path, so
    // callers have to test the count before they look at the flag, and must not leave anything
    // after -1.
    if (reader.WasLastArrayCountRefused() || count < 0)
    {
        SafeReadLeaveArray(reader);
        SafeReadLeaveField(reader);
        return -1;
    }
    return count;
}

// Undoes SafeReadEnterStoredArray in reverse order. The flag is needed because a count of 0 can
// mean an empty stored array, with two levels to leave, or a field without "Array", with one.
void SafeReadLeaveStoredArray(SafeReader& reader, bool arrayEntered)
{
    if (arrayEntered)
        SafeReadLeaveArray(reader);
    SafeReadLeaveField(reader);
}

// The stored elements of a basic row into `elements` (count x size bytes,
// zeroed): one block when the stored elements are that type without
// alignment, else element by element with conversion.
void SafeReadPrimitiveElements(SafeReader& reader, const char* typeName, uint32_t size, int32_t count, uint8_t* elements)
{
    // The count is also 0 when no "Array" was entered; returning here keeps the block lookup from
    // asking about elements of an array that is not the current one.
    if (count == 0)
        return;
    uint64_t position = 0;
    if (reader.FindBlockReadableElements(typeName, size, position))
    {
        // The length is computed in 64 bits, as count times size can exceed 32 bits. Five elements
        // of 4 bytes are fetched as one block of 20 and then swapped element by element where the
        // byte order differs.
        reader.GetCachedReader().ReadAt(position, elements, static_cast<uint64_t>(count) * size);
        if (reader.ConvertEndianess() && size > 1)
            SwapEndianArray(elements, size, static_cast<size_t>(count));
        return;
    }
    // Each round looks up the next "data" element and converts it if its type changed. Once the
    // reader has run out of bounds the loop ends, and the remaining elements keep the zeros they
    // were given.
    for (int32_t i = 0; i < count && !reader.GetCachedReader().IsOutOfBounds(); ++i)
        SafeReadPrimitiveField(reader, "data", typeName, size, elements + static_cast<uint64_t>(i) * size);
}

// The stored field as an array of a row's values into a temporary: true when
// the field was read (the temporary then holds count values).
template <BuiltinTypeRow Row> bool SafeReadStoredValueArray(SafeReader& reader, const char* name, dynamic_array<uint8_t>& values, int32_t& count)
{
    // The size comes from the table and the layout from the row's shape; the two must agree, since
    // the shape's children are written into slots of this size.
    constexpr uint32_t size = kSafeReadElementSizes[Row];
    const TreeShape& shape = GetBuiltinRowShape(Row);
    bool arrayEntered = false;
    count = SafeReadEnterStoredArray(reader, name, "vector", arrayEntered);
    // Nothing is entered at this point, so there is nothing to leave, and the temporary has not
    // been resized.
    if (count < 0)
        return false;
    // Zeroed because elements can stay unread, through a missing child, a type without a converter
    // or the end of the data. A count of 0 still ends in true, which callers take as a stored
    // empty array.
    values.resize_initialized(static_cast<size_t>(count) * size, 0);
    // A leaf size other than 0 marks a basic type, which can be read as a block or converted.
    // Other rows are made of named children and are read one element at a time.
    if (shape.leafSize != 0)
        SafeReadPrimitiveElements(reader, shape.typeName, size, count, values.data());
    else
        for (int32_t i = 0; i < count && !reader.GetCachedReader().IsOutOfBounds(); ++i)
            SafeReadShapedValue(reader, "data", shape, values.data() + static_cast<uint64_t>(i) * size);
    SafeReadLeaveStoredArray(reader, arrayEntered);
    return true;
}

// ---- Row callbacks ----

template <BuiltinTypeRow Row> void SafeReadScalar(const FieldDescription& description, CommandTarget& target)
{
    constexpr uint32_t size = kSafeReadElementSizes[Row];
    SafeReader& reader = SafeReaderOf(target);
    const TreeShape& shape = GetBuiltinRowShape(Row);
    uint8_t scratch[size];
    // With no address for the field the value is still read, into scratch, and then dropped.
    // Otherwise it is written straight into the field, so children of a shaped value that are not
    // stored keep their present values.
    uint8_t* address = ManagedFieldAddress(target, description);
    if (address == nullptr)
        address = scratch;
    if (shape.leafSize != 0)
    {
        SafeReadPrimitiveField(reader, description.fieldName, shape.typeName, size, address);
        // The flag comes from the field description and not from the row, because the boolean
        // row's callbacks also serve plain byte fields, which must keep values such as 2.
        if ((description.metaFlags & kTreatIntegerValueAsBoolean) != 0)
            SafeReadNormalizeBooleans(address, size);
    }
    else
        SafeReadShapedValue(reader, description.fieldName, shape, address);
}

template <BuiltinTypeRow Row> void SafeReadValueArray(const FieldDescription& description, CommandTarget& target)
{
    constexpr uint32_t size = kSafeReadElementSizes[Row];
    SafeReader& reader = SafeReaderOf(target);
    dynamic_array<uint8_t> values(kMemTempAlloc);
    int32_t count = 0;
    // On false the slot has not been touched, so the managed array stays as it was, null included.
    if (!SafeReadStoredValueArray<Row>(reader, description.fieldName, values, count))
        return;
    // Resized only after the stored values are complete in the temporary. A stored count of 0
    // therefore gives an array of length 0, and the next test returns before an element address is
    // asked for.
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    if (target.arraySlot.array == nullptr || count == 0)
        return;
    uint8_t* elements = static_cast<uint8_t*>(ScriptingArrayElementAddress(target.arraySlot.array, 0, size));
    // A raw copy works because these rows hold plain values without object pointers, and because
    // the table's size equals the managed element size.
    std::memcpy(elements, values.data(), static_cast<size_t>(count) * size);
    if ((description.metaFlags & kTreatIntegerValueAsBoolean) != 0)
        SafeReadNormalizeBooleans(elements, static_cast<uint64_t>(count) * size);
}

template <BuiltinTypeRow Row> void SafeReadFixedBuffer(const FieldDescription& description, CommandTarget& target)
{
    constexpr uint32_t size = kSafeReadElementSizes[Row];
    SafeReader& reader = SafeReaderOf(target);
    dynamic_array<uint8_t> values(kMemTempAlloc);
    int32_t count = 0;
    if (!SafeReadStoredValueArray<Row>(reader, description.fieldName, values, count))
        return;
    // The array element size of valueClass is the size of the whole buffer in bytes. A buffer of
    // 32 bytes with elements of 4 has a capacity of 8: of 10 stored values the first 8 are taken,
    // while 3 stored values overwrite 3 and leave the other 5 as they are.
    const uint32_t capacity = GetScriptingClassArrayElementSize(description.valueClass) / size;
    const uint32_t taken = static_cast<uint32_t>(count) < capacity ? static_cast<uint32_t>(count) : capacity;
    uint8_t* address = ManagedFieldAddress(target, description);
    if (address == nullptr || taken == 0)
        return;
    std::memcpy(address, values.data(), static_cast<size_t>(taken) * size);
    if ((description.metaFlags & kTreatIntegerValueAsBoolean) != 0)
        SafeReadNormalizeBooleans(address, static_cast<uint64_t>(taken) * size);
}

void SafeReadString(const FieldDescription& description, CommandTarget& target)
{
    SafeReader& reader = SafeReaderOf(target);
    core::string text(kMemTempAlloc);
    reader.Transfer(text, description.fieldName);
    // Asked directly after the transfer, as it speaks of the last field only. Without this test a
    // field that is not stored would have its string replaced by an empty one.
    if (!reader.DidReadLastField())
        return;
    ScriptingStringRef string = NewScriptingStringFromUTF8Length(text.data(), text.size());
    StoreManagedFieldObject(target, description.fieldOffset, reinterpret_cast<ScriptingObjectPtr>(string.Get()));
}

void SafeReadStringArray(const FieldDescription& description, CommandTarget& target)
{
    SafeReader& reader = SafeReaderOf(target);
    bool arrayEntered = false;
    const int32_t count = SafeReadEnterStoredArray(reader, description.fieldName, "vector", arrayEntered);
    if (count < 0)
        return;
    // The texts are gathered in native memory first, and the managed array and its strings are
    // made after the stored array has been left. Texts that were not reached stay empty, so their
    // elements become empty strings.
    dynamic_array<core::string> texts(static_cast<size_t>(count), core::string(kMemTempAlloc), kMemTempAlloc);
    for (int32_t i = 0; i < count && !reader.GetCachedReader().IsOutOfBounds(); ++i)
        reader.Transfer(texts[static_cast<size_t>(i)], "data");
    SafeReadLeaveStoredArray(reader, arrayEntered);
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        const core::string& text = texts[static_cast<size_t>(i)];
        ScriptingStringRef string = NewScriptingStringFromUTF8Length(text.data(), text.size());
        SetScriptingArrayElementPtr(target.arraySlot.array, i, reinterpret_cast<ScriptingObjectPtr>(string.Get()));
    }
}

template <class Value> void SafeReadNative(const FieldDescription& description, CommandTarget& target)
{
    SafeReader& reader = SafeReaderOf(target);
    // Starts from the type's default and not from the field's present value, so members missing in
    // the stored record become defaults. Plain shaped fields differ: their missing children keep
    // what they had.
    Value value{};
    if (!SafeReadNativeValue(reader, description.fieldName, value))
        return;
    // Comes after the read on purpose: a null field gets an object only when the data holds one,
    // and an existing object is kept and only its native part is overwritten.
    ScriptingObjectRef object = GetOrCreateFieldObject(description, target, true);
    CopyIntoManagedNativePart(object.Get(), value);
}

template <class Value> void SafeReadNativeArray(const FieldDescription& description, CommandTarget& target)
{
    SafeReader& reader = SafeReaderOf(target);
    bool arrayEntered = false;
    const int32_t count = SafeReadEnterStoredArray(reader, description.fieldName, "vector", arrayEntered);
    if (count < 0)
        return;
    dynamic_array<Value> values(static_cast<size_t>(count), Value(), kMemTempAlloc);
    for (int32_t i = 0; i < count && !reader.GetCachedReader().IsOutOfBounds(); ++i)
        SafeReadNativeValue(reader, "data", values[static_cast<size_t>(i)]);
    SafeReadLeaveStoredArray(reader, arrayEntered);
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        // Elements that survive the resize are reused, so references held elsewhere to these
        // objects see the new values. Only null elements get a new object, made with its
        // constructor so that it has a native part to copy into.
        ScriptingObjectRef element = *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(target.arraySlot.array, i));
        if (!element)
        {
            element = NewScriptingObjectWithConstructor(description.valueClass);
            SetScriptingArrayElementPtr(target.arraySlot.array, i, element.Get());
        }
        CopyIntoManagedNativePart(element.Get(), values[static_cast<size_t>(i)]);
    }
}

// Styles: the stored record replaces the native part of the field's style
// (made, constructor run, when the field is null), then its after-load step;
// an array's elements all get theirs once the array is read.
void SafeReadGUIStyle(const FieldDescription& description, CommandTarget& target)
{
    const GUIStyleSerializationServices& hooks = GetGUIStyleSerializationServices();
    SafeReader& reader = SafeReaderOf(target);
    // Only a stored field makes a null field's style.
    if (SafeReadEnterField(reader, description.fieldName, "GUIStyle", nullptr, kSafeReadAnyType) == kSafeReadNotFound)
        return;
    // The enter above was only a test for presence. It is undone at once because safeRead is given
    // the field's name and looks it up itself from the same level.
    SafeReadLeaveField(reader);
    ScriptingObjectRef object = GetOrCreateFieldObject(description, target, true);
    hooks.safeRead(reader, description.fieldName, GetManagedNativePart(object.Get()));
    InvokeGUIStyleAfterDeserialize(object.Get());
}

void SafeReadGUIStyleArray(const FieldDescription& description, CommandTarget& target)
{
    const GUIStyleSerializationServices& hooks = GetGUIStyleSerializationServices();
    SafeReader& reader = SafeReaderOf(target);
    bool arrayEntered = false;
    const int32_t count = SafeReadEnterStoredArray(reader, description.fieldName, "vector", arrayEntered);
    if (count < 0)
        return;
    // Unlike the other arrays of objects, styles are read straight into their native parts, so the
    // managed array must have its length before the first element is read, while the stored array
    // is still entered.
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr && !reader.GetCachedReader().IsOutOfBounds(); ++i)
    {
        ScriptingObjectRef element = *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(target.arraySlot.array, i));
        if (!element)
        {
            element = NewScriptingObjectWithConstructor(description.valueClass);
            SetScriptingArrayElementPtr(target.arraySlot.array, i, element.Get());
        }
        hooks.safeRead(reader, "data", GetManagedNativePart(element.Get()));
    }
    SafeReadLeaveStoredArray(reader, arrayEntered);
    // Kept apart from the read loop, so the after-load step of one style never runs while later
    // elements are still unread or the stored array is still entered.
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
        InvokeGUIStyleAfterDeserialize(*reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(target.arraySlot.array, i)));
}

// ---- Object references ----

// The id of a stored reference (0 before reading); false when not stored.
bool SafeReadReferenceID(SafeReader& reader, const char* name, InstanceID& instanceID)
{
    instanceID = kInstanceIDNone;
    if (SafeReadEnterField(reader, name, kSafeReadAnyReference, nullptr, kSafeReadAnyType) == kSafeReadNotFound)
        return false;
    PPtr<Object> pointer;
    pointer.Transfer(reader);
    instanceID = pointer.GetInstanceID();
    SafeReadLeaveField(reader);
    return true;
}

void SafeReadReference(const FieldDescription& description, CommandTarget& target)
{
    SafeReader& reader = SafeReaderOf(target);
    InstanceID instanceID = kInstanceIDNone;
    // A stored reference to nothing is written as well and so clears the field; only a field that
    // is absent from the data keeps its reference.
    if (SafeReadReferenceID(reader, description.fieldName, instanceID))
        StoreObjectReference(target, description, instanceID, reader.GetFlags());
}

void SafeReadReferenceArray(const FieldDescription& description, CommandTarget& target)
{
    SafeReader& reader = SafeReaderOf(target);
    bool arrayEntered = false;
    const int32_t count = SafeReadEnterStoredArray(reader, description.fieldName, "vector", arrayEntered);
    if (count < 0)
        return;
    // Filled with the empty id, so elements the read does not reach come out as null references.
    dynamic_array<InstanceID> ids(static_cast<size_t>(count), kInstanceIDNone, kMemTempAlloc);
    for (int32_t i = 0; i < count && !reader.GetCachedReader().IsOutOfBounds(); ++i)
        SafeReadReferenceID(reader, "data", ids[static_cast<size_t>(i)]);
    SafeReadLeaveStoredArray(reader, arrayEntered);
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        ScriptingObjectRef object = ScriptingObjectFromInstanceID(ids[static_cast<size_t>(i)], reader.GetFlags());
        // The stored id may name an object of another class, for instance after the field's
        // element type was changed. It is replaced by null, so the array never holds an object
        // that is not of its element class.
        if (object && !ScriptingClassHasParent(GetScriptingObjectClass(object.Get()), description.valueClass))
            object = nullptr;
        SetScriptingArrayElementPtr(target.arraySlot.array, i, object.Get());
    }
}

// ---- Arrays, nested objects and callbacks ----

// A null list reads as an empty one, stored or not; a null array stays null
// unless the data holds it.
void SafeReadArrayField(const FieldDescription& description, CommandTarget& target)
{
    ManagedArrayAccessor accessor(description, target);
    // The callback gets a copy of the target with the field's own slot in it; the caller's target
    // keeps its slot for the commands that follow.
    CommandTarget elementTarget = target;
    elementTarget.arraySlot = accessor.GetSlot();
    // A length of -1 stands for null. The list is made empty before the callback runs, which is
    // why it also becomes empty when the callback finds nothing stored and returns early.
    if (accessor.IsList() && elementTarget.arraySlot.length == -1 && target.base != nullptr)
        ResizeManagedArraySlot(elementTarget.arraySlot, description.valueClass, 0);
    description.elementCallback(description, elementTarget);
    // Needed even though the callback wrote the elements: a resize can have put another array in
    // the slot, and the field learns of it only here.
    accessor.StoreSlot(elementTarget.arraySlot);
}

void SafeReadNestedObject(const FieldDescription& description, CommandTarget& target)
{
    // Taken before the lookup, so the nested commands are taken on the early return too and not
    // only when the field is stored.
    CommandWalker nested = TakeNestedCommands(description, target);
    ScriptingObjectRef keepAlive;
    // Also done before the lookup, so the nested target is prepared whether or not the field is
    // stored. keepAlive lives until the end of the method and so covers the whole run of the
    // nested commands.
    CommandTarget nestedTarget = NestedObjectTarget(description, target, keepAlive);
    SafeReader& reader = SafeReaderOf(target);
    if (SafeReadEnterField(reader, description.fieldName, description.typeName, nullptr, kSafeReadAnyType) == kSafeReadNotFound)
        return;
    // Runs between enter and leave, so the nested fields are looked up by name inside this field.
    RunCommandSubList(nested, target.transfer, nestedTarget);
    SafeReadLeaveField(reader);
}

void SafeReadNestedArray(const FieldDescription& description, CommandTarget& target)
{
    CommandWalker nested = TakeNestedCommands(description, target);
    SafeReader& reader = SafeReaderOf(target);
    const char* elementName = description.elementClassName != nullptr ? description.elementClassName : "Generic Mono";
    bool arrayEntered = false;
    const int32_t count = SafeReadEnterStoredArray(reader, description.fieldName, elementName, arrayEntered);
    if (count < 0)
        return;
    // A stored field without "Array" leaves the managed array as it is, whereas the value, string
    // and reference arrays become empty in that case. Only the field was entered, so only the
    // field is left.
    if (!arrayEntered)
    {
        SafeReadLeaveField(reader);
        return;
    }
    // Elements are filled in place, so the length has to be set before the iterator is made over
    // the slot.
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    ManagedArrayElementIterator elements(target.arraySlot, description.valueClass, target);
    CommandTarget element;
    while (elements.Next(element) && !reader.GetCachedReader().IsOutOfBounds())
    {
        // An element that is not found is skipped with its values unchanged, and the iterator
        // still moves on to the next one.
        if (SafeReadEnterField(reader, "data", elementName, nullptr, kSafeReadAnyType) == kSafeReadNotFound)
            continue;
        // Each element runs a fresh copy of the walker, so every run starts at the first nested
        // command whatever the run before did to its own copy.
        CommandWalker walker = nested;
        RunCommandSubList(walker, target.transfer, element);
        SafeReadLeaveField(reader);
    }
    SafeReadLeaveStoredArray(reader, arrayEntered);
}

void SafeReadCallback(const FieldDescription& description, CommandTarget& target)
{
    // While reading only the after-load callback has a place; other callback commands are passed
    // over. The reader's flags can switch this one off too.
    if (description.afterDeserialize && (SafeReaderOf(target).GetFlags() & kDontCallSerializationCallbacks) == 0)
        InvokeSerializationCallback(description, target);
}

// The null stands for the fixed buffer callback: of the built-in rows only those made by
// SafeReadPrimitiveRow can be read into a fixed buffer.
template <BuiltinTypeRow Row> BuiltinRowCallbacks SafeReadValueRow()
{
    return {&SafeReadScalar<Row>, &SafeReadValueArray<Row>, nullptr};
}

template <BuiltinTypeRow Row> BuiltinRowCallbacks SafeReadPrimitiveRow()
{
    return {&SafeReadScalar<Row>, &SafeReadValueArray<Row>, &SafeReadFixedBuffer<Row>};
}

template <class Value> BuiltinRowCallbacks SafeReadNativeRow()
{
    return {&SafeReadNative<Value>, &SafeReadNativeArray<Value>, nullptr};
}
} // namespace

void SetupSafeReadExecutor(SerializationExecutor& executor)
{
    // Rows 2 and 13, and 16 and 28, share their callbacks.
    const BuiltinRowCallbacks byteRow = SafeReadPrimitiveRow<kRowBoolean>();
    const BuiltinRowCallbacks ushortRow = SafeReadPrimitiveRow<kRowChar>();
    // The position in this list is the row number, in step with kSafeReadElementSizes. Counted
    // from 0, position 4 is the Vector3 row with 12 bytes and position 19 the matrix row with 64.
    // A row added or moved must change both lists.
    const BuiltinRowCallbacks rows[kBuiltinTypeRowCount] = {
        SafeReadPrimitiveRow<kRowInt32>(),
        byteRow,
        SafeReadPrimitiveRow<kRowSingle>(),
        {&SafeReadString, &SafeReadStringArray, nullptr},
        SafeReadValueRow<kRowVector3>(),
        SafeReadValueRow<kRowVector3Int>(),
        SafeReadValueRow<kRowVector2>(),
        SafeReadValueRow<kRowVector2Int>(),
        SafeReadValueRow<kRowQuaternion>(),
        SafeReadValueRow<kRowColor>(),
        SafeReadValueRow<kRowBounds>(),
        SafeReadValueRow<kRowBoundsInt>(),
        byteRow,
        SafeReadPrimitiveRow<kRowInt16>(),
        SafeReadPrimitiveRow<kRowInt64>(),
        ushortRow,
        SafeReadValueRow<kRowVector4>(),
        SafeReadValueRow<kRowRect>(),
        SafeReadValueRow<kRowRectInt>(),
        SafeReadValueRow<kRowMatrix4x4>(),
        SafeReadValueRow<kRowColor32>(),
        SafeReadValueRow<kRowLayerMask>(),
        SafeReadValueRow<kRowPropertyName>(),
        SafeReadNativeRow<AnimationCurve>(),
        SafeReadNativeRow<Gradient>(),
        SafeReadNativeRow<RectOffset>(),
        SafeReadPrimitiveRow<kRowSByte>(),
        ushortRow,
        SafeReadPrimitiveRow<kRowUInt32>(),
        SafeReadPrimitiveRow<kRowUInt64>(),
        SafeReadPrimitiveRow<kRowDouble>(),
    };
    // Resets the executor first, so a second setup starts from an empty table and entries of an
    // earlier one do not remain.
    executor = SerializationExecutor();
    FillBuiltinTypeEntries(executor, rows);
    // The style entry exists only when a safeRead service is registered at this moment;
    // SafeReadGUIStyle and its array form call that pointer without testing it again.
    if (const GUIStyleSerializationServices& hooks = GetGUIStyleSerializationServices(); hooks.safeRead != nullptr)
        AppendGUIStyleTypeEntry(executor, &SafeReadGUIStyle, &SafeReadGUIStyleArray);
    executor.callbackCommand = &SafeReadCallback;
    executor.arrayField = &SafeReadArrayField;
    executor.nestedObject.scalar = &SafeReadNestedObject;
    executor.nestedObject.array = &SafeReadNestedArray;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // The core classes can be absent at setup; the class is then null while the reference
    // callbacks are set all the same.
    executor.objectReference.klass = core ? core->object : nullptr;
    executor.objectReference.scalar = &SafeReadReference;
    executor.objectReference.array = &SafeReadReferenceArray;
    executor.objectReference.holdsReferences = 1;
}
