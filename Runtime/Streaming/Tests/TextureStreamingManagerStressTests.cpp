/*
 * Drives one manager through 400 frames with worker threads running, adding and removing textures
 * and renderers between updates in a pseudo-random but repeatable order. The stress clients answer
 * from fixed values and the test's frame counter, so a mip request finishes by itself two frames
 * later. The test owns the clients and the manager only refers to them, so a client is
 * unregistered before it is erased. At the end the manager's counts must match the test's own
 * lists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

namespace
{
class StressTexture : public StreamingTextureClient
{
public:
    int frameOfRequest = -1;
    // Points at the test's loop counter and must be set before the texture is added, as both
    // request methods read through it.
    int* frame = nullptr;

    bool GetStreamingMipmaps() const override { return true; }
    // A registered index gives a priority from -3 to 3; index 9, for example, gives 9 % 7 - 3 =
    // -1.
    int GetStreamingMipmapsPriority() const override { return GetStreamingIndex() % 7 - 3; }
    int GetMipCount() const override { return 10; }
    bool HasImageData() const override { return true; }
    int GetDataWidth() const override { return 512; }
    int GetDataHeight() const override { return 512; }
    TextureFormat GetTextureFormat() const override { return kTexFormatRGBA32; }
    uint64_t GetMemorySize() const override { return 4096; }
    bool RequestMipLevel(int) override
    {
        frameOfRequest = *frame;
        return true;
    }
    // A request made in frame 10 is finished from frame 12 on, so it is still pending in the
    // update of frame 11.
    bool IsMipRequestFinished() const override { return *frame > frameOfRequest + 1; }
};

class StressRenderer : public StreamingRendererClient
{
public:
    AABB bounds;
    std::vector<StreamingTextureUse> uses;

    bool IsActiveAndEnabled() const override { return true; }
    AABB GetWorldBounds() const override { return bounds; }
    void CollectStreamingTextures(StreamingRendererTextures& textures) const override
    {
        textures.hasMesh = true;
        textures.uses = uses;
    }
};

void CollectOneCamera(std::vector<StreamingCamera>& cameras)
{
    StreamingCamera camera;
    camera.position = Vector3f(0.0f, 0.0f, 0.0f);
    camera.pixelHeight = 720.0f;
    cameras.push_back(camera);
}
} // namespace

// The job reads its reference of the data on a worker while the main thread
// adds and removes textures and renderers, which copies the data first.
TEST(TextureStreamingManagerStressTest, TheMainThreadChangesRegistrationsWhileTheJobRuns)
{
    CreateJobQueues(3);
    // Without a worker nothing would run beside the main thread, and the changes below would never
    // meet a running job.
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    {
        // Made before the manager, so that they outlive its destruction.
        std::vector<std::unique_ptr<StressTexture>> textures;
        std::vector<std::unique_ptr<StressRenderer>> renderers;
        TextureStreamingEnvironment environment;
        environment.isMipStreamingSupported = [] { return true; };
        environment.maxFileIORequests = [] { return 8; };
        environment.collectCameras = &CollectOneCamera;
        TextureStreamingManager manager(environment);
        // A full 512 x 512 RGBA32 chain takes about 1.33 MB, so some 18 textures fill this budget
        // and a larger set has to compete for it.
        manager.SetMemoryBudget(24.0f);
        manager.SetActive(true);
        // Has to follow SetActive, because an inactive manager ignores this call.
        manager.SetRenderersPerFrame(4);

        int frame = 0;
        uint32_t seed = 12345;
        // Unsigned arithmetic wraps, and the fixed seed gives the same sequence on each run. The
        // shift drops the low bits, which repeat after short cycles in such a generator and would
        // show in the remainders taken below.
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (frame = 0; frame < 400; ++frame)
        {
            manager.Update();
            for (int change = 0; change < 4; ++change)
            {
                const uint32_t choice = next() % 6;
                // With fewer than four textures this branch is taken whatever the choice, so the
                // other branches have textures to pick from and never take a remainder by zero.
                if (choice <= 1 || textures.size() < 4)
                {
                    auto texture = std::make_unique<StressTexture>();
                    texture->frame = &frame;
                    manager.AddTexture(*texture);
                    textures.push_back(std::move(texture));
                }
                else if (choice == 2)
                {
                    const size_t index = next() % textures.size();
                    // A renderer may still name the texture: its uses go first.
                    for (std::unique_ptr<StressRenderer>& renderer : renderers)
                        std::erase_if(renderer->uses, [&](const StreamingTextureUse& use) { return use.texture == textures[index].get(); });
                    // Comes before the erase, which destroys the texture the manager refers to.
                    manager.RemoveTexture(*textures[index]);
                    textures.erase(textures.begin() + static_cast<std::ptrdiff_t>(index));
                }
                else if (choice <= 4 || renderers.empty())
                {
                    auto renderer = std::make_unique<StressRenderer>();
                    const float distance = static_cast<float>(next() % 40);
                    renderer->bounds = AABB(Vector3f(0.0f, 0.0f, distance), Vector3f(1.0f, 1.0f, 1.0f));
                    renderer->uses.push_back(StreamingTextureUse{textures[next() % textures.size()].get(), 0, 1.0f, 1.0f});
                    manager.AddRenderer(*renderer);
                    renderers.push_back(std::move(renderer));
                }
                else
                {
                    const size_t index = next() % renderers.size();
                    manager.RemoveRenderer(*renderers[index]);
                    renderers.erase(renderers.begin() + static_cast<std::ptrdiff_t>(index));
                }
            }
        }
        // The last update may have left a job running, so the checks wait for it.
        manager.WaitForJob();
        EXPECT_GT(manager.GetStatistics().requestsIssued, 0u) << "near renderers ask for their textures' top mips";
        // Freed texture slots stay in the data, so the live count is compared and not the vector's
        // size. Renderers are packed on removal, so their size serves.
        EXPECT_EQ(manager.GetData().liveTextureCount, static_cast<int>(textures.size()));
        EXPECT_EQ(manager.GetData().renderers.size(), renderers.size());
    }
    // Placed after the inner block, so that the manager is destroyed while the queues still exist.
    DestroyJobQueues();
}
