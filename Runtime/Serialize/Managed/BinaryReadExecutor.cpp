/*
 * Fills managed fields from a binary stream through a table of callbacks, one set per field type,
 * which a command runner calls in command order. The stream carries no field names, so each
 * callback must consume what its counterpart in the binary write executor produced, or the fields
 * after it are read from the wrong place. Array callbacks work on the target's array slot: they
 * read a count, resize the slot, then fill the elements. Scalar callbacks write to the field's
 * address or store an object in it. The setup function at the end clears the executor and installs
 * the callbacks.
 */
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Managed/GUIStyleSerialization.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/ManagedExecutors.h"
#include "Runtime/Serialize/StreamBinaryReader.h"

// Binary read: each field's value in command order from the engine's plain
// binary form (StreamBinaryReader). Every stored count is bounded by the
// bytes left in the object's data: a larger one is corrupt data, reported
// through the reader's out-of-bounds path, and the field keeps its value.

namespace
{
StreamBinaryReader& BinaryReaderOf(const CommandTarget& target)
{
    return GetTargetTransfer<StreamBinaryReader>(target);
}

// The stored count, or -1 when the bytes left cannot hold that many
// elements of at least `minimumElementSize` bytes.
int32_t ReadStoredCount(StreamBinaryReader& reader, uint64_t minimumElementSize)
{
    // The count's four bytes are consumed even when it is refused, so a caller that gets -1 leaves
    // the reader just behind them, with no elements read. A stored -1 becomes 4294967295 for the
    // bound check, and the separate sign test keeps it out even where that check would let it
    // pass.
    int32_t count = 0;
    reader.GetCachedReader().Read(count);
    // A negative count is a huge one as unsigned: refused the same way.
    if (!reader.AcceptCount(static_cast<uint32_t>(count), minimumElementSize) || count < 0)
        return -1;
    // Here the count is between 0 and 2147483647, so callers may cast it to an unsigned type
    // without changing it.
    return count;
}

// Turns each nonzero byte into 1, so 0, 2 and 255 become 0, 1 and 1. `count` is in bytes, not
// elements, which is why callers multiply by the element size first.
void NormalizeBooleans(uint8_t* bytes, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] != 0 ? 1 : 0;
}

// Copies `Size` bytes straight into the field, so the stored layout must equal the managed one.
// Without an address to write to, the same number of bytes is skipped, which keeps the next field
// at its right position.
template <uint32_t Size, bool AlignAfter> void BinaryReadRaw(const FieldDescription& description, CommandTarget& target)
{
    StreamBinaryReader& reader = BinaryReaderOf(target);
    if (uint8_t* address = ManagedFieldAddress(target, description))
    {
        reader.ReadBytes(address, Size);
        if ((description.metaFlags & kTreatIntegerValueAsBoolean) != 0)
            NormalizeBooleans(address, Size);
    }
    else
        reader.GetCachedReader().Skip(Size);
    // Runs whether the bytes were stored or skipped, since the padding is in the stream either
    // way.
    if constexpr (AlignAfter)
        reader.Align();
}

// Reads the elements as one block starting at element 0, relying on managed arrays keeping their
// elements contiguous. A refused count returns before the slot is resized, which leaves the
// existing array as it was.
template <uint32_t Size> void BinaryReadRawArray(const FieldDescription& description, CommandTarget& target)
{
    StreamBinaryReader& reader = BinaryReaderOf(target);
    const int32_t count = ReadStoredCount(reader, Size);
    if (count < 0)
        return;
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    if (target.arraySlot.array != nullptr && count != 0)
    {
        uint8_t* elements = static_cast<uint8_t*>(ScriptingArrayElementAddress(target.arraySlot.array, 0, Size));
        // The count is widened before multiplying: 600000000 elements of 16 bytes are 9600000000
        // bytes, more than 32 bits can hold.
        reader.ReadBytes(elements, static_cast<uint64_t>(count) * Size);
        if ((description.metaFlags & kTreatIntegerValueAsBoolean) != 0)
            NormalizeBooleans(elements, static_cast<uint64_t>(count) * Size);
    }
    // Also reached for an empty array, matching the writer, which aligns after the count even when
    // no elements follow.
    reader.Align();
}

