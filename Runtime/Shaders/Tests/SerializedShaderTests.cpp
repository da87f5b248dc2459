/*
 * Checks the serialized form of a whole shader and the steps that turn a stored platform blob into
 * program data. Helpers build a small parsed form with two passes, which the tests write, read
 * through the plain and the tree-driven reader, and write again to compare bytes. Writing a pass
 * also rebuilds its name table, and names inside sub-programs are stored as indices into that
 * table. The remaining tests pick the platform entry for the active graphics device, unpack LZ4
 * blocks and look up entries in the unpacked data, including sizes and offsets that do not fit.
 */
#include <lz4.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Archive/Decompressor.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

namespace
{
using SerializedShaderTest = ShaderAssetTest;

// A pass with one vertex sub-program that uses names and keywords.
SerializedPass MakeNamedPass()
{
    SerializedPass pass;
    // Only slots whose bit is set here contribute names to the table when the pass is written.
    pass.m_ProgramMask = 1u << kShaderSlotVertex;
    pass.m_State.m_Name = "FORWARD";
    SerializedSubProgram& sub = pass.m_Programs[kShaderSlotVertex].m_SubPrograms.emplace_back();
    sub.m_BlobIndex = 3;
    sub.m_Channels.Bind(0, 0);
    // Parameters added before a constant buffer go to the sub-program itself, while those added
    // after AddConstantBuffer go into that buffer. The order of these calls therefore gives two
    // different "_Color" parameters, one loose and one inside "CB".
    sub.AddVectorParam("_Color", 0, 0, 0, 4);
    sub.AddMatrixParam("velto_MatrixVP", 16, 0, 0, 4);
    sub.AddTextureParam("_MainTex", 0, 0, false, 2);
    sub.AddConstantBuffer("CB", 80);
    sub.AddVectorParam("_Color", 64, 0, 0, 4);
    sub.AddConstantBufferBinding("CB", 0);
    sub.m_KeywordSet.Enable(ShaderKeyword::Find("FOG_LINEAR"));
    return pass;
}

SerializedShader MakeFullParsedForm()
{
    SerializedShader form;
    form.m_Name = "Unlit/Color";
    form.m_FallbackName = "Diffuse";
    SerializedProperty& color = form.m_Props.emplace_back();
    color.m_Name = "_Color";
    color.m_Description = "Main Color";
    color.m_Attributes.push_back(core::string("HDR"));
    color.m_DefValue[0] = 1;
    color.m_DefValue[3] = 1;
    // Appending can move the elements, so the color reference must not be used from here on. The
    // same holds for any reference to an element of a growing array in this function.
    SerializedProperty& texture = form.m_Props.emplace_back();
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    texture.m_DefTexture.m_DefaultName = "white";
    texture.m_DefTexture.m_TexDim = 2;
    SerializedSubShader& subShader = form.m_SubShaders.emplace_back();
    subShader.m_LOD = 100;
    subShader.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID("Opaque");
    subShader.m_Passes.push_back(MakeNamedPass());
    // The second pass has another type and gets no sub-programs, so the round trip covers both
    // kinds of pass.
    SerializedPass& grab = subShader.m_Passes.emplace_back();
    grab.m_Type = kSerializedPassGrab;
    grab.m_Name = "_GrabTexture";
    form.m_Dependencies.push_back(SerializedShaderDependency{core::string("BaseMap"), core::string("Standard")});
    form.m_DisableNoSubshadersMessage = true;
    return form;
}

TEST_F(SerializedShaderTest, FullParsedFormWritesReadsAndWritesTheSameBytes)
{
    SerializedShader form = MakeFullParsedForm();
    const std::vector<uint8_t> bytes = WriteBinary(form);
    SerializedShader read;
    ReadBinary(bytes, read);
    // Equal bytes after a second write show that nothing stored was lost, without comparing every
    // field. The checks below cover what bytes alone cannot show, such as names resolved from
    // indices.
    EXPECT_EQ(WriteBinary(read), bytes);

    const SerializedPass& pass = read.m_SubShaders[0].m_Passes[0];
    const SerializedSubProgram& sub = pass.m_Programs[kShaderSlotVertex].m_SubPrograms[0];
    EXPECT_EQ(std::string_view(sub.m_VectorParams[0].m_Name), "_Color");
    EXPECT_EQ(std::string_view(sub.m_ConstantBuffers[0].m_VectorParams[0].m_Name), "_Color");
    // A name used twice is entered once, so both parameters share one index.
    EXPECT_EQ(sub.m_ConstantBuffers[0].m_VectorParams[0].m_NameIndex, sub.m_VectorParams[0].m_NameIndex);
    EXPECT_EQ(std::string_view(sub.m_ConstantBufferBindings[0].m_Name), "CB");
    EXPECT_TRUE(sub.m_KeywordSet.IsEnabled(ShaderKeyword::Find("FOG_LINEAR")));
    EXPECT_EQ(sub.m_KeywordSet.Count(), 1);
    // Names in the stored order: values, matrices, textures, buffers, then
    // bindings (already known) and the keyword.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"CB", 3}, {"FOG_LINEAR", 4}, {"_Color", 0}, {"_MainTex", 2}, {"velto_MatrixVP", 1}};
    // Indices follow first use: "_Color" 0, "velto_MatrixVP" 1, "_MainTex" 2, "CB" 3, "FOG_LINEAR"
    // 4. Iteration follows the names instead, with capitals before '_' (0x5F) and '_' before
    // lower-case letters.
    std::vector<std::pair<std::string, int32_t>> table;
    for (const auto& [name, index] : pass.m_NameIndices)
        table.emplace_back(std::string(std::string_view(name)), index);
    EXPECT_EQ(table, expected);

    TypeTree tree;
    BuildTypeTree(form, tree);
    SerializedShader safeRead;
    SafeReadValue(bytes, tree, safeRead);
    EXPECT_EQ(WriteBinary(safeRead), bytes);
}

TEST_F(SerializedShaderTest, ArraysReadEndWithCapacityEqualToTheirCount)
{
    SerializedShader form = MakeFullParsedForm();
    const std::vector<uint8_t> bytes = WriteBinary(form);
    // A record read over one that held more keeps no slack either.
    SerializedShader read = form;
    // The target now holds more properties than are stored and spare room for passes, so both must
    // shrink to the stored count of 2.
    read.m_Props.resize(5);
    read.m_SubShaders[0].m_Passes.reserve(9);
    ReadBinary(bytes, read);
    TypeTree tree;
    BuildTypeTree(form, tree);
    SerializedShader safeRead;
    SafeReadValue(bytes, tree, safeRead);
    for (const SerializedShader* shader : {&read, &safeRead})
    {
        EXPECT_EQ(shader->m_Props.capacity(), 2u);
        EXPECT_EQ(shader->m_Props[0].m_Attributes.capacity(), 1u);
        EXPECT_EQ(shader->m_SubShaders.capacity(), 1u);
        EXPECT_EQ(shader->m_Dependencies.capacity(), 1u);
        EXPECT_EQ(shader->m_SubShaders[0].m_Passes.capacity(), 2u);
        const SerializedSubProgram& sub = shader->m_SubShaders[0].m_Passes[0].m_Programs[kShaderSlotVertex].m_SubPrograms[0];
        EXPECT_EQ(shader->m_SubShaders[0].m_Passes[0].m_Programs[kShaderSlotVertex].m_SubPrograms.capacity(), 1u);
        // The room a new sub-program reserves goes too.
        EXPECT_EQ(sub.m_VectorParams.capacity(), 1u);
        EXPECT_EQ(sub.m_MatrixParams.capacity(), 1u);
        EXPECT_EQ(sub.m_TextureParams.capacity(), 1u);
        // No such parameter was added, so an empty array must hold no room at all.
        EXPECT_EQ(sub.m_UAVParams.capacity(), 0u);
        EXPECT_EQ(sub.m_ConstantBuffers.capacity(), 1u);
        EXPECT_EQ(sub.m_ConstantBuffers[0].m_VectorParams.capacity(), 1u);
    }
}

TEST_F(SerializedShaderTest, PassWithoutProgramsWritesAnEmptyNameTable)
{
    SerializedPass pass = MakeNamedPass();
    // The sub-program and its names stay in the pass, but with no slot bit set they must not reach
    // the name table.
    pass.m_ProgramMask = 0;
    // This leftover entry shows that the table is rebuilt on each write and not carried over.
    pass.m_NameIndices[core::string("stale")] = 7;
    const std::vector<uint8_t> bytes = WriteBinary(pass);
    // Writing changes the pass itself, which is why WriteBinary needs a modifiable object.
    EXPECT_TRUE(pass.m_NameIndices.empty());
    ASSERT_GE(bytes.size(), 4u);
    // The name table is the first field of a pass, so the first four bytes are its entry count.
    // OR-ing them gives 0 only if all four are 0.
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
}

// A pass as stored before procedural instancing, with a name table that may
// repeat a name.
struct OlderPass
{
    // A multimap allows the repeated keys that the real pass's table would merge, so such a table
    // can be put into the stored bytes.
    std::multimap<core::string, int32_t> m_NameIndices;
    SerializedPass pass;
    static const char* GetTypeString() { return "SerializedPass"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_NameIndices);
        // The fields live in the nested pass but are transferred one by one under their own names.
        // Transferring the pass as a whole would add a nesting level and use the current layout.
        transfer.Transfer(pass.m_Type, "m_Type");
        transfer.Transfer(pass.m_State, "m_State");
        transfer.Transfer(pass.m_ProgramMask, "m_ProgramMask");
        transfer.Transfer(pass.m_Programs[1], "progVertex");
        transfer.Transfer(pass.m_Programs[2], "progFragment");
        transfer.Transfer(pass.m_Programs[3], "progGeometry");
        transfer.Transfer(pass.m_Programs[4], "progHull");
        transfer.Transfer(pass.m_Programs[5], "progDomain");
        // No procedural instancing flag follows this one. The tree shows its absence to the
        // reader, which can then tell an older pass from a current one.
        transfer.Transfer(pass.m_HasInstancingVariant, "m_HasInstancingVariant");
        transfer.Align();
        transfer.Transfer(pass.m_UseName, "m_UseName");
        transfer.Transfer(pass.m_Name, "m_Name");
        transfer.Transfer(pass.m_TextureName, "m_TextureName");
        transfer.Transfer(pass.m_Tags, "m_Tags");
    }
};

