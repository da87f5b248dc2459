/*
 * Runs the second scripted sequence on a wired scene and checks its recorded calls, their counts
 * and timing, and the pointer's place at the next-frame button. The tests call Begin and then run
 * frames until a named call appears, after which they read the recorder or the sequence's public
 * fields. Discrete steps and glide frames are recorded in separate lists and also together in one
 * ordered list, which the back-to-back orbit test searches.
 */
#include <string>
#include <vector>

#include "App/Screens/Sequences/ScreenLabels.h"
#include "App/Screens/Sequences/ScriptedSequence2.h"
#include "App/Screens/Sequences/Tests/ScriptedSequence2Runs.h"
#include "App/Screens/Sequences/Tests/SequenceTestSupport.h"
#include "Host/ManagedRuntime/New.h"

namespace
{
using managed::Ref;
using Screens::ScriptedSequence2;
using sequencetest::Call;
using VeltoEngine::Vector2;

// Sequence 2 on a wired scene with three draggable parts, one pointer and seven captions; the
// defaults are applied before the references so that they can't replace them.
class ScriptedSequence2Test : public sequencetest::SequenceTest
{
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        m_Sequence = AddComponent<ScriptedSequence2>(*m_Pointer);
        m_Sequence->ApplyDefaults();
        m_Sequence->cameraRig = AddComponent<Screens::AxisLookAt>(MakeGameObject("Rig"));
        m_Sequence->dragPart10 = Shell(MakeGameObject("Part10"));
        m_Sequence->dragPart11 = Shell(MakeGameObject("Part11"));
        m_Sequence->dragPart01 = Shell(MakeGameObject("Part01"));
        m_Sequence->selectionHud = Shell(MakeGameObject("Hud"));
        m_Sequence->frameEditor = managed::New<Frames::FrameEditorB>();
        m_Sequence->confirmButton = Shell(MakeGameObject("Confirm"));
        m_Sequence->captions = MakeCaptions(7);
        m_Sequence->cover = Shell(*m_Cover);
    }
    void TearDown() override
    {
        m_Sequence = nullptr;
        SequenceTest::TearDown();
    }

    Ref<ScriptedSequence2> m_Sequence;
};

TEST_F(ScriptedSequence2Test, TheWholeScriptMakesItsCallsInOrderAndHandsOver)
{
    m_Sequence->Begin();
    // This is fatal because the checks below describe a finished run and would only report
    // follow-on failures after an incomplete one.
    ASSERT_TRUE(RunUntil("editor.LoadPendingModeScene", 6000));
    const std::vector<std::string> expected = {
        "rig.ApplyPreset 2",     "slot10.BeginDragAt -122.88 138.24",
        "slot10.EndDrag",        "hud.ClearSelection",
        "editor.GoToNextFrame",  "slot10.BeginDragAt -138.24 138.24",
        "slot10.EndDrag",        "slot11.BeginDragAt -189.44 -130.56",
        "slot11.EndDrag",        "slot01.BeginDragAt -176.128 -122.88",
        "slot01.EndDrag",        "slot11.BeginDragAt -199.68 -122.88",
        "slot11.EndDrag",        "ik.On",
        "hud.ClearSelection",    "editor.Confirm 0",
        "rig.ApplyPreset 2",     "editor.TogglePlayback",
        "editor.TogglePlayback", "editor.LoadPendingModeScene",
    };
    EXPECT_EQ(m_Targets.Steps(), expected);
    // States 13 and 14 (ten frames each) and 54 (two), the pan of 53 (two),
    // the drags of slots 4 (states 7 and 30), 5 (36 and 48) and 6 (42).
    EXPECT_EQ(m_Targets.Glides("rig.OrbitBy").size(), 22u);
    EXPECT_EQ(m_Targets.Glides("rig.PanBy").size(), 2u);
    EXPECT_EQ(m_Targets.Glides("slot10.DragTo").size(), 20u);
    EXPECT_EQ(m_Targets.Glides("slot11.DragTo").size(), 20u);
    EXPECT_EQ(m_Targets.Glides("slot01.DragTo").size(), 10u);
    std::vector<double> toggles;
    for (const Call& call : m_Targets.steps)
        if (call.what == "editor.TogglePlayback")
            toggles.push_back(call.time);
    ASSERT_EQ(toggles.size(), 2u);
    // The wait of 3.5 s ends on the first frame at or past its time, so the gap is less than one
    // frame of 1/16 s longer.
    EXPECT_GE(toggles[1] - toggles[0], 3.5);
    EXPECT_LT(toggles[1] - toggles[0], 3.5 + 0.0625 + 1e-6);
    const size_t calls = m_Targets.all.size();
    // Forty more frames show that the script stays finished after handing over.
    for (int frame = 0; frame < 40; ++frame)
        Frame();
    EXPECT_EQ(m_Targets.all.size(), calls);
}

