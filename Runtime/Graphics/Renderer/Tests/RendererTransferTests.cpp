/*
 * Pins down the stored form of a renderer and the ways back from it. A renderer with unusual
 * values is written, compared with hand-laid bytes and read by two readers: the plain binary one
 * takes the layout as given, the type-converting one follows a type tree of the stored data. The
 * small Stored structs produce trees and bytes unlike the class's own, with a missing field, a
 * wider number or elements of varying size. Writing a read renderer again and comparing the bytes
 * covers the fields that have no check of their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Renderer/Tests/RendererTestSupport.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Stored forms other data may hold: only the fields named, under the root of
// a renderer.
struct StoredRendererMaterials
{
    dynamic_array<PPtr<Material>> m_Materials{kMemDefault};
    bool withMaterials = true;

    // The same type name as the renderer's, so the stored root matches the object it is read into.
    static const char* GetTypeString() { return "TestSceneRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // When false, the field is missing from the type tree and the bytes alike, which differs
        // from a stored list of size 0.
        if (withMaterials)
            TRANSFER(m_Materials);
    }
};

// A material reference whose stored element has a variable size: the reader
// has to walk the elements one by one.
struct StoredNamedMaterialRef
{
    // The two numbers alone would be 12 bytes for every element; the string after them makes the
    // size depend on its text.
    int32_t m_FileID = 0;
    int64_t m_PathID = 0;
    core::string note;

    static const char* GetTypeString() { return "PPtr<Material>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_FileID);
        TRANSFER(m_PathID);
        TRANSFER(note);
    }
};

struct StoredRendererNamedMaterials
{
    dynamic_array<StoredNamedMaterialRef> m_Materials{kMemDefault};

    static const char* GetTypeString() { return "TestSceneRenderer"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(m_Materials); }
};

// Lacks subMeshCount, so a read into a StaticBatchInfo finds nothing stored for that field.
struct StoredBatchFirstOnly
{
    uint16_t firstSubMesh = 0;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(firstSubMesh); }
};

// Stores the count as 32 bits where StaticBatchInfo has 16, so a read has to convert the number
// and can't copy the bytes.
struct StoredBatchWithIntCount
{
    uint16_t firstSubMesh = 0;
    int32_t subMeshCount = 0;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(firstSubMesh);
        TRANSFER(subMeshCount);
    }
};

// An ID of 0 is kept as an empty reference, so the positions in the list match those in the
// braces.
dynamic_array<PPtr<Material>> MaterialIDs(std::initializer_list<InstanceID> ids)
{
    dynamic_array<PPtr<Material>> list(kMemDefault);
    for (InstanceID id : ids)
        list.push_back(PPtr<Material>::FromInstanceID(id));
    return list;
}

// Goes through the renderer's public getters, so empty slots appear as 0 in the result.
std::vector<InstanceID> MaterialIDsOf(TestSceneRenderer& renderer)
{
    std::vector<InstanceID> ids;
    for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
        ids.push_back(renderer.GetMaterial(i));
    return ids;
}

class RendererTransferTest : public RendererTest
{
protected:
    // A renderer on a game object, out of the scene, with every stored field
    // away from its default.
    TestSceneRenderer& MakeUnusualRenderer()
    {
        // The game object is inactive and the renderer disabled, so no scene node exists that the
        // direct writes to the record below could leave out of date.
        TestSceneRenderer& renderer = MakeRenderer(false);
        renderer.SetEnabled(false);
        RendererData& data = renderer.GetRendererData();
        // Cast shadows 2, no receive, motion vectors 2, reflection usage 2,
        // light-probe usage 3, no dynamic occludee; the visible bit is not stored.
        data.flags = kRendererMesh | (2u << 6) | (2u << 10) | kRendererVisibleFlag | (2u << 13) | (3u << 15);
        data.renderingLayerMask = 0x11;
        data.rendererPriority = -3;
        data.lightmapIndex = 7;
        data.dynamicLightmapIndex = 9;
        data.lightmapST = Vector4f(2, 3, 4, 5);
        data.dynamicLightmapST = Vector4f(6, 7, 8, 9);
        // The empty middle slot has to survive a round trip: a list that dropped it would shift 43
        // into slot 1.
        renderer.Materials() = MaterialIDs({41, 0, 43});
        renderer.GetStaticBatchInfo() = StaticBatchInfo{3, 2};
        renderer.StaticBatchRoot() = PPtr<Transform>::FromInstanceID(51);
        renderer.ProbeAnchor() = PPtr<Transform>::FromInstanceID(53);
        renderer.LightProbeVolumeOverride() = PPtr<GameObject>::FromInstanceID(55);
        renderer.SortingLayerID() = 77;
        // The two setters also rewrite the sorting key, which a direct write would not do. They
        // leave the layer ID at 77, as the expected bytes of the binary test show.
        renderer.SetSortingLayer(-2);
        renderer.SetSortingOrder(5);
        return renderer;
    }
    static std::vector<uint8_t> Write(Object& object, TransferFlags flags = kNoTransferFlags)
    {
        // Runs the object's own write through its virtual dispatch. With kIgnoreGameObjectField in
        // the flags the bytes start at m_Enabled instead of m_GameObject.
        return WriteBinaryWith([&object](StreamBinaryWriter& writer) { object.DispatchTransferWrite(writer); }, flags);
    }
    // A renderer without a game object, so it is never in the scene, and reads into it use
    // kIgnoreGameObjectField or stored data that has no such field.
    TestSceneRenderer& NewFreeRenderer()
    {
        TestSceneRenderer* renderer = CreateObjectFromCode<TestSceneRenderer>();
        created.push_back(renderer);
        return *renderer;
    }
};

TEST_F(RendererTransferTest, BinaryFormMatchesTheHandLaidBytes)
{
    TestSceneRenderer& renderer = MakeUnusualRenderer();
    ByteWriter expected;
    // m_GameObject: outside a file the id itself.
    expected.Put<int32_t>(renderer.GetGameObject().GetInstanceID()).Put<int64_t>(0);
    // m_Enabled and the six bit fields as bytes, then alignment.
    expected.Put<uint8_t>(0).Put<uint8_t>(2).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(2).Put<uint8_t>(3).Put<uint8_t>(2).Align();
    expected.Put<uint32_t>(0x11).Put<int32_t>(-3).Put<uint16_t>(7).Put<uint16_t>(9);
    for (float value : {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f})
        expected.Put<float>(value);
    // The list is its element count followed by the elements: 4 bytes for the 3, then three
    // references of 12 bytes, 40 in all.
    expected.Put<int32_t>(3);
    for (int32_t id : {41, 0, 43})
        expected.Put<int32_t>(id).Put<int64_t>(0);
    // StaticBatchInfo: 4 bytes, no padding.
    expected.Put<uint16_t>(3).Put<uint16_t>(2);
    for (int32_t id : {51, 53, 55})
        expected.Put<int32_t>(id).Put<int64_t>(0);
    // The layer ID has 32 bits, the layer and the order 16 each. The sorting key itself is not
    // stored.
    expected.Put<int32_t>(77).Put<int16_t>(-2).Put<int16_t>(5).Align();
    EXPECT_EQ(Write(renderer), expected.Bytes());
}

TEST_F(RendererTransferTest, BinaryReadGivesBackEveryStoredFieldAndKeepsTheRest)
{
    TestSceneRenderer& source = MakeUnusualRenderer();
    const std::vector<uint8_t> bytes = Write(source, kIgnoreGameObjectField);

    TestSceneRenderer& read = NewFreeRenderer();
    // Set before the read so that the old anchor, 61, can be told apart from the stored one, 53.
    read.ProbeAnchor() = PPtr<Transform>::FromInstanceID(61);
    BytesCache cache(bytes);
    StreamBinaryReader reader(kIgnoreGameObjectField);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    read.DispatchTransferRead(reader);
    // The reader has to stop exactly at the end; a field skipped or read at the wrong width would
    // leave another position.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());

    EXPECT_FALSE(read.GetEnabled());
    // The stored bits come back; the type and the visible bit stay the reader's.
    EXPECT_EQ(read.GetFlags(), kRendererMesh | (2u << 6) | (2u << 10) | (2u << 13) | (3u << 15));
    EXPECT_EQ(read.GetRendererData().rendererPriority, -3);
    EXPECT_EQ(read.GetRendererData().dynamicLightmapST, Vector4f(6, 7, 8, 9));
    EXPECT_EQ(MaterialIDsOf(read), (std::vector<InstanceID>{41, 0, 43}));
    EXPECT_EQ(read.GetStaticBatchInfo().firstSubMesh, 3);
    EXPECT_EQ(read.GetStaticBatchInfo().subMeshCount, 2);
    EXPECT_EQ(read.ProbeAnchor().GetInstanceID(), 53);
    // The anchor held before the read is the previous one.
    EXPECT_EQ(read.PreviousProbeAnchor().GetInstanceID(), 61);
    EXPECT_EQ(read.GetSortingLayer(), -2);
    EXPECT_EQ(read.GetSortingOrder(), 5);
    // The same bytes on a second write prove that the fields not checked above, such as the layer
    // ID 77, came back too.
    EXPECT_EQ(Write(read, kIgnoreGameObjectField), bytes);
}

TEST_F(RendererTransferTest, BitFieldBytesKeepOnlyTheFieldsBits)
{
    TestSceneRenderer& renderer = NewFreeRenderer();
    // Without the game object field, byte 0 is m_Enabled, byte 1 m_CastShadows and byte 2
    // m_ReceiveShadows.
    std::vector<uint8_t> bytes = Write(renderer, kIgnoreGameObjectField);
    // m_CastShadows 0xFF: two bits; m_ReceiveShadows 0xFE: bit 0 is 0.
    bytes[1] = 0xFF;
    bytes[2] = 0xFE;
    BytesCache cache(bytes);
    StreamBinaryReader reader(kIgnoreGameObjectField);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    renderer.DispatchTransferRead(reader);
    // 0xFF masked to two bits is 3. Unmasked and shifted to bit 6 it would run over the
    // receive-shadows and motion-vector bits.
    EXPECT_EQ(renderer.GetShadowCastingMode(), 3u);
    EXPECT_EQ(renderer.GetFlags() & (1u << 8), 0u);
    EXPECT_EQ(renderer.GetRendererType(), kRendererMesh);
    // Bit 9 is the neighbour that the second bit of 0xFE would set if the receive-shadows byte
    // were not cut to one bit.
    EXPECT_EQ(renderer.GetFlags() & (1u << 9), 0u);
}

TEST_F(RendererTransferTest, TypeTreeStartsWithBaseAndListsTheFieldsWithTheirFlags)
{
    TestSceneRenderer& renderer = MakeRenderer();
    TypeTree tree;
    GenerateTypeTree(renderer, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "TestSceneRenderer");

    struct Field
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
        int32_t byteSize;
    };
    // Marks the fields after which the stream is aligned. The one on m_ReflectionProbeUsage
    // matches the alignment after the seven single bytes in the hand-laid form.
    const uint32_t align = kAlignBytesFlag;
    // The order is part of the stored form: the plain binary reader has no names to go by, so
    // moving a row means that data already written is read differently. A size of -1 marks a field
    // whose length varies with its contents.
    const Field expected[] = {
        {"m_GameObject", "PPtr<GameObject>", 0, 12},
        {"m_Enabled", "bool", 1, 1},
        {"m_CastShadows", "UInt8", 0, 1},
        {"m_ReceiveShadows", "UInt8", 0x100, 1},
        {"m_DynamicOccludee", "UInt8", 0x100, 1},
        {"m_MotionVectors", "UInt8", 0, 1},
        {"m_LightProbeUsage", "UInt8", 0, 1},
        {"m_ReflectionProbeUsage", "UInt8", align, 1},
        {"m_RenderingLayerMask", "unsigned int", 0, 4},
        {"m_RendererPriority", "int", 0, 4},
        {"m_LightmapIndex", "UInt16", 0x800001, 2},
        {"m_LightmapIndexDynamic", "UInt16", 0x800001, 2},
        {"m_LightmapTilingOffset", "Vector4f", 0x800001 | kTransferUsingFlowMappingStyle, 16},
        {"m_LightmapTilingOffsetDynamic", "Vector4f", 0x800001 | kTransferUsingFlowMappingStyle, 16},
        {"m_Materials", "vector", kAnyChildUsesAlignBytesFlag, -1},
        {"m_StaticBatchInfo", "StaticBatchInfo", 1, 4},
        {"m_StaticBatchRoot", "PPtr<Transform>", 1, 12},
        {"m_ProbeAnchor", "PPtr<Transform>", 0, 12},
        {"m_LightProbeVolumeOverride", "PPtr<GameObject>", align, 12},
        {"m_SortingLayerID", "int", 0x800001, 4},
        {"m_SortingLayer", "SInt16", 1, 2},
        {"m_SortingOrder", "SInt16", 1 | align, 2},
    };
    TypeTreeIterator node = root.FirstChild();
    TypeTreeIterator materials;
    for (const Field& field : expected)
    {
        SCOPED_TRACE(field.name);
        // An assertion that stops the test, because the checks below would otherwise use an
        // iterator that points at no node.
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.Name(), field.name);
        EXPECT_STREQ(node.Type(), field.type);
        EXPECT_EQ(node.MetaFlags(), field.metaFlags);
        EXPECT_EQ(node.ByteSize(), field.byteSize);
        // Kept for the checks after the loop, which go down into the children; the loop itself
        // compares only the top level.
        if (std::strcmp(field.name, "m_Materials") == 0)
            materials = node;
        node = node.Next();
    }
    // Nothing may follow m_SortingOrder, so a field added to the renderer fails here until the
    // table has it.
    EXPECT_TRUE(node.IsNull());

    ASSERT_FALSE(materials.IsNull());
    EXPECT_STREQ(materials.FirstChild().Name(), "Array");
    // The array's first child is its size and the next one the element, whose type has to be the
    // reference's.
    EXPECT_STREQ(materials.FirstChild().FirstChild().Next().Type(), "PPtr<Material>");
    const TypeTreeIterator batch = materials.Next();
    EXPECT_STREQ(batch.FirstChild().Name(), "firstSubMesh");
    EXPECT_STREQ(batch.FirstChild().Type(), "UInt16");
    EXPECT_STREQ(batch.FirstChild().Next().Name(), "subMeshCount");
}

TEST_F(RendererTransferTest, MaterialListTakesTheStoredCount)
{
    struct Case
    {
        const char* what;
        std::vector<InstanceID> before;
        bool stored;
        std::vector<InstanceID> storedIDs;
        std::vector<InstanceID> after;
    };
    // The stored size decides the result: 5 slots shrink to 3, 1 slot grows to 3 and a stored size
    // of 0 empties the list. Only a field missing from the stored data leaves the two materials as
    // they were.
    const Case cases[] = {
        {"five read three", {1, 2, 3, 4, 5}, true, {21, 22, 23}, {21, 22, 23}},
        {"one read three", {1}, true, {21, 0, 23}, {21, 0, 23}},
        {"size 0 empties", {1, 2}, true, {}, {}},
        {"absent keeps", {1, 2}, false, {}, {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSceneRenderer& renderer = NewFreeRenderer();
        for (InstanceID id : c.before)
            renderer.Materials().push_back(PPtr<Material>::FromInstanceID(id));
        StoredRendererMaterials stored;
        stored.withMaterials = c.stored;
        for (InstanceID id : c.storedIDs)
            stored.m_Materials.push_back(PPtr<Material>::FromInstanceID(id));
        // Writes the stored form, then reads it into the renderer by the tree of that form, not by
        // the renderer's own.
        SafeReadInto(stored, renderer);
        EXPECT_EQ(MaterialIDsOf(renderer), c.after);
    }
}

TEST_F(RendererTransferTest, MaterialElementsOfVariableSizeAreReadOneByOne)
{
    TestSceneRenderer& renderer = NewFreeRenderer();
    // Four materials before and two stored, so the read has to shorten the list as well as replace
    // its elements.
    renderer.Materials() = MaterialIDs({1, 2, 3, 4});
    StoredRendererNamedMaterials stored;
    for (int32_t id : {31, 32})
    {
        StoredNamedMaterialRef ref;
        // The path part stays 0, so the file part alone gives the instance ID that is read back.
        ref.m_FileID = id;
        // Notes of 13 characters and 1 character make the elements differ in size. A reader that
        // stepped by the first element's size would miss the start of the second.
        ref.note = id == 31 ? "a longer note" : "b";
        stored.m_Materials.push_back(ref);
    }
    SafeReadInto(stored, renderer);
    EXPECT_EQ(MaterialIDsOf(renderer), (std::vector<InstanceID>{31, 32}));
}

TEST_F(RendererTransferTest, TypeConvertingReadOfTheWholeRendererMatchesTheBinaryRead)
{
    TestSceneRenderer& source = MakeUnusualRenderer();
    TypeTree tree;
    GenerateTypeTree(source, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes = Write(source, kIgnoreGameObjectField);
    TypeTree treeWithoutGameObject;
    // The tree has to leave out the game object field just as the bytes do; otherwise every later
    // field would be looked up 12 bytes too far on.
    GenerateTypeTree(source, treeWithoutGameObject, kIgnoreGameObjectField);

    TestSceneRenderer& read = NewFreeRenderer();
    BytesCache cache(bytes);
    SafeReader reader(kIgnoreGameObjectField, kMemDefault, treeWithoutGameObject.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    read.DispatchTransferSafeRead(reader);
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    // Equal bytes after writing again mean that the converting read stored the same fields as the
    // plain one.
    EXPECT_EQ(Write(read, kIgnoreGameObjectField), bytes);
    // The new renderer had no anchor before the read, so the previous anchor is empty although the
    // stored one is 53.
    EXPECT_EQ(read.PreviousProbeAnchor().GetInstanceID(), 0);
}

TEST_F(RendererTransferTest, StaticBatchInfoReadsSwappedConvertedAndMissingFields)
{
    // Stored bytes 00 01 of "firstSubMesh".
    StoredBatchWithIntCount swapped;
    // 256 is stored low byte first as 00 01. The same two bytes read in the other order give 1, so
    // one value serves both reads below.
    swapped.firstSubMesh = 0x0100;
    swapped.subMeshCount = 2;
    TypeTree tree;
    BuildTypeTree(swapped, tree);
    const std::vector<uint8_t> bytes = WriteBinary(swapped);
    ASSERT_EQ(bytes[0], 0x00);
    ASSERT_EQ(bytes[1], 0x01);
    {
        // The 9 differs from the stored 2, so a count that the read failed to set would show.
        StaticBatchInfo info{0, 9};
        SafeReadValue(bytes, tree, info);
        EXPECT_EQ(info.firstSubMesh, 256);
        // The stored "int" count goes through the number conversion.
        EXPECT_EQ(info.subMeshCount, 2);
    }
    {
        StaticBatchInfo info{0, 9};
        // With this flag the reader reverses the bytes of each number: 00 01 becomes 0x0001.
        SafeReadValue(bytes, tree, info, kSwapEndianess);
        EXPECT_EQ(info.firstSubMesh, 1);
    }

    StoredBatchFirstOnly firstOnly;
    firstOnly.firstSubMesh = 4;
    TypeTree firstOnlyTree;
    BuildTypeTree(firstOnly, firstOnlyTree);
    StaticBatchInfo info{0, 9};
    SafeReadValue(WriteBinary(firstOnly), firstOnlyTree, info);
    EXPECT_EQ(info.firstSubMesh, 4);
    // A field that isn't in the stored tree keeps the value it had before the read.
    EXPECT_EQ(info.subMeshCount, 9);
}

TEST_F(RendererTransferTest, StaticBatchInfoWritesFourBytesAcrossBlockEnds)
{
    EXPECT_EQ(WriteBinaryWith(
                  [](StreamBinaryWriter& writer)
                  {
                      StaticBatchInfo info{3, 2};
                      StaticBatchInfo::TransferWrite(info, writer);
                  }),
              (std::vector<uint8_t>{3, 0, 2, 0}));

    // Leading bytes that put the record's values right at, or across, the
    // end of the writer's first block.
    const size_t block = BlockMemoryCacheWriter::kBlockSize;
    // At block - 4 the record just fits. At block - 3 the second value is split over two blocks,
    // at block - 2 it starts the next block, and at block - 1 the first value is split.
    for (size_t lead : {block - 4, block - 3, block - 2, block - 1})
    {
        SCOPED_TRACE(lead);
        const std::vector<uint8_t> bytes = WriteBinaryWith(
            [lead](StreamBinaryWriter& writer)
            {
                const std::vector<uint8_t> filler(lead, 0xAA);
                writer.WriteBytes(filler.data(), filler.size());
                // Four different bytes, so a swapped or misplaced one can't go unnoticed. Low byte
                // first, they are 02 01 04 03.
                StaticBatchInfo info{0x0102, 0x0304};
                StaticBatchInfo::TransferWrite(info, writer);
            });
        ASSERT_EQ(bytes.size(), lead + 4);
        EXPECT_EQ(bytes[lead], 0x02);
        EXPECT_EQ(bytes[lead + 1], 0x01);
        EXPECT_EQ(bytes[lead + 2], 0x04);
        EXPECT_EQ(bytes[lead + 3], 0x03);
    }
}

TEST_F(RendererTransferTest, PointerVisitorSeesTheMaterialsAndTheFourReferences)
{
    TestSceneRenderer& renderer = MakeUnusualRenderer();
    std::vector<InstanceID> seen;
    // Answers each ID with itself, so the visit records the references in order and leaves the
    // renderer's values as they are.
    struct Collect : GenerateIDFunctor
    {
        std::vector<InstanceID>* seen;
        int32_t GenerateInstanceID(int32_t id, FieldMetaFlags) override
        {
            seen->push_back(id);
            return id;
        }
    } collect;
    collect.seen = &seen;
    PPtrRemapTransfer remap(kIgnoreGameObjectField, false);
    remap.SetGenerateIDFunctor(&collect);
    renderer.DispatchTransferRemapPPtrs(remap);
    // The list is visited slot by slot, its empty one included, then the static batch root, the
    // probe anchor and the light-probe volume override, which is the order they are stored in.
    EXPECT_EQ(seen, (std::vector<InstanceID>{41, 0, 43, 51, 53, 55}));
}
} // namespace
