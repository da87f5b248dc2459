/*
 * Checks the small vertex buffers a device supplies as default colour and normal/tangent streams.
 * A request names a stream and a vertex count; the device returns a cached buffer, or replaces it
 * with a larger one whose element count is a power of two. TestBufferStore stands behind the
 * recording device and keeps the uploads, the live buffers and the number of deletions, so both
 * contents and lifetime can be checked.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
const uint8_t kColorElement[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

void ExpectRepeatedColorElements(const std::vector<uint8_t>& bytes, size_t count)
{
    // The size is checked first and ends the helper on a mismatch, so the comparisons below cannot
    // read past the upload.
    ASSERT_EQ(count * 16, bytes.size());
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(0, std::memcmp(bytes.data() + i * 16, kColorElement, 16)) << "element " << i;
}
} // namespace

TEST(GfxDeviceDefaultStreams, NormalTangentStreamHoldsOneElementForFewVertices)
{
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    TestBufferStore buffers(device);

    uint32_t stride = 0;
    // A count of 0 still gives one element: 7 floats of 4 bytes, three for the normal and four for
    // the tangent, 28 bytes in all. A later request for 1 vertex fits and reuses the buffer.
    GfxBuffer* stream = device.GetDefaultVertexStream(kGfxDefaultStreamNormalTangent, 0, stride);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(28u, stride);
    EXPECT_EQ(28u, stream->GetBufferSize());
    ASSERT_EQ(1u, buffers.uploads.size());
    const float expected[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    ASSERT_EQ(28u, buffers.uploads[0].bytes.size());
    EXPECT_EQ(0, std::memcmp(expected, buffers.uploads[0].bytes.data(), 28));

    EXPECT_EQ(stream, device.GetDefaultVertexStream(kGfxDefaultStreamNormalTangent, 1, stride));
    EXPECT_EQ(1, device.CountCalls(kGfxOpCreateBuffer));
}

TEST(GfxDeviceDefaultStreams, ColorStreamGrowsToThePowerOfTwoAtOrAboveTheCount)
{
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    TestBufferStore buffers(device);

    uint32_t stride = 0;
    // 3 vertices round up to 4 elements, 4 x 16 = 64 bytes. Later, 5 round up to 8 (128 bytes) and
    // 129 to 256.
    GfxBuffer* stream = device.GetDefaultVertexStream(kGfxDefaultStreamColor, 3, stride);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(16u, stride);
    EXPECT_EQ(64u, stream->GetBufferSize());
    ExpectRepeatedColorElements(buffers.uploads.back().bytes, 4);

    // Still fits: kept.
    EXPECT_EQ(stream, device.GetDefaultVertexStream(kGfxDefaultStreamColor, 4, stride));
    // Does not: deleted and made again for 8.
    stream = device.GetDefaultVertexStream(kGfxDefaultStreamColor, 5, stride);
    EXPECT_EQ(1, buffers.deleted);
    EXPECT_EQ(128u, stream->GetBufferSize());
    ExpectRepeatedColorElements(buffers.uploads.back().bytes, 8);
    EXPECT_EQ(2, device.CountCalls(kGfxOpCreateBuffer));

    // 200 elements (3,200 bytes) are built off the stack; same bytes.
    stream = device.GetDefaultVertexStream(kGfxDefaultStreamColor, 129, stride);
    EXPECT_EQ(256u * 16u, stream->GetBufferSize());
    ExpectRepeatedColorElements(buffers.uploads.back().bytes, 256);
}

TEST(GfxDeviceDefaultStreams, BackEndBuffersGiveStrideZeroAndNoGrowth)
{
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    TestBufferStore buffers(device);
    device.CreateCommonResources();
    EXPECT_EQ(2, device.CountCalls(kGfxOpCreateBuffer));

    // With this set, the stream comes back with stride 0, so the same element is read for every
    // vertex and 1000 vertices need only the 16 bytes already made.
    GetGraphicsCaps().bufferCaps = 1;
    // Starts as a nonzero value, so the 0 below must have been written by the call.
    uint32_t stride = 99;
    GfxBuffer* stream = device.GetDefaultVertexStream(kGfxDefaultStreamColor, 1000, stride);
    EXPECT_EQ(0u, stride);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(16u, stream->GetBufferSize());
    EXPECT_EQ(2, device.CountCalls(kGfxOpCreateBuffer));
    EXPECT_EQ(0, device.CountCalls(kGfxOpDeleteBuffer));
}

TEST(GfxDeviceDefaultStreams, SizesPast32BitsAreRefused)
{
    ScopedGfxDeviceEnvironment environment;
    LogCapture capture;
    RecordingGfxDevice device;
    TestBufferStore buffers(device);
    uint32_t stride = 0;
    GfxBuffer* small = device.GetDefaultVertexStream(kGfxDefaultStreamNormalTangent, 1, stride);

    // 0x80000000 x 28 wraps to 0 in 32 bits, and 0xFFFFFFFF has no 32-bit power of two at or above
    // it. The last count, 153,391,690, needs 4,294,967,320 bytes, 24 more than 32 bits can address
    // even before rounding up.
    for (uint32_t vertexCount : {0x80000000u, 0xFFFFFFFFu, 0x9249249u + 1u})
    {
        stride = 5;
        EXPECT_EQ(nullptr, device.GetDefaultVertexStream(kGfxDefaultStreamNormalTangent, vertexCount, stride));
        EXPECT_EQ(0u, stride);
    }
    EXPECT_EQ(3u, capture.Count(kLogTypeError));
    // The stream that was there stays.
    EXPECT_EQ(0, buffers.deleted);
    EXPECT_EQ(small, device.GetDefaultVertexStream(kGfxDefaultStreamNormalTangent, 1, stride));
    // Stream index 2 names neither stream and gives null.
    EXPECT_EQ(nullptr, device.GetDefaultVertexStream(2, 1, stride));
}

TEST(GfxDeviceDefaultStreams, CommonResourcesAreMadeAndReleased)
{
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    TestBufferStore buffers(device);
    device.CreateCommonResources();
    ASSERT_EQ(2u, buffers.live.size());
    // The colour stream is made first, then the normal/tangent one, each with a single element.
    EXPECT_EQ(16u, buffers.live[0]->GetBufferSize());
    EXPECT_EQ(28u, buffers.live[1]->GetBufferSize());
    EXPECT_NE(nullptr, device.GetImmediateModeState());

    device.ReleaseCommonResources();
    EXPECT_EQ(2, buffers.deleted);
    EXPECT_EQ(nullptr, device.GetImmediateModeState());
    // A second release finds nothing left and deletes nothing.
    device.ReleaseCommonResources();
    EXPECT_EQ(2, buffers.deleted);
}
