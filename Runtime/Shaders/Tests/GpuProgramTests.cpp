/*
 * Builds shader parameter tables by hand, lets WriteValues turn them into a byte stream and
 * compares that stream word by word with the expected layout. A table is filled first, then sized
 * with ComputeValueBufferSize, then written from up to two property sheets. Further tests feed the
 * written sections back to the device, create programs by type number under different renderers,
 * and resolve single properties through the sheets and the device's built-in block. The fixture's
 * device is shared by these steps, so call counts and the selected renderer carry over within a
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
using GpuProgramTest = RuntimeShaderTest;

// Sheets are reference counted, so the pointer gives back its one reference with Release instead
// of deleting the object.
struct SheetDeleter
{
    void operator()(ShaderPropertySheet* sheet) const { sheet->Release(); }
};
using SheetPtr = std::unique_ptr<ShaderPropertySheet, SheetDeleter>;

SheetPtr NewSheet()
{
    return SheetPtr(ShaderPropertySheet::Create(kMemShader));
}

// Views the stream as 32-bit words. The division drops a tail of fewer than four bytes, and memcpy
// avoids reading the byte buffer through a pointer of another type.
std::vector<uint32_t> Words(const dynamic_array<uint8_t>& buffer)
{
    std::vector<uint32_t> words(buffer.size() / 4);
    std::memcpy(words.data(), buffer.data(), words.size() * 4);
    return words;
}

// Gives the bit pattern of a float, so that float values can be compared inside a list of integer
// words.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The parameter declares four vectors and the sheet holds two. The stream is one header word, 4 *
// 4 = 16 value words and the end mark: words 1 to 8 come from the sheet, words 9 to 16 must be
// zero, and the mark lands on word 17. The header's upper half carries the declared count of 4,
// not the 2 that were found.
TEST_F(GpuProgramTest, ArrayValueCopiesWhatTheSheetHoldsAndZerosTheRest)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_Array", 0, 4, 0, 4, -1, -1, nullptr);
    parameters.ComputeValueBufferSize();
    SheetPtr sheet = NewSheet();
    const Vector4f values[2] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8)};
    sheet->SetArray(FastPropertyName("_Array"), kShaderPropVector, values, 2);

    dynamic_array<uint8_t> buffer;
    parameters.WriteValues(sheet.get(), nullptr, buffer, 0, nullptr, nullptr);
    const std::vector<uint32_t> words = Words(buffer);
    // Stops the test here if the stream is too short, because the checks below index up to word
    // 17.
    ASSERT_GE(words.size(), 18u);
    EXPECT_EQ(words[0], (4u << 16) | 0u);
    EXPECT_EQ(words[1], FloatBits(1));
    EXPECT_EQ(words[8], FloatBits(8));
    for (size_t i = 9; i < 17; ++i)
        EXPECT_EQ(words[i], 0u) << i;
    EXPECT_EQ(words[17], kGpuValueSectionEnd);
}

// A value found in no sheet still takes its full space as zeros, and a patch entry records where
// it lies so that it can be filled in later. A value that the local sheet supplies gets no patch.
// Both vectors are no arrays (size 0) yet count as one element, so each takes a header and four
// words, and the headers are words 0 and 5.
TEST_F(GpuProgramTest, AbsentValueWritesOneZeroAndOnePatch)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_Missing", 16, 0, 0, 4, -1, -1, nullptr);
    parameters.AddVectorParam("_Local", 0, 0, 0, 4, -1, -1, nullptr);
    parameters.ComputeValueBufferSize();
    SheetPtr local = NewSheet();
    local->SetVector(FastPropertyName("_Local"), Vector4f(9, 9, 9, 9), 0);

    dynamic_array<uint8_t> buffer;
    GpuProgramPatchList patches;
    // Starts as true so that the final check proves WriteValues clears the flag itself when no
    // texture is missing.
    bool missingTexture = true;
    parameters.WriteValues(local.get(), nullptr, buffer, 100, &patches, &missingTexture);
    const std::vector<uint32_t> words = Words(buffer);
    EXPECT_EQ(words[0] & 0xFFFF0000u, 1u << 16);
    EXPECT_EQ(words[5] & 0xFFFF0000u, 1u << 16);
    // The order of the values in the table is not taken for granted: the name of the first entry
    // decides whether the missing vector's header is word 0 or word 5.
    const size_t missingHeader = parameters.GetValues()[0].nameID == FastPropertyName("_Missing").index ? 0 : 5;
    for (size_t i = 1; i <= 4; ++i)
        EXPECT_EQ(words[missingHeader + i], 0u);
    ASSERT_EQ(patches.entries[kGpuPatchVectors].size(), 1u);
    const GpuProgramPatchEntry& patch = patches.entries[kGpuPatchVectors][0];
    // The position counts bytes from the base of 100 passed to WriteValues and points behind the
    // header: 100 + 4 * 1 = 104 if the missing vector comes first, 100 + 4 * 6 = 124 if it comes
    // second.
    EXPECT_EQ(patch.position, 100u + 4 * (missingHeader + 1));
    EXPECT_EQ(patch.nameID, FastPropertyName("_Missing").index);
    EXPECT_EQ(patch.sourcePosition, -1);
    EXPECT_EQ(patch.declaredCount, 1);
    EXPECT_EQ(patches.totals[kGpuPatchVectors], 1u);
    EXPECT_FALSE(missingTexture);
}

// The same table is written in two ways. WriteValues leaves out the members of an instancing
// buffer but keeps the buffer's own end mark, while WriteSheetValues includes them, so that a
// change of an instanced value changes its output.
TEST_F(GpuProgramTest, InstancingBufferIsSkippedByUploadButNotBySheetValues)
{
    GpuProgramParameters parameters;
    parameters.GetConstantBuffers().resize(1);
    parameters.GetConstantBuffers()[0].kind = kGpuConstantBufferInstancing;
    // The sixth argument is the index of the constant buffer resized above, which is why the
    // buffer has to exist first; -1 would leave the vector outside the buffers.
    parameters.AddVectorParam("_InstColor", 0, 0, 0, 4, 0, -1, nullptr);
    parameters.ComputeValueBufferSize();
    SheetPtr sheet = NewSheet();
    sheet->SetVector(FastPropertyName("_InstColor"), Vector4f(1, 2, 3, 4), 0);

    dynamic_array<uint8_t> upload;
    parameters.WriteValues(sheet.get(), nullptr, upload, 0, nullptr, nullptr);
    // The words in order: end of the loose values, end of the instancing buffer's values, no
    // textures, end of the buffer section, no samplers.
    EXPECT_EQ(Words(upload), (std::vector<uint32_t>{kGpuValueSectionEnd, kGpuValueSectionEnd, 0, kGpuBufferSectionEnd, 0}));

    dynamic_array<uint8_t> hashed;
    parameters.WriteSheetValues(*sheet, hashed);
    EXPECT_EQ(Words(hashed), (std::vector<uint32_t>{kGpuValueSectionEnd, 1u << 16, FloatBits(1), FloatBits(2), FloatBits(3), FloatBits(4),
                                                    kGpuValueSectionEnd, 0, kGpuBufferSectionEnd, 0}));
}

// Matrices with a per-draw name go to a fixed slot. The object matrix fills slot 0 and stays out
// of the value list, while the view matrix fills slot 2 and is listed as a value as well. The last
// argument collects names that are not built in.
TEST_F(GpuProgramTest, PerDrawMatricesFillTheirSlots)
{
    GpuProgramParameters parameters;
    dynamic_array<int32_t> names;
    parameters.AddMatrixParam("velto_ObjectToWorld", 64, 0, 0, 4, 4, -1, -1, &names);
    EXPECT_EQ(parameters.GetPerDrawMatrix(0).offset, 64);
    EXPECT_TRUE(parameters.GetValues().empty());
    parameters.AddMatrixParam("velto_MatrixV", 128, 0, 0, 4, 4, -1, -1, &names);
    EXPECT_EQ(parameters.GetPerDrawMatrix(2).offset, 128);
    EXPECT_EQ(parameters.GetPerDrawMatrix(2).rowCount, 4);
    EXPECT_EQ(parameters.GetValues().size(), 1u);
    // An offset of -1 marks a slot that no parameter has filled, so 0 remains usable as a real
    // offset.
    EXPECT_EQ(parameters.GetPerDrawMatrix(1).offset, -1);
    // The per-draw names are no built-in values; the view matrix is one.
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], FastPropertyName("velto_ObjectToWorld").index);
    parameters.AddVectorParam("_Tint", 0, 0, 0, 4, -1, -1, &names);
    // An ordinary property name is collected too, next to the object matrix.
    EXPECT_EQ(names.size(), 2u);
}

// A type that yields no program gives null, and only type 0 also logs a warning. Metal answers
// type 23 with a dummy program that takes its channel mask and input locations from the creation
// record.
TEST_F(GpuProgramTest, CreationByType)
{
    ShaderLogCapture capture;
    EXPECT_EQ(CreateGpuProgramForType(kGfxRendererNull, 0, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(capture.Messages(kLogTypeWarning).size(), 1u);
    EXPECT_EQ(capture.Messages(kLogTypeWarning)[0],
              "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Velto version.");
    EXPECT_EQ(CreateGpuProgramForType(kGfxRendererNull, 9, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreateGpuProgramForType(kGfxRendererOpenGLES3x, 23, nullptr, 0, nullptr), nullptr);
    // Still the one message from type 0, so the two failed creations above were silent.
    EXPECT_EQ(capture.Messages().size(), 1u);

    // Values unlike the defaults, so that finding them in the program shows that the record was
    // carried over.
    GpuProgramCreationRecord record;
    record.sourceChannelMask = 0x13;
    record.vertexInputLocations[3] = 2;
    GpuProgram* dummy = CreateGpuProgramForType(kGfxRendererMetal, 23, nullptr, 0, &record);
    ASSERT_NE(dummy, nullptr);
    EXPECT_NE(dynamic_cast<GpuProgramDummyMetal*>(dummy), nullptr);
    EXPECT_TRUE(dummy->IsSupported());
    EXPECT_EQ(dummy->m_SourceChannelMask, 0x13);
    EXPECT_EQ(dummy->m_VertexInputLocations[3], 2);
    EXPECT_EQ(dummy->m_KindWord, -1);
    // This program was made by the free function and not through the device, so the test deletes
    // it directly.
    delete dummy;
}

// Creation through the device needs both a renderer that uses the registered factory and a type on
// the renderer's list. Type 5 is listed and reaches the factory, type 6 is not listed, and under
// Metal type 5 gives null although it is listed.
TEST_F(GpuProgramTest, OpenGLESTypesGoToTheRegisteredFactoryWhenListed)
{
    // Static storage lets the lambda count its calls without a capture.
    static int s_Made = 0;
    SetGpuProgramFactory(kGpuProgramBackendGLES, [](int32_t, const uint8_t*, uint32_t, GpuProgramCreationRecord&) -> GpuProgram*
                         {
                             ++s_Made;
                             GpuProgram* program = new GpuProgram();
                             program->m_KindWord = kGpuProgramKindGLSL;
                             return program;
                         });
    UseRenderer(kGfxRendererOpenGLES3x, {5});
    GpuProgram* made = device.CreateGpuProgram(5, nullptr, 0, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_KindWord, kGpuProgramKindGLSL);
    device.DestroyGpuProgram(made);
    EXPECT_EQ(device.CreateGpuProgram(6, nullptr, 0, nullptr), nullptr);
    UseRenderer(kGfxRendererMetal, {5});
    EXPECT_EQ(device.CreateGpuProgram(5, nullptr, 0, nullptr), nullptr);
    // The factory ran for the first request alone, so the two refusals happened before it was
    // called.
    EXPECT_EQ(s_Made, 1);
}

// The null renderer skips none of the types tried. For OpenGL ES the list given to UseRenderer
// decides, so type 4 is skipped and type 5 is not. Metal goes by the type number.
TEST_F(GpuProgramTest, ShouldSkipGpuProgramType)
{
    for (int32_t type = 0; type < 40; ++type)
        EXPECT_FALSE(ShouldSkipGpuProgramType(kGfxRendererNull, type)) << type;
    UseRenderer(kGfxRendererOpenGLES3x, {5});
    EXPECT_FALSE(ShouldSkipGpuProgramType(kGfxRendererOpenGLES3x, 5));
    EXPECT_TRUE(ShouldSkipGpuProgramType(kGfxRendererOpenGLES3x, 4));
    EXPECT_TRUE(ShouldSkipGpuProgramType(kGfxRendererOpenGLES3x, 23));
    // The list still holds only type 5 here, and type 24 is kept all the same: the Metal answer
    // does not depend on that list.
    EXPECT_FALSE(ShouldSkipGpuProgramType(kGfxRendererMetal, 24));
    for (int32_t type : {1, 9, 10, 13, 14, 15, 22, 25})
        EXPECT_TRUE(ShouldSkipGpuProgramType(kGfxRendererMetal, type)) << type;
    for (int32_t type : {0, 26, 30})
        EXPECT_FALSE(ShouldSkipGpuProgramType(kGfxRendererMetal, type)) << type;
}

// The size estimate has to equal the written length exactly, first for an empty table and then for
// one with a scalar, arrays, constant buffers, a texture and a sampler. Both sheets may be null;
// the values are then written as defaults and the length stays the same.
TEST_F(GpuProgramTest, EmptySectionsAndTheEstimate)
{
    GpuProgramParameters parameters;
    parameters.ComputeValueBufferSize();
    dynamic_array<uint8_t> buffer;
    parameters.WriteValues(nullptr, nullptr, buffer, 0, nullptr, nullptr);
    // An empty table still writes four words: the end of the values, a texture count of 0, the end
    // of the buffer section and a sampler count of 0. A reader can therefore walk the sections
    // without a special case.
    EXPECT_EQ(Words(buffer), (std::vector<uint32_t>{kGpuValueSectionEnd, 0, kGpuBufferSectionEnd, 0}));
    EXPECT_EQ(static_cast<size_t>(parameters.GetValueBufferSizeEstimate()), buffer.size());

    GpuProgramParameters typical;
    typical.AddVectorParam("_A", 0, 0, 0, 1, -1, -1, nullptr);
    typical.AddVectorParam("_B", 16, 3, 0, 4, -1, -1, nullptr);
    typical.AddMatrixParam("_M", 64, 2, 0, 4, 4, -1, -1, nullptr);
    // Resized before _InBuffer refers to index 0. The second buffer stays without members and has
    // another kind, so the estimate must agree for such a buffer too.
    typical.GetConstantBuffers().resize(2);
    typical.GetConstantBuffers()[1].kind = kGpuConstantBufferWellKnown;
    typical.AddVectorParam("_InBuffer", 0, 0, 0, 3, 0, -1, nullptr);
    typical.AddTextureParam("_MainTex", 0, 0, false, kTexDim2D, nullptr);
    typical.GetSamplers().push_back({1, 7});
    typical.ComputeValueBufferSize();
    dynamic_array<uint8_t> written;
    typical.WriteValues(nullptr, nullptr, written, 0, nullptr, nullptr);
    EXPECT_EQ(static_cast<size_t>(typical.GetValueBufferSizeEstimate()), written.size());
    EXPECT_EQ(typical.GetFloatCount(), 1u);
    // The array _B and the vector inside the buffer together add just one to this count, and _M
    // below counts once despite its two elements.
    EXPECT_EQ(typical.GetVectorCount(), 1u);
    EXPECT_EQ(typical.GetMatrixCount(), 1u);
}

// Each texture takes four words, and the last one is the texture ID. A texture that the sheet
// lacks, or one marked multisampled on a plain sampler, gets the default ID of its declared
// dimension, which the stub makes recognisable as 100 + dimension. Only the multisampled case logs
// an error.
TEST_F(GpuProgramTest, TexturesFallBackToTheDefaultOfTheirDimension)
{
    Seam<DefaultTextureIDServices>::ScopedOverride defaultTextureIDServicesSeam;
    defaultTextureIDServicesSeam->textureID = [](int32_t dimension) { return 100 + dimension; };
    GpuProgramParameters parameters;
    parameters.AddTextureParam("_Plain", 3, 1, false, kTexDim2D, nullptr);
    parameters.AddTextureParam("_Multi", 4, 2, false, kTexDim2D, nullptr);
    parameters.AddTextureParam("_Absent", 5, 3, false, kTexDimCube, nullptr);
    parameters.ComputeValueBufferSize();
    SheetPtr sheet = NewSheet();
    sheet->SetTextureID(FastPropertyName("_Plain"), 42, kTexDim2D, 0);
    sheet->SetTextureID(FastPropertyName("_Multi"), 43, kTexDim2D, 0);
    const int32_t multi = sheet->FindTextureProperty(FastPropertyName("_Multi"));
    // The sheet hands the record out as const, so the cast is what lets the test set the flag in
    // the sheet's own data.
    const_cast<TextureBindingRecord&>(sheet->GetTextureRecordAtOffset(multi)).multisampled = 1;

    ShaderLogCapture capture;
    dynamic_array<uint8_t> buffer;
    bool missing = false;
    parameters.WriteValues(sheet.get(), nullptr, buffer, 0, nullptr, &missing);
    defaultTextureIDServicesSeam->textureID = nullptr;
    const std::vector<uint32_t> words = Words(buffer);
    // Word 0 is the end mark of the empty value section, so the texture count is word 1 and the
    // three records fill words 2 to 13.
    const size_t at = 1;
    EXPECT_EQ(words[at], 3u);
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + at + 1, words.begin() + at + 13),
              (std::vector<uint32_t>{3, 1, 0, 42, 4, 2, 1, 100 + kTexDim2D, 5, 3, 0, 100 + kTexDimCube}));
    EXPECT_TRUE(missing);
    ASSERT_EQ(capture.Messages(kLogTypeError).size(), 1u);
    EXPECT_EQ(capture.Messages(kLogTypeError)[0], "A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid "
                                                  "undefined behavior. Please use Texture2DMS in the shader.");
}

// Each apply function reads its section, makes one device call and returns the address behind the
// section, which is how a caller walks the stream.
TEST_F(GpuProgramTest, SectionsAreHandedToTheDevice)
{
    GpuProgramParameters parameters;
    parameters.AddTextureParam("_MainTex", 0, 0, false, kTexDim2D, nullptr);
    parameters.GetSamplers().push_back({0, 5});
    parameters.ComputeValueBufferSize();
    dynamic_array<uint8_t> buffer;
    parameters.WriteValues(nullptr, nullptr, buffer, 0, nullptr, nullptr);
    // Skips the end mark of the empty value section. The texture section is then a count of 4
    // bytes and one record of 16.
    const uint8_t* textures = buffer.data() + 4;
    const uint8_t* afterTextures = ApplyTextureSection(textures, 2);
    EXPECT_EQ(afterTextures, textures + 4 + 16);
    EXPECT_EQ(device.CountCalls(kGfxOpSetTextures), 1);
    // Skips the end mark of the buffer section, which lies between the textures and the samplers.
    const uint8_t* samplers = afterTextures + 4;
    EXPECT_EQ(ApplySamplerSection(samplers, 2), buffer.data() + buffer.size());
    EXPECT_EQ(device.CountCalls(kGfxOpSetTextureSamplers), 1);

    const uint32_t empty = 0;
    EXPECT_EQ(ApplyTextureSection(reinterpret_cast<const uint8_t*>(&empty), 2), reinterpret_cast<const uint8_t*>(&empty) + 4);
    // An empty section only moves the pointer past its count; the call total is still 1 from
    // before.
    EXPECT_EQ(device.CountCalls(kGfxOpSetTextures), 1);
}

// Checks the block's initial contents before changing it. The x components of vectors 8 to 15
// start at 1 and the others at 0, so writing vector 36 any earlier would break the first loop.
TEST_F(GpuProgramTest, BuiltinValuesAreReadFromTheDevicesBlock)
{
    const BuiltinShaderValues& block = device.GetBuiltinShaderValues();
    for (int i = 0; i < kBuiltinShaderVectorCount; ++i)
        EXPECT_FLOAT_EQ(block.vectors[i].x, i >= 8 && i < 16 ? 1.0f : 0.0f) << i;
    for (const BuiltinShaderTexture& texture : block.textures)
    {
        const int32_t expected[6] = {0, 0, 1, 0, 0, -1};
        EXPECT_EQ(std::memcmp(&texture, expected, sizeof(expected)), 0);
    }
    device.GetBuiltinShaderValues().vectors[36] = Vector4f(1, 2, 3, 4);
    const PropertyValueRef ref = ResolvePropertyVector(nullptr, nullptr, FastPropertyName("_WorldSpaceCameraPos").index);
    EXPECT_EQ(ref.source, kPropertySourceBuiltin);
    EXPECT_EQ(ref.sourcePosition, 36);
    EXPECT_FLOAT_EQ(static_cast<const Vector4f*>(ref.value)->z, 3.0f);
    // Asking for a vector as a float gives its first component, here the 1 of (1, 2, 3, 4).
    const PropertyValueRef asFloat = ResolvePropertyFloat(nullptr, nullptr, FastPropertyName("_WorldSpaceCameraPos").index);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(asFloat.value), 1.0f);
    EXPECT_EQ(ResolvePropertyFloat(nullptr, nullptr, -1).source, kPropertySourceNoName);
}

// The first sheet hides the second for a name that both hold, the second is asked only for what
// the first lacks, and a name in neither ends at the default.
TEST_F(GpuProgramTest, TheFirstSheetWins)
{
    SheetPtr first = NewSheet();
    SheetPtr second = NewSheet();
    first->SetFloat(FastPropertyName("_Both"), 0, 1.0f);
    second->SetFloat(FastPropertyName("_Both"), 0, 2.0f);
    second->SetFloat(FastPropertyName("_Second"), 0, 3.0f);
    const PropertyValueRef both = ResolvePropertyFloat(first.get(), second.get(), FastPropertyName("_Both").index);
    EXPECT_EQ(both.source, kPropertySourceLocalSheet);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(both.value), 1.0f);
    const PropertyValueRef onlySecond = ResolvePropertyFloat(first.get(), second.get(), FastPropertyName("_Second").index);
    EXPECT_EQ(onlySecond.source, kPropertySourceGlobalSheet);
    EXPECT_EQ(ResolvePropertyMatrix(first.get(), second.get(), FastPropertyName("_None").index).source, kPropertySourceDefault);
}
} // namespace
