/*
 * Exercises ComputeBuffer and ComputeShader against a recording device: tests call them, then
 * check the calls the device noted, the messages logged and the state the shader keeps. Two
 * fixtures install that device as both the current and the backend one and switch the compute
 * capability on before a test body runs. Buffer tests follow creation, data, counters and release.
 * Shader tests fill variants by hand, wake the shader to build its kernels, then bind and
 * dispatch; the last ones pass variants through their binary form. Devices and capabilities are
 * global state, so the order of set-up and tear-down matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
// Set-up sits in the constructor and tear-down in the destructor, so both device pointers are
// valid for the whole test body and for buffers local to it.
class ComputeBufferTest : public testing::Test
{
protected:
    ComputeBufferTest() : m_Buffers(m_Device)
    {
        // The bit is or-ed in, which leaves the other capabilities as they were; one test clears
        // it again before it makes a buffer.
        GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
        // The answer has to be in place before a test makes its first buffer, because the id is
        // asked for during construction.
        m_Device.SetAnswer(kGfxOpNextComputeBufferID, ComputeBufferID(7));
        SetGfxDevice(&m_Device);
        SetBackendGfxDevice(&m_Device);
    }
    ~ComputeBufferTest() override
    {
        // Both pointers are cleared in the destructor's body, which runs before the member
        // m_Device is destroyed, so neither is left pointing at a dead device.
        SetBackendGfxDevice(nullptr);
        SetGfxDevice(nullptr);
    }

    // Declaration order matters: the store is constructed on the device and must come after it,
    // and the environment, built first and destroyed last, encloses both.
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    TestBufferStore m_Buffers;
};

// Compares whole messages, not parts of them: a message with one extra character does not count.
// Returning the number lets a test tell "logged once" from "logged each time".
size_t CountMessages(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message == text ? 1u : 0u;
    return count;
}
} // namespace

// The flags add up from parts: a plain buffer gives 0x10, append adds 0x40 and counter adds 0x80.
// Raw takes 0x20 in place of 0x10, so raw with counter is 0x20 + 0x80 = 0xA0. Indirect arguments
// give 0x100 without the 0x10.
TEST(ComputeBufferUsageTest, TypeBitsGiveTheDeviceUsageFlags)
{
    struct Case
    {
        uint32_t type;
        uint32_t usage;
    } cases[] = {
        {0, 0x10},
        {kComputeBufferRaw, 0x20},
        {kComputeBufferAppend, 0x50},
        {kComputeBufferCounter, 0x90},
        {kComputeBufferIndirectArguments, 0x100},
        {kComputeBufferRaw | kComputeBufferCounter, 0xA0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeBufferUsageFlags(c.type), c.usage) << c.type;
}

TEST_F(ComputeBufferTest, ABufferIsMadeWithItsIdSizeAndStrideAndGivesBothBackWhenDestroyed)
{
    {
        // The inner scope ends the buffer's life before the two checks after it, which count what
        // the destructor gave back. The size is elements times stride: 64 * 56 = 3584 bytes.
        ComputeBuffer buffer(64, 56, 0);
        EXPECT_EQ(buffer.GetBufferID(), ComputeBufferID(7));
        ASSERT_NE(buffer.GetBuffer(), nullptr);
        const GfxBufferDesc& desc = buffer.GetBuffer()->GetDesc();
        EXPECT_EQ(desc.size, 64u * 56u);
        EXPECT_EQ(desc.stride, 56u);
        EXPECT_EQ(desc.target, 0x10u);
        EXPECT_EQ(desc.usage, 0u);
        EXPECT_EQ(desc.computeBufferID, ComputeBufferID(7));
        ASSERT_EQ(m_Buffers.uploads.size(), 1u) << "one update without data";
        EXPECT_TRUE(m_Buffers.uploads[0].bytes.empty());
    }
    // One buffer deleted and one id freed: the id is a resource of its own and has to go back as
    // well as the buffer.
    EXPECT_EQ(m_Buffers.deleted, 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpFreeComputeBufferID), 1);
}

TEST_F(ComputeBufferTest, WithoutComputeShadersNothingIsMadeAndNothingIsDone)
{
    // Cleared before the constructor runs, since it is the constructor that leaves out the buffer
    // and the id.
    GetGraphicsCaps().shaderCaps &= ~kShaderCapsComputeShaders;
    {
        // Made as a counter buffer, so that in the calls below it is the missing device buffer,
        // and not a type without a counter, that stops SetCounterValue and CopyCount.
        ComputeBuffer buffer(64, 4, kComputeBufferCounter);
        EXPECT_EQ(buffer.GetBuffer(), nullptr);
        EXPECT_FALSE(buffer.GetBufferID().IsValid());
        const uint32_t word = 1;
        buffer.SetData(m_Device, &word, 4, 0);
        buffer.SetCounterValue(3);
        ComputeBuffer::CopyCount(&buffer, &buffer, 0);
    }
    // Checked after the scope, so the destructor is covered too: with no id taken, none may be
    // freed.
    EXPECT_EQ(m_Device.GetCallCount(), 0u);
}

TEST_F(ComputeBufferTest, SetDataNeedsBytesACountAndTheDeviceBuffer)
{
    ComputeBuffer buffer(4, 4, 0);
    const uint32_t words[2] = {1, 2};
    // Each call lacks one thing: the first has a size but no bytes, the second has bytes but a
    // size of 0. Neither may reach the device.
    buffer.SetData(m_Device, nullptr, 8, 0);
    buffer.SetData(m_Device, words, 0, 0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetComputeBufferData), 0);
    // Eight bytes written from byte 4 on cover bytes 4 to 11 of the 16-byte buffer.
    buffer.SetData(m_Device, words, 8, 4);
    ASSERT_EQ(m_Device.CountCalls(kGfxOpSetComputeBufferData), 1);
    // The last recorded call is the one just made. Argument 2 is the size and argument 3 the
    // destination offset; the distinct values 8 and 4 would show them swapped.
    const GfxRecordedCall& call = m_Device.GetCall(m_Device.GetCallCount() - 1);
    EXPECT_EQ(call.Get<GfxBuffer*>(0), buffer.GetBuffer());
    EXPECT_EQ(call.Get<uint64_t>(2), 8u);
    EXPECT_EQ(call.Get<uint64_t>(3), 4u);
}

TEST_F(ComputeBufferTest, OnlyCounterAndAppendBuffersTakeACounterValue)
{
    ComputeBuffer plain(4, 4, 0);
    ComputeBuffer append(4, 4, kComputeBufferAppend);
    ComputeBuffer counter(4, 4, kComputeBufferCounter);
    // The plain buffer goes first, so that a count of 0 proves its value was dropped before the
    // other two raise the count to 2.
    plain.SetCounterValue(5);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetComputeBufferCounterValue), 0);
    append.SetCounterValue(5);
    counter.SetCounterValue(6);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetComputeBufferCounterValue), 2);
}

TEST_F(ComputeBufferTest, CopyCountWarnsOfAMisalignedOffsetAndCopiesOnlyACounter)
{
    ComputeBuffer counter(4, 4, kComputeBufferCounter);
    ComputeBuffer plain(4, 4, 0);
    ComputeBuffer arguments(4, 4, kComputeBufferIndirectArguments);
    LogCapture log;
    // 6 is not a multiple of 4, which is logged but does not stop the copy. The later offsets 4
    // and 8 add no message, so the final count is still 1.
    ComputeBuffer::CopyCount(&counter, &arguments, 6);
    EXPECT_EQ(CountMessages(log, kComputeBufferCopyCountOffsetMessage), 1u);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCopyComputeBufferCount), 1) << "copied at the offset given";
    ComputeBuffer::CopyCount(&plain, &arguments, 4);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCopyComputeBufferCount), 1) << "a source without a counter copies nothing";
    // A null at either end is accepted and copies nothing, so the count stays at 1.
    ComputeBuffer::CopyCount(&counter, nullptr, 4);
    ComputeBuffer::CopyCount(nullptr, &arguments, 4);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCopyComputeBufferCount), 1);
    ComputeBuffer::CopyCount(&counter, &arguments, 8);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCopyComputeBufferCount), 2);
    EXPECT_EQ(CountMessages(log, kComputeBufferCopyCountOffsetMessage), 1u);
}

TEST_F(ComputeBufferTest, ASizePastSixtyFourBitsMakesNoBuffer)
{
    LogCapture log;
    // Half the maximum is 2^63 - 1; four times that is 2^65 - 4, which does not fit in 64 bits.
    // The size is refused with one message before the device is asked for a buffer.
    ComputeBuffer buffer(std::numeric_limits<uint64_t>::max() / 2, 4, 0);
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCreateBuffer), 0);
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(ComputeBufferTest, ACompletedComputeJobsBlockGoesIntoItsBuffer)
{
    // Has to come first: the call below goes through the services table, whose entry this function
    // fills in. RegisterShadersModule hands the same function to the registration.
    InstallComputeBufferDeviceServices();
    ComputeBuffer buffer(2, 4, 0);
    const uint32_t words[2] = {3, 4};
    GetGfxDeviceServices().setComputeBufferData(&buffer, words, 8);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetComputeBufferData), 1);
}

// ---- ComputeShader on a recording device ----

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// Interns the text and gives its index. Equal texts give equal indices, which is what lets the
// tests compare stored names as plain numbers.
int32_t Name(const char* text)
{
    return FastPropertyName(text).index;
}

// The dimension is left at -1 for buffers, constant buffers and UAVs; only "Tex" passes one, which
// a dispatch then checks against the bound texture.
ComputeShaderResource Resource(const char* name, int32_t bindPoint, int32_t texDimension = -1)
{
    ComputeShaderResource resource;
    resource.name = Name(name);
    resource.bindPoint = bindPoint;
    resource.texDimension = texDimension;
    return resource;
}

// As used below, type 0 is float and 1 is int, the offset counts bytes from the start of the
// constant buffer, and an array size of 0 marks a member that is not an array.
ComputeShaderParam Param(const char* name, int32_t type, int32_t offset, int32_t arraySize, int32_t rowCount, int32_t colCount)
{
    ComputeShaderParam param;
    param.name = Name(name);
    param.type = type;
    param.offset = offset;
    param.arraySize = arraySize;
    param.rowCount = rowCount;
    param.colCount = colCount;
    return param;
}

// Adds the shader registries to the device set-up, because property names are interned throughout.
// One shader, m_Shader, is shared by the helpers; a test fills its variants itself or calls
// LoadMetalShader, and waking the shader comes after that.
class ComputeShaderTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the registries exist for as long as
        // the shader and the device are in use.
        ShaderRegistriesTest::SetUp();
        GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
        m_Device.SetRenderer(kGfxRendererMetal);
        // A made-up handle that differs from null; no test looks at its value.
        m_Device.SetAnswer(kGfxOpCreateComputeProgram, reinterpret_cast<ComputeProgramHandle>(uintptr_t(0x1000)));
        SetGfxDevice(&m_Device);
        SetBackendGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // m_Shader is a member and is destroyed only after TearDown, when the device pointers are
        // already null. What it needs the device for has to happen here, before they are cleared.
        m_Shader.PrepareForDestruction();
        SetBackendGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        ShaderRegistriesTest::TearDown();
    }

    // The reference points into the shader's variant list, which may move when it grows, so use it
    // before adding another variant.
    ComputeShaderVariant& AddVariant(int32_t renderer, int32_t level)
    {
        ComputeShaderVariant& variant = m_Shader.GetVariants().emplace_back();
        variant.targetRenderer = renderer;
        variant.targetLevel = level;
        return variant;
    }

    // A Metal variant: constant buffers "A" (16 bytes: float "F" and int
    // "I"), "B" (a vector "V" and a 3-float array "Arr" from offset 16) and
    // "C" (a matrix "M"); kernel "K" binds A and B (not C), texture "Tex"
    // (2D), input buffer "In" and UAVs "Out" and "Hidden_counterBuf".
    void LoadMetalShader()
    {
        // The renderer matches the one SetUp gives the device, which makes this the variant the
        // shader picks.
        ComputeShaderVariant& variant = AddVariant(kGfxRendererMetal, 0);
        // Set away from its default of false, so the stored-form test can tell that the flag was
        // really read back.
        variant.resourcesResolved = true;
        ComputeShaderCB a;
        a.name = Name("A");
        a.byteSize = 16;
        a.params.push_back(Param("F", 0, 0, 0, 1, 1));
        a.params.push_back(Param("I", 1, 4, 0, 1, 1));
        ComputeShaderCB b;
        b.name = Name("B");
        // Full to the last byte: "V" takes bytes 0 to 15 and "Arr" three slots of 16 bytes from
        // 16, ending at 16 + 3 * 16 = 64.
        b.byteSize = 64;
        b.params.push_back(Param("V", 0, 0, 0, 1, 4));
        b.params.push_back(Param("Arr", 0, 16, 3, 1, 1));
        ComputeShaderCB c;
        c.name = Name("C");
        c.byteSize = 64;
        c.params.push_back(Param("M", 0, 0, 0, 4, 4));
        // The order of these three gives the indices Value() takes and the bits of the dirty mask:
        // A is 0x1, B 0x2, C 0x4.
        variant.constantBuffers.push_back(a);
        variant.constantBuffers.push_back(b);
        variant.constantBuffers.push_back(c);
        ComputeShaderKernel& kernel = variant.kernels.emplace_back();
        kernel.name = Name("K");
        // Bind points differ from the positions in the lists, so a mix-up of the two shows in the
        // checks on the kernel's state.
        kernel.cbs.push_back(Resource("A", 3));
        kernel.cbs.push_back(Resource("B", 4));
        kernel.textures.push_back(Resource("Tex", 0, kTexDim2D));
        kernel.inBuffers.push_back(Resource("In", 1));
        kernel.outBuffers.push_back(Resource("Out", 2));
        kernel.outBuffers.push_back(Resource("Hidden_counterBuf", 5));
        kernel.code.push_back(1);
        // Comes last because waking builds the kernel states and the constant buffer data from
        // what the variant holds at that moment.
        m_Shader.AwakeAfterLoad(kAwakeLoadedFromDisk);
    }

    // Binds every resource of kernel K so that a dispatch validates.
    void BindAll()
    {
        // "Hidden_counterBuf" is not bound here, and a dispatch passes without it. Constant
        // buffers need no binding either, as the shader holds their data itself.
        m_Shader.SetTextureParam(0, Name("Tex"), TextureID(9), kTexDim2D, 0, false, false);
        m_Shader.SetBufferParam(0, Name("In"), ComputeBufferID(11), false);
        m_Shader.SetBufferParam(0, Name("Out"), ComputeBufferID(12), false);
    }

    // The constant buffers share one block, so the place of a value is the buffer's own offset
    // plus the member's: Value(1, 16) is the first element of "Arr".
    const uint8_t* Value(int cb, int offset) const { return m_Shader.GetConstantBufferData() + m_Shader.GetConstantBufferOffset(cb) + offset; }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    ComputeShader m_Shader{kMemShader, kCreateObjectUnregistered};
};
} // namespace

// The context level is 3. Levels {1, 2, 4} give 2, the highest not above 3, and {2, 1} gives 2
// whatever the order. {4, 5} has nothing low enough, so a variant of level 3 is appended and the
// list grows from 2 to 3.
TEST_F(ComputeShaderTest, TheVariantIsTheDevicesOwnOrTheHighestLowerLevelOfItsGroupOnOpenGL)
{
    m_Device.SetRenderer(kGfxRendererOpenGLES3x);
    GetGraphicsCaps().gles.contextLevel = 3;
    struct Case
    {
        std::vector<int32_t> levels;
        int32_t chosenLevel;
        size_t variantsAfter;
    } cases[] = {
        {{1, 2, 4}, 2, 3},
        {{4, 5}, 3, 3},
        {{1, 2, 4, 3}, 3, 4},
        {{2, 1}, 2, 2},
    };
    for (const Case& c : cases)
    {
        m_Shader.GetVariants().clear();
        for (int32_t level : c.levels)
            AddVariant(kGfxRendererOpenGLES3x, level);
        // Has the right level but belongs to another renderer, so it must not be chosen. It is the
        // extra one in the size checks below.
        AddVariant(kGfxRendererOpenGLCore, 3);
        const ComputeShaderVariant& chosen = m_Shader.GetCurrentVariant();
        EXPECT_EQ(chosen.targetRenderer, kGfxRendererOpenGLES3x);
        EXPECT_EQ(chosen.targetLevel, c.chosenLevel) << c.levels.size();
        EXPECT_EQ(m_Shader.GetVariants().size(), c.variantsAfter + 1);
        // The appended one is found again, not appended twice.
        m_Shader.GetCurrentVariant();
        EXPECT_EQ(m_Shader.GetVariants().size(), c.variantsAfter + 1);
    }
    // An explicit renderer allows no fallback.
    m_Shader.GetVariants().clear();
    AddVariant(kGfxRendererOpenGLES3x, 2);
    // Level 2 would do for the current variant, but here a level 3 variant is appended instead and
    // the list grows from 1 to 2.
    EXPECT_EQ(m_Shader.GetCompatibleVariant(kGfxRendererOpenGLES3x, 3).targetLevel, 3);
    EXPECT_EQ(m_Shader.GetVariants().size(), 2u);
}

TEST_F(ComputeShaderTest, OtherRenderersTakeTheirFirstVariantAndAShaderWithoutOneFindsNoKernel)
{
    AddVariant(kGfxRendererOpenGLES3x, 0).kernels.emplace_back().name = Name("K");
    AddVariant(kGfxRendererMetal, 7).kernels.emplace_back().name = Name("First");
    AddVariant(kGfxRendererMetal, 1).kernels.emplace_back().name = Name("Second");
    // Away from OpenGL the level plays no part: 7 wins over 1 because it comes first among the
    // Metal variants. The OpenGL ES variant ahead of it is passed over.
    EXPECT_EQ(m_Shader.GetCurrentVariant().targetLevel, 7);
    EXPECT_EQ(m_Shader.FindKernel(Name("First")), 0);

    ComputeShader empty(kMemShader, kCreateObjectUnregistered);
    empty.SetName("Empty");
    AddVariant(kGfxRendererOpenGLES3x, 0);
    LogCapture log;
    empty.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCreateComputeProgram), 0);
    EXPECT_EQ(empty.FindKernel(Name("K")), -1);
    EXPECT_EQ(CountMessages(log, "Kernel 'K' not found"), 1u);
    // The look-up leaves one variant behind, made for the device's renderer and without kernels,
    // so later calls find something to work on.
    ASSERT_EQ(empty.GetVariants().size(), 1u);
    EXPECT_EQ(empty.GetVariants()[0].targetRenderer, kGfxRendererMetal);
    EXPECT_TRUE(empty.GetVariants()[0].kernels.empty());
    // TearDown takes care of m_Shader alone, so this local shader is prepared here while the
    // device is still installed.
    empty.PrepareForDestruction();
}

TEST_F(ComputeShaderTest, ConstantBuffersAreDirtyUntilAKernelUsingThemIsDispatchedAndEqualBytesKeepThemClean)
{
    LoadMetalShader();
    ASSERT_EQ(m_Shader.GetKernelCount(), 1);
    EXPECT_EQ(m_Shader.GetConstantBufferDataSize(), 16 + 64 + 64);
    // One bit for each constant buffer, all set after loading since nothing has been uploaded yet.
    // Dispatching K clears the bits of A and B: 0x7 becomes 0x4.
    EXPECT_EQ(m_Shader.GetDirtyMask(), 0x7u);
    BindAll();
    ASSERT_TRUE(m_Shader.DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDispatchComputeProgram), 1);
    // C is not used by K: it stays dirty.
    EXPECT_EQ(m_Shader.GetDirtyMask(), 0x4u);

    const float zero = 0.0f;
    // The data starts as zeros, so writing 0.0 changes no byte. Writing 0.5 does, and adds A's
    // bit: 0x4 | 0x1 = 0x5.
    m_Shader.SetValueParam(Name("F"), 4, &zero, false);
    EXPECT_EQ(m_Shader.GetDirtyMask(), 0x4u) << "equal bytes leave A clean";
    const float half = 0.5f;
    m_Shader.SetValueParam(Name("F"), 4, &half, false);
    EXPECT_EQ(m_Shader.GetDirtyMask(), 0x5u);
    EXPECT_EQ(std::memcmp(Value(0, 0), &half, 4), 0);

    // Zero groups: nothing dispatched, the dirty bits kept.
    LogCapture log;
    // One zero among the three group counts is enough to refuse the dispatch.
    EXPECT_FALSE(m_Shader.DispatchComputeShader(0, 0, 1, 1, nullptr));
    EXPECT_EQ(CountMessages(log, "Thread group size must be above zero"), 1u);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDispatchComputeProgram), 1);
    EXPECT_EQ(m_Shader.GetDirtyMask(), 0x5u);
}

TEST_F(ComputeShaderTest, UnsetValuesFollowTheSheetEveryDispatchWhileSetOnesKeepTheCallersValue)
{
    LoadMetalShader();
    BindAll();
    ShaderPassContext context(kMemShader);
    context.properties.SetFloat(FastPropertyName("F"), 0, 2.0f);
    // 7.9 tells truncation from rounding: the int member has to become 7, not 8.
    context.properties.SetFloat(FastPropertyName("I"), 0, 7.9f);
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = static_cast<float>(i + 1);
    // "V" exists only as a matrix: it receives 64 bytes, cut at its 16.
    context.properties.SetMatrix(FastPropertyName("V"), matrix, 0);
    const float five[5] = {1, 2, 3, 4, 5};
    // Two more values than "Arr" has elements: 4 and 5 have no slot, and writing them would run
    // past the end of B.
    context.properties.SetArray(FastPropertyName("Arr"), kShaderPropFloat, five, 5);
    const float explicitF = 9.0f;
    // "F" is now in the sheet as 2.0 and set directly as 9.0; the direct value wins.
    m_Shader.SetValueParam(Name("F"), 4, &explicitF, false);
    ASSERT_TRUE(m_Shader.DispatchComputeShader(0, 1, 1, 1, &context));

    float f;
    std::memcpy(&f, Value(0, 0), 4);
    EXPECT_EQ(f, 9.0f);
    int32_t converted;
    std::memcpy(&converted, Value(0, 4), 4);
    EXPECT_EQ(converted, 7) << "an int member takes the property float truncated";
    // The sixteen matrix values are all different, so this shows that "V" took the first four, 1
    // to 4.
    EXPECT_EQ(std::memcmp(Value(1, 0), matrix.m_Data, 16), 0);
    // Arr: three 16-byte slots, each float in its first 4 bytes.
    for (int e = 0; e < 3; ++e)
    {
        float value;
        std::memcpy(&value, Value(1, 16 + e * 16), 4);
        EXPECT_EQ(value, five[e]);
        const uint8_t zeros[12] = {};
        // The rest of each slot stays zero. Had the floats been copied without spreading them out,
        // 2.0 would stand at byte 4 of the first slot.
        EXPECT_EQ(std::memcmp(Value(1, 16 + e * 16 + 4), zeros, 12), 0);
    }

    // A second dispatch with new sheet values: "I" goes from 7 to 3, so a value taken from the
    // sheet does not count as set, while "F" keeps 9 although the sheet now says 4.
    context.properties.SetFloat(FastPropertyName("I"), 0, 3.0f);
    context.properties.SetFloat(FastPropertyName("F"), 0, 4.0f);
    ASSERT_TRUE(m_Shader.DispatchComputeShader(0, 1, 1, 1, &context));
    std::memcpy(&converted, Value(0, 4), 4);
    EXPECT_EQ(converted, 3);
    std::memcpy(&f, Value(0, 0), 4);
    EXPECT_EQ(f, 9.0f);
}

TEST_F(ComputeShaderTest, ResourcesComeFromTheSheetAndAnUnboundOneFailsTheDispatchOnce)
{
    LoadMetalShader();
    LogCapture log;
    // Nothing is bound. Both dispatches fail, but the message comes once, and the device is not
    // asked to update resources.
    EXPECT_FALSE(m_Shader.DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_FALSE(m_Shader.DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_EQ(CountMessages(log, "Compute shader (): Property (Tex) at kernel index (0) is not set"), 1u);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpUpdateComputeResources), 0);

    ShaderPassContext context(kMemShader);
    context.properties.SetTextureID(FastPropertyName("Tex"), 21, kTexDim2D, 0);
    context.properties.SetBuffer(FastPropertyName("In"), 22, 0);
    context.properties.SetBuffer(FastPropertyName("Out"), 23, 0);
    // The "_counterBuf" UAV may stay unbound.
    ASSERT_TRUE(m_Shader.DispatchComputeShader(0, 1, 1, 1, &context));
    const ComputeKernelState& state = *m_Shader.GetKernelState(0);
    EXPECT_EQ(state.textureIds[0], TextureID(21));
    EXPECT_EQ(state.inBufferIds[0], ComputeBufferID(22));
    EXPECT_EQ(state.uavBufferIds[0], ComputeBufferID(23));
    // The UAV slots follow the order of the kernel's output list, and each keeps its declared bind
    // point, 2 and 5, bound or not.
    EXPECT_EQ(state.uavBindPoints[0], 2u);
    EXPECT_EQ(state.uavBindPoints[1], 5u);

    // A texture of another dimension fails; the UAV refuses a texture made
    // without random writes.
    m_Shader.SetTextureParam(0, Name("Tex"), TextureID(9), kTexDim3D, 0, false, false);
    EXPECT_FALSE(m_Shader.DispatchComputeShader(0, 1, 1, 1, nullptr));
    EXPECT_EQ(CountMessages(log, "Compute shader (): Property (Tex) at kernel index (0) has mismatching texture dimension (expected 2, got 3)"), 1u);
    EXPECT_FALSE(m_Shader.SetTextureParam(0, Name("Out"), TextureID(30), kTexDim2D, 0, false, true));
    EXPECT_EQ(CountMessages(log, "Attempting to bind Texture ID 30 as UAV, the texture wasn't created with the UAV usage flag set!"), 1u);
    // The refused texture left the slot as it was, without the texture bit.
    EXPECT_EQ(m_Shader.GetKernelState(0)->uavBindPoints[0], 2u);
    EXPECT_TRUE(m_Shader.SetTextureParam(0, Name("Out"), TextureID(30), kTexDim2D, 1, false, false));
    // A UAV slot can take a buffer or a texture; the bit or-ed into the bind point tells which, so
    // mask it off before using the number.
    EXPECT_EQ(m_Shader.GetKernelState(0)->uavBindPoints[0], 2u | ComputeKernelState::kUAVTextureBit);
    EXPECT_FALSE(m_Shader.SetBufferParam(3, Name("In"), ComputeBufferID(1), false));
    EXPECT_EQ(CountMessages(log, "Kernel index (3) out of range"), 1u);
}

// Nine UAVs are declared and eight fit: U0 to U7 stay, U8 is dropped. It must also be absent from
// the pending resources, or it would be waited for without having a slot.
TEST_F(ComputeShaderTest, AKernelListAboveItsCapacityIsCutWithTheError)
{
    ComputeShaderVariant& variant = AddVariant(kGfxRendererMetal, 0);
    ComputeShaderKernel& kernel = variant.kernels.emplace_back();
    kernel.name = Name("Big");
    for (int i = 0; i < 9; ++i)
        kernel.outBuffers.push_back(Resource(("U" + std::to_string(i)).c_str(), i));
    m_Shader.SetName("Wide");
    LogCapture log;
    m_Shader.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(CountMessages(log, "There are more uavs (9) than the maximum supported (8) in ComputeShader 'Wide' kernel 'Big'."), 1u);
    EXPECT_EQ(m_Shader.GetKernelState(0)->uavCount, 8);
    EXPECT_EQ(m_Shader.GetPendingKernelResources(0)->count(Name("U8")), 0u);
}

namespace
{
// Gives ReadBinary the Transfer method it calls and passes the reader on to the shader. It holds a
// reference, so the caller's shader is the one filled.
struct ComputeShaderReader
{
    ComputeShader& shader;
    void Transfer(StreamBinaryReader& reader) { shader.DispatchTransferRead(reader); }
};
} // namespace

TEST_F(ComputeShaderTest, TheStoredFormReadsBackEveryFieldButTheDevicesAuxiliaryBindings)
{
    LoadMetalShader();
    ComputeShaderVariant& stored = m_Shader.GetVariants()[0];
    // Changed after loading, so the -1 expected further down shows that this field is not stored;
    // a stored one would come back as 4.
    stored.kernels[0].inBuffers[0].auxBinding[0] = 4;
    stored.kernels[0].inBuffers[0].generatedName = Name("Gen");
    stored.kernels[0].inBuffers[0].samplerBindPoint = 6;
    stored.kernels[0].builtinSamplers.push_back(ComputeShaderBuiltinSampler{0x55, 2});
    // The middle value stays 0 between 8 and 2, so values read at the wrong place are noticed.
    stored.kernels[0].threadGroupSize[0] = 8;
    stored.kernels[0].threadGroupSize[2] = 2;
    m_Shader.SetName("Stored");
    const std::vector<uint8_t> bytes = WriteBinaryWith([this](StreamBinaryWriter& writer) { m_Shader.DispatchTransferWrite(writer); });

    ComputeShader read(kMemShader, kCreateObjectUnregistered);
    ComputeShaderReader reader{read};
    // The number of bytes read equals the number written: nothing is left over and nothing is read
    // twice.
    EXPECT_EQ(ReadBinary(bytes, reader), bytes.size());
    EXPECT_STREQ(read.GetName(), "Stored");
    ASSERT_EQ(read.GetVariants().size(), 1u);
    const ComputeShaderVariant& v = read.GetVariants()[0];
    EXPECT_EQ(v.targetRenderer, kGfxRendererMetal);
    EXPECT_TRUE(v.resourcesResolved);
    ASSERT_EQ(v.constantBuffers.size(), 3u);
    EXPECT_EQ(v.constantBuffers[1].byteSize, 64);
    ASSERT_EQ(v.constantBuffers[1].params.size(), 2u);
    EXPECT_EQ(v.constantBuffers[1].params[1].name, Name("Arr"));
    EXPECT_EQ(v.constantBuffers[1].params[1].offset, 16);
    EXPECT_EQ(v.constantBuffers[1].params[1].arraySize, 3);
    ASSERT_EQ(v.kernels.size(), 1u);
    const ComputeShaderKernel& k = v.kernels[0];
    EXPECT_EQ(k.name, Name("K"));
    ASSERT_EQ(k.inBuffers.size(), 1u);
    EXPECT_EQ(k.inBuffers[0].name, Name("In"));
    EXPECT_EQ(k.inBuffers[0].generatedName, Name("Gen"));
    EXPECT_EQ(k.inBuffers[0].bindPoint, 1);
    EXPECT_EQ(k.inBuffers[0].samplerBindPoint, 6);
    EXPECT_EQ(k.inBuffers[0].auxBinding[0], -1);
    EXPECT_EQ(k.inBuffers[0].auxBinding[1], -1);
    EXPECT_EQ(k.textures[0].texDimension, kTexDim2D);
    ASSERT_EQ(k.builtinSamplers.size(), 1u);
    EXPECT_EQ(k.builtinSamplers[0].sampler, 0x55u);
    EXPECT_EQ(k.outBuffers.size(), 2u);
    EXPECT_EQ(k.cbs.size(), 2u);
    EXPECT_EQ(k.code.size(), 1u);
    EXPECT_EQ(k.threadGroupSize[0], 8u);
    EXPECT_EQ(k.threadGroupSize[1], 0u);
    EXPECT_EQ(k.threadGroupSize[2], 2u);
}

TEST_F(ComputeShaderTest, AFourthThreadGroupValueIsReadPastAndTheNextKernelStartsAfterIt)
{
    ComputeShaderVariant two;
    two.kernels.resize_initialized(2);
    two.kernels[0].name = Name("One");
    two.kernels[1].name = Name("Two");
    // A value in the second kernel shows whether reading is still in step after the longer first
    // one. It also keeps this kernel from matching the pattern searched for below.
    two.kernels[1].threadGroupSize[0] = 5;
    std::vector<uint8_t> bytes = WriteBinary(two);
    // The first kernel's group size: its count 3 and three zeros; stored
    // as 1, 2, 3 and a fourth value.
    const uint8_t pattern[16] = {3, 0, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(pattern), std::end(pattern));
    // An assertion rather than an expectation, because the next line writes through the iterator.
    ASSERT_NE(at, bytes.end());
    at[0] = 4;
    const uint8_t fourth[4] = {0x2A, 0, 0, 0};
    // An index rather than an iterator, as the insertion below may move the bytes. It lies just
    // past the 16-byte match, so the three values start 12, 8 and 4 bytes before it.
    const size_t position = static_cast<size_t>(at - bytes.begin()) + 16;
    bytes[position - 12] = 1;
    bytes[position - 8] = 2;
    bytes[position - 4] = 3;
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(position), std::begin(fourth), std::end(fourth));

    ComputeShaderVariant read;
    // The count includes the fourth value: it is read past, not left in the stream, and 0x2A turns
    // up in no field.
    EXPECT_EQ(ReadBinary(bytes, read), bytes.size());
    ASSERT_EQ(read.kernels.size(), 2u);
    EXPECT_EQ(read.kernels[0].threadGroupSize[0], 1u);
    EXPECT_EQ(read.kernels[0].threadGroupSize[1], 2u);
    EXPECT_EQ(read.kernels[0].threadGroupSize[2], 3u);
    EXPECT_EQ(read.kernels[1].name, Name("Two"));
    EXPECT_EQ(read.kernels[1].threadGroupSize[0], 5u);
}

namespace
{
// A kernel record of an older layout: a name and code, nothing else.
struct OldKernel
{
    FastPropertyName name;
    dynamic_array<uint8_t> code{kMemDynamicArray};
    // Gives the current type's name, since the tree built from this record describes data that is
    // read into a ComputeShaderKernel.
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(code);
    }
};
struct OldVariant
{
    // Not zero, so the test can see that the value came from the old data.
    int32_t targetRenderer = 16;
    int32_t targetLevel = 0;
    dynamic_array<OldKernel> kernels{kMemDynamicArray};
    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(targetRenderer);
        TRANSFER(targetLevel);
        TRANSFER(kernels);
    }
};
} // namespace

TEST_F(ComputeShaderTest, AConvertingReadOfAKernelWithoutSamplersKeepsTheMissingFieldsDefault)
{
    RegisterDefaultSafeReadConverters();
    OldVariant old;
    old.kernels.emplace_back().name = FastPropertyName("Old");
    old.kernels[0].code.push_back(7);
    ComputeShaderVariant read;
    TypeTree tree;
    // The tree describes the old layout and goes to the read with the bytes. That is how fields
    // are found although the two layouts differ.
    BuildTypeTree(old, tree);
    SafeReadValue(WriteBinary(old), tree, read);
    EXPECT_EQ(read.targetRenderer, 16);
    ASSERT_EQ(read.kernels.size(), 1u);
    EXPECT_EQ(read.kernels[0].name, Name("Old"));
    ASSERT_EQ(read.kernels[0].code.size(), 1u);
    EXPECT_EQ(read.kernels[0].code[0], 7);
    // The old record has no such fields, so these three keep what the new object was constructed
    // with.
    EXPECT_TRUE(read.kernels[0].builtinSamplers.empty());
    EXPECT_EQ(read.kernels[0].threadGroupSize[0], 0u);
    EXPECT_FALSE(read.resourcesResolved);
}
