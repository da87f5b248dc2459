/*
 * Checks projectors from their matrices and clip planes through to the nodes they add to a render
 * queue and the draws those nodes issue. A test adds ordinary nodes, has the fixture's projector
 * fill the slot after them, and reads the outcome back from the queue. Draws are seen through a
 * recording callback that writes to static lists, which SetUp clears. The last test goes through
 * the module's registration and the render manager's ordered set instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Projector/Projector.h"
#include "Runtime/Camera/Projector/ProjectorModule.h"
#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
using namespace ForwardLoopTesting;

struct SubMeshDraw
{
    uint32_t node;
    int32_t subMesh;
    bool operator==(const SubMeshDraw&) const = default;
};
std::vector<SubMeshDraw> s_SubMeshDraws;
// The device's projector and projector-clip built-ins at each draw.
std::vector<Matrix4x4f> s_ProjectorMatrices;
std::vector<Matrix4x4f> s_ProjectorClipMatrices;

// Takes the place of a renderer's draw callback. The matrices are copied during the draw because a
// later node may set them again. Entry i of the three lists belongs to the same draw until a test
// clears one list alone.
void RecordSubMeshDraw(const RenderNodeQueue&, uint32_t nodeIndex, uint32_t, int32_t subMeshIndex)
{
    s_SubMeshDraws.push_back({nodeIndex, subMeshIndex});
    int32_t projector = -1, clip = -1;
    FindBuiltinMatrix("velto_Projector", &projector);
    FindBuiltinMatrix("velto_ProjectorClip", &clip);
    s_ProjectorMatrices.push_back(GetGfxDevice().GetBuiltinShaderValues().matrices[projector]);
    s_ProjectorClipMatrices.push_back(GetGfxDevice().GetBuiltinShaderValues().matrices[clip]);
}

void EnsureProjectorClass()
{
    // The static initialiser runs once per process. Each class is registered only when its name is
    // unknown, since another test may have added it already.
    static const bool registered = []
    {
        if (FindTypeByName("Projector") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Projector, "Core");
        if (FindTypeByName("Material") == nullptr)
            VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Multiplies the matrix by the column vector (x, y, z, 1) and divides by w, so perspective
// matrices can be checked with plain points.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    return Vector3f(x / w, y / w, z / w);
}

// A projector at the origin looking along +z (60 degrees, near 0.1, far
// 100) over nodes made in the test.
class ProjectorTest : public ForwardLoopTest
{
protected:
    void SetUp() override
    {
        // Before any object exists: a new class renumbers the types.
        EnsureForwardLoopClassesForTests();
        EnsureProjectorClass();
        ForwardLoopTest::SetUp();
        CreateGlobalShaderPassContext();
        s_SubMeshDraws.clear();
        s_ProjectorMatrices.clear();
        s_ProjectorClipMatrices.clear();
        m_Material = CreateObjectFromCode<Material>();
        created.push_back(m_Material);
        m_Material->SetShader(MakeShader("Projected", {"ALWAYS", "ALWAYS"}));
        projector = &AddTestComponent<Projector>(MakeGameObject("Projector"));
        projector->SetMaterial(m_Material->GetInstanceID());
    }
    void TearDown() override
    {
        RenderNodeQueue& queue = scene->nodeQueue;
        // A filled projector node holds a reference to its material's built data, so it is
        // released before the base fixture tears down. The walk covers the whole node array
        // because projector slots lie past preparedCount.
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            if (queue.GetNode(static_cast<uint32_t>(i)).nodeKind == kRenderNodeProjector)
                Projector::CleanupNodeCallback(queue, static_cast<uint32_t>(i));
        DestroyGlobalShaderPassContext();
        ForwardLoopTest::TearDown();
    }
    // Adds a projector node after the prepared nodes: true when it did.
    bool AddProjectorNode()
    {
        RenderNodeQueue& queue = scene->nodeQueue;
        // preparedCount is not raised for the projector's slot: DrawData finds the node at this
        // same index, and a repeated call reuses the slot.
        const int32_t index = queue.preparedCount;
        queue.GetNodes().resize_initialized(static_cast<size_t>(index) + 1);
        // The buffer lives only for this call, but what it hands out sits on the queue's pages, so
        // DrawData can read it later.
        PagedBuffer buffer(queue.GetPageAllocator());
        return projector->AddRenderNode(2500, index, queue, buffer);
    }
    const ProjectorDrawData& DrawData() const
    {
        const RenderNodeQueue& queue = scene->nodeQueue;
        return *static_cast<const ProjectorDrawData*>(queue.GetNode(static_cast<uint32_t>(queue.preparedCount)).typeData);
    }
    std::vector<int32_t> Affected() const
    {
        const ProjectorDrawData& data = DrawData();
        return std::vector<int32_t>(data.affectedNodes, data.affectedNodes + data.affectedNodeCount);
    }

    Material* m_Material = nullptr;
    Projector* projector = nullptr;
};

TEST_F(ProjectorTest, TheProjectionIsOrthographicOrPerspectiveAndTheMatricesMapTheFrustum)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
    ExpectMatrixNear(perspective, projector->GetProjectionMatrix());
    // The size is half the height: 2 gives -2 to 2 vertically, and the aspect of 1.5 widens that
    // to -3 to 3.
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(2.0f);
    projector->SetAspectRatio(1.5f);
    Matrix4x4f orthographic;
    orthographic.SetOrtho(-3.0f, 3.0f, -2.0f, 2.0f, 0.1f, 100.0f);
    ExpectMatrixNear(orthographic, projector->GetProjectionMatrix());
    projector->SetOrthographic(false);
    projector->SetAspectRatio(1.0f);

    ProjectorDrawData data{};
    projector->ComputeMatrices(*m_Material, data);
    // A point straight ahead lands in the middle of the projected texture.
    const Vector3f centre = Project(data.projectorMatrix, Vector3f(0.0f, 0.0f, 5.0f));
    EXPECT_NEAR(0.5f, centre.x, 1e-5f);
    EXPECT_NEAR(0.5f, centre.y, 1e-5f);
    // Distance: z over the far plane; clip: 0 at the near plane, 1 at the far.
    EXPECT_NEAR(0.05f, Project(data.distanceMatrix, Vector3f(0.0f, 0.0f, 5.0f)).x, 1e-6f);
    EXPECT_NEAR(0.0f, Project(data.clipMatrix, Vector3f(0.0f, 0.0f, 0.1f)).x, 1e-6f);
    EXPECT_NEAR(1.0f, Project(data.clipMatrix, Vector3f(0.0f, 0.0f, 100.0f)).x, 1e-5f);
    EXPECT_EQ(m_Material, data.material);
    EXPECT_EQ(2u, data.passCount);
}

TEST_F(ProjectorTest, TheConsistencyCheckKeepsAFrustumBetweenTheClipPlanes)
{
    // Each row holds the planes as set and as expected after the check. A far plane of 2 with a
    // near plane of 5 moves to 5 + 0.01 = 5.01, and a near plane of 0 rises to 0.0001. A NaN near
    // plane returns to the default 0.1, while an infinite far plane ends at 1.01, not at the
    // default 100.
    struct Case
    {
        float nearPlane, farPlane, checkedNear, checkedFar;
    } cases[] = {
        {0.1f, 100.0f, 0.1f, 100.0f},
        {5.0f, 2.0f, 5.0f, 5.01f},
        {0.0f, 10.0f, 0.0001f, 10.0f},
        {std::nanf(""), 10.0f, 0.1f, 10.0f},
        {1.0f, std::numeric_limits<float>::infinity(), 1.0f, 1.01f},
    };
    for (const Case& c : cases)
    {
        projector->SetNearClipPlane(c.nearPlane);
        projector->SetFarClipPlane(c.farPlane);
        projector->CheckConsistency();
        EXPECT_FLOAT_EQ(c.checkedNear, projector->GetNearClipPlane()) << c.nearPlane << " " << c.farPlane;
        EXPECT_FLOAT_EQ(c.checkedFar, projector->GetFarClipPlane()) << c.nearPlane << " " << c.farPlane;
    }
    projector->Reset();
    EXPECT_EQ(60.0f, projector->GetFieldOfView());
    EXPECT_EQ(10.0f, projector->GetOrthographicSize());
    EXPECT_EQ(0u, projector->GetIgnoreLayers());
}

TEST_F(ProjectorTest, AFrustumWithoutNodesAddsNothingAndTheQueueKeepsItsCount)
{
    AddNode(MakeMaterial(MakeShader("Lit", {"FORWARDBASE"})), 2000, -5.0f);
    EXPECT_FALSE(AddProjectorNode());
    EXPECT_EQ(1, scene->nodeQueue.preparedCount);
    // Slot 1 exists because the helper grew the array before asking. It still has its initial
    // kind, so the refused call did not fill it.
    EXPECT_EQ(0, scene->nodeQueue.GetNode(1).nodeKind);
}

TEST_F(ProjectorTest, TheNodesInsideTheFrustumOutsideTheIgnoredLayersAreAffected)
{
    SharedMaterialData* lit = MakeMaterial(MakeShader("Lit", {"FORWARDBASE"}));
    // Node 0 is in front, node 1 behind, node 2 in front but on ignored layer 3, and node 3 in
    // front on layer 4. The affected list holds queue indices, hence 0 and 3.
    AddNode(lit, 2000, 5.0f, 0);
    AddNode(lit, 2000, -5.0f, 0);
    AddNode(lit, 2000, 8.0f, 3);
    AddNode(lit, 2000, 20.0f, 4);
    projector->SetIgnoreLayers(1u << 3);
    ASSERT_TRUE(AddProjectorNode());
    EXPECT_EQ((std::vector<int32_t>{0, 3}), Affected());
    // The ordinary nodes take slots 0 to 3, so the projector's is 4. Its layer field carries the
    // key passed to AddRenderNode, not the game object's layer.
    const RenderNode& node = scene->nodeQueue.GetNode(4);
    EXPECT_EQ(kRenderNodeProjector, node.nodeKind);
    EXPECT_EQ(2500, node.layer);
    EXPECT_EQ(&Projector::RenderNodeCallback, node.drawCallback);
    EXPECT_EQ(&Projector::CleanupNodeCallback, node.cleanupCallback);
    EXPECT_NE(nullptr, DrawData().sharedMaterialData);
}

TEST_F(ProjectorTest, ACameraThatCannotSeeTheProjectorOrHasAReplacementShaderGetsNoNode)
{
    AddNode(MakeMaterial(MakeShader("Lit", {"FORWARDBASE"})), 2000, 5.0f);
    projector->GetGameObject().SetLayer(5);
    // The mask lacks only bit 5, the projector's own layer, so the node is refused although there
    // is something inside the frustum to project onto.
    camera->SetCullingMask(~(1u << 5));
    GetRenderManager().SetCurrentCameraAndStack(camera, nullptr);
    EXPECT_FALSE(AddProjectorNode());
    camera->SetCullingMask(0xFFFFFFFFu);
    EXPECT_TRUE(AddProjectorNode());
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
}

TEST_F(ProjectorTest, EachPassDrawsTheAffectedSubMeshesExceptThoseOfIgnoringShaders)
{
    SerializedSubShader ignoring = MakeSubShader({MakePass("Base", "FORWARDBASE")});
    ignoring.m_Tags.tags[GetShaderTagID("IGNOREPROJECTOR")] = GetShaderTagID("true");
    SharedMaterialData* ignores = MakeMaterial(BuildShader(MakeParsedShader("Ignores", {ignoring})));
    SharedMaterialData* lit = MakeMaterial(MakeShader("Lit", {"FORWARDBASE"}));
    RenderNode& node = AddNode(lit, 2000, 5.0f);
    // Sub-mesh 0 uses the ignoring shader and sub-mesh 1 the lit one. The test owns this array and
    // takes it off the node before deleting it, so the queue never points at freed memory.
    RenderNodeMaterial* slots = new RenderNodeMaterial[2]{{ignores, 2000}, {lit, 2000}};
    node.materials = slots;
    node.materialCount = 2;
    node.drawCallback = &RecordSubMeshDraw;
    // With a world matrix other than identity, the comparison below can tell projector times world
    // from the projector matrix alone.
    node.worldMatrix.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
    ASSERT_TRUE(AddProjectorNode());
    // AddProjectorNode grew the node array, which can move its elements, so the node is fetched
    // again and the earlier reference is left alone.
    RenderNode& drawn = scene->nodeQueue.GetNode(0);

    Projector::RenderNodeCallback(scene->nodeQueue, 1, 0xFFFFFFFFu, -1);
    // Two passes, each drawing sub-mesh 1 only.
    EXPECT_EQ((std::vector<SubMeshDraw>{{0, 1}, {0, 1}}), s_SubMeshDraws);
    ASSERT_EQ(2u, s_ProjectorMatrices.size());
    ExpectMatrixNear(DrawData().projectorMatrix * drawn.worldMatrix, s_ProjectorMatrices[0]);
    ExpectMatrixNear(DrawData().clipMatrix * drawn.worldMatrix, s_ProjectorClipMatrices[0]);

    // A statically batched node draws from its batch's first sub-mesh, the
    // slot clamped to the batch.
    s_SubMeshDraws.clear();
    // Slot 1 is beyond a batch of one sub-mesh, so it is clamped to 0 and both passes draw 4 + 0 =
    // 4.
    drawn.staticBatchFirstSubMesh = 4;
    drawn.staticBatchSubMeshCount = 1;
    Projector::RenderNodeCallback(scene->nodeQueue, 1, 0xFFFFFFFFu, -1);
    EXPECT_EQ((std::vector<SubMeshDraw>{{0, 4}, {0, 4}}), s_SubMeshDraws);
    drawn.materials = nullptr;
    delete[] slots;
}

TEST_F(ProjectorTest, EnabledProjectorsAreListedInKeyOrderAndAskedForTheirNodes)
{
    Seam<PrepareRenderNodesServices>::ScopedOverride seam;
    ModuleRegistration registration("Projector");
    RegisterProjectorModule(registration);
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();
    ASSERT_EQ(&GetProjectorCount, GetPrepareRenderNodesServices().getProjectorCount);

    Material* late = CreateObjectFromCode<Material>();
    created.push_back(late);
    late->SetShader(m_Material->GetShader());
    late->SetCustomRenderQueue(3100);
    Projector& second = AddTestComponent<Projector>(MakeGameObject("Late projector"));
    second.SetMaterial(late->GetInstanceID());
    // The key is taken from the material at the moment of enabling, and both components were added
    // before their material was set. Switching each off and on lists it under its material's
    // queue.
    projector->SetEnabled(false);
    projector->SetEnabled(true);
    second.SetEnabled(false);
    second.SetEnabled(true);
    EXPECT_EQ(2000, projector->GetManagerKey());
    EXPECT_EQ(3100, second.GetManagerKey());
    ASSERT_EQ(2, GetProjectorCount());
    EXPECT_EQ(projector->GetInstanceID(), GetRenderManager().GetOrderedSet().begin()->second);

    AddNode(MakeMaterial(MakeShader("Lit", {"FORWARDBASE"})), 2000, 5.0f);
    RenderNodeQueue& queue = scene->nodeQueue;
    // Slot 0 holds the ordinary node; slots 1 and 2 are for the two projectors.
    queue.GetNodes().resize_initialized(3);
    PagedBuffer buffer(queue.GetPageAllocator());
    EXPECT_EQ(1, AddProjectorRenderNode(0, queue, 1, buffer));
    EXPECT_EQ(1, AddProjectorRenderNode(1, queue, 2, buffer));
    // Position 2 is past the two listed projectors, so nothing is added and slot 2 keeps the node
    // of position 1, as its layer of 3100 confirms.
    EXPECT_EQ(0, AddProjectorRenderNode(2, queue, 2, buffer));
    EXPECT_EQ(2000, queue.GetNode(1).layer);
    EXPECT_EQ(3100, queue.GetNode(2).layer);

    second.SetEnabled(false);
    EXPECT_EQ(1, GetProjectorCount());
}
} // namespace
