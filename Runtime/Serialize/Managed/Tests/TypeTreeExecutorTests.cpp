/*
 * Builds type trees from managed sample objects and compares selected nodes with hand-written
 * tables of paths, types, sizes, flags and versions. The expected values pin the stored format, so
 * an edit to the tree callbacks that changes one of them also changes how existing data is
 * matched. The last test ties the tree to real bytes: it writes an object, builds the tree of the
 * same object and lets the type-converting reader walk those bytes by that tree.
 */
#include "Runtime/Serialize/Managed/Tests/ManagedSerializeTestSupport.h"

namespace mstest
{
namespace
{
using TypeTreeExecutorTest = ManagedSerializeTest;

// One expected node, found by its dotted path below the root. A size of -1 means that no fixed
// byte size is expected, as for a text field whose length depends on its content.
struct NodeExpectation
{
    const char* path;
    const char* type;
    int32_t size;
    uint32_t metaFlags;
    int32_t version;
};

TEST_F(TypeTreeExecutorTest, EachFieldHasItsNodeShape)
{
    Ref<TreeSample> sample = managed::New<TreeSample>();
    TypeTree tree;
    BuildManagedTree(sample.Get(), tree);
    const TypeTreeIterator root = tree.Root();

    // Some flags come from the parent: c.Array.data is entered without flags but expects
    // kHideInEditor from c.Array. Alignment lands on the node closed last before the Align call,
    // so c.Array carries it and c does not. Sizes of composite nodes are sums, such as 4 + 8 = 12
    // for foo.
    const NodeExpectation expectations[] = {
        {"a", "int", 4, 0, 1},
        {"b", "UInt8", 1, kTreatIntegerValueAsBoolean | kAlignBytesFlag, 1},
        {"c", "string", -1, 0, 1},
        {"c.Array", "Array", -1, kHideInEditor | kAlignBytesFlag, 1},
        {"c.Array.size", "int", 4, kHideInEditor, 1},
        {"c.Array.data", "char", 1, kHideInEditor, 1},
        {"foo", "PPtr<$TestAsset>", 12, 0, 1},
        {"foo.m_FileID", "int", 4, kPPtrMemberFlags, 1},
        {"foo.m_PathID", "SInt64", 8, kPPtrMemberFlags, 1},
        {"mask", "BitField", 4, 0, 2},
        {"mask.m_Bits", "unsigned int", 4, 0x400001, 1},
        {"weights", "vector", -1, 0, 1},
        {"weights.Array", "Array", -1, kAlignBytesFlag, 1},
        {"weights.Array.size", "int", 4, 0, 1},
        {"weights.Array.data", "float", 4, 0, 1},
        {"nested", "NestedClass", -1, 0, 1},
        {"nested.weight", "float", 4, 0, 1},
        {"nested.inner", "NestedStruct", -1, 0, 1},
        {"nested.inner.position", "Vector3f", 12, kTransferUsingFlowMappingStyle, 1},
        {"nested.inner.position.z", "float", 4, kTransferUsingFlowMappingStyle, 1},
        {"nested.values", "vector", -1, 0, 1},
        {"tint", "ColorRGBA", 4, 0, 2},
        {"tint.rgba", "unsigned int", 4, kHideInEditor, 1},
        {"area", "Rectf", 16, 0, 2},
        {"area.height", "float", 4, 0, 1},
        {"targets", "vector", -1, 0, 1},
        {"targets.Array", "Array", -1, 0, 1},
        {"targets.Array.data", "PPtr<$TestAsset>", 12, 0, 1},
        {"bytes", "vector", -1, kAlignBytesFlag, 1},
        {"bytes.Array.data", "UInt8", 1, 0, 1},
        {"fixed", "FixedHolder", -1, 0, 1},
        {"fixed.buffer", "vector", -1, 0x8000000, 1},
        {"fixed.buffer.Array.data", "float", 4, 0x8000000, 1},
    };
    for (const NodeExpectation& expected : expectations)
    {
        const TypeTreeIterator node = root.FindByPath(expected.path);
        // The check must stop the test here, because the following lines read from the node.
        ASSERT_TRUE(node) << expected.path;
        EXPECT_STREQ(node.Type(), expected.type) << expected.path;
        EXPECT_EQ(node.ByteSize(), expected.size) << expected.path;
        // The child-alignment flag is masked out because it reflects descendants; the table lists
        // only the other flags of each node.
        EXPECT_EQ(node.MetaFlags() & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag), expected.metaFlags) << expected.path;
        EXPECT_EQ(node.Version(), expected.version) << expected.path;
    }
    EXPECT_STREQ(root.FirstChild().Name(), "a");
    EXPECT_TRUE(root.FindByPath("weights.Array").IsArray());
    EXPECT_TRUE(sample->nested);
}

TEST_F(TypeTreeExecutorTest, FieldsRecordTheirOffsetInTheManagedRange)
{
    Ref<TreeSample> sample = managed::New<TreeSample>();
    TypeTree tree;
    BuildManagedTree(sample.Get(), tree);
    const int32_t offset = tree.Root().FindByPath("b").GetByteOffset();
    // The recorded offset has its top bit set, which makes it negative as int32_t, so both sides
    // are compared unsigned. A field at offset 0x20 would be recorded as 0x80000020.
    EXPECT_EQ(static_cast<uint32_t>(offset), 0x80000000u | static_cast<uint32_t>(TreeSample::StaticClass()->FindField("b")->GetOffset()));
}

TEST_F(TypeTreeExecutorTest, EngineValueNodesTakeTheirOwnChildren)
{
    Ref<AllRows> rows = managed::New<AllRows>();
    TypeTree tree;
    BuildManagedTree(rows.Get(), tree);
    const TypeTreeIterator root = tree.Root();
    // These rows cover nested shapes and special cases: sBounds is two Vector3f of 12 bytes, hence
    // 24, and sProp has its alignment on the id child instead of on itself.
    const NodeExpectation expectations[] = {
        {"sBounds", "AABB", 24, 0, 1},
        {"sBounds.m_Extent", "Vector3f", 12, kTransferUsingFlowMappingStyle, 1},
        {"sBoundsI.m_Size", "int3_storage", 12, kTransferUsingFlowMappingStyle, 1},
        {"sMatrix", "Matrix4x4f", 64, 0, 1},
        {"sMatrix.e33", "float", 4, 0, 1},
        {"sProp", "string", 4, 0, 1},
        {"sProp.id", "int", 4, kAlignBytesFlag, 1},
        {"sOffset.m_Bottom", "int", 4, 0, 1},
        {"sChar", "UInt16", 2, 0x2000000 | kAlignBytesFlag, 1},
        {"sLong", "SInt64", 8, 0, 1},
        {"sCurve", "AnimationCurve", -1, 0, 2},
        {"sGradient", "Gradient", 166, 0, 2},
        {"nestedClasses", "NestedClass", -1, 0, 1},
        {"nestedClasses.Array.data", "NestedClass", -1, 0, 1},
        {"nestedClasses.Array.data.weight", "float", 4, 0, 1},
        {"aString.Array.data", "string", -1, 0, 1},
    };
    for (const NodeExpectation& expected : expectations)
    {
        const TypeTreeIterator node = root.FindByPath(expected.path);
        ASSERT_TRUE(node) << expected.path;
        EXPECT_STREQ(node.Type(), expected.type) << expected.path;
        EXPECT_EQ(node.ByteSize(), expected.size) << expected.path;
        EXPECT_EQ(node.MetaFlags() & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag), expected.metaFlags) << expected.path;
        EXPECT_EQ(node.Version(), expected.version) << expected.path;
    }
}

