/*
 * Runs the camera's depth, depth-normals and world-texture passes and checks what reached the
 * device. A test sets up shaders through the graphics settings or the script mapper, adds render
 * nodes, calls one pass, and then reads the drawn node indices, the recorded clears and the global
 * texture properties. The passes find the settings, the mapper, the buffer pool and the camera
 * stack through global slots, so the fixture fills these before a test and empties them after it.
 * The draw list and the device log keep growing until cleared, which is why tests clear them
 * between renders.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardDepthPasses.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"
#include "Runtime/GfxDevice/GfxRecordedCall.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace ForwardLoopTesting;

// The camera's depth-normals and omni-directional stereo world textures drawn
// by the replacement pass over the cull's shared scene, the loops'
// depth-normals pass, and the deferred paths' receiver depth and combined
// depth-normals texture, on the recording device with a render-buffer pool.
namespace
{
// Adds to the forward-loop fixture the global objects these passes look up: graphics settings,
// script mapper, render-buffer pool and current camera stack.
class DepthTexturePassesTest : public ForwardLoopTest
{
protected:
    // The base set-up comes first because the camera, the scene and the cull results used below
    // belong to it.
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        EnsureGraphicsSettingsClassForTests();
        CreateRenderBufferManager();
        graphics = CreateObjectFromCode<GraphicsSettings>();
        created.push_back(graphics);
        SetManagerInSlot(kGraphicsSettingsSlot, graphics);
        mapper = CreateObjectFromCode<ScriptMapper>();
        created.push_back(mapper);
        SetManagerInSlot(ScriptMapper::kManagerSlot, mapper);
        m_Stack.InitFromCamera(*camera);
        GetRenderManager().SetCurrentCameraAndStack(camera, &m_Stack);
        // The cull's shared scene is the fixture's.
        scene->AddRef();
        // The results point at a scene the fixture also holds, so a further reference was counted
        // for them just above.
        results->sharedRendererScene = scene;
    }
    // Undoes the set-up from the outside in: textures go back first, while the stack is still
    // current and the pool still exists, then the slots are emptied, then the pool goes, and the
    // base fixture is last.
    void TearDown() override
    {
        // The combine shader's look-up result outlives a call, even a failed one. Without this,
        // one test's result would decide what the next one finds.
        CleanupGBufferDepthNormals();
        camera->ReleaseTemporaryTextures();
        ReleaseBuiltinTempTextures(m_Stack);
        // The manager was given the address of a fixture member, which would dangle once this
        // test's fixture is destroyed.
        GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
        SetManagerInSlot(ScriptMapper::kManagerSlot, nullptr);
        SetManagerInSlot(kGraphicsSettingsSlot, nullptr);
        // The pool's textures go while the device that made them is there.
        DestroyRenderBufferManager();
        ForwardLoopTest::TearDown();
    }

    // One subshader tagged "RenderType" with the value, one pass.
    Shader* TaggedShader(const char* name, const char* renderType = "Opaque", const char* lightMode = "FORWARDBASE")
    {
        SerializedSubShader subShader = MakeSubShader({MakePass(name, lightMode)});
        // Tag name and value are both stored as tag ids. The value decides replacement: a node
        // tagged "Opaque" is drawn by an "Opaque" replacement subshader, one tagged "Transparent"
        // finds no match and is skipped.
        subShader.m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID(renderType);
        return BuildShader(MakeParsedShader(name, {subShader}));
    }
    void MapShader(Shader* shader, const char* name)
    {
        // The entry goes straight into the map, so the name index has to be rebuilt before a
        // look-up by name can find it.
        mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        mapper->GetShaders().RebuildNameIndex();
    }
    // True when a clear recorded since the last ClearLog used exactly this colour. The match is
    // exact, so it suits constants and not computed colours.
    bool ClearedTo(const ColorRGBAf& color) const
    {
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpClear && call.Get<const ColorRGBAf&>(1) == color)
                return true;
        return false;
    }
    // The texture id set under the name in the default pass context, or 0 when the name was not
    // set there.
    static int32_t GlobalTexture(const char* name)
    {
        const ShaderPropertySheet& properties = GetDefaultPassContext().properties;
        const int32_t offset = properties.FindTextureProperty(FastPropertyName(name));
        return offset >= 0 ? properties.GetTextureRecordAtOffset(offset).textureID : 0;
    }

    GraphicsSettings* graphics = nullptr;
    ScriptMapper* mapper = nullptr;
    CameraStackRenderingState m_Stack;
};

TEST_F(DepthTexturePassesTest, TheDepthNormalsTextureIsDrawnWithTheSettingsShaderAndADeferredCameraNeverMakesIt)
{
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).shader = PPtr<Shader>(TaggedShader("Depth normals"));
    AddNode(MakeMaterial(TaggedShader("Lit")), 2000);
    // A transparent object has no "Opaque" subshader to be replaced with.
    AddNode(MakeMaterial(TaggedShader("Glass", "Transparent")), 3000);
    // Asks for depth-normals alone, which is why the plain depth texture is expected to stay null
    // below.
    camera->SetDepthTextureMode(kDepthTexDepthNormalsBit);
    m_Device.ClearLog();
    RenderCameraDepthTextures(*camera, *results, GetDefaultPassContext());
    RenderTexture* texture = camera->GetDepthNormalsTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), std::string("Camera DepthNormalsTexture"));
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(camera->GetDepthTexture(), nullptr);
    EXPECT_TRUE(ClearedTo(ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f)));
    // Two nodes were added, indices 0 and 1. The transparent one, index 1, is missing from the
    // draws.
    EXPECT_EQ(s_Draws, (std::vector<uint32_t>{0}));
    EXPECT_EQ(GlobalTexture("_CameraDepthNormalsTexture"), static_cast<int32_t>(texture->GetTextureID().m_ID));
    EXPECT_EQ(GlobalTexture("_LastCameraDepthNormalsTexture"), static_cast<int32_t>(texture->GetTextureID().m_ID));

    // Deferred: the G-buffer gives the normals.
    camera->ReleaseTemporaryTextures();
    // Cleared once for both renders that follow, so the empty check at the end of the test covers
    // the deferred one and the disabled one together.
    s_Draws.clear();
    // The camera still asks for depth-normals from before; the rendering path is the one thing
    // that changes.
    results->parameters.renderingPath = kRenderingPathDeferredShading;
    RenderCameraDepthTextures(*camera, *results, GetDefaultPassContext());
    EXPECT_EQ(camera->GetDepthNormalsTexture(), nullptr);

    // The setting off: no texture either.
    results->parameters.renderingPath = kRenderingPathForward;
    // The path is forward again and the shader still set, so a missing texture can come from the
    // disabled mode alone.
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).mode = BuiltinShaderSettings::kModeDisabled;
    RenderCameraDepthTextures(*camera, *results, GetDefaultPassContext());
    EXPECT_EQ(camera->GetDepthNormalsTexture(), nullptr);
    EXPECT_TRUE(s_Draws.empty());
}

// A deferred camera draws a depth pass of its own only on a device whose
// depth textures lack the stencil; where they carry it, the deferred loop
// binds its own depth as "_CameraDepthTexture" and nothing is drawn here. A
// forward camera asking for depth gets its pass whatever the device.
TEST_F(DepthTexturePassesTest, ADeferredCameraDrawsNoDepthPassWhereTheDeviceReadsTheDeferredDepth)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global, so the old value is put back at the end. The loop uses EXPECT and not
    // ASSERT, so a failed case does not leave the test before that happens.
    const bool savedStencilInDepth = caps.hasStencilInDepthTexture;
    // The depth pass draws shadow-caster passes, so a node with a forward pass alone would give no
    // draw in any case.
    AddNode(MakeMaterial(TaggedShader("Lit", "Opaque", "SHADOWCASTER")), 2000);
    struct Case
    {
        const char* name;
        int32_t renderingPath;
        uint32_t depthTextureMode;
        bool stencilInDepthTexture;
        bool drawn;
    };
    // The first case, for example, has deferred shading, no depth request and no stencil in depth
    // textures: the pass runs, a texture exists and the draws are {0}. The second changes the
    // stencil value alone and expects no texture and no draw.
    const Case cases[] = {
        {"deferred shading, depth without stencil", kRenderingPathDeferredShading, 0, false, true},
        {"deferred shading, depth with stencil", kRenderingPathDeferredShading, 0, true, false},
        {"deferred shading asking for depth, depth with stencil", kRenderingPathDeferredShading, kDepthTexDepthBit, true, false},
        {"deferred lighting, depth without stencil", kRenderingPathDeferredLighting, 0, false, true},
        {"deferred lighting, depth with stencil", kRenderingPathDeferredLighting, 0, true, false},
        {"forward asking for depth, depth with stencil", kRenderingPathForward, kDepthTexDepthBit, true, true},
    };
    for (const Case& c : cases)
    {
        caps.hasStencilInDepthTexture = c.stencilInDepthTexture;
        results->parameters.renderingPath = c.renderingPath;
        camera->SetDepthTextureMode(c.depthTextureMode);
        s_Draws.clear();
        RenderCameraDepthTextures(*camera, *results, GetDefaultPassContext());
        RenderTexture* texture = camera->GetDepthTexture();
        EXPECT_EQ(texture != nullptr, c.drawn) << c.name;
        if (texture != nullptr)
        {
            EXPECT_EQ(texture->GetName(), std::string("Camera DepthTexture")) << c.name;
        }
        EXPECT_EQ(s_Draws, c.drawn ? std::vector<uint32_t>{0} : std::vector<uint32_t>{}) << c.name;
        // Without this a case that draws nothing would still see the texture of the case before
        // it.
        camera->ReleaseTemporaryTextures();
    }
    caps.hasStencilInDepthTexture = savedStencilInDepth;
}

TEST_F(DepthTexturePassesTest, AMissingWorldTextureShaderIsReportedOnceAndDiffuseDrawsInItsPlace)
{
    // The world-texture shader is deliberately left unmapped here, and "Diffuse" is the name the
    // pass falls back to.
    Shader* diffuse = TaggedShader("Diffuse");
    MapShader(diffuse, "Diffuse");
    AddNode(MakeMaterial(TaggedShader("Lit")), 2000);
    LogCapture log;
    RenderCameraODSWorldTexture(*camera, *results, GetDefaultPassContext());
    RenderTexture* texture = camera->GetODSWorldTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), std::string("Camera ODSWorldTexture"));
    // The fallback is stored on the camera itself, which is what spares the second render its
    // look-up.
    EXPECT_EQ(camera->GetODSWorldShader().Get(), diffuse);
    EXPECT_EQ(s_Draws, (std::vector<uint32_t>{0}));
    EXPECT_EQ(GlobalTexture("_CameraODSWorldTexture"), static_cast<int32_t>(texture->GetTextureID().m_ID));
    EXPECT_TRUE(ClearedTo(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f)));

    // The next render keeps the fallback: no second look-up, no second error.
    RenderCameraODSWorldTexture(*camera, *results, GetDefaultPassContext());
    EXPECT_NE(camera->GetODSWorldTexture(), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Unable to find ODSWorldTexture shader"}));

    // The shader itself, when the mapper has it.
    Camera& other = MakeCamera("Other");
    // A second camera is needed because the first one already holds its fallback and would not
    // look the name up again.
    Shader* world = TaggedShader("World");
    MapShader(world, "Hidden/Internal-ODSWorldTexture");
    RenderCameraODSWorldTexture(other, *results, GetDefaultPassContext());
    EXPECT_EQ(other.GetODSWorldShader().Get(), world);
    // Still the one message from the first camera: a successful look-up logs nothing.
    EXPECT_EQ(log.Messages().size(), 1u);
    // TearDown releases the textures of the fixture's own camera, so this one has to give its
    // texture back here, while the pool exists.
    other.ReleaseTemporaryTextures();
}

TEST_F(DepthTexturePassesTest, TheLoopsDepthNormalsPassDrawsTheListWithTheSettingsShader)
{
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).shader = PPtr<Shader>(TaggedShader("Depth normals"));
    AddNode(MakeMaterial(TaggedShader("Lit")), 2000);
    AddNode(MakeMaterial(TaggedShader("Lit")), 2000);
    // Fills the service entries, so that the pass is reached through the same table the render
    // loops use.
    InstallForwardDepthPassServices();
    RenderLoopContext& context = MakeContext();
    // A null replacement lists the nodes with their own shaders. The replacing happens later,
    // inside the depth-normals pass.
    BuildRenderObjectLists(context, nullptr, 0);
    ASSERT_EQ(context.opaqueObjects.size(), 2u);
    RenderTexture* target = GetRenderBufferManager()->GetTempTexture(64, 64, 0, 0, 1, 0, 1, 0);
    ASSERT_NE(target, nullptr);
    target->Create();
    GetRenderLoopPassServices().renderDepthNormalsPass(context, context.opaqueObjects, target);
    EXPECT_EQ(s_Draws.size(), 2u);

    // Without the setting's shader nothing is drawn.
    s_Draws.clear();
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).shader = PPtr<Shader>();
    GetRenderLoopPassServices().renderDepthNormalsPass(context, context.opaqueObjects, target);
    EXPECT_TRUE(s_Draws.empty());
    // The pass may have left the target active, so the back buffer is made active before the
    // texture returns to the pool.
    RenderTexture::ResetActiveToBackBuffer();
    GetRenderBufferManager()->ReleaseTempBuffer(target);
}

TEST_F(DepthTexturePassesTest, ForwardReceiverDepthKeepsReceiversWithAForwardSubshaderUnlessAllAreKept)
{
    // The depth pass draws the casters' passes.
    SerializedSubShader lit = MakeSubShader({MakePass("Base", "FORWARDBASE"), MakePass("Caster", "SHADOWCASTER")});
    Shader* forward = BuildShader(MakeParsedShader("Lit", {lit}));
    Shader* deferredOnly = BuildShader(MakeParsedShader("Caster only", {MakeSubShader({MakePass("Caster", "SHADOWCASTER")})}));
    // Bit 8 marks a shadow receiver. The three nodes cover the combinations: node 0 has the bit
    // and a forward subshader, node 1 lacks the bit, node 2 has the bit but no forward pass. Node
    // 0 alone meets both conditions.
    AddNode(MakeMaterial(forward), 2000).rendererFlags = 1u << 8;
    AddNode(MakeMaterial(forward), 2000);
    AddNode(MakeMaterial(deferredOnly), 2000).rendererFlags = 1u << 8;
    RenderLoopContext& context = MakeContext();
    BuildRenderObjectLists(context, nullptr, 0);
    ASSERT_EQ(context.opaqueObjects.size(), 3u);
    RenderTexture* target = GetRenderBufferManager()->GetTempTexture(64, 64, 2, 0, 1, 0, 1, 0);
    ASSERT_NE(target, nullptr);
    target->Create();
    RenderForwardShadowReceiverDepth(context, target, context.opaqueObjects, target->GetColorSurface(), target->GetDepthSurface(), false);
    EXPECT_EQ(s_Draws, (std::vector<uint32_t>{0}));

    s_Draws.clear();
    // The last argument keeps all objects, so nodes 1 and 2 are drawn as well, through their
    // caster passes.
    RenderForwardShadowReceiverDepth(context, target, context.opaqueObjects, target->GetColorSurface(), target->GetDepthSurface(), true);
    EXPECT_EQ(s_Draws.size(), 3u);

    // Nothing left to draw: not even the target changes.
    s_Draws.clear();
    // The calls above may have left the target active. Starting from the back buffer makes the
    // null check below show that the empty list left it alone.
    RenderTexture::ResetActiveToBackBuffer();
    dynamic_array<RenderObjectData> none(kMemTempAlloc);
    RenderForwardShadowReceiverDepth(context, target, none, target->GetColorSurface(), target->GetDepthSurface(), false);
    EXPECT_TRUE(s_Draws.empty());
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    GetRenderBufferManager()->ReleaseTempBuffer(target);
}

TEST_F(DepthTexturePassesTest, TheGBufferDepthNormalsAreCombinedIntoTheStacksTextureOrNothingWithoutTheShader)
{
    RenderLoopContext& context = MakeContext();
    EXPECT_EQ(RenderGBufferDepthNormals(context), nullptr);
    // Looked up once: a shader mapped later is not found.
    MapShader(TaggedShader("Combine", "Opaque", nullptr), "Hidden/Internal-CombineDepthNormals");
    EXPECT_EQ(RenderGBufferDepthNormals(context), nullptr);

    // Forgets the failed look-up, so the next call searches again and finds the shader mapped
    // above.
    CleanupGBufferDepthNormals();
    m_Device.ClearLog();
    RenderTexture* texture = RenderGBufferDepthNormals(context);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), std::string("Camera DepthNormals"));
    // The texture sits in the stack's built-in slot 4, so the test does not release it; TearDown
    // does so with the stack's other temporary textures.
    EXPECT_EQ(GetBuiltinTempTextureIfCreated(m_Stack, 4), texture);
    EXPECT_TRUE(ClearedTo(ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f)));
    EXPECT_EQ(GlobalTexture("_CameraDepthNormalsTexture"), static_cast<int32_t>(texture->GetTextureID().m_ID));
    EXPECT_EQ(GlobalTexture("_LastCameraDepthNormalsTexture"), static_cast<int32_t>(texture->GetTextureID().m_ID));
}
} // namespace
