/*
 * Runs the deferred shading and deferred lighting paths on a test device and checks what they
 * draw, what they leave to the forward loop and in which order the camera events come. The base
 * fixture publishes a camera stack, the graphics settings and the shaders, and the reflection and
 * lighting fixtures change a few of those settings on top of it. A test adds nodes, runs a path
 * and then reads the recorded draws and events and the statistics of the last call. The object
 * order, the light states and the probe choices are also checked alone, without a camera.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Culling/VisibleReflectionProbe.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredLightingLoop.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredReflections.h"
#include "Runtime/Camera/RenderLoops/Deferred/DeferredShadingLoop.h"
#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace ForwardLoopTesting;

namespace
{
// The camera event numbers in the order they were invoked. It is at file level because the hooks
// that fill it capture nothing.
std::vector<int32_t> s_Events;

// A deferred camera on a published stack with the render buffer pool; the
// deferred material's shader has two passes, the objects' a "DEFERRED" one.
class DeferredShadingLoopTest : public ForwardLoopTest
{
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;
    Seam<RenderLoopCameraSteps>::ScopedOverride m_CameraStepsSeam;

protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        GetGraphicsCaps().hasDeferredRenderLoop = true;
        EnsureGraphicsSettingsClassForTests();
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        DeclareFullScreenQuadFormat();
        CreateRenderBufferManager();
        graphics = CreateObjectFromCode<GraphicsSettings>();
        created.push_back(graphics);
        SetManagerInSlot(kGraphicsSettingsSlot, graphics);
        // Reflections are off for the base fixture, so events 21 and 22 do not appear in its
        // expected lists; DeferredReflectionsTest turns them on again.
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).mode = BuiltinShaderSettings::kModeDisabled;
        // Two passes are the least the deferred material accepts: the final pass draws with pass
        // 1.
        deferredShader = MakeShader("Hidden/Internal-DeferredShading", {nullptr, nullptr});
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).shader = PPtr<Shader>(deferredShader);
        results->parameters.renderingPath = kRenderingPathDeferredShading;
        m_Stack.InitFromCamera(*camera);
        GetRenderManager().SetCurrentCameraAndStack(camera, &m_Stack);
        s_Events.clear();
        m_CameraStepsSeam->invokeCommandBuffers = [](Camera&, int32_t event, RenderNodeQueue&) { s_Events.push_back(event); };
        // This shader can go either way, while the next one has no "DEFERRED" pass and so must end
        // up among the leftovers.
        deferred = MakeMaterial(MakeShader("Lit", {"DEFERRED", "FORWARDBASE"}));
        forwardOnly = MakeMaterial(MakeShader("Unlit", {"FORWARDBASE"}));
    }
    void TearDown() override
    {
        // The material is made once and kept between calls, so without this the next test would go
        // on with a material of this test's shader.
        CleanupDeferredShadingMaterials();
        // The temporaries have to be returned before the stack is withdrawn and the pool they
        // belong to is destroyed.
        ReleaseBuiltinTempTextures(m_Stack);
        GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
        SetManagerInSlot(kGraphicsSettingsSlot, nullptr);
        DestroyRenderBufferManager();
        ForwardLoopTest::TearDown();
    }

    // Builds the lists from the nodes added so far and runs the path on the opaque ones. The
    // leftovers are emptied first because the path appends to them. The recorded draws and events
    // are not cleared here, so a test that runs twice and counts them has to do it itself.
    DeferredLoopResult Run()
    {
        RenderLoopContext& context = MakeContext();
        CopyCullingCameraData(*camera, context.cameraData);
        BuildRenderObjectLists(context, nullptr, 0);
        leftovers.clear();
        return RenderDeferredShading(context, context.opaqueObjects, leftovers, *results);
    }

    GraphicsSettings* graphics = nullptr;
    Shader* deferredShader = nullptr;
    SharedMaterialData* deferred = nullptr;
    SharedMaterialData* forwardOnly = nullptr;
    CameraStackRenderingState m_Stack;
    dynamic_array<RenderObjectData> leftovers{kMemTempJobAlloc};
};

// Without the material the path returns before the split, so the list of leftovers stays empty as
// well, even for the object that could never be drawn deferred. The null depth holder is what
// tells the caller that the path did not run.
TEST_F(DeferredShadingLoopTest, WithoutADeferredMaterialNothingIsDrawnAndNoDepthHolderIsAnswered)
{
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).shader = PPtr<Shader>();
    AddNode(deferred, 2000);
    AddNode(forwardOnly, 2000);
    const DeferredLoopResult result = Run();
    EXPECT_EQ(result.depthHolder, nullptr);
    EXPECT_FALSE(result.separateDepthHolder);
    EXPECT_TRUE(s_Draws.empty());
    EXPECT_TRUE(leftovers.empty());
    EXPECT_TRUE(s_Events.empty());
}

TEST_F(DeferredShadingLoopTest, DeferrableObjectsDrawIntoTheGBufferAndTheRestGoForward)
{
    AddNode(deferred, 2000);
    AddNode(forwardOnly, 2000);
    AddNode(deferred, 2000);
    const DeferredLoopResult result = Run();
    ASSERT_NE(result.depthHolder, nullptr);
    // No light needs the shadow mask here, so the fifth target is not made.
    EXPECT_EQ(GetLastDeferredShadingStats().gbufferCount, 4);
    // The first G-buffer target answers for the depth, so no separate holder is needed.
    EXPECT_EQ(static_cast<RenderTexture*>(result.depthHolder), m_Stack.builtinTemps[kBuiltinTempGBuffer0]);
    // The draws are sorted before the comparison because the loop puts the objects in its own
    // order, which is not what this test checks.
    std::vector<uint32_t> drawn(s_Draws.begin(), s_Draws.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<uint32_t>{0, 2}));
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].nodeIndex, 1u);
    ASSERT_NE(m_Stack.builtinTemps[kBuiltinTempGBuffer0], nullptr);
    EXPECT_STREQ(m_Stack.builtinTemps[kBuiltinTempGBuffer0]->GetName(), "Deferred GBuffer");
    // G-buffer, lighting and final pass events, in order.
    EXPECT_EQ(s_Events, (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(GetLastDeferredShadingStats().finalPass);
}

// The final pass clears only the camera's colour: its stencil test and the
// forward objects after it need the depth and stencil the G-buffer left.
std::vector<const char*> s_Clears;

TEST_F(DeferredShadingLoopTest, TheFinalPassClearsOnlyTheColour)
{
    s_Clears.clear();
    // Takes the place of the fixture's hooks for this test, so s_Events records nothing here.
    Seam<RenderLoopCameraSteps>::ScopedOverride steps;
    steps->invokeCommandBuffers = [](Camera&, int32_t event, RenderNodeQueue&)
    {
        // Event 8 comes just before the final pass draws, so its mark shows that the colour was
        // cleared ahead of the pass.
        if (event == 8)
            s_Clears.push_back("final");
    };
    // A full clear would add "all" to the list and fail the comparison below.
    steps->clear = [](Camera&) { s_Clears.push_back("all"); };
    steps->clearColor = [](Camera&) { s_Clears.push_back("colour"); };
    AddNode(deferred, 2000);
    Run();
    ASSERT_TRUE(GetLastDeferredShadingStats().finalPass);
    EXPECT_EQ(s_Clears, (std::vector<const char*>{"colour", "final"}));
}

// Without deferred reflections each G-buffer object takes its own probe pair,
// as the forward loop does; with them both slots hold the built-in black cube.
void DeferredNodeProbeData(const float defaults[kObjectReflectionProbeValueCount], const VisibleReflectionProbe*, size_t,
                           const PerObjectProbeData&, const RenderNode&, uint32_t nodeIndex, float out[kObjectReflectionProbeValueCount])
{
    // Starting from the defaults keeps each value that is not set below at its default.
    std::copy(defaults, defaults + kObjectReflectionProbeValueCount, out);
    // Value 6 is read back as the ID of the first cube texture. The node's index is added to it,
    // so node 0 gives 40 and a wrong node would show.
    out[6] = 40.0f + static_cast<float>(nodeIndex);
    out[kObjectReflectionProbeValueCount - 1] = 0.5f;
}

TEST_F(DeferredShadingLoopTest, WithoutDeferredReflectionsEachGBufferObjectTakesItsOwnProbePair)
{
    Seam<ObjectReflectionProbeServices>::ScopedOverride probes;
    probes->computeRendererReflectionData = &DeferredNodeProbeData;
    // Bit 13 of the flags makes the node take its own probes; the node added further down lacks it
    // and gets the defaults.
    AddNode(deferred, 2000).rendererFlags |= 1u << 13;
    Run();
    ASSERT_EQ(s_Draws.size(), 1u);
    const BuiltinShaderValues& builtins = m_Device.GetBuiltinShaderValues();
    EXPECT_EQ(40, builtins.textures[RenderLoopBuiltins::kTextureSpecCube0].textureID);
    EXPECT_EQ(0.5f, builtins.vectors[RenderLoopBuiltins::kVectorSpecCube0HDR + 2].w) << "the blend factor in BoxMin0.w";

    // Marks the same value of the scene's defaults, so that 77 can come from nowhere but the
    // default reflection.
    scene->reflectionProbes.defaultReflection[6] = 77.0f;
    AddNode(deferred, 2000);
    // Run does not empty this list, so the draws of the first run are dropped here.
    s_Draws.clear();
    Run();
    EXPECT_EQ(77, builtins.textures[RenderLoopBuiltins::kTextureSpecCube0].textureID) << "a node without probes takes the defaults";
}

TEST_F(DeferredShadingLoopTest, AnHDRCameraRendersNoFinalPassButItsEventsStillRun)
{
    // A half-float target, as an HDR camera renders into.
    RenderTexture& target = NewTexture<RenderTexture>("HDR");
    target.SetWidth(64);
    target.SetHeight(64);
    target.SetColorFormat(2);
    ASSERT_TRUE(target.Create());
    camera->SetCurrentTargetTexture(&target);
    // The camera is set up again after its target changed; the assertion below makes sure it
    // really counts as HDR before the path runs.
    camera->SetupRenderWithCurrentMatrices(GetSharedShaderPassContext(), 0);
    ASSERT_TRUE(camera->GetTargetIsHDR());
    AddNode(deferred, 2000);
    Run();
    EXPECT_FALSE(GetLastDeferredShadingStats().finalPass);
    // Events 8 and 9 are invoked although nothing is drawn between them, so command buffers
    // attached there still run on an HDR camera.
    EXPECT_EQ(s_Events, (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));
}

TEST_F(DeferredShadingLoopTest, EmptyReceiverBoundsReachTheShadowSetUpUnchanged)
{
    AddNode(deferred, 2000);
    Run();
    // Without a shadow receiver the box stays inside out, with its minimum at plus infinity and
    // its maximum at minus infinity. Moving such a bound by a hundredth would not change it.
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(GetLastDeferredShadingStats().receiverMin.x, inf);
    EXPECT_EQ(GetLastDeferredShadingStats().receiverMax.z, -inf);
}

TEST_F(DeferredShadingLoopTest, ReceiverBoundsAreWidenedByAHundredth)
{
    RenderNode& node = AddNode(deferred, 2000, 5.0f);
    // Bit 8 of the flags marks a shadow receiver; without it the node would not count towards the
    // bounds.
    node.rendererFlags |= 1u << 8;
    Run();
    // The node's box reaches 1 to each side of its centre at z = 5, so the bounds are -1 - 0.01 =
    // -1.01 in x and 5 + 1 + 0.01 = 6.01 in z.
    EXPECT_NEAR(GetLastDeferredShadingStats().receiverMin.x, -1.01f, 1e-5f);
    EXPECT_NEAR(GetLastDeferredShadingStats().receiverMax.z, 6.01f, 1e-5f);
}

// The split alone, over a context's opaque list.
class DeferredSplitTest : public ForwardLoopTest
{
protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        GetGraphicsCaps().hasDeferredRenderLoop = true;
    }
    // The nodes have to be added before this call, as the object list is built from them here.
    // Call it once per test: the member keeps one loop, and that is the one TearDown deletes.
    DeferredRenderLoop& MakeLoop()
    {
        RenderLoopContext& context = MakeContext();
        BuildRenderObjectLists(context, nullptr, 0);
        m_Loop = new DeferredRenderLoop(kMemTempJobAlloc, context);
        m_Loop->objects.assign(context.opaqueObjects.begin(), context.opaqueObjects.end());
        // The split appends the forward objects through this pointer, so it has to be set before
        // the split runs.
        m_Loop->leftovers = &leftovers;
        return *m_Loop;
    }
    void TearDown() override
    {
        delete m_Loop;
        ForwardLoopTest::TearDown();
    }
    int32_t LeftoverNode(size_t i) const { return static_cast<int32_t>(leftovers[i].nodeIndex); }

    DeferredRenderLoop* m_Loop = nullptr;
    dynamic_array<RenderObjectData> leftovers{kMemTempJobAlloc};
};

TEST_F(DeferredSplitTest, FiveExcludedLayersGetStencilBitsForTheFirstFourOnly)
{
    SharedMaterialData* lit = MakeMaterial(MakeShader("Lit", {"DEFERRED"}));
    // There must be an object on each layer: a layer gets into the map when a light excludes it
    // and a deferred object uses it.
    for (int32_t layer = 1; layer <= 5; ++layer)
        AddNode(lit, 2000, 5.0f, layer);
    DeferredRenderLoop& loop = MakeLoop();
    DeferredSplitInput input;
    // Five lights, each leaving out one of the layers.
    dynamic_array<VisibleLight> lights(kMemTempAlloc);
    for (int32_t layer = 1; layer <= 5; ++layer)
    {
        lights.push_back(VisibleLight());
        lights.back().cullingMask = ~(1u << layer);
        lights.back().lightType = kLightDirectional;
    }
    // The five masks join to layers 1 to 5, that is 0x3E.
    input.excludedLayers = GetLightsExcludedLayers(lights);
    SplitDeferredObjects(loop, input);
    EXPECT_TRUE(leftovers.empty());
    EXPECT_EQ(loop.layerStencil.count, 5);
    EXPECT_EQ(loop.layerStencil.stencilBits[1], 3);
    EXPECT_EQ(loop.layerStencil.stencilBits[4], 0);
    EXPECT_EQ(loop.layerStencil.stencilBits[5], -1);
    // The light leaving out layer 5 masks no stencil bit: it lights that
    // layer's objects with every other light.
    const DeferredLightStates states = ChooseDeferredLightStates(lights[4], loop.layerStencil, false);
    // Bit 128 marks pixels drawn by the G-buffer pass and is always tested here. Layer 5 owns no
    // bit, so nothing is added for it, while layer 1 owns bit 3 and adds 8.
    EXPECT_EQ(states.stencil.readMask, 128);
    EXPECT_EQ(ChooseDeferredLightStates(lights[0], loop.layerStencil, false).stencil.readMask, 128 | 8);
}

TEST_F(DeferredSplitTest, WithoutAFifthTargetLightmappedObjectsGoForward)
{
    SharedMaterialData* lit = MakeMaterial(MakeShader("Lit", {"DEFERRED"}));
    // Of these values only 0xFFFF means no lightmap. 0xFFFE is near the end of the range but still
    // counts as lightmapped, so node 2 alone stays deferred.
    const uint16_t lightmaps[] = {0, 0xFFFE, 0xFFFF, 3};
    for (const uint16_t index : lightmaps)
        AddNode(lit, 2000).lightmapIndex = index;
    DeferredRenderLoop& loop = MakeLoop();
    DeferredSplitInput input;
    // The shadow mask is needed as a fifth target and the device has four, so the lightmapped
    // objects have nowhere to write it.
    input.gbuffer4Mode = ChooseGBuffer4Mode(true, 4);
    ASSERT_EQ(input.gbuffer4Mode, kGBuffer4Unavailable);
    SplitDeferredObjects(loop, input);
    std::vector<int32_t> nodes;
    for (size_t i = 0; i < leftovers.size(); ++i)
        nodes.push_back(LeftoverNode(i));
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(ChooseGBuffer4Mode(true, 8), kGBuffer4Used);
    // When no light needs the mask the number of targets does not matter, and lightmapped objects
    // can stay deferred.
    EXPECT_EQ(ChooseGBuffer4Mode(false, 4), kGBuffer4None);
}

TEST(DeferredObjectOrder, StaticBatchesComeFirstThenLightmapsSortWordsAndNearerObjects)
{
    RenderNode nodes[4] = {};
    for (RenderNode& node : nodes)
    {
        // A zeroed node would claim lightmap 0, so both indices are set to the value for none.
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
    }
    // A sub-mesh count other than zero is what makes the order treat the node as statically
    // batched.
    nodes[2].staticBatchSubMeshCount = 1;
    nodes[3].lightmapIndex = 0;
    auto object = [](uint32_t node, uint32_t sortWord, float distance)
    {
        RenderObjectData o = {};
        o.nodeIndex = node;
        o.sortWord = sortWord;
        o.distance = distance;
        return o;
    };
    // Bucketing is off, so the distance counts only as the last key and not ahead of the static
    // batches.
    const DeferredObjectOrder order{nodes, false};
    // The statically batched object first.
    EXPECT_TRUE(CompareDeferredObjects(order, object(2, 9, 0.0f), object(0, 0, 0.0f)));
    // Lightmap 0 before none.
    EXPECT_TRUE(CompareDeferredObjects(order, object(3, 9, 0.0f), object(0, 0, 0.0f)));
    // Then the sort word, then the nearer (larger distance).
    EXPECT_TRUE(CompareDeferredObjects(order, object(0, 1, 0.0f), object(1, 2, 5.0f)));
    EXPECT_TRUE(CompareDeferredObjects(order, object(0, 1, 5.0f), object(1, 1, 1.0f)));
    // Equal objects compare false, as a sort's strict ordering requires.
    EXPECT_FALSE(CompareDeferredObjects(order, object(0, 1, 1.0f), object(1, 1, 1.0f)));
    // The deferred lighting order breaks the tie by the order value.
    nodes[1].orderValue = 3;
    // Node 1 has the order value 3 against 0 and the larger one goes first. The deferred shading
    // order has no such key and would call this pair equal.
    EXPECT_TRUE(ComparePrePassObjects(order, object(1, 1, 1.0f), object(0, 1, 1.0f)));
}

TEST(DeferredLightStatesTest, EachLightGetsItsStencilRasterAndBlendStates)
{
    LayerStencilMap map;
    // Layer 3 gets bit 3 because it is the first layer in the map, not because of its number.
    BuildLayerStencilMap(map, 1u << 3);
    struct Case
    {
        const char* name;
        int32_t type;
        uint8_t near;
        uint8_t far;
        uint32_t mask;
        bool hdr;
        bool quad;
        bool marking;
        int32_t cull;
        uint8_t depthFunc;
        uint8_t readMask;
        float src;
        float dst;
    };
    // A light that cuts the near plane alone gets cull mode 1 and depth function 5, where the
    // others get 2 and 4. One that cuts both planes is drawn as a quad, as a directional light is.
    // The point light between the planes is the one that is marked first, and it then tests the
    // marking bit too: 128 | 16 = 144. HDR changes just the blend factors, from 2 and 0 to 1 and
    // 1.
    const Case cases[] = {
        {"point inside the camera", kLightPoint, 1, 0, 0xFFFFFFFFu, false, false, false, 1, 5, 128, 2.0f, 0.0f},
        {"point between the planes", kLightPoint, 0, 0, 0xFFFFFFFFu, false, false, true, 2, 4, 128 | 16, 2.0f, 0.0f},
        {"spot cutting both planes", kLightSpot, 1, 1, 0xFFFFFFFFu, true, true, false, 2, 4, 128, 1.0f, 1.0f},
        {"directional", kLightDirectional, 0, 0, 0xFFFFFFFFu, true, true, false, 2, 4, 128, 1.0f, 1.0f},
        {"directional leaving out layer 3", kLightDirectional, 0, 0, ~(1u << 3), false, true, false, 2, 4, 128 | 8, 2.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        VisibleLight light;
        light.lightType = c.type;
        light.crossesNearPlane = c.near;
        light.crossesFarPlane = c.far;
        light.cullingMask = c.mask;
        const DeferredLightStates states = ChooseDeferredLightStates(light, map, c.hdr);
        EXPECT_EQ(states.quad, c.quad) << c.name;
        EXPECT_EQ(states.marking, c.marking) << c.name;
        EXPECT_EQ(states.raster.cullMode, c.cull) << c.name;
        EXPECT_EQ(states.depth.depthFunc, c.depthFunc) << c.name;
        // No light writes depth, so the G-buffer's depth is intact for the lights and passes that
        // follow.
        EXPECT_EQ(states.depth.depthWrite, 0) << c.name;
        EXPECT_EQ(states.stencil.readMask, c.readMask) << c.name;
        EXPECT_EQ(states.stencil.stencilFuncFront, 3) << c.name;
        EXPECT_FLOAT_EQ(states.srcBlend, c.src) << c.name;
        EXPECT_FLOAT_EQ(states.dstBlend, c.dst) << c.name;
    }
}

// Checks the states of the pass that marks a light's pixels in the stencil before the light itself
// is drawn. It may touch nothing but the marking bit, because the other bits still carry what the
// G-buffer pass wrote.
TEST(DeferredLightStatesTest, MarkingInvertsBitFourWhereTheVolumeFailsTheDepthTest)
{
    // The first argument has the bits of the excluded layers and the second the stencil reference:
    // 192 is the drawn bit 128 plus the dynamic bit 64.
    const LightStencilMarkingStates plain = ChooseLightStencilMarkingStates(0, 192);
    EXPECT_EQ(plain.stencil.stencilFuncFront, 8);
    EXPECT_EQ(plain.stencil.stencilZFailOpBack, 5);
    // Bit 4 is free for the marking because the G-buffer pass's write mask, 0xCF, leaves it out.
    EXPECT_EQ(plain.stencil.writeMask, 16);
    EXPECT_EQ(plain.stencilRef, 192);
    EXPECT_EQ(plain.blend.renderTargets[0].writeMask, 0);
    EXPECT_EQ(plain.blend.renderTargets[1].writeMask, 15);
    // With an excluded layer the stencil function changes and the layer's bit joins the reference,
    // 192 | 8 = 200, so pixels of that layer are kept out of the marking.
    const LightStencilMarkingStates excluded = ChooseLightStencilMarkingStates(8, 192);
    EXPECT_EQ(excluded.stencil.stencilFuncFront, 6);
    EXPECT_EQ(excluded.stencilRef, 192 | 8);
}

// A shadowed light whose map cannot be made draws without shadows.
void RenderNoMap(RenderLoopContext&, ShadowedLight& entry)
{
    // An empty binding is how the loop sees that there is no map.
    entry.shadowBinding = ShaderTextureBinding();
}

TEST_F(DeferredShadingLoopTest, AShadowedLightWithoutAMapDrawsWithItsShadowKeywordsCleared)
{
    Seam<ForwardShadowServices>::ScopedOverride shadows;
    shadows->renderLightShadowMap = &RenderNoMap;
    quality->GetLevels()[0].shadows = 2;
    VisibleLight light = s_Point;
    light.castsVisibleShadows = 1;
    light.shadowedLightIndex = 0;
    results->visibleLights.push_back(light);
    // The cache must miss, or the light would take a cached map and never reach the failing
    // render.
    shadows->findCachedShadowMap = [](ShadowCache*, const VisibleLight&) -> void* { return nullptr; };
    // Any non-null pointer will do as the job; it makes the light count as shadowed until its map
    // fails.
    shadows->startCasterCulling = [](const VisibleLight&, CullResults&, const Vector3f&, const Vector3f&) -> void* { return &s_Events; };
    // Turned on before the run, as if left from an earlier draw; without it the check for cleared
    // shadow keywords would pass even if nothing were cleared.
    GetSharedShaderPassContext().keywords.Enable(6);
    AddNode(deferred, 2000);
    Run();
    // Emptied before the checks, since a failed ASSERT leaves the test at once.
    results->visibleLights.clear();
    const dynamic_array<DeferredLightRecord>& records = GetLastDeferredLightRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].shadowed);
    EXPECT_FALSE(records[0].shadowKeywords);
}
VisibleReflectionProbe MakeProbe(const Vector3f& centre, float extent, int32_t importance)
{
    VisibleReflectionProbe probe;
    // The extent is half the box's size along each axis.
    probe.bounds = AABB(centre, Vector3f(extent, extent, extent));
    probe.data.importance = importance;
    probe.visible = 1;
    return probe;
}

TEST(DeferredReflectionOrder, LowerImportanceFirstAndOfEqualImportanceTheLargerFirst)
{
    const VisibleReflectionProbe small = MakeProbe(Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 1);
    const VisibleReflectionProbe large = MakeProbe(Vector3f(0.0f, 0.0f, 0.0f), 3.0f, 1);
    const VisibleReflectionProbe important = MakeProbe(Vector3f(0.0f, 0.0f, 0.0f), 9.0f, 2);
    EXPECT_TRUE(CompareReflectionProbes(&large, &small));
    EXPECT_FALSE(CompareReflectionProbes(&small, &large));
    // Importance comes before size: the important probe is by far the largest and still sorts
    // after the small one.
    EXPECT_TRUE(CompareReflectionProbes(&small, &important));
    // A probe does not come before itself, which the sort relies on.
    EXPECT_FALSE(CompareReflectionProbes(&small, &small));
}

TEST(DeferredReflectionOrder, AProbeAroundTheWholeDepthRangeIsAFullScreenQuad)
{
    const Vector3f eye(0.0f, 0.0f, 0.0f);
    const Vector3f forward(0.0f, 0.0f, 1.0f);
    const ReflectionProbeDraw around =
        ChooseReflectionProbeDraw(MakeProbe(Vector3f(0.0f, 0.0f, 5.0f), 100.0f, 1), eye, forward, 0.3f, 50.0f);
    // The box spans z from -95 to 105 and so holds the whole range from 0.3 to 50; there is no
    // face of it to draw in view.
    EXPECT_TRUE(around.quad);
    const ReflectionProbeDraw ahead = ChooseReflectionProbeDraw(MakeProbe(Vector3f(0.0f, 0.0f, 20.0f), 1.0f, 1), eye, forward, 0.3f, 50.0f);
    // This box spans 19 to 21, well between the planes, so it is drawn as a box and cuts neither
    // of them.
    EXPECT_FALSE(ahead.quad);
    EXPECT_FALSE(ahead.cutsNear);
    EXPECT_FALSE(ahead.cutsFar);
    const ReflectionProbeDraw inside = ChooseReflectionProbeDraw(MakeProbe(Vector3f(0.0f, 0.0f, 1.0f), 2.0f, 1), eye, forward, 0.3f, 50.0f);
    // From -1 to 3 the box holds the near plane at 0.3 but ends long before the far one, and a
    // quad needs both.
    EXPECT_TRUE(inside.cutsNear);
    EXPECT_FALSE(inside.quad);
    // The box spans its extents and blend distance on each side.
    const Vector3f corner = ahead.model.MultiplyPoint3(Vector3f(0.5f, 0.5f, 0.5f));
    // The model matrix scales a unit cube, whose corner lies at 0.5. With an extent of 1 and no
    // blend distance the far corner is at 20 + 1 = 21.
    EXPECT_FLOAT_EQ(corner.z, 21.0f);
}

// The base fixture with the built-in reflections switched on, so the path runs its reflection
// stage and events 21 and 22 appear between 5 and 6.
class DeferredReflectionsTest : public DeferredShadingLoopTest
{
protected:
    void SetUp() override
    {
        DeferredShadingLoopTest::SetUp();
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).mode = BuiltinShaderSettings::kModeBuiltin;
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).shader =
            PPtr<Shader>(MakeShader("Hidden/Internal-DeferredReflections", {nullptr, nullptr}));
    }
};

TEST_F(DeferredReflectionsTest, WithoutADefaultReflectionNoSkyQuadIsDrawnAndProbesDrawLargerFirst)
{
    // The smaller probe is pushed first, so the expected order can come from the sort alone and
    // not from the order of the list.
    results->visibleReflectionProbes.push_back(MakeProbe(Vector3f(0.0f, 0.0f, 5.0f), 1.0f, 1));
    results->visibleReflectionProbes.push_back(MakeProbe(Vector3f(0.0f, 0.0f, 5.0f), 2.0f, 1));
    AddNode(deferred, 2000);
    Run();
    const DeferredReflectionStats& stats = GetLastDeferredReflectionStats();
    EXPECT_FALSE(stats.skyQuad);
    ASSERT_EQ(stats.probes.size(), 2u);
    EXPECT_EQ(stats.probes[0], &results->visibleReflectionProbes[1]);
    EXPECT_EQ(stats.probes[1], &results->visibleReflectionProbes[0]);
    EXPECT_TRUE(stats.composed);
    EXPECT_EQ(s_Events, (std::vector<int32_t>{4, 5, 21, 22, 6, 7, 8, 9}));
    ASSERT_NE(m_Stack.builtinTemps[kBuiltinTempDeferredReflections], nullptr);
    EXPECT_STREQ(m_Stack.builtinTemps[kBuiltinTempDeferredReflections]->GetName(), "Deferred Reflections");
}

TEST_F(DeferredReflectionsTest, WithoutAReflectionBufferNothingOfThePassHappens)
{
    AddNode(deferred, 2000);
    RenderLoopContext& context = MakeContext();
    DeferredRenderLoop loop(kMemTempJobAlloc, context);
    // Without a published stack no temporary texture can be had, which is how the missing buffer
    // is brought about.
    GetRenderManager().SetCurrentCameraAndStack(camera, nullptr);
    // Starts as a non-null pointer that must not be followed, to prove that the call sets it to
    // null itself.
    RenderTexture* buffer = reinterpret_cast<RenderTexture*>(&loop);
    RenderDeferredReflections(loop, *results, nullptr, buffer);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_TRUE(s_Events.empty());
    // A null buffer must be accepted here and simply draw nothing, as the caller passes on
    // whatever the first stage answered.
    ComposeDeferredReflections(loop, buffer, nullptr, nullptr);
    EXPECT_FALSE(GetLastDeferredReflectionStats().composed);
    // Puts back the state that SetUp left, so teardown starts from the usual one.
    GetRenderManager().SetCurrentCameraAndStack(camera, &m_Stack);
}
// The deferred lighting path on the same fixture: objects with base and
// final passes, the legacy material's two passes.
class DeferredLightingLoopTest : public DeferredShadingLoopTest
{
protected:
    void SetUp() override
    {
        DeferredShadingLoopTest::SetUp();
        results->parameters.renderingPath = kRenderingPathDeferredLighting;
        graphics->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).shader =
            PPtr<Shader>(MakeShader("Hidden/Internal-PrePassLighting", {nullptr, nullptr}));
        // The path draws an object twice, first with its base pass and later with its final pass,
        // so the shader needs both. The inherited forwardOnly material has neither.
        prePass = MakeMaterial(MakeShader("PrePass", {"PREPASSBASE", "PREPASSFINAL", "FORWARDBASE"}));
    }
    // Prepares the context as Run does but enters the deferred lighting path; the leftovers are
    // emptied for the same reason.
    DeferredLoopResult RunLighting()
    {
        RenderLoopContext& context = MakeContext();
        CopyCullingCameraData(*camera, context.cameraData);
        BuildRenderObjectLists(context, nullptr, 0);
        leftovers.clear();
        return RenderDeferredLighting(context, context.opaqueObjects, leftovers, *results);
    }
    void AddPointLight()
    {
        VisibleLight light = s_Point;
        light.lightType = kLightPoint;
        // A light that cuts the near plane is drawn without the marking pass, which keeps the
        // light stage to its simplest form.
        light.crossesNearPlane = 1;
        light.cullingMask = 0xFFFFFFFFu;
        results->visibleLights.push_back(light);
    }

    SharedMaterialData* prePass = nullptr;
};

TEST_F(DeferredLightingLoopTest, WithoutVisibleLightsTheFinalPassReadsTheFallbackLightBuffer)
{
    AddNode(prePass, 2000);
    const DeferredLoopResult result = RunLighting();
    const DeferredLightingStats& stats = GetLastDeferredLightingStats();
    ASSERT_NE(stats.normalsSpec, nullptr);
    // The depth belongs to the normals texture that the base pass filled, so the two are the same
    // here.
    EXPECT_EQ(result.depthHolder, stats.normalsSpec);
    EXPECT_STREQ(stats.normalsSpec->GetName(), "Deferred NormalsSpec");
    // The final pass reads a light buffer even when no light was drawn, so a small texture 16 wide
    // takes its place.
    EXPECT_TRUE(stats.fallbackLightBuffer);
    ASSERT_NE(stats.lightBuffer, nullptr);
    EXPECT_STREQ(stats.lightBuffer->GetName(), "Fake Light Buffer");
    EXPECT_EQ(stats.lightBuffer->GetDataWidth(), 16);
    EXPECT_EQ(stats.baseDraws, 1);
    EXPECT_EQ(stats.finalDraws, 1);
    EXPECT_EQ(s_Events, (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));
}

TEST_F(DeferredLightingLoopTest, ALightDrawsIntoTheLightBuffer)
{
    AddPointLight();
    AddNode(prePass, 2000);
    RunLighting();
    // The statistics and records outlive the call, so the lights can go before the checks that may
    // leave the test early.
    results->visibleLights.clear();
    const DeferredLightingStats& stats = GetLastDeferredLightingStats();
    EXPECT_FALSE(stats.fallbackLightBuffer);
    ASSERT_NE(stats.lightBuffer, nullptr);
    EXPECT_STREQ(stats.lightBuffer->GetName(), "Light Buffer");
    EXPECT_EQ(GetLastDeferredLightRecords().size(), 1u);
}

// Unlike deferred shading, which draws nothing without its material, this path goes on: the
// visible light is dropped, the fallback buffer is used and both objects still get their final
// pass.
TEST_F(DeferredLightingLoopTest, WithoutTheLegacyMaterialObjectsAreUnlitButDrawnByTheFinalPass)
{
    graphics->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).shader = PPtr<Shader>();
    AddPointLight();
    AddNode(prePass, 2000);
    AddNode(prePass, 2000);
    RunLighting();
    results->visibleLights.clear();
    EXPECT_TRUE(GetLastDeferredLightRecords().empty());
    EXPECT_EQ(GetLastDeferredLightingStats().finalDraws, 2);
    EXPECT_TRUE(GetLastDeferredLightingStats().fallbackLightBuffer);
}

TEST_F(DeferredLightingLoopTest, ObjectsWithoutASubshaderForThePathAreLeftToTheForwardLoop)
{
    AddNode(prePass, 2000);
    AddNode(forwardOnly, 2000);
    RunLighting();
    // Node 1 has no pass for this path, so it is handed back and counted in neither the base nor
    // the final draws.
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].nodeIndex, 1u);
    EXPECT_EQ(GetLastDeferredLightingStats().baseDraws, 1);
    EXPECT_EQ(GetLastDeferredLightingStats().finalDraws, 1);
}
TEST_F(DeferredLightingLoopTest, OnOpenGLES2TheBasePassDepthBecomesTheSeparateDepthHolder)
{
    AddNode(prePass, 2000);
    // The renderer is switched just for the run and set back at once, so that teardown meets the
    // device as usual.
    m_Device.SetRenderer(kGfxRendererOpenGLES20);
    const DeferredLoopResult result = RunLighting();
    m_Device.SetRenderer(kGfxRendererNull);
    ASSERT_NE(result.depthHolder, nullptr);
    // Here the depth lies in a texture of its own and not with the normals, and the flag tells the
    // caller so.
    EXPECT_TRUE(result.separateDepthHolder);
    EXPECT_STREQ(static_cast<RenderTexture*>(result.depthHolder)->GetName(), "Deferred BasePassDepth");
    EXPECT_EQ(static_cast<RenderTexture*>(result.depthHolder), m_Stack.builtinTemps[kBuiltinTempDeferredBasePassDepth]);
}
} // namespace
