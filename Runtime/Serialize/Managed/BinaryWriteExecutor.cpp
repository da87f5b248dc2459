/*
 * Writes managed fields to a binary stream through a table of per-type callbacks that a command
 * runner calls in command order. No field names are stored, so a field without a value still
 * writes a full substitute, such as zeros, a zero count or a default record, and the following
 * fields stay where the reader expects them. Array callbacks write a count, then the elements of
 * the target's array slot. The setup function at the end clears the executor and installs the
 * callbacks. Sizes, order and alignment have to match the binary read executor.
 */
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"

// Binary write: each field's value in command order, in the engine's plain
// binary form (StreamBinaryWriter).

namespace
{
StreamBinaryWriter& BinaryWriterOf(const CommandTarget& target)
{
    return GetTargetTransfer<StreamBinaryWriter>(target);
}

// A null array counts as length 0, so null and empty arrays give the same bytes and cannot be told
// apart when read back.
int32_t WrittenLength(const ManagedArraySlot& slot)
{
    return slot.array != nullptr && slot.length > 0 ? slot.length : 0;
}

// Writes in pieces of at most 64 bytes from one constant block, so no buffer of the full size is
// needed: 150 bytes go out as 64, 64 and 22. A size of 0 writes nothing.
void WriteZeros(StreamBinaryWriter& writer, uint64_t size)
{
    static const uint8_t kZeros[64] = {};
    while (size != 0)
    {
        const uint64_t piece = size < sizeof(kZeros) ? size : sizeof(kZeros);
        writer.WriteBytes(kZeros, piece);
        size -= piece;
    }
}

// Copies the field's bytes as they lie in memory. When there is no address, zeros of the same size
// take their place, because the reader consumes `Size` bytes in either case.
template <uint32_t Size, bool AlignAfter> void BinaryWriteRaw(const FieldDescription& description, CommandTarget& target)
{
    StreamBinaryWriter& writer = BinaryWriterOf(target);
    if (const uint8_t* address = ManagedFieldAddress(target, description))
        writer.WriteBytes(address, Size);
    else
        WriteZeros(writer, Size);
    // The reader's table must use the same `AlignAfter` for the type, or it would take padding for
    // data or data for padding.
    if constexpr (AlignAfter)
        writer.Align();
}

template <uint32_t Size> void BinaryWriteRawArray(const FieldDescription&, CommandTarget& target)
{
    StreamBinaryWriter& writer = BinaryWriterOf(target);
    const int32_t length = WrittenLength(target.arraySlot);
    writer.GetCachedWriter().Write(length);
    // An empty or null array has no element 0 whose address could be taken, so it is written as
    // its count and the alignment alone.
    if (length != 0)
        writer.WriteBytes(ScriptingArrayElementAddress(target.arraySlot.array, 0, Size), static_cast<uint64_t>(length) * Size);
    writer.Align();
}

// Writes the full capacity, whatever part of the buffer is in use: a 32-byte class with 4-byte
// elements gives a count of 8 and 32 bytes of data. The count is stored although the class fixes
// it, because the reader compares it with its own capacity and can then fill or skip accordingly.
template <uint32_t Size> void BinaryWriteFixedBuffer(const FieldDescription& description, CommandTarget& target)
{
    StreamBinaryWriter& writer = BinaryWriterOf(target);
    const int32_t capacity = static_cast<int32_t>(GetScriptingClassArrayElementSize(description.valueClass) / Size);
    writer.GetCachedWriter().Write(capacity);
    if (const uint8_t* address = ManagedFieldAddress(target, description))
        writer.WriteBytes(address, static_cast<uint64_t>(capacity) * Size);
    else
        WriteZeros(writer, static_cast<uint64_t>(capacity) * Size);
    writer.Align();
}

void BinaryWriteStringValue(StreamBinaryWriter& writer, ScriptingObjectPtr string)
{
    const core::string text = ScriptingStringToString(reinterpret_cast<ScriptingStringPtr>(string));
    // The length counts bytes of the converted text, not managed characters, and
    // BinaryReadStringValue uses it as a byte count.
    const int32_t length = static_cast<int32_t>(text.size());
    writer.GetCachedWriter().Write(length);
    if (length != 0)
        writer.WriteBytes(text.data(), text.size());
    // Aligns after each string, also within arrays, so that the next length starts where the
    // reader looks for it.
    writer.Align();
}

void BinaryWriteString(const FieldDescription& description, CommandTarget& target)
{
    BinaryWriteStringValue(BinaryWriterOf(target), GetManagedFieldObject(target, description));
}

// Makes no checks of its own. Callers keep the index below WrittenLength, which is 0 for a null
// array, so the array exists whenever this is called.
ScriptingObjectPtr ArrayReferenceAt(const ManagedArraySlot& slot, int32_t index)
{
    return *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(slot.array, index));
}

