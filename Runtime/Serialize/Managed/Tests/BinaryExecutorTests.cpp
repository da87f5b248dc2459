/*
 * Checks the binary read and write executors by passing small managed objects through WriteManaged
 * and ReadManaged. Expected streams are spelled out as bytes or built with ByteWriter, so the
 * tests pin the stored layout as well as the round trip. They cover padding, object references,
 * reuse of arrays and lists, fixed buffers, corrupt counts, serialization callbacks and cached
 * command lists. Tests that create native objects delete them last, because the managed side
 * refers to them by instance ID.
 */
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialize/Managed/Tests/ManagedSerializeTestSupport.h"

namespace mstest
{
namespace
{
using BinaryExecutorTest = ManagedSerializeTest;

template <class T> Ref<T> Make()
{
    return managed::New<T>();
}

template <class T> Ref<Array<T>> MakeArray(std::initializer_list<T> values)
{
    Ref<Array<T>> array = managed::NewArray<T>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes)
{
    return std::vector<uint8_t>(bytes);
}

// Pins the layout byte by byte. Numbers are little-endian, so 0x04030201 is stored as 1, 2, 3, 4,
// and the bool before it is padded to four bytes. A byte[5] takes 4 bytes of count and 5 of data,
// then 3 of padding to reach 12. A null string or array is just a zero count, and a null reference
// is 12 zero bytes: a 32-bit and a 64-bit part.
TEST_F(BinaryExecutorTest, WritesTheEnginesBinaryForm)
{
    Ref<BoolInt> boolInt = Make<BoolInt>();
    boolInt->flag = true;
    boolInt->value = 0x04030201;
    Ref<IntArrayHolder> ints = Make<IntArrayHolder>();
    ints->values = MakeArray<int32_t>({1, 2, 3});
    Ref<ByteArrayHolder> bytes = Make<ByteArrayHolder>();
    bytes->values = MakeArray<uint8_t>({9, 8, 7, 6, 5});
    Ref<StringHolder> nullString = Make<StringHolder>();
    Ref<IntArrayHolder> nullArray = Make<IntArrayHolder>();
    Ref<ReferenceOnly> nullReference = Make<ReferenceOnly>();

    struct Case
    {
        // Printed when a comparison fails, to show which row of the table it was.
        const char* name;
        managed::Object* instance;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"bool then int", boolInt.Get(), Bytes({1, 0, 0, 0, 1, 2, 3, 4})},
        {"int[3]", ints.Get(), Bytes({3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0})},
        {"byte[5]", bytes.Get(), Bytes({5, 0, 0, 0, 9, 8, 7, 6, 5, 0, 0, 0})},
        {"null string", nullString.Get(), Bytes({0, 0, 0, 0})},
        {"null array", nullArray.Get(), Bytes({0, 0, 0, 0})},
        {"null reference", nullReference.Get(), std::vector<uint8_t>(12, 0)},
    };
    for (const Case& test : cases)
        EXPECT_EQ(WriteManaged(test.instance), test.expected) << test.name;
}

// The stream has no mark for null: a null string or array is stored as count 0, so reading it back
// gives an empty object. Null does not survive a round trip.
TEST_F(BinaryExecutorTest, NullStringAndArrayReadBackEmpty)
{
    Ref<StringHolder> text = Make<StringHolder>();
    // The temporary holder lives until the end of the full expression, so the raw pointer from
    // Get() stays usable for the whole write.
    ReadManaged(WriteManaged(Make<StringHolder>().Get()), text.Get());
    ASSERT_TRUE(text->text);
    EXPECT_EQ(text->text->GetLength(), 0);

    Ref<IntArrayHolder> array = Make<IntArrayHolder>();
    ReadManaged(WriteManaged(Make<IntArrayHolder>().Get()), array.Get());
    ASSERT_TRUE(array->values);
    EXPECT_EQ(array->values->GetLength(), 0);
}

// Gives every object the same recognisable pair, so a stream that used the mapping can't be
// confused with one that stored the instance ID.
class FixedIdentifiers : public IWriteIdentifierMapping
{
public:
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID) override { return {3, 0x1122334455667788}; }
};

