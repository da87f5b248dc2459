#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightCulling.h"
#include "Runtime/Camera/Light/Tests/LightServicesSnapshot.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"

using namespace ForwardLoopTesting;

namespace
{
// Counts the recorded steps that begin with the prefix. Searching backwards from position 0 can
// match at the start alone, so "add light" counts a step such as "add light 1" but not one with
// the words further in.
int CountSteps(const std::string& prefix)
{
    int count = 0;
    for (const std::string& step : s_Steps)
        count += step.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

TEST_F(ForwardLoopTest, EqualKeysDrawWithoutReapplyingThePass)
{
    // Both nodes share one material, so their pass state keys compare equal and the second can
    // join the first one's batch.
    SharedMaterialData* material = MakeMaterial(MakeShader("Base", {"FORWARDBASE"}));
    AddNode(material, 2000, 5.0f);
    AddNode(material, 2000, 6.0f);
    // Drops the calls made during set-up, so the count below covers this run alone.
    m_Device.ClearLog();
    RunForward(true);
    EXPECT_EQ(2u, s_Draws.size());
    // One pass applied, both draws in its batch.
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpCountSetPassCall)) << m_Device.GetLogText().c_str();
}

TEST_F(ForwardLoopTest, EveryAdditiveEntryReappliesItsPassPerLight)
{
    s_TwoPointLights = true;
    SharedMaterialData* material = MakeMaterial(MakeShader("Lit", {"FORWARDBASE", "FORWARDADD"}));
    AddNode(material, 2000, 5.0f, 1);
    AddNode(material, 2000, 6.0f, 1);
    m_Device.ClearLog();
    RunForward(true);
    // Two objects with two point lights each give 2 x 2 = 4 additive steps.
    EXPECT_EQ(4, CountSteps("add light"));
    // The two base draws share a pass; the four light draws apply their own.
    EXPECT_EQ(5, m_Device.CountCalls(kGfxOpCountSetPassCall));
    // Two base draws and four light draws. Sharing a pass saves an apply but not a draw.
    EXPECT_EQ(6u, s_Draws.size());
}

// Each object's reflection-probe pair, as the blending gives it, is written
// to the probe built-ins when it differs from the last object's; an object
// that uses no probes takes the scene's defaults.
void NodeProbeData(const float defaults[kObjectReflectionProbeValueCount], const VisibleReflectionProbe*, size_t, const PerObjectProbeData&,
                   const RenderNode&, uint32_t nodeIndex, float out[kObjectReflectionProbeValueCount])
{
    std::copy(defaults, defaults + kObjectReflectionProbeValueCount, out);
    // Gives each node its own texture id, 40 plus its index, so the value left on the device tells
    // which node wrote last: node 1 leaves 41.
    out[6] = 40.0f + static_cast<float>(nodeIndex);
    out[kObjectReflectionProbeValueCount - 1] = 0.5f;
}

TEST_F(ForwardLoopTest, EachObjectsReflectionProbePairIsWrittenWhenItChanges)
{
    Seam<ObjectReflectionProbeServices>::ScopedOverride probes;
    probes->computeRendererReflectionData = &NodeProbeData;
    SharedMaterialData* material = MakeMaterial(MakeShader("Base", {"FORWARDBASE"}));
    // Bit 13 makes a node use reflection probes. The node added further down leaves it clear and
    // so gets the defaults.
    AddNode(material, 2000, 5.0f).rendererFlags |= 1u << 13;
    AddNode(material, 2000, 6.0f).rendererFlags |= 1u << 13;
    RunForward(true);
    EXPECT_EQ(2u, s_Draws.size());
    // Held by reference, so the check after the second run reads the values that run wrote.
    const BuiltinShaderValues& builtins = m_Device.GetBuiltinShaderValues();
    EXPECT_EQ(41, builtins.textures[RenderLoopBuiltins::kTextureSpecCube0].textureID) << "the farther node's pair was written last";
    EXPECT_EQ(0.5f, builtins.vectors[RenderLoopBuiltins::kVectorSpecCube0HDR + 2].w) << "the blend factor in BoxMin0.w";

    // Index 6 is the slot NodeProbeData overwrites with the texture id. A value of 77 there cannot
    // be confused with 40, 41 or 42, which the three nodes would produce.
    scene->reflectionProbes.defaultReflection[6] = 77.0f;
    // At distance 7 this is the farthest opaque node, so it is drawn last and its values are the
    // ones left to check.
    AddNode(material, 2000, 7.0f);
    RunForward(true);
    EXPECT_EQ(77, builtins.textures[RenderLoopBuiltins::kTextureSpecCube0].textureID) << "a node without probes takes the defaults";
}

