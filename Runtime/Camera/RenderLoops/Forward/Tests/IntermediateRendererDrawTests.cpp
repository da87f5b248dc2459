/*
 * Takes one transient renderer from its list to a recorded draw and checks that node preparation
 * and the forward loop carry its layer, material and pass along the way. The renderer is added to
 * a list, the list's cull data and a hand-made visible index feed the preparation, and that fills
 * a node in the scene's queue, from which the loop then draws. Callbacks on the node and an
 * observer on the loop write down the draws and passes that the test compares.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeFill/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Shaders/Material/Material.h"

using namespace ForwardLoopTesting;

namespace
{
// A transient renderer whose geometry is the forward tests' recorded draw.
class RecordedIntermediateRenderer final : public IntermediateRenderer
{
public:
    // The base class fills the node first and only the two draw callbacks are replaced afterwards,
    // so the layer and materials checked below are still the ones the real fill wrote.
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override
    {
        const uint32_t index = IntermediateRenderer::FillRenderNode(queue, context);
        RenderNode& node = queue.GetNode(index);
        node.drawCallback = &RecordNodeDraw;
        node.multiDrawCallback = &RecordNodeMultiDraw;
        return index;
    }
};

class IntermediateRendererDrawTest : public ForwardLoopTest
{
protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        // A function-local static runs its initializer once per process, while SetUp runs for
        // every test.
        static const bool registered = []
        {
            VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
    }
    void TearDown() override
    {
        // Queued nodes point at the list's renderers, so the queue is emptied before the list is.
        scene->nodeQueue.Clear(true);
        list.Resize(0);
        ForwardLoopTest::TearDown();
        Material::CleanupClass();
    }

    IntermediateRenderers list;
};

TEST_F(IntermediateRendererDrawTest, AVisibleTransientRendererIsDrawnWithItsMaterial)
{
    Shader* shader = MakeShader("Transient", {"FORWARDBASE"});
    Material* material = Material::CreateMaterial(shader, 0);
    created.push_back(material);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
    auto* renderer = new RecordedIntermediateRenderer();
    renderer->Initialize(world, AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), material->GetInstanceID(), 3, 0, true);
    ASSERT_TRUE(list.Add(renderer, 0));

    // Culling found the list's only entry visible.
    int32_t visible = 0;
    IndexList visibleLists[kPrepareRenderNodesListCount] = {};
    // One entry, index 0 into the list's cull data. The other visible lists stay zeroed and add no
    // nodes.
    visibleLists[kCullSceneIntermediateRenderers] = IndexList{&visible, 1, 1};
    RendererCullData sceneArrays[kPrepareRenderNodesListCount] = {};
    sceneArrays[kCullSceneIntermediateRenderers] = list.GetCullData();
    EndPrepareRenderNodes(BeginPrepareRenderNodes(scene->nodeQueue, visibleLists, sceneArrays, nullptr, 0, 0), nullptr);
    ASSERT_EQ(scene->nodeQueue.GetNodeCount(), 1u);
    const RenderNode& node = scene->nodeQueue.GetNode(0);
    EXPECT_EQ(node.renderer, renderer);
    EXPECT_EQ(node.layer, 3);
    ASSERT_EQ(node.materialCount, 1);
    EXPECT_EQ(node.materials[0].sharedMaterialData, material->PeekSharedMaterialData());

    // Both loops' passes (the opaque loop's, then the empty transparent one's).
    Seam<ForwardLoopObserverServices>::ScopedOverride forwardLoopObserverServicesSeam;
    // The observer has to be in place before DoRenderLoop. It appends, so passes from both loops
    // would show up in the one vector.
    forwardLoopObserverServicesSeam->observe = [](const ForwardShaderRenderLoop& forward)
    { s_Passes.insert(s_Passes.end(), forward.passes.begin(), forward.passes.end()); };
    CreateRenderLoopContext(*camera, *scene, loop);
    DoRenderLoop(loop, kRenderingPathForward, *results, nullptr);
    // The single draw names node 0, the one filled from the transient renderer.
    EXPECT_EQ(s_Draws, (std::vector<uint32_t>{0}));
    ASSERT_EQ(s_Passes.size(), 1u);
    EXPECT_EQ(s_Passes[0].pass, &shader->GetParsedShader()->GetSubShader(0).GetPass(0));
    EXPECT_EQ(s_Passes[0].objectIndex, 0u);
}
} // namespace
