/*
 * Drives the Metal GPU-program code and the device's draw paths from program blob to recorded
 * Metal call. Small builders make blobs, the program factory turns them into programs, and the
 * tests compare compiled sources, cached pipelines, constant-buffer bytes and the text of logged
 * calls. The fixtures build on one another: the first installs the program factory and services,
 * the next adds a bound constant buffer and quad geometry, the last adds prepared batches. Call
 * logs and compile lists grow for a whole test, so counts are running totals unless a test
 * subtracts an earlier one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/MetalLibrary.h"
#include "Runtime/GfxDevice/Metal/MetalPreparedBatch.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/Metal/Programs/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
using metal_test::MetalDeviceTest;

// Collects everything printed while it is alive. The destructor installs a null hook and does not
// bring back an earlier one, so two captures must not overlap: the end of the inner one would
// silence the outer one too.
class ConsoleCapture
{
public:
    ConsoleCapture() { SetConsoleHook(&Write, this); }
    ~ConsoleCapture() { SetConsoleHook(nullptr, nullptr); }
    std::string text;

private:
    // The hook is a plain function pointer with a user pointer, hence a static function that gets
    // its object back through self. Text is appended, so several messages run together in the
    // order in which they were printed.
    static bool Write(void* self, const char* format, va_list args)
    {
        char line[2048];
        // Formatting stops at the buffer size: of a message longer than 2047 characters the rest
        // is dropped. Expected texts, including a shader source printed after its error, have to
        // fit in that.
        std::vsnprintf(line, sizeof(line), format, args);
        static_cast<ConsoleCapture*>(self)->text += line;
        return true;
    }
};

// The expected entry names are written into these sources: "vert" here, "frag" and "post" below. A
// test that asks for another name gets a library without the function.
const char kVertexSource[] = "vertex float4 vert(uint v [[vertex_id]]) { return 0; }\n";
const char kFragmentSource[] = "fragment half4 frag() { return 1; }\n";
// The attribute gives what the tessellation tests expect: a quad patch with 4 control points. The
// kernel in the same source is what the program picks up as its patch kernel.
const char kPatchSource[] = "[[patch(quad, 4)]] vertex float4 post(uint p [[patch_id]]) { return 0; }\n"
                            "kernel void patchKernel(uint i [[thread_position_in_grid]]) {}\n";

// Writes in place or grows the vector with zero bytes. At an offset equal to the size it appends,
// which the parameter-block test relies on; at a smaller one it overwrites, which lets a finished
// blob have one header word changed.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    // Copied bytewise because the offset need not be a multiple of four. The word lands in the
    // host's byte order, which has to be little-endian to match the blob format.
    std::memcpy(bytes.data() + at, &value, 4);
}

// Writes the text with its terminating zero. What is appended next therefore starts at the text's
// offset plus its length plus one, and the source offsets below count on exactly that.
void PutText(std::vector<uint8_t>& bytes, size_t at, const std::string& text)
{
    if (bytes.size() < at + text.size() + 1)
        bytes.resize(at + text.size() + 1);
    std::memcpy(bytes.data() + at, text.c_str(), text.size() + 1);
}

// A long-form blob: header of the version, entry name after it, source last.
std::vector<uint8_t> LongBlob(uint32_t version, const std::string& entry, const std::string& source, uint32_t maxFactor = 0,
                              uint32_t patchesPerGroup = 0, uint32_t bufferBase = 0)
{
    // Version 1 has eight header words, 32 bytes. Version 2 adds the buffer base as a ninth, so
    // its entry name starts at 36.
    const uint32_t header = version >= 2 ? 36 : 32;
    // The source follows the entry name's terminator. For version 2 and "vert" this is 36 + 4 + 1
    // = 41.
    const uint32_t sourceOffset = header + static_cast<uint32_t>(entry.size()) + 1;
    std::vector<uint8_t> blob;
    PutWord(blob, 0, kMetalProgramMagic);
    PutWord(blob, 4, header);
    PutWord(blob, 8, version);
    PutWord(blob, 12, sourceOffset);
    // Partition mode and winding are both fixed at 1. The test of tessellated pipeline settings
    // depends on these values, so changing them here changes what it has to expect.
    PutWord(blob, 16, 1);
    PutWord(blob, 20, 1);
    PutWord(blob, 24, maxFactor);
    PutWord(blob, 28, patchesPerGroup);
    // In version 1 the word at 32 belongs to the entry name, so the buffer base must not be
    // written there. The bufferBase argument is then ignored.
    if (version >= 2)
        PutWord(blob, 32, bufferBase);
    PutText(blob, header, entry);
    // The source goes in without a terminator, as it runs to the end of the blob. Any byte
    // appended to the result would become part of the source.
    blob.insert(blob.end(), source.begin(), source.end());
    return blob;
}

// Builds the form without a magic. The first word is the source offset itself, and the reader
// tells the two forms apart by that word.
std::vector<uint8_t> ShortBlob(const std::string& entry, const std::string& source)
{
    std::vector<uint8_t> blob;
    // Four bytes of offset, then the name and its terminator: "vert" puts the source at 4 + 4 + 1
    // = 9.
    const uint32_t sourceOffset = 4 + static_cast<uint32_t>(entry.size()) + 1;
    PutWord(blob, 0, sourceOffset);
    PutText(blob, 4, entry);
    blob.insert(blob.end(), source.begin(), source.end());
    return blob;
}

// Gives each test a Metal device with the program factory installed and owns the programs it
// makes. Global state it changes, the factory and the Metal capabilities, is saved in SetUp and
// put back in TearDown.
class GpuProgramMetalTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        // Read before the install below, which registers the Metal factory in the same place.
        // Afterwards the earlier factory could no longer be found.
        m_SavedFactory = GetGpuProgramFactory(kGpuProgramBackendMetal);
        InstallMetalGpuPrograms();
        // The profile is passed here, so a derived fixture has to change m_Profile before SetUp
        // runs, which means in its constructor.
        Make(mtl::CompletionMode::Synchronous, m_Profile);
        // Taken after the device is made, so TearDown returns to the capabilities as they stood
        // then. Tests may switch single flags without restoring them.
        m_SavedCaps = GetGraphicsCaps().metal;
    }
    void TearDown() override
    {
        GetGraphicsCaps().metal = m_SavedCaps;
        // Programs hold compiled functions and cached pipelines, so they are deleted before the
        // base fixture is torn down. Objects still alive after that would show up as leaks.
        for (GpuProgram* program : m_Programs)
            delete program;
        m_Programs.clear();
        SetGpuProgramFactory(kGpuProgramBackendMetal, m_SavedFactory);
        MetalDeviceTest::TearDown();
    }

    // Goes through the registered factory as the shader module does, not straight to the Metal
    // constructor. The result is null when the factory hands back a program that is not a Metal
    // one.
    GpuProgramMetal* Create(int32_t type, const std::vector<uint8_t>& blob)
    {
        GpuProgram* program = CreateGpuProgramForType(kGfxRendererMetal, type, blob.data(), static_cast<uint32_t>(blob.size()), nullptr);
        // Recorded as the base type before the cast, so that a program for which the cast gives
        // null is still deleted.
        m_Programs.push_back(program);
        return AsGpuProgramMetal(program);
    }

    std::vector<mtl::LibraryCompilation> Compilations() const { return display.device->compiledLibraries(); }

    // InstallMetalGpuPrograms fills these services in SetUp. The override is a member so that it
    // spans the whole test, including TearDown.
    Seam<MetalGpuProgramServices>::ScopedOverride m_Services;
    // The shader names' start-up installs device services.
    Seam<GfxDeviceServices>::ScopedOverride m_DeviceServices;
    // Keeps its defaults unless a derived fixture's constructor edits it. GoogleTest constructs
    // the fixture before it calls SetUp, so such an edit reaches the device.
    mtl::DeviceProfile m_Profile;
    GpuProgramFactory m_SavedFactory = nullptr;
    MetalCapsSection m_SavedCaps;
    // Owning raw pointers, deleted in TearDown. Programs stay alive after a test binds others, so
    // the device never holds a deleted one during a test.
    std::vector<GpuProgram*> m_Programs;
};

// Runs the same vertex source through each blob form and compares the header values read. The
// short form has no header, so its version and buffer base are expected as 0.
TEST_F(GpuProgramMetalTest, BlobFormsAreReadByTheirMagicAndVersion)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> blob;
        uint32_t version;
        uint32_t bufferBase;
        bool compiled;
    };
    std::vector<uint8_t> outside = LongBlob(2, "vert", kVertexSource);
    // Overwrites the source offset with the blob's size. The last valid offset is size minus one,
    // so this is the smallest value that lies outside the blob.
    PutWord(outside, 12, static_cast<uint32_t>(outside.size()));
    const Case cases[] = {
        {"short form", ShortBlob("vert", kVertexSource), 0, 0, true},
        {"version 1", LongBlob(1, "vert", kVertexSource, 0, 0, 0), 1, 0, true},
        {"version 2", LongBlob(2, "vert", kVertexSource, 0, 0, 9), 2, 9, true},
        {"source offset at the end", outside, 2, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GpuProgramMetal* program = Create(kGpuProgramTypeMetalVertex, c.blob);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->m_KindWord, 2);
        // Holds for the uncompiled case as well: a program that never tried to compile still
        // counts as supported. The mark is lost by a failed compilation, as a later test shows.
        EXPECT_TRUE(program->IsSupported());
        EXPECT_EQ(program->FunctionCount(), c.compiled ? 1u : 0u);
        // The remaining checks concern stored source and header values, which this test does not
        // define for a blob whose source lies outside it.
        if (!c.compiled)
            continue;
        EXPECT_EQ(program->m_HeaderVersion, c.version);
        EXPECT_EQ(program->m_TessellationBufferBase, c.bufferBase);
        EXPECT_EQ(program->EntryName(), "vert");
        EXPECT_EQ(program->Source(), kVertexSource);
        EXPECT_EQ(program->GetStage(), GpuProgramMetal::kStageVertex);
    }
    // An empty vertex blob is the dummy program; an empty fragment blob an
    // uncompiled Metal program.
    GpuProgram* dummy = CreateGpuProgramForType(kGfxRendererMetal, kGpuProgramTypeMetalVertex, nullptr, 0, nullptr);
    // Pushed by hand because Create returns only the Metal view of a program, and here that view
    // is null.
    m_Programs.push_back(dummy);
    EXPECT_EQ(AsGpuProgramMetal(dummy), nullptr);
    GpuProgramMetal* empty = Create(kGpuProgramTypeMetalFragment, {});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetStage(), GpuProgramMetal::kStageNone);
    // One compilation for each of the three usable blobs. The blob with the outside offset, the
    // dummy and the empty fragment program add none.
    EXPECT_EQ(Compilations().size(), 3u);
}

TEST_F(GpuProgramMetalTest, FastMathIsOffWhenTheSourceAsksAnywhere)
{
    Create(kGpuProgramTypeMetalFragment, ShortBlob("frag", kFragmentSource));
    // The marker stands after all the code and inside a comment, so the search has to cover the
    // whole text and not just its beginning.
    Create(kGpuProgramTypeMetalFragment, ShortBlob("frag", std::string(kFragmentSource) + "// VELTO_DISABLE_FASTMATH\n"));
    const std::vector<mtl::LibraryCompilation> compiled = Compilations();
    ASSERT_EQ(compiled.size(), 2u);
    EXPECT_TRUE(compiled[0].options.fastMathEnabled);
    EXPECT_FALSE(compiled[1].options.fastMathEnabled);
}

TEST_F(GpuProgramMetalTest, ARemapKeyPrependsTheTwoDefineLinesAndCompilesOnce)
{
    GpuProgramMetal* program = Create(kGpuProgramTypeMetalFragment, ShortBlob("frag", kFragmentSource));
    // Each entry takes four bits, lowest first, with eight inputs in the lower word and eight
    // outputs in the upper. 0x21 therefore reads as 1, then 2, and the upper word 3 sets the first
    // output.
    const uint64_t key = 0x0000000300000021ull; // inputs {1,2,0,...}, outputs {3,0,...}
    mtl::Function* first = program->GetFunction(key);
    ASSERT_NE(first, nullptr);
    // The same pointer means the second request came from the function table. The compile count
    // below confirms it.
    EXPECT_EQ(program->GetFunction(key), first);
    // This key stands for the function compiled when the program was created, so asking for it
    // adds no compilation.
    EXPECT_EQ(program->GetFunction(kMetalNoFragmentRemap), program->GetFunction(kMetalNoFragmentRemap));
    const std::vector<mtl::LibraryCompilation> compiled = Compilations();
    ASSERT_EQ(compiled.size(), 2u) << "the unremapped compile, then the key once";
    EXPECT_EQ(compiled[0].source, kFragmentSource);
    // The define lines come before the untouched source, and the stored source stays as it was.
    // All eight entries are written out, zeros included.
    EXPECT_EQ(compiled[1].source, std::string("#define XLT_REMAP_I {1,2,0,0,0,0,0,0}\n#define XLT_REMAP_O {3,0,0,0,0,0,0,0}\n") +
                                      kFragmentSource);
}

// Each block holds its own capture, so the text starts empty and one case cannot satisfy another's
// expectation.
TEST_F(GpuProgramMetalTest, CompileFailuresAndMissingEntryPointsPrintAndLeaveTheProgramUnsupported)
{
    {
        ConsoleCapture console;
        // The source compiles here and only the lookup of the entry point fails. The factory still
        // returns a program object, which is marked unsupported instead of being null.
        GpuProgramMetal* program = Create(kGpuProgramTypeMetalVertex, ShortBlob("missing", kVertexSource));
        EXPECT_FALSE(program->IsSupported());
        EXPECT_EQ(console.text, "Metal: Failed to get shader entry point 'missing'\n");
    }
    {
        ConsoleCapture console;
        const std::string source = "#error bad token\nvertex float4 vert() { return 0; }\n";
        GpuProgramMetal* program = Create(kGpuProgramTypeMetalVertex, ShortBlob("vert", source));
        EXPECT_FALSE(program->IsSupported());
        // Searching backwards from position 0 can only match at 0, so this tests for a prefix
        // without scanning the rest. The same idiom is used for logged calls further down.
        EXPECT_EQ(console.text.rfind("program_source:1: error: bad token\n\n\n", 0), 0u) << console.text;
        EXPECT_NE(console.text.find("vertex float4 vert()"), std::string::npos) << "the source follows";
        // A failed key is compiled again when asked again.
        EXPECT_EQ(program->GetFunction(kMetalNoFragmentRemap), nullptr);
        // The missing entry point, the failing source and the repeated request make three. Failed
        // attempts are listed too, which is how the retry becomes visible.
        EXPECT_EQ(Compilations().size(), 3u);
    }
    {
        ConsoleCapture console;
        // The warning shares its path with the error case: the text is printed, but the library
        // exists and the entry point is found in it, so the program stays supported.
        GpuProgramMetal* program = Create(kGpuProgramTypeMetalFragment, ShortBlob("frag", std::string("#warning x\n") + kFragmentSource));
        EXPECT_TRUE(program->IsSupported()) << "warnings keep the library";
        EXPECT_NE(console.text.find("warning: x"), std::string::npos);
    }
}

// The header's tessellation values are only a starting point: compiling a post-tessellation vertex
// function fills in or adjusts them, and a plain vertex function leaves them at their defaults.
TEST_F(GpuProgramMetalTest, TessellationPropertiesSettleOnTheFirstCompile)
{
    // This flag gates the whole reading of patch properties, so it must be on before the program
    // is created. Changing it later has no effect on values already settled.
    GetGraphicsCaps().metal.programFlag = true;
    GpuProgramMetal* quads = Create(kGpuProgramTypeMetalVertex, LongBlob(2, "post", kPatchSource));
    EXPECT_EQ(quads->m_PatchType, 2u);
    EXPECT_EQ(quads->m_ControlPointsPerPatch, 4);
    // The blob carries 0 for both the patches per group and the maximum factor. Zero means
    // unspecified here, and compilation settles them as 8 and 64.
    EXPECT_EQ(quads->m_PatchesPerThreadGroup, 8);
    EXPECT_EQ(quads->m_MaxTessellationFactor, 64);
    EXPECT_EQ(quads->m_FactorStepFunction, 1u);
    ASSERT_NE(quads->GetPatchKernel(), nullptr);
    EXPECT_EQ(quads->GetPatchKernel()->functionName(), "patchKernel");
    // With this flag on, the name is also handed to the patch kernel as its label. The program's
    // own name does not depend on the label.
    GetGraphicsCaps().metal.hasFunctionLabels = true;
    metal->SetGpuProgramName(quads, "Custom/Tessellated");
    EXPECT_EQ(quads->Name(), "Custom/Tessellated");
    EXPECT_EQ(quads->GetPatchKernel()->label(), "Custom/Tessellated");
    // An empty blob leaves the stage at none, which is what makes the rename below have no effect.
    GpuProgramMetal* unstaged = Create(kGpuProgramTypeMetalFragment, {});
    metal->SetGpuProgramName(unstaged, "ignored");
    EXPECT_EQ(unstaged->Name(), "") << "a program without a stage keeps no name";

    // Non-zero header values take the other path: the maximum factor 7 comes out as 8, while 3
    // patches per group is kept as given.
    GpuProgramMetal* odd = Create(kGpuProgramTypeMetalVertex, LongBlob(2, "post", kPatchSource, 7, 3));
    EXPECT_EQ(odd->m_MaxTessellationFactor, 8);
    EXPECT_EQ(odd->m_PatchesPerThreadGroup, 3);

    GpuProgramMetal* plain = Create(kGpuProgramTypeMetalVertex, LongBlob(2, "vert", kVertexSource));
    EXPECT_EQ(plain->m_FactorStepFunction, 0u);
    EXPECT_EQ(plain->GetPatchKernel(), nullptr);
    // -1 is the initial value of the field, so it shows that no patch function was read. 0 would
    // be a value that had been set.
    EXPECT_EQ(plain->m_ControlPointsPerPatch, -1);

    GetGraphicsCaps().metal.programFlag = false;
    // Same blob as the first program, so the only difference is the capability flag, and the patch
    // type stays at 0.
    GpuProgramMetal* noFamily = Create(kGpuProgramTypeMetalVertex, LongBlob(2, "post", kPatchSource));
    EXPECT_EQ(noFamily->m_PatchType, 0u) << "without the tessellation feature set nothing is read";
}

// Writes one group of each type into a single record and reads them all back at the end. The
// groups must not overlap, or a later write would destroy an earlier result.
TEST_F(GpuProgramMetalTest, ConstantValuesAreConvertedByDataType)
{
    MetalConstantBufferState& state = metal->ConstantBuffers();
    // A constant buffer is identified by its size in the upper 32 bits and its name id in the
    // lower. Two buffers with one name but different sizes are thus separate records.
    const uint64_t key = (64ull << 32) | 7u;
    state.RegisterConstantBuffer(key, 64, false, 2, 1);
    const int record = state.FindConstantBuffer(key);
    const float halves[] = {65536.0f, 1.0f, NAN};
    // Three halves take bytes 0 to 5. The bools follow at 8 and 9, the ints at 12 to 19, the
    // shorts at 20 to 23 and the float at 24 to 27, well inside the 64 bytes.
    WriteConstantValues(*metal, record, 0, 3, halves, 3);
    // Negative zero has its sign bit set, so a test of the raw bits would call it true. The
    // conversion has to compare the number with zero.
    const float bools[] = {-0.0f, 0.5f};
    WriteConstantValues(*metal, record, 8, 2, bools, 2);
    // Conversion cuts towards zero: -2.9 becomes -2, where rounding down would give -3, and 3.9
    // becomes 3.
    const float ints[] = {-2.9f, 3.9f};
    WriteConstantValues(*metal, record, 12, 1, ints, 2);
    // 40000 does not fit a signed 16-bit number and is held at 32767. A plain narrowing would wrap
    // it to -25536.
    const float shorts[] = {-7.5f, 40000.0f};
    WriteConstantValues(*metal, record, 20, 4, shorts, 2);
    const float floats[] = {0.25f};
    WriteConstantValues(*metal, record, 24, 0, floats, 1);

    const uint8_t* data = state.RecordData(record);
    uint16_t h[3];
    std::memcpy(h, data, sizeof(h));
    EXPECT_EQ(h[0], 0x7C00) << "65536 is past the largest half: infinity";
    EXPECT_EQ(h[1], 0x3C00);
    // An exponent of all ones with a non-zero fraction is what makes a half a NaN. The exact
    // fraction is left open, so the check does not tie the converter to one bit pattern.
    EXPECT_EQ(h[2] & 0x7C00, 0x7C00);
    EXPECT_NE(h[2] & 0x03FF, 0) << "NaN stays a NaN";
    EXPECT_EQ(data[8], 0) << "-0.0 is false";
    EXPECT_EQ(data[9], 1);
    int32_t i[2];
    std::memcpy(i, data + 12, sizeof(i));
    EXPECT_EQ(i[0], -2);
    EXPECT_EQ(i[1], 3);
    int16_t s[2];
    std::memcpy(s, data + 20, sizeof(s));
    EXPECT_EQ(s[0], -7);
    EXPECT_EQ(s[1], INT16_MAX);
    float f;
    std::memcpy(&f, data + 24, sizeof(f));
    EXPECT_EQ(f, 0.25f);
}

// Builds a values block by hand and checks both the bytes that arrive and the returned position.
// The position matters because the caller goes on reading from there.
TEST_F(GpuProgramMetalTest, ApplyParametersWritesBoundConstantBuffersAndConsumesTheWholeBlock)
{
    GpuProgramMetal* program = Create(kGpuProgramTypeMetalFragment, ShortBlob("frag", kFragmentSource));
    GpuProgramParameters parameters;
    std::vector<GpuProgramParameters::ConstantBuffer>& buffers = parameters.GetConstantBuffers();
    buffers.resize(2);
    buffers[0].nameID = 7;
    buffers[0].size = 96;
    // Its values are in the block all the same. They have to be stepped over, since stopping or
    // misjudging their length would make everything after them be read from the wrong place.
    buffers[1].nameID = 8; // never bound: skipped
    buffers[1].size = 16;
    // The second number is the byte offset in the buffer and the fourth the data type. Four floats
    // fill 0 to 15, the 4x4 matrix fills 16 to 79, and the bool (type 2) sits at 80.
    GpuProgramParameters::ValueParameter colour = {0, 0, 0, 0, 1, 4, 0};
    GpuProgramParameters::ValueParameter matrix = {0, 16, 0, 0, 4, 4, 1};
    GpuProgramParameters::ValueParameter flag = {0, 80, 0, 2, 1, 1, 0};
    buffers[0].values.push_back(colour);
    buffers[0].values.push_back(matrix);
    buffers[0].values.push_back(flag);
    buffers[1].values.push_back(colour);
    // Must combine the same size and name id as the first buffer above, since the program finds
    // the record through that pair.
    const uint64_t key = (96ull << 32) | 7u;
    metal->ConstantBuffers().RegisterConstantBuffer(key, 96, false, 2, 1);

    std::vector<uint8_t> block;
    // The current size is taken as the offset, so each call appends one word. The values are
    // stored as raw bits, floats included.
    auto word = [&](uint32_t value) { PutWord(block, block.size(), value); };
    auto numbers = [&](std::initializer_list<float> values)
    {
        for (float v : values)
        {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            word(bits);
        }
    };
    // 0xFFFF ends a list of values. There is one list for values outside any buffer, then one per
    // constant buffer in the order of the parameters, so an empty list still needs its end word.
    word(0xFFFF); // no loose values
    // The lower half names the value by its position in the buffer's list, the upper half is 1.
    // The numbers follow directly, and how many there are comes from the parameter: 4, 16 or 1
    // here.
    word((1u << 16) | 0);
    numbers({1, 2, 3, 4});
    word((1u << 16) | 1);
    numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    word((1u << 16) | 2);
    // A bool also travels as one float in the block and shrinks to a single byte when written.
    numbers({1.0f});
    word(0xFFFF);
    word((1u << 16) | 0);
    numbers({9, 9, 9, 9});
    word(0xFFFF);
    word(0); // no textures
    word(0); // buffer parameter 0 without a buffer
    word(0);
    // The buffer list has its own end word with all 32 bits set. The position just behind it is
    // what the call has to return.
    word(0xFFFFFFFFu);
    const size_t end = block.size();
    // This resize may move the storage, so block.data() is taken afterwards for both the call and
    // the comparison. The filler is unlike any end word, so reading on would not stop at the right
    // position by chance.
    block.resize(end + 8, 0xAB); // what follows (samplers) is not read

    const uint8_t* after = program->ApplyParameters(*metal, parameters, block.data());
    EXPECT_EQ(after, block.data() + end);
    const uint8_t* data = metal->ConstantBuffers().RecordData(metal->ConstantBuffers().FindConstantBuffer(key));
    // 20 floats are 80 bytes, the vector and the matrix together. The bool behind them is checked
    // as a byte.
    float written[20];
    std::memcpy(written, data, sizeof(written));
    EXPECT_EQ(written[0], 1.0f);
    EXPECT_EQ(written[3], 4.0f);
    // The matrix begins at float 4 because its offset is 16 bytes. Its element 12 is the first of
    // the last column, where the block has 5.
    EXPECT_EQ(written[4 + 12], 5.0f) << "the matrix at offset 16";
    EXPECT_EQ(data[80], 1) << "the bool as one byte";
}

TEST_F(GpuProgramMetalTest, VertexProgramsCacheTheirPipelinesUntilDestroyed)
{
    GpuProgramMetal* vertex = Create(kGpuProgramTypeMetalVertex, ShortBlob("vert", kVertexSource));
    GpuProgramMetal* fragment = Create(kGpuProgramTypeMetalFragment, ShortBlob("frag", kFragmentSource));
    fragment->SetName("Hidden/Test");
    // The creator is passed as a plain function pointer, so its lambda cannot capture anything and
    // reaches the counter and the device through statics. Both are set again on each run, as
    // statics outlive the test.
    static int s_Creations;
    s_Creations = 0;
    static mtl::Device* s_Device;
    s_Device = display.device.get();
    auto create = [](const metal::PipeKey& key) -> mtl::RenderPipelineState*
    {
        ++s_Creations;
        MetalPassFormatKey pass = {};
        pass.colorFormats[0] = static_cast<uint16_t>(mtl::PixelFormat::BGRA8Unorm);
        pass.colorCount = 1;
        pass.sampleCount = 1;
        // detach gives up the reference without releasing it, and the cache takes it over.
        // Returning a borrowed pointer here would make the cache release a reference it never had.
        return CreateMetalRenderPipelineState(*s_Device, key, pass).detach();
    };
    metal::PipeKey key;
    // Clears padding bytes as well as the fields, so the key's bytes depend on nothing but the
    // values set below.
    std::memset(&key, 0, sizeof(key));
    key.vertexProgram = vertex;
    key.fragmentProgram = fragment;
    // Selects the fragment function compiled without remapping. A zero would be a remap key of its
    // own and cause another compilation.
    key.fragmentRemapKey = kMetalNoFragmentRemap;
    const MetalGpuProgramServices& services = GetMetalGpuProgramServices();
    mtl::RenderPipelineState* state = services.cachedPipeline(vertex, key, create);
    ASSERT_NE(state, nullptr);
    // The vertex program was given no name, so the label can only have come from the fragment
    // program.
    EXPECT_EQ(state->descriptor().label, "Hidden/Test");
    EXPECT_EQ(state->descriptor().vertexFunction->functionName(), "vert");
    EXPECT_EQ(services.cachedPipeline(vertex, key, create), state);
    EXPECT_EQ(s_Creations, 1);
    EXPECT_EQ(vertex->PipelineCount(), 1u);

    // A failed creation is kept as null and not tried again.
    metal::PipeKey failing = key;
    // Without a fragment program the creation fails. The key differs from the first one, so this
    // is a miss and not the cached pipeline.
    failing.fragmentProgram = nullptr;
    EXPECT_EQ(services.cachedPipeline(vertex, failing, create), nullptr);
    EXPECT_EQ(services.cachedPipeline(vertex, failing, create), nullptr);
    // One successful and one failed creation. The second request for the failing key found the
    // stored null, so a bad pipeline costs a single attempt.
    EXPECT_EQ(s_Creations, 2);
    // The leak report of the fixture shows the pipeline went with the program.
}

// Three numberings meet here: channels of the mesh, attribute locations of the program, and buffer
// indices. The test gives them different values so that mixing up two of them shows.
TEST_F(GpuProgramMetalTest, TheVertexLayoutTakesTheProgramsChannelsAtItsLocations)
{
    GpuProgramMetal* vertex = Create(kGpuProgramTypeMetalVertex, ShortBlob("vert", kVertexSource));
    // Bits for channels 0, 2 and 3. Channel 1 is in the declaration but not in this mask, so it
    // must not become an attribute.
    vertex->m_SourceChannelMask = (1 << 0) | (1 << 2) | (1 << 3);
    vertex->m_VertexInputLocations[0] = 0;
    vertex->m_VertexInputLocations[2] = 2; // colour
    vertex->m_VertexInputLocations[3] = 1; // uv in stream 1
    VertexChannelsInfo channels = {};
    // Each entry is stream, byte offset, format and component count. Stream 0 holds two
    // three-float channels and four bytes, 12 + 12 + 4 = 28, which is the stride set below.
    channels.channels[0] = {0, 0, 0, 3};
    channels.channels[1] = {0, 12, 0, 3}; // not read by the program
    channels.channels[2] = {0, 24, 2, 4};
    channels.channels[3] = {1, 0, 1, 2};
    VertexDeclaration* declaration = metal->GetVertexDeclaration(channels);
    metal::PipeKey key;
    std::memset(&key, 0, sizeof(key));
    key.vertexProgram = vertex;
    key.vertexDeclaration = declaration;
    // Streams are placed from this index on, so stream 0 is read from buffer 2 and stream 1 from
    // buffer 3.
    key.firstVertexBufferIndex = 2;
    key.streamStrides[0] = 28;
    key.streamStrides[1] = 0;
    // No channel refers to streams 2 and 3, so their stride of 255 does not appear in the
    // descriptor checks.
    key.streamStrides[2] = key.streamStrides[3] = 255;
    mtl::VertexDescriptor descriptor;
    GetMetalGpuProgramServices().fillVertexDescriptor(key, descriptor);
    EXPECT_EQ(descriptor.attributes[0].format, mtl::VertexFormat::Float3);
    EXPECT_EQ(descriptor.attributes[0].bufferIndex, 2u);
    EXPECT_EQ(descriptor.attributes[2].format, mtl::VertexFormat::UChar4Normalized);
    EXPECT_EQ(descriptor.attributes[2].offset, 24u);
    // Attribute 1 is the texture coordinate, channel 3, placed there by its location. Had channel
    // numbers been used as attribute indices, this would be the unused channel 1.
    EXPECT_EQ(descriptor.attributes[1].format, mtl::VertexFormat::Half2);
    EXPECT_EQ(descriptor.attributes[1].bufferIndex, 3u);
    // Nothing is located at 3, although channel 3 is read. The attribute has to stay unset.
    EXPECT_EQ(descriptor.attributes[3].format, mtl::VertexFormat::Invalid);
    EXPECT_EQ(descriptor.layouts[2].stride, 28u);
    EXPECT_EQ(descriptor.layouts[2].stepFunction, mtl::VertexStepFunction::PerVertex);
    EXPECT_EQ(descriptor.layouts[3].stride, 16u) << "a zero stride reads one constant element";
    EXPECT_EQ(descriptor.layouts[3].stepFunction, mtl::VertexStepFunction::Constant);
    EXPECT_EQ(descriptor.layouts[3].stepRate, 0u);
}
// Immediate-mode geometry for the tests: each chunk becomes a vertex buffer
// (quads drawn as indexed triangles) on the Metal device.
class TestDynamicVBO : public DynamicVBO
{
public:
    // The device is kept a second time because DrawChunk creates buffers and draws through it.
    explicit TestDynamicVBO(GfxDevice& device) : DynamicVBO(device), m_Device(device) {}
    // The buffers of the draws so far, deleted while the device still runs.
    static void DeleteBuffers(GfxDevice& device)
    {
        // Must run before the device goes away, as the buffers are deleted through it. Clearing
        // the list keeps the next test from deleting them again.
        for (GfxBuffer* buffer : s_Buffers)
            device.DeleteBuffer(buffer);
        s_Buffers.clear();
    }
    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t, int topology, void** outVertices, void** outIndices) override
    {
        m_Stride = vertexStride;
        m_Topology = topology;
        // The storage belongs to this object, so the pointer handed out is valid until the next
        // chunk is requested. Zero filling gives unwritten vertices a defined content.
        m_Vertices.assign(static_cast<size_t>(vertexStride) * vertexCount, 0);
        *outVertices = m_Vertices.data();
        // Callers get no index storage: the indices are generated in DrawChunk.
        if (outIndices != nullptr)
            *outIndices = nullptr;
        return true;
    }
    // The number of vertices really written replaces the number requested, and DrawChunk sizes its
    // buffer by it. It has to be called between GetChunk and DrawChunk.
    void ReleaseChunk(uint32_t verticesWritten, uint32_t) override { m_Count = verticesWritten; }
    void DrawChunk(VertexDeclaration* vertexDecl) override
    {
        GfxBufferDesc vertexDesc;
        vertexDesc.size = static_cast<uint64_t>(m_Stride) * m_Count;
        vertexDesc.target = kGfxBufferTargetVertex;
        GfxBuffer* vertices = m_Device.CreateBuffer(vertexDesc);
        m_Device.UpdateBuffer(vertices, m_Vertices.data(), 0);
        std::vector<uint16_t> quads;
        // Adding 3 on the left avoids subtracting from an unsigned count, which would wrap for
        // fewer than 3 vertices. An incomplete last quad is dropped; 4 vertices give the six
        // indices 0 1 2 2 3 0.
        for (uint32_t quad = 0; quad + 3 < m_Count; quad += 4)
            for (uint16_t corner : {0, 1, 2, 2, 3, 0})
                quads.push_back(static_cast<uint16_t>(quad + corner));
        GfxBufferDesc indexDesc;
        indexDesc.size = quads.size() * 2;
        indexDesc.stride = 2;
        indexDesc.target = kGfxBufferTargetIndex;
        GfxBuffer* indices = m_Device.CreateBuffer(indexDesc);
        m_Device.UpdateBuffer(indices, quads.data(), 0);
        // Kept after the draw instead of being deleted at once, since the recorded draw refers to
        // them. The fixture deletes them in TearDown.
        s_Buffers.push_back(vertices);
        s_Buffers.push_back(indices);
        // Topology 0 is a triangle list, starting at the first index with no base vertex, for one
        // instance.
        const DrawBuffersRange range = {0, 0, static_cast<int32_t>(quads.size()), 0, 0, static_cast<int32_t>(m_Count), 1, 0};
        const VertexStreamSource stream = {vertices, m_Stride};
        m_Device.DrawBuffers(indices, 2, &stream, 1, &range, 1, vertexDecl);
    }
    void ReleaseRetiredBuffers() override {}

private:
    GfxDevice& m_Device;
    std::vector<uint8_t> m_Vertices;
    // Shared by all objects of the class: the device creates and destroys these through the
    // services, so the fixture has no object to ask for its buffers.
    static inline std::vector<GfxBuffer*> s_Buffers;
    uint32_t m_Stride = 0;
    uint32_t m_Count = 0;
    int m_Topology = 0;
};

// A frame with one vertex and one fragment program: a constant buffer
// "VGlobals" (the object-to-world matrix at 0) bound at vertex index 0, so
// streams start at vertex index 1.
class MetalDrawTest : public GpuProgramMetalTest
{
protected:
    // The order matters: names come before the constant buffer that uses a name id, and the device
    // services before the first draw that might need immediate geometry.
    void SetUp() override
    {
        GpuProgramMetalTest::SetUp();
        // The property names (constant buffers are keyed by their ids) and
        // the built-in names (the per-draw matrices).
        CleanupShaderPropertyNames();
        // Follows a cleanup, so the name table is built afresh and ids do not depend on names
        // registered by earlier tests.
        InitializeShaderPropertyNames();
        InitBuiltinShaderParamNames();
        GfxDeviceServices& services = *m_DeviceServices;
        // The services hold plain function pointers, so these lambdas capture nothing. Creation
        // and destruction are replaced as a pair, since an object made with new must go through
        // delete.
        services.createDynamicVBO = [](GfxDevice& device, MemLabelId) -> DynamicVBO* { return new TestDynamicVBO(device); };
        services.destroyDynamicVBO = [](DynamicVBO* vbo, MemLabelId) { delete vbo; };
        services.immediateVertexDeclaration = [](GfxDevice& device, uint32_t) -> VertexDeclaration*
        {
            VertexChannelsInfo channels = {};
            // Offsets are taken from the vertex struct itself, so the declaration follows if its
            // layout changes. Position is three floats and colour four.
            channels.channels[0] = {0, offsetof(ImmediateVertex, position), 0, 3};
            channels.channels[3] = {0, offsetof(ImmediateVertex, color), 0, 4};
            return device.GetVertexDeclaration(channels);
        };
        GpuProgramParameters::ConstantBuffer globals;
        globals.nameID = FastPropertyName("VGlobals").index;
        globals.size = 128;
        globals.bindIndex = 0;
        vertexParameters.GetConstantBuffers().push_back(globals);
        // Offset 0 of buffer 0, four rows by four columns. The name is one of the built-in
        // per-draw matrices, so the device fills it from the world matrix at each draw.
        vertexParameters.AddMatrixParam("velto_ObjectToWorld", 0, 0, 0, 4, 4, 0, -1, nullptr);
        // Same size and name id as the buffer above, 128 bytes. Tests find the record through this
        // key.
        globalsKey = (128ull << 32) | static_cast<uint32_t>(globals.nameID);

        metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionClear));
        GfxBufferDesc vertexDesc;
        // Sixteen vertices of three floats. Draws use at most 8 of them, so a base vertex of 1
        // still stays inside.
        vertexDesc.size = 12 * 16;
        vertexDesc.target = kGfxBufferTargetVertex;
        vertices = metal->CreateBuffer(vertexDesc);
        std::vector<uint8_t> zeros(vertexDesc.size);
        metal->UpdateBuffer(vertices, zeros.data(), 0);
        GfxBufferDesc indexDesc;
        // Eight 16-bit indices, enough for two triangles or two quads.
        indexDesc.size = 16;
        indexDesc.stride = 2;
        indexDesc.target = kGfxBufferTargetIndex;
        indices = metal->CreateBuffer(indexDesc);
        const uint16_t quad[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        metal->UpdateBuffer(indices, quad, 0);
        VertexChannelsInfo channels = {};
        // One three-float channel at offset 0, which matches the stride of 12 used by the draws.
        channels.channels[0] = {0, 0, 0, 3};
        declaration = metal->GetVertexDeclaration(channels);
    }
    void TearDown() override
    {
        // Guards against a SetUp that stopped before the device existed. In that case there are no
        // buffers to delete either.
        if (metal != nullptr)
        {
            metal->DeleteBuffer(vertices);
            metal->DeleteBuffer(indices);
            TestDynamicVBO::DeleteBuffers(*metal);
        }
        // Undone in the reverse order of SetUp, with the built-in names before the name table they
        // were registered in.
        CleanupBuiltinShaderParamNames();
        CleanupShaderPropertyNames();
        GpuProgramMetalTest::TearDown();
    }

    // The default vertex source also contains the fragment function. A test can therefore name
    // "frag" as the vertex entry and get a program that compiles but cannot form a pipeline.
    void Bind(const std::string& vertexEntry = "vert", const std::string& vertexSource = std::string(kVertexSource) + kFragmentSource)
    {
        GpuProgramMetal* vertex = Create(kGpuProgramTypeMetalVertex, ShortBlob(vertexEntry, vertexSource));
        // The program reads channel 0 alone, at attribute 0. Without these two lines it would have
        // no inputs from the declaration.
        vertex->m_SourceChannelMask = 1;
        vertex->m_VertexInputLocations[0] = 0;
        GpuProgramMetal* fragment = Create(kGpuProgramTypeMetalFragment, ShortBlob("frag", kFragmentSource));
        // The arrays are indexed by stage: 1 is vertex, 2 is fragment, and the empty slots leave
        // the other stages unbound.
        GpuProgram* programs[6] = {nullptr, vertex, fragment, nullptr, nullptr, nullptr};
        GpuProgramParameters* parameters[6] = {nullptr, &vertexParameters, &fragmentParameters, nullptr, nullptr, nullptr};
        metal->SetShadersThreadable(programs, parameters, nullptr);
    }

    void Draw(int topology, int indexCount, int baseVertex = 0, uint32_t instances = 1)
    {
        // The sixth number is the vertex count of the range, 8, which covers every index in the
        // index buffer.
        const DrawBuffersRange range = {topology, 0, indexCount, baseVertex, 0, 8, instances, 0};
        const VertexStreamSource stream = {vertices, 12};
        metal->DrawBuffers(indices, 2, &stream, 1, &range, 1, declaration);
    }

    // Passed to the device by address in Bind, so they live as members. Tests that need more
    // constant buffers add them before calling Bind.
    GpuProgramParameters vertexParameters;
    GpuProgramParameters fragmentParameters;
    uint64_t globalsKey = 0;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
};

TEST_F(MetalDrawTest, AQuadDrawIsIndexedTrianglesAndCountsItsPrimitivesAndInstances)
{
    Bind();
    metal->GetFrameStats().ResetAll();
    // Topology 2 is quads. Eight indices are two quads, counted as four triangles in the
    // statistics, while the second draw has no indices and adds none.
    Draw(2, 8);
    Draw(3, 0, 0, 0);
    const std::vector<std::string> draws = Calls("drawIndexedPrimitives:");
    ASSERT_EQ(draws.size(), 2u);
    // Metal's primitive type 3 is triangle, 8 is the index count, and index type 0 means 16-bit
    // indices.
    EXPECT_NE(draws[0].find(" 3 8 0 "), std::string::npos) << draws[0];
    EXPECT_EQ(draws[0].substr(draws[0].size() - 2), " 1");
    EXPECT_EQ(draws[1].substr(draws[1].size() - 2), " 1") << "no instances draws one";
    EXPECT_EQ(metal->GetFrameStats().primitives, 4);
    EXPECT_EQ(metal->GetFrameStats().draws, 2);
    EXPECT_EQ(metal->GetFrameStats().drawOperations, 2);
    // No indices gives no primitives in place of an unsigned wrap. For topology 1, a strip, each
    // index after the first two adds a triangle, so 5 give 3.
    EXPECT_EQ(GetMetalPrimitiveCount(4, 0), 0u);
    EXPECT_EQ(GetMetalPrimitiveCount(1, 5), 3u);
    const std::vector<std::string> streams = Calls("setVertexBuffer:offset:atIndex:");
    ASSERT_FALSE(streams.empty());
    // The call ends in offset 0 and index 1. Index 0 is taken by the program's constant buffer.
    EXPECT_EQ(streams.back().substr(streams.back().size() - 4), " 0 1") << "the stream after the program's one constant buffer";
}

TEST_F(MetalDrawTest, SinglePassStereoDrawsOncePerEyeOrTwiceTheInstances)
{
    Bind();
    // The two eyes split the 4x4 target into a left and a right half, so their viewports differ
    // and a switch has to be sent.
    metal->SetStereoViewport(0, RectInt(0, 0, 2, 4));
    metal->SetStereoViewport(1, RectInt(2, 0, 2, 4));
    struct Case
    {
        int mode;
        int eyeMask;
        size_t draws;
        const char* instances;
    };
    // Mode 0 draws once. Mode 1 draws once per eye in the mask, so mask 3 gives two draws and mask
    // 2 one. Mode 2 draws once with the instance count doubled.
    const Case cases[] = {{0, 3, 1, " 1"}, {1, 3, 2, " 1"}, {1, 2, 1, " 1"}, {2, 3, 1, " 2"}};
    for (const Case& c : cases)
    {
        metal->SetSinglePassStereo(c.mode);
        metal->SetStereoEyeMask(c.eyeMask);
        // The log still holds the draws of the earlier cases, so the count before the draw is
        // subtracted.
        const size_t before = Calls("drawIndexedPrimitives:").size();
        const size_t viewportsBefore = Calls("setViewport:").size();
        Draw(0, 6);
        const std::vector<std::string> draws = Calls("drawIndexedPrimitives:");
        ASSERT_EQ(draws.size() - before, c.draws) << "mode " << c.mode << " mask " << c.eyeMask;
        EXPECT_EQ(draws.back().substr(draws.back().size() - 2), c.instances) << "mode " << c.mode;
        if (c.mode == 1 && c.eyeMask == 3)
        {
            EXPECT_GT(Calls("setViewport:").size(), viewportsBefore) << "the second eye's viewport before its draw";
        }
    }
    // A target change starts again from the first eye.
    metal->SetSinglePassStereo(1);
    Draw(0, 6);
    EXPECT_EQ(metal->GetStereoState().GetActiveEye(), 1) << "the second eye drew last";
    // Any other target will do; the back buffer is at hand. What matters is that the active eye
    // was 1 before the change.
    RenderTargetSetup other = {};
    other.color[0] = metal->GetBackBufferColorSurface();
    other.colorCount = 1;
    other.depth = nullptr;
    other.cubemapFace = -1;
    metal->SetRenderTargets(other);
    EXPECT_EQ(metal->GetStereoState().GetActiveEye(), 0);
    metal->SetSinglePassStereo(0);
    metal->SetStereoEyeMask(3);
}

TEST_F(MetalDrawTest, TheSameWorldMatrixKeepsItsConstantsAndAnotherMovesThem)
{
    // Guards the rest of the test: the matrix has to be registered at offset 0 of the 128-byte
    // buffer, or the bytes read below would mean something else.
    ASSERT_EQ(vertexParameters.GetPerDrawMatrix(0).offset, 0);
    ASSERT_EQ(vertexParameters.GetPerDrawMatrix(0).bufferSize, 128);
    Bind();
    Matrix4x4f world = Matrix4x4f::identity;
    // Row 0, column 3 is the translation along x. Stored column by column, it is element 3 * 4 + 0
    // = 12.
    world.Get(0, 3) = 2.0f;
    metal->SetWorldMatrix(world);
    Draw(0, 6);
    MetalConstantBufferState& state = metal->ConstantBuffers();
    const int record = state.FindConstantBuffer(globalsKey);
    ASSERT_GE(record, 0);
    const uint8_t* first = state.RecordData(record);
    float written[16];
    std::memcpy(written, first, sizeof(written));
    EXPECT_EQ(written[12], 2.0f) << "column-major translation";
    Draw(0, 6);
    // The matrix has not changed, so the second draw reuses the same bytes and takes no new space.
    // A different pointer would mean a copy for every draw.
    EXPECT_EQ(state.RecordData(record), first);
    world.Get(0, 3) = 3.0f;
    metal->SetWorldMatrix(world);
    Draw(0, 6);
    EXPECT_NE(state.RecordData(record), first) << "bound data is copied before it changes";
    // Reads through the old pointer on purpose. An earlier draw in the same command buffer still
    // refers to those bytes, and overwriting them would change it after the fact.
    std::memcpy(written, first, sizeof(written));
    EXPECT_EQ(written[12], 2.0f) << "the first draw's bytes stay";
}

TEST_F(MetalDrawTest, ChangingOneStreamOffsetSendsAnOffsetOnlyCall)
{
    Bind();
    Draw(0, 6, 0);
    // Only the base vertex differs, and it is applied as a stream offset of 1 * 12 bytes. Buffer
    // and index stay the same, which is what permits the shorter call.
    Draw(0, 6, 1);
    const std::vector<std::string> offsets = Calls("setVertexBufferOffset:atIndex:");
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0], "setVertexBufferOffset:atIndex: 12 1");
}

class MetalDrawWithoutOffsetCallsTest : public MetalDrawTest
{
protected:
    // Has to be done in the constructor, since SetUp passes the profile on when it makes the
    // device.
    MetalDrawWithoutOffsetCallsTest() { m_Profile.hasSetBufferOffset = false; }
};

TEST_F(MetalDrawWithoutOffsetCallsTest, ChangingOneStreamOffsetRebindsTheBuffer)
{
    Bind();
    Draw(0, 6, 0);
    const size_t before = Calls("setVertexBuffer:offset:atIndex:").size();
    Draw(0, 6, 1);
    EXPECT_TRUE(Calls("setVertexBufferOffset:atIndex:").empty());
    const std::vector<std::string> full = Calls("setVertexBuffer:offset:atIndex:");
    // Exactly one more full binding, for the stream. The unchanged constant buffer must not be
    // bound again.
    ASSERT_EQ(full.size(), before + 1);
    EXPECT_EQ(full.back().substr(full.back().size() - 5), " 12 1");
}

TEST_F(MetalDrawTest, AFailedPipelineIsReportedOnceAndItsDrawsAreSkipped)
{
    ConsoleCapture console;
    Bind("frag"); // a fragment function as the vertex stage: the device refuses the pipeline
    Draw(0, 6);
    // The second draw uses the same key and finds the failure in the cache, which is why the
    // message appears once although both draws are dropped.
    Draw(0, 6);
    EXPECT_TRUE(Calls("draw").empty());
    EXPECT_TRUE(Calls("setVertexBuffer").empty()) << "nothing is bound for a skipped draw";
    size_t reports = 0;
    // Continues one character after each match, so the loop moves on and counts every occurrence.
    for (size_t at = console.text.find("Metal: Error creating pipeline state"); at != std::string::npos;
         at = console.text.find("Metal: Error creating pipeline state", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << console.text;
}

TEST_F(MetalDrawTest, NullGeometryDrawsTheirVerticesAndStageQueriesFollowTheBoundPrograms)
{
    EXPECT_FALSE(metal->IsShaderStageActive(1));
    Bind();
    EXPECT_TRUE(metal->IsShaderStageActive(1));
    EXPECT_TRUE(metal->IsShaderStageActive(2));
    // Stage 4 belongs to the patch kernel, which plain vertex programs lack. The tessellation test
    // expects it to be active.
    EXPECT_FALSE(metal->IsShaderStageActive(4));
    metal->DrawNullGeometry(0, 3, 0);
    // Six indices, two instances, starting at index 1. The byte offset is 1 * 2 for 16-bit
    // indices, hence the two twos at the end of the call.
    metal->DrawIndexedNullGeometry(0, indices, 6, 2, 1);
    EXPECT_EQ(Calls("drawPrimitives:"), std::vector<std::string>{"drawPrimitives:vertexStart:vertexCount:instanceCount: 3 0 3 1"});
    const std::vector<std::string> indexed = Calls("drawIndexedPrimitives:");
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(indexed[0].substr(indexed[0].size() - 4), " 2 2") << "offset one 16-bit index, two instances";
}
TEST_F(MetalDrawTest, NullGeometryAndIndirectDrawsCoverTheStereoEyes)
{
    Bind();
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = 0x40;
    // Indirect draws name their argument buffer by this id and not by pointer, so each test buffer
    // needs its own.
    desc.computeBufferID = ComputeBufferID(79);
    GfxBuffer* arguments = metal->CreateBuffer(desc);
    const uint32_t values[16] = {3, 1, 0, 0};
    metal->UpdateBuffer(arguments, values, 0);
    const bool saved = GetGraphicsCaps().metal.hasIndirectDraw;
    GetGraphicsCaps().metal.hasIndirectDraw = true;
    // Alternating eyes: each draw twice. Instanced: the direct draw doubles
    // its instances, the indirect one (whose count the GPU reads) is drawn
    // per eye.
    metal->SetSinglePassStereo(1);
    metal->DrawNullGeometry(0, 3, 1);
    EXPECT_EQ(Calls("drawPrimitives:vertexStart:").size(), 2u);
    metal->SetSinglePassStereo(2);
    metal->DrawNullGeometry(0, 3, 1);
    const std::vector<std::string> direct = Calls("drawPrimitives:vertexStart:");
    // One more than the two draws of the alternating mode: instanced stereo issues a single call
    // with the instance count doubled.
    ASSERT_EQ(direct.size(), 3u);
    EXPECT_EQ(direct.back(), "drawPrimitives:vertexStart:vertexCount:instanceCount: 3 0 3 2");
    metal->DrawNullGeometryIndirect(0, ComputeBufferID(79), 0);
    EXPECT_EQ(Calls("drawPrimitives:indirectBuffer:").size(), 2u);
    metal->SetSinglePassStereo(0);
    metal->DrawNullGeometryIndirect(0, ComputeBufferID(79), 0);
    EXPECT_EQ(Calls("drawPrimitives:indirectBuffer:").size(), 3u);
    GetGraphicsCaps().metal.hasIndirectDraw = saved;
    metal->DeleteBuffer(arguments);
}

TEST_F(MetalDrawTest, IndirectDrawsReadTheirArgumentsOnTheGpuOrElseOnTheCpu)
{
    Bind();
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = 0x40;
    desc.computeBufferID = ComputeBufferID(77);
    GfxBuffer* arguments = metal->CreateBuffer(desc);
    // The arguments start at byte 16, the fifth word: 6 indices or vertices, 2 instances, first
    // index or vertex 3. The zeros before them make a draw that ignores the offset come out empty.
    const uint32_t values[16] = {0, 0, 0, 0, 6, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    metal->UpdateBuffer(arguments, values, 0);
    const bool saved = GetGraphicsCaps().metal.hasIndirectDraw;

    GetGraphicsCaps().metal.hasIndirectDraw = true;
    const VertexStreamSource stream = {vertices, 12};
    metal->DrawBuffersIndirect(indices, &stream, 1, declaration, 0, ComputeBufferID(77), 16);
    metal->DrawNullGeometryIndirect(3, ComputeBufferID(77), 16);
    metal->DrawNullGeometryIndirect(3, ComputeBufferID(78), 16); // unknown: nothing
    const std::vector<std::string> indexed = Calls("drawIndexedPrimitives:indexType:");
    ASSERT_EQ(indexed.size(), 1u);
    // The requested offset counts from the start of the user's data. The Metal buffer begins with
    // a header, so the offset in the call is larger by its size.
    const std::string offset = " " + std::to_string(16 + static_cast<BufferMetal*>(arguments)->CounterHeaderSize());
    EXPECT_EQ(indexed[0].substr(indexed[0].size() - offset.size()), offset) << "past the buffer's counter header";
    const std::vector<std::string> plain = Calls("drawPrimitives:indirectBuffer:");
    ASSERT_EQ(plain.size(), 1u);
    // Topology 3 is lines, Metal's primitive type 1. The size of one above also shows that the
    // unknown id drew nothing.
    EXPECT_EQ(plain[0].rfind("drawPrimitives:indirectBuffer:indirectBufferOffset: 1 ", 0), 0u) << plain[0];

    // From here on the device must read the arguments itself and issue direct draws with the
    // numbers spelled out.
    GetGraphicsCaps().metal.hasIndirectDraw = false;
    metal->DrawIndexedNullGeometryIndirect(0, indices, ComputeBufferID(77), 16);
    metal->DrawNullGeometryIndirect(0, ComputeBufferID(77), 16);
    GetGraphicsCaps().metal.hasIndirectDraw = saved;
    const std::vector<std::string> cpuIndexed = Calls("drawIndexedPrimitives:indexCount:");
    ASSERT_EQ(cpuIndexed.size(), 1u);
    EXPECT_NE(cpuIndexed[0].find(" 3 6 0 "), std::string::npos) << cpuIndexed[0];
    EXPECT_EQ(cpuIndexed[0].substr(cpuIndexed[0].size() - 2), " 2") << "the second value is the instance count";
    // In order: triangles, start 3, 6 vertices, 2 instances. The indirect layout has count and
    // instances before the start, so the values change places.
    EXPECT_EQ(Calls("drawPrimitives:vertexStart:"), std::vector<std::string>{"drawPrimitives:vertexStart:vertexCount:instanceCount: 3 3 6 2"});
    metal->DeleteBuffer(arguments);
}
TEST_F(MetalDrawTest, ATessellatedQuadDrawReservesTheFactorsItsKernelWrites)
{
    GetGraphicsCaps().metal.programFlag = true;
    Bind("post", kPatchSource);
    // Checked first, as without an active patch stage the draw would go out as ordinary triangles
    // and the later expectations would mislead.
    ASSERT_TRUE(metal->IsShaderStageActive(4));
    GfxBufferDesc desc;
    desc.size = 128;
    desc.stride = 2;
    desc.target = kGfxBufferTargetIndex;
    GfxBuffer* patchIndices = metal->CreateBuffer(desc);
    // 64 indices fill the 128 bytes. The remainder by 8 keeps each one within the 8 vertices of
    // the range.
    std::vector<uint16_t> values(64);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>(i % 8);
    metal->UpdateBuffer(patchIndices, values.data(), 0);
    // 64 indices of 4-point patches: 16 patches, 192 bytes of quad factors
    // (8 bytes each would reserve 128, too few for the kernel's writes).
    const DrawBuffersRange range = {0, 0, 64, 0, 0, 8, 1, 0};
    const VertexStreamSource stream = {vertices, 12};
    metal->DrawBuffers(patchIndices, 2, &stream, 1, &range, 1, declaration);
    // A quad has four edge and two inside factors, a triangle three edge and one inside. At two
    // bytes each that makes 12 and 8.
    EXPECT_EQ(GetMetalTessellationFactorSize(2), 12u);
    EXPECT_EQ(GetMetalTessellationFactorSize(1), 8u);
    const std::vector<std::string> patches = Calls("drawPatches:");
    ASSERT_EQ(patches.size(), 1u);
    // Four control points per patch, starting at patch 0, 64 / 4 = 16 patches.
    EXPECT_EQ(patches[0].rfind("drawPatches:patchStart:patchCount:patchIndexBuffer:patchIndexBufferOffset:instanceCount:baseInstance: 4 0 16 ", 0),
              0u)
        << patches[0];
    EXPECT_EQ(Calls("setTessellationFactorScale:"), std::vector<std::string>{"setTessellationFactorScale: 1"});
    bool dispatched = false;
    std::string region;
    // A command buffer can have one open encoder at a time, so the kernel cannot be encoded into
    // the buffer with the open render pass. Its calls are looked for in the secondary one.
    if (mtl::CommandBuffer* secondary = metal->EncodingContext().SecondaryCommandBuffer())
        for (const std::string& call : secondary->log())
        {
            dispatched = dispatched || call.rfind("dispatchThreadgroups:", 0) == 0;
            if (call.rfind("setStageInRegion:", 0) == 0)
                region = call;
        }
    EXPECT_TRUE(dispatched) << "the patch kernel runs beside the open pass";
    EXPECT_EQ(region, "setStageInRegion: 0 0 0 64 1 1") << "16 patches of 4 control points, one instance";
    metal->DeleteBuffer(patchIndices);
}
TEST_F(MetalDrawTest, PipelinesWithoutADeclarationOrAfterTessellationLayOutTheFunctionsOwnAttributes)
{
    // Fetches the pipeline a draw has just made: the device fills the key, then the lookup runs
    // without a creator. It may only be used after a draw with the same state, since a miss would
    // call the null creator.
    auto pipelineOf = [this](VertexDeclaration* decl, const VertexStreamSource* streams, int streamCount, metal::PipeKey& key)
    {
        EXPECT_TRUE(metal->ApplyPipelineAndState(decl, streams, streamCount, false, &key));
        mtl::RenderPipelineState* state = AsGpuProgramMetal(metal->VertexProgram())->GetPipelineState(key, nullptr);
        EXPECT_NE(state, nullptr);
        return state != nullptr ? state->descriptor().vertexDescriptor : mtl::VertexDescriptor();
    };
    // Without a declaration every vertex reads one constant 16-byte value.
    Bind("vert", "struct In { float3 position [[attribute(0)]]; half4 colour [[attribute(3)]]; };\n"
                 "vertex float4 vert(In input [[stage_in]]) { return 0; }\n");
    metal->DrawNullGeometry(0, 3, 1);
    ASSERT_EQ(Calls("drawPrimitives:").size(), 1u);
    metal::PipeKey key;
    mtl::VertexDescriptor constant = pipelineOf(nullptr, nullptr, 0, key);
    EXPECT_EQ(constant.attributes[0].format, mtl::VertexFormat::Float3);
    EXPECT_EQ(constant.attributes[3].format, mtl::VertexFormat::Half4);
    EXPECT_EQ(constant.attributes[3].bufferIndex, 0u);
    EXPECT_EQ(constant.layouts[0].stride, 16u);
    EXPECT_EQ(constant.layouts[0].stepFunction, mtl::VertexStepFunction::Constant);
    // Metal requires a step rate of 0 with the constant step function, and every vertex then reads
    // the same element.
    EXPECT_EQ(constant.layouts[0].stepRate, 0u);

    // After tessellation: control points (float4 at 0, float2 at 16, stride
    // 32) at the first vertex buffer index, patch data at the next.
    GetGraphicsCaps().metal.programFlag = true;
    Bind("post", "struct ControlPoint { float4 position [[attribute(0)]]; float2 uv [[attribute(1)]]; };\n"
                 "struct PatchIn { patch_control_point<ControlPoint> points; float4 tint [[attribute(4)]]; };\n"
                 "[[patch(quad, 4)]] vertex float4 post(PatchIn input [[stage_in]]) { return 0; }\n"
                 "kernel void patchKernel(uint i [[thread_position_in_grid]]) {}\n");
    // Eight indices make two 4-point patches, enough for one patch draw that creates the pipeline.
    const DrawBuffersRange range = {0, 0, 8, 0, 0, 8, 1, 0};
    const VertexStreamSource stream = {vertices, 12};
    metal->DrawBuffers(indices, 2, &stream, 1, &range, 1, declaration);
    ASSERT_EQ(Calls("drawPatches:").size(), 1u);
    const mtl::VertexDescriptor patches = pipelineOf(declaration, &stream, 1, key);
    // Taken from the key and not written as a number, since it depends on how many constant
    // buffers come before the streams.
    const uint32_t first = key.firstVertexBufferIndex;
    EXPECT_EQ(patches.attributes[0].format, mtl::VertexFormat::Float4);
    EXPECT_EQ(patches.attributes[1].format, mtl::VertexFormat::Float2);
    EXPECT_EQ(patches.attributes[1].offset, 16u);
    EXPECT_EQ(patches.attributes[1].bufferIndex, first);
    // The members take 16 + 8 = 24 bytes, and the alignment of float4 rounds the struct up to 32.
    // The second attribute starts right after the float4, at 16.
    EXPECT_EQ(patches.layouts[first].stride, 32u);
    EXPECT_EQ(patches.layouts[first].stepFunction, mtl::VertexStepFunction::PerPatchControlPoint);
    EXPECT_EQ(patches.attributes[4].bufferIndex, first + 1);
    EXPECT_EQ(patches.layouts[first + 1].stride, 16u);
    EXPECT_EQ(patches.layouts[first + 1].stepFunction, mtl::VertexStepFunction::PerPatch);
    const GpuProgramMetal* program = AsGpuProgramMetal(metal->VertexProgram());
    // Pipeline creation stores both strides in the program, where the patch draw can find out how
    // large its output buffers have to be.
    EXPECT_EQ(program->m_ControlPointStride, 32u);
    EXPECT_EQ(program->m_PatchStride, 16u);
    // The kernel's outputs reach the draw at those two indices.
    std::vector<std::string> outputs;
    for (const std::string& call : Calls("setVertexBuffer"))
        if (call.find("atIndex:") != std::string::npos || call.find("withRange:") != std::string::npos)
            outputs.push_back(call);
    bool both = false;
    // The range is first index and count, so one call has to cover both buffers, starting at the
    // control points.
    for (const std::string& call : outputs)
        both = both || call.rfind("setVertexBuffers:offsets:withRange: " + std::to_string(first) + " 2", 0) == 0;
    EXPECT_TRUE(both) << "control-point and patch outputs bound together";
}

TEST_F(MetalDrawTest, TessellatedPipelinesTakeTheProgramsSettingsWithTheFactorCappedAt16)
{
    GetGraphicsCaps().metal.programFlag = true;
    // Header: partition mode 1 (integer), winding 1 (counter-clockwise),
    // maximum factor 0 (settled as 64).
    GpuProgramMetal* vertex = Create(kGpuProgramTypeMetalVertex, LongBlob(2, "post", kPatchSource));
    vertex->m_SourceChannelMask = 1;
    vertex->m_VertexInputLocations[0] = 0;
    GpuProgramMetal* fragment = Create(kGpuProgramTypeMetalFragment, ShortBlob("frag", kFragmentSource));
    ASSERT_EQ(vertex->m_MaxTessellationFactor, 64);
    GpuProgram* programs[6] = {nullptr, vertex, fragment, nullptr, nullptr, nullptr};
    GpuProgramParameters* parameters[6] = {nullptr, &vertexParameters, &fragmentParameters, nullptr, nullptr, nullptr};
    metal->SetShadersThreadable(programs, parameters, nullptr);
    const VertexStreamSource stream = {vertices, 12};
    metal::PipeKey key;
    // This call also creates and caches the pipeline, so the lookup below needs no creator.
    ASSERT_TRUE(metal->ApplyPipelineAndState(declaration, &stream, 1, false, &key));
    mtl::RenderPipelineState* state = vertex->GetPipelineState(key, nullptr);
    ASSERT_NE(state, nullptr);
    const mtl::RenderPipelineDescriptor& d = state->descriptor();
    // The cap applies to the descriptor alone. The program keeps its 64, which was checked above.
    EXPECT_EQ(d.maxTessellationFactor, 16u);
    EXPECT_EQ(d.tessellationPartitionMode, mtl::TessellationPartitionMode::Integer);
    EXPECT_EQ(d.tessellationOutputWindingOrder, mtl::Winding::CounterClockwise);
    EXPECT_EQ(d.tessellationFactorStepFunction, mtl::TessellationFactorStepFunction::PerPatch) << "the program has a patch kernel";
    EXPECT_FALSE(d.tessellationFactorScaleEnabled);
    EXPECT_EQ(d.tessellationControlPointIndexType, mtl::TessellationControlPointIndexType::None);
}

TEST_F(MetalDrawTest, NullGeometryOfAPostTessellationProgramIsDrawnAsPatches)
{
    GetGraphicsCaps().metal.programFlag = true;
    Bind("post", kPatchSource);
    // With 4 control points, 8 vertices are 2 patches. The topology argument 0 does not matter for
    // a patch draw.
    metal->DrawNullGeometry(0, 8, 1);
    metal->DrawIndexedNullGeometry(0, indices, 8, 2, 0);
    EXPECT_TRUE(Calls("drawPrimitives:").empty());
    EXPECT_TRUE(Calls("drawIndexedPrimitives:").empty());
    const std::vector<std::string> patches = Calls("drawPatches:");
    ASSERT_EQ(patches.size(), 2u);
    // The common part ends with 4 control points and start 0, so the number appended to it is the
    // patch count. Instances are multiplied into that count: 8 / 4 * 2 = 4.
    const std::string prefix = "drawPatches:patchStart:patchCount:patchIndexBuffer:patchIndexBufferOffset:instanceCount:baseInstance: 4 0 ";
    EXPECT_EQ(patches[0].rfind(prefix + "2 ", 0), 0u) << "8 vertices of 4-point patches: " << patches[0];
    EXPECT_EQ(patches[1].rfind(prefix + "4 ", 0), 0u) << "2 patches of 8 indices, 2 instances: " << patches[1];
}

TEST_F(MetalDrawTest, PatchKernelPipelinesReadTheDeclarationsStreamsPerThread)
{
    GetGraphicsCaps().metal.programFlag = true;
    GetGraphicsCaps().metal.hasComputePipelineDescriptor = true;
    Bind("post", kPatchSource);
    GpuProgramMetal* vertex = AsGpuProgramMetal(metal->VertexProgram());
    ASSERT_NE(vertex->GetPatchKernel(), nullptr);
    // Builds the compute pipeline key for one index type and one stride of stream 0. The index
    // type is the index size in bytes, or 0 for a draw without indices.
    auto keyOf = [&](int32_t indexType, uint8_t stride)
    {
        ComputePipelineKey key;
        std::memset(&key, 0, sizeof(key));
        key.kernel = vertex->GetPatchKernel();
        key.vertexProgram = vertex;
        key.vertexDeclaration = declaration;
        key.indexType = indexType;
        // Streams start at index 3, so the index buffer goes to 2, directly in front of them.
        key.firstBufferIndex = 3;
        key.streamStrides[0] = stride;
        key.streamStrides[1] = key.streamStrides[2] = key.streamStrides[3] = 255;
        return key;
    };
    struct Case
    {
        int32_t indexType;
        uint8_t stride;
        mtl::StepFunction step;
        uint32_t stepRate;
    };
    // The three cases are a 16-bit indexed mesh, an unindexed one, and a 32-bit indexed one with
    // stride 0. A zero stride wins over the index type: the step function is constant and its rate
    // 0.
    const Case cases[] = {{2, 12, mtl::StepFunction::ThreadPositionInGridXIndexed, 1},
                          {0, 12, mtl::StepFunction::ThreadPositionInGridX, 1},
                          {4, 0, mtl::StepFunction::Constant, 0}};
    for (const Case& c : cases)
    {
        const ComputePipelineKey key = keyOf(c.indexType, c.stride);
        mtl::ComputePipelineState* state = metal->GetComputePipelineState(key);
        ASSERT_NE(state, nullptr);
        // The same key must give the same object, so the kernel pipeline is made once and not for
        // every draw.
        EXPECT_EQ(metal->GetComputePipelineState(key), state);
        const mtl::StageInputOutputDescriptor& input = state->descriptor().stageInputDescriptor;
        EXPECT_EQ(input.attributes[0].format, mtl::VertexFormat::Float3) << c.indexType;
        EXPECT_EQ(input.attributes[0].bufferIndex, 3u);
        // A zero stride is laid out as one 16-byte element, as for render pipelines.
        EXPECT_EQ(input.layouts[3].stride, c.stride != 0 ? c.stride : 16u) << c.indexType;
        EXPECT_EQ(input.layouts[3].stepFunction, c.step) << c.indexType;
        EXPECT_EQ(input.layouts[3].stepRate, c.stepRate) << c.indexType;
        if (c.indexType != 0)
        {
            EXPECT_EQ(input.indexType, c.indexType == 4 ? mtl::IndexType::UInt32 : mtl::IndexType::UInt16);
            EXPECT_EQ(input.indexBufferIndex, 2u) << "just before the streams";
        }
    }
    // Older systems make the pipeline from the kernel alone.
    GetGraphicsCaps().metal.hasComputePipelineDescriptor = false;
    // A stride of 24 makes a key that was not used before. With 12 the lookup would return the
    // pipeline cached earlier, made with the full description.
    mtl::ComputePipelineState* bare = metal->GetComputePipelineState(keyOf(0, 24));
    ASSERT_NE(bare, nullptr);
    // The layout was never filled in, so its stride is still the initial 0 although the key says
    // 24.
    EXPECT_EQ(bare->descriptor().stageInputDescriptor.layouts[3].stride, 0u);
    EXPECT_EQ(bare->function(), vertex->GetPatchKernel());
}

TEST_F(MetalDrawTest, DrawCallInfoCarriesTheBaseInstanceAndAtLeastOneInstance)
{
    GpuProgramParameters::ConstantBuffer info;
    info.nameID = FastPropertyName("VeltoDrawCallInfo").index;
    info.size = 16;
    info.bindIndex = 3;
    // Added before Bind, so the buffer is already among the parameters when the programs are set.
    fragmentParameters.GetConstantBuffers().push_back(info);
    Bind();
    // The last two numbers are 0 instances and base instance 5. The device turns the 0 into 1,
    // both for the draw and for the value the shader sees.
    const DrawBuffersRange range = {0, 0, 6, 0, 0, 8, 0, 5};
    const VertexStreamSource stream = {vertices, 12};
    metal->DrawBuffers(indices, 2, &stream, 1, &range, 1, declaration);
    MetalConstantBufferState& state = metal->ConstantBuffers();
    ASSERT_GE(state.DrawCallInfoRecord(), 0);
    EXPECT_EQ(state.Records()[static_cast<size_t>(state.DrawCallInfoRecord())].block, 4);
    uint32_t written[4];
    std::memcpy(written, state.RecordData(state.DrawCallInfoRecord()), sizeof(written));
    EXPECT_EQ(written[0], 5u);
    EXPECT_EQ(written[1], 1u) << "no instances count as one";
    EXPECT_EQ(state.GetBlock(4).state, MetalConstantBufferState::kBound);
    bool bound = false;
    // The buffer index is the last number of the call, so its ending is enough to tell where the
    // buffer was bound, whichever form of the call was used.
    for (const std::string& call : Calls("setFragmentBuffer"))
        bound = bound || call.substr(call.size() - 2) == " 3";
    EXPECT_TRUE(bound) << "the draw-call info reaches the fragment stage at its index";
}
// A prepared batch over the fixture's quad: per-draw data bound at fragment
// index 1, material buffers at fragment index 2.
class MetalPreparedBatchTest : public MetalDrawTest
{
protected:
    void SetUp() override
    {
        MetalDrawTest::SetUp();
        GfxBufferDesc desc;
        desc.size = 64;
        desc.target = kGfxBufferTargetVertex;
        material = metal->CreateBuffer(desc);
        // Filled with a value of its own so that the buffer has content before it is bound.
        std::vector<uint8_t> bytes(64, 7);
        metal->UpdateBuffer(material, bytes.data(), 0);
        mesh.indexBuffer = indices;
        mesh.streamCount = 1;
        mesh.reserved = 0;
        std::memset(mesh.streams, 0, sizeof(mesh.streams));
        // Same stream and stride as the single draws of the base fixture, so batch and plain draws
        // can share their expectations.
        mesh.streams[0] = {vertices, 12};
        mesh.declaration = declaration;
    }
    void TearDown() override
    {
        if (metal != nullptr)
            metal->DeleteBuffer(material);
        MetalDrawTest::TearDown();
    }

    // Commands in temporary job memory, as the device frees them.
    MetalPreparedBatch Batch(const std::vector<MetalBatchDrawCommand>& commands, uint32_t perDrawSize, uint32_t secondarySize)
    {
        MetalPreparedBatch batch = {};
        // Drawing the batch frees this memory, so each result of Batch has to be drawn exactly
        // once. A second draw would use freed commands, and none at all would leak them.
        batch.commands = static_cast<MetalBatchDrawCommand*>(VELTO_MALLOC(kMemTempJobAlloc, commands.size() * sizeof(MetalBatchDrawCommand)));
        std::memcpy(batch.commands, commands.data(), commands.size() * sizeof(MetalBatchDrawCommand));
        batch.commandCount = static_cast<uint32_t>(commands.size());
        batch.meshes = meshes;
        batch.subMeshes = ranges;
        batch.perDrawSize = perDrawSize;
        batch.secondarySize = secondarySize;
        // Shared by all batches of a test: the next call of Batch overwrites the data of the
        // previous one, so each has to be drawn before the next is built.
        perDrawData.assign(commands.size() * perDrawSize, 0);
        // Every draw gets its own byte value: with 80 bytes per draw, bytes 0 to 79 are 1 and 80
        // to 159 are 2. With a size of 0 the loop does not run, so there is no division by zero.
        for (size_t i = 0; i < perDrawData.size(); ++i)
            perDrawData[i] = static_cast<uint8_t>(i / perDrawSize + 1);
        batch.perDrawData = perDrawData.data();
        // The stage is a flag bit and the buffer index sits from bit 8 up: 1 for the per-draw data
        // here and 2 for the material below.
        batch.perDrawMask = kMetalBatchFragmentStageBit | (1u << 8);
        batch.materialMask = kMetalBatchFragmentStageBit | (2u << 8);
        return batch;
    }
    static MetalBatchDrawCommand Command(uint8_t flags, GfxBuffer* materialBuffer = nullptr)
    {
        MetalBatchDrawCommand command = {};
        command.material = materialBuffer;
        command.flags = flags;
        command.subMeshCount = 1;
        return command;
    }
    void DrawBatch(const MetalPreparedBatch& batch)
    {
        GfxPreparedBatch record;
        // The device takes an untyped record that carries the Metal batch as bytes. Copying the
        // size of the record relies on both structs having the same size.
        std::memcpy(&record, &batch, sizeof(record));
        metal->DrawPreparedBatch(record);
    }

    GfxBuffer* material = nullptr;
    MetalBatchMesh mesh = {};
    MetalBatchMesh meshes[2] = {};
    // Commands take these in turn, one each. The third range is two quads, unlike the others, so a
    // command that takes the wrong one shows in the primitive count.
    DrawBuffersRange ranges[4] = {{0, 0, 6, 0, 0, 8, 1, 0}, {0, 0, 6, 0, 0, 8, 1, 0}, {2, 0, 8, 0, 0, 8, 1, 0}, {0, 0, 6, 0, 0, 8, 1, 0}};
    std::vector<uint8_t> perDrawData;
};

TEST_F(MetalPreparedBatchTest, EachDrawGetsItsPerDrawSlotItsMeshAndItsMaterial)
{
    Bind();
    const GfxRasterState raster = {2, 0, 0.0f, 1, {}};
    metal->SetRasterState(metal->CreateRasterState(raster));
    // Two entries, because two commands carry the next-mesh flag. The command between them goes on
    // with the mesh of the one before.
    meshes[0] = mesh;
    meshes[1] = mesh;
    const MetalPreparedBatch batch = Batch({Command(kMetalBatchNextMesh | kMetalBatchMaterialChanged, material),
                                            Command(kMetalBatchInvertedWinding), Command(kMetalBatchNextMesh)},
                                           80, 0);
    metal->GetFrameStats().ResetAll();
    DrawBatch(batch);
    ASSERT_EQ(Calls("drawIndexedPrimitives:").size(), 3u);
    EXPECT_EQ(metal->GetFrameStats().primitives, 2 + 2 + 4) << "the third draw takes the third range, a quad";

    // The per-draw data: one 128-byte slot per draw, each bound in its turn.
    MetalConstantBufferState& state = metal->ConstantBuffers();
    const MetalConstantBufferState::Block& block = state.GetBlock(2);
    ASSERT_TRUE(block.buffer);
    int record = -1;
    // Runs on after a match, so the index ends at the last record of the block. That is where the
    // third draw's data should be.
    for (size_t i = 0; i < state.Records().size(); ++i)
        if (state.Records()[i].block == 2)
            record = static_cast<int>(i);
    ASSERT_GE(record, 0);
    const uint32_t last = state.Records()[static_cast<size_t>(record)].offset;
    // The third slot starts 2 * 128 = 256 bytes after the first. This is checked before the
    // subtraction, which would wrap for a smaller unsigned value.
    ASSERT_GE(last, 256u);
    const uint32_t first = last - 256;
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(block.contents + first + i * 128, perDrawData.data() + i * 80, 80), 0) << "draw " << i;
    EXPECT_EQ(metal->BufferBindings().Offset(2, 1), last);
    const std::vector<std::string> offsets = Calls("setFragmentBufferOffset:atIndex:");
    // The first draw binds the buffer and the other two use the offset call, so three draws give
    // two entries.
    ASSERT_EQ(offsets.size(), 2u) << "the later draws move the slot's offset only";
    EXPECT_EQ(offsets[0], "setFragmentBufferOffset:atIndex: " + std::to_string(first + 128) + " 1");
    EXPECT_EQ(offsets[1], "setFragmentBufferOffset:atIndex: " + std::to_string(first + 256) + " 1");
    EXPECT_EQ(metal->BufferBindings().Buffer(2, 2), static_cast<BufferMetal*>(material)->Storage().buffer.get());
    const std::vector<std::string> windings = Calls("setFrontFacingWinding:");
    ASSERT_GE(windings.size(), 2u);
    // The second draw alone asks for inverted winding, so one call switches and the next switches
    // back. The device must not stay inverted after the batch.
    EXPECT_NE(windings[windings.size() - 2], windings.back()) << "the inverted draw switches the winding back and forth";
    EXPECT_FALSE(metal->InvertedWinding());
}

TEST_F(MetalPreparedBatchTest, TheSecondRegionHoldsTheCopiesWhicheverSizeIsLarger)
{
    struct Case
    {
        uint32_t count, perDrawSize, secondarySize, bytes;
    };
    // The larger of the two sizes is rounded up and multiplied by the count: 80 becomes 128, times
    // 3 is 384, in either order, and 64 stays 64. In the last case the product is 2 to the 32nd,
    // which does not fit, and the result is 0.
    const Case cases[] = {{3, 80, 16, 384}, {3, 16, 80, 384}, {2, 64, 0, 128}, {0, 80, 16, 0}, {0x10000, 0x10000, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetMetalBatchReservation(c.count, c.perDrawSize, c.secondarySize), c.bytes)
            << c.count << " x " << c.perDrawSize << " / " << c.secondarySize;

    // The first region fits the copies exactly, leaving no room for the
    // secondary size: the copies go to a second region that holds them
    // although the secondary size is the smaller.
    Bind();
    meshes[0] = mesh;
    Draw(0, 6); // the constants laid out, so the batch itself takes no region for them
    MetalScratchBuffer& scratch = *metal->GeneralScratch();
    const ScratchEntry* entry = scratch.CurrentEntry();
    ASSERT_NE(entry, nullptr);
    const uint32_t copies = 3 * 128;
    // Makes sure that the amount taken next is positive. The subtraction is unsigned and would
    // wrap if the region had less room left.
    ASSERT_GT(entry->length, static_cast<uint32_t>(entry->bytesUsed) + copies);
    // Uses up the region except for 384 bytes. The three copies would just fit, but nothing more.
    scratch.Allocate(entry->length - static_cast<uint32_t>(entry->bytesUsed) - copies, nullptr, 0);
    // Remembered so that the batch's buffer can be compared with it after the draw.
    const mtl::Buffer* filled = scratch.CurrentEntry()->buffer.get();
    const MetalPreparedBatch batch = Batch({Command(kMetalBatchNextMesh), Command(0), Command(0)}, 80, 16);
    DrawBatch(batch);
    ASSERT_EQ(Calls("drawIndexedPrimitives:").size(), 4u);
    MetalConstantBufferState& state = metal->ConstantBuffers();
    const MetalConstantBufferState::Block& block = state.GetBlock(2);
    EXPECT_NE(block.buffer.get(), filled) << "a second region was taken";
    EXPECT_EQ(block.buffer.get(), scratch.CurrentEntry()->buffer.get());
    uint32_t end = 0;
    for (const MetalConstantBufferState::Record& record : state.Records())
        if (record.block == 2)
            end = record.offset + record.size;
    // The last copy starts at 256 and is 80 bytes long, not rounded up, so it ends at 336. The
    // slots begin at 0 because the region is new.
    EXPECT_EQ(end, 2 * 128 + 80u);
    EXPECT_LE(end, static_cast<uint32_t>(scratch.CurrentEntry()->bytesUsed)) << "the last copy lies inside the reservation";
    // Third slot against the third draw's packed data at 2 * 80 = 160, to show that the copies
    // really went into the new region.
    EXPECT_EQ(std::memcmp(block.contents + 256, perDrawData.data() + 160, 80), 0);
}

TEST_F(MetalPreparedBatchTest, DrawsWithoutAMeshOrAPipelineAreSkippedAndTheCommandsFreed)
{
    // No mesh yet: nothing is drawn (the commands are still freed, which the
    // leak checker sees).
    Bind();
    meshes[0] = mesh;
    // The first command has no mesh because none was selected yet, the second selects one and
    // draws. The sizes of 0 leave out per-draw data altogether.
    DrawBatch(Batch({Command(0), Command(kMetalBatchNextMesh)}, 0, 0));
    EXPECT_EQ(Calls("drawIndexedPrimitives:").size(), 1u);
    Bind("frag"); // no pipeline for these programs
    DrawBatch(Batch({Command(kMetalBatchNextMesh)}, 16, 0));
    // Still the one draw from before: the log keeps growing, so the same number means that the
    // second batch drew nothing.
    EXPECT_EQ(Calls("drawIndexedPrimitives:").size(), 1u);
}

TEST_F(MetalDrawTest, AClearInsideAPassIsDrawnAndTheBoundProgramsComeBack)
{
    Bind();
    GpuProgram* vertex = metal->VertexProgram();
    GpuProgram* fragment = metal->FragmentProgram();
    // Remembered with the two programs because drawing the clear needs a state of its own, and the
    // device has to put back what was bound before.
    const DeviceBlendState* blend = metal->CurrentBlendState();
    Draw(0, 6);
    ASSERT_TRUE(metal->EncodingContext().InRenderPass());
    const size_t passes = Calls("renderCommandEncoderWithDescriptor:").size();
    metal->Clear(1 | 4, ColorRGBAf(1, 0, 0, 1), 1.0f, 7);
    // An equal number of encoders shows that the clear did not end the pass and begin another,
    // which would have had to store and load the targets.
    EXPECT_EQ(Calls("renderCommandEncoderWithDescriptor:").size(), passes) << "the open pass goes on";
    bool clearPipeline = false;
    for (const std::string& call : Calls("setRenderPipelineState:"))
        clearPipeline = clearPipeline || call.find("Hidden/InternalClearMetal") != std::string::npos;
    EXPECT_TRUE(clearPipeline);
    const std::vector<std::string> draws = Calls("draw");
    ASSERT_EQ(draws.size(), 2u);
    // Triangles with six indices: the clear's quad goes through the fixture's dynamic vertex
    // buffer, which turns its four corners into two triangles.
    EXPECT_NE(draws[1].find("drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount: 3 6 "), std::string::npos)
        << draws[1];
    EXPECT_EQ(metal->VertexProgram(), vertex);
    EXPECT_EQ(metal->FragmentProgram(), fragment);
    EXPECT_EQ(metal->CurrentBlendState(), blend);
    // Restoring the pointers alone is not enough. The pipeline was replaced by the clear's, so
    // this draw has to set the program's own again.
    Draw(0, 6);
    EXPECT_EQ(Calls("draw").size(), 3u) << "the programs draw again after the clear";
}
TEST_F(MetalDrawTest, ShaderPropertiesAreWrittenIntoTheBoundProgramsConstants)
{
    GpuProgramParameters::ConstantBuffer material;
    material.nameID = FastPropertyName("FGlobals").index;
    material.size = 16;
    material.bindIndex = 0;
    fragmentParameters.GetConstantBuffers().push_back(material);
    // Four components at offset 0 of the only constant buffer, which fills its 16 bytes.
    fragmentParameters.AddVectorParam("_Tint", 0, 0, 0, 4, 0, -1, nullptr);
    // The size of the values block follows from the parameters, so it is computed once all of them
    // are added and before the program is bound.
    fragmentParameters.ComputeValueBufferSize();
    Bind();
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
    sheet->SetVector(FastPropertyName("_Tint"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f), 0);
    metal->ApplyShaderProperties(sheet);
    // Released before the result is read, so the values checked below must already lie in the
    // constant buffer and not in the sheet.
    sheet->Release();
    MetalConstantBufferState& state = metal->ConstantBuffers();
    // The key repeats the size of 16 and the name id of the buffer declared above.
    const int record = state.FindConstantBuffer((16ull << 32) | static_cast<uint32_t>(material.nameID));
    ASSERT_GE(record, 0);
    float tint[4];
    std::memcpy(tint, state.RecordData(record), sizeof(tint));
    EXPECT_EQ(tint[0], 0.25f);
    EXPECT_EQ(tint[3], 1.0f);
}
} // namespace