// Reads into storage embedded in the object, whose capacity is fixed by its class, so the stored
// count may differ from it. With a 32-byte class and 4-byte elements the capacity is 8. A stored
// count of 10 fills 8 elements and skips 8 bytes, while a stored count of 5 fills 5 and leaves the
// last 3 as they were.
template <uint32_t Size> void BinaryReadFixedBuffer(const FieldDescription& description, CommandTarget& target)
{
    StreamBinaryReader& reader = BinaryReaderOf(target);
    const int32_t count = ReadStoredCount(reader, Size);
    if (count < 0)
        return;
    const uint32_t capacity = GetScriptingClassArrayElementSize(description.valueClass) / Size;
    const uint32_t taken = static_cast<uint32_t>(count) < capacity ? static_cast<uint32_t>(count) : capacity;
    uint8_t* address = ManagedFieldAddress(target, description);
    // `taken` is at most the capacity, which keeps the copy inside the buffer whatever count the
    // data holds.
    if (address != nullptr && taken != 0)
    {
        reader.ReadBytes(address, static_cast<uint64_t>(taken) * Size);
        if ((description.metaFlags & kTreatIntegerValueAsBoolean) != 0)
            NormalizeBooleans(address, static_cast<uint64_t>(taken) * Size);
    }
    else
        reader.GetCachedReader().Skip(static_cast<uint64_t>(taken) * Size);
    // Passes over the elements that did not fit. When everything fits, this skips zero bytes.
    reader.GetCachedReader().Skip(static_cast<uint64_t>(static_cast<uint32_t>(count) - taken) * Size);
    reader.Align();
}

// A string as stored, or null when its length is corrupt.
ScriptingStringRef BinaryReadStringValue(StreamBinaryReader& reader)
{
    // The length is in bytes, hence a minimum element size of 1.
    const int32_t length = ReadStoredCount(reader, 1);
    if (length < 0)
        return nullptr;
    core::string text(kMemTempAlloc);
    text.resize(static_cast<size_t>(length));
    if (length != 0)
        reader.ReadBytes(text.data(), static_cast<uint64_t>(length));
    // Padding follows each string, including an empty one, so this must stay outside the length
    // test.
    reader.Align();
    return NewScriptingStringFromUTF8Length(text.data(), text.size());
}

// A null result means a refused length, and the store is then left out so that the field keeps its
// string.
void BinaryReadString(const FieldDescription& description, CommandTarget& target)
{
    ScriptingStringRef string = BinaryReadStringValue(BinaryReaderOf(target));
    if (string)
        StoreManagedFieldObject(target, description.fieldOffset, reinterpret_cast<ScriptingObjectPtr>(string.Get()));
}

void BinaryReadStringArray(const FieldDescription& description, CommandTarget& target)
{
    StreamBinaryReader& reader = BinaryReaderOf(target);
    // Each string takes at least the four bytes of its own length, so a count of 100 needs 400
    // bytes left.
    const int32_t count = ReadStoredCount(reader, 4);
    if (count < 0)
        return;
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        ScriptingStringRef string = BinaryReadStringValue(reader);
        // A corrupt length within the array gives an empty string, not a null element, and the
        // loop goes on with the next index.
        if (!string)
            string = NewScriptingStringFromUTF8("");
        SetScriptingArrayElementPtr(target.arraySlot.array, i, reinterpret_cast<ScriptingObjectPtr>(string.Get()));
    }
    reader.Align();
}

// Decodes the reference through PPtr's own transfer, as the writer encodes it, so both sides share
// one definition of the stored form.
InstanceID BinaryReadReferenceID(StreamBinaryReader& reader)
{
    PPtr<Object> pointer;
    pointer.Transfer(reader);
    return pointer.GetInstanceID();
}

void BinaryReadReference(const FieldDescription& description, CommandTarget& target)
{
    StreamBinaryReader& reader = BinaryReaderOf(target);
    StoreObjectReference(target, description, BinaryReadReferenceID(reader), reader.GetFlags());
}

void BinaryReadReferenceArray(const FieldDescription& description, CommandTarget& target)
{
    StreamBinaryReader& reader = BinaryReaderOf(target);
    // Twelve bytes are taken as the least a reference occupies, so a count of 10 needs 120 bytes
    // left.
    const int32_t count = ReadStoredCount(reader, 12);
    if (count < 0)
        return;
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        ScriptingObjectRef object = ScriptingObjectFromInstanceID(BinaryReadReferenceID(reader), reader.GetFlags());
        // An object that does not derive from the array's element class must not be placed in the
        // typed array. It becomes null at its own index, so the later elements keep theirs.
        if (object && !ScriptingClassHasParent(GetScriptingObjectClass(object.Get()), description.valueClass))
            object = nullptr;
        SetScriptingArrayElementPtr(target.arraySlot.array, i, object.Get());
    }
    reader.Align();
}

