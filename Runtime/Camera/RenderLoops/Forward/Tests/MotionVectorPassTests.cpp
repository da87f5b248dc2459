/*
 * Checks which objects the motion vector pass draws again, when it does nothing at all, and how
 * its texture is set up. Each test puts nodes in the scene's queue or changes the camera, then
 * DrawnNodes builds the object lists and runs the pass, while an observer stores each object draw
 * in s_Seen. The resulting texture is read from the camera stack state that SetUp publishes to the
 * render manager. That state and s_Seen outlive a single run, so tests with several rounds clear
 * what they compare.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/Forward/MotionVectorPass.h"
#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace ForwardLoopTesting;

namespace
{
struct SeenDraw
{
    uint32_t node;
    float forceNoMotion;
};
std::vector<SeenDraw> s_Seen;

// Reads the property while the draw is being observed. A sheet without it gives -1, which cannot
// be mistaken for the 0 or 1 the tests expect.
void SeeDraw(const RenderObjectData& object, const ShaderPropertySheet& sheet)
{
    const int32_t at = sheet.FindFloatPropertyIndex(FastPropertyName("_ForceNoMotion"));
    s_Seen.push_back(SeenDraw{object.nodeIndex, at >= 0 ? sheet.GetFloat(at) : -1.0f});
}

// A camera asking for depth and motion vectors on a published stack, the
// built-in motion shader (camera passes 1 and 2, an object pass of light
// mode "MOTIONVECTORS") and the render buffer pool.
class MotionVectorPassTest : public ForwardLoopTest
{
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;

protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        EnsureGraphicsSettingsClassForTests();
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        DeclareFullScreenQuadFormat();
        CreateRenderBufferManager();
        graphics = CreateObjectFromCode<GraphicsSettings>();
        created.push_back(graphics);
        // The three passes without a light mode push the object pass to index 3.
        motionShader = MakeShader("Hidden/Internal-MotionVectors", {nullptr, nullptr, nullptr, "MOTIONVECTORS"});
        graphics->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).shader = PPtr<Shader>(motionShader);
        camera->SetDepthTextureMode(kDepthTexDepthBit | kDepthTexMotionVectorsBit);
        state.InitFromCamera(*camera);
        // The render manager gets a pointer to a member of this fixture, so TearDown has to take
        // it back before the fixture goes away.
        GetRenderManager().SetCurrentCameraAndStack(camera, &state);
        s_Seen.clear();
        m_MotionVectorDrawServicesSeam->observe = &SeeDraw;
        plain = MakeMaterial(MakeShader("Plain", {"FORWARDBASE"}));
    }
    void TearDown() override
    {
        // Unpublishes the state first, then releases its temporary textures while the render
        // buffer manager still exists.
        GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
        ReleaseBuiltinTempTextures(state);
        CleanupMotionVectorMaterial();
        DestroyRenderBufferManager();
        ForwardLoopTest::TearDown();
    }

    // Adds a node that has not moved: the previous matrix equals the current one. The motion mode
    // sits in rendererFlags from bit 10 up, and assigning it wipes the other flags, so tests set
    // bit 9 afterwards.
    RenderNode& AddMovingNode(SharedMaterialData* material, uint32_t mode)
    {
        RenderNode& node = AddNode(material, 2000);
        node.rendererFlags = mode << 10;
        node.previousWorldMatrix = node.worldMatrix;
        return node;
    }
    // Returns the node indices in draw order. It never empties s_Seen, so a second call in the
    // same test also returns the earlier draws unless the caller clears them. It leaves its
    // context in the loop as well.
    std::vector<uint32_t> DrawnNodes()
    {
        RenderLoopContext& context = MakeContext();
        BuildRenderObjectLists(context, nullptr, 0);
        RenderCameraMotionVectors(context);
        std::vector<uint32_t> nodes;
        for (const SeenDraw& draw : s_Seen)
            nodes.push_back(draw.node);
        return nodes;
    }

    GraphicsSettings* graphics = nullptr;
    Shader* motionShader = nullptr;
    SharedMaterialData* plain = nullptr;
    CameraStackRenderingState state;
    Seam<MotionVectorDrawServices>::ScopedOverride m_MotionVectorDrawServicesSeam;
};

// Node 0 has neither moved nor set bit 9, so it drops out. Node 2 has bit 9 but camera mode, and
// drops out too. Node 4 has not moved either, yet is drawn because its shader brings a
// MOTIONVECTORS pass.
TEST_F(MotionVectorPassTest, OnlyObjectsWithMotionOfTheirOwnAreDrawnAgain)
{
    AddMovingNode(plain, kMotionVectorsObject);                                      // 0: still, no pass
    AddMovingNode(plain, kMotionVectorsForceNoMotion);                               // 1: forced
    AddMovingNode(plain, kMotionVectorsCamera).rendererFlags |= 1u << 9;             // 2: camera motion only
    AddMovingNode(plain, kMotionVectorsObject).rendererFlags |= 1u << 9;             // 3: last positions
    AddMovingNode(MakeMaterial(MakeShader("Own", {"FORWARDBASE", "MOTIONVECTORS"})), // 4: its own pass
                  kMotionVectorsObject);
    EXPECT_EQ(DrawnNodes(), (std::vector<uint32_t>{1, 3, 4}));
    ASSERT_EQ(s_Seen.size(), 3u);
    EXPECT_EQ(s_Seen[0].forceNoMotion, 1.0f);
    // Entry 1 is node 3. The property is present and 0 here, so the forced value of node 1 did not
    // carry over to the next draw.
    EXPECT_EQ(s_Seen[1].forceNoMotion, 0.0f);
    ASSERT_NE(state.builtinTemps[kBuiltinTempMotionVectors], nullptr);
    EXPECT_NE(
        GetSharedShaderPassContext().properties.FindPropertyIndex(FastPropertyName("_CameraMotionVectorsTexture"), kShaderPropTexture), -1);
}

TEST_F(MotionVectorPassTest, AMatrixChangeOfAtMostTheThresholdIsNoMove)
{
    // The current stamp of the renderer updates. A node's matrix change counts only when its
    // transformFrame equals this value.
    const int32_t frame = static_cast<int32_t>(GetRendererTypeUpdates().GetContextValue());
    struct Case
    {
        const char* what;
        float change;
        int32_t element; // -1: every element
        int32_t stampedFrame;
        bool drawn;
    };
    // The limit lies between the first two rows: 1e-5 in all sixteen elements is still no move,
    // while 2e-5 in a single element is enough. The third row has a large change but the wrong
    // stamp.
    const Case cases[] = {
        {"1e-5 in every element", 1e-5f, -1, frame, false},
        {"2e-5 in one element", 2e-5f, 7, frame, true},
        {"a change stamped on another frame", 1.0f, -1, frame + 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        scene->nodeQueue.GetNodes().clear();
        s_Seen.clear();
        // The previous round's context is still in the loop and has to go before DrawnNodes makes
        // another. The first round has none.
        if (loop.context != nullptr)
            ReleaseRenderLoopContext(loop);
        RenderNode& node = AddMovingNode(plain, kMotionVectorsObject);
        // Starting from zero keeps the difference exactly c.change. Added to an element of 1, a
        // step of 1e-5 would be rounded and the case at the limit would no longer test the limit.
        for (float& value : node.worldMatrix.m_Data)
            value = 0.0f;
        node.previousWorldMatrix = node.worldMatrix;
        for (int i = 0; i < 16; ++i)
            if (c.element < 0 || c.element == i)
                node.previousWorldMatrix.m_Data[i] += c.change;
        node.transformFrame = c.stampedFrame;
        EXPECT_EQ(DrawnNodes().size(), c.drawn ? 1u : 0u);
    }
}

// The node is of the forced kind, which the first test shows being drawn even without movement, so
// an empty result here comes from the missing depth bit. The unchanged buffer count shows that no
// texture was requested either.
TEST_F(MotionVectorPassTest, MotionWithoutDepthRendersNothing)
{
    camera->SetDepthTextureMode(kDepthTexMotionVectorsBit);
    AddMovingNode(plain, kMotionVectorsForceNoMotion);
    const uint32_t made = GetRenderBufferManager()->GetCreatedCount();
    // Drops whatever the device logged during set-up, so the draw check at the end sees this run
    // only.
    m_Device.ClearLog();
    EXPECT_TRUE(DrawnNodes().empty());
    EXPECT_EQ(GetRenderBufferManager()->GetCreatedCount(), made);
    EXPECT_EQ(state.builtinTemps[kBuiltinTempMotionVectors], nullptr);
    EXPECT_TRUE(TestDynamicVBO::Of(m_Device).draws.empty()) << "no camera pass either";
}

TEST_F(MotionVectorPassTest, ACameraTargetOfOneSampleSharesItsDepthWithTheMotionTexture)
{
    // ownDepth is what the motion texture must have. Only the target with one sample lets it do
    // without a depth buffer; four samples or no target give it one of its own.
    struct Case
    {
        const char* what;
        int samples; // 0: no target texture
        bool ownDepth;
        int width, height; // the camera's: its target's, or the screen's
    };
    // The screen's case last: taking the target away moves the camera being
    // drawn between the manager's lists, and it stays the one sized.
    const Case cases[] = {{"one sample", 1, false, 64, 32}, {"multisampled", 4, true, 64, 32}, {"no target texture", 0, true, 1024, 768}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* target = nullptr;
        if (c.samples > 0)
        {
            target = &NewTexture<RenderTexture>("Target");
            target->SetWidth(64);
            target->SetHeight(32);
            target->SetAntiAliasing(c.samples);
            ASSERT_TRUE(target->Create());
        }
        camera->SetTargetTexture(target);
        camera->SetCurrentTargetTexture(target);
        // The state keeps the motion texture of the round before. Releasing it makes the pass set
        // up a new one for the current target.
        ReleaseBuiltinTempTextures(state);
        if (loop.context != nullptr)
            ReleaseRenderLoopContext(loop);
        // Called for its side effects only. The queue holds no nodes, which also shows that the
        // texture is made when there is no object to draw.
        DrawnNodes();
        RenderTexture* motion = state.builtinTemps[kBuiltinTempMotionVectors];
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->GetDepthFormat() != kDepthFormatNone, c.ownDepth);
        EXPECT_EQ(motion->GetColorFormat(), 13);
        EXPECT_EQ(motion->GetDataWidth(), c.width);
        EXPECT_EQ(motion->GetDataHeight(), c.height);
    }
}
} // namespace
