/*
 * Checks how cameras are grouped into stacks, how a stack's flags and target type are settled, and
 * how long the textures it takes from the render-buffer pool stay out. Most tests make plain
 * cameras, let InitState build one stack and a rendering state from them, publish that state with
 * MakeCurrent and then query it for the current camera. Each test that publishes a local state
 * sets the manager's camera and stack back to null before the state goes out of scope. Pointer
 * identity and the pool's created count show whether a texture was reused. Two tests run the
 * render manager's own walk, with the cull and render hooks replaced.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class CameraStackTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        EnsureGraphicsSettingsClassForTests();
        m_Graphics = CreateObjectFromCode<GraphicsSettings>();
        m_Quality = CreateObjectFromCode<QualitySettings>();
        m_Quality->Reset();
        // The caps are global and some tests change them, for example by switching multisampling
        // off, so each test starts from the same values. Tier HDR off and quality anti-aliasing 0
        // complete the neutral start.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasMultiSample = true;
        caps.hasDeferredRenderLoop = true;
        SetTierHDR(false);
        SetQualityAntiAliasing(0);
        CreateRenderBufferManager();
    }
    void TearDown() override
    {
        DestroyRenderBufferManager();
        CameraTest::TearDown();
    }
    // Writes the raw setting of the current quality level. Values such as -3 or 16 go in as they
    // are, because limiting them is the job of GetQualityAntiAliasing, which a test below checks.
    void SetQualityAntiAliasing(int32_t samples)
    {
        m_Quality->GetLevels()[static_cast<size_t>(m_Quality->GetCurrentIndex())].antiAliasing = samples;
    }
    void SetTierHDR(bool hdr)
    {
        // The tier serves as an index, so it is held within 0 to kTierCount - 1. The HDR mode is
        // set the same way for both values of hdr, which leaves useHDR as the only difference
        // between cases.
        const int tier = std::clamp(GetGraphicsCaps().activeTier, 0, GraphicsSettings::kTierCount - 1);
        m_Graphics->GetTierSettingsAt(tier).useHDR = hdr;
        m_Graphics->GetTierSettingsAt(tier).hdrMode = 1;
    }
    // A forward LDR camera that allows MSAA, as a camera made from code.
    Camera& PlainCamera(const char* name)
    {
        // The baseline for the table tests: with tier HDR off, a lone camera like this draws
        // straight to the back buffer. A test then changes just the property it is about.
        Camera& camera = MakeCamera(name);
        camera.SetAllowHDR(false);
        camera.SetAllowMSAA(true);
        camera.SetRenderingPath(1);
        return camera;
    }
    // Answers the number of cameras in each stack, in stack order. {2, 1} means that the first two
    // cameras share a stack and the third has its own. Disabled cameras may be passed in, since
    // BuildCameraStacks is what leaves them out.
    std::vector<size_t> StackSizes(const std::vector<Camera*>& cameras)
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        for (Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        dynamic_array<CameraStack> stacks(kMemTempAlloc);
        BuildCameraStacks(ids, stacks);
        std::vector<size_t> sizes;
        for (const CameraStack& stack : stacks)
            sizes.push_back(stack.cameras.size());
        return sizes;
    }
    // The state of a stack of the cameras (one stack expected), first of the
    // frame.
    void InitState(CameraStackRenderingState& state, const std::vector<Camera*>& cameras, CameraStack& stack)
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        for (Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        dynamic_array<CameraStack> stacks(kMemTempAlloc);
        BuildCameraStacks(ids, stacks);
        // A fatal check ends only this helper and not the calling test, which goes on with the
        // state it passed in.
        ASSERT_EQ(1u, stacks.size());
        // The temporary array is gone when this returns, so its one stack is copied into an object
        // of the caller's that lives beside the state.
        stack.cameras = stacks[0].cameras;
        stack.key = stacks[0].key;
        stack.flags = stacks[0].flags;
        // Lets a test run a second stack through the same state without leftovers from the first,
        // such as a target set while drawing.
        state.Reset();
        state.InitFromStack(stack, true);
    }
    // Makes the camera current in the state and in the manager (whose
    // camera sizes the relative requests).
    void MakeCurrent(CameraStackRenderingState& state, Camera& camera)
    {
        state.SetCurrentCamera(&camera);
        GetRenderManager().SetCurrentCameraAndStack(&camera, &state);
    }

    GraphicsSettings* m_Graphics = nullptr;
    QualitySettings* m_Quality = nullptr;
};
} // namespace

TEST_F(CameraStackTest, OnlyNeighboursWithEqualKeysShareAStack)
{
    Camera& a = PlainCamera("A");
    Camera& b = PlainCamera("B");
    Camera& c = PlainCamera("C");
    // B covers half the width, so its key differs from the equal keys of A and C. In the order A,
    // B, C it stands between them and gives three stacks; in the order A, C, B the equal ones are
    // neighbours and share one.
    b.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ((std::vector<size_t>{1, 1, 1}), StackSizes({&a, &b, &c}));
    EXPECT_EQ((std::vector<size_t>{2, 1}), StackSizes({&a, &c, &b}));

    RenderTexture& target = MakeTarget(64, 32);
    // The target is part of the key as well, so C no longer matches A although their viewports are
    // equal.
    c.SetTargetTexture(&target);
    EXPECT_EQ((std::vector<size_t>{1, 1}), StackSizes({&a, &c}));
    // Makes the keys of A and C equal again, which the last check needs: with B disabled they
    // become one stack of two.
    c.SetTargetTexture(nullptr);

    // Disabled cameras are left out, so their neighbours meet.
    b.SetEnabled(false);
    EXPECT_EQ((std::vector<size_t>{2}), StackSizes({&a, &b, &c}));
}

TEST_F(CameraStackTest, KeysIgnoreTheStereoModeAndTheSignOfZeroButNeverMatchNaN)
{
    struct Case
    {
        const char* what;
        void (*change)(CameraStackKey& key);
        bool equal;
    };
    // Each row alters one field of a default key. As floats, 0.0 and -0.0 are equal and NaN equals
    // nothing, so the viewport rows demand a comparison by value; one by bytes would split stacks
    // over the sign of zero. The pointers made from 16 are only compared and never dereferenced.
    const Case cases[] = {
        {"same", [](CameraStackKey&) {}, true},
        {"stereo mode", [](CameraStackKey& k) { k.stereoMode = 2; }, true},
        {"colour buffer count", [](CameraStackKey& k) { k.colorBufferCount = 3; }, true},
        {"negative zero x", [](CameraStackKey& k) { k.viewport[0] = -0.0f; }, true},
        {"width", [](CameraStackKey& k) { k.viewport[2] = 0.5f; }, false},
        {"NaN y", [](CameraStackKey& k) { k.viewport[1] = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"stereo", [](CameraStackKey& k) { k.stereo = 1; }, false},
        {"colour buffer 7", [](CameraStackKey& k) { k.targetColorBuffers[7] = reinterpret_cast<RenderSurfaceBase*>(16); }, false},
        {"depth buffer", [](CameraStackKey& k) { k.targetDepthBuffer = reinterpret_cast<RenderSurfaceBase*>(16); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CameraStackKey a;
        CameraStackKey b;
        c.change(b);
        // Compared both ways round, so the result may not depend on which key holds the changed
        // field.
        EXPECT_EQ(c.equal, a == b);
        EXPECT_EQ(c.equal, b == a);
    }
}

TEST_F(CameraStackTest, TheQualityAntiAliasingIsClampedAndNeedsDeviceMultisampling)
{
    struct Case
    {
        int32_t quality;
        bool multisample;
        int32_t expected;
    };
    // Settings of 1 and below give one sample, 16 is capped at 8, and without device multisampling
    // even 4 comes out as 1. The answer is therefore a usable sample count and never 0.
    const Case cases[] = {{0, true, 1}, {1, true, 1}, {-3, true, 1}, {2, true, 2}, {4, true, 4}, {8, true, 8}, {16, true, 8}, {4, false, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << (c.multisample ? "" : " without multisampling"));
        SetQualityAntiAliasing(c.quality);
        GetGraphicsCaps().hasMultiSample = c.multisample;
        EXPECT_EQ(c.expected, GetQualityAntiAliasing());
    }
}

TEST_F(CameraStackTest, TheStackFlagsAreORedAndSettledByTheTierAndTheQualityLevel)
{
    Camera& a = PlainCamera("A");
    Camera& b = PlainCamera("B");
    // The wishes are split between the cameras: A refuses MSAA, while B still allows it and also
    // asks for HDR and a texture. A flag that only B brings must therefore reach the whole stack.
    a.SetAllowMSAA(false);
    b.SetAllowHDR(true);
    b.SetForceIntoRT(true);
    struct Case
    {
        const char* what;
        bool tierHDR;
        int32_t samples;
        uint32_t expected;
    };
    // B alone asks for all three flags in the first row. A tier without HDR then removes only the
    // HDR flag, and a single quality sample removes only the MSAA flag. The intermediate flag
    // stays in every row because B is forced into a texture.
    const Case cases[] = {
        {"HDR allowed, 4 samples", true, 4, kCameraStackNeedsIntermediate | kCameraStackHDR | kCameraStackMSAA},
        {"tier without HDR", false, 4, kCameraStackNeedsIntermediate | kCameraStackMSAA},
        {"one sample", true, 1, kCameraStackNeedsIntermediate | kCameraStackHDR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetTierHDR(c.tierHDR);
        SetQualityAntiAliasing(c.samples);
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        ids.push_back(a.GetInstanceID());
        ids.push_back(b.GetInstanceID());
        dynamic_array<CameraStack> stacks(kMemTempAlloc);
        BuildCameraStacks(ids, stacks);
        ASSERT_EQ(1u, stacks.size());
        EXPECT_EQ(c.expected, stacks[0].flags);
    }
    // A deferred camera takes MSAA away from its whole stack.
    b.SetRenderingPath(3);
    // Same settings as the tier without HDR case above, which did yield the MSAA flag. Its absence
    // now comes from B's rendering path alone.
    SetQualityAntiAliasing(4);
    SetTierHDR(false);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.push_back(a.GetInstanceID());
    ids.push_back(b.GetInstanceID());
    dynamic_array<CameraStack> stacks(kMemTempAlloc);
    BuildCameraStacks(ids, stacks);
    ASSERT_EQ(1u, stacks.size());
    EXPECT_EQ(kCameraStackNeedsIntermediate | kCameraStackDeferred, stacks[0].flags);
}

TEST_F(CameraStackTest, TheTargetTypeFollowsTheCamerasAndTheirTarget)
{
    RenderTexture& ldr = MakeTarget(64, 32);
    RenderTexture& multisampled = NewTexture<RenderTexture>("Multisampled");
    multisampled.SetWidth(64);
    multisampled.SetHeight(32);
    multisampled.SetAntiAliasing(4);
    struct Case
    {
        const char* what;
        int32_t samples;
        bool tierHDR;
        // A plain function pointer takes only lambdas without captures, so the two textures are
        // handed in as arguments.
        void (*setUp)(Camera& camera, RenderTexture& ldr, RenderTexture& multisampled);
        int32_t expected;
    };
    // Neighbouring rows mostly differ in one input. Refusing MSAA needs an intermediate texture at
    // 4 quality samples but not at 1, where there is no multisampling to avoid. Allowing HDR
    // counts only when the tier grants it, and a target texture is drawn into directly unless the
    // camera needs something it can't offer.
    const Case cases[] = {
        {"forward LDR, MSAA allowed", 4, false, [](Camera&, RenderTexture&, RenderTexture&) {}, kStackTargetBackBuffer},
        {"MSAA not allowed, quality 4 samples", 4, false, [](Camera& c, RenderTexture&, RenderTexture&) { c.SetAllowMSAA(false); },
         kStackTargetIntermediate},
        {"MSAA not allowed, quality 1 sample", 1, false, [](Camera& c, RenderTexture&, RenderTexture&) { c.SetAllowMSAA(false); },
         kStackTargetBackBuffer},
        {"forced into a texture", 4, false, [](Camera& c, RenderTexture&, RenderTexture&) { c.SetForceIntoRT(true); },
         kStackTargetIntermediate},
        {"HDR", 4, true, [](Camera& c, RenderTexture&, RenderTexture&) { c.SetAllowHDR(true); }, kStackTargetIntermediate},
        {"HDR refused by the tier", 4, false, [](Camera& c, RenderTexture&, RenderTexture&) { c.SetAllowHDR(true); },
         kStackTargetBackBuffer},
        {"deferred", 4, false, [](Camera& c, RenderTexture&, RenderTexture&) { c.SetRenderingPath(3); }, kStackTargetIntermediate},
        {"LDR target texture", 4, false, [](Camera& c, RenderTexture& t, RenderTexture&) { c.SetTargetTexture(&t); },
         kStackTargetExplicit},
        {"HDR camera, LDR target texture", 4, true,
         [](Camera& c, RenderTexture& t, RenderTexture&)
         {
             // The same LDR texture is an explicit target in the row above. The HDR camera can't
             // draw into it directly, so an intermediate texture comes between them.
             c.SetAllowHDR(true);
             c.SetTargetTexture(&t);
         },
         kStackTargetIntermediate},
        {"deferred, multisampled target texture", 4, false,
         [](Camera& c, RenderTexture&, RenderTexture& m)
         {
             // The multisampled texture rules out direct drawing only for this rendering path: the
             // forward row after it gets the same texture as an explicit target.
             c.SetRenderingPath(3);
             c.SetTargetTexture(&m);
         },
         kStackTargetIntermediate},
        {"forward, multisampled target texture", 4, false, [](Camera& c, RenderTexture&, RenderTexture& m) { c.SetTargetTexture(&m); },
         kStackTargetExplicit},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetQualityAntiAliasing(c.samples);
        SetTierHDR(c.tierHDR);
        // A fresh camera for each row, so no setting made by one setUp carries over into the next.
        Camera& camera = PlainCamera(("Camera " + std::to_string(index++)).c_str());
        c.setUp(camera, ldr, multisampled);
        CameraStackRenderingState state;
        CameraStack stack;
        InitState(state, {&camera}, stack);
        EXPECT_EQ(c.expected, state.targetType);
        // The camera lives on until tear-down, so it lets go of the shared texture and is disabled
        // before the next row.
        camera.SetTargetTexture(nullptr);
        camera.SetEnabled(false);
    }
}

TEST_F(CameraStackTest, AnIntermediateStackSharesOneTextureAndTheLastCameraResolvesIntoItsTarget)
{
    SetQualityAntiAliasing(4);
    Camera& first = PlainCamera("First");
    Camera& middle = PlainCamera("Middle");
    Camera& last = PlainCamera("Last");
    // One forced camera is enough to send the whole stack through an intermediate texture,
    // although the other two would be content with the back buffer.
    middle.SetForceIntoRT(true);
    // The first two cameras get the same clear flags, so the different needsInitialization answers
    // below come from their place in the stack and not from their clearing.
    first.SetClearFlags(3);
    middle.SetClearFlags(3);
    CameraStackRenderingState state;
    CameraStack stack;
    InitState(state, {&first, &middle, &last}, stack);
    ASSERT_EQ(kStackTargetIntermediate, state.targetType);

    // Nothing exists before the first request.
    MakeCurrent(state, first);
    // GetStackTarget only reports a texture that exists, while GetStackTargetTexture makes it on
    // the first request. Swapping these two calls would defeat the null check.
    EXPECT_EQ(nullptr, GetStackTarget(state, true));
    RenderTexture* intermediate = GetStackTargetTexture(state);
    ASSERT_NE(nullptr, intermediate);
    const RenderTextureDesc& desc = intermediate->GetDescriptor();
    // The descriptor carries a width of -1, as checked below, and the request turns that into the
    // size of the manager's current camera, here 1024 x 768. That is why MakeCurrent has to run
    // before the texture is asked for.
    EXPECT_EQ(1024, desc.width);
    EXPECT_EQ(768, desc.height);
    // Taken from the quality level set at the top of the test.
    EXPECT_EQ(4, desc.antiAliasing);
    EXPECT_EQ(2, desc.depthFormat);
    EXPECT_EQ(GetCameraTargetFormat(false, 4, false), desc.colorFormat);
    EXPECT_EQ(0x86, GetIntermediateTargetDescriptor(state).flags);
    EXPECT_EQ(-1, GetIntermediateTargetDescriptor(state).width);

    struct Case
    {
        Camera* camera;
        RenderTexture* target;
        RenderTexture* intermediateTarget;
        bool last;
        bool needsInitialization;
    };
    // While the last camera is current, the plain target is the final one, here null for the back
    // buffer, and the intermediate is still available on request. Earlier cameras get the
    // intermediate either way. Only the first camera finds the texture in need of initialization,
    // since the later ones draw on top of its contents.
    const Case cases[] = {
        {&first, intermediate, intermediate, false, true},
        {&middle, intermediate, intermediate, false, false},
        {&last, nullptr, intermediate, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.camera->GetGameObject().GetName());
        MakeCurrent(state, *c.camera);
        EXPECT_EQ(c.target, GetStackTarget(state, false));
        EXPECT_EQ(c.intermediateTarget, GetStackTarget(state, true));
        EXPECT_EQ(intermediate, GetStackTargetTexture(state));
        EXPECT_EQ(nullptr, GetStackFinalTarget(state));
        EXPECT_EQ(c.last, IsLastCameraOfStack(state));
        EXPECT_EQ(c.needsInitialization, StackTargetNeedsInitialization(state));
    }

    // The textures go back to the pool: the next stack gets the same one.
    RenderBufferManager& pool = *GetRenderBufferManager();
    // Read before the release, so an equal count at the end proves that the second stack made no
    // texture.
    const uint32_t created = pool.GetCreatedCount();
    ReleaseBuiltinTempTextures(state);
    EXPECT_FALSE(state.stereoTexture.IsAllocated());
    // The same cameras give the same descriptor, which is what allows the pool to answer with the
    // same texture.
    InitState(state, {&first, &middle, &last}, stack);
    MakeCurrent(state, first);
    EXPECT_EQ(intermediate, GetStackTargetTexture(state));
    EXPECT_EQ(created, pool.GetCreatedCount());
    ReleaseBuiltinTempTextures(state);
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
}

TEST_F(CameraStackTest, ExplicitAndBackBufferStacksKeepNoTextureOfTheirOwn)
{
    SetQualityAntiAliasing(4);
    RenderTexture& target = MakeTarget(64, 32);
    Camera& a = PlainCamera("A");
    Camera& b = PlainCamera("B");
    a.SetTargetTexture(&target);
    b.SetTargetTexture(&target);
    CameraStackRenderingState state;
    CameraStack stack;
    InitState(state, {&a, &b}, stack);
    ASSERT_EQ(kStackTargetExplicit, state.targetType);
    // Both cameras, first and last, get the target itself from all four queries. With no texture
    // of the stack's own, there is nothing to initialize either.
    for (Camera* camera : {&a, &b})
    {
        MakeCurrent(state, *camera);
        EXPECT_EQ(&target, GetStackTarget(state, false));
        EXPECT_EQ(&target, GetStackTarget(state, true));
        EXPECT_EQ(&target, GetStackTargetTexture(state));
        EXPECT_EQ(&target, GetStackFinalTarget(state));
        EXPECT_FALSE(StackTargetNeedsInitialization(state));
    }
    // A script's new target while the stack draws is the stack's.
    RenderTexture& other = MakeTarget(16, 16);
    state.SetTargetTexture(&other);
    EXPECT_EQ(&other, GetStackTargetTexture(state));
    EXPECT_FALSE(state.stereoTexture.IsAllocated());

    a.SetTargetTexture(nullptr);
    b.SetTargetTexture(nullptr);
    // The first camera of the intermediate stack in the test above had these clear flags and
    // needed initialization. A back-buffer stack must not ask for it even so.
    a.SetClearFlags(3);
    // Initializing again also drops the target put in by SetTargetTexture; otherwise the null
    // checks below would find other.
    InitState(state, {&a, &b}, stack);
    ASSERT_EQ(kStackTargetBackBuffer, state.targetType);
    MakeCurrent(state, a);
    EXPECT_EQ(nullptr, GetStackTarget(state, true));
    EXPECT_EQ(nullptr, GetStackTargetTexture(state));
    EXPECT_EQ(nullptr, GetStackFinalTarget(state));
    EXPECT_FALSE(StackTargetNeedsInitialization(state));
    EXPECT_FALSE(state.stereoTexture.IsAllocated());
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
}

TEST_F(CameraStackTest, BuiltinTemporariesLiveUntilTheStackEnds)
{
    Camera& camera = PlainCamera("Camera");
    CameraStackRenderingState state;
    CameraStack stack;
    InitState(state, {&camera}, stack);
    MakeCurrent(state, camera);
    RenderBufferManager& pool = *GetRenderBufferManager();

    // The IfCreated query never makes a texture, so it can be used to look without side effects.
    EXPECT_EQ(nullptr, GetBuiltinTempTextureIfCreated(state, kBuiltinTempLightBuffer));
    // A width and height of -1 stand for the current camera's size, which the two checks below
    // find to be 1024 x 768.
    RenderTexture* light = GetBuiltinTempTexture(state, kBuiltinTempLightBuffer, -1, -1, 0, 2, 0, 0, 1);
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(1024, light->GetDescriptor().width);
    EXPECT_EQ(768, light->GetDescriptor().height);
    // Once made, a temporary is found by its type alone: the 16 x 16 asked for here is ignored and
    // the 1024 x 768 texture comes back.
    EXPECT_EQ(light, GetBuiltinTempTexture(state, kBuiltinTempLightBuffer, 16, 16, 0, 0, 0, 0, 1));
    EXPECT_EQ(light, GetBuiltinTempTextureIfCreated(state, kBuiltinTempLightBuffer));
    // Another type has its own slot, so this request makes a second texture next to the light
    // buffer.
    RenderTexture* gbuffer = GetBuiltinTempTexture(state, kBuiltinTempGBuffer0, 32, 16, 2, 0, 0, 0, 1);
    ASSERT_NE(nullptr, gbuffer);
    EXPECT_NE(light, gbuffer);
    // The active texture is never made or kept.
    EXPECT_EQ(RenderTexture::GetActive(0), GetBuiltinTempTexture(state, kBuiltinTempActive, -1, -1, 0, 0, 0, 0, 1));
    EXPECT_EQ(nullptr, GetBuiltinTempTextureIfCreated(state, kBuiltinTempActive));

    // Counted with both temporaries made, so that only a failure to reuse can raise it.
    const uint32_t created = pool.GetCreatedCount();
    // Empties the slots but leaves the camera current, so the later request with -1 still resolves
    // to 1024 x 768 and matches the returned texture.
    ReleaseBuiltinTempTextures(state);
    for (int type = 0; type < kBuiltinTempTextureCount; ++type)
        EXPECT_EQ(nullptr, GetBuiltinTempTextureIfCreated(state, type)) << "type " << type;
    // Back in the pool: the same request in the next stack reuses it.
    EXPECT_EQ(light, GetBuiltinTempTexture(state, kBuiltinTempLightBuffer, -1, -1, 0, 2, 0, 0, 1));
    EXPECT_EQ(created, pool.GetCreatedCount());
    ReleaseBuiltinTempTextures(state);
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
}

TEST_F(CameraStackTest, ATemporaryThatCannotBeMadeWarnsAndIsAskedForAgain)
{
    Camera& camera = PlainCamera("Camera");
    CameraStackRenderingState state;
    CameraStack stack;
    InitState(state, {&camera}, stack);
    MakeCurrent(state, camera);
    {
        // The capture ends with this block, so the check sees the messages of the refused request
        // alone.
        LogCapture log;
        // Anti-aliasing 0 is a request the pool refuses.
        EXPECT_EQ(nullptr, GetBuiltinTempTexture(state, kBuiltinTempMotionVectors, 40, 20, 0, 2, 0, 0, 0));
        // The numbers in the message repeat the request: 40 x 20, colour format 2 and depth format
        // 0, with the type as its number.
        EXPECT_EQ(std::vector<std::string>{"Failed to create temporary builtin render texture (type 15 size 40x20 color format 2 depth format 0)"},
                  log.Messages());
    }
    // A failure leaves the slot empty. The next request, equal except for anti-aliasing 1,
    // therefore goes to the pool again and succeeds, where a remembered failure would keep
    // answering null.
    EXPECT_EQ(nullptr, GetBuiltinTempTextureIfCreated(state, kBuiltinTempMotionVectors));
    EXPECT_NE(nullptr, GetBuiltinTempTexture(state, kBuiltinTempMotionVectors, 40, 20, 0, 2, 0, 0, 1));
    ReleaseBuiltinTempTextures(state);
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
}

TEST_F(CameraStackTest, ASingleCameraScopePublishesItsOwnStateAndRestoresTheManagers)
{
    SetQualityAntiAliasing(4);
    Camera& outer = PlainCamera("Outer");
    Camera& camera = PlainCamera("Lone");
    // With 4 quality samples, a camera that refuses MSAA needs an intermediate texture, so the
    // scope has a texture of its own to show.
    camera.SetAllowMSAA(false);
    CameraStackRenderingState outerState;
    RenderManager& manager = GetRenderManager();
    // Something other than null has to be published beforehand; otherwise restoring could not be
    // told apart from clearing.
    manager.SetCurrentCameraAndStack(&outer, &outerState);
    {
        SingleCameraStackScope scope(camera);
        EXPECT_EQ(&scope.GetState(), manager.GetCurrentCameraStack());
        EXPECT_EQ(&camera, manager.GetCurrentCamera());
        EXPECT_EQ(kStackTargetIntermediate, scope.GetState().targetType);
        // The only camera of a stack is its first and its last at once.
        EXPECT_TRUE(IsLastCameraOfStack(scope.GetState()));
        // The camera finds its texture through the published state, so it must be the very one
        // that the scope's state answers.
        RenderTexture* intermediate = camera.GetCurrentTargetTexture();
        ASSERT_NE(nullptr, intermediate);
        EXPECT_EQ(intermediate, GetStackTargetTexture(scope.GetState()));
        // One sample despite the quality level's 4, because the only camera refuses MSAA.
        EXPECT_EQ(1, intermediate->GetDescriptor().antiAliasing);
    }
    // Leaving the block destroyed the scope, which must have put back both the camera and the
    // state.
    EXPECT_EQ(&outerState, manager.GetCurrentCameraStack());
    EXPECT_EQ(&outer, manager.GetCurrentCamera());
    manager.SetCurrentCameraAndStack(nullptr, nullptr);
}

namespace
{
// What the render hook saw for one camera. The names are copied as strings, so they can be
// compared after the walk, when no stack is published any more. Without a published state the type
// is -1 and both names are empty.
struct StackWalkRecord
{
    std::string camera;
    bool published;
    int32_t targetType;
    std::string current;
    std::string last;
};
// At namespace scope because the render hook captures nothing and has no other place to write to.
std::vector<StackWalkRecord> s_StackWalk;
} // namespace

TEST_F(CameraStackTest, TheWalkPublishesEachStacksStateWhileItsCamerasRender)
{
    Seam<CameraRenderServices>::ScopedOverride cameraRenderServicesSeam;
    SetQualityAntiAliasing(4);
    RenderTexture& target = MakeTarget(64, 32);
    Camera& a = PlainCamera("A");
    Camera& b = PlainCamera("B");
    Camera& c = PlainCamera("C");
    a.SetTargetTexture(&target);
    b.SetTargetTexture(&target);
    c.SetTargetTexture(&target);
    // C draws into the same texture but covers a quarter of it, so its key differs and it forms a
    // stack of its own behind A and B.
    c.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.5f));
    c.SetAllowHDR(true);
    // Affects C alone, since A and B don't allow HDR. The walk therefore has to publish two
    // different target types one after the other.
    SetTierHDR(true);
    s_StackWalk.clear();
    CameraRenderServices& hooks = *cameraRenderServicesSeam;
    // Culling does nothing and rendering only records, so the test sees the walk's order and
    // published states without any drawing.
    hooks.cull = [](Camera&, CullResults&, uint32_t) {};
    hooks.render = [](Camera& camera, CullResults&, uint32_t, PerformRenderFunction*, void (*)())
    {
        CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraStack();
        auto name = [](Camera* cam) { return cam != nullptr ? cam->GetGameObject().GetName() : std::string(); };
        s_StackWalk.push_back({camera.GetGameObject().GetName(), state != nullptr, state != nullptr ? state->targetType : -1,
                               state != nullptr ? name(state->GetCurrentCamera()) : "", state != nullptr ? name(state->GetLastCamera()) : ""});
    };
    GetRenderManager().RenderOffscreenCameras();
    // Fatal, because the loop below indexes three records.
    ASSERT_EQ(3u, s_StackWalk.size());
    // The current camera moves on with each render, while the last camera is fixed for the stack:
    // B for both A and B. C is alone and is therefore its own last camera.
    const StackWalkRecord expected[] = {
        {"A", true, kStackTargetExplicit, "A", "B"},
        {"B", true, kStackTargetExplicit, "B", "B"},
        {"C", true, kStackTargetIntermediate, "C", "C"},
    };
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(expected[i].camera);
        EXPECT_EQ(expected[i].camera, s_StackWalk[i].camera);
        EXPECT_EQ(expected[i].published, s_StackWalk[i].published);
        EXPECT_EQ(expected[i].targetType, s_StackWalk[i].targetType);
        EXPECT_EQ(expected[i].current, s_StackWalk[i].current);
        EXPECT_EQ(expected[i].last, s_StackWalk[i].last);
    }
    // The walk unpublishes its state when it is done, so no caller is left with a stack that has
    // ended.
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCameraStack());
}

TEST_F(CameraStackTest, ADestroyedTargetLeavesThePublishedStateWithoutIt)
{
    RenderTexture& target = MakeTarget(64, 32);
    Camera& camera = PlainCamera("Camera");
    camera.SetTargetTexture(&target);
    CameraStackRenderingState state;
    CameraStack stack;
    InitState(state, {&camera}, stack);
    MakeCurrent(state, camera);
    ASSERT_EQ(&target, state.explicitTarget);
    // The camera lets go first, so what remains under test is the pointer the state took when it
    // was initialized. Once the texture is destroyed, that pointer must be null and the target
    // query must answer null as well.
    camera.SetTargetTexture(nullptr);
    Destroy(target);
    EXPECT_EQ(nullptr, state.explicitTarget);
    EXPECT_EQ(nullptr, GetStackTargetTexture(state));
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
}

TEST_F(CameraStackTest, TheCameraFindsThePublishedStacksBuiltinTemporaries)
{
    Camera& camera = PlainCamera("Camera");
    // Null with no state published, and null again below when the published state has not made
    // this temporary: the camera's query looks and never creates.
    EXPECT_EQ(nullptr, camera.GetBuiltinRenderTexture(kBuiltinTempGBuffer2));
    CameraStackRenderingState state;
    CameraStack stack;
    InitState(state, {&camera}, stack);
    MakeCurrent(state, camera);
    EXPECT_EQ(nullptr, camera.GetBuiltinRenderTexture(kBuiltinTempGBuffer2));
    // Made through the state and not through the camera, yet the camera answers the same texture,
    // because it looks in the published state.
    RenderTexture* gbuffer = GetBuiltinTempTexture(state, kBuiltinTempGBuffer2, 32, 32, 0, 0, 0, 0, 1);
    ASSERT_NE(nullptr, gbuffer);
    EXPECT_EQ(gbuffer, camera.GetBuiltinRenderTexture(kBuiltinTempGBuffer2));
    ReleaseBuiltinTempTextures(state);
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
}

namespace
{
// Both outlive a test run, so the test sets them back before it installs the hook that writes
// them.
RenderTexture* s_WalkLightBuffer = nullptr;
int s_WalkLightBufferRequests = 0;
} // namespace

TEST_F(CameraStackTest, TheWalkGivesAStacksTemporariesBackWhenTheStackEnds)
{
    Seam<CameraRenderServices>::ScopedOverride cameraRenderServicesSeam;
    Camera& a = PlainCamera("A");
    Camera& b = PlainCamera("B");
    RenderTexture& target = MakeTarget(64, 32);
    a.SetTargetTexture(&target);
    b.SetTargetTexture(&target);
    s_WalkLightBuffer = nullptr;
    s_WalkLightBufferRequests = 0;
    CameraRenderServices& hooks = *cameraRenderServicesSeam;
    hooks.cull = [](Camera&, CullResults&, uint32_t) {};
    hooks.render = [](Camera&, CullResults&, uint32_t, PerformRenderFunction*, void (*)())
    {
        CameraStackRenderingState& state = *GetRenderManager().GetCurrentCameraStack();
        RenderTexture* light = GetBuiltinTempTexture(state, kBuiltinTempLightBuffer, 16, 16, 0, 0, 0, 0, 1);
        // Both cameras of the stack share the one texture.
        if (s_WalkLightBuffer == nullptr)
            s_WalkLightBuffer = light;
        // The first camera's request makes the texture and the second finds it under the same
        // type. A release between two cameras of one stack would break this sharing.
        EXPECT_EQ(s_WalkLightBuffer, light);
        ++s_WalkLightBufferRequests;
    };
    RenderBufferManager& pool = *GetRenderBufferManager();
    GetRenderManager().RenderOffscreenCameras();
    // Two requests prove that both cameras really rendered; without that, the sharing check inside
    // the hook could pass by not running.
    ASSERT_EQ(2, s_WalkLightBufferRequests);
    ASSERT_NE(nullptr, s_WalkLightBuffer);
    // Read after the walk, so it includes the light buffer. The direct request that follows asks
    // for the same 16 x 16 texture and must not raise it.
    const uint32_t created = pool.GetCreatedCount();
    // Back in the pool: the same request gets it again without a new texture.
    RenderTexture* again = pool.GetTempBufferWithParams(16, 16, 1, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(s_WalkLightBuffer, again);
    EXPECT_EQ(created, pool.GetCreatedCount());
    pool.ReleaseTempBuffer(again);
}

TEST_F(CameraStackTest, AStereoTextureIsTakenOnceAndGivenBackOnce)
{
    RenderBufferManager& pool = *GetRenderBufferManager();
    RenderTextureDesc desc;
    desc.width = 16;
    desc.height = 8;
    // Captures for the whole test, so the messages add up: one after the repeated Allocate, two
    // after the repeated Release, and still two at the end.
    LogCapture log;
    StereoRenderTexture stereo;
    stereo.Allocate(desc);
    ASSERT_TRUE(stereo.IsAllocated());
    ASSERT_NE(stereo.GetEyeTexture(0), nullptr);
    EXPECT_EQ(stereo.GetEyeTexture(1), stereo.GetEyeTexture(0)) << "one texture serves both eyes";
    RenderTexture* first = stereo.GetEyeTexture(0);
    const uint32_t created = pool.GetCreatedCount();
    RenderTextureDesc perEye = desc;
    // This description would give each eye its own texture, but an Allocate without a Release in
    // between only warns. The first texture and the created count stay as they were.
    perEye.usageWord = 1;
    stereo.Allocate(perEye);
    EXPECT_EQ(stereo.GetEyeTexture(0), first);
    EXPECT_EQ(pool.GetCreatedCount(), created);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"StereoRenderTexture already allocated."}));

    stereo.Release();
    EXPECT_FALSE(stereo.IsAllocated());
    // Nothing is allocated any more, so this call warns and gives nothing back a second time.
    stereo.Release();
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"StereoRenderTexture already allocated.",
                                                        "Can't release a temp StereoRenderTexture that is not allocated."}));

    // Usage word 1 (one per eye): two textures of the description, both
    // back in the pool.
    stereo.Allocate(perEye);
    ASSERT_NE(stereo.GetEyeTexture(1), nullptr);
    EXPECT_NE(stereo.GetEyeTexture(1), stereo.GetEyeTexture(0));
    EXPECT_EQ(stereo.GetEyeTexture(1)->GetDescriptor().width, 16);
    stereo.Release();
    // The two-eye allocation may have created textures, so the count is taken afresh before the
    // same allocation is repeated. Had either eye's texture been kept, the repeat would raise it.
    const uint32_t afterTwo = pool.GetCreatedCount();
    stereo.Allocate(perEye);
    EXPECT_EQ(pool.GetCreatedCount(), afterTwo) << "both were given back";
    stereo.Release();
    // The later pairs of Allocate and Release were balanced and added no message.
    EXPECT_EQ(log.Messages().size(), 2u);
}