// A rect offset is read as four bare values in the order left, right, top, bottom, which must stay
// the same as in BinaryWriteNativeValue. Other types use their own transfer.
template <class Value> void BinaryReadNativeValue(StreamBinaryReader& reader, Value& value)
{
    if constexpr (std::is_same_v<Value, RectOffset>)
    {
        reader.GetCachedReader().Read(value.left);
        reader.GetCachedReader().Read(value.right);
        reader.GetCachedReader().Read(value.top);
        reader.GetCachedReader().Read(value.bottom);
    }
    else
        reader.Transfer(value, "data");
}

// Reads into a local value first and copies it into the managed object's native part afterwards.
// The bytes are therefore consumed before the object is fetched or created.
template <class Value> void BinaryReadNative(const FieldDescription& description, CommandTarget& target)
{
    Value value;
    BinaryReadNativeValue(BinaryReaderOf(target), value);
    ScriptingObjectRef object = GetOrCreateFieldObject(description, target, true);
    CopyIntoManagedNativePart(object.Get(), value);
}

template <class Value> void BinaryReadNativeArray(const FieldDescription& description, CommandTarget& target)
{
    StreamBinaryReader& reader = BinaryReaderOf(target);
    // A rect offset has a known size of 16 bytes, so its bound is exact. The other types use 1, a
    // loose limit that still ties the count to the data's size.
    const int32_t count = ReadStoredCount(reader, std::is_same_v<Value, RectOffset> ? 16 : 1);
    if (count < 0)
        return;
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        // Declared inside the loop, so nothing read for one element carries over into the next.
        Value value;
        BinaryReadNativeValue(reader, value);
        // An existing element is updated in place, so other references to that object see the new
        // values. Only a null element gets a new object, which must be stored in the array as
        // well.
        ScriptingObjectRef element = *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(target.arraySlot.array, i));
        if (!element)
        {
            element = NewScriptingObjectWithConstructor(description.valueClass);
            SetScriptingArrayElementPtr(target.arraySlot.array, i, element.Get());
        }
        CopyIntoManagedNativePart(element.Get(), value);
    }
    reader.Align();
}

// Styles: the record goes into the managed style's native part (the style
// made, constructor run, when the field or element is null), then the style's
// after-deserialize call; arrays call it once every element is read.
void BinaryReadGUIStyle(const FieldDescription& description, CommandTarget& target)
{
    const GUIStyleSerializationServices& hooks = GetGUIStyleSerializationServices();
    // The object must exist before the read, unlike in BinaryReadNative, because the style is read
    // directly into its native part.
    ScriptingObjectRef object = GetOrCreateFieldObject(description, target, true);
    hooks.read(BinaryReaderOf(target), GetManagedNativePart(object.Get()));
    InvokeGUIStyleAfterDeserialize(object.Get());
}

void BinaryReadGUIStyleArray(const FieldDescription& description, CommandTarget& target)
{
    const GUIStyleSerializationServices& hooks = GetGUIStyleSerializationServices();
    StreamBinaryReader& reader = BinaryReaderOf(target);
    const int32_t count = ReadStoredCount(reader, 1);
    if (count < 0)
        return;
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
    {
        ScriptingObjectRef element = *reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(target.arraySlot.array, i));
        if (!element)
        {
            element = NewScriptingObjectWithConstructor(description.valueClass);
            SetScriptingArrayElementPtr(target.arraySlot.array, i, element.Get());
        }
        hooks.read(reader, GetManagedNativePart(element.Get()));
    }
    // The reader is done with this array before the first after-deserialize call runs.
    reader.Align();
    for (int32_t i = 0; i < count && target.arraySlot.array != nullptr; ++i)
        InvokeGUIStyleAfterDeserialize(*reinterpret_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtrAddress(target.arraySlot.array, i)));
}

void BinaryReadNestedArray(const FieldDescription& description, CommandTarget& target)
{
    // Taken ahead of the count check, so that the nested commands are also taken when the count is
    // refused.
    CommandWalker nested = TakeNestedCommands(description, target);
    StreamBinaryReader& reader = BinaryReaderOf(target);
    // Elements that store nothing are bounded as if each took a byte, so that
    // no count drives more instances than the data has bytes.
    const int32_t count = ReadStoredCount(reader, 1);
    if (count < 0)
        return;
    ResizeManagedArraySlot(target.arraySlot, description.valueClass, count);
    ManagedArrayElementIterator elements(target.arraySlot, description.valueClass, target);
    CommandTarget element;
    while (elements.Next(element))
    {
        // Each element runs the same commands on its own copy of the walker. With a shared walker
        // the second element would begin where the first one ended. No alignment follows the loop,
        // as in the writer.
        CommandWalker walker = nested;
        RunCommandSubList(walker, target.transfer, element);
    }
}