// Each string brings its own length and padding, and one more alignment closes the array, as in
// BinaryReadStringArray.
void BinaryWriteStringArray(const FieldDescription&, CommandTarget& target)
{
    StreamBinaryWriter& writer = BinaryWriterOf(target);
    const int32_t length = WrittenLength(target.arraySlot);
    writer.GetCachedWriter().Write(length);
    for (int32_t i = 0; i < length; ++i)
        BinaryWriteStringValue(writer, ArrayReferenceAt(target.arraySlot, i));
    writer.Align();
}

// Stores an identity and not the object's content: the object is reduced to its instance ID, and
// PPtr's transfer decides the stored form.
void BinaryWriteReferenceValue(StreamBinaryWriter& writer, ScriptingObjectPtr object)
{
    PPtr<Object> pointer = PPtr<Object>::FromInstanceID(GetInstanceIDFromScriptingObject(object));
    pointer.Transfer(writer);
}

void BinaryWriteReference(const FieldDescription& description, CommandTarget& target)
{
    BinaryWriteReferenceValue(BinaryWriterOf(target), GetManagedFieldObject(target, description));
}

void BinaryWriteReferenceArray(const FieldDescription&, CommandTarget& target)
{
    StreamBinaryWriter& writer = BinaryWriterOf(target);
    const int32_t length = WrittenLength(target.arraySlot);
    writer.GetCachedWriter().Write(length);
    for (int32_t i = 0; i < length; ++i)
        BinaryWriteReferenceValue(writer, ArrayReferenceAt(target.arraySlot, i));
    writer.Align();
}

// Curves, gradients and rect offsets: the engine value of the managed
// object's native part, or a default value for a null object.
template <class Value> void BinaryWriteNativeValue(StreamBinaryWriter& writer, ScriptingObjectPtr object)
{
    const Value* native = static_cast<const Value*>(GetManagedNativePart(object));
    // Works on a copy, so the transfer cannot alter the managed object's own value.
    Value value = native ? *native : Value();
    if constexpr (std::is_same_v<Value, RectOffset>)
    {
        // This order is the format. The reader takes the same four values in the same order, and
        // its count check relies on them making up 16 bytes per element.
        writer.GetCachedWriter().Write(value.left);
        writer.GetCachedWriter().Write(value.right);
        writer.GetCachedWriter().Write(value.top);
        writer.GetCachedWriter().Write(value.bottom);
    }
    else
        writer.Transfer(value, "data");
}

template <class Value> void BinaryWriteNative(const FieldDescription& description, CommandTarget& target)
{
    BinaryWriteNativeValue<Value>(BinaryWriterOf(target), GetManagedFieldObject(target, description));
}

// A null element still writes a default record, which keeps the number of records equal to the
// count. Since the reader creates an object for each null element, a null written here comes back
// as an object with default values.
template <class Value> void BinaryWriteNativeArray(const FieldDescription&, CommandTarget& target)
{
    StreamBinaryWriter& writer = BinaryWriterOf(target);
    const int32_t length = WrittenLength(target.arraySlot);
    writer.GetCachedWriter().Write(length);
    for (int32_t i = 0; i < length; ++i)
        BinaryWriteNativeValue<Value>(writer, ArrayReferenceAt(target.arraySlot, i));
    writer.Align();
}

// Styles: the record of the managed style's native part (a default style's
// for a null field or element).
void BinaryWriteGUIStyle(const FieldDescription& description, CommandTarget& target)
{
    // A null field passes on whatever native part a null object has, and the service is left to
    // choose the record for it.
    GetGUIStyleSerializationServices().write(BinaryWriterOf(target), GetManagedNativePart(GetManagedFieldObject(target, description)));
}

void BinaryWriteGUIStyleArray(const FieldDescription&, CommandTarget& target)
{
    StreamBinaryWriter& writer = BinaryWriterOf(target);
    const int32_t length = WrittenLength(target.arraySlot);
    writer.GetCachedWriter().Write(length);
    for (int32_t i = 0; i < length; ++i)
        GetGUIStyleSerializationServices().write(writer, GetManagedNativePart(ArrayReferenceAt(target.arraySlot, i)));
    writer.Align();
}