TEST_F(SerializedShaderTest, OlderPassesMoveTheirChannelSources)
{
    OlderPass old;
    old.pass.m_ProgramMask = 1u << kShaderSlotFragment;
    SerializedSubProgram& sub = old.pass.m_Programs[kShaderSlotFragment].m_SubPrograms.emplace_back();
    // 0x8F has bits 0 to 3 and bit 7 set, which are the five sources given to the channels below.
    sub.m_Channels.m_SourceMap = 0x8F;
    for (int32_t source : {0, 1, 2, 3, 7})
        sub.m_Channels.m_Channels.push_back(ShaderBindChannel{source, source + 10});
    sub.m_VectorParams.emplace_back().m_NameIndex = 1;
    // Equal keys in a multimap keep their insertion order, so index 1 is stored before index 2 for
    // "_First". The reader has to keep the first one.
    old.m_NameIndices.emplace(core::string("_First"), 1);
    old.m_NameIndices.emplace(core::string("_First"), 2);
    old.m_NameIndices.emplace(core::string("_Other"), 5);
    const std::vector<uint8_t> bytes = WriteBinary(old);
    TypeTree tree;
    BuildTypeTree(old, tree);

    SerializedPass read;
    SafeReadValue(bytes, tree, read);
    const SerializedSubProgram& upgraded = read.m_Programs[kShaderSlotFragment].m_SubPrograms.at(0);
    EXPECT_EQ(upgraded.m_Channels.m_SourceMap, 0x113);
    std::vector<int32_t> sources;
    for (const ShaderBindChannel& channel : upgraded.m_Channels.m_Channels)
        sources.push_back(channel.source);
    // The channels stay in their stored order and only the source numbers change: 0 and 1 stay, 2
    // becomes 3, 3 becomes 4 and 7 becomes 2.
    EXPECT_EQ(sources, (std::vector<int32_t>{0, 1, 3, 4, 2}));
    EXPECT_EQ(read.m_NameIndices.at(core::string("_First")), 1);
    // The parameter was stored with index 1 only; its name is looked up in the table after
    // reading.
    EXPECT_EQ(std::string_view(upgraded.m_VectorParams.at(0).m_Name), "_First");

    // The binary read never upgrades and keeps the first index of a name too.
    SerializedPass current;
    current.m_Programs[kShaderSlotFragment] = old.pass.m_Programs[kShaderSlotFragment];
    current.m_HasProceduralInstancingVariant = true;
    // A mask of 0 leaves the name table empty, but the sub-program is still written, so its source
    // map can be checked after the read.
    current.m_ProgramMask = 0;
    std::vector<uint8_t> currentBytes = WriteBinary(current);
    SerializedPass plain;
    ReadBinary(currentBytes, plain);
    // The plain reader has no stored layout to compare with, so it takes the old source numbers as
    // they are.
    EXPECT_EQ(plain.m_Programs[kShaderSlotFragment].m_SubPrograms.at(0).m_Channels.m_SourceMap, 0x8F);
    OlderPass repeated;
    repeated.m_NameIndices = old.m_NameIndices;
    std::vector<uint8_t> repeatedBytes = WriteBinary(repeated);
    SerializedPass firstWins;
    ReadBinary(repeatedBytes, firstWins);
    // Only the name table is checked, because it comes first in both layouts and is read before
    // they differ.
    EXPECT_EQ(firstWins.m_NameIndices.at(core::string("_First")), 1);
}