// Calls back only for fields marked for after-deserialize, and not at all when the transfer's
// flags turn callbacks off.
void BinaryReadCallback(const FieldDescription& description, CommandTarget& target)
{
    if (description.afterDeserialize && (BinaryReaderOf(target).GetFlags() & kDontCallSerializationCallbacks) == 0)
        InvokeSerializationCallback(description, target);
}

// `AlignAfter` affects the scalar form alone, since the array and fixed buffer forms align in
// either case.
template <uint32_t Size, bool AlignAfter> BuiltinRowCallbacks RawReadRow()
{
    return {&BinaryReadRaw<Size, AlignAfter>, &BinaryReadRawArray<Size>, &BinaryReadFixedBuffer<Size>};
}

// The null entry means that these types have no fixed buffer form.
template <class Value> BuiltinRowCallbacks NativeReadRow()
{
    return {&BinaryReadNative<Value>, &BinaryReadNativeArray<Value>, nullptr};
}
} // namespace

void SetupBinaryReadExecutor(SerializationExecutor& executor)
{
    const BuiltinRowCallbacks byteRow = RawReadRow<1, true>();
    const BuiltinRowCallbacks shortRow = RawReadRow<2, true>();
    // Rows are matched to types by position, and the trailing comments are the only labels. A row
    // added or moved here must be changed the same way in the write table, with equal size and
    // alignment.
    const BuiltinRowCallbacks rows[kBuiltinTypeRowCount] = {
        RawReadRow<4, false>(),                               // Int32
        byteRow,                                              // Boolean
        RawReadRow<4, false>(),                               // Single
        {&BinaryReadString, &BinaryReadStringArray, nullptr}, // String
        RawReadRow<12, false>(),                              // Vector3
        RawReadRow<12, false>(),                              // Vector3Int
        RawReadRow<8, false>(),                               // Vector2
        RawReadRow<8, false>(),                               // Vector2Int
        RawReadRow<16, false>(),                              // Quaternion
        RawReadRow<16, false>(),                              // Color
        RawReadRow<24, false>(),                              // Bounds
        RawReadRow<24, false>(),                              // BoundsInt
        byteRow,                                              // Byte
        shortRow,                                             // Int16
        RawReadRow<8, false>(),                               // Int64
        shortRow,                                             // Char
        RawReadRow<16, false>(),                              // Vector4
        RawReadRow<16, false>(),                              // Rect
        RawReadRow<16, false>(),                              // RectInt
        RawReadRow<64, false>(),                              // Matrix4x4
        RawReadRow<4, false>(),                               // Color32
        RawReadRow<4, false>(),                               // LayerMask
        RawReadRow<4, true>(),                                // PropertyName
        NativeReadRow<AnimationCurve>(),                      // AnimationCurve
        NativeReadRow<Gradient>(),                            // Gradient
        NativeReadRow<RectOffset>(),                          // RectOffset
        byteRow,                                              // SByte
        shortRow,                                             // UInt16
        RawReadRow<4, false>(),                               // UInt32
        RawReadRow<8, false>(),                               // UInt64
        RawReadRow<8, false>(),                               // Double
    };
    // Resets the executor first, so nothing from an earlier setup survives. It has to come before
    // the assignments below, which it would otherwise wipe out.
    executor = SerializationExecutor();
    FillBuiltinTypeEntries(executor, rows);
    AppendGUIStyleTypeEntry(executor, &BinaryReadGUIStyle, &BinaryReadGUIStyleArray);
    executor.callbackCommand = &BinaryReadCallback;
    // Reading may replace the array in the slot, so the storing variant is needed to get the new
    // array back into the field. The write executor uses the variant without a store.
    executor.arrayField = &RunArrayFieldAndStore;
    executor.nestedObject.scalar = &RunNestedObjectCommands;
    executor.nestedObject.array = &BinaryReadNestedArray;
    // The core classes may not be available, in which case the class for object references is left
    // null.
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    executor.objectReference.klass = core ? core->object : nullptr;
    executor.objectReference.scalar = &BinaryReadReference;
    executor.objectReference.array = &BinaryReadReferenceArray;
    executor.objectReference.holdsReferences = 1;
}
