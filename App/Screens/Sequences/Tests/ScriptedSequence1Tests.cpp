/*
 * Drives the first scripted sequence against recording targets and checks which calls it makes, in
 * what order, at what time and from which pointer position. Some tests step a single glide or fade
 * enumerator by hand; others call Begin and run frames until a named call has been recorded. The
 * sequence keeps its state in public fields, so a test sets the fields a coroutine reads before it
 * creates or steps that coroutine. Further tests check the script table and the choice of aspect
 * ratio without any scene, and the last one compares a whole run with a golden table.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Screens/Sequences/ScreenLabels.h"
#include "App/Screens/Sequences/ScriptedSequence1.h"
#include "App/Screens/Sequences/SequenceCore.h"
#include "App/Screens/Sequences/Tests/ScriptedSequence1Runs.h"
#include "App/Screens/Sequences/Tests/SequenceTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TimeManager.h"

namespace
{
using managed::Ref;
using Screens::ScriptedSequence1;
using sequencetest::Call;
using VeltoEngine::Vector2;

// Sequence 1 on a wired scene: every reference set, the recording targets
// in place, the defaults applied.
class ScriptedSequence1Test : public sequencetest::SequenceTest
{
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        m_Sequence = AddComponent<ScriptedSequence1>(*m_Pointer);
        // The defaults are applied before the references are assigned, so nothing they write can
        // replace the wiring below.
        m_Sequence->ApplyDefaults();
        m_Sequence->secondPointer = Shell(*m_SecondPointer);
        m_Sequence->cameraRig = AddComponent<Screens::AxisLookAt>(MakeGameObject("Rig"));
        m_Sequence->dragPart10 = Shell(MakeGameObject("Part10"));
        m_Sequence->selectionHud = Shell(MakeGameObject("Hud"));
        m_Sequence->frameEditor = managed::New<Frames::FrameEditorB>();
        m_Sequence->confirmButton = Shell(MakeGameObject("Confirm"));
        m_Sequence->buttonObject = Shell(MakeGameObject("ButtonObject"));
        GameObject& parent = MakeRectObject("ButtonParent", false);
        GameObject& button = MakeRectObject("NumberButton", false);
        // The number button has to be the parent's first child, because the script finds its aim
        // through that child.
        button.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>());
        m_Sequence->targetButtonParent = Shell(parent);
        // Thirteen captions give the indices 0 to 12; a shorter array stops the script at the
        // first caption beyond its end.
        m_Sequence->captions = MakeCaptions(13);
        m_Sequence->cover = Shell(*m_Cover);
    }
    void TearDown() override
    {
        m_Sequence = nullptr;
        SequenceTest::TearDown();
    }
    // The glide coroutine stepped by hand: the moving frames until it ends.
    int StepGlide(int32_t count, int32_t kind)
    {
        // Only calls that answer true are counted. The last call, which answers false, is the one
        // that snaps the pointer onto its target, so a glide with a step of 0.1 counts ten
        // although MoveNext runs eleven times.
        Ref<managed::IEnumerator> glide = m_Sequence->MovePointer(count, kind);
        int moving = 0;
        while (glide->MoveNext())
            ++moving;
        return moving;
    }
    // Runs the whole script; answers whether it handed over.
    bool RunToTheEnd()
    {
        m_Sequence->Begin();
        return RunUntil("editor.LoadPendingModeScene", 6000);
    }
    // The pointer's resting position when the step `what` was made.
    Vector2 PointerAt(const std::string& what)
    {
        // A fatal assertion can't be used in a function that returns a value, so a failed run is
        // reported here and the position is still returned.
        EXPECT_TRUE(RunUntil(what)) << what;
        return m_Sequence->pointerPosition;
    }

    Ref<ScriptedSequence1> m_Sequence;
};

TEST(ScriptedSequenceAspectTest, TheNearestRatioWinsAndATieKeepsTheLowerIndex)
{
    screenstest::EnsureScreensTestEnvironment();
    const Ref<managed::Array<float>> ratios = Screens::NewAspectRatios();
    struct Case
    {
        float width;
        float height;
        int32_t index;
    };
    // The chosen index is that of the ratio nearest to width / height: 960 x 640 is 1.5 and gives
    // 1, 1280 x 800 is 1.6 and gives 2. Shapes outside the table take the entry at that end, so
    // 768 x 1024 (0.75) gives 0 and 2160 x 1000 (2.16) gives 4.
    const Case cases[] = {{1024, 768, 0}, {2048, 1536, 0}, {1920, 1080, 4}, {2160, 1000, 4}, {1136, 640, 4},
                          {960, 640, 1},  {1280, 800, 2},  {768, 1024, 0},  {1, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Screens::AspectIndexFor(*ratios, c.width, c.height), c.index) << c.width << " x " << c.height;
    // A ratio exactly midway (in 32-bit floats) between two neighbours keeps
    // the lower index; the next float up goes to the upper one.
    int ties = 0;
    for (int32_t i = 0; i + 1 < 5; ++i)
    {
        // Rounding can put the exact tie a float or so away from the computed midpoint, or leave
        // several ties. The search therefore starts one float below it and tries eight
        // neighbouring values, skipping those whose two distances differ.
        float midway = std::nextafter(((*ratios)[i] + (*ratios)[i + 1]) * 0.5f, 0.0f);
        for (int step = 0; step < 8; ++step, midway = std::nextafter(midway, 10.0f))
        {
            if (std::fabs(midway - (*ratios)[i]) != std::fabs(midway - (*ratios)[i + 1]))
                continue;
            ++ties;
            EXPECT_EQ(Screens::AspectIndexFor(*ratios, midway, 1.0f), i);
        }
    }
    // Without this check the loop above could pass without having tested a single tie.
    EXPECT_GT(ties, 0);
    // These two values pin the switch from index 0 to index 1. An exact 4/3 next to 1.5 would put
    // the midpoint near 1.4167, and 1.416 would then still give 0.
    EXPECT_EQ(Screens::AspectIndexFor(*ratios, 1.415f, 1.0f), 0);
    EXPECT_EQ(Screens::AspectIndexFor(*ratios, 1.416f, 1.0f), 1);
}

TEST(ScriptedSequenceScriptTest, EveryRowEndsWithOneYieldOrTheEnd)
{
    const std::span<const Screens::Step> script = ScriptedSequence1::Script();
    EXPECT_EQ(Screens::LastState(script), 121);
    // The loop includes 121, the last state, whose row is checked like the others.
    for (int32_t state = 0; state <= 121; ++state)
    {
        const std::span<const Screens::Step> row = Screens::StateRow(script, state);
        // This must be fatal, since calling back() on an empty row below is undefined.
        ASSERT_FALSE(row.empty()) << state;
        int yields = 0;
        for (const Screens::Step& step : row)
            yields += Screens::Yields(step.kind) ? 1 : 0;
        const bool ends = row.back().kind == Screens::StepKind::End;
        // The count and the check of the last step work together: one yield in the row, and a
        // yield at its end, mean that no step can follow a yield within the same state.
        EXPECT_EQ(yields, ends ? 0 : 1) << "state " << state;
        EXPECT_TRUE(ends || Screens::Yields(row.back().kind)) << "state " << state;
    }
}

// One glide: the progress added per frame, the frames on which it moves, and the progress reached
// on the last of them, which may exceed 1.
struct GlideCase
{
    float step;
    int movingFrames;
    float lastProgress;
};

// Progress in 32-bit floats: 0.1 ends at 1.0000001 after ten frames, 0.15 at
// 1.05 after seven, 0.2 at exactly 1 after five, 0.6 at 1.2 after two; the
// snap after them drives nothing.
TEST_F(ScriptedSequence1Test, AGlideMovesByItsStepInFloatsAndTheSnapDrivesNothing)
{
    const GlideCase cases[] = {{0.1f, 10, 1.0000001f}, {0.15f, 7, 1.05f}, {0.2f, 5, 1.0f}, {0.6f, 2, 1.2f}};
    for (const GlideCase& c : cases)
    {
        // The recorder keeps adding to its list, so each case starts from an empty one.
        m_Targets.glides.clear();
        m_Sequence->pointerPosition = Vector2(0.0f, 0.0f);
        m_Sequence->pointerTarget = Vector2(100.0f, -50.0f);
        m_Sequence->stepFraction = c.step;
        EXPECT_EQ(StepGlide(1, Screens::kOrbit), c.movingFrames) << c.step;
        const std::vector<Call> orbits = m_Targets.Glides("rig.OrbitBy");
        ASSERT_EQ(static_cast<int>(orbits.size()), c.movingFrames) << c.step;
        float sumX = 0.0f;
        for (const Call& call : orbits)
            sumX += call.a;
        // Each call carries the movement since the frame before, so the sum is the distance times
        // the last progress. With a step of 0.15 that is 105 and with 0.6 it is 120, although the
        // pointer itself ends at 100.
        EXPECT_NEAR(sumX, 100.0f * c.lastProgress, 1e-3f) << c.step;
        // Exact equality holds because the snap puts the pointer on the target itself, whatever
        // the progress overshot by.
        EXPECT_EQ(m_Sequence->pointerPosition.x, 100.0f);
        EXPECT_EQ(m_Sequence->pointerPosition.y, -50.0f);
        EXPECT_NEAR(AnchoredPosition(*m_Pointer).x, 100.0f, 1e-4f);
    }
    // The exact progress values of a 0.1 glide.
    float progress = 0.0f;
    // The sum is built by repeated addition on purpose: its rounding carries the tenth value just
    // past 1, which is why a glide with this step has ten moving frames and not eleven.
    for (int i = 0; i < 10; ++i)
        progress += 0.1f;
    EXPECT_EQ(progress, 1.0000001f);
}

TEST_F(ScriptedSequence1Test, AGlideOntoItsStartDrivesZeroDeltas)
{
    m_Sequence->pointerPosition = Vector2(12.0f, 34.0f);
    m_Sequence->pointerTarget = Vector2(12.0f, 34.0f);
    m_Sequence->stepFraction = 0.1f;
    // The number of frames follows from the step alone, not from the distance, so a glide of no
    // length still takes ten frames and reports each of them.
    EXPECT_EQ(StepGlide(1, Screens::kPan), 10);
    const std::vector<Call> pans = m_Targets.Glides("rig.PanBy");
    ASSERT_EQ(pans.size(), 10u);
    for (const Call& call : pans)
    {
        EXPECT_EQ(call.a, 0.0f);
        EXPECT_EQ(call.b, 0.0f);
    }
}

TEST_F(ScriptedSequence1Test, PointersMovingApartZoomOutAndTogetherZoomIn)
{
    m_Sequence->pointerPosition = Vector2(-10.0f, 0.0f);
    m_Sequence->secondPointerPosition = Vector2(10.0f, 0.0f);
    m_Sequence->pointerTarget = Vector2(-20.0f, 0.0f);
    m_Sequence->secondPointerTarget = Vector2(20.0f, 0.0f);
    m_Sequence->stepFraction = 0.5f;
    EXPECT_EQ(StepGlide(2, Screens::kPinch), 2);
    std::vector<Call> zooms = m_Targets.Glides("rig.ZoomBy");
    ASSERT_EQ(zooms.size(), 2u);
    // The zoom amount is the old distance between the pointers minus the new one. They go from 20
    // apart to 40 in two frames, so each frame gives 20 - 30 = -10 and then 30 - 40 = -10.
    EXPECT_FLOAT_EQ(zooms[0].a, -10.0f);
    EXPECT_FLOAT_EQ(zooms[1].a, -10.0f);
    EXPECT_EQ(AnchoredPosition(*m_SecondPointer).x, 20.0f);
    m_Targets.glides.clear();
    m_Sequence->pointerTarget = Vector2(-10.0f, 0.0f);
    m_Sequence->secondPointerTarget = Vector2(10.0f, 0.0f);
    // This glide starts where the first one ended, at -20 and 20, so the distance shrinks from 40
    // to 20 and the sign turns positive.
    StepGlide(2, Screens::kPinch);
    zooms = m_Targets.Glides("rig.ZoomBy");
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_FLOAT_EQ(zooms[0].a, 10.0f);
    // One pointer pinches nothing.
    m_Targets.glides.clear();
    // With a count of 1 no zoom call is made at all, not even one with a zero amount.
    StepGlide(1, Screens::kPinch);
    EXPECT_TRUE(m_Targets.Glides("rig.ZoomBy").empty());
}

TEST_F(ScriptedSequence1Test, AFadeFollowsTheSmoothStepAndEndsAFrameAfterReachingOne)
{
    m_Cover->Activate();
    m_CoverImage->set_color(VeltoEngine::Color(0.2f, 0.4f, 0.6f, 0.0f));
    // Zero length: done at the first call, alpha fadeTo.
    m_Sequence->fadeDuration = 0.0f;
    m_Sequence->fadeFrom = 0.0f;
    m_Sequence->fadeTo = 1.0f;
    // Progress is measured from this time, so it has to be taken just before the fade is first
    // stepped.
    m_Sequence->fadeStartTime = VeltoEngine::Time::get_time();
    Ref<managed::IEnumerator> fade = m_Sequence->FadeCover(m_CoverImage.Get());
    EXPECT_FALSE(fade->MoveNext());
    EXPECT_EQ(CoverAlpha(), 1.0f);

    // 0.1 s at 1/16 s frames: progress 0, 0.625, 1.25, then the end.
    m_Sequence->fadeDuration = 0.1f;
    m_Sequence->fadeFrom = 1.0f;
    m_Sequence->fadeTo = 0.25f;
    m_Sequence->fadeStartTime = VeltoEngine::Time::get_time();
    fade = m_Sequence->FadeCover(m_CoverImage.Get());
    std::vector<float> alphas;
    for (int frame = 0; frame < 10; ++frame)
    {
        const bool running = fade->MoveNext();
        // The alpha is sampled after every call, the final one included, and the frame advances
        // only while the fade is running. The first sample therefore belongs to progress 0.
        alphas.push_back(CoverAlpha());
        if (!running)
            break;
        EndFrame();
    }
    const auto smooth = [](float t)
    {
        t = std::fmin(1.0f, std::fmax(0.0f, t));
        const float w = 3.0f * t * t - 2.0f * t * t * t;
        return 1.0f + (0.25f - 1.0f) * w;
    };
    ASSERT_EQ(alphas.size(), 4u);
    EXPECT_FLOAT_EQ(alphas[0], smooth(0.0f));
    // At progress 0.625 the smooth step is 3 * 0.390625 - 2 * 0.244141 = 0.683594, so alpha is 1 -
    // 0.75 * 0.683594, about 0.4873.
    EXPECT_FLOAT_EQ(alphas[1], smooth(0.625f));
    // Progress past 1 is clamped, so this frame already shows the final alpha, yet the fade yields
    // once more and ends only on the fourth call.
    EXPECT_FLOAT_EQ(alphas[2], smooth(1.25f));
    EXPECT_EQ(alphas[3], 0.25f);
    // The fade changes alpha only; the colour channels keep the values set at the top.
    EXPECT_EQ(m_CoverImage->get_color().r, 0.2f);
    EXPECT_EQ(m_CoverImage->get_color().b, 0.6f);
}

TEST_F(ScriptedSequence1Test, TheEnumeratorsRefuseAResetAndShowWhatTheyYielded)
{
    Ref<managed::IEnumerator> script = m_Sequence->RunScript();
    EXPECT_EQ(screenstest::RaisedClass([&] { script->Reset(); }), "System.NotSupportedException");
    m_Sequence->pointerTarget = Vector2(1.0f, 1.0f);
    m_Sequence->stepFraction = 0.5f;
    Ref<managed::IEnumerator> glide = m_Sequence->MovePointer(1, Screens::kGlide);
    EXPECT_TRUE(glide->MoveNext());
    EXPECT_FALSE(glide->GetCurrent());
}

TEST_F(ScriptedSequence1Test, BeginActivatesZeroesAndStartsWithTheCoverComingIn)
{
    // The pointer is switched off and both positions are made non-zero first, so that the checks
    // below can only pass through what Begin does.
    m_Pointer->Deactivate();
    m_Sequence->pointerPosition = Vector2(5.0f, 5.0f);
    m_Sequence->secondPointerPosition = Vector2(6.0f, 6.0f);
    m_Sequence->Begin();
    EXPECT_TRUE(m_Pointer->IsActive());
    EXPECT_EQ(m_Sequence->pointerPosition.x, 0.0f);
    EXPECT_EQ(m_Sequence->secondPointerPosition.y, 0.0f);
    EXPECT_TRUE(m_Cover->IsActive());
    EXPECT_EQ(m_Sequence->fadeTo, 1.0f);
    // The cover's fade ends after 0.1 s with alpha exactly 1, then the
    // script waits 0.8 s and chooses the screen shape.
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    EXPECT_EQ(CoverAlpha(), 1.0f);
    EXPECT_FALSE(m_Sequence->aspectRatios);
    // Sixteen more frames of 1/16 s make a full second, enough to pass the wait of 0.8 s.
    for (int frame = 0; frame < 16; ++frame)
        Frame();
    ASSERT_TRUE(m_Sequence->aspectRatios);
    EXPECT_EQ(m_Sequence->aspectRatios->GetLength(), 5);
}

// Every discrete call of the script, in order, written from the script's
// table by hand.
TEST_F(ScriptedSequence1Test, TheWholeScriptMakesItsCallsInOrderAndHandsOver)
{
    ASSERT_TRUE(RunToTheEnd());
    // Glide frames are left out of this list. The drag points are fractions of the 1024 x 768
    // screen measured from its centre: -122.88 is -0.12 * 1024 and 138.24 is 0.18 * 768.
    const std::vector<std::string> expected = {
        "rig.ApplyPreset 1",
        "slot10.BeginDragAt -122.88 138.24",
        "slot10.EndDrag",
        "hud.EnableHandleSetB",
        "hud.EnableHandleSetA",
        "slot10.BeginDragAt -122.88 138.24",
        "slot10.EndDrag",
        "hud.ClearSelection",
        "editor.GoToPreviousFrame",
        "rig.ApplyPreset 0",
        "editor.GoToNextFrame",
        "slot10.BeginDragAt -112.64 168.96",
        "slot10.EndDrag",
        "editor.Confirm 0",
        "editor.GoToNextFrame",
        "editor.GoToNextFrame",
        "editor.GoToNextFrame",
        "hud.ClearSelection",
        "editor.BeginPlayback",
        "editor.TogglePanel",
        "editor.ResetCurrentPose 1",
        "editor.OnButtonObject ButtonObject",
        "editor.ToggleSidePanel",
        "editor.OpenNumberPanel 1",
        "editor.ShowFrameCountMessage",
        "editor.OnButtonObject NumberPanel",
        "editor.CloseSidePanel",
        "hud.ClearSelection",
        "editor.Confirm 0",
        "rig.ApplyPreset 4",
        "editor.TogglePlayback",
        "editor.TogglePlayback",
        "editor.ToggleAnimationPanel",
        "editor.OnTouchStrip",
        "editor.OnTouchPanel",
        "editor.Confirm 1",
        "editor.TogglePlayback",
        "editor.TogglePlayback",
        "editor.ShowFrameNumber",
        "editor.LoadPendingModeScene",
    };
    EXPECT_EQ(m_Targets.Steps(), expected);
    // The glide frames: orbits of states 4, 6 and 8 (ten each) and 94 (two),
    // the pan of state 12, the pinches of 20 and 22 (ten), 24 (five, step
    // 0.2) and 95 (two), the part drags of 41 and 61.
    EXPECT_EQ(m_Targets.Glides("rig.OrbitBy").size(), 32u);
    // 27 is 10 + 10 + 5 + 2, while the two part drags below take ten frames each.
    EXPECT_EQ(m_Targets.Glides("rig.PanBy").size(), 10u);
    EXPECT_EQ(m_Targets.Glides("rig.ZoomBy").size(), 27u);
    EXPECT_EQ(m_Targets.Glides("slot10.DragTo").size(), 20u);
    // The script has ended: nothing more comes.
    const size_t calls = m_Targets.all.size();
    for (int frame = 0; frame < 40; ++frame)
        Frame();
    EXPECT_EQ(m_Targets.all.size(), calls);
    EXPECT_EQ(m_Targets.all.back(), "editor.LoadPendingModeScene");
}

// State 85 aims at the number button (the parent's first child, at the
// world origin here) with the 4:3 offset (0.04, -0.04) from the pointer's
// centre anchors.
TEST_F(ScriptedSequence1Test, TheNumberButtonIsAimedAtThroughItsScreenPlace)
{
    m_Sequence->Begin();
    const Vector2 aimed = PointerAt("editor.OpenNumberPanel");
    // This works out as -0.46 * 1024 = -471.04, and the line below as -0.54 * 768 = -414.72.
    EXPECT_FLOAT_EQ(aimed.x, (0.0f - 0.5f + 0.04f) * 1024.0f);
    EXPECT_FLOAT_EQ(aimed.y, (0.0f - 0.5f - 0.04f) * 768.0f);
}

TEST_F(ScriptedSequence1Test, TheTwoFingerPanStartsFromTheSecondPointersPlace)
{
    m_Sequence->Begin();
    ASSERT_TRUE(RunUntil("rig.PanBy"));
    // The place is 0.05 of the screen's width and height: 0.05 * 1024 = 51.2 and 0.05 * 768 =
    // 38.4.
    EXPECT_EQ(m_Sequence->secondPointerPosition.x, 51.2f);
    EXPECT_EQ(m_Sequence->secondPointerPosition.y, 38.4f);
    EXPECT_TRUE(m_SecondPointer->IsActive());
}

// A screen size with the pointer positions expected at the play button and, for x only, at the
// next-frame button.
struct ShapeCase
{
    int32_t width;
    int32_t height;
    float playX;
    float playY;
    float nextFrameX;
};

class ScriptedSequence1ShapeTest : public ScriptedSequence1Test, public ::testing::WithParamInterface<ShapeCase>
{
};

// The chapter 7 buttons by screen shape: the first column on 4:3, the last on
// 16:9; state 49 lies at 266.24 for the first three shapes.
TEST_P(ScriptedSequence1ShapeTest, EdgeButtonsFollowTheScreenShape)
{
    const ShapeCase c = GetParam();
    // The size must be set before the script starts, because the script picks its shape from the
    // screen early in the run and aims by that choice.
    SetScreen(c.width, c.height);
    m_Sequence->Begin();
    // The next-frame position is read first because the script makes its next-frame calls before
    // it begins playback.
    const Vector2 nextFrame = PointerAt("editor.GoToNextFrame");
    EXPECT_EQ(nextFrame.x, c.nextFrameX);
    EXPECT_EQ(nextFrame.y, 84.48f);
    const Vector2 play = PointerAt("editor.BeginPlayback");
    EXPECT_EQ(play.x, c.playX);
    EXPECT_EQ(play.y, c.playY);
}

// The expected positions stay in 1024 x 768 units on every screen: on 1920 x 1080 the play button
// is at -0.315 * 1024 = -322.56 and -0.365 * 768 = -280.32.
INSTANTIATE_TEST_SUITE_P(Shapes, ScriptedSequence1ShapeTest,
                         ::testing::Values(ShapeCase{1024, 768, -276.48f, -299.52f, 266.24f},
                                           ShapeCase{1280, 800, -296.96f, -299.52f, 266.24f},
                                           ShapeCase{1600, 960, -307.2f, -284.16f, 286.72f},
                                           ShapeCase{1920, 1080, -322.56f, -280.32f, 291.84f}));

TEST_F(ScriptedSequence1Test, ThePlaybackTogglesLieTheirWaitsApart)
{
    ASSERT_TRUE(RunToTheEnd());
    std::vector<double> toggles;
    for (const Call& call : m_Targets.steps)
        if (call.what == "editor.TogglePlayback")
            toggles.push_back(call.time);
    ASSERT_EQ(toggles.size(), 4u);
    // Waits end on the first frame at or past their time (1/16 s frames).
    EXPECT_GE(toggles[1] - toggles[0], 1.5);
    // A wait may run over by less than one frame of 0.0625 s; the extra 1e-6 allows for rounding
    // in the recorded times.
    EXPECT_LT(toggles[1] - toggles[0], 1.5 + 0.0625 + 1e-6);
    EXPECT_GE(toggles[3] - toggles[2], 3.5);
    EXPECT_LT(toggles[3] - toggles[2], 3.5 + 0.0625 + 1e-6);
}

TEST_F(ScriptedSequence1Test, AMissingReferenceStopsTheScriptWhereItIs)
{
    // Three captions leave 0 to 2 as the valid indices, which replaces the full set wired by the
    // fixture.
    m_Sequence->captions = MakeCaptions(3);
    m_Sequence->Begin();
    for (int frame = 0; frame < 400; ++frame)
        Frame();
    // Caption 3 (state 26) is beyond the array: the script stops after the
    // pinches and before the part drag.
    EXPECT_FALSE(m_Targets.Glides("rig.ZoomBy").empty());
    // The next recorded step would be the start of the part drag, so a list holding more than the
    // preset call means that the script ran on past the missing caption.
    EXPECT_TRUE(m_Targets.Steps().empty() || m_Targets.Steps() == std::vector<std::string>{"rig.ApplyPreset 1"});
}

// Every call of the whole script, the glide frames included, against its
// golden table: a change in any row of the script fails here.
TEST_F(ScriptedSequence1Test, EveryCallFrameByFrameMatchesTheGoldenRuns)
{
    ASSERT_TRUE(RunToTheEnd());
    sequencetest::ExpectRuns(m_Targets.Runs(), sequencetest::kSequence1Runs);
}
} // namespace