TEST_F(ForwardLoopTest, ProjectorsRunAtTheirQueuePlace)
{
    struct Case
    {
        bool opaque;
        std::vector<int32_t> projectors;
        const char* steps;
    };
    // A projector runs before objects of its own queue: 2000 comes ahead of both draws at 2000,
    // and 2100 after them. The ends differ: the opaque range includes 2500 and leaves out 2501,
    // while the transparent range includes 4999 and leaves out 5000.
    const Case cases[] = {
        {true, {2000, 2100, 2500, 2501}, "projector 2000\ndraw 0\ndraw 1\nprojector 2100\nprojector 2500\n"},
        {false, {3000, 4999, 5000}, "projector 3000\ndraw 0\ndraw 1\nprojector 4999\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.opaque);
        SharedMaterialData* material = MakeMaterial(MakeShader("Base", {"FORWARDBASE"}));
        const int32_t queue = c.opaque ? 2000 : 3000;
        AddNode(material, queue, 5.0f);
        // Opaque objects are drawn near to far and transparent ones far to near. Placing the
        // second node at 6 or at 4 makes both cases draw node 0 first.
        AddNode(material, queue, c.opaque ? 6.0f : 4.0f);
        for (int32_t projector : c.projectors)
            AddProjector(projector);
        s_Steps.clear();
        RunForward(c.opaque);
        EXPECT_EQ(c.steps, Join(s_Steps));
        // The context holds a pointer to the nodes, so it is released before the node list is
        // emptied.
        ReleaseRenderLoopContext(loop);
        scene->nodeQueue.GetNodes().clear();
        // This count is kept beside the node list, so it is reset by hand to give the next case an
        // empty queue.
        scene->nodeQueue.extraCount = 0;
    }
}

TEST_F(ForwardLoopTest, PointLightAdditivePassIsScissoredAndTheScissorComesBack)
{
    Seam<ForwardLightServices>::ScopedOverride forwardLightServicesSeam;
    forwardLightServicesSeam->setLightScissorRect = &TestScissorRect;
    SharedMaterialData* material = MakeMaterial(MakeShader("Lit", {"FORWARDBASE", "FORWARDADD"}));
    AddNode(material, 2000, 5.0f, 1);
    // Sets the scissor state the loop finds and has to bring back: off.
    m_Device.SetAnswer(kGfxOpIsScissorEnabled, false);
    m_Device.ClearLog();
    RunForward(true);
    std::vector<std::string> scissor;
    const std::string log = m_Device.GetLogText().c_str();
    size_t start = 0;
    // Splits the log into lines, strips the indentation and keeps those that mention the scissor,
    // so the checks below can compare call order whatever else was recorded between them.
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        // The last line may have no line break; it then ends with the log.
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(start, end - start);
        line.erase(0, line.find_first_not_of(' '));
        if (line.find("Scissor") != std::string::npos)
            scissor.push_back(line);
        start = end + 1;
    }
    // ASSERT, because the checks below index all five entries.
    ASSERT_EQ(5u, scissor.size()) << Join(scissor);
    // The current state and rectangle are read before the light's rectangle replaces them; asked
    // later, the device would give the light's values. A find result of 0 means the line starts
    // with the call's name.
    EXPECT_EQ(0u, scissor[0].find("IsScissorEnabled"));
    EXPECT_EQ(0u, scissor[1].find("GetScissorRect"));
    EXPECT_EQ(0u, scissor[2].find("SetScissorRect"));
    EXPECT_NE(std::string::npos, scissor[2].find("10"));
    EXPECT_EQ(0u, scissor[3].find("DisableScissor"));
    // The state read at the start was off, so bringing it back ends in a disable and not in
    // another SetScissorRect.
    EXPECT_EQ(0u, scissor[4].find("DisableScissor"));
}