// States 13 and 14 orbit back to back: twenty orbit frames with no other call
// between them, out along (20.48, 7.68) and back.
TEST_F(ScriptedSequence2Test, TwoOrbitsRunBackToBack)
{
    m_Sequence->Begin();
    ASSERT_TRUE(RunUntil("editor.GoToNextFrame"));
    // Starting from the list's size marks "not found": if no orbit turns up, the assertion after
    // the loop fails.
    size_t first = m_Targets.all.size();
    for (size_t i = 0; i < m_Targets.all.size(); ++i)
        if (m_Targets.all[i].rfind("rig.OrbitBy", 0) == 0)
        {
            first = i;
            break;
        }
    // The condition means first + 20 <= size, so the loop below can't read past the end of the
    // list.
    ASSERT_LT(first + 20, m_Targets.all.size() + 1);
    // A search that may match only at position 0 tests for a prefix, so the arguments written
    // after the name don't matter.
    for (size_t i = first; i < first + 20; ++i)
        EXPECT_EQ(m_Targets.all[i].rfind("rig.OrbitBy", 0), 0u) << m_Targets.all[i];
    float sumX = 0.0f;
    for (const Call& call : m_Targets.Glides("rig.OrbitBy"))
        sumX += call.a;
    // Ten frames of 2.048 and ten of -2.048 cancel out up to rounding. The later orbit of 61.44
    // isn't in the sum, because the run stopped at the next-frame call.
    EXPECT_NEAR(sumX, 0.0f, 1e-3f);
}

class ScriptedSequence2ShapeTest : public ScriptedSequence2Test, public ::testing::WithParamInterface<int32_t>
{
};

// The next-frame glide of state 20 ends on the same point for every shape.
TEST_P(ScriptedSequence2ShapeTest, TheNextFrameButtonIsTheSameOnEveryShape)
{
    // The height stays at 768 and only the width varies, which changes the ratio the script sees.
    SetScreen(GetParam(), 768);
    m_Sequence->Begin();
    ASSERT_TRUE(RunUntil("editor.GoToNextFrame"));
    // The point is 0.26 * 1024 = 266.24 and 0.11 * 768 = 84.48 on each shape, whereas sequence 1
    // moves its next-frame point outwards on the wider ones.
    EXPECT_EQ(m_Sequence->pointerPosition.x, 266.24f);
    EXPECT_EQ(m_Sequence->pointerPosition.y, 84.48f);
}

// At a height of 768 these widths give ratios of about 1.333, 1.5, 1.6, 1.66 and 1.777.
INSTANTIATE_TEST_SUITE_P(Shapes, ScriptedSequence2ShapeTest, ::testing::Values(1024, 1152, 1229, 1275, 1365));

// Every call of the whole script, the glide frames included, against its
// golden table: a change in any row of the script fails here.
TEST_F(ScriptedSequence2Test, EveryCallFrameByFrameMatchesTheGoldenRuns)
{
    m_Sequence->Begin();
    ASSERT_TRUE(RunUntil("editor.LoadPendingModeScene", 6000));
    sequencetest::ExpectRuns(m_Targets.Runs(), sequencetest::kSequence2Runs);
}
} // namespace
