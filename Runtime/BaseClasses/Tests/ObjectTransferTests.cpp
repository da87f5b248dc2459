/*
 * Runs objects through their transfer entries: generating a type tree, writing binary, reading it
 * back and remapping pointers. The type tree links these steps, because the tree generated from an
 * object describes the written bytes to SafeReader, while StreamBinaryReader reads the same bytes
 * without one. One test builds its trees by hand instead, to present stored field types that the
 * current classes would not write. The fixture sets up the object model and then object
 * serialization before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class ObjectTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        InitializeObjectSerialization();
    }
};

// Returns each id unchanged, so a remap pass alters nothing and only the number of calls is of
// interest.
struct CountingFunctor : GenerateIDFunctor
{
    int32_t GenerateInstanceID(int32_t id, FieldMetaFlags) override
    {
        ++calls;
        return id;
    }
    int calls = 0;
};
} // namespace

TEST_F(ObjectTransferTest, TypeTreeEntryWrapsTheRoutineInBase)
{
    TestTransferObject* object = CreateObjectFromCode<TestTransferObject>();
    TypeTree tree;
    GenerateTypeTree(*object, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "TestTransferObject");
    EXPECT_EQ(root.Version(), 2);
    const TypeTreeIterator enabled = root.FirstChild();
    EXPECT_STREQ(enabled.Type(), "bool");
    // The align flag pads the one-byte bool, so that the float after it starts on a four-byte
    // boundary in the stream.
    EXPECT_EQ(enabled.MetaFlags(), kAlignBytesFlag);
    const TypeTreeIterator speed = enabled.Next();
    // Offsets in a generated tree are measured from the start of the object, so they can be
    // compared with the member's real address.
    EXPECT_EQ(speed.GetByteOffset(), reinterpret_cast<uint8_t*>(&object->m_Speed) - reinterpret_cast<uint8_t*>(object));
    const TypeTreeIterator kind = root.FindByPath("m_Kind");
    EXPECT_STREQ(kind.Type(), "Type*");
    // A type reference is stored as a four-byte class id, whatever the size of a pointer in
    // memory.
    EXPECT_EQ(kind.ByteSize(), 4);
    Object::DeleteInstance(object);
}

TEST_F(ObjectTransferTest, EntriesRoundTripThroughBothReaders)
{
    TestTransferObject* source = CreateObjectFromCode<TestTransferObject>();
    source->m_Enabled = true;
    source->m_Speed = 2.5f;
    source->m_Values.push_back(7);
    source->m_Values.push_back(-9);
    source->m_Kind = TypeOf<TestAsset>();
    const std::vector<uint8_t> bytes = WriteBinaryWith([source](StreamBinaryWriter& writer) { source->DispatchTransferWrite(writer); });
    // In order: the bool padded to 4 bytes, the float 4, the element count 4, two ints 8 and the
    // class id 4, which makes 24.
    EXPECT_EQ(bytes.size(), 4u + 4u + 4u + 8u + 4u);

    TypeTree tree;
    GenerateTypeTree(*source, tree, kNoTransferFlags);
    // The same bytes go through both readers, each into a fresh object, so values left by the
    // first pass cannot hide a failure in the second.
    for (bool safe : {false, true})
    {
        TestTransferObject* read = CreateObjectFromCode<TestTransferObject>();
        BytesCache blocks(bytes);
        // Where the reader stopped. Comparing it with the byte count catches a reader that skips a
        // field or its padding even when the values look right.
        uint64_t end;
        if (safe)
        {
            SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
            reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
            read->DispatchTransferSafeRead(reader);
            end = reader.GetCachedReader().End();
        }
        else
        {
            StreamBinaryReader reader;
            reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
            read->DispatchTransferRead(reader);
            end = reader.GetCachedReader().End();
        }
        EXPECT_EQ(end, bytes.size());
        EXPECT_TRUE(read->m_Enabled);
        EXPECT_EQ(read->m_Speed, 2.5f);
        ASSERT_EQ(read->m_Values.size(), 2u);
        EXPECT_EQ(read->m_Values[1], -9);
        EXPECT_EQ(read->m_Kind, TypeOf<TestAsset>());
        Object::DeleteInstance(read);
    }

    CountingFunctor functor;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    source->DispatchTransferRemapPPtrs(remap);
    // The type reference is a class id and not an object reference, so the remap pass must not
    // offer it to the functor.
    EXPECT_EQ(functor.calls, 0) << "no field of this class can hold a pointer";
    Object::DeleteInstance(source);
}

TEST_F(ObjectTransferTest, StoredClassIdsBecomeTypes)
{
    struct Case
    {
        const char* storedType;
        std::vector<uint8_t> bytes;
        const Type* expected;
    };
    // The class id under which TestAsset is registered; the "int" case expects it to come back as
    // that type.
    const int32_t assetID = 900001;
    std::vector<uint8_t> intBytes(4);
    std::memcpy(intBytes.data(), &assetID, 4);
    // The bytes FF FF read as 65535 unsigned and as -1 signed, and both must give null. 39 30 00
    // 00 is little-endian 0x3039, or 12345, an id with no registered class; it gives a placeholder
    // type instead of null.
    const Case cases[] = {
        {"int", intBytes, TypeOf<TestAsset>()},
        {"UInt16", {0xFF, 0xFF}, nullptr},
        {"SInt16", {0xFF, 0xFF}, nullptr},
        {"unsigned int", {0x39, 0x30, 0, 0}, LookupOrPlaceholderTypeByID(12345)},
    };
    for (const Case& c : cases)
    {
        // A root named "Base" with a single field, m_Kind, whose stored integer type varies by
        // case. The root's size equals the field's because it has no other child.
        TypeTree tree;
        tree.GetNode(0).m_TypeStrOffset = tree.StoreName("Holder");
        tree.GetNode(0).m_NameStrOffset = tree.StoreName("Base");
        const size_t field = tree.AppendChild(0);
        tree.GetNode(field).m_TypeStrOffset = tree.StoreName(c.storedType);
        tree.GetNode(field).m_NameStrOffset = tree.StoreName("m_Kind");
        tree.GetNode(field).m_ByteSize = static_cast<int32_t>(c.bytes.size());
        tree.GetNode(0).m_ByteSize = static_cast<int32_t>(c.bytes.size());

        BytesCache blocks(c.bytes);
        SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, c.bytes.size());
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, c.bytes.size());
        // Starts as an unrelated type, so a null result proves that the read assigned it.
        const Type* kind = TypeOf<TestComponentLike>();
        // No object drives this read, so the test enters the root itself before asking for m_Kind.
        // The matching leave call closes it after the transfer.
        SafeReadEnterField(reader, "Base", "Holder", nullptr, kSafeReadAcceptAnyType);
        reader.Transfer(kind, "m_Kind");
        SafeReadLeaveField(reader);
        EXPECT_EQ(kind, c.expected) << c.storedType;
    }
    EXPECT_STREQ(LookupOrPlaceholderTypeByID(12345)->GetName(), "[UNREGISTERED]");
}

TEST_F(ObjectTransferTest, NamedObjectComponentAndBehaviourStateTheirFields)
{
    TestAsset* asset = CreateObjectFromCode<TestAsset>();
    TypeTree tree;
    GenerateTypeTree(*asset, tree, kNoTransferFlags);
    EXPECT_STREQ(tree.Root().FirstChild().Name(), "m_Name");
    EXPECT_STREQ(tree.Root().FirstChild().Type(), "string");

    TestBehaviour* behaviour = CreateObjectFromCode<TestBehaviour>();
    // The tree used for the asset is filled again here, and its root then describes the behaviour
    // alone.
    GenerateTypeTree(*behaviour, tree, kNoTransferFlags);
    const TypeTreeIterator gameObject = tree.Root().FirstChild();
    EXPECT_STREQ(gameObject.Name(), "m_GameObject");
    EXPECT_STREQ(gameObject.Type(), "PPtr<GameObject>");
    // In serialized form a reference is a file index and a 64-bit id within that file, although in
    // memory it is a single instance id.
    EXPECT_STREQ(gameObject.FirstChild().Name(), "m_FileID");
    EXPECT_STREQ(gameObject.FirstChild().Type(), "int");
    EXPECT_EQ(gameObject.FirstChild().MetaFlags(), kPPtrMemberFlags);
    EXPECT_STREQ(gameObject.FirstChild().Next().Type(), "SInt64");
    const TypeTreeIterator enabled = gameObject.Next();
    EXPECT_STREQ(enabled.Name(), "m_Enabled");
    EXPECT_EQ(enabled.ByteSize(), 1);
    EXPECT_EQ(enabled.MetaFlags() & kAlignBytesFlag, kAlignBytesFlag);
    // With this flag the owner reference is left out of the tree altogether, so m_Enabled moves up
    // to be the first child.
    GenerateTypeTree(*behaviour, tree, kIgnoreGameObjectField);
    EXPECT_STREQ(tree.Root().FirstChild().Name(), "m_Enabled");

    asset->SetName("rock");
    const std::vector<uint8_t> bytes = WriteBinaryWith([&](StreamBinaryWriter& writer) { asset->DispatchTransferWrite(writer); });
    TestAsset* copy = CreateObjectFromCode<TestAsset>();
    BytesCache cache(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    EXPECT_STREQ(copy->GetName(), "rock");
    // The casts give the braced list one element type; three different pointer types would not
    // deduce.
    for (Object* object : {static_cast<Object*>(asset), static_cast<Object*>(behaviour), static_cast<Object*>(copy)})
        Object::DeleteInstance(object);
}