TEST_F(SerializedShaderTest, PlatformChoice)
{
    RecordingGfxDevice device;
    dynamic_array<uint32_t> platforms(kMemTempAlloc);
    {
        ShaderLogCapture log;
        // An empty list yields index 0 without a message, so callers must check for an empty list
        // themselves before using the index.
        EXPECT_EQ(GetShaderPlatformBlobIndex(platforms), 0u);
        // With 14 at index 0 and 9 at index 1, Metal must give 0 and OpenGL ES 3 must give 1. The
        // result is a position in this list, not a platform number.
        platforms.push_back(14);
        platforms.push_back(9);
        SetBackendGfxDevice(&device);
        device.SetRenderer(kGfxRendererMetal);
        EXPECT_EQ(GetShaderPlatformBlobIndex(platforms), 0u);
        device.SetRenderer(kGfxRendererOpenGLES3x);
        EXPECT_EQ(GetShaderPlatformBlobIndex(platforms), 1u);
        device.SetRenderer(kGfxRendererNull);
        // The null renderer also gets entry 0, but silently, unlike a real renderer whose platform
        // is absent.
        EXPECT_EQ(GetShaderPlatformBlobIndex(platforms), 0u);
        EXPECT_EQ(log.Count(), 0u);
    }
    ShaderLogCapture log;
    platforms.clear();
    // Metal needs platform 14 and the list now holds only 5, so the choice falls back to index 0
    // and logs one message.
    platforms.push_back(5);
    device.SetRenderer(kGfxRendererMetal);
    EXPECT_EQ(GetShaderPlatformBlobIndex(platforms), 0u);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Desired shader compiler platform 14 is not available in shader blob"}));
    // The device is a local object, so the global pointer to it has to be cleared before the test
    // returns.
    SetBackendGfxDevice(nullptr);
    // The array index is the renderer number. Several renderers may share a platform: 2 and 18
    // both map to 4.
    const int32_t expected[24] = {21, 21, 4, 21, 21, 21, 21, 21, 5, 21, 21, 9, 21, 11, 12, 21, 14, 15, 4, 21, 21, 18, 19, 20};
    for (int32_t renderer = 0; renderer < 24; ++renderer)
        EXPECT_EQ(GetShaderCompilerPlatform(renderer), expected[renderer]) << renderer;
}

dynamic_array<uint8_t> Compress(const std::vector<uint8_t>& data)
{
    // LZ4_compressBound gives the worst-case size, so the output cannot run out of room. The array
    // is cut to the real size afterwards, because tests take the block's length from it.
    dynamic_array<uint8_t> out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(data.size()))), kMemTempAlloc);
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()),
                                          static_cast<int>(data.size()), static_cast<int>(out.size()));
    out.resize_uninitialized(static_cast<size_t>(size));
    return out;
}

TEST_F(SerializedShaderTest, UnpackOnlyWhatTheBlobHolds)
{
    // One entry in the layout that GetProgramDataEntry reads: a count of 1, then offset 12 and
    // length 4, then the four bytes of "code" at offset 12.
    const std::vector<uint8_t> program = {1, 0, 0, 0, 12, 0, 0, 0, 4, 0, 0, 0, 'c', 'o', 'd', 'e'};
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    // A filler byte puts the block at offset 1, so code that ignored the offset would start on the
    // wrong byte.
    blob.push_back(0xEE);
    const dynamic_array<uint8_t> packed = Compress(program);
    for (uint8_t byte : packed)
        blob.push_back(byte);
    IDecompressor* lz4 = CreateDecompressor(3, kMemTempAlloc);
    const uint32_t packedSize = static_cast<uint32_t>(packed.size());
    const uint32_t size = static_cast<uint32_t>(program.size());

    dynamic_array<uint8_t> data(kMemDynamicArray);
    // The marker byte shows whether a call touched the output.
    data.push_back(42);
    {
        ShaderLogCapture log;
        // A decompressed size of 0, a compressed size of 0 and an offset equal to the blob's size
        // all mean there is nothing to unpack. Such calls return without a message and leave the
        // output as it was.
        UnpackShaderPlatformBlob(*lz4, blob, data, 0, packedSize, 1, "S");
        UnpackShaderPlatformBlob(*lz4, blob, data, size, 0, 1, "S");
        UnpackShaderPlatformBlob(*lz4, blob, data, size, packedSize, static_cast<uint32_t>(blob.size()), "S");
        EXPECT_EQ(data.size(), 1u);
        EXPECT_EQ(log.Count(), 0u);
        UnpackShaderPlatformBlob(*lz4, blob, data, size, packedSize, 1, "S");
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), program);
        EXPECT_EQ(log.Count(), 0u);
    }
    // Hostile blocks: past the blob's end (also by wrapping), shorter or
    // longer than declared, or not LZ4 at all.
    struct Hostile
    {
        uint32_t decompressed, compressed, offset;
    };
    // The blob is packedSize + 1 bytes long, so the first case ends one byte too far. In the
    // second, offset 1 plus 0xFFFFFFFF wraps to 0 in 32 bits and would pass a plain sum check. The
    // next two declare 5 bytes too many and 1 too few, the fifth starts on the filler byte, and
    // the last declares almost 4 GiB.
    const Hostile cases[] = {{size, packedSize + 1, 1}, {size, 0xFFFFFFFFu, 1}, {size + 5, packedSize, 1}, {size - 1, packedSize, 1},
                             {size, packedSize, 0}, {0xFFFFFFF0u, packedSize, 1}};
    for (const Hostile& c : cases)
    {
        ShaderLogCapture log;
        // The output is filled again before each case, so an empty array afterwards means the
        // failed call cleared it and no old program can be mistaken for the result.
        data.assign(program.data(), program.data() + program.size());
        UnpackShaderPlatformBlob(*lz4, blob, data, c.decompressed, c.compressed, c.offset, "Hostile/Shader");
        EXPECT_TRUE(data.empty());
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("Hostile/Shader"));
    }
    // The decompressor is released with the same memory label it was created with.
    DestroyDecompressor(lz4, kMemTempAlloc);
}

