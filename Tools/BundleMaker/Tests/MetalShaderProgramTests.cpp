/*
 * Checks the translation of ES 3.00 shader text to Metal source at two levels. Most tests call
 * MakeMetalStageProgram for one stage with a keyword list, then look at the returned offsets,
 * texture indices and source text, or at the error when it refuses. The last test builds every
 * built-in shader as an asset, takes its Metal block apart entry by entry, compares each entry
 * with the shader's own record and compiles its source. The source checks look for exact pieces of
 * text, so a change in the spacing of the emitted code fails them even when its meaning stays the
 * same.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Host/Metal/Metal.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Tools/BundleMaker/Kinds/MetalShaderSource.h"
#include "Tools/BundleMaker/Kinds/ShaderAssetBuilder.h"
#include "Tools/BundleMaker/Kinds/ShaderSources.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The Metal programs (platform 14) the data maker makes from its ES 3.00
// texts: the declarations and the recorded parameters of one variant, every
// shipped variant through the memory-backed device's compiler, the entries
// as the player reads them, and the texts the translation refuses.
namespace
{
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Returns a pointer into the program's own list, good only while that program lives and its values
// are not changed. Null means the name is not declared, which one check below expects.
const MetalStageValue* FindValue(const MetalStageProgram& program, const std::string& name)
{
    for (const MetalStageValue& value : program.values)
        if (value.name == name)
            return &value;
    return nullptr;
}

TEST(MetalShaderProgramTest, TheShadowedStandardVariantDeclaresItsValuesAtMetalOffsetsAndItsTexturesInOrder)
{
    const ShaderSourceText* text = FindShaderSourceText("Standard.es300.glsl");
    ASSERT_NE(text, nullptr);
    std::string error;
    MetalStageProgram vertex, fragment;
    // One text holds both stages. The stage name selects its "#ifdef" block just as a keyword
    // does, so the same text is translated twice with the same keywords.
    ASSERT_TRUE(MakeMetalStageProgram(text->text, "VERTEX", {"DIRECTIONAL", "SHADOWS_DEPTH"}, vertex, error)) << error;
    ASSERT_TRUE(MakeMetalStageProgram(text->text, "FRAGMENT", {"DIRECTIONAL", "SHADOWS_DEPTH"}, fragment, error)) << error;

    // Four matrices and a vector: 64-byte matrices, the vector at 192, the
    // shadow matrix (16-aligned) after it.
    struct Case
    {
        const MetalStageProgram* program;
        const char* name;
        int32_t offset;
        bool isMatrix;
        int32_t columns;
    };
    const Case cases[] = {
        {&vertex, "velto_ObjectToWorld", 0, true, 4},
        {&vertex, "velto_WorldToObject", 64, true, 4},
        {&vertex, "velto_MatrixVP", 128, true, 4},
        {&vertex, "_MainTex_ST", 192, false, 4},
        {&vertex, "velto_WorldToShadow0", 208, true, 4},
        {&fragment, "_Color", 0, false, 4},
        {&fragment, "glstate_lightmodel_ambient", 16, false, 4},
        {&fragment, "_WorldSpaceLightPos0", 32, false, 4},
        {&fragment, "_LightColor0", 48, false, 4},
        {&fragment, "_LightShadowData", 64, false, 4},
    };
    for (const Case& c : cases)
    {
        const MetalStageValue* value = FindValue(*c.program, c.name);
        // Stops the test before the null pointer would be read in the lines that follow.
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->offset, c.offset) << c.name;
        EXPECT_EQ(value->isMatrix, c.isMatrix) << c.name;
        EXPECT_EQ(value->columns, c.columns) << c.name;
        EXPECT_EQ(value->dataType, 0) << c.name;
    }
    // The table only looks up names it knows; the count catches a value declared beyond those
    // five.
    EXPECT_EQ(vertex.values.size(), 5u);
    EXPECT_EQ(vertex.bufferName, "VGlobals");
    // The last matrix starts at 208 and takes 64 bytes, giving 272. The fragment buffer is five
    // vectors of 16 bytes, giving 80.
    EXPECT_EQ(vertex.bufferSize, 272);
    EXPECT_EQ(fragment.bufferName, "FGlobals");
    EXPECT_EQ(fragment.bufferSize, 80);
    ASSERT_EQ(fragment.textures.size(), 2u);
    EXPECT_EQ(fragment.textures[0].name, "_MainTex");
    // The index is also the slot written into the source: _ShadowMapTexture with index 1 appears
    // below as texture(1) and sampler(1).
    EXPECT_EQ(fragment.textures[0].index, 0);
    EXPECT_EQ(fragment.textures[1].name, "_ShadowMapTexture");
    EXPECT_EQ(fragment.textures[1].index, 1);
    EXPECT_TRUE(vertex.textures.empty());

    // Position, normal and the first UV at the attributes of their channels.
    ASSERT_EQ(vertex.channels.m_Channels.size(), 3u);
    // The source is the attribute number in the Metal text, and the target is 13 higher in both
    // pairs checked: attribute 0 goes to 13, and attribute 4, the first UV, goes to 17.
    EXPECT_EQ(vertex.channels.m_Channels[0].source, 0);
    EXPECT_EQ(vertex.channels.m_Channels[0].target, 13);
    EXPECT_EQ(vertex.channels.m_Channels[2].source, 4);
    EXPECT_EQ(vertex.channels.m_Channels[2].target, 17);

    // The first piece runs from the struct's opening brace, so it also fixes velto_ObjectToWorld
    // as the first member, in line with its offset of 0.
    for (const char* part :
         {"struct VGlobals_Type\n{\n    float4x4 velto_ObjectToWorld;\n", "float4 in_POSITION0 [[ attribute(0) ]];",
          "float3 in_NORMAL0 [[ attribute(1) ]];", "float2 in_TEXCOORD0 [[ attribute(4) ]];", "float4 mtl_Position [[ position ]];",
          "float4 vs_TEXCOORD1 [[ user(vs_TEXCOORD1) ]];",
          "vertex Mtl_VertexOut xlatMtlMain(Mtl_VertexIn input [[ stage_in ]], constant VGlobals_Type& VGlobals [[ buffer(0) ]])",
          "output.mtl_Position = VGlobals.velto_MatrixVP * world;", "return output;"})
        EXPECT_TRUE(Contains(vertex.source, part)) << part << "\n" << vertex.source;
    // The shadow map has to be a depth texture, because sample_compare exists only on those. Its
    // coordinate is split: xy is the place to sample, z the depth to compare with.
    for (const char* part : {"depth2d<float> _ShadowMapTexture [[ texture(1) ]], sampler sampler_ShadowMapTexture [[ sampler(1) ]]",
                             "_MainTex.sample(sampler_MainTex, input.vs_TEXCOORD0) * FGlobals._Color",
                             "_ShadowMapTexture.sample_compare(sampler_ShadowMapTexture, (coord).xy, (coord).z)",
                             "float4 SV_Target0 [[ color(0) ]];", "output.SV_Target0 = float4(albedo.rgb * light, albedo.a);"})
        EXPECT_TRUE(Contains(fragment.source, part)) << part << "\n" << fragment.source;
    // Both sources are joined so that one search covers them. A match inside a longer word counts
    // too, so no emitted name may contain any of these.
    for (const char* gone : {"highp", "mediump", "vec4", "#ifdef", "uniform"})
        EXPECT_FALSE(Contains(vertex.source + fragment.source, gone)) << gone;

    // Without the keywords the shadow's declarations are left out.
    MetalStageProgram plain;
    ASSERT_TRUE(MakeMetalStageProgram(text->text, "VERTEX", {}, plain, error)) << error;
    EXPECT_EQ(FindValue(plain, "velto_WorldToShadow0"), nullptr);
    // The shadow matrix was last in the buffer, so dropping it takes off its 64 bytes, 272 to 208,
    // and moves no other value.
    EXPECT_EQ(plain.bufferSize, 208);
}

TEST(MetalShaderProgramTest, HelperFunctionsTakeTheStagesResourcesAndComparisonsBecomeOperators)
{
    const ShaderSourceText* text = FindShaderSourceText("ScreenSpaceShadows.es300.glsl");
    ASSERT_NE(text, nullptr);
    std::string error;
    MetalStageProgram fragment;
    ASSERT_TRUE(MakeMetalStageProgram(text->text, "FRAGMENT", {"SHADOWMAP_PCF_SOFT"}, fragment, error)) << error;
    // Comparing two vectors in Metal gives a vector of bools; the float4 around it turns each into
    // 1 or 0, ready for arithmetic.
    for (const char* part :
         {"float3 ViewPosition(Mtl_FragmentIn input, constant FGlobals_Type& FGlobals, texture2d<float> _CameraDepthTexture, sampler "
          "sampler_CameraDepthTexture, depth2d<float> _ShadowMapTexture, sampler sampler_ShadowMapTexture)",
          "float SampleShadowMap(float3 coord, Mtl_FragmentIn input, constant FGlobals_Type& FGlobals,",
          "ViewPosition(input, FGlobals, _CameraDepthTexture, sampler_CameraDepthTexture, _ShadowMapTexture, sampler_ShadowMapTexture)",
          "SampleShadowMap(coord.xyz, input, FGlobals,", "int2(_ShadowMapTexture.get_width(0), _ShadowMapTexture.get_height(0))",
          "float4(((eyeDepth) >= (FGlobals._LightSplitsNear)))"})
        EXPECT_TRUE(Contains(fragment.source, part)) << part << "\n" << fragment.source;
    // Another keyword reaches a different branch of the same text, which compares with less-than.
    MetalStageProgram spheres;
    ASSERT_TRUE(MakeMetalStageProgram(text->text, "FRAGMENT", {"SHADOWS_SPLIT_SPHERES"}, spheres, error)) << error;
    EXPECT_TRUE(Contains(spheres.source, "float4(((distances) < (FGlobals.velto_ShadowSplitSqRadii)))")) << spheres.source;

    const ShaderSourceText* ui = FindShaderSourceText("UIDefault.es300.glsl");
    ASSERT_NE(ui, nullptr);
    MetalStageProgram clipped;
    ASSERT_TRUE(MakeMetalStageProgram(ui->text, "FRAGMENT", {"VELTO_UI_ALPHACLIP"}, clipped, error)) << error;
    // Discarding a fragment is a statement in GLSL but a function call in Metal.
    EXPECT_TRUE(Contains(clipped.source, "discard_fragment();")) << clipped.source;
}

TEST(MetalShaderProgramTest, TextsTheTranslationCannotCarryOverAreRefusedWithTheReason)
{
    struct Case
    {
        const char* text;
        const char* reason;
    };
    // Each text is a small vertex stage with one thing wrong. In the fourth, the single "#endif"
    // closes "#ifdef A" and leaves "#ifdef VERTEX" open; the fifth has a function, but not the
    // entry point.
    const Case cases[] = {
        {"#version 300 es\n#ifdef VERTEX\n#if FOO\n#endif\nvoid main() {}\n#endif\n", "#if FOO"},
        {"#version 300 es\n#ifdef VERTEX\nuniform highp sampler2DArray _Array;\nvoid main() {}\n#endif\n", "sampler2DArray"},
        {"#version 300 es\n#ifdef VERTEX\nin highp vec4 in_WHATEVER;\nvoid main() {}\n#endif\n", "in_WHATEVER"},
        {"#version 300 es\n#ifdef VERTEX\n#ifdef A\nvoid main() {}\n#endif\n", "without its \"#endif\""},
        {"#version 300 es\n#ifdef VERTEX\nvoid other() {}\n#endif\n", "no \"main\""},
    };
    for (const Case& c : cases)
    {
        MetalStageProgram program;
        std::string error;
        EXPECT_FALSE(MakeMetalStageProgram(c.text, "VERTEX", {}, program, error)) << c.text;
        // The reason has to name the offending piece, which shows that the text was refused for
        // that and not for something else.
        EXPECT_TRUE(Contains(error, c.reason)) << error;
    }
}

// Lines inside a conditional the stage does not keep are dropped whatever they
// hold, nested "#if"s included; the same lines in a kept region are refused.
TEST(MetalShaderProgramTest, DirectivesInRegionsNotKeptAreDropped)
{
    // The outer region holds two conditionals of its own, so their "#endif" lines have to be
    // counted. If the first "#endif" ended the region, "#if SIZE > 1" would land in kept text and
    // be refused.
    const char* text = "#version 300 es\n#ifdef INSTANCING_ON\n#ifndef SIZE\n#define SIZE 2\n#endif\n#if SIZE > 1\n#pragma x\n#endif\n#endif\n"
                       "#ifdef VERTEX\nvoid main() {}\n#endif\n";
    MetalStageProgram program;
    std::string error;
    EXPECT_TRUE(MakeMetalStageProgram(text, "VERTEX", {}, program, error)) << error;
    // With the keyword set, the region is kept. SIZE is not defined, so the body of "#ifndef SIZE"
    // is kept as well, and its "#define" is the first line to be refused.
    EXPECT_FALSE(MakeMetalStageProgram(text, "VERTEX", {"INSTANCING_ON"}, program, error));
    EXPECT_TRUE(Contains(error, "#define SIZE 2")) << error;
}

class MetalShaderEntriesTest : public BundleMakerTest
{
};

// Every built-in shader, every pass and variant: both stages compile on the
// memory-backed device with the entry point of their stage, and the entries
// read back as the player reads them.
TEST_F(MetalShaderEntriesTest, EveryShippedVariantCompilesOnTheStandInAndReadsBackWithItsParameters)
{
    // One device serves all shaders, so the validation errors read at the end cover the whole run.
    mtl::Ref<mtl::Device> device = mtl::Device::Create();
    size_t compiled = 0;
    for (const ShaderDescription& description : GetBuiltinShaderDescriptions())
    {
        // Adds the shader's name to any failure inside the loop, where the checks themselves do
        // not say which shader they are on.
        SCOPED_TRACE(description.name);
        // Created by hand and deleted at the end of this pass of the loop, after the last use of
        // its parsed form.
        Shader* shader = CreateObjectFromCode<Shader>();
        ShaderProgramBlobs blobs;
        std::string error;
        ASSERT_TRUE(BuildShaderAsset(description, *shader, blobs, error)) << error;
        const std::vector<uint8_t>* block = nullptr;
        // The platforms and blocks lists run in parallel: the block at i belongs to the platform
        // at i. The pointer stays null when the shader has no Metal block.
        for (size_t i = 0; i < blobs.platforms.size(); ++i)
            if (blobs.platforms[i] == 14)
                block = &blobs.blocks[i];
        ASSERT_NE(block, nullptr);
        dynamic_array<uint8_t> data;
        data.assign(block->data(), block->data() + block->size());
        for (const SerializedSubShader& subShader : shader->GetParsedForm()->m_SubShaders)
            for (const SerializedPass& pass : subShader.m_Passes)
                for (int32_t slot : {kShaderSlotVertex, kShaderSlotFragment})
                    for (const SerializedSubProgram& record : pass.m_Programs[slot].m_SubPrograms)
                    {
                        // The list may hold records of other program types; only the Metal ones
                        // have entries in this block.
                        if (record.m_GpuProgramType != kGpuProgramTypeMetalVertex &&
                            record.m_GpuProgramType != kGpuProgramTypeMetalFragment)
                            continue;
                        // The filter above lets both Metal types through in either slot, so this
                        // is what catches a fragment program filed under the vertex slot.
                        EXPECT_EQ(record.m_GpuProgramType,
                                  slot == kShaderSlotVertex ? kGpuProgramTypeMetalVertex : kGpuProgramTypeMetalFragment);
                        const uint8_t* bytes = nullptr;
                        uint32_t size = 0;
                        // The record's blob index picks its entry within this shader's block; the
                        // pointer and size are used only once the lookup has succeeded.
                        ASSERT_TRUE(GetProgramDataEntry(data, record.m_BlobIndex, bytes, size));
                        std::unique_ptr<SerializedSubProgram> parsed(ParseBinarySubProgram(bytes, bytes + size));
                        ASSERT_NE(parsed, nullptr);
                        // The type and the channel map are stored twice, in the shader's record
                        // and in the binary entry, and the two have to agree.
                        EXPECT_EQ(parsed->m_GpuProgramType, record.m_GpuProgramType);
                        EXPECT_EQ(parsed->m_Channels.m_SourceMap, record.m_Channels.m_SourceMap);
                        // The program blob: long form, version 2, the entry
                        // name then the source.
                        const dynamic_array<uint8_t>& code = parsed->m_ProgramCode;
                        // Comes before the header is read: the next lines copy 16 bytes from the
                        // front of the code.
                        ASSERT_GT(code.size(), 36u);
                        uint32_t words[4];
                        // Copied rather than read through a cast pointer, which the byte array's
                        // alignment might not allow.
                        std::memcpy(words, code.data(), sizeof(words));
                        EXPECT_EQ(words[0], 0xF00DCAFEu);
                        EXPECT_EQ(words[2], 2u);
                        // Words 1 and 3 are byte offsets from the start of the code. The name is
                        // compared as a C string, so it needs its closing zero.
                        EXPECT_STREQ(reinterpret_cast<const char*>(code.data() + words[1]), kMetalShaderEntryName);
                        // The source has no stored length and runs to the end of the code: with
                        // 1000 bytes and an offset of 60, it is 940 characters.
                        const std::string source(reinterpret_cast<const char*>(code.data() + words[3]), code.size() - words[3]);
                        // The texture and value records match what the text declares.
                        for (const auto& texture : parsed->m_TextureParams)
                            EXPECT_TRUE(Contains(source, std::string(texture.m_Name.c_str()) + " [[ texture(" +
                                                             std::to_string(texture.m_Index) + ") ]]"))
                                << texture.m_Name.c_str();
                        for (const auto& buffer : parsed->m_ConstantBuffers)
                        {
                            EXPECT_TRUE(Contains(source, "struct " + std::string(buffer.m_Name.c_str()) + "_Type"))
                                << buffer.m_Name.c_str();
                            // The blank before and the semicolon after make this a match on the
                            // whole name: " _Color;" is not found in " _ColorTint;".
                            for (const auto& value : buffer.m_VectorParams)
                                EXPECT_TRUE(Contains(source, std::string(" ").append(value.m_Name.c_str()).append(";"))) << value.m_Name.c_str();
                            for (const auto& value : buffer.m_MatrixParams)
                                EXPECT_TRUE(Contains(source, std::string(" ").append(value.m_Name.c_str()).append(";"))) << value.m_Name.c_str();
                        }
                        std::string compileError;
                        // Each source holds one stage and gets its own library, so both stages can
                        // use the same entry name.
                        mtl::Ref<mtl::Library> library = device->newLibrary(source, &compileError);
                        ASSERT_TRUE(library) << compileError;
                        // A library alone is not enough; the compiler must have left no message
                        // either.
                        EXPECT_EQ(compileError, "");
                        mtl::Ref<mtl::Function> function = library->newFunction(kMetalShaderEntryName);
                        ASSERT_TRUE(function) << source;
                        EXPECT_EQ(function->functionType(),
                                  slot == kShaderSlotVertex ? mtl::FunctionType::Vertex : mtl::FunctionType::Fragment);
                        // Reached only when the program has compiled and its entry function was
                        // found.
                        ++compiled;
                    }
        Object::DeleteInstance(shader);
    }
    // Without a lower bound, the test would pass even if the loops met no Metal record at all. It
    // is a floor, not an exact count, so added variants do not break it.
    EXPECT_GT(compiled, 100u);
    // Comparing with an empty list, instead of asking whether it is empty, prints the messages on
    // failure.
    EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
}
} // namespace
