/*
 * Checks how the renderer scene adds nodes, closes gaps on removal, defers both while it is
 * locked, turns culling results into visibility messages and owns one-frame renderers. The
 * fixture's renderers write to one shared journal, so a test can compare the order of messages
 * across renderers. The fixture's tests each get a scene of their own. The two tests outside the
 * fixture use the global scene: they require it to be empty at the start and take their renderers
 * out again at the end.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/RendererScene/Tests/RendererSceneTestSupport.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/PlayerRenderingServices.h"

namespace
{
// Members are destroyed in reverse order of declaration, so the renderers go before the journal
// and the scene they point to.
class RendererSceneTest : public testing::Test
{
protected:
    // The new renderer is disabled and has no node yet. The vector holds pointers, so the returned
    // reference stays valid when later calls make it grow.
    RecordingRenderer& Make(const std::string& name, int32_t layer = 0)
    {
        m_Renderers.push_back(std::make_unique<RecordingRenderer>(name, m_Scene, m_Journal));
        m_Renderers.back()->layer = layer;
        return *m_Renderers.back();
    }
    // The renderers of the nodes, in node order ("null" for none).
    std::vector<std::string> NodeNames()
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < m_Scene.GetNodeCount(); ++i)
        {
            const BaseRenderer* renderer = m_Scene.GetNodes()[i].renderer;
            // The cast holds because these tests put only RecordingRenderer objects or null into
            // the scene's nodes.
            names.push_back(renderer != nullptr ? static_cast<const RecordingRenderer*>(renderer)->name : "null");
        }
        return names;
    }
    // Every renderer in a node knows its handle.
    void ExpectHandlesMatchNodes()
    {
        for (size_t i = 0; i < m_Scene.GetNodeCount(); ++i)
        {
            // A node without renderer has no handle to compare and is passed over.
            if (const auto* renderer = static_cast<const RecordingRenderer*>(m_Scene.GetNodes()[i].renderer))
            {
                EXPECT_EQ(renderer->handle, static_cast<RendererSceneHandle>(i)) << renderer->name;
            }
        }
    }
    // Plays the culling result of one camera with an empty static list. No occlusion data is bound
    // in these tests, so an index in the dynamic list equals the node index and the handle. The
    // list only borrows the vector's memory, which lives until the call returns.
    void Culled(std::vector<int32_t> dynamicIndices)
    {
        IndexList none;
        IndexList visible{dynamicIndices.data(), static_cast<int32_t>(dynamicIndices.size()), static_cast<int32_t>(dynamicIndices.size())};
        m_Scene.NotifyVisible(none, visible);
    }

    RendererScene m_Scene;
    std::vector<std::string> m_Journal;
    std::vector<std::unique_ptr<RecordingRenderer>> m_Renderers;
};

TEST_F(RendererSceneTest, AddingFillsTheNodeFromTheRendererAndReturnsTheIndex)
{
    RecordingRenderer& a = Make("a", 5);
    RecordingRenderer& b = Make("b", 9);
    a.Enable();
    b.Enable();
    EXPECT_EQ(a.handle, 0);
    EXPECT_EQ(b.handle, 1);
    const SceneNode& node = m_Scene.GetNodes()[1];
    EXPECT_EQ(node.renderer, &b);
    EXPECT_EQ(node.layer, 9);
    // Only renderer and layer come from b; from here on the node must still hold its default
    // values.
    EXPECT_EQ(node.loadedScene, kSceneNodeNoLoadedScene);
    EXPECT_EQ(node.staticIndex, -1);
    EXPECT_EQ(node.lodMask, 0);
    EXPECT_EQ(node.dynamicOccludee, 1);
    EXPECT_EQ(node.flags, 0u);
    EXPECT_EQ(m_Scene.GetVisibility()[1], 0);

    // A null renderer takes up a slot like any other, so the next index, 2, comes back.
    EXPECT_EQ(m_Scene.AddRenderer(nullptr), 2);
    EXPECT_EQ(m_Scene.GetNodes()[2].renderer, nullptr);
    EXPECT_EQ(m_Scene.GetNodes()[2].loadedScene, kSceneNodeNoLoadedScene);
}

TEST_F(RendererSceneTest, WithoutOcclusionDataEveryNodeIsDynamic)
{
    Make("a").Enable();
    EXPECT_EQ(m_Scene.GetStaticNodeCount(), 0u);
    // With no static nodes the dynamic range starts at the first node, so the pointers themselves
    // must be equal.
    EXPECT_EQ(m_Scene.GetDynamicNodes(), m_Scene.GetNodes());
    EXPECT_EQ(m_Scene.GetDynamicBounds(), m_Scene.GetBounds());
    EXPECT_EQ(m_Scene.GetDynamicNodeCount(), 1u);
}

TEST_F(RendererSceneTest, RemovingTheLastNodeMovesNothingAndRemovingAnotherMovesTheLast)
{
    RecordingRenderer& a = Make("a");
    RecordingRenderer& b = Make("b");
    RecordingRenderer& c = Make("c");
    RecordingRenderer& d = Make("d");
    for (RecordingRenderer* r : {&a, &b, &c, &d})
        r->Enable();
    m_Scene.GetBounds()[3] = AABB(Vector3f(3, 3, 3), Vector3f(1, 1, 1));

    EXPECT_EQ(m_Scene.RemoveRenderer(3), &d);
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(c.handle, 2);

    // Marks the box in c's slot. The check further down finds it in slot 0, which shows that
    // bounds move together with their node.
    m_Scene.GetBounds()[2] = AABB(Vector3f(2, 2, 2), Vector3f(1, 1, 1));
    EXPECT_EQ(m_Scene.RemoveRenderer(0), &a);
    // The direct RemoveRenderer call went past Disable, so the handle is cleared here as Disable
    // would do it.
    a.handle = kInvalidRendererSceneHandle;
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(c.handle, 0);
    EXPECT_EQ(m_Scene.GetBounds()[0], AABB(Vector3f(2, 2, 2), Vector3f(1, 1, 1)));
    ExpectHandlesMatchNodes();
}

// A null renderer in the last slot still moves into the freed slot: the
// removed renderer's node must not stay behind.
TEST_F(RendererSceneTest, RemovalMovesALastNodeWithoutRenderer)
{
    RecordingRenderer& a = Make("a");
    RecordingRenderer& b = Make("b");
    a.Enable();
    b.Enable();
    ASSERT_EQ(m_Scene.AddRenderer(nullptr), 2);
    // The moved node has no renderer to know it by, so an unusual layer identifies it.
    m_Scene.GetNodes()[2].layer = 7;

    EXPECT_EQ(m_Scene.RemoveRenderer(0), &a);
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"null", "b"}));
    EXPECT_EQ(m_Scene.GetNodes()[0].layer, 7);
    EXPECT_EQ(b.handle, 1);
}

TEST_F(RendererSceneTest, InvalidHandlesAreRefusedWithAnError)
{
    Make("a").Enable();
    // With one node the only valid handle is 0; these two lie just below and just past it.
    for (RendererSceneHandle handle : {-1, 1})
    {
        LogCapture log;
        EXPECT_EQ(m_Scene.RemoveRenderer(handle), nullptr) << handle;
        EXPECT_EQ(log.Messages(kLogTypeError), (std::vector<std::string>{"Invalid SceneHandle"})) << handle;
    }
    EXPECT_EQ(m_Scene.GetNodeCount(), 1u);
}

TEST_F(RendererSceneTest, ALockedRemovalKeepsTheNodeMarkedUntilTheLockIsReleased)
{
    RecordingRenderer& a = Make("a");
    RecordingRenderer& b = Make("b");
    a.Enable();
    b.Enable();
    m_Scene.SetPreventAddRemoveRenderer(true);
    // Three attempts at one node: the first Disable marks it and drops the handle, the second
    // finds no handle and only looks for a pending addition, and the direct call reaches the
    // marked node again. The pending count must stay 1.
    a.Disable();
    a.Disable();
    EXPECT_EQ(m_Scene.RemoveRenderer(0), &a);
    EXPECT_EQ(m_Scene.GetPendingRemovalCount(), 1u);
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(m_Scene.GetNodes()[0].flags & kSceneNodeRemovalPending, 0u);

    // Releasing the lock alone applies nothing, so both nodes are still there.
    m_Scene.SetPreventAddRemoveRenderer(false);
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"a", "b"}));
    // The end of a camera render applies the removal. b moves from slot 1 to slot 0 and must be
    // told its new handle.
    m_Scene.EndCameraRender();
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(b.handle, 0);
    EXPECT_EQ(m_Scene.GetPendingRemovalCount(), 0u);
}

TEST_F(RendererSceneTest, DisabledAndReenabledWhileLockedEndsInTheSceneOnce)
{
    RecordingRenderer& a = Make("a");
    RecordingRenderer& b = Make("b");
    a.Enable();
    b.Enable();
    m_Scene.SetPreventAddRemoveRenderer(true);
    a.Disable();
    // The old node of a is still present and marked, but a gets no handle back: its addition waits
    // until that node is gone.
    a.Enable();
    EXPECT_EQ(a.handle, kInvalidRendererSceneHandle);
    m_Scene.SetPreventAddRemoveRenderer(false);
    m_Scene.BeginCameraRender();
    // Removing node 0 moved b into it, and a was then added behind b.
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"b", "a"}));
    ExpectHandlesMatchNodes();
}

// Additions made before any removal of their own renderer go first; those
// whose old node is being removed go after the removals, which run highest
// first.
TEST_F(RendererSceneTest, DeferredWorkReplaysNewAdditionsThenRemovalsThenReadditions)
{
    RecordingRenderer& a = Make("a");
    RecordingRenderer& b = Make("b");
    RecordingRenderer& c = Make("c");
    a.Enable();
    b.Enable();
    m_Scene.SetPreventAddRemoveRenderer(true);
    a.Disable();
    b.Disable();
    c.Enable();
    a.Enable();
    EXPECT_EQ(m_Scene.GetPendingAdditionCount(), 2u);
    m_Scene.SetPreventAddRemoveRenderer(false);
    m_Journal.clear();
    m_Scene.ApplyPendingAddRemoveNodes();
    // Starting from a, b: c is added at 2; removing 1 moves c to slot 1; removing 0 moves c to
    // slot 0; a is added again at 1. Only the two additions send a membership message.
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"c.membership", "a.membership"}));
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"c", "a"}));
    ExpectHandlesMatchNodes();
    EXPECT_EQ(m_Scene.GetPendingAdditionCount(), 0u);
}

TEST_F(RendererSceneTest, RemovingFromPendingNodesDropsTheDeferredAddition)
{
    RecordingRenderer& a = Make("a");
    m_Scene.SetPreventAddRemoveRenderer(true);
    a.Enable();
    // The addition was only queued, so Disable finds no handle and withdraws it. Nothing is left
    // to replay, hence the empty journal.
    a.Disable();
    m_Scene.SetPreventAddRemoveRenderer(false);
    m_Scene.ApplyPendingAddRemoveNodes();
    EXPECT_TRUE(m_Journal.empty());
    EXPECT_EQ(m_Scene.GetNodeCount(), 0u);
}

TEST_F(RendererSceneTest, ALockedRemovalForgetsTheAdditionOfTheRendererHoldingTheHandle)
{
    RecordingRenderer& a = Make("a");
    a.Enable();
    m_Scene.SetPreventAddRemoveRenderer(true);
    // a still holds handle 0 here, so this queues an addition for a renderer that already has a
    // node.
    ASSERT_EQ(m_Scene.AddRenderer(&a), kInvalidRendererSceneHandle);
    // This must drop the queued addition as well. If it stayed, the replay would call
    // UpdateSceneMembership, and a, still enabled and without a handle, would add itself again.
    m_Scene.RemoveRenderer(0);
    a.handle = kInvalidRendererSceneHandle;
    m_Scene.SetPreventAddRemoveRenderer(false);
    m_Scene.ApplyPendingAddRemoveNodes();
    EXPECT_TRUE(m_Journal.empty());
    EXPECT_EQ(m_Scene.GetNodeCount(), 0u);
}

TEST_F(RendererSceneTest, BecameVisibleGoesOutOnceAFrameAndInvisibleAfterTheFirstUnseenFrame)
{
    RecordingRenderer& a = Make("a");
    RecordingRenderer& b = Make("b");
    a.Enable();
    b.Enable();

    // Two cameras see a in one frame.
    Culled({0});
    Culled({0});
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a.visible"}));
    m_Scene.EndFrameVisibility();
    // Seen again: no message.
    Culled({0});
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a.visible"}));
    // Unseen: invisible at the end of that frame, and only once.
    Culled({1});
    m_Scene.EndFrameVisibility();
    // The message for b goes out as soon as culling reports it, the one for a only at the end of
    // the frame, which gives this order.
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a.visible", "b.visible", "a.invisible"}));
    // Nothing is culled in these two frames: the first makes b invisible, the second has nothing
    // left to report.
    m_Scene.EndFrameVisibility();
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a.visible", "b.visible", "a.invisible", "b.invisible"}));
    // Both entries are back at the value a newly added node starts with.
    EXPECT_EQ(m_Scene.GetVisibility()[0], 0);
    EXPECT_EQ(m_Scene.GetVisibility()[1], 0);
}

TEST_F(RendererSceneTest, TheSceneCulledListReachesTheScene)
{
    Make("a").Enable();
    int32_t visibleIndex = 0;
    IndexList lists[kRendererCullListCount];
    lists[kCullDynamicRenderers] = IndexList{&visibleIndex, 1, 1};
    RendererCullData sets[kRendererCullListCount];
    // Going through the global callback instead of NotifyVisible shows that the scene has
    // subscribed itself.
    GetGlobalCallbacks().sceneCulled.Invoke(lists, sets);
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a.visible"}));
}

// The messages run with the scene locked: a renderer that leaves from its
// own message keeps its node until the deferred work runs.
TEST_F(RendererSceneTest, VisibilityMessagesRunLocked)
{
    RecordingRenderer& a = Make("a");
    RecordingRenderer& b = Make("b");
    a.Enable();
    b.Enable();
    bool lockedInMessage = false;
    a.onVisible = [&](RecordingRenderer& self)
    {
        lockedInMessage = m_Scene.IsLocked();
        // The removal is deferred, so index 1 still means b for the rest of the visible list.
        self.Disable();
        EXPECT_EQ(m_Scene.GetNodeCount(), 2u);
    };
    Culled({0, 1});
    EXPECT_TRUE(lockedInMessage);
    EXPECT_FALSE(m_Scene.IsLocked());
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"a", "b"}));

    b.onInvisible = [&](RecordingRenderer& self)
    {
        EXPECT_TRUE(m_Scene.IsLocked());
        self.Disable();
    };
    // Applies the removal of a, which therefore leaves without an invisible message. b was seen in
    // this frame and stays.
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(NodeNames(), (std::vector<std::string>{"b"}));
    // Now b is unseen: it gets its message, disables itself from within it, and its node is gone
    // by the time the call returns.
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(m_Scene.GetNodeCount(), 0u);
    EXPECT_EQ(m_Journal, (std::vector<std::string>{"a.visible", "b.visible", "b.invisible"}));
}

// Counts destructions, so a test can tell when the list destroys a renderer it owns. The counter
// is held by pointer and must outlive the renderer.
class CountedIntermediateRenderer : public BaseRenderer
{
public:
    explicit CountedIntermediateRenderer(int* destroyed, int32_t rendererLayer,
                                         const AABB& worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)))
        : BaseRenderer(kRendererIntermediate), m_Destroyed(destroyed), m_Layer(rendererLayer)
    {
        // Add takes the world box from the renderer, so it has to be in place before the renderer
        // is handed over.
        GetTransformInfo().worldAABB = worldBounds;
    }
    ~CountedIntermediateRenderer() override { ++*m_Destroyed; }
    int32_t GetLayer() const override { return m_Layer; }
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }

private:
    int* m_Destroyed;
    int32_t m_Layer;
};

TEST_F(RendererSceneTest, IntermediateRenderersAreRefusedWhileLockedAndDestroyedWhenCleared)
{
    IntermediateRenderers& list = m_Scene.GetIntermediateRenderers();
    int destroyed = 0;
    const AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    // From a successful Add on the list owns the renderer, so nothing here deletes it.
    ASSERT_TRUE(list.Add(new CountedIntermediateRenderer(&destroyed, 3, box), 77));
    EXPECT_EQ(list.GetNodes()[0].layer, 3);
    EXPECT_EQ(list.GetNodes()[0].loadedScene, 77);
    // The shadow casting mode sits in bits 30-31 and is 1 for this renderer, so the flags are 1 <<
    // 30 = 0x40000000.
    EXPECT_EQ(list.GetNodes()[0].flags, 1u << kSceneNodeCastShadowsShift);
    EXPECT_EQ(list.GetBounds()[0], box);

    // Locking the scene locks its list of one-frame renderers too.
    m_Scene.SetPreventAddRemoveRenderer(true);
    // A refused renderer stays with the caller, so it can live on the stack. Were the list to keep
    // it, its deleting destructor would later run on stack memory.
    CountedIntermediateRenderer refused(&destroyed, 0, box);
    {
        LogCapture log;
        EXPECT_FALSE(list.Add(&refused, 0));
        EXPECT_EQ(log.Messages(kLogTypeError), (std::vector<std::string>{kIntermediateRendererAddRefusedMessage}));
    }
    EXPECT_EQ(list.GetCount(), 1u);
    m_Scene.SetPreventAddRemoveRenderer(false);

    ASSERT_TRUE(list.Add(new CountedIntermediateRenderer(&destroyed, 0, box), 0));
    ASSERT_TRUE(list.Add(nullptr, 0));
    // The list holds three entries, so this cuts nothing.
    list.Resize(3);
    EXPECT_EQ(destroyed, 0);
    // Cuts the last two entries: the null one is skipped and one renderer is destroyed.
    list.Resize(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(list.GetCount(), 1u);
    m_Scene.ClearIntermediateRenderers();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.GetCount(), 0u);
}

// FindTestRenderer is passed as a plain function pointer and can capture nothing, so its table has
// static storage.
std::map<GameObject*, BaseRenderer*>& RenderersOfGameObjects()
{
    static std::map<GameObject*, BaseRenderer*> s_Renderers;
    return s_Renderers;
}
std::vector<std::string>& VisitedGameObjects()
{
    static std::vector<std::string> s_Visited;
    return s_Visited;
}
// The visit is noted before the lookup, so objects without a renderer show up in the walk order as
// well.
BaseRenderer* FindTestRenderer(GameObject& gameObject)
{
    VisitedGameObjects().push_back(gameObject.GetName());
    const auto found = RenderersOfGameObjects().find(&gameObject);
    return found != RenderersOfGameObjects().end() ? found->second : nullptr;
}
// A fixed handle that differs from kSceneNodeNoLoadedScene, so a written node can be told from an
// untouched one.
SceneHandle TestActiveScene()
{
    return 42;
}

TEST(RendererSceneLoadedScene, TheSceneChangedWalkWritesRenderersInTheSceneDepthFirst)
{
    Seam<SceneServices>::ScopedOverride sceneServicesSeam;
    EnsureObjectModelForTests();
    // The walk takes no scene as an argument, so the renderers go into the global one, where it
    // looks for their nodes.
    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(scene.GetNodeCount(), 0u);
    std::vector<std::string> journal;
    RecordingRenderer inHierarchy("inHierarchy", scene, journal);
    RecordingRenderer notInScene("notInScene", scene, journal);
    RecordingRenderer elsewhere("elsewhere", scene, journal);
    RecordingRenderer laterChild("laterChild", scene, journal);
    // notInScene is left out: it keeps the invalid handle, and the walk must get past it without a
    // node to write.
    inHierarchy.Enable();
    elsewhere.Enable();
    laterChild.Enable();

    GameObject& root = MakeTestGameObject("root");
    GameObject& first = MakeTestChild(root, "first");
    GameObject& grandchild = MakeTestChild(first, "grandchild");
    GameObject& second = MakeTestChild(root, "second");
    // root has no renderer, and elsewhere is tied to no object of the hierarchy, so its node must
    // keep the default value.
    RenderersOfGameObjects() = {{&first, &inHierarchy}, {&grandchild, &notInScene}, {&second, &laterChild}};
    SceneServices hooks;
    hooks.getActiveSceneHandle = &TestActiveScene;
    sceneServicesSeam.Install(&hooks);

    WriteLoadedSceneOfHierarchy(root, &FindTestRenderer);
    // The subtree of first is finished before second is visited.
    EXPECT_EQ(VisitedGameObjects(), (std::vector<std::string>{"root", "first", "grandchild", "second"}));
    EXPECT_EQ(scene.GetNodes()[inHierarchy.handle].loadedScene, 42);
    EXPECT_EQ(scene.GetNodes()[laterChild.handle].loadedScene, 42);
    EXPECT_EQ(scene.GetNodes()[elsewhere.handle].loadedScene, kSceneNodeNoLoadedScene);

    sceneServicesSeam.Install(nullptr);
    // The table holds raw pointers to objects and renderers that end with this test.
    RenderersOfGameObjects().clear();
    DestroyObjectChecked(&root);
    // Last added, first removed: no node has to move, and the global scene ends up empty.
    laterChild.Disable();
    elsewhere.Disable();
    inHierarchy.Disable();
    EXPECT_EQ(scene.GetNodeCount(), 0u);
}
} // namespace

namespace
{
TEST(RendererScenePlayerServices, ThePlayersFrameStepsReachTheScene)
{
    Seam<IPlayerCameraServices>::ScopedOverride playerCameraServicesSeam;
    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(scene.GetNodeCount(), 0u);
    std::vector<std::string> journal;
    RecordingRenderer renderer("renderer", scene, journal);
    renderer.Enable();
    int destroyed = 0;
    ASSERT_TRUE(scene.GetIntermediateRenderers().Add(new CountedIntermediateRenderer(&destroyed, 0), 0));

    InstallRendererScenePlayerServices();
    int32_t visibleIndex = 0;
    scene.NotifyVisible(IndexList(), IndexList{&visibleIndex, 1, 1});
    // The first call ends the frame in which the renderer was seen; the second finds it unseen and
    // sends the invisible message.
    GetPlayerCameraServices().NotifyInvisibleRenderers();
    GetPlayerCameraServices().NotifyInvisibleRenderers();
    GetPlayerCameraServices().ClearOneFrameRenderers();
    playerCameraServicesSeam.Install(nullptr);

    EXPECT_EQ(journal, (std::vector<std::string>{"renderer.visible", "renderer.invisible"}));
    // Clearing the one-frame list destroyed the renderer it had taken over.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(scene.GetIntermediateRenderers().GetCount(), 0u);
    // The renderer lives on the stack, so it has to leave the global scene before the test
    // returns.
    renderer.Disable();
}
} // namespace