TEST_F(SerializedShaderTest, ProgramDataEntriesMustLieInsideTheData)
{
    BinarySubProgramWriter data;
    // Two entries: offset 20 with length 4, and offset 24 with length 0. The count and two pairs
    // take 5 words, so the data starts at byte 20 and ends at byte 24.
    data.Word(2).Word(20).Word(4).Word(24).Word(0).Word(0xAABBCCDD);
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    dynamic_array<uint8_t> programData(kMemDynamicArray);
    EXPECT_FALSE(GetProgramDataEntry(programData, 0, bytes, size));
    programData.assign(data.Data().data(), data.Data().data() + data.Data().size());
    ASSERT_TRUE(GetProgramDataEntry(programData, 0, bytes, size));
    // The result points into programData and is not a copy, so it is valid only until that array
    // is changed.
    EXPECT_EQ(bytes, programData.data() + 20);
    EXPECT_EQ(size, 4u);
    ASSERT_TRUE(GetProgramDataEntry(programData, 1, bytes, size));
    // Entry 1 starts exactly at the end of the data, which is allowed because its length is 0.
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(GetProgramDataEntry(programData, 2, bytes, size));

    // A count whose table does not fit, an entry past the end, and offsets
    // that wrap in 32 bits.
    for (const std::vector<uint32_t>& words : {std::vector<uint32_t>{0x20000000u, 12, 4}, std::vector<uint32_t>{1, 12, 5},
                                               std::vector<uint32_t>{1, 0xFFFFFFFFu, 2}, std::vector<uint32_t>{1, 8, 0xFFFFFFFCu}})
    {
        // In 32 bits, 0x20000000 entries of 8 bytes wrap to 0. The other cases describe one entry:
        // 12 + 5 is 17, one past the 16 bytes present, while 0xFFFFFFFF + 2 wraps to 1 and 8 +
        // 0xFFFFFFFC wraps to 4.
        BinarySubProgramWriter hostile;
        for (uint32_t word : words)
            hostile.Word(word);
        // A fourth word brings the data to 16 bytes, so a single-entry table fits and the lookup
        // has to fail on the entry itself.
        hostile.Word(0);
        programData.assign(hostile.Data().data(), hostile.Data().data() + hostile.Data().size());
        EXPECT_FALSE(GetProgramDataEntry(programData, 0, bytes, size)) << words[0] << " " << words[1] << " " << words[2];
    }
}
} // namespace
