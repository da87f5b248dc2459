/*
 * Covers the compute path of the Metal device, from random-write slots and program creation to
 * resource binding, constants and dispatches. A dispatch test makes a program from a blob, selects
 * it with SetComputeProgram, binds through UpdateComputeResources and then dispatches, in that
 * order. Results are judged by the calls logged in the open command buffers, by captured messages
 * and by data read back. Programs and buffers made by the helpers are kept in lists and released
 * before the device goes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// Compute: random-write targets, programs from Metal source, resources on
// the compute encoder, direct and indirect dispatches.
namespace
{
// The device looks the entry point up as computeMain; a kernel under another name fails, as a test
// below shows. The body is empty, so buffers bound to it keep their contents.
constexpr char kKernel[] = "kernel void computeMain(device float* data [[buffer(0)]]) {}\n";

struct MetalComputeTest : metal_test::MetalDeviceTest
{
    std::vector<GfxBuffer*> buffers;
    std::vector<ComputeProgramHandle> programs;

    // Programs and buffers are released through the device, so this has to happen before the base
    // class takes the device down.
    void TearDown() override
    {
        for (ComputeProgramHandle& program : programs)
            metal->DestroyComputeProgram(program);
        for (GfxBuffer* buffer : buffers)
            metal->DeleteBuffer(buffer);
        MetalDeviceTest::TearDown();
    }

    // Builds the form CreateComputeProgram takes: the source text, directly followed by the three
    // thread-group sizes as 32-bit little-endian numbers. A size of 32 becomes the bytes 32, 0, 0,
    // 0, so the blob is 12 bytes longer than the source.
    static std::vector<uint8_t> Blob(const std::string& source, uint32_t x, uint32_t y, uint32_t z)
    {
        std::vector<uint8_t> blob(source.begin(), source.end());
        for (uint32_t v : {x, y, z})
            for (int i = 0; i < 4; ++i)
                blob.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return blob;
    }

    // A failed creation gives null, which is returned for the test to check but not kept, so
    // TearDown sees real programs only.
    ComputeProgramHandle Program(const std::string& source, uint32_t x, uint32_t y, uint32_t z, const char* name = "Kernel")
    {
        const std::vector<uint8_t> blob = Blob(source, x, y, z);
        ComputeProgramHandle program = metal->CreateComputeProgram(blob.data(), blob.size(), name);
        if (program != nullptr)
            programs.push_back(program);
        return program;
    }

    // Target 0x40 makes a compute buffer with a counter, stored in 4 bytes ahead of the data. The
    // id is what resource bindings and indirect dispatches later use to find it.
    BufferMetal* Compute(uint32_t id, const void* data, uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = 0x40;
        desc.computeBufferID = ComputeBufferID(id);
        GfxBuffer* buffer = metal->CreateBuffer(desc);
        metal->UpdateBuffer(buffer, data, 0);
        buffers.push_back(buffer);
        return static_cast<BufferMetal*>(buffer);
    }

    // The calls of both open command buffers that start with the text.
    std::vector<std::string> AllCalls(const std::string& prefix) const
    {
        // Either command buffer may be null. Calls are grouped by buffer, the secondary one first,
        // so the result does not give the encoding order across both. Tests read it before
        // anything submits, since submitting replaces the open buffers.
        std::vector<std::string> found;
        for (mtl::CommandBuffer* buffer : {metal->EncodingContext().SecondaryCommandBuffer(), metal->EncodingContext().MainCommandBuffer()})
            if (buffer != nullptr)
                for (const std::string& call : buffer->log())
                    if (call.rfind(prefix, 0) == 0)
                        found.push_back(call);
        return found;
    }
};

TEST_F(MetalComputeTest, RandomWriteTargetsKeepTheHighestSlotAndRefuseSlotEight)
{
    Make();
    EXPECT_FALSE(metal->HasRandomWriteTargets());
    LogCapture log;
    // Slots run from 0 to 7, so 8 is the first one refused.
    metal->SetRandomWriteTargetTexture(8, TextureID(5));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Random write target index out of bounds"});
    EXPECT_FALSE(metal->HasRandomWriteTargets()) << "unchanged";
    metal->SetRandomWriteTargetTexture(3, TextureID(5));
    metal->SetRandomWriteTargetBuffer(1, ComputeBufferID(9));
    // Setting slot 1 after slot 3 does not lower the highest slot.
    EXPECT_EQ(metal->HighestRandomWriteTarget(), 3);
    metal->SetRandomWriteTargetBuffer(3, ComputeBufferID(4));
    EXPECT_EQ(metal->RandomWriteTexture(3).m_ID, 0u) << "a buffer clears the slot's texture";
    EXPECT_EQ(metal->RandomWriteBuffer(3).m_ID, 4u);
    metal->ClearRandomWriteTargets();
    EXPECT_FALSE(metal->HasRandomWriteTargets());
}

TEST_F(MetalComputeTest, ProgramFailuresPrintTheirMessagesAndGiveNull)
{
    Make();
    // These failures are printed to standard output, so they are captured there and not with
    // LogCapture.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Program("#error no\n", 1, 1, 1), nullptr);
    // This source compiles but has no computeMain, so it gets past the library step and fails at
    // the entry point. The first source fails already at the library.
    EXPECT_EQ(Program("kernel void other(device float* d [[buffer(0)]]) {}\n", 1, 1, 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "program_source:1: error: no\n\n\n#error no\n" // the compiler's report, then the source
              "Metal: Failed to create compute library\nMetal: Failed to get shader entry point\n");
}

TEST_F(MetalComputeTest, AnOversizedThreadGroupWarnsAndIsKept)
{
    mtl::DeviceProfile profile;
    profile.maxTotalThreadsPerThreadgroup = 1024;
    Make(mtl::CompletionMode::Synchronous, profile);
    testing::internal::CaptureStdout();
    ComputeProgramHandle program = Program(kKernel, 32, 32, 2, "Big");
    // 32 x 32 x 2 is 2048 threads, twice the profile's limit of 1024. The program is still
    // returned, since the excess brings a warning and not a failure.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Metal: Compute shader (Big) has 2048 threads in a threadgroup which is more than the supported max of 1024 in this "
              "device\n");
    ASSERT_NE(program, nullptr);
    metal->SetComputeProgram(program);
    ComputeResourceBindings none = {};
    // Selecting the program and updating the resources together put the pipeline state on the
    // encoder, so the update is made even with nothing to bind.
    metal->UpdateComputeResources(none);
    metal->DispatchComputeProgram(program, 1, 1, 1);
    // The dispatch is sent; the platform refuses a group above its limit.
    const std::vector<std::string> errors = display.device->validationErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("dispatchThreadgroups:threadsPerThreadgroup: more threads per group than the pipeline allows"),
              std::string::npos);
    // The error was expected, so it is removed and not left on the device for the teardown.
    display.device->clearValidationErrors();
}

TEST_F(MetalComputeTest, ResourcesBindOnTheComputeEncoderAndAWrittenBufferMakesTheCPUWait)
{
    Make();
    const float values[4] = {1, 2, 3, 4};
    BufferMetal* input = Compute(3, values, sizeof(values));
    BufferMetal* output = Compute(4, values, sizeof(values));
    ComputeProgramHandle program = Program(kKernel, 8, 1, 1);
    ASSERT_NE(program, nullptr);
    metal->SetComputeProgram(program);
    ComputeBufferID inputs[1] = {ComputeBufferID(3)};
    int32_t inputSlots[1] = {0};
    // The three random-write arrays run in parallel: entry i pairs a buffer id or a texture id
    // with a slot. The texture ids are all zero here, so the entries stand for buffers.
    ComputeBufferID writes[2] = {ComputeBufferID(4), ComputeBufferID(99)}; // 99 is unknown: skipped
    uint32_t writeSlots[2] = {1, 2};
    TextureID noTextures[2] = {};
    ComputeResourceBindings bindings = {};
    bindings.bufferCount = 1;
    bindings.bufferIDs = inputs;
    bindings.bufferBindings = inputSlots;
    bindings.randomWriteCount = 2;
    bindings.randomWriteBufferIDs = writes;
    bindings.randomWriteTextureIDs = noTextures;
    bindings.randomWriteBindings = writeSlots;
    metal->UpdateComputeResources(bindings);
    EXPECT_EQ(AllCalls("setComputePipelineState:").size(), 1u);
    // One call for the input at slot 0 and one for the output at slot 1; the unknown id 99 adds
    // none.
    EXPECT_EQ(AllCalls("setBuffer:offset:atIndex:").size(), 2u);
    // Just the buffer bound for random writes is marked as written by the GPU. Reading the input
    // on the CPU therefore needs no wait.
    EXPECT_FALSE(input->IsGpuWritePending());
    EXPECT_TRUE(output->IsGpuWritePending());
    metal->DispatchComputeProgram(program, 2, 1, 1);
    EXPECT_EQ(AllCalls("dispatchThreadgroups:").size(), 1u);
    // Fetched before the read below, because a CPU read clears the buffer's mark once the wait is
    // over.
    mtl::CommandBuffer* writer = output->LastGpuWrite();
    ASSERT_NE(writer, nullptr);
    float back[4] = {};
    metal->GetComputeBufferData(output, back, sizeof(back), 0);
    EXPECT_NE(writer->status(), mtl::CommandBufferStatus::NotEnqueued) << "submitted before the CPU read";
    // The kernel does nothing, so the third value is still the one uploaded.
    EXPECT_EQ(back[2], 3.0f);
}

TEST_F(MetalComputeTest, IndirectDispatchIsEncodedAtTheArgumentsPastTheCounterHeader)
{
    Make();
    ASSERT_TRUE(GetGraphicsCaps().metal.hasIndirectDraw);
    ComputeProgramHandle program = Program(kKernel, 4, 1, 1);
    ASSERT_NE(program, nullptr);
    // The three group counts start at the fourth number, 12 bytes in, so the dispatch passes 12 as
    // its offset and asks for 2 x 1 x 1 groups.
    const uint32_t counts[6] = {0, 0, 0, 2, 1, 1};
    BufferMetal* arguments = Compute(12, counts, sizeof(counts));
    metal->SetComputeProgram(program);
    metal->UpdateComputeResources(ComputeResourceBindings{});
    metal->DispatchComputeProgramIndirect(program, ComputeBufferID(12), 12);
    const std::vector<std::string> dispatches = AllCalls("dispatchThreadgroupsWithIndirectBuffer:");
    ASSERT_EQ(dispatches.size(), 1u);
    const MetalBufferStorage& storage = arguments->Storage();
    // The encoded offset adds three parts: where the storage starts, 4 bytes of counter header and
    // the 12 bytes passed in. Storage at 0 would give 16. The closing 4 1 1 is the program's
    // thread-group size.
    EXPECT_EQ(dispatches[0], "dispatchThreadgroupsWithIndirectBuffer:indirectBufferOffset:threadsPerThreadgroup: " + storage.buffer->name() + " " +
                                 std::to_string(storage.offset + 4 + 12) + " 4 1 1");
    // The colon in the prefix keeps the indirect call, whose name starts the same way, from
    // matching.
    EXPECT_TRUE(AllCalls("dispatchThreadgroups:").empty()) << "the GPU reads the counts";
    // Arguments past the data are refused.
    LogCapture log;
    metal->SetComputeProgram(program);
    // Three 4-byte counts from offset 16 would end at 28, past the 24 bytes of data.
    metal->DispatchComputeProgramIndirect(program, ComputeBufferID(12), 16);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Metal: indirect dispatch arguments lie outside the buffer; nothing was dispatched"});
}

TEST_F(MetalComputeTest, WithoutTheComputeBitNoComputeProgramIsMade)
{
    Make();
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t saved = caps.shaderCaps;
    caps.shaderCaps &= ~(1u << 14);
    EXPECT_EQ(Program(kKernel, 1, 1, 1), nullptr);
    // The caps are shared by the whole process, so the saved value has to go back. The check above
    // is an EXPECT, which carries on after a failure, so this line is still reached.
    caps.shaderCaps = saved;
    EXPECT_NE(Program(kKernel, 1, 1, 1), nullptr);
}

TEST_F(MetalComputeTest, IndirectDispatchWithoutGpuSupportReadsItsCountsAndSkipsZeroes)
{
    mtl::DeviceProfile profile;
    // Turning off both GPU family flags takes away indirect dispatch, so the device reads the
    // counts on the CPU and encodes a direct dispatch.
    profile.gpuFamily3v1 = false;
    profile.gpuFamily3v2 = false;
    Make(mtl::CompletionMode::Synchronous, profile);
    ASSERT_FALSE(GetGraphicsCaps().metal.hasIndirectDraw);
    ComputeProgramHandle program = Program(kKernel, 4, 1, 1);
    ASSERT_NE(program, nullptr);
    const uint32_t zero[3] = {0, 0, 0};
    const uint32_t two[6] = {0, 0, 0, 2, 1, 1};
    Compute(11, zero, sizeof(zero));
    Compute(12, two, sizeof(two));
    metal->SetComputeProgram(program);
    metal->UpdateComputeResources(ComputeResourceBindings{});
    // A group count of zero would do no work, so nothing is encoded at all.
    metal->DispatchComputeProgramIndirect(program, ComputeBufferID(11), 0);
    EXPECT_EQ(AllCalls("dispatchThreadgroups:").size(), 0u);
    // Program and resources are set up again so that the second dispatch starts as the first one
    // did.
    metal->SetComputeProgram(program);
    metal->UpdateComputeResources(ComputeResourceBindings{});
    metal->DispatchComputeProgramIndirect(program, ComputeBufferID(12), 12);
    const std::vector<std::string> dispatches = AllCalls("dispatchThreadgroups:");
    ASSERT_EQ(dispatches.size(), 1u);
    EXPECT_NE(dispatches[0].find("2 1 1"), std::string::npos) << dispatches[0];
}
TEST_F(MetalComputeTest, ComputeConstantsAreUploadedAndBoundAtTheirIndices)
{
    Make();
    ComputeProgramHandle program = Program(kKernel, 1, 1, 1);
    ASSERT_NE(program, nullptr);
    metal->SetComputeProgram(program);
    const float data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint32_t sizes[2] = {16, 16};
    const uint32_t offsets[2] = {0, 16};
    const int32_t bindings[2] = {-1, 2}; // the first is not used by the kernel
    // Each entry takes its size, offset and binding from the same index of the three arrays. Entry
    // 0 has binding -1 and is passed over; entry 1 uploads bytes 16 to 31 and binds them at index
    // 2.
    metal->UpdateComputeConstantBuffers(2, nullptr, 0, sizeof(data), reinterpret_cast<const uint8_t*>(data), sizes, offsets, bindings);
    MetalConstantBufferState& constants = metal->ConstantBuffers();
    ASSERT_EQ(constants.Records().size(), 1u);
    // The upper 32 bits of the key hold the size, 16. The lower part is 1, equal to the entry's
    // place in the arrays and not to its binding index 2.
    EXPECT_EQ(constants.Records()[0].key, (16ull << 32) | 1u);
    const float* uploaded = reinterpret_cast<const float*>(constants.RecordData(0));
    ASSERT_NE(uploaded, nullptr);
    // Byte 16 is the fifth float, so the record holds the values 5 to 8.
    EXPECT_EQ(uploaded[0], 5.0f);
    EXPECT_EQ(uploaded[3], 8.0f);
    EXPECT_EQ(metal->BufferBindings().Buffer(0, 2), constants.GetBlock(0).buffer.get());

    LogCapture log;
    const uint32_t tooLong[1] = {64};
    const uint32_t at[1] = {0};
    const int32_t slot[1] = {0};
    // 64 bytes from offset 0 reach past the 32 supplied, so the entry is skipped with a message.
    metal->UpdateComputeConstantBuffers(1, nullptr, 0, sizeof(data), reinterpret_cast<const uint8_t*>(data), tooLong, at, slot);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Metal: compute constant buffer 0 lies outside the 32 bytes of constant data; it was skipped"});
    // Sends any stage 0 binding still waiting before the encoder is closed; after that there would
    // be no encoder to take it.
    metal->FlushBufferBindings(0, 0);
    metal->EncodingContext().EndComputeEncoder();
}
} // namespace