// A reference takes 12 bytes in both forms. A plain write stores the instance ID followed by a
// 64-bit zero; a write flagged kReadWriteFromSerializedFile stores the pair the thread's
// identifier mapping returns.
TEST_F(BinaryExecutorTest, ReferenceWritesInstanceIDOrThePersistentPair)
{
    TestAsset* native = CreateObjectFromCode<TestAsset>();
    Ref<ReferenceOnly> holder = Make<ReferenceOnly>();
    holder->asset = managed::Cast<EngineTestAsset>(GetOrCreateScriptingWrapper(native).Get());
    ASSERT_TRUE(holder->asset);

    ByteWriter plain;
    plain.Put<int32_t>(native->GetInstanceID()).Put<int64_t>(0);
    EXPECT_EQ(WriteManaged(holder.Get()), plain.Bytes());

    FixedIdentifiers identifiers;
    SetThreadWriteIdentifierMapping(&identifiers);
    const std::vector<uint8_t> inFile = WriteManaged(holder.Get(), kReadWriteFromSerializedFile);
    // The mapping is a local object, so the thread must stop pointing at it before the test ends.
    SetThreadWriteIdentifierMapping(nullptr);
    ByteWriter pair;
    pair.Put<int32_t>(3).Put<int64_t>(0x1122334455667788);
    EXPECT_EQ(inFile, pair.Bytes());

    // Reading the plain form resolves the instance ID back to the very same managed wrapper, not
    // to an equal copy.
    Ref<ReferenceOnly> copy = Make<ReferenceOnly>();
    ReadManaged(plain.Bytes(), copy.Get());
    EXPECT_EQ(copy->asset.Get(), holder->asset.Get());
    Object::DeleteInstance(native);
}

TEST_F(BinaryExecutorTest, ReferenceToAnObjectOfAnotherClassReadsAsNull)
{
    TestComponentLike* native = CreateObjectFromCode<TestComponentLike>();
    // The wrapper is made first, so the null read below comes from the class not fitting the field
    // and not from a missing managed object.
    ASSERT_TRUE(GetOrCreateScriptingWrapper(native));
    ByteWriter data;
    data.Put<int32_t>(native->GetInstanceID()).Put<int64_t>(0);
    Ref<ReferenceOnly> holder = Make<ReferenceOnly>();
    ReadManaged(data.Bytes(), holder.Get());
    EXPECT_FALSE(holder->asset);

    // Instance ID 0 stands for no object and also reads as null.
    ByteWriter none;
    none.Put<int32_t>(0).Put<int64_t>(0);
    ReadManaged(none.Bytes(), holder.Get());
    EXPECT_FALSE(holder->asset);
    Object::DeleteInstance(native);
}

// When the stored count equals the current length, the reader overwrites the elements in place, so
// other holders of the array see the new values. Any other count gives a new array: 3 stored
// elements keep the original, 4 replace it.
TEST_F(BinaryExecutorTest, ArraysAndListsAreReusedWhenTheCountMatches)
{
    Ref<IntArrayHolder> ints = Make<IntArrayHolder>();
    ints->values = MakeArray<int32_t>({1, 2, 3});
    Ref<Array<int32_t>> original = ints->values;
    ByteWriter same;
    same.Put<int32_t>(3).Put<int32_t>(7).Put<int32_t>(8).Put<int32_t>(9);
    ReadManaged(same.Bytes(), ints.Get());
    EXPECT_EQ(ints->values.Get(), original.Get());
    EXPECT_EQ((*ints->values)[2], 9);

    ByteWriter longer;
    longer.Put<int32_t>(4).Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(3).Put<int32_t>(4);
    ReadManaged(longer.Bytes(), ints.Get());
    EXPECT_NE(ints->values.Get(), original.Get());
    EXPECT_EQ(ints->values->GetLength(), 4);

    // The list field starts null, so the first read has to create the list; the second read, with
    // the same count, must keep it.
    Ref<ListHolder> list = Make<ListHolder>();
    ReadManaged(same.Bytes(), list.Get());
    ASSERT_TRUE(list->values);
    EXPECT_EQ(list->values->GetCount(), 3);
    Ref<List<int32_t>> sameList = list->values;
    // Reads the reference to the list's backing array straight from byte 16 of the list object, so
    // this check depends on that object layout. Comparing it later shows that the storage was kept
    // as well as the list.
    const void* items = *reinterpret_cast<void* const*>(reinterpret_cast<const uint8_t*>(sameList.Get()) + 16);
    ReadManaged(same.Bytes(), list.Get());
    EXPECT_EQ(list->values.Get(), sameList.Get());
    EXPECT_EQ(*reinterpret_cast<void* const*>(reinterpret_cast<const uint8_t*>(list->values.Get()) + 16), items);
    EXPECT_EQ(list->values->GetItem(1), 8);
}