TEST_F(TypeTreeExecutorTest, TreeDescribesTheBinaryWrite)
{
    Ref<AllRows> rows = managed::New<AllRows>();
    // The lengths 5, 3 and 2 are not multiples of four, so the written data needs padding that the
    // tree's alignment flags must account for. The two nestedClasses slots are left unset.
    rows->sString = managed::String::Create("abcde");
    rows->aByte = managed::NewArray<uint8_t>(3);
    rows->lString = managed::New<List<Ref<String>>>();
    rows->lString->Add(managed::String::Create("xy"));
    rows->nestedClasses = managed::NewArray<Ref<NestedClass>>(2);
    rows->sCurve = managed::New<CurveWrapper>();
    rows->sCurve->m_Ptr->AddKey(Keyframe(0.5f, 1.0f));
    const std::vector<uint8_t> bytes = WriteManaged(rows.Get());

    TypeTree tree;
    BuildManagedTree(rows.Get(), tree);
    BytesCache cache(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    // The root node has to be entered before its fields can be looked up by name.
    SafeReadEnterField(reader, "Base", "MonoBehaviour", nullptr, kSafeReadAcceptAnyType);
    int32_t stored = 0;
    reader.Transfer(stored, "sInt");
    core::string text;
    reader.Transfer(text, "sString");
    SafeReadLeaveField(reader);
    EXPECT_EQ(text, "abcde");
    // Only two fields were read, so landing on the full length also depends on the tree describing
    // the fields that were skipped.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
}
} // namespace
} // namespace mstest
