/*
 * Checks LOD groups as real components: game objects carry renderers and a group, SetLODs ties
 * them together, and the outcome is read from the renderers' scene nodes and from the selection
 * manager's data. Transform changes reach that data when the manager's Update runs, while a
 * camera's levels come through the camera services and end in the fade computed for each node. The
 * classes and the LOD services have to be in place before the first object is made, and the
 * objects have to go before the services are shut down.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LOD/LODModule.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Transform/Transform.h"

// A renderer of the mesh type with nothing of its own.
class LODTestRenderer final : public Renderer
{
    VELTO_DECLARE_OBJECT_CLASS(LODTestRenderer, Renderer)

public:
    LODTestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
};

namespace
{
void EnsureLODClassesForTests()
{
    // The lambda runs once per process, on the first call; later tests find the static set and
    // register nothing twice. The classes are registered before InitializeTypeRegistry, and the
    // message support table is built last.
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        RegisterGameObjectTestClasses();
        VELTO_ENSURE_CLASS_FOR_TESTS(Renderer, "Core");
        EnsureObjectClassRegisteredForTests<LODTestRenderer>(900971, "LODTestRenderer", "", "Tests");
        VELTO_ENSURE_CLASS_FOR_TESTS(LODGroup, "Core");
        InitializeTypeRegistry();
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize();
        Renderer::InitializeClass();
        handler.BuildSupportTable();
        return true;
    }();
    (void)registered;
}

// Owns the scene of one test: the helpers record every game object they make in m_GameObjects, and
// TearDown destroys what is still listed there.
class LODGroupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureLODClassesForTests();
        InstallLODServices();
    }
    void TearDown() override
    {
        // Newest first: a group made after its renderers is destroyed before them.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectChecked(*it);
        ShutdownLODServices();
        // Each renderer that entered the scene must have taken its node out again; a node left
        // here would also reach the next test.
        EXPECT_EQ(GetRendererScene().GetNodeCount(), 0u);
    }

    // The returned reference lives as long as its game object. A test that destroys the object
    // itself must also erase its entry from m_GameObjects, or TearDown would use a dangling
    // pointer.
    LODTestRenderer& NewRenderer(const char* name)
    {
        GameObject& gameObject = MakeTestGameObject(name, true);
        m_GameObjects.push_back(&gameObject);
        return *static_cast<LODTestRenderer*>(AddComponentInternal(gameObject, TypeOf<LODTestRenderer>(), nullptr));
    }
    // Needs at least one height per level, as heights[i] is read unchecked. One renderer may stand
    // in several levels. The fade widths keep their default, so a test that wants a band calls
    // SetLODs again.
    LODGroup& NewGroup(const std::vector<std::vector<Renderer*>>& levels, const std::vector<float>& heights)
    {
        GameObject& gameObject = MakeTestGameObject("Group", true);
        m_GameObjects.push_back(&gameObject);
        LODGroup& group = *static_cast<LODGroup*>(AddComponentInternal(gameObject, TypeOf<LODGroup>(), nullptr));
        std::vector<LOD> lods(levels.size());
        for (size_t i = 0; i < levels.size(); ++i)
        {
            lods[i].screenRelativeHeight = heights[i];
            for (Renderer* renderer : levels[i])
                lods[i].renderers.push_back(LODRenderer{PPtr<Renderer>::FromInstanceID(renderer->GetInstanceID())});
        }
        group.SetLODs(lods.data(), lods.size());
        return group;
    }
    // Finds the node through the renderer's current handle on each call; the tests use the
    // reference within one expression and do not keep it across scene changes.
    static const SceneNode& NodeOf(const Renderer& renderer) { return GetRendererScene().GetNodes()[renderer.GetRendererSceneHandle()]; }

    std::vector<GameObject*> m_GameObjects;
    // As members, the overrides are constructed before SetUp and destroyed after TearDown, so they
    // enclose both the installing and the shutting down of the LOD services.
    Seam<CameraLODServices>::ScopedOverride m_CameraLODServicesSeam;
    Seam<CameraRenderServices>::ScopedOverride m_CameraRenderServicesSeam;
    Seam<SceneNodeLODFadeServices>::ScopedOverride m_SceneNodeLODFadeServicesSeam;
    Seam<QualitySettingsServices>::ScopedOverride m_QualitySettingsServicesSeam;
};

TEST_F(LODGroupTest, AGroupTellsItsRenderersTheirIndexAndLevelsAndLeavesThemWhenItGoes)
{
    LODTestRenderer& fine = NewRenderer("Fine");
    LODTestRenderer& coarse = NewRenderer("Coarse");
    LODTestRenderer& both = NewRenderer("Both");
    LODGroup& group = NewGroup({{&fine, &both}, {&coarse, &both}}, {0.5f, 0.25f});
    // Index 0 means no group, so the comparisons with the index below would prove nothing if it
    // were 0.
    ASSERT_NE(group.GetLODGroupIndex(), 0u);
    EXPECT_EQ(fine.GetLODGroup(), &group);
    EXPECT_EQ(group.GetLODMask(coarse.GetInstanceID()), 0b10);
    // Levels 0 and 1 both list this renderer: 0b01 | 0b10 = 0b11.
    EXPECT_EQ(group.GetLODMask(both.GetInstanceID()), 0b11);
    EXPECT_EQ(NodeOf(fine).flags & kSceneNodeLODGroupMask, group.GetLODGroupIndex());
    EXPECT_EQ(NodeOf(both).lodMask, 0b11);
    // Three and not four: the renderer listed in two levels is cached once.
    EXPECT_EQ(group.GetCachedRenderers().size(), 3u);

    // A destroyed renderer leaves the group's list.
    DestroyObjectChecked(&coarse.GetGameObject());
    // Entry 1 is Coarse, the second object made; without the erase TearDown would destroy it
    // again.
    m_GameObjects.erase(m_GameObjects.begin() + 1);
    EXPECT_EQ(group.GetCachedRenderers().size(), 2u);

    // Disabled, the group gives its index back and its renderers are in none.
    const uint32_t index = group.GetLODGroupIndex();
    group.SetEnabled(false);
    EXPECT_EQ(group.GetLODGroupIndex(), 0u);
    EXPECT_EQ(fine.GetLODGroup(), nullptr);
    EXPECT_EQ(NodeOf(fine).flags & kSceneNodeLODGroupMask, 0u);
    EXPECT_EQ(NodeOf(fine).lodMask, 0);
    // The manager still answers for the released index, but with cleared data.
    EXPECT_EQ(GetLODSelectionManager()->GetGroupData(index).lodCount, 0u);
    group.SetEnabled(true);
    // The manager hands out released indices before new ones, and no other group was added in
    // between.
    EXPECT_EQ(group.GetLODGroupIndex(), index) << "the freed index comes back";
    EXPECT_EQ(both.GetLODGroup(), &group);
}

TEST_F(LODGroupTest, TheGroupsTransformMovesItsReferencePointAndScalesItsSize)
{
    LODTestRenderer& renderer = NewRenderer("Mesh");
    LODGroup& group = NewGroup({{&renderer}}, {0.5f});
    group.SetLocalReferencePoint(Vector3f(0, 1, 0));
    group.SetSize(2.0f);
    LODSelectionManager& manager = *GetLODSelectionManager();
    // The reference points into the manager's group array, so it is good only while no group is
    // added; this test adds none after taking it.
    const LODGroupData& data = manager.GetGroupData(group.GetLODGroupIndex());
    // The setters rebuild the group's data at once; no Update is needed here, unlike for the
    // transform changes below.
    EXPECT_FLOAT_EQ(data.worldReferencePoint.y, 1.0f);

    Transform& transform = group.GetGameObject().GetTransform();
    transform.SetPosition(Vector3f(5, 0, 0));
    manager.Update();
    EXPECT_FLOAT_EQ(data.worldReferencePoint.x, 5.0f);
    // The local point (0, 1, 0) moved by (5, 0, 0) is (5, 1, 0).
    EXPECT_FLOAT_EQ(data.worldReferencePoint.y, 1.0f);
    transform.SetLocalScale(Vector3f(1, -3, 2));
    manager.Update();
    // The largest scale is taken by magnitude: 2 x max(1, 3, 2) = 6, although the 3 comes from -3.
    EXPECT_FLOAT_EQ(data.worldSize, 6.0f) << "the size times the largest scale";
    // The point keeps the sign of the scale: 1 x -3 = -3.
    EXPECT_FLOAT_EQ(data.worldReferencePoint.y, -3.0f);
}

TEST_F(LODGroupTest, ACullGetsTheCamerasLevelsAndTheNodesTheirFades)
{
    LODTestRenderer& fine = NewRenderer("Fine");
    LODTestRenderer& coarse = NewRenderer("Coarse");
    LODGroup& group = NewGroup({{&fine}, {&coarse}}, {0.5f, 0.25f});
    group.SetFadeMode(kLODFadeModeCrossFade);
    LOD lods[2];
    lods[0].screenRelativeHeight = 0.5f;
    lods[0].fadeTransitionWidth = 0.5f;
    lods[0].renderers.push_back(LODRenderer{PPtr<Renderer>::FromInstanceID(fine.GetInstanceID())});
    lods[1].screenRelativeHeight = 0.25f;
    lods[1].renderers.push_back(LODRenderer{PPtr<Renderer>::FromInstanceID(coarse.GetInstanceID())});
    // Replaces the levels NewGroup set, this time with a fade width of 0.5 on level 0.
    group.SetLODs(lods, 2);
    const uint32_t index = group.GetLODGroupIndex();

    // Inside level 0's band (relative distance 1.8 of 2; the band is 2/3 wide).
    LODParameters camera;
    camera.fieldOfView = 90.0f;
    camera.cameraPosition = Vector3f(0, 0, 0.9f);
    CullResults results;
    GetCameraLODServices().calculateCameraLODs(11, camera, results);
    ASSERT_NE(results.parameters.lodMasks, nullptr);
    // The first index is the manager's, 0 here; the second is the group's. Both levels show
    // because the camera is inside the band.
    EXPECT_EQ(results.parameters.lodMasks[0][index], 0b11);

    PrepareRenderNodesData data;
    data.lodData = &results.lodData;
    // The band runs from 1 / 0.75 = 1.333 to 2, and the camera at 1.8 has 0.2 of it left: 0.2 /
    // 0.667 = 0.3. The finer renderer gets 0.3 and the coarser the rest, 0.7.
    const float fade = 0.2f / (2.0f - 1.0f / 0.75f);
    EXPECT_FLOAT_EQ(CalculateSceneNodeLODFade(data, NodeOf(fine)), fade);
    EXPECT_FLOAT_EQ(CalculateSceneNodeLODFade(data, NodeOf(coarse)), 1.0f - fade);

    // The quality level's values reach the manager; the camera's state goes
    // with the camera.
    GetQualitySettingsServices().applyLODSettings(0.5f, 1);
    EXPECT_FLOAT_EQ(GetLODSelectionManager()->GetLODBias(), 0.5f);
    EXPECT_EQ(GetLODSelectionManager()->GetMaximumLODLevel(), 1u);
    // New quality values leave the camera's state in place; only the removal below drops it.
    EXPECT_EQ(GetLODSelectionManager()->GetCameraStateCount(), 1u);
    GetCameraRenderServices().removeLODCrossFade(11);
    EXPECT_EQ(GetLODSelectionManager()->GetCameraStateCount(), 0u);
}
} // namespace
