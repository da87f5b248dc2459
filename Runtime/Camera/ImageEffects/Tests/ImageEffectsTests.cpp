/*
 * Drives the image-effect chains on a recording device and checks which textures an effect is
 * handed, how many copies are drawn and how many temporaries the pool creates. Most tests go
 * through Run, which gives a list of fake effects to ImageFilters::DoRender; their callback
 * appends to one shared call list that the test then reads. Since that list and both counters keep
 * growing within a test, expectations rest on a cleared list, a difference or a known running
 * total. Reuse shows in the created count: a temporary not given back would make an equal second
 * run raise it. The last two tests enter through the camera stack instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/ImageEffects/ImageEffects.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
void EnsureImageEffectClassesForTests()
{
    // The initialiser of a function-local static runs once per process, so every SetUp can call
    // this without registering the classes again.
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        // Follows the three registrations so that the registry is initialised with them present.
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// What one effect was handed.
struct EffectCall
{
    // Index of the effect in the list that Effects built, recovered from its token's address.
    int effect;
    RenderTexture* source;
    RenderTexture* destination;
    // Name and descriptor are copied during the callback: the destination may be a pooled
    // temporary that has been given back, and perhaps taken again, by the time the test looks. For
    // a null destination both keep their defaults.
    std::string destinationName;
    RenderTextureDesc destinationDesc;
};
// Shared by all tests and appended to by RecordEffect. SetUp empties it; a test that runs several
// chains must clear it or count on, so that the second run's first call is at index 1.
std::vector<EffectCall> s_Calls;

// The stand-in components are the addresses of these tokens.
int s_Tokens[4];

// The component is no real Object, only an address, and must not be dereferenced. The callback
// draws nothing, so whatever CopyCount reports comes from the chain's own copies.
void RecordEffect(Object* component, RenderTexture* source, RenderTexture* destination)
{
    EffectCall call;
    // Pointer difference in units of int: the address of s_Tokens[2] gives 2.
    call.effect = static_cast<int>(reinterpret_cast<int*>(component) - s_Tokens);
    call.source = source;
    call.destination = destination;
    // Null stands for the back buffer, which has no name or descriptor to read here.
    if (destination != nullptr)
    {
        call.destinationName = destination->GetName();
        call.destinationDesc = destination->GetDescriptor();
    }
    s_Calls.push_back(call);
}

// Cameras, the render buffer pool and "Hidden/BlitCopy" built on the
// recording device, with a dynamic VBO that keeps what the copies draw.
class ImageEffectsTest : public CameraTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;

protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        EnsureGraphicsSettingsClassForTests();
        EnsureImageEffectClassesForTests();
        ShaderRegistriesTest::ResetShaderRegistries();
        GetGraphicsCaps().shaderCaps |= (1u << 10) | (1u << 13);
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        DeclareFullScreenQuadFormat();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // Taken before InstallGpuProgramDeviceServices below; TearDown restores this snapshot once
        // the device is no longer set.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        CreateGlobalShaderPassContext();
        m_Graphics = CreateObjectFromCode<GraphicsSettings>();
        m_Quality = CreateObjectFromCode<QualitySettings>();
        m_Quality->Reset();
        // Must exist before ListShader, which writes the shader's name into it.
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        ListShader("Hidden/BlitCopy");
        CreateRenderBufferManager();
        // The list is a global, so calls of an earlier test would otherwise still be in it.
        s_Calls.clear();
    }
    void TearDown() override
    {
        // The manager may still point at a camera and a stack state local to the test, so it lets
        // go of them before anything is destroyed.
        GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
        SetActiveColorSpace(kGammaColorSpace);
        DestroyRenderBufferManager();
        // The copy material is fetched while the cache still knows it and queued for deletion.
        // Clearing the cache first would lose the pointer to it.
        if (Material* material = GetBlitMaterial(kBlitMaterialCopy))
            m_Objects.push_back(material);
        ClearBlitMaterialCache();
        RenderTexture::ResetActiveToBackBuffer();
        // Newest first: the blit material queued just above goes before the shader it uses, which
        // ListShader queued during SetUp.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            Object::DeleteInstance(*it);
        m_Objects.clear();
        Object::DeleteInstance(m_Mapper);
        Object::DeleteInstance(m_Quality);
        Object::DeleteInstance(m_Graphics);
        Material::CleanupClass();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        DestroyGlobalShaderPassContext();
        // The recording device stays set until the objects and the shader classes' data above are
        // gone.
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        CameraTest::TearDown();
    }

    // Builds a shader of one pass with one texture property, _MainTex, and lists it under the name
    // so that a lookup by name can find it. The shader goes into m_Objects, which TearDown
    // deletes.
    void ListShader(const char* name)
    {
        std::vector<SerializedPass> passes{MakePass("P0", nullptr)};
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader(passes)});
        parsed.m_Props.push_back(SerializedProperty());
        parsed.m_Props.back().m_Name = "_MainTex";
        parsed.m_Props.back().m_Type = kSerializedPropertyTexture;
        parsed.m_Props.back().m_DefTexture.m_DefaultName = "white";
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Objects.push_back(shader);
        BuildShaderFromParsedForm(shader, parsed);
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        // The entry above was written straight into the object-to-name map, so the index for the
        // opposite direction has to be rebuilt.
        m_Mapper->GetShaders().RebuildNameIndex();
    }
    // Changes the active tier only. Call it before asking for a camera target format or setting up
    // a camera's stack, since the HDR choice is to count there.
    void SetTierHDR(bool hdr)
    {
        // Valid indexes run from 0 to kTierCount - 1; an active tier outside that range falls to
        // the nearer end instead of indexing past the settings.
        const int tier = std::clamp(GetGraphicsCaps().activeTier, 0, GraphicsSettings::kTierCount - 1);
        m_Graphics->GetTierSettingsAt(tier).useHDR = hdr;
        m_Graphics->GetTierSettingsAt(tier).hdrMode = 1;
    }
    RenderTexture& NewTarget(int width, int height, int colorFormat = 0)
    {
        RenderTexture& texture = NewTexture<RenderTexture>("Target");
        texture.SetWidth(width);
        texture.SetHeight(height);
        texture.SetColorFormat(colorFormat);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a reference.
        EXPECT_TRUE(texture.Create());
        return texture;
    }
    // Effects 0.. of the kinds; `toLDR` marks which transform to LDR.
    dynamic_array<ImageFilter> Effects(const std::vector<int32_t>& kinds, const std::vector<bool>& toLDR = {})
    {
        // An effect's token comes from s_Tokens, which has four entries, so kinds may hold at most
        // four.
        dynamic_array<ImageFilter> list(kMemTempAlloc);
        for (size_t i = 0; i < kinds.size(); ++i)
        {
            ImageFilter filter;
            filter.component = reinterpret_cast<Object*>(&s_Tokens[i]);
            filter.callback = &RecordEffect;
            filter.kind = kinds[i];
            // toLDR may be shorter than kinds: effects past its end do not transform, so leaving
            // it out marks none.
            filter.transformsToLDR = i < toLDR.size() && toLDR[i];
            list.push_back(filter);
        }
        return list;
    }
    // Calls the chain directly, without choosing source and destination from a camera stack.
    // Passing the same texture twice asks for an in-place run, and null stands for the back
    // buffer.
    void Run(RenderTexture* source, RenderTexture* destination, const dynamic_array<ImageFilter>& list)
    {
        ImageFilters::DoRender(*GetGlobalShaderPassContext(), source, destination, list);
    }
    // Running total of draws on this device, so a test compares a difference or accounts for its
    // earlier runs.
    size_t CopyCount() { return TestDynamicVBO::Of(m_Device).draws.size(); }
    // Counts textures the pool had to make, not those in use: taking a released one again leaves
    // it unchanged.
    uint32_t Created() { return GetRenderBufferManager()->GetCreatedCount(); }

    // Deleted by TearDown in reverse order. The mapper and the two settings objects are not in it
    // and are deleted on their own.
    std::vector<Object*> m_Objects;
    ScriptMapper* m_Mapper = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    QualitySettings* m_Quality = nullptr;

private:
    GpuProgramStateSnapshot m_SavedPrograms;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

// The viewport the copy drew with: the one set before the last set, which
// puts the caller's back.
RectInt ViewportOfCopy(RecordingGfxDevice& device)
{
    // Covers the whole log, so clear the log before the run that is to be measured.
    std::vector<RectInt> viewports;
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpSetViewport)
            viewports.push_back(call.Get<const RectInt&>(0));
    // With two sets logged, index 0 is the copy's and index 1 puts the caller's back. Fewer than
    // two gives an empty rectangle, which fails the callers' size checks instead of reading out of
    // range.
    return viewports.size() >= 2 ? viewports[viewports.size() - 2] : RectInt();
}

TEST_F(ImageEffectsTest, AnEmptyListCopiesOnceKeepingTheLastCamerasViewportOnlyForATexture)
{
    RenderTexture& source = NewTarget(16, 8);
    RenderTexture& destination = NewTarget(16, 8);
    Camera& camera = MakeCamera("Last");
    camera.SetTargetTexture(&destination);
    // The right half of the 16 by 8 destination: x = 0.5 * 16 = 8, width = 0.5 * 16 = 8 and full
    // height 8, hence the expected (8, 0, 8, 8).
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    CameraStackRenderingState state;
    state.InitFromCamera(camera);
    struct Case
    {
        const char* what;
        bool lastCamera;
        RectInt viewport;
    };
    const Case cases[] = {
        {"the stack's last camera: its pixel rectangle (flags 5)", true, RectInt(8, 0, 8, 8)},
        {"no current camera: the whole destination (flags 1)", false, RectInt(0, 0, 16, 8)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.lastCamera)
            GetRenderManager().SetCurrentCameraAndStack(&camera, &state);
        else
            GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
        // Otherwise the second case would search the viewports of the first as well.
        m_Device.ClearLog();
        const size_t before = CopyCount();
        Run(&source, &destination, Effects({}));
        EXPECT_EQ(CopyCount() - before, 1u);
        const RectInt viewport = ViewportOfCopy(m_Device);
        EXPECT_EQ(viewport.x, c.viewport.x);
        EXPECT_EQ(viewport.y, c.viewport.y);
        EXPECT_EQ(viewport.width, c.viewport.width);
        EXPECT_EQ(viewport.height, c.viewport.height);
    }
    // The same texture on both sides: nothing at all.
    const size_t before = CopyCount();
    Run(&source, &source, Effects({}));
    EXPECT_EQ(CopyCount(), before);
}

TEST_F(ImageEffectsTest, AnEffectInPlaceGoesThroughOneTemporaryAndACopyBackThatIsReleased)
{
    RenderTexture& texture = NewTarget(16, 8);
    // The baseline for the pool. The target itself was created directly, not taken from the pool.
    const uint32_t created = Created();
    Run(&texture, &texture, Effects({kImageFilterOpaque}));
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0].source, &texture);
    ASSERT_NE(s_Calls[0].destination, nullptr);
    EXPECT_NE(s_Calls[0].destination, &texture);
    EXPECT_EQ(s_Calls[0].destinationName, "ImageEffects Temp");
    EXPECT_EQ(s_Calls[0].destinationDesc.width, 16);
    EXPECT_EQ(s_Calls[0].destinationDesc.height, 8);
    EXPECT_EQ(Created(), created + 1);
    EXPECT_EQ(CopyCount(), 1u) << "the copy back";
    // A second run takes the released temporary again: none survived.
    Run(&texture, &texture, Effects({kImageFilterOpaque}));
    // Still one above the baseline after two runs, so the second took what the first gave back.
    // The call list was not cleared, which puts the second run's call at index 1.
    EXPECT_EQ(Created(), created + 1);
    EXPECT_EQ(s_Calls[1].destination, s_Calls[0].destination);
}

TEST_F(ImageEffectsTest, TheOutputBeforeAnAfterScaleEffectLosesDynamicScaling)
{
    // Set before the source is created so that it can carry the dynamic-scale flag; the assertion
    // on its descriptor confirms that it does.
    GetGraphicsCaps().hasDynamicResolution = true;
    RenderTexture& source = NewTexture<RenderTexture>("Scaled");
    source.SetWidth(16);
    source.SetHeight(8);
    source.SetUseDynamicScale(true);
    ASSERT_TRUE(source.Create());
    RenderTexture& destination = NewTarget(16, 8);
    ASSERT_NE(source.GetDescriptor().flags & kRTFlagDynamicScale, 0);
    const uint32_t created = Created();

    Run(&source, &destination, Effects({kImageFilterOther, kImageFilterOther}));
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_NE(s_Calls[0].destinationDesc.flags & kRTFlagDynamicScale, 0) << "an ordinary next effect keeps it";
    s_Calls.clear();
    Run(&source, &destination, Effects({kImageFilterOther, kImageFilterAfterScale}));
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[0].destinationDesc.flags & kRTFlagDynamicScale, 0);
    EXPECT_EQ(s_Calls[1].destination, &destination);
    // The link between two steps: what effect 0 wrote is what effect 1 reads.
    EXPECT_EQ(s_Calls[1].source, s_Calls[0].destination);
    // Both runs' temporaries went back: a third run makes nothing new.
    const uint32_t afterTwo = Created();
    // An upper bound, one temporary per run. The two differ in the dynamic-scale flag, and the
    // test leaves open how the pool serves them.
    EXPECT_LE(afterTwo, created + 2);
    Run(&source, &destination, Effects({kImageFilterOther, kImageFilterAfterScale}));
    EXPECT_EQ(Created(), afterTwo);
}

TEST_F(ImageEffectsTest, AnEffectToLDRMakesEveryLaterTemporaryLDR)
{
    SetTierHDR(true);
    const int hdrFormat = GetCameraTargetFormat(true, 1, false);
    const int ldrFormat = GetCameraTargetFormat(false, 1, false);
    // If both formats were equal, the cases below could not tell an HDR temporary from an LDR one.
    ASSERT_NE(hdrFormat, ldrFormat);
    RenderTexture& source = NewTarget(16, 8, kRTFormatARGBHalf);
    RenderTexture& destination = NewTarget(16, 8);
    struct Case
    {
        const char* what;
        std::vector<bool> toLDR;
        std::vector<int> formats;
    };
    // Three effects need two temporaries, as the third writes to the destination. The marked
    // effect's own output is already LDR: with the second marked, effect 0 writes HDR and effect 1
    // LDR.
    const Case cases[] = {
        {"all HDR", {false, false, false}, {hdrFormat, hdrFormat}},
        {"the first to LDR", {true, false, false}, {ldrFormat, ldrFormat}},
        {"the second to LDR", {false, true, false}, {hdrFormat, ldrFormat}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Calls.clear();
        Run(&source, &destination, Effects({kImageFilterOther, kImageFilterOther, kImageFilterOther}, c.toLDR));
        ASSERT_EQ(s_Calls.size(), 3u);
        EXPECT_EQ(s_Calls[0].destinationDesc.colorFormat, c.formats[0]);
        EXPECT_EQ(s_Calls[1].destinationDesc.colorFormat, c.formats[1]);
        EXPECT_EQ(s_Calls[2].destination, &destination);
    }
}

TEST_F(ImageEffectsTest, InLinearSpaceIntermediatesAreSRGBAndTheInPlaceTemporaryKeepsTheDestinationsFlags)
{
    SetActiveColorSpace(kLinearColorSpace);
    RenderTexture& texture = NewTarget(16, 8);
    const int32_t flags = texture.GetDescriptor().flags;
    // The target starts without the sRGB flag, so finding it on the intermediate shows that the
    // chain added it instead of copying it from the source.
    ASSERT_EQ(flags & kRTFlagSRGB, 0);
    RenderTexture& destination = NewTarget(16, 8);
    Run(&texture, &destination, Effects({kImageFilterOther, kImageFilterOther}));
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_NE(s_Calls[0].destinationDesc.flags & kRTFlagSRGB, 0) << "the intermediate";
    EXPECT_EQ(s_Calls[1].destination, &destination);

    // One effect in place: its temporary is like the destination.
    s_Calls.clear();
    Run(&texture, &texture, Effects({kImageFilterOther}));
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0].destinationName, "ImageEffects Temp");
    EXPECT_EQ(s_Calls[0].destinationDesc.flags & kRTFlagSRGB, 0);
    // Counts both runs: the first ended directly in the destination without a copy, so the one
    // draw is the in-place run's copy back.
    EXPECT_EQ(CopyCount(), 1u);
}

TEST_F(ImageEffectsTest, ATemporaryThatCannotBeHadHandsTheEffectTheBackBufferAndCreatesNothing)
{
    // From the back buffer with no current camera, the camera-sized
    // temporary cannot be had.
    RenderTexture& destination = NewTarget(16, 8);
    const uint32_t created = Created();
    Run(nullptr, &destination, Effects({kImageFilterOther, kImageFilterOther}));
    ASSERT_EQ(s_Calls.size(), 2u);
    // Null travels down the chain: the temporary that could not be had is effect 0's destination
    // and then effect 1's source. Both effects are still called, and the last one still reaches
    // the real destination.
    EXPECT_EQ(s_Calls[0].source, nullptr);
    EXPECT_EQ(s_Calls[0].destination, nullptr);
    EXPECT_EQ(s_Calls[1].source, nullptr);
    EXPECT_EQ(s_Calls[1].destination, &destination);
    EXPECT_EQ(Created(), created);
}
TEST_F(ImageEffectsTest, AnIntermediateStacksLastCameraBringsTheSharedTextureToTheScreenThroughItsEffects)
{
    // Two cameras of one stack onto the screen, forced into a texture: the
    // stack draws into a texture of its own.
    Camera& first = MakeCamera("First");
    Camera& second = MakeCamera("Second");
    for (Camera* camera : {&first, &second})
    {
        camera->SetForceIntoRT(true);
        camera->SetAllowHDR(false);
    }
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.push_back(first.GetInstanceID());
    ids.push_back(second.GetInstanceID());
    dynamic_array<CameraStack> stacks(kMemTempAlloc);
    BuildCameraStacks(ids, stacks);
    ASSERT_EQ(stacks.size(), 1u);
    CameraStackRenderingState state;
    state.InitFromStack(stacks[0], true);
    ASSERT_EQ(state.targetType, kStackTargetIntermediate);
    ImageFilters effects;
    effects.filters = Effects({kImageFilterOther});

    // The current camera is held in two places, the stack state and the render manager, and both
    // are moved on before the chain runs.
    state.SetCurrentCamera(&first);
    GetRenderManager().SetCurrentCameraAndStack(&first, &state);
    RenderTexture* shared = GetStackTargetTexture(state);
    ASSERT_NE(shared, nullptr);
    ImageFilters none;
    // A camera that is not the last of its stack has the shared texture as source and destination,
    // and an empty list in place draws nothing.
    EXPECT_EQ(RenderImageEffectsFinal(none), shared) << "the first camera goes on in the shared texture";
    EXPECT_EQ(CopyCount(), 0u);

    state.SetCurrentCamera(&second);
    GetRenderManager().SetCurrentCameraAndStack(&second, &state);
    EXPECT_EQ(GetStackTargetTexture(state), shared);
    EXPECT_EQ(RenderImageEffectsFinal(effects), nullptr) << "the last one ends on the screen";
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0].source, shared);
    EXPECT_EQ(s_Calls[0].destination, nullptr);

    // Without an effect the last camera's chain copies the texture out.
    EXPECT_EQ(RenderImageEffectsFinal(none), nullptr);
    // The earlier run with an effect wrote straight to the screen and drew no copy, so this one
    // draw belongs to the empty chain.
    EXPECT_EQ(CopyCount(), 1u);
    // The manager drops its pointer to the local state before the state's textures are released
    // and it goes out of scope.
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
    ReleaseBuiltinTempTextures(state);
}
} // namespace

namespace
{
// A camera whose stack draws through an intermediate texture and that clears
// no colour starts from its destination's picture: a destination of another
// format than the intermediate's (or the back buffer) goes through a
// temporary of the camera's rectangle, grabbed, blitted in and given back.
TEST_F(ImageEffectsTest, APreviousTargetOfAnotherFormatReachesTheIntermediateThroughABlittedTemporary)
{
    // Declared ahead of InstallImageEffectServices, so that what it installs is confined to this
    // test.
    Seam<RenderLoopPassServices>::ScopedOverride renderLoopPassServicesSeam;
    SetTierHDR(true);
    InstallImageEffectServices();
    struct Case
    {
        const char* what;
        bool toTexture;
    };
    const Case cases[] = {
        {"an HDR intermediate over an LDR target", true},
        {"the back buffer", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* target = c.toTexture ? &NewTarget(16, 8) : nullptr;
        Camera& camera = MakeCamera("First");
        camera.SetTargetTexture(target);
        // HDR is on for the texture case only, which makes the intermediate's format differ from
        // the LDR target's. For the back buffer it stays off, so there the format is not what
        // calls for the temporary.
        camera.SetAllowHDR(c.toTexture);
        camera.SetForceIntoRT(true);
        // With no colour clear, the intermediate has to take over the destination's picture, which
        // StackTargetNeedsInitialization reports below.
        camera.SetClearFlags(kCameraClearDepthOnly);
        CameraStackRenderingState state;
        GetRenderManager().SetCurrentCameraAndStack(&camera, &state);
        state.InitFromCamera(camera);
        ASSERT_EQ(state.targetType, kStackTargetIntermediate);
        RenderTexture* intermediate = camera.GetCurrentTargetTexture();
        ASSERT_NE(intermediate, nullptr);
        ASSERT_NE(intermediate, target);
        ASSERT_TRUE(StackTargetNeedsInitialization(state));
        // Both baselines are read after the intermediate was obtained, so its creation is not
        // counted as the temporary's.
        const uint32_t created = Created();
        const size_t blits = CopyCount();
        m_Device.ClearLog();
        camera.CopyTargetIntoIntermediate();
        int grabs = 0;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            grabs += call.GetOperation() == kGfxOpGrabIntoRenderTexture;
        EXPECT_EQ(grabs, 1);
        EXPECT_EQ(CopyCount() - blits, 1u) << "the temporary blitted in";
        EXPECT_EQ(Created() - created, 1u);
        // The temporary went back: a second copy makes none.
        camera.CopyTargetIntoIntermediate();
        // Measured from the same baseline as before: two copies, one temporary made.
        EXPECT_EQ(Created() - created, 1u);
        GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
        ReleaseBuiltinTempTextures(state);
        // The camera outlives this pass of the loop, so it is disabled before the next case makes
        // its own.
        camera.SetEnabled(false);
    }
}
} // namespace
