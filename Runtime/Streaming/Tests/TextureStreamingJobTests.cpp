/*
 * Calls the streaming job and its two helper functions directly on hand-built input, with no
 * manager around them. MakeTexture and MakeRenderer build the entries and StreamingFixture ties
 * data and results to one job; a test then adjusts the input, runs TextureStreamingJob and reads
 * the results. The path under test leads from distance to a desired mip, from there to a mip that
 * fits the budget, and on to a list of requests. Renderers name textures by position, so the order
 * of the vectors decides which texture a result index means.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "Runtime/Streaming/TextureStreamingJob.h"

namespace
{
// The loaded and the requested mip start out equal, so no request is under way. Top mips 0 to 6
// take 5592405, 1398101, 349525, 87381, 21845, 5461 and 1365 bytes, the amounts from which the
// budgets below are built.
StreamingTexture MakeTexture(int8_t priority, uint8_t loadedMip = 0)
{
    StreamingTexture texture;
    texture.active = true;
    texture.priority = priority;
    texture.texelCount = 1024.0f * 1024.0f;
    // A 1024 x 1024 RGBA32 chain: each level on top a quarter of the last.
    uint64_t bytes = 1024ull * 1024ull * 4ull * 4ull / 3ull;
    for (uint64_t& memory : texture.memoryByTopMip)
    {
        memory = bytes;
        bytes /= 4;
    }
    texture.loadedMip = loadedMip;
    texture.requestedMip = loadedMip;
    return texture;
}

StreamingRenderer MakeRenderer(const Vector3f& centre, int texture)
{
    StreamingRenderer renderer;
    renderer.bounds = AABB(centre, Vector3f(1.0f, 1.0f, 1.0f));
    renderer.textures.push_back(StreamingTextureRef{texture, 1.0f});
    return renderer;
}

// The job points at the data and results beside it, so a fixture must not be copied: the copy's
// job would still work on the first one's members. The budget is so large that it matters only in
// tests that lower it.
struct StreamingFixture
{
    TextureStreamingData data;
    TextureStreamingResults results;
    TextureStreamingJobData job;

    StreamingFixture()
    {
        job.data = &data;
        job.results = &results;
        job.maximumMip = 10;
        job.minimumMip = 0;
        job.budget = UINT64_MAX / 4;
        StreamingCamera camera;
        camera.position = Vector3f(0.0f, 0.0f, 0.0f);
        camera.pixelHeight = 1024.0f;
        camera.fieldOfView = 60.0f;
        job.cameras.push_back(camera);
        data.renderersPerBatch = 64;
    }
};
} // namespace

TEST(TextureStreamingJobTest, DistanceDecidesTheMipAndFourTimesFartherIsTwoMore)
{
    EXPECT_EQ(ComputeRendererTextureMip(0.0f, 1e6f, 1.0f, 1.0f, 0.0f, 0, 10), 0) << "inside the bounds";
    EXPECT_EQ(ComputeRendererTextureMip(0.0f, 1e6f, 1.0f, 1.0f, 0.0f, 2, 10), 2) << "then clamped to the minimum";
    // A squared distance that gives exactly 0 gives exactly 2 at four times the distance.
    const float factor = 4.0f;
    const float texels = 64.0f;
    // 64 * 0.0625 / 4 is 1, and half its base-two logarithm is 0. With 16 times the squared
    // distance the quotient is 16, and half of 4 is 2. All inputs are powers of two, so no
    // rounding disturbs the exact comparisons.
    const float d2 = factor / texels;
    EXPECT_EQ(ComputeRendererTextureMip(d2, texels, factor, 1.0f, 0.0f, 0, 10), 0);
    EXPECT_EQ(ComputeRendererTextureMip(d2 * 16.0f, texels, factor, 1.0f, 0.0f, 0, 10), 2);
    EXPECT_EQ(ComputeRendererTextureMip(d2 * 16.0f, texels, factor, 1.0f, 1.0f, 0, 10), 3) << "the camera's bias adds";

    StreamingFixture f;
    f.data.textures = {MakeTexture(0), MakeTexture(0), MakeTexture(0)};
    f.data.renderers = {MakeRenderer(Vector3f(0, 0, 0), 0), MakeRenderer(Vector3f(0, 0, 400), 1)};
    TextureStreamingJob(f.job);
    EXPECT_EQ(f.results.textures[0].desiredMip, 0) << "the camera sits in the first renderer's box";
    EXPECT_GT(f.results.textures[1].desiredMip, 0);
    EXPECT_EQ(f.results.textures[2].desiredMip, 10) << "unreferenced: the maximum mip";
    EXPECT_EQ(f.results.textures[2].distance, FLT_MAX);
    EXPECT_EQ(f.results.sortedOrder.back(), 2) << "and last of its priority";
}

TEST(TextureStreamingJobTest, SortKeysPutHighPriorityAndNearTexturesFirst)
{
    EXPECT_EQ(MakeStreamingSortKey(127, 0.0f) >> 24, 0u);
    EXPECT_EQ(MakeStreamingSortKey(-128, 0.0f) >> 24, 255u);
    EXPECT_EQ(MakeStreamingSortKey(0, 1e30f) & 0xFFFFFFu, 16777215u);
    // Priority 5 puts 127 - 5 = 122 in the top byte and priority 4 puts 123 there. The distance
    // saturates within the low 24 bits and cannot carry into the priority, so the far texture
    // still sorts first.
    EXPECT_LT(MakeStreamingSortKey(5, 1e9f), MakeStreamingSortKey(4, 0.0f));
}

TEST(TextureStreamingJobTest, ABudgetBelowTheOtherMemoryReducesEveryTextureToTheLastMip)
{
    StreamingFixture f;
    f.data.textures = {MakeTexture(0), MakeTexture(10), MakeTexture(-5)};
    f.data.renderers = {MakeRenderer(Vector3f(0, 0, 0), 0), MakeRenderer(Vector3f(0, 0, 0), 1), MakeRenderer(Vector3f(0, 0, 0), 2)};
    // The other memory alone exceeds the budget, so nothing is left to share out and the
    // priorities 0, 10 and -5 make no difference.
    f.job.nonStreamedMemory = 1000000;
    f.job.budget = 10;
    TextureStreamingJob(f.job);
    for (const StreamingTextureResult& result : f.results.textures)
    {
        EXPECT_EQ(result.desiredMip, 0);
        EXPECT_EQ(result.budgetedMip, 8) << "8 when the maximum is larger";
    }
    f.job.maximumMip = 3;
    TextureStreamingJob(f.job);
    for (const StreamingTextureResult& result : f.results.textures)
        EXPECT_EQ(result.budgetedMip, 3);
}

TEST(TextureStreamingJobTest, ATightBudgetDropsLowPriorityDetailFirstAndAFittingOneKeepsRequests)
{
    StreamingFixture f;
    f.data.textures = {MakeTexture(10), MakeTexture(-10)};
    f.data.renderers = {MakeRenderer(Vector3f(0, 0, 0), 0), MakeRenderer(Vector3f(0, 0, 0), 1)};
    const uint64_t full = f.data.textures[0].Memory(0);
    // Room for one full texture and a little: the low-priority one gives way.
    f.job.budget = full + f.data.textures[1].Memory(2);
    TextureStreamingJob(f.job);
    EXPECT_EQ(f.results.textures[0].budgetedMip, 0);
    EXPECT_EQ(f.results.textures[1].budgetedMip, 2);
    EXPECT_LE(f.job.statBudgetedMemory, f.job.budget);

    // Everything fits: the desired mips stay, and a texture that already
    // asked for more keeps it.
    StreamingFixture g;
    g.data.textures = {MakeTexture(0, 0)};
    g.data.renderers = {MakeRenderer(Vector3f(0, 0, 400), 0)};
    TextureStreamingJob(g.job);
    const int desired = g.results.textures[0].desiredMip;
    ASSERT_GT(desired, 0);
    EXPECT_EQ(g.results.textures[0].budgetedMip, 0) << "the loaded full chain is kept while memory allows";
    EXPECT_EQ(g.results.requestCount, 0);
}

TEST(TextureStreamingJobTest, TheRequestListLoadsWhatFitsAndDropsWhatMustGo)
{
    StreamingFixture f;
    // Texture 0 is loaded at mip 4 and wants 0; texture 1 holds mip 0 but may
    // only keep mip 6.
    f.data.textures = {MakeTexture(10, 4), MakeTexture(-10, 0)};
    f.data.renderers = {MakeRenderer(Vector3f(0, 0, 0), 0), MakeRenderer(Vector3f(0, 0, 0), 1)};
    // The budget is 5593770 bytes, while 21845 + 5592405 = 5614250 are loaded at the start. The
    // load needs 5570560 more, which is free only after texture 1 has given up its detail.
    f.job.budget = f.data.textures[0].Memory(0) + f.data.textures[1].Memory(6);
    TextureStreamingJob(f.job);
    ASSERT_EQ(f.results.textures[0].budgetedMip, 0);
    ASSERT_EQ(f.results.textures[1].budgetedMip, 6);
    ASSERT_EQ(f.results.requestCount, 2);
    // The load does not fit in the free memory yet: the drop comes first.
    EXPECT_EQ(f.results.requests[0], 1);
    EXPECT_EQ(f.results.requests[1], 0);

    f.job.requestCapacity = 1;
    TextureStreamingJob(f.job);
    EXPECT_EQ(f.results.requestCount, 1);
}
