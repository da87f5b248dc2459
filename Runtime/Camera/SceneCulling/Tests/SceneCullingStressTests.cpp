/*
 * Repeats the full cull over 6000 renderers with seven job workers, so that a missing wait between
 * two steps has many chances to show. The first test compares the gathered lists and the node
 * count with what was set up by hand; the second counts renderer flags written by the scene's
 * notices. Both work on the global renderer scene, callbacks and job queues, so each test has to
 * undo its registrations before it ends.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/Camera/SceneCulling/Tests/SceneCullingTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
using SceneCullingStressRenderer = SceneCullingTestRendererBase;

void IgnoreVisibleSprites(BaseRenderer* const*, int, const CullingCameraInfo&) {}

// Many cull-and-prepare rounds over thousands of renderers: the scan's jobs,
// the gather job and the preparation jobs share the cull results and the
// node queue's pages only through their fences.
TEST(SceneCullingStress, RoundsOfCullsKeepTheScanListsInVisibleOrder)
{
    Seam<SharedRendererSceneServices>::ScopedOverride sharedRendererSceneServicesSeam;
    EnsureObjectModelForTests();
    CreateJobQueues(7);
    InstallSceneCullingServices();
    // The registration is what makes the scan gather sprites; the callback can do nothing because
    // the test reads the list itself.
    GetGlobalCallbacks().visibleRenderersType3.Register(&IgnoreVisibleSprites);
    RendererScene& scene = GetRendererScene();
    std::vector<std::unique_ptr<SceneCullingStressRenderer>> renderers;
    std::vector<BaseRenderer*> willRender;
    std::vector<BaseRenderer*> sprites;
    for (int32_t i = 0; i < 6000; ++i)
    {
        // Indices 1, 5, 9 and so on are sprites, 1500 of the 6000.
        const uint32_t type = i % 4 == 1 ? kRendererSprite : kRendererMesh;
        renderers.push_back(std::make_unique<SceneCullingStressRenderer>(type, i));
        SceneCullingStressRenderer& renderer = *renderers.back();
        renderer.SetRendererSceneHandle(scene.AddRenderer(&renderer));
        // Indices 3, 10, 17 and so on want the script, 857 in total; 17 is also a sprite, so it
        // belongs in both expected lists.
        if (i % 7 == 3)
        {
            scene.GetNodes()[renderer.GetRendererSceneHandle()].flags |= kSceneNodeHasWillRenderObject;
            willRender.push_back(&renderer);
        }
        if (type == kRendererSprite)
            sprites.push_back(&renderer);
    }

    for (int round = 0; round < 20; ++round)
    {
        CullResults results;
        results.parameters.renderers[kCullDynamicRenderers] =
            RendererCullData{scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicNodeCount()};
        // Only the dynamic list gets room; the other sizes stay zero, as no renderers are given
        // for them.
        size_t sizes[kRendererCullListCount] = {};
        sizes[kCullDynamicRenderers] = scene.GetDynamicNodeCount();
        results.AllocateVisibilityLists(sizes);
        CullScene(results);
        // Both vectors were filled in index order, so equality checks the order as well as the
        // content: pieces joined in the order the jobs finished would fail here.
        ASSERT_TRUE(std::vector<BaseRenderer*>(results.willRenderObjectRenderers.begin(), results.willRenderObjectRenderers.end()) ==
                    willRender)
            << "round " << round;
        ASSERT_TRUE(std::vector<BaseRenderer*>(results.visibleRenderersByType[kRendererSprite].begin(),
                                               results.visibleRenderersByType[kRendererSprite].end()) == sprites)
            << "round " << round;
        // Asking for the shared scene has the installed service prepare the nodes, one per
        // renderer.
        SharedRendererScene& shared = results.GetOrCreateSharedRendererScene();
        ASSERT_EQ(renderers.size(), shared.nodeQueue.GetNodeCount()) << "round " << round;
    }

    // The scene was given raw pointers, so each renderer leaves it before the vector frees them.
    for (auto& renderer : renderers)
        scene.RemoveRenderer(renderer->GetRendererSceneHandle());
    GetGlobalCallbacks().visibleRenderersType3.Unregister(&IgnoreVisibleSprites);
    sharedRendererSceneServicesSeam.Install(SharedRendererSceneServices());
    ShutdownJobQueues();
    DestroyJobQueues();
}

// A renderer that marks itself visible in its flags when the scene tells it,
// as the engine's renderers do.
class VisibilityMarkingRenderer : public SceneCullingTestRendererBase
{
public:
    using SceneCullingTestRendererBase::SceneCullingTestRendererBase;
    // A plain read-modify-write with no lock: it works only while no job reads the same flags.
    void BecameVisible() override { GetRendererData().flags |= kRendererVisibleFlag; }
    void BecameInvisible() override { GetRendererData().flags &= ~kRendererVisibleFlag; }
};

// The scene's visibility notices (the renderers' flags written, their scripts
// told) come after the scan's jobs, which read the same renderers' types, have
// ended: nothing orders the two otherwise.
TEST(SceneCullingStress, TheScenesVisibilityNoticesComeAfterTheScanThatReadsTheRenderers)
{
    Seam<SharedRendererSceneServices>::ScopedOverride sharedRendererSceneServicesSeam;
    EnsureObjectModelForTests();
    CreateJobQueues(7);
    InstallSceneCullingServices();
    GetGlobalCallbacks().visibleRenderersType3.Register(&IgnoreVisibleSprites);
    RendererScene& scene = GetRendererScene();
    std::vector<std::unique_ptr<VisibilityMarkingRenderer>> renderers;
    for (int32_t i = 0; i < 6000; ++i)
    {
        renderers.push_back(std::make_unique<VisibilityMarkingRenderer>(i % 4 == 1 ? kRendererSprite : kRendererMesh, i));
        renderers.back()->SetRendererSceneHandle(scene.AddRenderer(renderers.back().get()));
    }

    for (int round = 0; round < 6; ++round)
    {
        CullResults results;
        results.parameters.renderers[kCullDynamicRenderers] =
            RendererCullData{scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicNodeCount()};
        size_t sizes[kRendererCullListCount] = {};
        sizes[kCullDynamicRenderers] = scene.GetDynamicNodeCount();
        results.AllocateVisibilityLists(sizes);
        CullScene(results);
        // Counted right after CullScene returns, with no fence waited for, because the notices
        // belong to the part that is complete by then.
        size_t marked = 0;
        for (const auto& renderer : renderers)
            marked += (renderer->GetFlags() & kRendererVisibleFlag) != 0 ? 1 : 0;
        ASSERT_EQ(marked, renderers.size()) << "round " << round;
        ASSERT_EQ(results.visibleRenderersByType[kRendererSprite].size(), renderers.size() / 4) << "round " << round;
        // Two frame ends: the renderers are visible last frame, then not at all.
        scene.EndFrameVisibility();
        // With the second call BecameInvisible clears the flag, so the next round's count depends
        // on new notices; otherwise the bits of the round before would satisfy it.
        scene.EndFrameVisibility();
    }

    for (auto& renderer : renderers)
        scene.RemoveRenderer(renderer->GetRendererSceneHandle());
    GetGlobalCallbacks().visibleRenderersType3.Unregister(&IgnoreVisibleSprites);
    sharedRendererSceneServicesSeam.Install(SharedRendererSceneServices());
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace
