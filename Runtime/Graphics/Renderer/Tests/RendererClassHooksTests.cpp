#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Graphics/Renderer/Tests/RendererTestSupport.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
// Anchor uses as the anchor manager would count them.
std::map<InstanceID, int>& AnchorUses()
{
    // Looking up an anchor that was never used inserts a 0, so the tests can compare counts
    // without checking for presence.
    static std::map<InstanceID, int> s_Uses;
    return s_Uses;
}

// The first function counts a use, the second takes one back. A release without a matching use
// would leave -1, which the checks for 0 catch. A renderer without an anchor passes
// kInstanceIDNone, which is not counted.
const ReflectionProbeAnchorUses kCountingAnchorUses{[](InstanceID anchor)
                                                    {
                                                        if (anchor != kInstanceIDNone)
                                                            ++AnchorUses()[anchor];
                                                    },
                                                    [](InstanceID anchor)
                                                    {
                                                        if (anchor != kInstanceIDNone)
                                                            --AnchorUses()[anchor];
                                                    }};

// Gives the same mask whichever renderer asks, and counts removals without keeping a list of
// renderers.
class CountingLODGroup final : public RendererLODGroup
{
public:
    uint32_t GetLODGroupIndex() const override { return index; }
    uint8_t GetLODMask(InstanceID) const override { return mask; }
    void RemoveRenderer(Renderer&) override { ++removed; }

    uint32_t index = 0;
    uint8_t mask = 0;
    int removed = 0;
};

// The mesh type's updates as a renderer type would register them: each scan
// writes the bounds of the transform's renderer from its position.
int s_RendererBoundsScans = 0;
RendererTypeUpdateContext s_RendererBoundsContext;

// One static context serves all refreshes, reset each time it is handed out, so only one refresh
// can be using it at a time.
RendererTypeUpdateContext* RendererBoundsContext(void*)
{
    s_RendererBoundsContext = RendererTypeUpdateContext();
    return &s_RendererBoundsContext;
}
// Refreshing a single renderer goes the same way as refreshing the whole type.
RendererTypeUpdateContext* RendererBoundsRefreshOne(void*, BaseRenderer&)
{
    return RendererBoundsContext(nullptr);
}
void RendererBoundsScan(RendererTypeUpdateContext*, const TransformAccess* transforms, size_t count, uint64_t)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The access names a transform by hierarchy and index; the pointer table leads back to the
        // object, on the main thread only.
        Transform& transform = *transforms[i].hierarchy->mainThreadOnlyTransformPointers[transforms[i].index];
        TestSceneRenderer* renderer = transform.GetGameObject().QueryComponent<TestSceneRenderer>();
        // Transforms without a test renderer are skipped before the counter, so the counter shows
        // renderers written, not calls made.
        if (renderer == nullptr)
            continue;
        ++s_RendererBoundsScans;
        renderer->GetRendererData().transformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        // Only the position enters; rotation and scale leave these bounds as they are.
        renderer->GetRendererData().transformInfo.worldAABB = AABB(transform.GetPosition(), Vector3f(1, 1, 1));
    }
}

class RendererClassHooksTest : public RendererTest
{
protected:
    Seam<ReflectionProbeAnchorUses>::ScopedOverride m_ReflectionProbeAnchorUsesSeam;
    void SetUp() override
    {
        RendererTest::SetUp();
        Renderer::InitializeClass();
        // The support table may still be there from an earlier test, so it is built only when
        // missing.
        if (!GetMessageHandler().IsSupportTableBuilt())
            GetMessageHandler().BuildSupportTable();
        AnchorUses().clear();
        m_ReflectionProbeAnchorUsesSeam.Install(&kCountingAnchorUses);
    }
    void TearDown() override
    {
        // The renderers have to go while the class's registrations still exist, hence before
        // CleanupClass.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        // Leaves no pointers to destroyed objects for the base class's tear-down.
        m_GameObjects.clear();
        // The playing flag is global; a test that sets it must not affect the next one.
        SetIsWorldPlaying(false);
        Renderer::CleanupClass();
        RendererTest::TearDown();
    }

    static bool HasParentHierarchyInterest(GameObject& gameObject)
    {
        // The system index is negative while no system is registered, and must not reach the
        // dispatch then.
        const int32_t system = GetRendererParentHierarchySystem();
        return system >= 0 &&
               GetTransformHierarchyChangeDispatch().IsSystemInterested(gameObject.GetTransform().GetTransformAccess(), system);
    }
    // The scene handle indexes the node array, so the renderer has to be in the scene. The node is
    // looked up anew on each call, since leaving and entering the scene can change the handle.
    static const SceneNode& NodeOf(const Renderer& renderer) { return GetRendererScene().GetNodes()[renderer.GetRendererSceneHandle()]; }

    // Reads the stored form of `source` into `target` as a load over an
    // existing object does, then awakens it.
    static void LoadInto(TestSceneRenderer& source, TestSceneRenderer& target)
    {
        // The same flag is used for writing and reading, so both agree on the layout and the
        // target stays on its own game object.
        const std::vector<uint8_t> bytes =
            WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); }, kIgnoreGameObjectField);
        BytesCache cache(bytes);
        StreamBinaryReader reader(kIgnoreGameObjectField);
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        target.DispatchTransferRead(reader);
        // Reading replaces the fields; the awakening then brings the renderer's scene membership
        // and registrations in line with them.
        target.AwakeAfterLoad(kAwakeLoadedFromDisk);
    }
};

TEST_F(RendererClassHooksTest, InstantiatedMaterialPastTheEndGrowsTheListWithEmptySlots)
{
    TestSceneRenderer& renderer = MakeRenderer();
    Material* shared = NewMaterial(BuildPropertyShader());
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(shared->GetInstanceID(), 0);
    SetIsWorldPlaying(true);

    // Index 3 on a list of one: the list grows to four, slots 1 and 2 stay empty and slot 3 takes
    // the new instance.
    Material* instance = renderer.GetInstantiatedMaterial(3, 0);
    ASSERT_NE(instance, nullptr);
    created.push_back(instance);
    created.push_back(Material::GetDefaultMaterial());
    // The owner id marks the instance as this renderer's.
    EXPECT_EQ(instance->GetOwnerRendererID(), renderer.GetInstanceID());
    ASSERT_EQ(renderer.GetMaterialCount(), 4);
    EXPECT_EQ(renderer.GetMaterial(0), shared->GetInstanceID());
    EXPECT_EQ(renderer.GetMaterial(1), kInstanceIDNone);
    EXPECT_EQ(renderer.GetMaterial(2), kInstanceIDNone);
    EXPECT_EQ(renderer.GetMaterial(3), instance->GetInstanceID());
    // Already the renderer's own: the same instance, the list unchanged.
    EXPECT_EQ(renderer.GetInstantiatedMaterial(3, 0), instance);
    EXPECT_EQ(renderer.GetMaterialCount(), 4);

    // The shared material in slot 0 is not the renderer's own, so an instance takes its place in
    // the list.
    Material* first = renderer.GetInstantiatedMaterial(0, 0);
    created.push_back(first);
    EXPECT_NE(first, shared);
    EXPECT_EQ(renderer.GetMaterial(0), first->GetInstanceID());

    // Opened only now, so that the count covers just the call with the negative index.
    LogCapture log;
    EXPECT_EQ(renderer.GetInstantiatedMaterial(-1, 0), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Material index out of range of the renderer's materials"), 1u);
}

TEST_F(RendererClassHooksTest, BoundsQueriesBringTheTransformDataUpToDateFirst)
{
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    // Registered before the renderer is made, with a scan whose runs can be counted.
    updates.RegisterRendererType(kRendererMesh, 0, &RendererBoundsScan, &RendererBoundsContext, &RendererBoundsRefreshOne, nullptr);
    s_RendererBoundsScans = 0;
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(2, 0, 0));

    // The move left the data out of date, so this first query runs the scan; the local bounds
    // after it are served from the same run.
    EXPECT_EQ(renderer.GetWorldAABB().GetCenter(), Vector3f(2, 0, 0));
    EXPECT_EQ(s_RendererBoundsScans, 1);
    EXPECT_EQ(renderer.GetLocalAABB().GetCenter(), Vector3f(0, 0, 0));
    renderer.UpdateTransformInfo();
    EXPECT_EQ(s_RendererBoundsScans, 1) << "up to date";

    // Marks the bounds out of date although the transform has not moved; the next query has to
    // scan again.
    renderer.BoundsChanged();
    EXPECT_EQ(renderer.GetTransformInfo().worldAABB.GetCenter(), Vector3f(2, 0, 0));
    EXPECT_EQ(s_RendererBoundsScans, 2);
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(0, 3, 0));
    EXPECT_EQ(renderer.GetWorldAABB().GetCenter(), Vector3f(0, 3, 0));
    EXPECT_EQ(s_RendererBoundsScans, 3);
    // The type updates are shared, so the callbacks of this test must not stay registered.
    updates.UnregisterRendererType(kRendererMesh);
}

TEST_F(RendererClassHooksTest, StaticallyBatchedRendererUsesItsRootOrTheIdentityTransform)
{
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(&renderer.GetTransform(), renderer.GetTransformPtr());

    GameObject& root = MakeGameObject("Root");
    root.GetTransform().SetPosition(Vector3f(0, 5, 0));
    // From here on the renderer is batched, and the root set next replaces its own transform: the
    // matrix carries (0, 5, 0), not (1, 2, 3).
    renderer.GetStaticBatchInfo() = StaticBatchInfo{0, 2};
    renderer.StaticBatchRoot() = PPtr<Transform>(&root.GetTransform());
    EXPECT_EQ(&renderer.GetTransform(), &root.GetTransform());
    EXPECT_EQ(renderer.GetLocalToWorldMatrix().GetPosition(), Vector3f(0, 5, 0));

    // A root that is not loaded: the hidden identity transform.
    renderer.StaticBatchRoot() = PPtr<Transform>::FromInstanceID(987654321);
    // The id resolves to no object. The renderer still returns a usable transform, so callers need
    // no null check.
    Transform& identity = renderer.GetTransform();
    EXPECT_STREQ(identity.GetGameObject().GetName(), "InternalIdentityTransform");
    EXPECT_EQ(identity.GetGameObject().GetHideFlags(), 125u);
    EXPECT_EQ(identity.GetHideFlags(), 125u);
    const Matrix4x4f matrix = renderer.GetLocalToWorldMatrix();
    Matrix4x4f expected;
    expected.SetIdentity();
    // Compared exactly, since the transform must not add any rounding to vertices already in batch
    // space.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.m_Data[i], expected.m_Data[i]) << i;
    renderer.ClearStaticBatchInfo();
    EXPECT_EQ(&renderer.GetTransform(), renderer.GetTransformPtr());
}

// Both renderers sit on one transform, which has a single interest flag for the system. The first
// to leave must not clear it while the other still needs the notifications.
TEST_F(RendererClassHooksTest, TwoRenderersKeepTheParentHierarchyInterestUntilBothLeft)
{
    TestSceneRenderer& first = MakeRenderer();
    GameObject& gameObject = first.GetGameObject();
    TestSceneRenderer& second = AddTestComponent<TestSceneRenderer>(gameObject);
    ASSERT_TRUE(first.IsInScene());
    ASSERT_TRUE(second.IsInScene());
    EXPECT_TRUE(HasParentHierarchyInterest(gameObject));

    first.SetEnabled(false);
    EXPECT_TRUE(HasParentHierarchyInterest(gameObject));
    second.SetEnabled(false);
    EXPECT_FALSE(HasParentHierarchyInterest(gameObject));
    second.SetEnabled(true);
    EXPECT_TRUE(HasParentHierarchyInterest(gameObject));
    // Here only the second renderer is in the scene; deactivating the object takes it out just as
    // disabling it does.
    gameObject.Deactivate(kNormalDeactivate);
    EXPECT_FALSE(HasParentHierarchyInterest(gameObject));
}

// A sorting group comes from the renderer's ancestors, so an id kept across a change of parent
// could name a group it no longer belongs to.
TEST_F(RendererClassHooksTest, ReparentingForgetsTheSortingGroups)
{
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.SetSortingGroupID(77, 0);
    renderer.SetSortingGroupOrder(3, 0);
    GameObject& parent = MakeGameObject("Parent");
    ASSERT_TRUE(renderer.GetGameObject().GetTransform().SetParent(&parent.GetTransform()));
    EXPECT_EQ(renderer.GetSortingGroupID(0), kNoSortingGroup);

    // Out of the scene nothing listens.
    renderer.SetSortingGroupID(77, 0);
    // Leaving the scene drops the hierarchy interest, so the change of parent goes unnoticed and
    // 77 stays.
    renderer.SetEnabled(false);
    ASSERT_TRUE(renderer.GetGameObject().GetTransform().SetParent(nullptr));
    EXPECT_EQ(renderer.GetSortingGroupID(0), 77u);
}

TEST_F(RendererClassHooksTest, LayerChangesRewriteTheNodesLayer)
{
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.GetGameObject().SetLayer(9);
    EXPECT_EQ(NodeOf(renderer).layer, 9);
    renderer.SetEnabled(false);
    // Without a node there is nothing to rewrite; the new layer has to be picked up when the
    // renderer enters the scene again.
    renderer.GetGameObject().SetLayer(4);
    renderer.SetEnabled(true);
    EXPECT_EQ(NodeOf(renderer).layer, 4);
}

// Not real scenes: the hook below turns the address itself into the handle, so scene A is expected
// as 0x1000 in the nodes. The pointers must not be followed.
Scene* const kRendererSceneA = reinterpret_cast<Scene*>(0x1000);
Scene* const kRendererSceneB = reinterpret_cast<Scene*>(0x2000);

TEST_F(RendererClassHooksTest, ReparentingUnderAnotherSceneRewritesTheLoadedScene)
{
    Seam<SceneServices>::ScopedOverride sceneServicesSeam;
    SceneServices hooks;
    hooks.getSceneHandle = [](const Scene& scene) { return static_cast<SceneHandle>(reinterpret_cast<uintptr_t>(&scene)); };
    hooks.getActiveSceneHandle = [] { return kDefaultCameraSceneHandle; };
    sceneServicesSeam.Install(&hooks);
    GameObject& rootA = MakeGameObject("A");
    GameObject& rootB = MakeGameObject("B");
    rootA.GetTransform().SetSceneOfRoot(kRendererSceneA);
    rootB.GetTransform().SetSceneOfRoot(kRendererSceneB);

    TestSceneRenderer& moved = MakeRenderer();
    // The child is not moved itself, yet its renderer's node has to follow the root it now hangs
    // under.
    GameObject& child = MakeTestChild(moved.GetGameObject(), "Child");
    TestSceneRenderer& childRenderer = AddTestComponent<TestSceneRenderer>(child);
    ASSERT_TRUE(moved.GetGameObject().GetTransform().SetParent(&rootA.GetTransform()));
    EXPECT_EQ(NodeOf(moved).loadedScene, 0x1000);
    EXPECT_EQ(NodeOf(childRenderer).loadedScene, 0x1000);

    ASSERT_TRUE(moved.GetGameObject().GetTransform().SetParent(&rootB.GetTransform()));
    EXPECT_EQ(NodeOf(moved).loadedScene, 0x2000);
    EXPECT_EQ(NodeOf(childRenderer).loadedScene, 0x2000);

    // Detached, the object is a root of its own, so its scene has to be cleared separately from
    // those of A and B. After this no transform refers to the made-up addresses when the objects
    // are destroyed.
    ASSERT_TRUE(moved.GetGameObject().GetTransform().SetParent(nullptr));
    moved.GetGameObject().GetTransform().SetSceneOfRoot(nullptr);
    rootA.GetTransform().SetSceneOfRoot(nullptr);
    rootB.GetTransform().SetSceneOfRoot(nullptr);
    // The hooks are declared after the override and so are destroyed before it; the seam must let
    // go of them first.
    sceneServicesSeam.Install(nullptr);
}

TEST_F(RendererClassHooksTest, LoadedAnchorIsUsedOnceWhileInTheScene)
{
    GameObject& anchor = MakeGameObject("Anchor");
    const InstanceID anchorID = anchor.GetTransform().GetInstanceID();
    TestSceneRenderer& stored = MakeRenderer(false);
    // Written straight into the field, which counts no use; the total of 1 below comes from the
    // loading renderer alone.
    stored.ProbeAnchor() = PPtr<Transform>::FromInstanceID(anchorID);

    // Loaded out of the scene, registered by its awakening.
    TestSceneRenderer& renderer = MakeRenderer();
    // Out of the scene before the load, while the stored form is enabled, so the load itself
    // brings the renderer in.
    renderer.SetEnabled(false);
    LoadInto(stored, renderer);
    ASSERT_TRUE(renderer.IsInScene());
    // Exactly one: reading the anchor and entering the scene must not both count it.
    EXPECT_EQ(AnchorUses()[anchorID], 1);
    renderer.SetEnabled(false);
    EXPECT_EQ(AnchorUses()[anchorID], 0);
}

TEST_F(RendererClassHooksTest, AnchorChangedAndDisabledByOneReadLeavesNoUse)
{
    GameObject& previous = MakeGameObject("P");
    GameObject& next = MakeGameObject("A");
    const InstanceID previousID = previous.GetTransform().GetInstanceID();
    const InstanceID nextID = next.GetTransform().GetInstanceID();

    TestSceneRenderer& renderer = MakeRenderer();
    // The anchor is set while the renderer is out of the scene, so that entering counts it.
    renderer.SetEnabled(false);
    renderer.ProbeAnchor() = PPtr<Transform>::FromInstanceID(previousID);
    renderer.SetEnabled(true);
    EXPECT_EQ(AnchorUses()[previousID], 1);

    TestSceneRenderer& stored = MakeRenderer(false);
    stored.ProbeAnchor() = PPtr<Transform>::FromInstanceID(nextID);
    // One read now brings both a new anchor and the disabled state.
    stored.SetEnabled(false);
    LoadInto(stored, renderer);
    EXPECT_FALSE(renderer.IsInScene());
    // The release has to use the anchor that was counted, not the one just read; otherwise the
    // previous anchor would stay at 1 and the new one would fall to -1.
    EXPECT_EQ(AnchorUses()[previousID], 0);
    EXPECT_EQ(AnchorUses()[nextID], 0);

    // Read again while in the scene, enabled: the use moves to the new anchor.
    stored.SetEnabled(true);
    renderer.SetEnabled(true);
    EXPECT_EQ(AnchorUses()[nextID], 1);
    stored.ProbeAnchor() = PPtr<Transform>::FromInstanceID(previousID);
    LoadInto(stored, renderer);
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_EQ(AnchorUses()[previousID], 1);
    EXPECT_EQ(AnchorUses()[nextID], 0);
}

TEST_F(RendererClassHooksTest, LODGroupGivesTheNodesDataAndLosesTheRendererOnDestruction)
{
    CountingLODGroup group;
    group.index = 0x12345;
    group.mask = 0x5;
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.SetLODGroup(&group);
    // Setting the group is not relied on to touch the node; this call copies the group's index and
    // mask into it.
    renderer.UpdateLODData();
    EXPECT_EQ(NodeOf(renderer).flags & kSceneNodeLODGroupMask, 0x12345u);
    EXPECT_EQ(NodeOf(renderer).lodMask, 0x5);
    EXPECT_EQ(NodeOf(renderer).lodDataIndex, 0);

    // Without a group, the next update has to clear the old index and mask.
    renderer.SetLODGroup(nullptr);
    renderer.UpdateLODData();
    EXPECT_EQ(NodeOf(renderer).flags & kSceneNodeLODGroupMask, 0u);
    EXPECT_EQ(NodeOf(renderer).lodMask, 0);

    renderer.SetLODGroup(&group);
    DestroyObjectChecked(&renderer);
    // One in all: setting the group to null above did not call RemoveRenderer, only the
    // destruction did.
    EXPECT_EQ(group.removed, 1);
}

// At file level because the resort hook is a lambda without captures.
std::vector<uint32_t> s_ResortedSortingGroups;

TEST_F(RendererClassHooksTest, SortingChangesResortTheRenderersSortingGroup)
{
    s_ResortedSortingGroups.clear();
    Seam<SortingGroupResortServices>::ScopedOverride sortingGroupResortServicesSeam;
    sortingGroupResortServicesSeam->resort = [](uint32_t group) { s_ResortedSortingGroups.push_back(group); };
    TestSceneRenderer& renderer = MakeRenderer();
    renderer.SetSortingOrder(2);
    EXPECT_TRUE(s_ResortedSortingGroups.empty()) << "in no sorting group";
    renderer.SetSortingGroupID(5, 0);
    renderer.SetSortingOrder(3);
    renderer.SetSortingLayer(1);
    // Two entries, from the order and the layer; joining group 5 did not cause a resort by itself.
    EXPECT_EQ(s_ResortedSortingGroups, (std::vector<uint32_t>{5, 5}));
}

TEST_F(RendererClassHooksTest, SortingLayerIDComesFromTheTagManagersList)
{
    TestSceneRenderer& renderer = MakeRenderer();
    EXPECT_EQ(renderer.GetSortingLayerID(), 0u) << "without a tag manager";

    // The slot is global, so its previous manager is kept and put back at the end.
    Object* savedManager = GetManagerFromSlot(kTagManagerSlot);
    TagManager* tags = CreateObjectFromCode<TagManager>();
    created.push_back(tags);
    SetManagerInSlot(kTagManagerSlot, tags);
    dynamic_array<TagManager::SortingLayerEntry> layers(kMemTempAlloc);
    layers.push_back({"Back", 11});
    layers.push_back({"Default", 0});
    layers.push_back({"Front", 22});
    tags->SetSortingLayers(layers);
    // A layer number counts from the position of "Default", here index 1: -1 is index 0 with id
    // 11, and 1 is index 2 with id 22. Layers 2 and -2 fall outside the list (indices 3 and -1)
    // and give 0, the same id as the default layer.
    const std::pair<int16_t, uint32_t> cases[] = {{-1, 11}, {0, 0}, {1, 22}, {2, 0}, {-2, 0}};
    for (const auto& [layer, id] : cases)
    {
        renderer.SetSortingLayer(layer);
        EXPECT_EQ(renderer.GetSortingLayerID(), id) << layer;
    }
    SetManagerInSlot(kTagManagerSlot, savedManager);
}
} // namespace
