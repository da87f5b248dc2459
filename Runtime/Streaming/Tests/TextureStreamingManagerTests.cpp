/*
 * Steps the manager one update at a time against fake clients and a fake engine. Once a texture
 * and a renderer are registered, an Update collects what the renderer uses and runs the job, and
 * later ones issue the listed mip requests and notice those that have finished; the tests read the
 * state between these steps. No request finishes by itself: a test ends it through the fake
 * texture's finished flag. The fake engine's settings are static and are reset whenever a fixture
 * is made, so a test changes them after making its fixture.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Streaming/TextureStreamingManager.h"

namespace
{
// The tests change the public members to steer the manager. Only accepted requests are recorded,
// so the list shows the mips asked for in order, and a refusal leaves no trace in it.
class FakeTexture : public StreamingTextureClient
{
public:
    bool streaming = true;
    int priority = 0;
    int mipCount = 11;
    bool hasImageData = true;
    int width = 1024;
    int height = 1024;
    TextureFormat format = kTexFormatRGBA32;
    uint64_t memorySize = 1000;
    bool refuse = false;
    bool finished = false;
    std::vector<int> requests;

    bool GetStreamingMipmaps() const override { return streaming; }
    int GetStreamingMipmapsPriority() const override { return priority; }
    int GetMipCount() const override { return mipCount; }
    bool HasImageData() const override { return hasImageData; }
    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    TextureFormat GetTextureFormat() const override { return format; }
    uint64_t GetMemorySize() const override { return memorySize; }
    bool RequestMipLevel(int mip) override
    {
        if (refuse)
            return false;
        requests.push_back(mip);
        // An accepted request starts unfinished even if the flag was set to true before, so a test
        // has to set the flag again after the request.
        finished = false;
        return true;
    }
    bool IsMipRequestFinished() const override { return finished; }
};

// Hands out its textures member whole, so a test can change mesh, scales and uses between updates.
// Without a texture it has a mesh but no uses, which is enough for tests of registration alone.
class FakeRenderer : public StreamingRendererClient
{
public:
    bool active = true;
    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    StreamingRendererTextures textures;

    explicit FakeRenderer(FakeTexture* texture = nullptr)
    {
        textures.hasMesh = true;
        if (texture != nullptr)
            textures.uses.push_back(StreamingTextureUse{texture, 0, 1.0f, 1.0f});
    }
    bool IsActiveAndEnabled() const override { return active; }
    AABB GetWorldBounds() const override { return bounds; }
    void CollectStreamingTextures(StreamingRendererTextures& out) const override { out = textures; }
};

// The engine around the manager, one per test.
struct Environment
{
    // The callbacks read these members when they are called, so a change also reaches a manager
    // that already exists.
    static inline bool supported = true;
    static inline int maxRequests = 16;
    static inline int mipSkip = 0;
    static inline int registerCalls = 0;
    static inline bool lastRegisterTextures = false;
    static inline std::vector<StreamingTextureClient*> loaded;

    static TextureStreamingEnvironment Make()
    {
        // Static values outlive a test, so they are put back here. This also wipes what an earlier
        // fixture in the same test had set or counted.
        supported = true;
        maxRequests = 16;
        mipSkip = 0;
        registerCalls = 0;
        lastRegisterTextures = false;
        loaded.clear();
        TextureStreamingEnvironment environment;
        environment.isMipStreamingSupported = [] { return supported; };
        environment.maxLevelReduction = [] { return 2; };
        environment.maxFileIORequests = [] { return maxRequests; };
        environment.addAllCameras = [] { return true; };
        environment.globalMipSkip = [] { return mipSkip; };
        environment.collectCameras = [](std::vector<StreamingCamera>& cameras)
        {
            StreamingCamera camera;
            camera.position = Vector3f(0.0f, 0.0f, 0.0f);
            camera.pixelHeight = 1024.0f;
            cameras.push_back(camera);
        };
        // Counts the call and keeps its flag for the tests, and adds the listed textures only if
        // textures are asked for. It adds no renderers, even on a call that wants just those; the
        // tests add their own.
        environment.registerLoadedObjects = [](TextureStreamingManager& manager, bool textures)
        {
            ++registerCalls;
            lastRegisterTextures = textures;
            if (textures)
            {
                for (StreamingTextureClient* texture : loaded)
                    manager.AddTexture(*texture);
            }
        };
        return environment;
    }
};

struct ManagerFixture
{
    // Held by pointer, so that a test can destroy the manager early and look at the clients
    // afterwards.
    std::unique_ptr<TextureStreamingManager> manager = std::make_unique<TextureStreamingManager>(Environment::Make());

    // Streaming needs both a budget above zero and the active state. Textures added after this
    // call count as loaded at mip 2, the environment's maximum reduction, which leaves the tests
    // something to request.
    void Enable(float megabytes = 1024.0f)
    {
        manager->SetMemoryBudget(megabytes);
        manager->SetActive(true);
    }
};
} // namespace

TEST(TextureStreamingManagerTest, TexturesWithoutStreamableMipsOnlyAddToTheOtherMemory)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    FakeTexture streamed;
    FakeTexture oneMip;
    FakeTexture noData;
    FakeTexture notStreamed;
    ManagerFixture f;
    oneMip.mipCount = 1;
    noData.hasImageData = false;
    notStreamed.streaming = false;
    for (FakeTexture* texture : {&streamed, &oneMip, &noData, &notStreamed})
        f.manager->AddTexture(*texture);
    // Streamed and other textures are numbered in separate lists: streamed and oneMip both have
    // index 0 here, while noData has 1 and notStreamed 2.
    EXPECT_EQ(streamed.GetStreamingIndex(), 0);
    EXPECT_EQ(f.manager->GetData().liveTextureCount, 1);
    EXPECT_EQ(f.manager->GetNonStreamingTextureCount(), 3u);
    // Three textures at the fake's 1000 bytes each; the streamed one is left out.
    EXPECT_EQ(f.manager->GetNonStreamedMemory(), 3000u);
    EXPECT_EQ(notStreamed.GetStreamingIndex(), 2);

    // Removing one moves the list's last texture into its place.
    f.manager->RemoveTexture(oneMip);
    EXPECT_EQ(oneMip.GetStreamingIndex(), -1);
    EXPECT_EQ(notStreamed.GetStreamingIndex(), 0);
    EXPECT_EQ(f.manager->GetNonStreamedMemory(), 2000u);
    f.manager->RemoveTexture(oneMip);
    EXPECT_EQ(f.manager->GetNonStreamedMemory(), 2000u) << "a second removal changes nothing";
}

TEST(TextureStreamingManagerTest, PrioritiesClampAndAFreedSlotIsReused)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    FakeTexture high;
    FakeTexture low;
    FakeTexture next;
    ManagerFixture f;
    high.priority = 300;
    low.priority = -300;
    f.manager->AddTexture(high);
    f.manager->AddTexture(low);
    // Priorities are held to the range of a signed byte, so 300 becomes 127 and -300 becomes -128
    // instead of wrapping to some other rank.
    EXPECT_EQ(f.manager->GetData().textures[0].priority, 127);
    EXPECT_EQ(f.manager->GetData().textures[1].priority, -128);

    // The slot is only marked as free and the vector keeps its length, so index 1, which low still
    // holds, stays valid. Renderers work differently: there the last one moves into the gap.
    f.manager->RemoveTexture(high);
    EXPECT_FALSE(f.manager->GetData().textures[0].active);
    EXPECT_EQ(f.manager->GetData().textures[0].texelCount, -1.0f);
    next.width = 256;
    next.height = 128;
    f.manager->AddTexture(next);
    EXPECT_EQ(next.GetStreamingIndex(), 0) << "the freed slot";
    EXPECT_EQ(f.manager->GetData().textures.size(), 2u);
    // The new texture's own size has to replace the -1 of the free slot: 256 * 128 = 32768 texels.
    EXPECT_EQ(f.manager->GetData().textures[0].texelCount, 256.0f * 128.0f);
    EXPECT_EQ(f.manager->GetData().freeTextureSlotCount, 0);
}

TEST(TextureStreamingManagerTest, MemoryByTopMipSumsTheUncrunchedLevels)
{
    uint64_t memory[kStreamingMemoryLevels] = {};
    ComputeStreamingMemoryByTopMip(1024, 1024, kTexFormatRGBA32, memory);
    // Level 8 of a 1024 texture is 4 x 4, which is 64 bytes, and the sums end there: the 2 x 2 and
    // 1 x 1 levels are not counted. One level up adds 8 x 8 texels, giving 64 + 256 = 320 bytes.
    EXPECT_EQ(memory[8], 4u * 4u * 4u);
    EXPECT_EQ(memory[7], 4u * 4u * 4u + 8u * 8u * 4u);
    EXPECT_EQ(memory[0] - memory[1], 1024u * 1024u * 4u);

    // Crunched data counts as its block format; small levels stay one block.
    uint64_t crunched[kStreamingMemoryLevels] = {};
    ComputeStreamingMemoryByTopMip(16, 16, kTexFormatDXT1Crunched, crunched);
    // Evaluated from the left this is 4 * 16 / 4 = 16 blocks of 8 bytes, 128 in all.
    EXPECT_EQ(crunched[0] - crunched[1], 16u / 4u * 16u / 4u * 8u);
    // A side of 16 reaches 1 at level 4 and stays there, so level 8 still costs a whole block
    // instead of vanishing.
    EXPECT_EQ(crunched[8], 8u) << "a 1 x 1 level is one 4 x 4 block";
}

TEST(TextureStreamingManagerTest, NothingRunsUntilActiveAndNoJobWithoutRenderers)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    FakeTexture texture;
    ManagerFixture f;
    // Filled after the fixture is made, because making it clears the list.
    Environment::loaded.push_back(&texture);
    f.manager->SetMemoryBudget(512.0f);
    f.manager->Update();
    EXPECT_FALSE(f.manager->IsInitialised());
    EXPECT_EQ(texture.GetStreamingIndex(), -1);

    // The first activation sets the manager up and has the engine register what was loaded before;
    // the Update above did neither.
    f.manager->SetActive(true);
    EXPECT_TRUE(f.manager->IsInitialised());
    EXPECT_TRUE(f.manager->IsStreamingEnabled());
    EXPECT_EQ(Environment::registerCalls, 1);
    EXPECT_TRUE(Environment::lastRegisterTextures) << "the loaded textures the first time";
    EXPECT_EQ(texture.GetStreamingIndex(), 0);
    EXPECT_EQ(f.manager->GetData().textures[0].loadedMip, 0) << "registered before streaming was on: full resolution";

    // Two updates, because requests listed by a job in the first would be issued only in the
    // second.
    f.manager->Update();
    f.manager->Update();
    EXPECT_TRUE(f.manager->GetResults().textures.empty()) << "no renderer: the job is not started";
    EXPECT_TRUE(texture.requests.empty());

    f.manager->SetActive(false);
    f.manager->SetActive(true);
    EXPECT_EQ(Environment::registerCalls, 2);
    EXPECT_FALSE(Environment::lastRegisterTextures) << "textures only once, renderers every time";

    // Without device support, streaming stays off whatever the level says.
    ManagerFixture g;
    // Has to come after g is made, which sets it back to true, and before Enable. Making g also
    // put registerCalls back to 0, so the count below belongs to g alone.
    Environment::supported = false;
    g.Enable();
    EXPECT_FALSE(g.manager->IsStreamingEnabled());
    EXPECT_EQ(Environment::registerCalls, 0);
}

TEST(TextureStreamingManagerTest, ANearRendererGetsItsTextureLoadedInFull)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    FakeTexture texture;
    FakeRenderer renderer(&texture);
    ManagerFixture f;
    // Enabled before the texture is added. In the other order the texture would count as loaded in
    // full, and the near renderer would have nothing to ask for.
    f.Enable();
    f.manager->AddTexture(texture);
    EXPECT_EQ(f.manager->GetData().textures[0].loadedMip, 2) << "loaded after streaming started: the maximum reduction";
    f.manager->AddRenderer(renderer);
    EXPECT_EQ(renderer.GetStreamingIndex(), 0);

    f.manager->Update(); // references collected, the job runs
    ASSERT_EQ(f.manager->GetData().renderers[0].textures.size(), 1u);
    EXPECT_TRUE(f.manager->GetData().textures[0].referenced);
    // The results of this update's job can be read already, while its request waits for the next
    // Update.
    ASSERT_EQ(f.manager->GetResults().textures.size(), 1u);
    EXPECT_EQ(f.manager->GetResults().textures[0].desiredMip, 0) << "the camera is inside the renderer's box";
    EXPECT_TRUE(texture.requests.empty());

    f.manager->Update(); // the job's list is issued
    ASSERT_EQ(texture.requests.size(), 1u);
    EXPECT_EQ(texture.requests[0], 0);
    EXPECT_EQ(f.manager->GetPendingRequestCount(), 1);
    EXPECT_EQ(f.manager->GetStatistics().requestsIssued, 1u);

    f.manager->Update(); // not finished: still pending, not asked again
    EXPECT_EQ(texture.requests.size(), 1u);
    EXPECT_EQ(f.manager->GetPendingRequestCount(), 1);
    // This reports the mip that is loaded, not the one asked for, until an Update sees the request
    // finished.
    EXPECT_EQ(f.manager->GetLoadedMip(0), 2);

    texture.finished = true;
    // Loaded and desired mip agree after this update, so there is nothing left to request.
    f.manager->Update();
    EXPECT_EQ(f.manager->GetPendingRequestCount(), 0);
    EXPECT_EQ(f.manager->GetLoadedMip(0), 0);
    EXPECT_EQ(texture.requests.size(), 1u);
    // An unknown index reads as full resolution instead of failing, so a 0 alone does not prove
    // that a texture is registered.
    EXPECT_EQ(f.manager->GetLoadedMip(5), 0) << "no such index";
}

TEST(TextureStreamingManagerTest, RequestsPerFrameAreLimitedAndARefusalIsRetried)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    FakeTexture first;
    FakeTexture second;
    FakeRenderer renderer(&first);
    ManagerFixture f;
    // With one request a frame the order becomes visible: the first entry of the job's list uses
    // up the whole frame.
    Environment::maxRequests = 1;
    f.Enable();
    first.refuse = true;
    f.manager->AddTexture(first);
    f.manager->AddTexture(second);
    renderer.textures.uses.push_back(StreamingTextureUse{&second, 0, 1.0f, 1.0f});
    f.manager->AddRenderer(renderer);
    // This update collects the references and lists the requests; the next one tries to issue
    // them.
    f.manager->Update();
    f.manager->Update();
    // One entry of the list a frame: the refused first texture keeps its
    // state and uses the frame's request.
    EXPECT_TRUE(first.requests.empty());
    EXPECT_TRUE(second.requests.empty());
    EXPECT_EQ(f.manager->GetPendingRequestCount(), 0);
    // Still the mip the texture was registered with. If a refusal were noted as a request for mip
    // 0, the texture would look as if it were on its way and would not be asked again.
    EXPECT_EQ(f.manager->GetData().textures[0].requestedMip, 2);
    first.refuse = false;
    second.finished = true;
    // A texture needs one update to be asked and a later one to be seen finished, and only one is
    // asked per frame; six passes leave room for both. The flags are set in each pass because
    // accepting a request clears them.
    for (int frame = 0; frame < 6; ++frame)
    {
        first.finished = true;
        second.finished = true;
        f.manager->Update();
    }
    ASSERT_EQ(first.requests.size(), 1u) << "asked again once it accepts";
    ASSERT_EQ(second.requests.size(), 1u);
    EXPECT_EQ(f.manager->GetLoadedMip(0), 0);
    EXPECT_EQ(f.manager->GetLoadedMip(1), 0);
}

TEST(TextureStreamingManagerTest, ABudgetOfZeroReturnsTexturesToFullResolutionAFewPerFrame)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    FakeTexture a;
    FakeTexture b;
    ManagerFixture f;
    Environment::maxRequests = 1;
    f.Enable();
    f.manager->AddTexture(a);
    f.manager->AddTexture(b);
    ASSERT_EQ(f.manager->GetLoadedMip(0), 2);
    ASSERT_EQ(f.manager->GetLoadedMip(1), 2);

    // A budget of zero turns streaming off, but both textures are still at mip 2, so the manager
    // has work left until each is back at mip 0.
    f.manager->SetMemoryBudget(0.0f);
    EXPECT_FALSE(f.manager->IsStreamingEnabled());
    EXPECT_TRUE(f.manager->IsRestorePending());
    f.manager->Update();
    EXPECT_EQ(a.requests.size() + b.requests.size(), 1u) << "one request a frame";
    // While streaming is off the current memory reads -1, which cannot be taken for a real amount;
    // 0 could be.
    EXPECT_EQ(f.manager->GetStatistics().currentMemory, -1);
    // Both flags are set although only one texture has been asked. The other's flag is cleared
    // when its own request is accepted, so setting it early completes nothing.
    a.finished = true;
    b.finished = true;
    f.manager->Update();
    a.finished = true;
    b.finished = true;
    f.manager->Update();
    // An update beyond the last request must not ask either texture again, which the two request
    // lists below confirm.
    f.manager->Update();
    EXPECT_EQ(f.manager->GetLoadedMip(0), 0);
    EXPECT_EQ(f.manager->GetLoadedMip(1), 0);
    EXPECT_FALSE(f.manager->IsRestorePending());
    EXPECT_EQ(a.requests, std::vector<int>{0});
    EXPECT_EQ(b.requests, std::vector<int>{0}) << "each asked once";
    EXPECT_EQ(f.manager->GetStatistics().fullResolutionMemory, f.manager->GetData().textures[0].Memory(0) * 2);
}

TEST(TextureStreamingManagerTest, RendererReferencesFollowMeshMaterialsAndActivity)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    FakeTexture texture;
    FakeTexture unregistered;
    FakeTexture oneMip;
    FakeRenderer renderer(&texture);
    ManagerFixture f;
    f.Enable();
    oneMip.mipCount = 1;
    f.manager->AddTexture(texture);
    // oneMip is registered too, but in the list of textures that are not streamed, where it has
    // index 0 just as texture has in its own list. A match by index alone would therefore lead to
    // the wrong entry.
    f.manager->AddTexture(oneMip);
    renderer.textures.uses.push_back(StreamingTextureUse{&unregistered, 0, 1.0f, 1.0f});
    renderer.textures.uses.push_back(StreamingTextureUse{&oneMip, 0, 1.0f, 1.0f});
    renderer.textures.meshMetric[0] = 8.0f;
    renderer.textures.matrixScale = 2.0f;
    renderer.textures.uses[0].scaleX = 2.0f;
    renderer.textures.uses[0].scaleY = 2.0f;
    f.manager->AddRenderer(renderer);
    f.manager->Update();
    ASSERT_EQ(f.manager->GetData().renderers[0].textures.size(), 1u) << "only registered streaming textures";
    // The mesh metric times the matrix scale, divided by the product of the two texture scales: 8
    // * 2 / (2 * 2) = 4.
    EXPECT_FLOAT_EQ(f.manager->GetData().renderers[0].textures[0].metric, 8.0f * 2.0f / 4.0f);

    // A vanishing scale or density reads as 1.
    renderer.textures.uses[0].scaleX = 0.0f;
    // Only empties the stored references. The next Update asks the renderer again and so picks up
    // the new scale.
    f.manager->OnMaterialTextureChanged(renderer);
    EXPECT_TRUE(f.manager->GetData().renderers[0].textures.empty()) << "freed at once";
    f.manager->Update();
    ASSERT_EQ(f.manager->GetData().renderers[0].textures.size(), 1u);
    EXPECT_FLOAT_EQ(f.manager->GetData().renderers[0].textures[0].metric, 1.0f);

    // Without a mesh the renderer keeps what it had, also when it comes back
    // into the scene.
    renderer.textures.hasMesh = false;
    // One update with the renderer inactive and one with it active again take it out of the scene
    // and back. With hasMesh false the renderer's answer does not replace the stored reference.
    renderer.active = false;
    f.manager->Update();
    renderer.active = true;
    f.manager->Update();
    EXPECT_EQ(f.manager->GetData().renderers[0].textures.size(), 1u);
}

TEST(TextureStreamingManagerTest, RemovingRenderersMovesTheLastIntoThePlace)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    FakeRenderer a;
    FakeRenderer b;
    FakeRenderer c;
    FakeTexture texture;
    ManagerFixture f;
    // The manager is not enabled in this test: registering and removing work without streaming.
    for (FakeRenderer* renderer : {&a, &b, &c})
        f.manager->AddRenderer(*renderer);
    f.manager->AddRenderer(a);
    EXPECT_EQ(f.manager->GetData().renderers.size(), 3u) << "added once";
    // a, b and c sit at 0, 1 and 2, so c moves to 0 and b keeps 1. Removing c next moves b to 0,
    // and the removal after that works only if b's own index was updated along with the move.
    f.manager->RemoveRenderer(a);
    EXPECT_EQ(a.GetStreamingIndex(), -1);
    EXPECT_EQ(c.GetStreamingIndex(), 0);
    EXPECT_EQ(b.GetStreamingIndex(), 1);
    f.manager->RemoveRenderer(c);
    f.manager->RemoveRenderer(b);
    EXPECT_TRUE(f.manager->GetData().renderers.empty());

    // Destruction unregisters what is left.
    f.manager->AddTexture(texture);
    f.manager->AddRenderer(a);
    // The destructor writes -1 into the clients that are still registered, so they must be alive
    // when it runs.
    f.manager.reset();
    EXPECT_EQ(texture.GetStreamingIndex(), -1);
    EXPECT_EQ(a.GetStreamingIndex(), -1);
}

TEST(TextureStreamingManagerTest, RenderersAreEvaluatedOneBatchAFrame)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    FakeTexture near;
    FakeTexture far;
    FakeRenderer first(&near);
    FakeRenderer second(&far);
    ManagerFixture f;
    f.Enable();
    // Two renderers at one per batch make two batches, evaluated in turn. The call comes after
    // Enable because it is ignored while the manager is inactive.
    f.manager->SetRenderersPerFrame(1);
    f.manager->AddTexture(near);
    f.manager->AddTexture(far);
    second.bounds = AABB(Vector3f(0.0f, 0.0f, 500.0f), Vector3f(1.0f, 1.0f, 1.0f));
    f.manager->AddRenderer(first);
    f.manager->AddRenderer(second);
    f.manager->Update();
    EXPECT_EQ(f.manager->GetBatchCount(), 2);
    EXPECT_EQ(f.manager->GetData().renderers[0].textures.size(), 1u);
    EXPECT_TRUE(f.manager->GetData().renderers[1].textures.empty()) << "the second batch comes next frame";
    f.manager->Update();
    EXPECT_EQ(f.manager->GetData().renderers[1].textures.size(), 1u);
    // With two batches this update comes round to the first again, so the result for far must have
    // survived from the update before.
    f.manager->Update();
    const TextureStreamingResults& results = f.manager->GetResults();
    ASSERT_EQ(results.textures.size(), 2u);
    EXPECT_EQ(results.textures[0].desiredMip, 0) << "earlier batches keep their entries";
    EXPECT_GT(results.textures[1].desiredMip, 0);
}

TEST(TextureStreamingManagerTest, BadBudgetsAndRendererCountsReadAsOffAndOne)
{
    // The textures and renderers outlive the manager, which writes to them as it goes.
    ManagerFixture f;
    // The byte count is unsigned, so a negative budget reads as 0, which means off, and does not
    // wrap to a huge one.
    f.manager->SetMemoryBudget(-5.0f);
    EXPECT_EQ(f.manager->GetMemoryBudget(), 0u);
    // Ordered comparisons with NaN are false, so a check for values below zero would not catch it
    // by itself.
    f.manager->SetMemoryBudget(std::nanf(""));
    EXPECT_EQ(f.manager->GetMemoryBudget(), 0u);
    // The budget is given in units of 1024 * 1024 bytes and its fraction counts: 1.5 * 1048576 =
    // 1572864.
    f.manager->SetMemoryBudget(1.5f);
    EXPECT_EQ(f.manager->GetMemoryBudget(), 1572864u);
    f.manager->SetRenderersPerFrame(0);
    EXPECT_EQ(f.manager->GetRenderersPerBatch(), TextureStreamingManager::kDefaultRenderersPerBatch) << "ignored while inactive";
    f.manager->SetActive(true);
    // Once the manager is active the call counts, and 0 is raised to 1 so that a batch holds at
    // least one renderer and the evaluation moves on.
    f.manager->SetRenderersPerFrame(0);
    EXPECT_EQ(f.manager->GetRenderersPerBatch(), 1);
}

TEST(TextureStreamingManagerTest, TheEngineWideManagerIsMadeOnce)
{
    // The manager is shared by the whole process, so this holds only if no earlier test has left
    // one behind; this test ends without one as well.
    EXPECT_EQ(GetTextureStreamingManager(), nullptr);
    CreateTextureStreamingManager(TextureStreamingEnvironment());
    TextureStreamingManager* manager = GetTextureStreamingManager();
    ASSERT_NE(manager, nullptr);
    // A second creation keeps the existing manager, so a pointer fetched earlier stays valid.
    CreateTextureStreamingManager(TextureStreamingEnvironment());
    EXPECT_EQ(GetTextureStreamingManager(), manager);
    DestroyTextureStreamingManager();
    EXPECT_EQ(GetTextureStreamingManager(), nullptr);
    // With no manager left this does nothing, so shutting down twice is allowed.
    DestroyTextureStreamingManager();
}
