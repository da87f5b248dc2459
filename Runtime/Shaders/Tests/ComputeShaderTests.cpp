#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
class ComputeBufferTest : public testing::Test
{
protected:
    ComputeBufferTest() : m_Buffers(m_Device)
    {
        GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
        m_Device.SetAnswer(kGfxOpNextComputeBufferID, ComputeBufferID(7));
        SetGfxDevice(&m_Device);
        SetBackendGfxDevice(&m_Device);
    }
    ~ComputeBufferTest() override
    {
        SetBackendGfxDevice(nullptr);
        SetGfxDevice(nullptr);
    }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    TestBufferStore m_Buffers;
};

size_t CountMessages(const LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& message : log.Messages())
        count += message == text ? 1u : 0u;
    return count;
}
} // namespace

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
    EXPECT_EQ(m_Buffers.deleted, 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpFreeComputeBufferID), 1);
}

TEST_F(ComputeBufferTest, WithoutComputeShadersNothingIsMadeAndNothingIsDone)
{
    GetGraphicsCaps().shaderCaps &= ~kShaderCapsComputeShaders;
    {
        ComputeBuffer buffer(64, 4, kComputeBufferCounter);
        EXPECT_EQ(buffer.GetBuffer(), nullptr);
        EXPECT_FALSE(buffer.GetBufferID().IsValid());
        const uint32_t word = 1;
        buffer.SetData(m_Device, &word, 4, 0);
        buffer.SetCounterValue(3);
        ComputeBuffer::CopyCount(&buffer, &buffer, 0);
    }
    EXPECT_EQ(m_Device.GetCallCount(), 0u);
}

TEST_F(ComputeBufferTest, SetDataNeedsBytesACountAndTheDeviceBuffer)
{
    ComputeBuffer buffer(4, 4, 0);
    const uint32_t words[2] = {1, 2};
    buffer.SetData(m_Device, nullptr, 8, 0);
    buffer.SetData(m_Device, words, 0, 0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetComputeBufferData), 0);
    buffer.SetData(m_Device, words, 8, 4);
    ASSERT_EQ(m_Device.CountCalls(kGfxOpSetComputeBufferData), 1);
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
    ComputeBuffer::CopyCount(&counter, &arguments, 6);
    EXPECT_EQ(CountMessages(log, kComputeBufferCopyCountOffsetMessage), 1u);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCopyComputeBufferCount), 1) << "copied at the offset given";
    ComputeBuffer::CopyCount(&plain, &arguments, 4);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCopyComputeBufferCount), 1) << "a source without a counter copies nothing";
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
    ComputeBuffer buffer(std::numeric_limits<uint64_t>::max() / 2, 4, 0);
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpCreateBuffer), 0);
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(ComputeBufferTest, ACompletedComputeJobsBlockGoesIntoItsBuffer)
{
    InstallComputeBufferDeviceServices();
    ComputeBuffer buffer(2, 4, 0);
    const uint32_t words[2] = {3, 4};
    GetGfxDeviceServices().setComputeBufferData(&buffer, words, 8);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetComputeBufferData), 1);
}
