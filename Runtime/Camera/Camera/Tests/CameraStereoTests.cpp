/*
 * Checks how a camera sets up stereo state on the graphics device and how it splits a stereo
 * render into per-eye calls. Both fixtures install a fake VR device through a seam and save the
 * global graphics caps, undoing both after each test. The first group calls the setup and end
 * functions directly and reads the result back from the shader keywords, the device's stereo mode
 * and its log of recorded calls. The second group runs the whole stereo render with a recording
 * callback in place of real eye rendering, then compares the order of device steps with the eyes,
 * flags and cull results passed on.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/Camera/Camera/CameraStereo.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxRecordedCall.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/PlayerSettings/Tests/PlayerSettingsTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// A VR device that gives each eye half of the target (left half for eye 0)
// and a render scale of 2.
class StereoTestVRDevice final : public IVRDevice
{
public:
    bool AcceptPauseChange(int, int) override { return true; }
    void SetPaused(bool) override {}
    bool ClaimFirstSceneLoad() override { return false; }
    bool PresentFrame() override { return false; }
    void OnPlayerQuit() override {}
    float GetDisplayRefreshRate() override { return 60.0f; }
    bool GetStereoEyeViewport(int eye, int stereoMode, const Rectf&, Rectf& viewport) override
    {
        // The mode is logged before the refusal check, so a query that gets no rectangle is still
        // counted.
        modes.push_back(stereoMode);
        if (!answers)
            return false;
        // The rectangle is a fraction of the target: on a 1024 x 768 screen eye 1 starts at x =
        // 0.5 * 1024 = 512 and is 512 wide.
        viewport = Rectf(eye == 0 ? 0.0f : 0.5f, 0.0f, 0.5f, 1.0f);
        return true;
    }
    // Scaled setups divide the width and height by this, so a 512 x 768 eye becomes 256 x 384.
    float GetRenderViewportScaleDivisor() override { return 2.0f; }

    bool answers = true;
    std::vector<int> modes;
};

class CameraStereoTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_VRDeviceSeam.Install(&vr);
        m_SavedCaps = GetGraphicsCaps();
        // The caps are global, so this change would reach other tests if TearDown did not restore
        // the saved copy.
        GetGraphicsCaps().singlePassStereoSupport = 1;
    }
    void TearDown() override
    {
        // A test that stops before its EndCameraStereo call would leave the device in a stereo
        // mode, so the mode is reset here, before the caps go back and the base fixture tears
        // down.
        if (HasGfxDevice())
            GetGfxDevice().SetSinglePassStereo(0);
        GetGraphicsCaps() = m_SavedCaps;
        m_VRDeviceSeam.Install(nullptr);
        CameraTest::TearDown();
    }
    // Per call: (eye, rectangle) of each eye viewport the device was given,
    // and the eyes whose projection was set.
    std::vector<std::pair<int, RectInt>> EyeViewports() const
    {
        // Entries keep the log's order and repeats, so comparing with an exact list also proves
        // that no eye was set twice. The log runs from the last ClearLog, which is why tests clear
        // it just before the setup they examine.
        std::vector<std::pair<int, RectInt>> out;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetStereoViewport)
                out.emplace_back(call.Get<int>(0), call.Get<const RectInt&>(1));
        return out;
    }
    std::vector<int> ProjectedEyes() const
    {
        std::vector<int> out;
        // Argument 0 of the recorded call is the eye and argument 1 the kind of matrix; stereo
        // matrices of other kinds are skipped.
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetStereoMatrix && call.Get<int>(1) == kStereoMatrixProjection)
                out.push_back(call.Get<int>(0));
        return out;
    }

    // Declared before the seam override so that it is destroyed after it, and the installed
    // pointer does not outlive the device.
    StereoTestVRDevice vr;
    Seam<IVRDevice>::ScopedOverride m_VRDeviceSeam;
    GraphicsCaps m_SavedCaps;
    ShaderPassContext context{kMemShader};
};
} // namespace

TEST_F(CameraStereoTest, ACameraWhoseTargetEyeIsTheLeftSetsUpOnlyTheLeftEyeWithTheDevicesHalf)
{
    Camera& camera = MakeCamera();
    // Target eye 1 means the left eye, while the device calls number that same eye 0.
    camera.SetTargetEye(1);
    m_Device.ClearLog();
    SetupCameraStereo(camera, context, kRenderFlagSinglePassStereo, false);
    EXPECT_TRUE(context.keywords.IsEnabled(27));
    EXPECT_EQ(GetGfxDevice().GetSinglePassStereo(), 1);
    EXPECT_EQ(ProjectedEyes(), (std::vector<int>{0}));
    // The left half of the 1024 x 768 screen.
    const std::vector<std::pair<int, RectInt>> expected = {{0, RectInt(0, 0, 512, 768)}};
    EXPECT_EQ(EyeViewports(), expected);
    // The VR device was asked once, with the same mode number that the graphics device was set to.
    EXPECT_EQ(vr.modes, (std::vector<int>{1}));

    // Ending takes the same flags as the setup, and must turn off the keyword and return the mode
    // to 0.
    EndCameraStereo(camera, context, kRenderFlagSinglePassStereo);
    EXPECT_FALSE(context.keywords.IsEnabled(27));
    EXPECT_EQ(GetGfxDevice().GetSinglePassStereo(), 0);
}

TEST_F(CameraStereoTest, TheFlagsChooseKeywordAndModeAndScaledViewportsShrinkByTheRenderScale)
{
    struct Case
    {
        uint32_t flags;
        int32_t keyword;
        int mode;
    };
    // The fixture's value of 1 is replaced because this test uses the instancing and multiview
    // modes.
    GetGraphicsCaps().singlePassStereoSupport = 3;
    const Case cases[] = {{kRenderFlagStereoInstancing, 29, 2}, {kRenderFlagStereoMultiview, 30, 3}};
    Camera& camera = MakeCamera();
    // Both cases share one camera and context, so each pass has to end with its keyword off and
    // the mode at 0 before the next begins.
    for (const Case& c : cases)
    {
        m_Device.ClearLog();
        SetupCameraStereo(camera, context, c.flags, true);
        EXPECT_TRUE(context.keywords.IsEnabled(c.keyword)) << c.flags;
        EXPECT_EQ(GetGfxDevice().GetSinglePassStereo(), c.mode) << c.flags;
        EXPECT_EQ(ProjectedEyes(), (std::vector<int>{0, 1})) << c.flags;
        // Only the size shrinks: 512 / 2 = 256 and 768 / 2 = 384, while the right eye keeps its
        // unscaled start at x = 512.
        const std::vector<std::pair<int, RectInt>> expected = {{0, RectInt(0, 0, 256, 384)}, {1, RectInt(512, 0, 256, 384)}};
        EXPECT_EQ(EyeViewports(), expected) << c.flags;
        EndCameraStereo(camera, context, c.flags);
        EXPECT_FALSE(context.keywords.IsEnabled(c.keyword)) << c.flags;
        EXPECT_EQ(GetGfxDevice().GetSinglePassStereo(), 0) << c.flags;
    }

    // Without a stereo flag nothing is set up.
    m_Device.ClearLog();
    SetupCameraStereo(camera, context, 0, false);
    EXPECT_TRUE(ProjectedEyes().empty());
    EXPECT_EQ(GetGfxDevice().GetSinglePassStereo(), 0);

    // A VR device without an eye rectangle: the device's own viewport.
    vr.answers = false;
    m_Device.SetAnswer(kGfxOpGetViewport, RectInt(10, 20, 300, 200));
    m_Device.ClearLog();
    SetupCameraStereo(camera, context, kRenderFlagSinglePassStereo, false);
    // With no per-eye rectangle both eyes get the same full viewport, neither halved nor offset.
    const std::vector<std::pair<int, RectInt>> current = {{0, RectInt(10, 20, 300, 200)}, {1, RectInt(10, 20, 300, 200)}};
    EXPECT_EQ(EyeViewports(), current);
    EndCameraStereo(camera, context, kRenderFlagSinglePassStereo);
    m_Device.ClearAnswer(kGfxOpGetViewport);
}

namespace
{
// A VR device that is active and may grant single-pass rendering.
class StereoRenderVRDevice final : public IVRDevice
{
public:
    bool AcceptPauseChange(int, int) override { return true; }
    void SetPaused(bool) override {}
    bool ClaimFirstSceneLoad() override { return false; }
    bool PresentFrame() override { return false; }
    void OnPlayerQuit() override {}
    float GetDisplayRefreshRate() override { return 60.0f; }
    bool IsActive() override { return true; }
    bool MayRender() override { return true; }
    // Settable per test, since the grant decides between one call for both eyes and one call per
    // eye.
    bool GrantsSinglePassRendering() override { return grants; }
    // Keeps just the shared-cull flag of each notice: false for a single-eye render, true when
    // both eyes use one cull.
    void NotifyCamera(Camera&, bool sharedCull) override { notified.push_back(sharedCull); }
    // Prepare and finish steps go into one list as text, so a test can check their order as well
    // as their presence.
    void PrepareEye(Camera&, int eye) override { steps.push_back("prepare " + std::to_string(eye)); }
    void FinishEye(Camera&, int eye) override { steps.push_back("finish " + std::to_string(eye)); }
    void PrepareStereoTextures(Camera&, int eyes) override { steps.push_back("textures " + std::to_string(eyes)); }
    void FinishStereoRender(Camera&) override { steps.push_back("finish both"); }

    bool grants = false;
    std::vector<bool> notified;
    std::vector<std::string> steps;
};

// Records each eye it is asked to render.
class RecordingEyeRender final : public PerformEyeRenderFunction
{
public:
    void operator()(Camera&, uint32_t renderFlags, CullResults* results, int eye) override
    {
        // The cull results pointer is stored without ownership. Tests compare it with null or with
        // another call's pointer and do not read through it.
        calls.push_back({renderFlags, results, eye});
    }
    struct Call
    {
        uint32_t flags;
        CullResults* results;
        int eye;
    };
    std::vector<Call> calls;
};

class CameraStereoRenderTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Registered types outlast a single test, so the class is added only if it is not yet
        // known, and the registry is then initialized again to take it in.
        if (FindTypeByName("PlayerSettings") == nullptr)
        {
            VELTO_ENSURE_CLASS_FOR_TESTS(PlayerSettings, "Core");
            InitializeTypeRegistry();
        }
        m_VRDeviceSeam.Install(&vr);
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        m_VRDeviceSeam.Install(nullptr);
        CameraTest::TearDown();
    }
    StereoRenderVRDevice vr;
    Seam<IVRDevice>::ScopedOverride m_VRDeviceSeam;
    RecordingEyeRender eyes;
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(CameraStereoRenderTest, ACameraWhoseTargetEyeIsTheLeftCullsAndRendersOnlyTheLeftEye)
{
    Camera& camera = MakeCamera();
    camera.SetTargetEye(1);
    // Drops notices recorded while the camera was being made, leaving those of the render itself.
    vr.notified.clear();
    // Taken before the render so that the check at the end can show the view matrix was put back.
    const Matrix4x4f before = camera.GetWorldToCameraMatrix();
    camera.StereoRender(4, eyes);
    ASSERT_EQ(eyes.calls.size(), 1u);
    EXPECT_EQ(eyes.calls[0].eye, 0);
    // The caller's flags arrive unchanged, with no stereo flag added for a single eye.
    EXPECT_EQ(eyes.calls[0].flags, 4u);
    EXPECT_NE(eyes.calls[0].results, nullptr);
    EXPECT_EQ(vr.notified, (std::vector<bool>{false}));
    EXPECT_EQ(vr.steps, (std::vector<std::string>{"prepare 0", "finish 0"}));
    // The camera is as it was.
    EXPECT_FALSE(camera.IsRenderingStereoTarget());
    ExpectMatrixNear(before, camera.GetWorldToCameraMatrix());
}

TEST_F(CameraStereoRenderTest, BothEyesOfOneCullRenderOnceInSinglePassWhenTheDeviceGrantsIt)
{
    Camera& camera = MakeCamera();
    // The player's stereo rendering path 1 (single pass).
    PlayerSettings* player = CreateObjectFromCode<PlayerSettings>();
    // The path is set by reading a stored record with one field. The assertion below confirms that
    // the value arrived before the render depends on it.
    StoredSettings<OneField<int>> stored;
    stored.fields.name = "m_StereoRenderingPath";
    stored.fields.value = 1;
    SafeReadStoredInto(stored, *player);
    SetManagerInSlot(kPlayerSettingsSlot, player);
    ASSERT_EQ(player->GetStereoRenderingPath(), 1);
    // Single pass is set up here from three sides: the player's path, the graphics caps and the VR
    // device's grant. The second half of the test withdraws only the grant.
    GetGraphicsCaps().singlePassStereoSupport = 1;
    vr.grants = true;
    vr.notified.clear();
    camera.StereoRender(4, eyes);
    ASSERT_EQ(eyes.calls.size(), 1u);
    // Eye 2 stands for both eyes in one call. The texture step is given 3 for the same pair, so
    // the two numberings must not be mixed.
    EXPECT_EQ(eyes.calls[0].eye, 2);
    EXPECT_EQ(eyes.calls[0].flags, 4u | kRenderFlagSinglePassStereo);
    EXPECT_EQ(vr.notified, (std::vector<bool>{true}));
    EXPECT_EQ(vr.steps, (std::vector<std::string>{"textures 3", "finish both"}));

    // Without the grant: one shared cull, each eye rendered from it.
    eyes.calls.clear();
    vr.steps.clear();
    vr.grants = false;
    camera.StereoRender(4, eyes);
    ASSERT_EQ(eyes.calls.size(), 2u);
    EXPECT_EQ(eyes.calls[0].eye, 0);
    EXPECT_EQ(eyes.calls[1].eye, 1);
    // Equal pointers show that the second eye reused the first eye's cull results.
    EXPECT_EQ(eyes.calls[0].results, eyes.calls[1].results);
    // The slot is emptied before the object is deleted, so it does not keep a pointer to freed
    // settings.
    SetManagerInSlot(kPlayerSettingsSlot, nullptr);
    Object::DeleteInstance(player);
}