void BinaryWriteNestedArray(const FieldDescription& description, CommandTarget& target)
{
    // Has to come before the return for an empty array, so that the nested commands are taken from
    // the target in that case too.
    CommandWalker nested = TakeNestedCommands(description, target);
    StreamBinaryWriter& writer = BinaryWriterOf(target);
    const int32_t length = WrittenLength(target.arraySlot);
    writer.GetCachedWriter().Write(length);
    // An empty array ends after its count, with no alignment. BinaryReadNestedArray does not align
    // either, so adding it on one side alone would shift the fields that follow.
    if (length == 0)
        return;
    ManagedArrayElementIterator elements(target.arraySlot, description.valueClass, target);
    CommandTarget element;
    while (elements.Next(element))
    {
        // A fresh copy for each element starts the command list from its beginning again.
        CommandWalker walker = nested;
        RunCommandSubList(walker, target.transfer, element);
    }
}

// Runs at its place in the command order, so fields written after it carry the changes it makes,
// while those written before it do not. After-deserialize commands do nothing here, and the
// transfer's flags can turn the callback off altogether.
void BinaryWriteCallback(const FieldDescription& description, CommandTarget& target)
{
    if (description.beforeSerialize && (BinaryWriterOf(target).GetFlags() & kDontCallSerializationCallbacks) == 0)
        InvokeSerializationCallback(description, target);
}

// Bundles the scalar, array and fixed buffer forms for one element size. The alignment choice
// reaches the scalar form alone.
template <uint32_t Size, bool AlignAfter> BuiltinRowCallbacks RawRow()
{
    return {&BinaryWriteRaw<Size, AlignAfter>, &BinaryWriteRawArray<Size>, &BinaryWriteFixedBuffer<Size>};
}

// Mirrors NativeReadRow, including the missing fixed buffer form.
template <class Value> BuiltinRowCallbacks NativeRow()
{
    return {&BinaryWriteNative<Value>, &BinaryWriteNativeArray<Value>, nullptr};
}
} // namespace

void SetupBinaryWriteExecutor(SerializationExecutor& executor)
{
    const BuiltinRowCallbacks byteRow = RawRow<1, true>();
    const BuiltinRowCallbacks shortRow = RawRow<2, true>();
    // Position decides which type a row serves, so the order must equal that of the read table.
    // PropertyName is the one 4-byte row that aligns, and it does so in both tables.
    const BuiltinRowCallbacks rows[kBuiltinTypeRowCount] = {
        RawRow<4, false>(),                                    // Int32
        byteRow,                                               // Boolean
        RawRow<4, false>(),                                    // Single
        {&BinaryWriteString, &BinaryWriteStringArray, nullptr}, // String
        RawRow<12, false>(),                                   // Vector3
        RawRow<12, false>(),                                   // Vector3Int
        RawRow<8, false>(),                                    // Vector2
        RawRow<8, false>(),                                    // Vector2Int
        RawRow<16, false>(),                                   // Quaternion
        RawRow<16, false>(),                                   // Color
        RawRow<24, false>(),                                   // Bounds
        RawRow<24, false>(),                                   // BoundsInt
        byteRow,                                               // Byte
        shortRow,                                              // Int16
        RawRow<8, false>(),                                    // Int64
        shortRow,                                              // Char
        RawRow<16, false>(),                                   // Vector4
        RawRow<16, false>(),                                   // Rect
        RawRow<16, false>(),                                   // RectInt
        RawRow<64, false>(),                                   // Matrix4x4
        RawRow<4, false>(),                                    // Color32
        RawRow<4, false>(),                                    // LayerMask
        RawRow<4, true>(),                                     // PropertyName
        NativeRow<AnimationCurve>(),                           // AnimationCurve
        NativeRow<Gradient>(),                                 // Gradient
        NativeRow<RectOffset>(),                               // RectOffset
        byteRow,                                               // SByte
        shortRow,                                              // UInt16
        RawRow<4, false>(),                                    // UInt32
        RawRow<8, false>(),                                    // UInt64
        RawRow<8, false>(),                                    // Double
    };
    // Clears earlier contents, so it must precede the entries filled in below.
    executor = SerializationExecutor();
    FillBuiltinTypeEntries(executor, rows);
    AppendGUIStyleTypeEntry(executor, &BinaryWriteGUIStyle, &BinaryWriteGUIStyleArray);
    executor.callbackCommand = &BinaryWriteCallback;
    // Writing leaves the array in the slot unchanged, so there is nothing to store back into the
    // field.
    executor.arrayField = &RunArrayFieldNoStore;
    executor.nestedObject.scalar = &RunNestedObjectCommands;
    executor.nestedObject.array = &BinaryWriteNestedArray;
    // Without the core classes the reference class stays null, while the callbacks are installed
    // all the same.
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    executor.objectReference.klass = core ? core->object : nullptr;
    executor.objectReference.scalar = &BinaryWriteReference;
    executor.objectReference.array = &BinaryWriteReferenceArray;
    executor.objectReference.holdsReferences = 1;
}
