/*
 * Compares shadow-map culling on job workers with the same culling done serially on the test
 * thread. MakeLights builds an identical set of six headers on each call: one set is culled once
 * and kept as the reference, and every frame schedules a new set, syncs its fences, compares and
 * renders. The base fixture owns the headers of all nine sets until teardown.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Shadows/Tests/ShadowTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

using namespace ShadowTesting;

namespace
{
// Several shadowed lights of every type over many casters, their culling
// jobs all in flight at once on four workers, then each map rendered, for a
// few frames; every frame's cascade matrices and caster masks match a run
// of the same headers culled one at a time on this thread.
class ShadowMapStressTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        ShadowTest::SetUp();
        CreateJobQueues(4);
    }
    void TearDown() override
    {
        // The jobs write into headers that the base TearDown releases, so their fences are synced
        // first, also when a failed ASSERT_NE has left a frame half done.
        for (ShadowMapJobHeader* header : m_Headers)
            SyncFence(header->cullFence);
        ShadowTest::TearDown();
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    std::vector<ShadowMapJobHeader*> MakeLights(Shader* shader)
    {
        const int32_t types[] = {kLightDirectional, kLightDirectional, kLightSpot, kLightPoint, kLightDirectional, kLightSpot};
        const int32_t cascades[] = {4, 2, 1, 1, 1, 1};
        std::vector<ShadowMapJobHeader*> headers;
        for (int i = 0; i < 6; ++i)
        {
            ShadowMapJobHeader& header = *MakeHeader(types[i], cascades[i], i % 2);
            for (int c = 0; c < 40; ++c)
            {
                // Forty boxes in five rows of eight: c = 39 gives x = 3 and z = -10. Integer
                // division picks the row.
                const float x = static_cast<float>(c % 8) - 4.0f;
                const float z = -2.0f - static_cast<float>(c / 8) * 2.0f;
                AddCaster(header, AABB(Vector3f(x, 1.0f + 0.1f * static_cast<float>(i), z), Vector3f(0.4f, 0.4f, 0.4f)), shader);
            }
            headers.push_back(&header);
        }
        return headers;
    }
};

bool SameResults(const ShadowMapJobHeader& a, const ShadowMapJobHeader& b)
{
    // Equal sizes are checked first because memcmp reads a's length from both arrays.
    if (a.casterFlags.size() != b.casterFlags.size() || a.casterRanges.size() != b.casterRanges.size())
        return false;
    if (std::memcmp(a.casterFlags.data(), b.casterFlags.data(), a.casterFlags.size()) != 0)
        return false;
    // A bytewise compare has no tolerance, so the floats must match bit for bit.
    return std::memcmp(a.worldToShadow, b.worldToShadow, sizeof(a.worldToShadow)) == 0 &&
           std::memcmp(a.faceViews, b.faceViews, sizeof(a.faceViews)) == 0;
}
} // namespace

TEST_F(ShadowMapStressTest, ConcurrentCullJobsAndRepeatedFramesMatchTheSerialResults)
{
    Shader* shader = CasterShader();
    const std::vector<ShadowMapJobHeader*> serial = MakeLights(shader);
    for (ShadowMapJobHeader* header : serial)
        Cull(*header);
    ShaderPassContext context(kMemShader);
    for (int frame = 0; frame < 8; ++frame)
    {
        const std::vector<ShadowMapJobHeader*> headers = MakeLights(shader);
        // All six are scheduled before the first sync, so that they can overlap.
        for (ShadowMapJobHeader* header : headers)
            ScheduleShadowMapCullJob(*header);
        for (size_t i = 0; i < headers.size(); ++i)
        {
            SyncFence(headers[i]->cullFence);
            EXPECT_TRUE(SameResults(*headers[i], *serial[i])) << frame << " " << i;
            RenderTexture* map = RenderShadowMap(*headers[i], context, 0);
            ASSERT_NE(map, nullptr) << frame << " " << i;
            GetRenderBufferManager()->ReleaseTempBuffer(map);
        }
    }
}
