/*
 * Turns SerializedSubProgram records into loaded programs and checks which are refused, what the
 * loaded ones hold and what is logged. A test builds a record with MakeVariant, sets up the device
 * caps or renderer where they matter, and passes the record to Load, which gives null for a
 * refusal. The caps and the renderer are global state read while loading, so they have to be set
 * before the call. Log captures show whether a refusal or a repair is silent, warned about, or
 * reported once per shader.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Tests/StoredShader.h"

namespace
{
using SubProgramTest = RuntimeShaderTest;

// Programs go back through DeleteSubProgram, where unique_ptr's default would use plain delete.
struct SubProgramDeleter
{
    void operator()(Prismal::SubProgram* subProgram) const { Prismal::DeleteSubProgram(subProgram); }
};
using SubProgramPtr = std::unique_ptr<Prismal::SubProgram, SubProgramDeleter>;

// The result owns the program, so one loaded just for a null comparison is freed at the end of
// that statement.
SubProgramPtr Load(const SerializedSubProgram& record, Shader* shader = nullptr, dynamic_array<int32_t>* names = nullptr)
{
    return SubProgramPtr(Prismal::SubProgram::Create(record, names, shader));
}

// Counts messages, not occurrences: a message holding the text twice still adds one. Matching a
// part of the message leaves its remaining wording open.
size_t CountContaining(const LogCapture& capture, const std::string& text)
{
    size_t count = 0;
    for (const std::string& message : capture.Messages())
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

TEST_F(SubProgramTest, TierAndRequirements)
{
    ShaderLogCapture capture;
    struct Case
    {
        int32_t storedTier;
        int32_t activeTier;
        bool loads;
    };
    // A stored tier of 1 loads on active tier 1 but not on 0 or 2, so the match is exact and not a
    // minimum. Tier 3 loads on both 0 and 2, while -1 loads on neither.
    const Case cases[] = {{3, 0, true}, {3, 2, true}, {1, 1, true}, {1, 0, false}, {1, 2, false}, {-1, 0, false}, {-1, 2, false}};
    for (const Case& c : cases)
    {
        GetGraphicsCaps().activeTier = c.activeTier;
        SerializedSubProgram record = MakeVariant(9);
        record.m_ShaderHardwareTier = c.storedTier;
        EXPECT_EQ(Load(record) != nullptr, c.loads) << c.storedTier << " on " << c.activeTier;
    }
    // Caps 0x5 have bits 0 and 2. A requirement of 0x4 is covered, but 0x6 also asks for bit 1,
    // and a single missing bit is enough to refuse the variant.
    GetGraphicsCaps().shaderCaps = 0x5;
    SerializedSubProgram record = MakeVariant(9);
    record.m_ShaderRequirements = 0x4;
    EXPECT_NE(Load(record), nullptr);
    record.m_ShaderRequirements = 0x6;
    EXPECT_EQ(Load(record), nullptr);
    // Variants refused for their tier or requirements are skipped without a message.
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(SubProgramTest, RecordsWithoutOrPastTheirBlob)
{
    Shader* shader = NewShader();
    shader->SetName("Blobless");
    SerializedSubProgram record = MakeVariant(0);
    {
        ShaderLogCapture capture;
        EXPECT_NE(Load(record, shader), nullptr) << "type 0 without a blob is decided by the support check";
        // The shader has no program data at all, so index 5 points past the end. The load still
        // succeeds, with the type taken from the record.
        record.m_BlobIndex = 5;
        record.m_GpuProgramType = 9;
        SubProgramPtr loaded = Load(record, shader);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetGpuProgramType(), 9);
        EXPECT_TRUE(capture.Messages().empty()) << "the null device says nothing about missing program data";
    }
    // With a real renderer the same missing entry still gives a program, but now with a warning
    // that names the shader and carries its instance id.
    UseRenderer(kGfxRendererOpenGLES3x, {5});
    record.m_GpuProgramType = 5;
    ShaderLogCapture capture;
    EXPECT_NE(Load(record, shader), nullptr);
    EXPECT_EQ(capture.Messages(kLogTypeWarning), (std::vector<std::string>{"Failed to find expected binary shader data in 'Blobless'."}));
    EXPECT_EQ(capture.Records()[0].instanceID, shader->GetInstanceID());
}

TEST_F(SubProgramTest, BlobEntryKeepsTheRecordsChannels)
{
    BinarySubProgramWriter entry;
    entry.Header(kBinarySubProgramMinVersion, 5).Word(1).String("ENTRY_KEYWORD");
    entry.Word(5).Bytes("hello", 5);
    entry.Word(0x100).Word(1).Int(1).Int(0);
    entry.Word(0).Word(0).Word(0xDEADBEEF);
    Shader* shader = NewShader();
    shader->SetName("Blobbed");
    // The table for one entry is 12 bytes, a count word and then an offset and a size, so the
    // entry starts at byte 12.
    const std::vector<uint8_t> data = ProgramDataOf({entry.Data()});
    shader->GetProgramData().assign(data.data(), data.data() + data.size());

    // Record and entry disagree here, which shows where each part comes from: type 5, the code and
    // ENTRY_KEYWORD are the entry's, while the channel mask 0x8 is the record's.
    SerializedSubProgram record = MakeVariant(0, {"RECORD_KEYWORD"});
    record.m_BlobIndex = 0;
    record.m_Channels.m_Channels.push_back({3, 5});
    record.m_Channels.m_SourceMap = 0x8;
    ShaderLogCapture capture;
    SubProgramPtr loaded = Load(record, shader);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetGpuProgramType(), 5);
    EXPECT_EQ(std::string(loaded->GetCode().begin(), loaded->GetCode().end()), "hello");
    EXPECT_TRUE(loaded->GetKeywords().IsEnabled(ShaderKeyword::Find("ENTRY_KEYWORD")));
    EXPECT_FALSE(loaded->GetKeywords().IsEnabled(ShaderKeyword::Find("RECORD_KEYWORD")));
    EXPECT_EQ(loaded->GetSourceChannelMask(), 0x8);
    EXPECT_TRUE(capture.Messages().empty());

    // Byte 15 is the fourth byte of the entry, the top one of its first word in little-endian
    // order. Clearing it makes the stored version fall below the minimum.
    shader->GetProgramData()[4 + 8 + 3] = 0; // an entry too old to read has type 0
    EXPECT_EQ(Load(record, shader), nullptr);
}

// In these cases a vertex input's location is its target minus the lowest target of the record. A
// lowest target under 13 is still accepted, with a warning.
TEST_F(SubProgramTest, OldVertexInputsAreRenumbered)
{
    struct Case
    {
        std::vector<ShaderBindChannel> channels;
        std::vector<int32_t> locations; // per source 0..n
        const char* warning;            // the one warning, or none
    };
    // In the first case 13, 14 and 20 become 0, 1 and 7. In the second the lowest is 5, so 5 and 6
    // become 0 and 1. In the last, INT32_MAX lies 4294967295 above INT32_MIN, a distance that does
    // not fit in 32 signed bits, so it has to be computed in a wider or unsigned type to end as
    // -1.
    const Case cases[] = {
        {{{0, 13}, {1, 14}, {2, 20}}, {0, 1, 7}, nullptr},
        {{{0, 5}, {1, 6}}, {0, 1},
         "Encountered vertex attr 5 (expecting minimum to be 13). Assuming old AssetBundle and renumbering shader input bindings."},
        // Sources from asset data outside the 14 channels bind nothing.
        {{{0, 13}, {20, 14}, {-5, 15}, {1, 16}}, {0, 3}, nullptr},
        // Targets from asset data as far apart as they come: a location past
        // the 16 binds nothing, however wide the distance.
        {{{0, INT32_MIN}, {1, INT32_MAX}, {2, INT32_MIN + 3}}, {0, -1, 3},
         "Encountered vertex attr -2147483648 (expecting minimum to be 13). Assuming old AssetBundle and renumbering shader input bindings."},
    };
    for (const Case& c : cases)
    {
        ShaderLogCapture capture;
        SerializedSubProgram record = MakeVariant(24);
        for (const ShaderBindChannel& channel : c.channels)
            record.m_Channels.m_Channels.push_back(channel);
        SubProgramPtr loaded = Load(record);
        ASSERT_NE(loaded, nullptr);
        for (size_t source = 0; source < c.locations.size(); ++source)
            EXPECT_EQ(loaded->GetVertexInputLocations()[source], c.locations[source]) << source;
        // Sources the case does not list must read -1, meaning nothing is bound there.
        for (size_t source = c.locations.size(); source < kGpuProgramVertexInputCount; ++source)
            EXPECT_EQ(loaded->GetVertexInputLocations()[source], -1) << source;
        ASSERT_EQ(capture.Messages(kLogTypeWarning).size(), c.warning != nullptr ? 1u : 0u);
        if (c.warning != nullptr)
            EXPECT_EQ(capture.Messages(kLogTypeWarning)[0], c.warning);
    }
}

TEST_F(SubProgramTest, ConstantBuffers)
{
    SerializedSubProgram record = MakeVariant(24);
    // A parameter joins the constant buffer added last, so _InPlain has to follow Plain directly.
    // The 20 bytes load as 32, the next multiple of 16.
    record.AddConstantBuffer("Plain", 20);
    record.AddVectorParam("_InPlain", 0, 0, 0, 4);
    record.AddConstantBuffer("VeltoStereoEyeIndex", 20);
    record.AddConstantBuffer("VeltoInstancingProps", 64);
    record.AddConstantBuffer("VeltoStereoGlobals", 1088);
    record.AddConstantBufferBinding("Plain", 3);

    struct Case
    {
        GfxDeviceRenderer renderer;
        int32_t stereoEyeKind;
        int32_t globalsKind;
        size_t warnings;
    };
    // On Metal the stereo eye buffer, rounded from 20 to 32 bytes, misses its expected 16, so it
    // stays plain and is warned about, while the globals buffer is recognised. The other two
    // renderers treat both as plain and say nothing. The instancing buffer keeps its own kind on
    // all three.
    const Case cases[] = {{kGfxRendererMetal, kGpuConstantBufferPlain, kGpuConstantBufferWellKnown, 1},
                          {kGfxRendererOpenGLES20, kGpuConstantBufferPlain, kGpuConstantBufferPlain, 0},
                          {kGfxRendererNull, kGpuConstantBufferPlain, kGpuConstantBufferPlain, 0}};
    for (const Case& c : cases)
    {
        record.m_GpuProgramType = c.renderer == kGfxRendererOpenGLES20 ? 2 : 24;
        UseRenderer(c.renderer, {2});
        ShaderLogCapture capture;
        SubProgramPtr loaded = Load(record);
        ASSERT_NE(loaded, nullptr) << c.renderer;
        const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = loaded->GetParameters().GetConstantBuffers();
        ASSERT_EQ(buffers.size(), 4u);
        EXPECT_EQ(buffers[0].size, 32);
        EXPECT_EQ(buffers[0].bindIndex, 3);
        EXPECT_EQ(buffers[0].values.size(), 1u);
        EXPECT_EQ(buffers[1].bindIndex, -1);
        EXPECT_EQ(buffers[1].kind, c.stereoEyeKind);
        EXPECT_EQ(buffers[2].kind, kGpuConstantBufferInstancing);
        EXPECT_EQ(buffers[3].kind, c.globalsKind);
        ASSERT_EQ(capture.Messages(kLogTypeWarning).size(), c.warnings) << c.renderer;
        if (c.warnings != 0)
        {
            EXPECT_EQ(capture.Messages(kLogTypeWarning)[0], "Expected size of VeltoStereoEyeIndex constant buffer is 16, but found 32 in shader "
                                                            "'<unknown shader>'. Stereo rendering may not work.");
        }
    }
}

TEST_F(SubProgramTest, StructuresJoinTheirConstantBuffer)
{
    SerializedSubProgram record = MakeVariant(9);
    record.AddConstantBuffer("Instanced", 256);
    // Four elements of 64 bytes fill the 256-byte buffer. The two parameters that follow become
    // members of the structure.
    record.AddStructParam("Item", 0, 4, 64);
    record.AddVectorParam("Item.color", 0, 0, 0, 4);
    record.AddMatrixParam("Item.world", 16, 0, 0, 3);
    dynamic_array<int32_t> names;
    SubProgramPtr loaded = Load(record, nullptr, &names);
    ASSERT_NE(loaded, nullptr);
    const GpuProgramParameters::StructParameter& item = loaded->GetParameters().GetConstantBuffers()[0].structs[0];
    EXPECT_EQ(item.nameID, FastPropertyName("Item").index);
    EXPECT_EQ(item.elementSize, 64);
    EXPECT_EQ(item.arraySize, 4);
    ASSERT_EQ(item.members.size(), 2u);
    EXPECT_EQ(item.members[1].rowCount, 3);
    // The record gives a row count of 3 for the matrix; the column count comes out as 4.
    EXPECT_EQ(item.members[1].columnCount, 4);
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(SubProgramTest, TextureAndRandomWriteLimitsAreSaidOncePerShader)
{
    GetGraphicsCaps().maxTexUnits = 2;
    Shader* shader = NewShader();
    shader->SetName("ManyTextures");
    SerializedSubProgram record = MakeVariant(9);
    record.AddTextureParam("_A", 0, 0, false, 2);
    record.AddTextureParam("_B", 1, 1, false, 2);
    ShaderLogCapture capture;
    EXPECT_NE(Load(record, shader), nullptr);
    // The record keeps its first two textures, so this third one takes it from exactly at the
    // limit of 2 to one past it.
    record.AddTextureParam("_C", 2, 2, false, 2);
    EXPECT_EQ(Load(record, shader), nullptr);
    EXPECT_EQ(Load(record, shader), nullptr);
    EXPECT_EQ(CountContaining(capture, "Shader 'ManyTextures' uses 3 texture parameters, more than the 2 supported by the current graphics device."),
              1u);

    // The random write limit is reported separately: the texture message already logged for this
    // shader does not hold this one back. The new record has no textures, so it cannot fail on the
    // earlier limit.
    GetGraphicsCaps().maxRandomWriteTargets = 0;
    SerializedSubProgram writer = MakeVariant(9);
    writer.AddUAVParam("_Out", 0, 1);
    EXPECT_EQ(Load(writer, shader), nullptr);
    EXPECT_EQ(CountContaining(capture, "Shader 'ManyTextures' uses 1 random write textures, more than the 0 supported"), 1u);
}

TEST_F(SubProgramTest, ParameterCountsBeyondSixteenBitsAreRefused)
{
    Shader* shader = NewShader();
    shader->SetName("Hostile");
    ShaderLogCapture capture;
    // 0x10000 is 65536, one more than sixteen bits can hold, and -1 checks the negative side. The
    // largest accepted size, 0xFFFF, is loaded further down.
    for (const int32_t arraySize : {-1, 0x10000})
    {
        SerializedSubProgram record = MakeVariant(9);
        record.AddVectorParam("_Huge", 0, arraySize, 0, 4);
        EXPECT_EQ(Load(record, shader), nullptr) << arraySize;
    }
    SerializedSubProgram longList = MakeVariant(9);
    // The limit covers the length of a parameter list as well as the array size of one parameter.
    longList.m_VectorParams.resize(0x10000);
    EXPECT_EQ(Load(longList, shader), nullptr);
    SerializedSubProgram fits = MakeVariant(9);
    fits.AddVectorParam("_Fits", 0, 0xFFFF, 0, 4);
    EXPECT_NE(Load(fits, shader), nullptr);
    // Three records were refused by now, yet the shader reports it once.
    EXPECT_EQ(CountContaining(capture, "Shader 'Hostile' has a variant whose parameter array sizes or counts exceed 65535"), 1u);

    // Within the limits one by one, too much for one draw together.
    SerializedSubProgram heavy = MakeVariant(9);
    // One array of 65535 four-by-four float matrices takes 4194240 bytes, so the five together ask
    // for 20971200.
    for (int i = 0; i < 5; ++i)
        heavy.AddMatrixParam(core::string(("_Heavy" + std::to_string(i)).c_str()), 0, 0xFFFF, 0, 4);
    EXPECT_EQ(Load(heavy, shader), nullptr);
    EXPECT_EQ(CountContaining(capture, "Shader 'Hostile' has a variant whose values take"), 1u);
}

TEST_F(SubProgramTest, SamplersAndBuffers)
{
    SerializedSubProgram record = MakeVariant(9);
    record.AddSamplerParam(0xABCD, 2);
    record.AddBufferParam("_Data", 4);
    SubProgramPtr loaded = Load(record);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetParameters().GetSamplers().size(), 1u);
    EXPECT_EQ(loaded->GetParameters().GetSamplers()[0].bindPoint, 2);
    EXPECT_EQ(loaded->GetParameters().GetSamplers()[0].sampler, 0xABCDu);
    ASSERT_EQ(loaded->GetParameters().GetBuffers().size(), 1u);
    // The record names no second index for the buffer, which reads as -1.
    EXPECT_EQ(loaded->GetParameters().GetBuffers()[0].secondIndex, -1);
}
} // namespace
