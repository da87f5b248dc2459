/*
 * Runs the third, fourth and fifth scripted sequences against recording targets and compares the
 * calls they make with expected lists and golden tables. MemberTest wires the references of one
 * sequence in SetUp; its tests then either call Begin and step frames until a named call turns up,
 * or set the pointer fields by hand and drive a single glide. Most assertions read m_Targets,
 * where the discrete calls, the glide calls and their times gather, so a count covers what was
 * recorded since the test began. Two tests without a fixture read the script tables directly, and
 * ScriptedSequenceFrameTest reaches the hooks of all five sequences by name through the managed
 * class.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "App/Screens/ScreensTexts.h"
#include "App/Screens/Sequences/ScreenLabels.h"
#include "App/Screens/Sequences/ScriptedSequence1.h"
#include "App/Screens/Sequences/ScriptedSequence2.h"
#include "App/Screens/Sequences/ScriptedSequence3.h"
#include "App/Screens/Sequences/ScriptedSequence4.h"
#include "App/Screens/Sequences/ScriptedSequence5.h"
#include "App/Screens/Sequences/Tests/ScriptedSequence3Runs.h"
#include "App/Screens/Sequences/Tests/ScriptedSequence4Runs.h"
#include "App/Screens/Sequences/Tests/ScriptedSequence5Runs.h"
#include "App/Screens/Sequences/Tests/SequenceTestSupport.h"
#include "Host/ManagedRuntime/New.h"

namespace
{
using managed::Ref;
using sequencetest::Call;
using VeltoEngine::Vector2;

// Sequences 3 to 5 on a wired scene with the recording targets.
template <class M> class MemberTest : public sequencetest::SequenceTest
{
protected:
    // The base has to run first, because it makes m_Pointer, the object the sequence is added to,
    // and m_Cover, which becomes its cover.
    void SetUp() override
    {
        SequenceTest::SetUp();
        m_Sequence = this->template AddComponent<M>(*m_Pointer);
        m_Sequence->ApplyDefaults();
        // The rig, the hud and the confirm button only need to exist. The recording targets ignore
        // the objects handed to them and answer with their own doubles, so no real camera or
        // button behaviour takes part.
        m_Sequence->cameraRig = this->template AddComponent<Screens::AxisLookAt>(MakeGameObject("Rig"));
        m_Sequence->selectionHud = Shell(MakeGameObject("Hud"));
        m_Sequence->confirmButton = Shell(MakeGameObject("Confirm"));
        m_Sequence->captions = MakeCaptions(6);
        m_Sequence->cover = Shell(*m_Cover);
        // The part fields differ between the sequences. The requires expression depends on M, so a
        // branch for a field that M does not declare is discarded instead of failing to compile.
        if constexpr (requires { m_Sequence->dragPart10; })
            m_Sequence->dragPart10 = Shell(MakeGameObject("Part10"));
        if constexpr (requires { m_Sequence->dragParts08; })
        {
            // Sequence 3 turns slot08 three times and drags slot11 twice in its expected list,
            // which is where the counts 3 and 2 come from.
            m_Sequence->dragParts08 = Holders("Part08", 3);
            m_Sequence->dragParts11 = Holders("Part11", 2);
        }
        if constexpr (requires { m_Sequence->dragParts; })
            m_Sequence->dragParts = Holders("Part", 5);
        using Editor = std::remove_cvref_t<decltype(*m_Sequence->frameEditor)>;
        // Editor is deduced from the field itself, so each sequence gets the type it declares. The
        // calls still end in EditorDouble, which the targets return whatever editor they are
        // given.
        m_Sequence->frameEditor = managed::New<Editor>();
    }
    void TearDown() override
    {
        // The sequence reference is released before the base takes the scene down, so the fixture
        // does not hold on to a component of a destroyed object.
        m_Sequence = nullptr;
        SequenceTest::TearDown();
    }
    // Names are the prefix plus the index, so Holders("Part", 5) gives Part0 to Part4. A shorter
    // array than the script needs can be made on purpose, as the test of the missing element does.
    Ref<Screens::GameObjectArray> Holders(const std::string& prefix, int count)
    {
        Ref<Screens::GameObjectArray> holders = managed::NewArray<Ref<VeltoEngine::GameObject>>(count);
        for (int i = 0; i < count; ++i)
            (*holders)[i] = Shell(MakeGameObject((prefix + std::to_string(i)).c_str()));
        return holders;
    }
    // Answers false when the hand-over is not recorded within 8000 frames, which at 0.0625 s a
    // frame is 500 s of game time. Callers assert on the result, since a stalled script would
    // otherwise only show up as a confusing difference in the lists.
    bool RunToTheEnd()
    {
        m_Sequence->Begin();
        return RunUntil("editor.LoadPendingModeScene", 8000);
    }
    // The last press of the script is the playback button; the two toggles
    // lie 3.5 s apart; the hand-over is the last call and the script ends.
    void ExpectTheHandOver()
    {
        // A fatal failure leaves this helper only. The calling test goes on and compares its own
        // lists with whatever was recorded up to then.
        ASSERT_TRUE(RunToTheEnd());
        // Exact comparison works because a finished glide leaves the pointer on the target itself
        // and not on a sum of rounded steps.
        EXPECT_EQ(m_Sequence->pointerPosition.x, -112.64f);
        EXPECT_EQ(m_Sequence->pointerPosition.y, -299.52f);
        std::vector<double> toggles;
        for (const Call& call : m_Targets.steps)
            if (call.what == "editor.TogglePlayback")
                toggles.push_back(call.time);
        ASSERT_EQ(toggles.size(), 2u);
        // The wait can end only on a frame, so the gap may run over 3.5 s by as much as one frame
        // of 0.0625 s. The 1e-6 allows for rounding in the clock.
        EXPECT_GE(toggles[1] - toggles[0], 3.5);
        EXPECT_LT(toggles[1] - toggles[0], 3.5 + 0.0625 + 1e-6);
        // Forty further frames, 2.5 s of game time, must add nothing to the record. That shows the
        // script has ended and is not merely waiting after the hand-over.
        const size_t calls = m_Targets.all.size();
        for (int frame = 0; frame < 40; ++frame)
            Frame();
        EXPECT_EQ(m_Targets.all.size(), calls);
        EXPECT_EQ(m_Targets.all.back(), "editor.LoadPendingModeScene");
    }
    // Drives the glide's enumerator directly, with no Frame call, so the clock stands still and
    // the recorded calls share one time. The result counts the yields; the last MoveNext, which
    // returns false, is not included. The caller sets pointerPosition, pointerTarget and
    // stepFraction first, and partIndex for the kinds that pick a part.
    int StepGlide(int32_t kind)
    {
        Ref<managed::IEnumerator> glide = m_Sequence->MovePointer(kind);
        int moving = 0;
        while (glide->MoveNext())
            ++moving;
        return moving;
    }

    Ref<M> m_Sequence;
};

using ScriptedSequence3Test = MemberTest<Screens::ScriptedSequence3>;
using ScriptedSequence4Test = MemberTest<Screens::ScriptedSequence4>;
using ScriptedSequence5Test = MemberTest<Screens::ScriptedSequence5>;

// The hooks the engine finds by their described names on every member: the
// initialisation hook "Awake" puts the shared defaults in place (and the
// first part holder where the member walks a list of them), "Start" changes
// nothing, and the glide takes the pointer count only in the member that
// glides two pointers.
class ScriptedSequenceFrameTest : public sequencetest::SequenceTest
{
protected:
    // Looks the hooks up by name and runs them through their thunks, so a hook that is missing
    // from the managed class or registered under another name fails here even if the C++ method
    // exists.
    template <class M> void Check(const char* name, std::vector<std::string> glideParameters)
    {
        SCOPED_TRACE(name);
        const Ref<M> member = this->template AddComponent<M>(MakeGameObject(name));
        const managed::Class* klass = managed::ClassOf<M>::Get();
        const auto call = [&](const char* hook)
        {
            // The 0 asks for the overload without parameters. The assertion leaves only the
            // lambda, which is enough to keep a null method from being called.
            const managed::Method* method = klass->FindMethod(hook, 0);
            ASSERT_NE(method, nullptr) << hook;
            method->GetThunk()(member.Get(), nullptr);
        };
        // Start from values that differ from the defaults: 7 for the three fade fields, 3 for the
        // aspect and 2 for the part. A field that Awake leaves alone then keeps its odd value and
        // fails the check.
        member->fadeFrom = member->fadeTo = member->fadeDuration = 7.0f;
        member->aspectIndex = 3;
        if constexpr (requires { member->partIndex; })
            member->partIndex = 2;
        call("Awake");
        EXPECT_EQ(member->fadeFrom, 0.0f);
        EXPECT_EQ(member->fadeTo, 1.0f);
        EXPECT_EQ(member->fadeDuration, 0.1f);
        EXPECT_EQ(member->aspectIndex, 0);
        if constexpr (requires { member->partIndex; })
        {
            EXPECT_EQ(member->partIndex, 0);
        }
        // If Start applied the defaults again, this 7 would turn back into 1.
        member->fadeTo = 7.0f;
        call("Start");
        EXPECT_EQ(member->fadeTo, 7.0f) << "the empty hook";

        // Here the lookup goes by name alone, because the number of parameters is part of what is
        // checked. The names are compared in order, so swapping pointerCount and kind would fail
        // as well.
        const managed::Method* glide = klass->FindMethod("MovePointer");
        ASSERT_NE(glide, nullptr);
        std::vector<std::string> parameters;
        for (int i = 0; i < glide->GetParameterCount(); ++i)
            parameters.push_back(glide->GetParameterName(i));
        EXPECT_EQ(parameters, glideParameters);
        for (const char* other : {"Begin", "RunScript", "FadeCover"})
            EXPECT_NE(klass->FindMethod(other), nullptr) << other;
    }
};

TEST_F(ScriptedSequenceFrameTest, EveryMembersHooksSetTheSharedDefaultsAndTheGlideTakesItsPointers)
{
    // The name serves as the game object's name and as the trace text, so a failure inside Check
    // tells which sequence it belongs to.
    Check<Screens::ScriptedSequence1>("One", {"pointerCount", "kind"});
    Check<Screens::ScriptedSequence2>("Two", {"kind"});
    Check<Screens::ScriptedSequence3>("Three", {"kind"});
    Check<Screens::ScriptedSequence4>("Four", {"kind"});
    Check<Screens::ScriptedSequence5>("Five", {"kind"});
}

// The state numbers must run without gaps from 0 to the last one: for sequence 3 that means a
// non-empty row for each state from 0 to 70.
TEST(ScriptedSequenceTablesTest, EveryMembersRowsEndWithOneYieldOrTheEnd)
{
    const struct
    {
        std::span<const Screens::Step> script;
        int32_t last;
    } members[] = {
        {Screens::ScriptedSequence3::Script(), 70}, {Screens::ScriptedSequence4::Script(), 93}, {Screens::ScriptedSequence5::Script(), 67}};
    for (const auto& member : members)
    {
        EXPECT_EQ(Screens::LastState(member.script), member.last);
        for (int32_t state = 0; state <= member.last; ++state)
        {
            const std::span<const Screens::Step> row = Screens::StateRow(member.script, state);
            ASSERT_FALSE(row.empty()) << member.last << ": " << state;
            int yields = 0;
            for (const Screens::Step& step : row)
                yields += Screens::Yields(step.kind) ? 1 : 0;
            // A row that closes with End hands control back for good and so holds no yield. A row
            // with another last step holds exactly one, since a state is the stretch of script
            // between two yields.
            EXPECT_EQ(yields, row.back().kind == Screens::StepKind::End ? 0 : 1) << member.last << ": " << state;
        }
    }
}

// Each member's caption table has one text per panel its script shows: the
// panels 0 to the highest index the script names, each shown at least once.
TEST(ScriptedSequenceTablesTest, EveryMembersCaptionTableHoldsOneTextPerPanelItsScriptShows)
{
    namespace texts = Screens::ScreensTexts;
    const struct
    {
        std::span<const Screens::Step> script;
        std::span<const char* const> captions;
    } members[] = {{Screens::ScriptedSequence1::Script(), texts::kSequence1Captions},
                   {Screens::ScriptedSequence2::Script(), texts::kSequence2Captions},
                   {Screens::ScriptedSequence3::Script(), texts::kSequence3Captions},
                   {Screens::ScriptedSequence4::Script(), texts::kSequence4Captions},
                   {Screens::ScriptedSequence5::Script(), texts::kSequence5Captions}};
    for (size_t m = 0; m < std::size(members); ++m)
    {
        std::vector<int> shown;
        // Starting at -1 makes the size check below hold for a script without captions too: -1 + 1
        // asks for an empty table.
        int32_t highest = -1;
        for (const Screens::Step& step : members[m].script)
        {
            if (step.kind != Screens::StepKind::CaptionOn && step.kind != Screens::StepKind::CaptionOff)
                continue;
            // Steps that hide a panel raise the highest index as well, but only the ones that show
            // a panel are collected. A panel that is hidden and never shown therefore fails the
            // search further down.
            highest = std::max(highest, step.arg);
            if (step.kind == Screens::StepKind::CaptionOn)
                shown.push_back(step.arg);
        }
        // With a highest index of 4 the table must hold five texts. The check is fatal because the
        // loop below indexes the table up to that same number.
        ASSERT_EQ(members[m].captions.size(), static_cast<size_t>(highest + 1)) << "sequence " << m + 1;
        for (int32_t i = 0; i <= highest; ++i)
        {
            EXPECT_NE(std::find(shown.begin(), shown.end(), i), shown.end()) << "sequence " << m + 1 << " caption " << i;
            EXPECT_GT(std::string(members[m].captions[static_cast<size_t>(i)]).size(), 0u);
        }
    }
}

TEST_F(ScriptedSequence3Test, TheWholeScriptMakesItsCallsInOrderAndHandsOver)
{
    ExpectTheHandOver();
    const std::vector<std::string> expected = {
        "ik.Off",
        "rig.ApplyPreset 3",
        "slot10.BeginDragAt -143.36 99.84",
        "slot10.EndDrag",
        "slot08.BeginDrag",
        "slot08.EndDrag",
        "slot08.BeginDrag",
        "slot08.EndDrag",
        "slot08.BeginDrag",
        "slot08.EndDrag",
        "hud.ClearSelection",
        "editor.GoToNextFrame",
        "editor.Confirm 0",
        "rig.ApplyPreset 3",
        "editor.GoToNextFrame",
        "ik.Update",
        "slot11.BeginDragAt -153.6 7.68",
        "slot11.EndDrag",
        "slot11.BeginDragAt -184.32 7.68",
        "slot11.EndDrag",
        "hud.ClearSelection",
        "editor.GoToNextFrame",
        "ik.Update",
        "editor.GoToNextFrame",
        "ik.Update",
        "ik.On",
        "editor.Confirm 0",
        "rig.ApplyPreset 3",
        "editor.TogglePlayback",
        "editor.TogglePlayback",
        "editor.LoadPendingModeScene",
    };
    // Steps holds the discrete calls only. BeginDragAt is followed by its two coordinates,
    // ApplyPreset and Confirm by their one argument, and the frames of the glides are counted
    // separately below.
    EXPECT_EQ(m_Targets.Steps(), expected);
    // Pans of states 2 and 62 and orbits of 3 and 63, two frames each.
    EXPECT_EQ(m_Targets.Glides("rig.PanBy").size(), 4u);
    EXPECT_EQ(m_Targets.Glides("rig.OrbitBy").size(), 4u);
    // Three turns of slot08 with ten deltas each, and two drags of slot11 with ten points each.
    EXPECT_EQ(m_Targets.Glides("slot08.DragBy").size(), 30u);
    EXPECT_EQ(m_Targets.Glides("slot11.DragTo").size(), 20u);
}

// Each slot 5 glide runs straight down by 2.304 at step 0.1: ten deltas of
// about (0, -0.2304), none at the snap.
TEST_F(ScriptedSequence3Test, ATurnGlideHandsTenDeltasAndNoneAtTheSnap)
{
    // Kind 5 goes to slot08 and takes its holder from the part index, so the index has to lie
    // within the three holders made in SetUp.
    m_Sequence->partIndex = 1;
    m_Sequence->pointerPosition = Vector2(-256.0f, 99.84f);
    m_Sequence->pointerTarget = Vector2(-256.0f, 97.536f);
    m_Sequence->stepFraction = 0.1f;
    EXPECT_EQ(StepGlide(5), 10);
    const std::vector<Call> turns = m_Targets.Glides("slot08.DragBy");
    ASSERT_EQ(turns.size(), 10u);
    for (const Call& call : turns)
    {
        // Start and target share x = -256, so the horizontal delta is exactly zero. The vertical
        // one is 0.1 of 97.536 - 99.84 and carries float rounding, hence the tolerance.
        EXPECT_EQ(call.a, 0.0f);
        EXPECT_NEAR(call.b, -0.2304f, 1e-4f);
    }
}

// A portrait screen has aspect index 0: chapter 2 turns at the second point
// of every pair.
TEST_F(ScriptedSequence3Test, APortraitScreenUsesTheSecondPointOfEveryPair)
{
    // The size is set before Begin, so the whole script runs on the portrait screen.
    SetScreen(768, 1024);
    m_Sequence->Begin();
    // RunUntil stops before stepping another frame, so the pointer fields still hold what they had
    // in the frame where the turn began.
    ASSERT_TRUE(RunUntil("slot08.BeginDrag"));
    EXPECT_EQ(m_Sequence->aspectIndex, 0);
    EXPECT_EQ(m_Sequence->pointerPosition.x, -204.8f);
    EXPECT_EQ(m_Sequence->pointerPosition.y, 115.2f);
}

TEST_F(ScriptedSequence3Test, AShortTurnArrayStopsTheScriptAtTheMissingElement)
{
    // Two holders replace the three from SetUp, so the third turn asks for element 2 of an array
    // that ends at 1.
    m_Sequence->dragParts08 = Holders("Short", 2);
    m_Sequence->Begin();
    // The script never reaches a closing call here, so a fixed number of frames is run: 2000, or
    // 125 s of game time.
    for (int frame = 0; frame < 2000; ++frame)
        Frame();
    int begins = 0;
    for (const std::string& step : m_Targets.Steps())
        begins += step == "slot08.BeginDrag" ? 1 : 0;
    // The first two turns begin and end normally. The last discrete call is the end of the second
    // turn, which shows that nothing ran on past the missing element.
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(m_Targets.Steps().back(), "slot08.EndDrag");
}

TEST_F(ScriptedSequence4Test, TheScriptHandsOverAfterTheLastButton)
{
    // The camera the aim at a part goes through.
    GameObject& cameraObject = MakeGameObject("Camera", nullptr, Vector3f(0.0f, 0.0f, -10.0f));
    AddCamera(cameraObject);
    // The aim finds its camera by this tag, so the tag must be set before the script starts.
    cameraObject.SetTag(5);
    ExpectTheHandOver();
    // State 10 aims at dragParts[1] in the middle of the camera's view: the
    // pointer's centre anchors plus the 4:3 offset (0.04, -0.04).
    std::vector<std::string> expected = {
        "slot11.BeginDragAt 102.4 135.936",
        "slot11.EndDrag",
        "slot11.BeginDragAt 40.96 -30.72",
        "slot11.EndDrag",
        "hud.EnableHandleSetB",
        "hud.ClearSelection",
        "slot07.BeginDrag",
        "slot07.EndDrag",
        "ik.On",
        "editor.Confirm 0",
        "ik.Off",
        "ik.Update",
        "ik.Off",
        "editor.GoToNextFrame",
        "ik.Update",
        "hud.ClearSelection",
        "slot09.BeginDrag",
        "slot09.EndDrag",
        "hud.EnableHandleSetA",
        "ik.Update",
        "slot10.BeginDragAt -153.6 84.48",
        "slot10.EndDrag",
        "ik.On",
        "editor.Confirm 0",
        "ik.Off",
        "editor.GoToNextFrame",
        "ik.Update",
        "editor.GoToNextFrame",
        "ik.Update",
        "editor.GoToNextFrame",
        "ik.Update",
        "slot11.BeginDragAt -250.88 230.4",
        "slot11.EndDrag",
        "hud.ClearSelection",
        "editor.GoToNextFrame",
        "ik.Update",
        "ik.On",
        "editor.Confirm 0",
        "rig.ApplyPreset 3",
        "editor.TogglePlayback",
        "editor.TogglePlayback",
        "editor.LoadPendingModeScene",
    };
    // The second slot11 drag begins at 40.96 -30.72, which is 0.04 of a width of 1024 and -0.04 of
    // a height of 768. The camera looks at the part head on, so only the offset remains.
    EXPECT_EQ(m_Targets.Steps(), expected);
    // The orbits of states 23 and 25, 46, 74 (ten frames each) and 84 and 86
    // (two), the pan of 85 (two).
    EXPECT_EQ(m_Targets.Glides("rig.OrbitBy").size(), 44u);
    EXPECT_EQ(m_Targets.Glides("rig.PanBy").size(), 2u);
    // One drag each for slot09, slot07 and slot10 and three for slot11, at ten frames a drag.
    EXPECT_EQ(m_Targets.Glides("slot09.DragBy").size(), 10u);
    EXPECT_EQ(m_Targets.Glides("slot07.DragBy").size(), 10u);
    EXPECT_EQ(m_Targets.Glides("slot10.DragTo").size(), 10u);
    EXPECT_EQ(m_Targets.Glides("slot11.DragTo").size(), 30u);
}

// The trailing point covers 0.8 of the pointer's travel; kind 6 adds 0.007
// of the step per frame, so its deltas sum to 0.807 of the glide.
TEST_F(ScriptedSequence4Test, TheTrailingPointFollowsAtEightTenths)
{
    m_Sequence->partIndex = 0;
    m_Sequence->pointerPosition = Vector2(0.0f, 0.0f);
    m_Sequence->pointerTarget = Vector2(100.0f, 50.0f);
    m_Sequence->stepFraction = 0.1f;
    // In this sequence kind 4 drags slot11 to points, so the last call alone tells how far the
    // trailing point came: 0.8 of (100, 50) is (80, 40).
    EXPECT_EQ(StepGlide(4), 10);
    const std::vector<Call> drags = m_Targets.Glides("slot11.DragTo");
    ASSERT_EQ(drags.size(), 10u);
    EXPECT_NEAR(drags.back().a, 80.0f, 1e-3f);
    EXPECT_NEAR(drags.back().b, 40.0f, 1e-3f);
    EXPECT_EQ(m_Sequence->pointerPosition.x, 100.0f);

    // Only the part and the position are set again. The target and the step fraction still hold
    // the values of the first glide.
    m_Sequence->partIndex = 4;
    m_Sequence->pointerPosition = Vector2(0.0f, 0.0f);
    EXPECT_EQ(StepGlide(6), 10);
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (const Call& call : m_Targets.Glides("slot09.DragBy"))
    {
        sumX += call.a;
        sumY += call.b;
    }
    // Each frame hands 0.1 of 80 plus 0.007 of the pointer's own step of 10, which is 8.07, and
    // ten frames make 80.7. The vertical share is half of that.
    EXPECT_NEAR(sumX, 80.7f, 1e-3f);
    EXPECT_NEAR(sumY, 40.35f, 1e-3f);
}

TEST_F(ScriptedSequence4Test, WithoutTheTaggedCameraTheAimStopsTheScript)
{
    // No camera is made in this test. The first slot11 drag does not need one and completes; the
    // second begins with the aim at a part and never gets recorded.
    m_Sequence->Begin();
    for (int frame = 0; frame < 600; ++frame)
        Frame();
    EXPECT_EQ(m_Targets.Steps(), (std::vector<std::string>{"slot11.BeginDragAt 102.4 135.936", "slot11.EndDrag"}));
}

TEST_F(ScriptedSequence5Test, TheScriptStepsItsFramesInOneFrameAndHandsOver)
{
    ExpectTheHandOver();
    std::vector<std::string> expected = {"rig.ApplyPreset 4",    "slot06.BeginDragAt -184.32 30.72",
                                         "slot06.EndDrag",       "slot06.BeginDragAt -61.44 30.72",
                                         "slot06.EndDrag",       "hud.ClearSelection",
                                         "editor.GoToNextFrame", "editor.Confirm 0"};
    // This inserts eight copies of one call, and the later insert eleven. They are the steps that
    // one state makes in a row, which the grouping by time below confirms.
    expected.insert(expected.end(), 8, "editor.GoToNextFrame");
    for (const char* step :
         {"slot06.BeginDragAt -184.32 30.72", "slot06.EndDrag", "slot06.BeginDragAt -61.44 30.72", "slot06.EndDrag", "editor.Confirm 0"})
        expected.push_back(step);
    expected.insert(expected.end(), 11, "editor.GoToNextFrame");
    for (const char* step : {"slot05.BeginDragAt -235.52 -107.52", "slot05.EndDrag", "hud.ClearSelection", "editor.GoToPreviousFrame",
                             "editor.Confirm 0", "editor.TogglePlayback", "editor.TogglePlayback", "editor.LoadPendingModeScene"})
        expected.push_back(step);
    EXPECT_EQ(m_Targets.Steps(), expected);
    // States 31 and 48: eight and eleven frame steps at one game time.
    std::vector<std::vector<double>> runs;
    // A negative value stands for no open run, as game time does not go below zero. A different
    // call in between resets it, so two groups made at the same time but parted by another call
    // count as two runs.
    double last = -1.0;
    for (const Call& call : m_Targets.steps)
    {
        if (call.what != "editor.GoToNextFrame")
        {
            last = -1.0;
            continue;
        }
        // Comparing doubles for equality is sound here, since calls within one frame read the same
        // unchanged clock. The first step after a reset always differs from -1, so runs is never
        // empty when its last entry is used.
        if (call.time != last)
            runs.push_back({});
        runs.back().push_back(call.time);
        last = call.time;
    }
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size(), 1u);
    EXPECT_EQ(runs[1].size(), 8u);
    EXPECT_EQ(runs[2].size(), 11u);
    // Four drags of slot06 and one of slot05, ten points each.
    EXPECT_EQ(m_Targets.Glides("slot06.DragTo").size(), 40u);
    EXPECT_EQ(m_Targets.Glides("slot05.DragTo").size(), 10u);
    // The first orbit (state 2) at step 0.6: two frames, the second 20 %
    // beyond; then the orbits of 19, 47 and 60 at ten frames each.
    const std::vector<Call> orbits = m_Targets.Glides("rig.OrbitBy");
    ASSERT_EQ(orbits.size(), 32u);
    // Two frames at 0.6 of the travel add up to 1.2 times -143.36, about -172.03.
    EXPECT_NEAR(orbits[0].a + orbits[1].a, -143.36f * 1.2f, 1e-2f);
}

TEST_F(ScriptedSequence5Test, PartDragsFollowAtEightTenthsAndSlotFourAtThePointer)
{
    m_Sequence->pointerPosition = Vector2(0.0f, 0.0f);
    m_Sequence->pointerTarget = Vector2(0.0f, 10.0f);
    m_Sequence->stepFraction = 0.1f;
    m_Sequence->partIndex = 2;
    StepGlide(6);
    // The count is asserted before the last point is read, because taking the last element of an
    // empty list would be undefined. Kind 6 with part 2 goes to slot05 and ends at 0.8 of 10.
    ASSERT_EQ(m_Targets.Glides("slot05.DragTo").size(), 10u);
    EXPECT_NEAR(m_Targets.Glides("slot05.DragTo").back().b, 8.0f, 1e-4f);
    // The first glide left the pointer on its target, so without this reset the second one would
    // have no distance to cover.
    m_Sequence->pointerPosition = Vector2(0.0f, 0.0f);
    StepGlide(4);
    ASSERT_EQ(m_Targets.Glides("slot10.DragTo").size(), 10u);
    EXPECT_NEAR(m_Targets.Glides("slot10.DragTo").back().b, 10.0f, 1e-4f);
}

// Every call of the whole script, the glide frames included, against its
// golden table: a change in any row of the script fails here.
TEST_F(ScriptedSequence3Test, EveryCallFrameByFrameMatchesTheGoldenRuns)
{
    // Asserting here reports a script that stalls as exactly that, and not as a golden table with
    // rows left over.
    ASSERT_TRUE(RunToTheEnd());
    sequencetest::ExpectRuns(m_Targets.Runs(), sequencetest::kSequence3Runs);
}

// Every call of the whole script, the glide frames included, against its
// golden table: a change in any row of the script fails here.
TEST_F(ScriptedSequence4Test, EveryCallFrameByFrameMatchesTheGoldenRuns)
{
    // The camera the aim at a part goes through, as above.
    GameObject& cameraObject = MakeGameObject("Camera", nullptr, Vector3f(0.0f, 0.0f, -10.0f));
    AddCamera(cameraObject);
    cameraObject.SetTag(5);
    // The camera has to be in place before this call, or the run stops after the first slot11 drag
    // and the assertion fails.
    ASSERT_TRUE(RunToTheEnd());
    sequencetest::ExpectRuns(m_Targets.Runs(), sequencetest::kSequence4Runs);
}

// Every call of the whole script, the glide frames included, against its
// golden table: a change in any row of the script fails here.
TEST_F(ScriptedSequence5Test, EveryCallFrameByFrameMatchesTheGoldenRuns)
{
    ASSERT_TRUE(RunToTheEnd());
    // A glide is compared as one row with its frame count and its first and last values, so a
    // changed step size or target shows up even where the discrete calls stay the same.
    sequencetest::ExpectRuns(m_Targets.Runs(), sequencetest::kSequence5Runs);
}
} // namespace
