/*
 * Checks where a buffer's bytes live after writes: a dynamic buffer moves to another slice while
 * its present one may still be in use, static ones stay in place, and refused ranges leave a
 * logged error. The fixture fixes the frame numbers that this choice depends on. The fixture's
 * helpers write through BeginBufferWrite and EndBufferWrite and read back through the storage's
 * contents pointer, so they see the current slice directly.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The console text while alive.
class ConsoleCapture
{
public:
    // The hook holds a raw pointer to this object, which must stay in place until the destructor
    // clears it. The destructor does not put back an earlier hook, so captures cannot be nested.
    ConsoleCapture() { SetConsoleHook(&Write, this); }
    ~ConsoleCapture() { SetConsoleHook(nullptr, nullptr); }
    std::vector<std::string> lines;

private:
    static bool Write(void* self, const char* format, va_list args)
    {
        char text[512];
        std::vsnprintf(text, sizeof(text), format, args);
        static_cast<ConsoleCapture*>(self)->lines.push_back(text);
        return true;
    }
};

GfxBufferDesc Desc(uint64_t size, uint32_t usage, uint32_t target = 1, uint32_t id = 0)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.usage = usage;
    desc.target = target;
    desc.computeBufferID = ComputeBufferID(id);
    return desc;
}

class BufferMetalTest : public ::testing::Test
{
protected:
    // Frame 3 is current and 0 is the last completed one, so a slice written during a test still
    // counts as in use. The numbers outlive the fixture, hence the reset in TearDown.
    void SetUp() override { SetMetalFrameNumbersForTests(3, 0); }
    void TearDown() override
    {
        EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
        SetMetalFrameNumbersForTests(0, 0);
    }

    // On failure ASSERT_NE leaves only this helper; the calling test goes on.
    void Write(BufferMetal& buffer, uint64_t offset, const std::vector<uint8_t>& bytes)
    {
        uint8_t* target = buffer.BeginBufferWrite(offset, bytes.size());
        ASSERT_NE(target, nullptr);
        std::memcpy(target, bytes.data(), bytes.size());
        buffer.EndBufferWrite(bytes.size());
    }

    // Looks the storage up at each call, since a write may have moved the buffer to another slice.
    std::vector<uint8_t> Read(const BufferMetal& buffer, uint64_t count)
    {
        const MetalBufferStorage& s = buffer.Storage();
        return std::vector<uint8_t>(s.contents + s.offset, s.contents + s.offset + count);
    }

    mtl::Ref<mtl::Device> device = mtl::Device::Create();
};

TEST_F(BufferMetalTest, AZeroSizeBufferOwnsOneByteAndSaysSoAtEachUpdate)
{
    ConsoleCapture console;
    BufferMetal buffer(Desc(0, 0), device.get());
    buffer.InitStorage(nullptr);
    buffer.InitStorage(nullptr);
    EXPECT_EQ(console.lines, (std::vector<std::string>{"Metal: buffer with 0 size was requested\n",
                                                       "Metal: buffer with 0 size was requested\n"}));
    ASSERT_TRUE(buffer.Storage().buffer);
    EXPECT_EQ(buffer.Storage().size, 1u);
}

TEST_F(BufferMetalTest, ADynamicBufferMovesToANewSliceAtEachWriteOfAFrameCarryingItsBytes)
{
    BufferMetal buffer(Desc(8, 1), device.get());
    const uint8_t initial[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    buffer.InitStorage(initial);
    const mtl::Buffer* firstBuffer = buffer.Storage().buffer.get();
    const uint32_t firstOffset = buffer.Storage().offset;

    Write(buffer, 0, {9, 9});
    const mtl::Buffer* secondBuffer = buffer.Storage().buffer.get();
    // Slices can share one Metal buffer, so a different offset alone also counts as a move.
    EXPECT_TRUE(secondBuffer != firstBuffer || buffer.Storage().offset != firstOffset);
    EXPECT_EQ(Read(buffer, 8), (std::vector<uint8_t>{9, 9, 1, 1, 1, 1, 1, 1}));

    Write(buffer, 4, {7});
    EXPECT_NE(buffer.Storage().buffer.get(), secondBuffer) << "moved again";
    EXPECT_EQ(Read(buffer, 8), (std::vector<uint8_t>{9, 9, 1, 1, 7, 1, 1, 1})) << "starts with the first write's bytes";

    // A later frame, its slice's frame completed: written in place.
    SetMetalFrameNumbersForTests(5, 4);
    // The slice was last written in frame 3, which is not beyond the completed frame 4, so its
    // bytes can be overwritten where they are.
    const uint32_t before = buffer.Storage().offset;
    const mtl::Buffer* beforeBuffer = buffer.Storage().buffer.get();
    Write(buffer, 0, {2});
    EXPECT_EQ(buffer.Storage().offset, before);
    EXPECT_EQ(buffer.Storage().buffer.get(), beforeBuffer);
}

TEST_F(BufferMetalTest, StaticBuffersAreWrittenInPlace)
{
    for (uint32_t usage : {0u, 4u})
    {
        BufferMetal buffer(Desc(4, usage), device.get());
        const uint8_t initial[4] = {1, 2, 3, 4};
        buffer.InitStorage(initial);
        EXPECT_FALSE(buffer.IsMultiBuffered());
        const mtl::Buffer* slice = buffer.Storage().buffer.get();
        Write(buffer, 1, {8});
        // A second write in the same frame, which would move a dynamic buffer.
        Write(buffer, 2, {9});
        EXPECT_EQ(buffer.Storage().buffer.get(), slice);
        EXPECT_EQ(Read(buffer, 4), (std::vector<uint8_t>{1, 8, 9, 4})) << usage;
    }
}

TEST_F(BufferMetalTest, ComputeBuffersKeepTheirDataBehindACounter)
{
    const uint32_t values[3] = {10, 20, 30};
    BufferMetal buffer(Desc(12, 0, 0x40, 7), device.get());
    buffer.InitStorage(values);
    EXPECT_EQ(buffer.Name(), "Compute_7");
    EXPECT_EQ(buffer.Storage().buffer->label(), "Compute_7");
    // The counter starts at 0 and is not part of the data range: offset 0 below reads the first
    // value, 10.
    EXPECT_EQ(buffer.GetCounterValue(), 0u);
    uint32_t back[3] = {};
    EXPECT_EQ(buffer.GetComputeData(back, 12, 0), 12u);
    EXPECT_EQ(std::memcmp(back, values, 12), 0);
    buffer.SetCounterValue(5);
    EXPECT_EQ(buffer.GetCounterValue(), 5u);
    uint32_t tail[3] = {};
    // 12 bytes are asked for at offset 8 of 12, so 12 - 8 = 4 are copied: the last value, 30.
    EXPECT_EQ(buffer.GetComputeData(tail, 12, 8), 4u) << "only up to the slice's end";
    EXPECT_EQ(tail[0], 30u);
    const uint32_t one = 99;
    EXPECT_TRUE(buffer.SetComputeData(&one, 4, 4));
    EXPECT_EQ(buffer.GetComputeData(back, 12, 0), 12u);
    EXPECT_EQ(back[1], 99u);
}

// The write operations check their ranges: outside the buffer nothing is
// written and the error names the buffer's size and the range.
TEST_F(BufferMetalTest, RangesOutsideTheBufferAreRefused)
{
    LogCapture log;
    BufferMetal buffer(Desc(16, 0), device.get());
    buffer.InitStorage(nullptr);
    // 8 + 9 = 17 runs one byte past 16, and offset 17 is refused even for zero bytes; 8 + 8 = 16
    // stops exactly at the end and is allowed.
    EXPECT_EQ(buffer.BeginBufferWrite(8, 9), nullptr);
    EXPECT_EQ(buffer.BeginBufferWrite(17, 0), nullptr);
    EXPECT_NE(buffer.BeginBufferWrite(8, 8), nullptr);
    buffer.EndBufferWrite(8);

    BufferMetal compute(Desc(8, 0, 0x10, 1), device.get());
    compute.InitStorage(nullptr);
    const uint8_t bytes[8] = {};
    EXPECT_FALSE(compute.SetComputeData(bytes, 8, 4));
    uint8_t back[8];
    EXPECT_EQ(compute.GetComputeData(back, 1, 9), 0u);
    const std::vector<std::string> messages = log.Messages();
    // One message for each refusal, in call order: two from BeginBufferWrite, then the set, then
    // the get, so index 2 is the set.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Metal: BeginBufferWrite of 9 bytes at offset 8 lies outside the buffer of 16 bytes; "
                           "nothing was written");
    EXPECT_EQ(messages[2], "Metal: SetComputeBufferData of 8 bytes at offset 4 lies outside the buffer of 8 bytes; "
                           "nothing was written");
}
} // namespace