// Blocks with one per-pixel and one vertex light; each case changes one value
// the light set-up writes from.
TEST(ForwardLightsBlockEqual, EveryValueTheLightsAreSetFromCounts)
{
    // One light each for the main, per-pixel and vertex roles. Their contents stay at the defaults
    // because the cases tell lights apart by address.
    VisibleLight lights[3];
    struct Block
    {
        // The comparison takes just the header and reaches the light pointers and occlusions in
        // the memory behind it, with the per-pixel light ahead of the vertex light. Padding
        // between the members would shift what it reads, which the assertion below rules out.
        ObjectLightsBlock header;
        const VisibleLight* pointers[2];
        float occlusions[2];
    };
    static_assert(sizeof(ObjectLightsBlock) + sizeof(const VisibleLight*) * 2 + sizeof(float) * 2 == sizeof(Block), "packed as the loop packs");
    // Each call builds a fresh block with the same values, so a case's two blocks differ by its
    // change and nothing else.
    auto make = [&lights]()
    {
        Block block{};
        block.header.mainLight = &lights[0];
        block.header.mainLightOcclusion = 1.0f;
        block.header.addLightCount = 1;
        block.header.vertexLightCount = 1;
        block.header.addLightFade = 0.5f;
        block.header.vertexLightFade = 0.25f;
        block.pointers[0] = &lights[1];
        block.pointers[1] = &lights[2];
        block.occlusions[0] = 1.0f;
        block.occlusions[1] = 0.75f;
        return block;
    };
    struct Case
    {
        const char* name;
        // A plain function pointer cannot carry captures, so the lights array is passed in for the
        // case that swaps a pointer.
        void (*change)(Block&, VisibleLight*);
        bool equal;
    };
    // Fades are compared with a tolerance: 0.5 plus 5e-7 still counts as equal, while 0.5 against
    // 0.6 does not. The harmonics case is equal because they are not part of this comparison.
    const Case cases[] = {
        {"nothing", [](Block&, VisibleLight*) {}, true},
        {"the harmonics (set apart)", [](Block& b, VisibleLight*) { b.header.sh[0].x = 1.0f; }, true},
        {"a fade within 1e-6", [](Block& b, VisibleLight*) { b.header.addLightFade += 5e-7f; }, true},
        {"no main light", [](Block& b, VisibleLight*) { b.header.mainLight = nullptr; }, false},
        {"the main light's occlusion", [](Block& b, VisibleLight*) { b.header.mainLightOcclusion = 0.5f; }, false},
        {"the per-pixel fade", [](Block& b, VisibleLight*) { b.header.addLightFade = 0.6f; }, false},
        {"the vertex fade", [](Block& b, VisibleLight*) { b.header.vertexLightFade = 0.3f; }, false},
        {"a vertex light's occlusion", [](Block& b, VisibleLight*) { b.occlusions[1] = 0.5f; }, false},
        {"a per-pixel light", [](Block& b, VisibleLight* l) { b.pointers[0] = &l[0]; }, false},
        {"the vertex count", [](Block& b, VisibleLight*) { b.header.vertexLightCount = 0; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Block a = make();
        Block b = make();
        c.change(b, lights);
        EXPECT_EQ(c.equal, ForwardLightsBlockEqual(a.header, b.header));
    }
}

// A directional and a point light made as components, culled into the scene
// as a camera's cull keeps them, with the loop's own light functions.
class ForwardRealLightsTest : public ForwardLoopTest
{
    // A member, so that the override lasts as long as the fixture and the tests need no set-up of
    // their own.
    Seam<ForwardLightServices>::ScopedOverride m_ForwardLightServicesSeam;

protected:
    struct DrawValues
    {
        Vector4f lightColor;
        Vector4f lightPosition;
    };
    // Static because the draw callbacks are plain functions without access to the fixture. SetUp
    // empties it, so one test's draws do not reach the next.
    inline static std::vector<DrawValues> s_DrawValues;

    // Copies the light values during the draw. Read after the loop, the device would show those of
    // the last pass alone.
    static void CaptureDraw(const RenderNodeQueue&, uint32_t, uint32_t, int32_t)
    {
        const BuiltinShaderValues& builtins = GetGfxDevice().GetBuiltinShaderValues();
        s_DrawValues.push_back({builtins.vectors[RenderLoopBuiltins::kVectorLightColor0], builtins.vectors[LightBuiltins::kVectorWorldSpaceLightPos0]});
    }
    // Nodes with equal state can arrive as one batch. Recording each draw separately gives the
    // same list whether or not the loop batched them.
    static void CaptureMultiDraw(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
    {
        for (uint32_t i = 0; i < batch.drawCount; ++i)
            CaptureDraw(queue, batch.draws[i].nodeIndex, channelMask, 0);
    }

    void SetUp() override
    {
        // Registered before the camera's objects exist, which a new type
        // registry would no longer know.
        EnsureForwardLoopClassesForTests();
        // A function-local static runs its initialiser once per process, so later tests do not
        // rebuild the type registry.
        static const bool registered = []
        {
            VELTO_ENSURE_CLASS_FOR_TESTS(Light, "Core");
            InitializeTypeRegistry();
            GetMessageHandler().Initialize();
            return true;
        }();
        (void)registered;
        ForwardLoopTest::SetUp();
        // Saved before the light class and its manager start up, so that TearDown can put back
        // what was there before them.
        m_SavedLightServices.Take();
        Light::InitializeClass();
        LightManager::Initialize();
        // Default-made services take the place of the test functions, so the loop runs with its
        // own light code.
        m_ForwardLightServicesSeam.Install(ForwardLightServices());
        s_DrawValues.clear();
    }
    // Goes in the reverse order of use: records let go of the light data, then the light objects
    // are destroyed while their manager is still running, then the manager and class shut down,
    // and the base fixture comes last.
    void TearDown() override
    {
        for (VisibleLight& light : scene->visibleLights)
        {
            // Each record in the scene owns one reference on its light data. A test that adds a
            // record must therefore take one first.
            light.lightData->Release();
            light.lightData = nullptr;
        }
        scene->visibleLights.clear();
        for (GameObject* gameObject : m_LightObjects)
            DestroyObjectChecked(gameObject);
        LightManager::Cleanup();
        Light::CleanupClass();
        m_SavedLightServices.Restore();
        ForwardLoopTest::TearDown();
    }

    Light& MakeTypedLight(int32_t type, const Vector3f& position, const ColorRGBAf& color)
    {
        GameObject& gameObject = MakeTestGameObject("Light", true);
        m_LightObjects.push_back(&gameObject);
        Light& light = *static_cast<Light*>(AddComponentInternal(gameObject, TypeOf<Light>(), nullptr, nullptr));
        gameObject.GetTransform().SetPosition(position);
        // The position was set after the light component was added, so the light is brought up to
        // date with its transform here.
        light.EnsureTransformUpToDate();
        light.SetType(type);
        light.SetRange(5.0f);
        light.SetColor(color);
        return light;
    }

private:
    std::vector<GameObject*> m_LightObjects;
    LightServicesSnapshot m_SavedLightServices;
};

TEST_F(ForwardRealLightsTest, BaseAndAdditivePassesDrawWithTheLightModulesValues)
{
    // The height of 10 should have no effect: a directional light is given to the shader by its
    // direction, so the position must not show up in the captured values.
    Light& sun = MakeTypedLight(kLightDirectional, Vector3f(0.0f, 10.0f, 0.0f), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    Light& lamp = MakeTypedLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f), ColorRGBAf(0.2f, 0.4f, 0.8f, 1.0f));
    VisibleLight sunRecord;
    FillDirectionalLightRecord(*sun.GetSharedRenderData(), sunRecord);
    VisibleLight lampRecord;
    // Matches the release in TearDown, since this record is filled by hand.
    lamp.GetSharedRenderData()->AddRef();
    lampRecord.lightData = lamp.GetSharedRenderData();
    lampRecord.lightType = kLightPoint;
    lampRecord.visible = 1;
    lampRecord.cullingMask = 0xFFFFFFFFu;
    lampRecord.position = Vector3f(1.0f, 2.0f, 3.0f);
    lampRecord.range = 5.0f;
    lampRecord.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    // The order matters: the object light entries below refer to these records by index, 0 for the
    // sun and 1 for the lamp.
    scene->visibleLights.push_back(sunRecord);
    scene->visibleLights.push_back(lampRecord);
    scene->lightsBlock.hasMainLight = 1;
    scene->lightsBlock.directionalCount = 1;
    scene->lightsBlock.pointCount = 1;
    scene->objectLights.entries.push_back({0, 100.0f});
    scene->objectLights.entries.push_back({1, 0.5f});
    // The offsets bound each node's range of entries: 0 and 2 give node 0 the entries 0 and 1, so
    // it is lit by both lights.
    scene->objectLights.offsets.push_back(0);
    scene->objectLights.offsets.push_back(2);

    SharedMaterialData* material = MakeMaterial(MakeShader("Lit", {"FORWARDBASE", "FORWARDADD"}));
    RenderNode& node = AddNode(material, 2000, 5.0f);
    // Both callbacks are replaced, so the values are captured whether the loop issues single draws
    // or batches.
    node.drawCallback = &CaptureDraw;
    node.multiDrawCallback = &CaptureMultiDraw;
    RunForward(true);

    ASSERT_EQ(2u, s_Passes.size());
    ASSERT_EQ(2u, s_DrawValues.size());
    // The expected colours come from the lights' render data and not from the colours given above,
    // so the test holds whatever conversion the light applies to them.
    const ColorRGBAf& sunColor = sun.GetRenderData().shaderData.color;
    const ColorRGBAf& lampColor = lamp.GetRenderData().shaderData.color;
    // Makes sure the two reds differ; otherwise a pass using the wrong light's colour could go
    // unnoticed.
    ASSERT_GT(sunColor.r, lampColor.r);
    // The base pass: the main light's colour and its direction (the light
    // shines along +z untouched, so the shaders see -z).
    EXPECT_EQ(Vector4f(sunColor.r, sunColor.g, sunColor.b, sunColor.a), s_DrawValues[0].lightColor);
    // A w of 0 marks a direction. In the additive pass w is 1 and xyz is the lamp's position, (1,
    // 2, 3).
    EXPECT_EQ(Vector4f(0.0f, 0.0f, -1.0f, 0.0f), s_DrawValues[0].lightPosition);
    // The additive pass: the point light's colour and position.
    EXPECT_EQ(Vector4f(lampColor.r, lampColor.g, lampColor.b, lampColor.a), s_DrawValues[1].lightColor);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), s_DrawValues[1].lightPosition);
}
} // namespace