// A fixed buffer can't be resized, so the stored count and the capacity of 4 may differ: extra
// elements are skipped in the stream, and missing ones leave the old values alone.
TEST_F(BinaryExecutorTest, FixedBufferTakesWhatFitsAndKeepsTheRest)
{
    Ref<FixedOnly> holder = Make<FixedOnly>();
    float* elements = holder->fixed.buffer.elements;
    const auto reset = [elements] {
        for (int i = 0; i < 4; ++i)
            elements[i] = -1.0f;
    };
    // The value -1 appears in neither stream, so an element that still holds it was not written.
    reset();
    ByteWriter six;
    six.Put<int32_t>(6);
    for (int i = 0; i < 6; ++i)
        six.Put<float>(static_cast<float>(i + 1));
    // A marker after the buffer's data. The reader must consume 4 + 6 * 4 = 28 bytes, skipping the
    // fifth and sixth floats but stopping before this value.
    six.Put<int32_t>(0x7777);
    // Starts as true so that the check below proves ReadManaged cleared it.
    bool outOfBounds = true;
    EXPECT_EQ(ReadManaged(six.Bytes(), holder.Get(), kNoTransferFlags, &outOfBounds), 28u);
    EXPECT_FALSE(outOfBounds);
    EXPECT_EQ(elements[0], 1.0f);
    EXPECT_EQ(elements[3], 4.0f);

    reset();
    ByteWriter two;
    two.Put<int32_t>(2).Put<float>(5.0f).Put<float>(6.0f);
    ReadManaged(two.Bytes(), holder.Get());
    EXPECT_EQ(elements[1], 6.0f);
    EXPECT_EQ(elements[2], -1.0f);
    EXPECT_EQ(elements[3], -1.0f);

    // Writing stores the full capacity of 4, including the two elements the short read left at -1.
    ByteWriter written;
    written.Put<int32_t>(4).Put<float>(5.0f).Put<float>(6.0f).Put<float>(-1.0f).Put<float>(-1.0f);
    EXPECT_EQ(WriteManaged(holder.Get()), written.Bytes());
}

TEST_F(BinaryExecutorTest, CorruptCountsAreRefusedWithoutAllocating)
{
    // 2^30 elements of 4 bytes are 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so a size
    // check done that way would let this count through. Only 8 bytes of data follow it.
    constexpr int32_t kHuge = 1 << 30;
    Ref<IntArrayHolder> ints = Make<IntArrayHolder>();
    ints->values = MakeArray<int32_t>({1, 2});
    Ref<Array<int32_t>> original = ints->values;
    Ref<StringHolder> text = Make<StringHolder>();
    text->text = managed::String::Create("kept");
    Ref<ListHolder> list = Make<ListHolder>();
    Ref<NestedHolder> nested = Make<NestedHolder>();

    ByteWriter huge;
    huge.Put<int32_t>(kHuge).Put<int32_t>(1).Put<int32_t>(2);
    for (managed::Object* instance : {static_cast<managed::Object*>(ints.Get()), static_cast<managed::Object*>(text.Get()),
                                      static_cast<managed::Object*>(list.Get())})
    {
        bool outOfBounds = false;
        ReadManaged(huge.Bytes(), instance, kNoTransferFlags, &outOfBounds);
        EXPECT_TRUE(outOfBounds) << instance->GetClass()->GetName();
    }
    // A refused count leaves the field as it was: the old array and string are still there, and
    // the null list stays null.
    EXPECT_EQ(ints->values.Get(), original.Get());
    EXPECT_EQ(Utf8Of(text->text.Get()), "kept");
    EXPECT_FALSE(list->values);

    // The nested object's fields, then a corrupt count of nested elements.
    ByteWriter nestedData;
    // Everything before the last count is well formed, so the out-of-bounds result can only come
    // from the element count of the nested array.
    nestedData.Put<float>(1.0f).Put<int32_t>(2).Text("n").Put<float>(0).Put<float>(0).Put<float>(0).Put<int32_t>(0).Put<int32_t>(kHuge);
    bool outOfBounds = false;
    ReadManaged(nestedData.Bytes(), nested.Get(), kNoTransferFlags, &outOfBounds);
    EXPECT_TRUE(outOfBounds);
    EXPECT_FALSE(nested->many);
}

