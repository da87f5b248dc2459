/*
 * Checks what a SafeReader does when stored data and the current class disagree on field types,
 * names, array lengths or presence. Store turns an instance, often of an older class shape, into
 * bytes plus the type tree that describes them. ConvertingRead then walks that tree and fills an
 * instance of the current class. Fields are preset to marker values first, so a test can tell a
 * converted value from one that was kept. The converters must be registered before a read, which
 * the fixture's SetUp does.
 */
#include <cstring>
#include <memory>

#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Serialize/Managed/Tests/ManagedSerializeTestSupport.h"

namespace mstest
{
namespace
{
// Data as the project's writers store it: an instance's binary form and the
// tree its class builds.
struct StoredData
{
    std::vector<uint8_t> bytes;
    TypeTree tree;
};

// Bytes and tree come from the same instance, so they agree with each other. The result is held by
// pointer, which lets the case tables refer to it while the owner stays in the test.
std::unique_ptr<StoredData> Store(managed::Object* instance)
{
    auto stored = std::make_unique<StoredData>();
    stored->bytes = WriteManaged(instance);
    BuildManagedTree(instance, stored->tree);
    return stored;
}

// Reads the data into the instance as a script reference does (the frame
// named after the class); answers whether the reader met corrupt data.
bool ConvertingRead(const StoredData& stored, managed::Object* instance, TransferFlags flags = kNoTransferFlags, uint64_t* consumed = nullptr)
{
    // The cache and the stored data must outlive the reader, which reads from them until the end
    // of this function.
    BytesCache cache(stored.bytes);
    SafeReader reader(flags, kMemDefault, stored.tree.Root(), 0, stored.bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, stored.bytes.size());
    SafeReadEnterField(reader, "Base", "MonoBehaviour", nullptr, kSafeReadAcceptAnyType);
    // The frame is entered as MonoBehaviour and then takes the class name, because former field
    // names are looked up by class, as in Find("Renamed", "m_Target").
    SafeReadSetFrameTypeName(reader, instance->GetClass()->GetName());
    TransferManagedObject(reader, instance, instance->GetClass(), nullptr);
    // Balances the entered field before the position is taken, so that consumed covers the whole
    // root. The tests expect it to equal the stored size even when fields were skipped.
    SafeReadLeaveField(reader);
    if (consumed != nullptr)
        *consumed = reader.GetCachedReader().End();
    return reader.GetCachedReader().IsOutOfBounds();
}

template <class T> Ref<Array<T>> ArrayOf(std::initializer_list<T> values)
{
    Ref<Array<T>> array = managed::NewArray<T>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

class SafeReadExecutorTest : public ManagedSerializeTest
{
protected:
    void SetUp() override
    {
        ManagedSerializeTest::SetUp();
        RegisterDefaultSafeReadConverters();
    }
};

TEST_F(SafeReadExecutorTest, ChangedBasicTypesConvertOrKeepTheirValue)
{
    // Each value suits the conversion it goes through: 2.75 is exact in both float and double, and
    // -3 shows that the sign survives the widening from 16 bits.
    Ref<old::ConvertSubject> older = managed::New<old::ConvertSubject>();
    older->number = -3;
    older->single = 7;
    older->wide = 2.75f;
    older->text = 5;
    older->position = {1, -2, 3};
    const std::unique_ptr<StoredData> narrow = Store(older.Get());
    Ref<old::ConvertSubjectWide> widest = managed::New<old::ConvertSubjectWide>();
    // The 99 must not show up in the result: a 64-bit integer is not converted to int, so the
    // preset 11 stays.
    widest->number = 99;
    const std::unique_ptr<StoredData> wide = Store(widest.Get());

    struct Case
    {
        const char* name;
        const StoredData* stored;
        // The text field starts as null instead of "kept", to show that an absent field does not
        // turn null into an empty string.
        bool nullText;
        int32_t number;
        float single;
        double wide;
        // Null here expects a null reference, while "" expects a string that exists and is empty,
        // as the integer stored for text gives.
        const char* text;
        Vector3 position;
    };
    const Case cases[] = {
        {"int from SInt16, float from int, double from float, string from int, Vector3 from ints", narrow.get(), false, -3, 7.0f, 2.75, "",
         {1, -2, 3}},
        {"int from SInt64 keeps, absent fields keep", wide.get(), false, 11, 0.5f, 1.5, "kept", {9, 9, 9}},
        {"absent null string stays null", wide.get(), true, 11, 0.5f, 1.5, nullptr, {9, 9, 9}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Ref<ConvertSubject> current = managed::New<ConvertSubject>();
        current->number = 11;
        current->single = 0.5f;
        current->wide = 1.5;
        current->text = test.nullText ? nullptr : managed::String::Create("kept");
        current->position = {9, 9, 9};
        uint64_t consumed = 0;
        EXPECT_FALSE(ConvertingRead(*test.stored, current.Get(), kNoTransferFlags, &consumed));
        // Fields that are not converted must still be stepped over, or the position would end
        // short of the stored size.
        EXPECT_EQ(consumed, test.stored->bytes.size());
        EXPECT_EQ(current->number, test.number);
        EXPECT_EQ(current->single, test.single);
        EXPECT_EQ(current->wide, test.wide);
        if (test.text == nullptr)
            EXPECT_FALSE(current->text);
        else
            EXPECT_EQ(Utf8Of(current->text.Get()), test.text);
        EXPECT_EQ(current->position, test.position);
    }
}

TEST_F(SafeReadExecutorTest, ArraysTakeTheStoredLength)
{
    Ref<old::ArraySubject> three = managed::New<old::ArraySubject>();
    three->values = ArrayOf<int32_t>({1, 2, 3});
    // Six stored elements meet a fixed buffer of four: the first four are taken and 5 and 6 are
    // dropped.
    three->fixed.buffer = ArrayOf<float>({1, 2, 3, 4, 5, 6});
    const std::unique_ptr<StoredData> shorter = Store(three.Get());
    Ref<old::ArraySubject> five = managed::New<old::ArraySubject>();
    five->values = ArrayOf<int32_t>({5, 6, 7, 8, 9});
    // Two stored elements for a buffer of four, so the last two keep what the buffer held before.
    five->fixed.buffer = ArrayOf<float>({-1, -2});
    const std::unique_ptr<StoredData> same = Store(five.Get());

    Ref<ArraySubject> current = managed::New<ArraySubject>();
    Ref<Array<int32_t>> original = ArrayOf<int32_t>({0, 0, 0, 0, 0});
    current->values = original;
    for (float& element : current->fixed.buffer.elements)
        element = 9;
    EXPECT_FALSE(ConvertingRead(*shorter, current.Get()));
    ASSERT_TRUE(current->values);
    // The current array has five elements and the data three, so a new array takes its place and
    // the old one is not resized.
    EXPECT_NE(current->values.Get(), original.Get());
    ASSERT_EQ(current->values->GetLength(), 3);
    EXPECT_EQ((*current->values)[2], 3);
    ASSERT_TRUE(current->list) << "a null list reads as an empty one";
    EXPECT_EQ(current->list->GetCount(), 0);
    EXPECT_FALSE(current->plain) << "a null array stays null";
    EXPECT_EQ(current->fixed.buffer.elements[0], 1.0f);
    EXPECT_EQ(current->fixed.buffer.elements[3], 4.0f);
    ASSERT_TRUE(current->nested) << "a null nested object gets its default instance";
    EXPECT_EQ(current->nested->weight, 0.0f);

    // The first read replaced the array, so the five-element one is put back. Its length now
    // matches the stored five, and the read fills it in place.
    current->values = original;
    for (float& element : current->fixed.buffer.elements)
        element = 9;
    EXPECT_FALSE(ConvertingRead(*same, current.Get()));
    EXPECT_EQ(current->values.Get(), original.Get()) << "the same length keeps the array";
    EXPECT_EQ((*original)[4], 9);
    // The data holds -1 and -2, and the two 9s are the values preset above.
    const float expectedBuffer[] = {-1, -2, 9, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(current->fixed.buffer.elements[i], expectedBuffer[i]) << i;
}

TEST_F(SafeReadExecutorTest, FormerNamesFindOldDataForTheirClassOnly)
{
    Ref<old::Renamed> renamed = managed::New<old::Renamed>();
    // The old class calls the field target and the current one m_Target, so 42 can arrive only
    // through the former name.
    renamed->target = 42;
    Ref<Renamed> current = managed::New<Renamed>();
    EXPECT_FALSE(ConvertingRead(*Store(renamed.Get()), current.Get()));
    EXPECT_EQ(current->m_Target, 42);

    Ref<old::Unrelated> unrelated = managed::New<old::Unrelated>();
    unrelated->target = 42;
    Ref<Unrelated> other = managed::New<Unrelated>();
    // The preset 5 must survive: the same old field name is stored here, but no former name is
    // listed for this class.
    other->m_Target = 5;
    EXPECT_FALSE(ConvertingRead(*Store(unrelated.Get()), other.Get()));
    EXPECT_EQ(other->m_Target, 5);

    // Building the lists again registers nothing twice.
    const FieldRenamingTable::OldNameSet* names = GetGlobalFieldRenamingTable().Find("Renamed", "m_Target");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->size(), 1u);
    EXPECT_EQ(GetGlobalFieldRenamingTable().Find("Unrelated", "m_Target"), nullptr);
}

TEST_F(SafeReadExecutorTest, EveryRowReadsBackUnderItsOwnTree)
{
    // The asset must live until the last check, because both the source and the copy refer to it
    // by its id.
    TestAsset* native = CreateObjectFromCode<TestAsset>();
    Ref<AllRows> source = MakeFilledAllRows(native);
    const std::unique_ptr<StoredData> stored = Store(source.Get());
    Ref<AllRows> copy = managed::New<AllRows>();
    uint64_t consumed = 0;
    EXPECT_FALSE(ConvertingRead(*stored, copy.Get(), kNoTransferFlags, &consumed));
    EXPECT_EQ(consumed, stored->bytes.size());
    // Writing the copy again and comparing the bytes also covers the stored fields that have no
    // check of their own below.
    EXPECT_EQ(WriteManaged(copy.Get()), stored->bytes);
    EXPECT_EQ(copy->asset.Get(), source->asset.Get());
    ASSERT_TRUE(copy->sCurve);
    EXPECT_EQ(copy->sCurve->m_Ptr->GetKeyCount(), 1);
    EXPECT_EQ(copy->sOffset->m_Ptr->top, 12);
    EXPECT_EQ(copy->fixed.buffer.elements[2], 8.5f);
    Object::DeleteInstance(native);
}

TEST_F(SafeReadExecutorTest, StoredValuesReplaceEngineValuesWhole)
{
    // A stored offset without "m_Top" gives the default 0, not the old 12.
    StoredData offsetOnly;
    // One little-endian int with the value 3, which the tree built below describes as m_Left.
    offsetOnly.bytes = {3, 0, 0, 0};
    {
        // The scope ends the builder before the tree is read. Each EnterField has its own
        // LeaveField, for the leaf, the offset and the root.
        TypeTreeBuilder builder(offsetOnly.tree, kNoTransferFlags);
        builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
        builder.EnterField("sOffset", "RectOffset", nullptr, kNoFieldMetaFlags);
        builder.EnterField("m_Left", "int", nullptr, kNoFieldMetaFlags);
        builder.SetCurrentByteSize(4);
        builder.LeaveField();
        builder.LeaveField();
        builder.LeaveField();
    }
    Ref<AllRows> target = managed::New<AllRows>();
    target->sOffset = managed::New<RectOffsetWrapper>();
    // A value the stored data does not mention. It would still be 12 after the read if the engine
    // value were filled in place.
    target->sOffset->m_Ptr->top = 12;
    EXPECT_FALSE(ConvertingRead(offsetOnly, target.Get()));
    EXPECT_EQ(target->sOffset->m_Ptr->left, 3);
    EXPECT_EQ(target->sOffset->m_Ptr->top, 0);
}

TEST_F(SafeReadExecutorTest, CallbacksFollowTheFlags)
{
    Ref<CallbackDerived> object = managed::New<CallbackDerived>();
    CallbackBase::s_Before = CallbackBase::s_After = 0;
    const std::unique_ptr<StoredData> stored = Store(object.Get());
    // Taken after Store, because writing may call the before callback itself. Only a change during
    // the read counts.
    const int before = CallbackBase::s_Before;
    ConvertingRead(*stored, object.Get());
    EXPECT_EQ(CallbackBase::s_After, 1);
    EXPECT_EQ(CallbackBase::s_Before, before) << "reading calls no OnBeforeSerialize";
    ConvertingRead(*stored, object.Get(), kDontCallSerializationCallbacks);
    // The count is still the 1 from the first read, so the flagged read added nothing.
    EXPECT_EQ(CallbackBase::s_After, 1);
}

TEST_F(SafeReadExecutorTest, HugeStoredCountLeavesTheFieldWithoutAllocating)
{
    Ref<old::ArraySubject> older = managed::New<old::ArraySubject>();
    older->values = ArrayOf<int32_t>({1, 2, 3});
    std::unique_ptr<StoredData> stored = Store(older.Get());
    const int32_t huge = int32_t(1) << 30;
    // The length of values is the first thing stored, so this replaces the count 3 and leaves the
    // 12 bytes of elements as they were. At 4 bytes each, 2^30 elements would take 2^32 bytes, a
    // size that wraps to 0 in 32 bits.
    std::memcpy(stored->bytes.data(), &huge, 4);

    Ref<ArraySubject> current = managed::New<ArraySubject>();
    Ref<Array<int32_t>> original = ArrayOf<int32_t>({7, 8});
    current->values = original;
    // Here the reader has to report corrupt data, and the field must keep its old array with both
    // length and contents unchanged.
    EXPECT_TRUE(ConvertingRead(*stored, current.Get()));
    EXPECT_EQ(current->values.Get(), original.Get());
    EXPECT_EQ((*original)[0], 7);
    EXPECT_EQ(original->GetLength(), 2);
}
} // namespace
} // namespace mstest
