/*
 * Checks the serialized form of a shader render state and of its tag map, both as raw bytes and as
 * a type tree. Values go out through the binary writer and come back through two readers: the
 * plain one, which takes the bytes in the current field order, and the tree-driven one, which
 * matches stored fields against a description of the writer's layout. Two local structs write
 * under the real state's type name, so that other layouts reach the tree-driven reader. Many
 * targets are filled with odd values before a read, which shows whether a field was overwritten,
 * merged or left alone.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/SerializedShaderState.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
class SerializedShaderStateTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        // A function-local static is initialized once per process, so the converters are
        // registered on the first test only, while the base fixture's set-up runs for every test.
        // The comma expression gives the static a value to hold.
        static const bool converters = (RegisterDefaultSafeReadConverters(), true);
        (void)converters;
    }
};

// Writes the value with the binary writer and reads it back with both
// readers: the plain one and the type-converting one under its own tree.
template <class T> void RoundTrip(T& value, T& binaryRead, T& safeRead)
{
    // Callers may fill binaryRead and safeRead beforehand; neither is reset here, so what survives
    // a read is visible to the test.
    const std::vector<uint8_t> bytes = WriteBinary(value);
    ReadBinary(bytes, binaryRead);
    TypeTree tree;
    BuildTypeTree(value, tree);
    SafeReadValue(bytes, tree, safeRead);
}

void ExpectDefaultBlend(const SerializedShaderRTBlendState& blend)
{
    EXPECT_EQ(blend.srcBlend.val, 1.0f);
    EXPECT_EQ(blend.destBlend.val, 0.0f);
    EXPECT_EQ(blend.srcBlendAlpha.val, 1.0f);
    EXPECT_EQ(blend.destBlendAlpha.val, 0.0f);
    EXPECT_EQ(blend.blendOp.val, 0.0f);
    EXPECT_EQ(blend.blendOpAlpha.val, 0.0f);
    // 15 sets the four low bits of the mask, and an index of -1 below means the value is bound to
    // no property name.
    EXPECT_EQ(blend.colMask.val, 15.0f);
    EXPECT_EQ(blend.srcBlend.name.index, -1);
    EXPECT_EQ(blend.colMask.name.index, -1);
}

TEST_F(SerializedShaderStateTest, DefaultStateRoundTrips)
{
    SerializedShaderState state;
    const std::vector<uint8_t> bytes = WriteBinary(state);
    // Every unnamed value is written with the name "<noninit>".
    const std::string text(bytes.begin(), bytes.end());
    // The total of 86 comes from 7 single values (zClip to alphaToMask), 8 targets with 7 values
    // each, 3 stencil operation blocks with 4 each, 6 stencil mask, reference and fog values, and
    // 5 for the fog color: its four components and its own name.
    size_t noninit = 0;
    for (size_t at = text.find("<noninit>"); at != std::string::npos; at = text.find("<noninit>", at + 1))
        ++noninit;
    EXPECT_EQ(noninit, 7u + 8u * 7u + 3u * 4u + 6u + 5u);

    SerializedShaderState binaryRead;
    SerializedShaderState safeRead;
    // Non-default values go into the plain reader's target, so the default checks pass only if the
    // read really overwrites them. Target 5 also shows that later array elements are reached.
    binaryRead.fogMode = 3;
    binaryRead.rtBlend[5].colMask.val = 1;
    RoundTrip(state, binaryRead, safeRead);
    for (const SerializedShaderState* read : {&binaryRead, &safeRead})
    {
        for (const SerializedShaderRTBlendState& blend : read->rtBlend)
            ExpectDefaultBlend(blend);
        EXPECT_EQ(read->fogMode, -1);
        EXPECT_EQ(read->gpuProgramID, -1);
        EXPECT_EQ(read->zTest.name.index, -1);
        EXPECT_EQ(read->fogColor.name.index, -1);
        EXPECT_FALSE(read->rtSeparateBlend);
    }
}

TEST_F(SerializedShaderStateTest, NamedValuesKeepTheirProperty)
{
    SerializedShaderState state;
    state.m_Name = "FORWARD";
    state.zTest.name = FastPropertyName("_ZTest");
    // Only target 3 gets a name, so a reader that mixed up the targets would fail the check on the
    // same index below.
    state.rtBlend[3].srcBlend.name = FastPropertyName("_SrcBlend");
    state.fogColor.name = FastPropertyName("velto_FogColor");
    state.fogColor.y.val = 0.5f;
    state.m_LOD = 200;
    state.lighting = true;
    state.rtSeparateBlend = true;

    SerializedShaderState binaryRead;
    SerializedShaderState safeRead;
    RoundTrip(state, binaryRead, safeRead);
    for (const SerializedShaderState* read : {&binaryRead, &safeRead})
    {
        EXPECT_EQ(read->m_Name, "FORWARD");
        EXPECT_EQ(read->zTest.name, FastPropertyName("_ZTest"));
        EXPECT_EQ(read->rtBlend[3].srcBlend.name, FastPropertyName("_SrcBlend"));
        EXPECT_EQ(read->fogColor.name.index, state.fogColor.name.index);
        EXPECT_EQ(read->fogColor.y.val, 0.5f);
        EXPECT_EQ(read->m_LOD, 200);
        EXPECT_TRUE(read->lighting);
        EXPECT_TRUE(read->rtSeparateBlend);
    }
}

TEST_F(SerializedShaderStateTest, UnnamedValueIsTwentyBytes)
{
    SerializedShaderFloatValue value(1.0f);
    // The size is 4 bytes of float, 4 of text length, 9 characters and 3 of padding to the next
    // multiple of four: 20 in total.
    const std::vector<uint8_t> expected = ByteWriter().Put<float>(1.0f).Text("<noninit>").Bytes();
    ASSERT_EQ(expected.size(), 20u);
    // 1.0f is 0x3F800000 and is stored low byte first, so byte 0 is 0x00 and byte 3 is 0x3F. Byte
    // 4 is the low byte of the text length.
    EXPECT_EQ(expected[0], 0x00);
    EXPECT_EQ(expected[3], 0x3F);
    EXPECT_EQ(expected[4], 9);
    EXPECT_EQ(WriteBinary(value), expected);

    SerializedShaderFloatValue read;
    // The target starts with a real name, so the read has to turn "<noninit>" back into index -1
    // rather than skip the name.
    read.name = FastPropertyName("_Something");
    ReadBinary(expected, read);
    EXPECT_EQ(read.val, 1.0f);
    EXPECT_EQ(read.name.index, -1);
}

TEST_F(SerializedShaderStateTest, TypeTreeFollowsTheSerializedOrder)
{
    SerializedShaderState state;
    TypeTree tree;
    BuildTypeTree(state, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.Version(), 2);
    std::vector<std::string> names;
    std::vector<TypeTreeIterator> fields;
    // Only direct children are walked, so a nested blend state counts as one entry.
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
    {
        names.push_back(child.Name());
        fields.push_back(child);
    }
    // The plain reader has no names to go by, so this order is the storage format itself. Moving,
    // adding or removing a field in the state's transfer changes the bytes and has to show up
    // here.
    const std::vector<std::string> expected = {
        "m_Name",         "rtBlend0",       "rtBlend1",         "rtBlend2",         "rtBlend3",       "rtBlend4",       "rtBlend5",
        "rtBlend6",       "rtBlend7",       "rtSeparateBlend",  "zClip",            "zTest",          "zWrite",         "culling",
        "offsetFactor",   "offsetUnits",    "alphaToMask",      "stencilOp",        "stencilOpFront", "stencilOpBack",  "stencilReadMask",
        "stencilWriteMask", "stencilRef",   "fogStart",         "fogEnd",           "fogDensity",     "fogColor",       "fogMode",
        "gpuProgramID",   "m_Tags",         "m_LOD",            "lighting"};
    // This has to stop the test on a mismatch, because the checks below index into fields by fixed
    // positions up to 31.
    ASSERT_EQ(names, expected);
    EXPECT_STREQ(fields[1].Type(), "SerializedShaderRTBlendState");
    // Positions 9 and 31 are rtSeparateBlend and lighting, which are followed by alignment;
    // position 10 is zClip, which is not.
    EXPECT_NE(fields[9].MetaFlags() & kAlignBytesFlag, 0u);
    EXPECT_NE(fields[31].MetaFlags() & kAlignBytesFlag, 0u);
    EXPECT_EQ(fields[10].MetaFlags() & kAlignBytesFlag, 0u);
    EXPECT_STREQ(fields[29].Type(), "SerializedTagMap");
    EXPECT_STREQ(fields[29].FirstChild().Name(), "tags");
    EXPECT_STREQ(fields[29].FirstChild().Type(), "map");
}

// The older layout: one blend state directly in the record.
struct SerializedShaderStateVersion1
{
    core::string m_Name;
    // 5 and 7 differ from the current defaults of 1 and 15, so a value that was moved can be told
    // from one that was never read.
    SerializedShaderFloatValue srcBlend{5.0f};
    SerializedShaderFloatValue destBlend{0.0f};
    SerializedShaderFloatValue colMask{7.0f};
    SerializedShaderFloatValue zTest{4.0f};
    int32_t fogMode = 2;

    // The tree carries the real state's type name, so the stored record is taken for a
    // SerializedShaderState of another version.
    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(m_Name);
        TRANSFER(srcBlend);
        TRANSFER(destBlend);
        TRANSFER(colMask);
        TRANSFER(zTest);
        TRANSFER(fogMode);
    }
};

// The current layout with a stray state-level blend field.
struct SerializedShaderStateWithStrayBlend
{
    core::string m_Name;
    bool rtSeparateBlend = true;
    SerializedShaderFloatValue srcBlend{5.0f};

    static const char* GetTypeString() { return "SerializedShaderState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Same version as the current layout, so the srcBlend below must not be treated as a
        // version 1 blend state.
        transfer.SetVersion(2);
        TRANSFER(m_Name);
        TRANSFER(rtSeparateBlend);
        transfer.Align();
        TRANSFER(srcBlend);
    }
};

TEST_F(SerializedShaderStateTest, Version1BlendMovesToRenderTargetZero)
{
    SerializedShaderStateVersion1 old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    const std::vector<uint8_t> bytes = WriteBinary(old);

    SerializedShaderState state;
    // These presets are not part of the old record. They separate what the upgrade writes from
    // what it leaves alone.
    state.rtSeparateBlend = true;
    state.rtBlend[1].srcBlend.val = 3.0f;
    state.rtBlend[0].blendOp.val = 2.0f;
    state.m_Tags.tags[kTagRenderType] = GetShaderTagID("Opaque");
    SafeReadValue(bytes, tree, state);
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(state.rtBlend[0].colMask.val, 7.0f);
    EXPECT_EQ(state.rtBlend[0].blendOp.val, 2.0f); // not stored: kept
    EXPECT_EQ(state.rtBlend[1].srcBlend.val, 3.0f);
    // The old record has no such flag, yet the preset true is gone: the upgrade clears it, since a
    // single blend state applies to all targets.
    EXPECT_FALSE(state.rtSeparateBlend);
    EXPECT_EQ(state.zTest.val, 4.0f);
    EXPECT_EQ(state.fogMode, 2);
    EXPECT_EQ(state.m_Tags.tags.size(), 1u);
}

TEST_F(SerializedShaderStateTest, Version2IsReadWithoutConversion)
{
    SerializedShaderStateWithStrayBlend stored;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SerializedShaderState state;
    SafeReadValue(WriteBinary(stored), tree, state);
    EXPECT_TRUE(state.rtSeparateBlend);
    // The stored 5 is dropped because no field of that name exists at state level in version 2,
    // and target 0 keeps its default of 1.
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 1.0f);
}

TEST_F(SerializedShaderStateTest, TagMapRoundTripsAndMerges)
{
    SerializedTagMap tags;
    tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("FORWARDBASE");
    SerializedTagMap binaryRead;
    SerializedTagMap safeRead;
    // The plain target gets a key that is not stored and the other target a key that is. The first
    // must end with two entries, the second with one whose value is replaced.
    binaryRead.tags[kTagRenderType] = GetShaderTagID("Opaque");
    safeRead.tags[kTagLightMode] = kTagTrue;
    RoundTrip(tags, binaryRead, safeRead);
    EXPECT_EQ(binaryRead.tags.size(), 2u);
    // The names written as text resolve to the predefined ids again, so lookups by constant work
    // after a load.
    EXPECT_EQ(binaryRead.tags[kTagLightMode], kPassTypeTagIDs[kPassTypeForwardBase]);
    EXPECT_EQ(binaryRead.tags[kTagRenderType], GetShaderTagID("Opaque"));
    EXPECT_EQ(safeRead.tags.size(), 1u);
    EXPECT_EQ(safeRead.tags[kTagLightMode], kPassTypeTagIDs[kPassTypeForwardBase]);
}

TEST_F(SerializedShaderStateTest, TagPairsAreWrittenByNameInNameOrder)
{
    SerializedTagMap tags;
    tags.tags[0] = kTagTrue;
    tags.tags[kTagQueue] = GetShaderTagID("Geometry");
    tags.tags[kTagLightMode] = kPassTypeTagIDs[kPassTypeForwardBase];
    // No name is registered for id 5000, so its key is written as "<unknown tag>". That pair comes
    // before "LIGHTMODE" because '<' (0x3C) sorts before 'L' (0x4C); sorting by id would have put
    // it after the built-in tags.
    tags.tags[5000] = 0;
    const std::vector<uint8_t> expected = ByteWriter()
                                              .Put<int32_t>(4)
                                              .Text("")
                                              .Text("true")
                                              .Text("<unknown tag>")
                                              .Text("")
                                              .Text("LIGHTMODE")
                                              .Text("FORWARDBASE")
                                              .Text("QUEUE")
                                              .Text("Geometry")
                                              .Bytes();
    EXPECT_EQ(WriteBinary(tags), expected);

    SerializedTagMap read;
    ReadBinary(expected, read);
    EXPECT_EQ(read.tags[0], kTagTrue);
    // Looking up the lower-case spelling yields the id stored for "Geometry", so tag names match
    // regardless of case.
    EXPECT_EQ(read.tags[kTagQueue], GetShaderTagID("geometry"));
}
} // namespace