// Writes an object with all rows filled, reads it into a new one and writes that again. Equal
// bytes show that nothing was lost on reading, and the consumed size shows that the reader stopped
// exactly at the end. The field checks below are still needed, because a value dropped on the
// first write would be missing from both streams.
TEST_F(BinaryExecutorTest, EveryRowRoundTrips)
{
    TestAsset* native = CreateObjectFromCode<TestAsset>();
    Ref<AllRows> source = MakeFilledAllRows(native);
    const std::vector<uint8_t> bytes = WriteManaged(source.Get());
    Ref<AllRows> copy = Make<AllRows>();
    bool outOfBounds = true;
    EXPECT_EQ(ReadManaged(bytes, copy.Get(), kNoTransferFlags, &outOfBounds), bytes.size());
    EXPECT_FALSE(outOfBounds);
    EXPECT_EQ(WriteManaged(copy.Get()), bytes);

    EXPECT_EQ(copy->sInt, -5);
    // The accented letter takes two bytes in the UTF-8 text, while the char field below holds it
    // as one UTF-16 unit.
    EXPECT_EQ(Utf8Of(copy->sString.Get()), "h\xC3\xA9llo");
    EXPECT_EQ(copy->sV3.z, 3.0f);
    EXPECT_EQ(copy->sMatrix.m23, 9.0f);
    EXPECT_EQ(copy->sChar, u'\u00e9');
    EXPECT_EQ(copy->sULong, ~uint64_t(0));
    ASSERT_TRUE(copy->sCurve);
    EXPECT_EQ(copy->sCurve->m_Ptr->GetKeyCount(), 1);
    EXPECT_EQ(copy->sOffset->m_Ptr->top, 12);
    EXPECT_EQ(copy->aInt->GetLength(), 2);
    EXPECT_EQ((*copy->aInt)[1], -5);
    EXPECT_EQ(copy->lV3->GetCount(), 1);
    EXPECT_EQ(Utf8Of(copy->lString->GetItem(0).Get()), "h\xC3\xA9llo");
    ASSERT_TRUE((*copy->aCurve)[0]);
    EXPECT_EQ(copy->nestedClass->values->GetLength(), 2);
    EXPECT_TRUE((*copy->nestedClasses)[0]);
    EXPECT_EQ((*copy->nestedClasses)[1]->weight, 7.0f);
    EXPECT_EQ((*copy->nestedStructs)[1].a, 99);
    EXPECT_TRUE(copy->nestedList->GetItem(0));
    EXPECT_EQ(copy->fixed.buffer.elements[2], 8.5f);
    // The stream holds the instance ID, so the copy gets the same wrapper as the source; this
    // needs the native object to be alive until the end.
    EXPECT_EQ(copy->asset.Get(), source->asset.Get());
    EXPECT_EQ((*copy->assets)[0].Get(), source->asset.Get());
    EXPECT_FALSE((*copy->assets)[1]);
    Object::DeleteInstance(native);
}

// Both the base and the derived class add a 4-byte field, giving 8 bytes, yet the callback runs
// once per transfer and not once per class level. Writing runs only the before callback and
// reading only the after callback.
TEST_F(BinaryExecutorTest, SerializationCallbacksRunOncePerTransferUnlessSuppressed)
{
    Ref<CallbackDerived> object = Make<CallbackDerived>();
    object->baseValue = 1;
    object->derivedValue = 2;
    // The counters are static and would otherwise carry over from earlier use.
    CallbackBase::s_Before = CallbackBase::s_After = 0;
    const std::vector<uint8_t> bytes = WriteManaged(object.Get());
    EXPECT_EQ(bytes.size(), 8u);
    EXPECT_EQ(CallbackBase::s_Before, 1);
    EXPECT_EQ(CallbackBase::s_After, 0);
    ReadManaged(bytes, object.Get());
    EXPECT_EQ(CallbackBase::s_Before, 1);
    EXPECT_EQ(CallbackBase::s_After, 1);

    WriteManaged(object.Get(), kDontCallSerializationCallbacks);
    ReadManaged(bytes, object.Get(), kDontCallSerializationCallbacks);
    EXPECT_EQ(CallbackBase::s_Before, 1);
    EXPECT_EQ(CallbackBase::s_After, 1);

    // Capture starts here so that it holds just the two records expected below, one for each
    // throwing callback. An exception from a callback is logged and the transfer goes on, so the
    // bytes are unchanged.
    LogCapture log;
    CallbackBase::s_Throw = true;
    const std::vector<uint8_t> written = WriteManaged(object.Get());
    ReadManaged(bytes, object.Get());
    // Also static, so it is reset before the checks and can't make callbacks of later tests throw.
    CallbackBase::s_Throw = false;
    EXPECT_EQ(written, bytes);
    EXPECT_EQ(log.Records().size(), 2u);
    EXPECT_EQ(CallbackBase::s_Before, 2);
    EXPECT_EQ(CallbackBase::s_After, 2);
}

// Writing is not read-only for the managed object: a null nested field is given a default instance
// on the object being written. Reading does the same, and building the type tree does too.
TEST_F(BinaryExecutorTest, NullNestedObjectsBecomeDefaultInstances)
{
    Ref<NestedHolder> written = Make<NestedHolder>();
    WriteManaged(written.Get());
    EXPECT_TRUE(written->nested);

    Ref<NestedHolder> read = Make<NestedHolder>();
    ReadManaged(WriteManaged(Make<NestedHolder>().Get()), read.Get());
    EXPECT_TRUE(read->nested);
    ASSERT_TRUE(read->many);
    EXPECT_EQ(read->many->GetLength(), 0);

    Ref<NestedHolder> described = Make<NestedHolder>();
    TypeTree tree;
    BuildManagedTree(described.Get(), tree);
    EXPECT_TRUE(described->nested);
}

// Output with the class's script cache must equal output without one, and a read through the cache
// must restore the value. The cache is released only after the last transfer that uses it.
TEST_F(BinaryExecutorTest, CachedListsRunLikeTemporaryOnes)
{
    MonoScriptCache* cache = NewTestScriptCache(BoolInt::StaticClass());
    Ref<BoolInt> object = Make<BoolInt>();
    object->value = 3;
    const std::vector<uint8_t> bytes = WriteManaged(object.Get(), kNoTransferFlags, cache);
    EXPECT_EQ(bytes, WriteManaged(object.Get()));
    Ref<BoolInt> copy = Make<BoolInt>();
    ReadManaged(bytes, copy.Get(), kNoTransferFlags, nullptr, cache);
    EXPECT_EQ(copy->value, 3);
    ReleaseTestScriptCache(cache);
}
// Looking up a live object with the lock flag must give the same wrapper as the lookup without it,
// and ID 0 gives null even with the flag.
TEST_F(BinaryExecutorTest, LockedLookupFindsRegisteredObjects)
{
    TestAsset* native = CreateObjectFromCode<TestAsset>();
    ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(native);
    EXPECT_EQ(ScriptingObjectFromInstanceID(native->GetInstanceID(), kLoadThroughPersistentManagerLock).Get(), wrapper.Get());
    EXPECT_EQ(ScriptingObjectFromInstanceID(native->GetInstanceID(), kNoTransferFlags).Get(), wrapper.Get());
    EXPECT_FALSE(ScriptingObjectFromInstanceID(0, kLoadThroughPersistentManagerLock));
    Object::DeleteInstance(native);
}

} // namespace
} // namespace mstest
