/*
 * Runs FrameEditorA on game objects while its capture, apply, handle, playback and undo work goes
 * to recording hooks. The hooks and the FrameChanged handler append to one shared list, so a test
 * can compare which work was asked for and in what order. The fixture clears that list and
 * installs the hooks before it adds the editor; MakeAnimation then builds the frame list a case
 * starts from. Since the hooks store no pose, snapshot and transform values seen afterwards come
 * from the setup or from the editor itself. Popup, message and label timing is checked by letting
 * frames pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "ScriptingApi/UI/Text.h"

namespace
{
using Frames::FrameEditorA;
using Frames::FrameSnapshot;
using Frames::FrameStepUndo;
using framestest::Doubles;
using framestest::RaisedClass;
using framestest::Text;
using framestest::Utf8;
using managed::Ref;
using VeltoEngine::Color;
using VeltoEngine::Vector3;
using UIText = VeltoEngine::UI::Text;

// File level because NoteFrameChanged is a plain function with no object to write to. It outlives
// a single test, so SetUp has to empty it.
std::vector<std::string> s_Calls;

// Writes what the editor asked of its other work, in order: "capture N",
// "apply N", "handles", "stop", "undo next|previous|add".
class RecordingHooks final : public Frames::FrameNavigationServices
{
public:
    void CaptureFrame(FrameEditorA&, int32_t frame) override { s_Calls.push_back("capture " + std::to_string(frame)); }
    void ApplyFrame(FrameEditorA&, int32_t frame, bool skip) override
    {
        // The expected lists below hold no " skip", so they also require that the editor passes
        // false here.
        s_Calls.push_back("apply " + std::to_string(frame) + (skip ? " skip" : ""));
    }
    void SetHandlesVisible(FrameEditorA&, bool visible) override { s_Calls.push_back(visible ? "handles" : "no handles"); }
    void StopPlayback(FrameEditorA&) override { s_Calls.push_back("stop"); }
    void PushStepUndo(FrameEditorA&, FrameStepUndo kind) override
    {
        // Indexed by the enumerator's value: the order must follow FrameStepUndo, and a value
        // above 2 would read past the array.
        static const char* const kNames[] = {"undo next", "undo previous", "undo add"};
        s_Calls.push_back(kNames[static_cast<int>(kind)]);
        // Raises after recording, in the middle of a step, which is how a test makes a step fail
        // once it has begun.
        if (raiseOnUndo)
            managed::RaiseInvalidOperationException("refused");
    }
    bool raiseOnUndo = false;
};

void NoteFrameChanged()
{
    s_Calls.push_back("changed");
}

using Calls = std::vector<std::string>;

// Holds one editor with the objects it writes to. The hooks are a member, so a test can make them
// raise through raiseOnUndo.
class FrameEditorATest : public framestest::ComponentTest
{
protected:
    Seam<Frames::FrameNavigationServices>::ScopedOverride m_FrameNavigationServicesSeam;
    void SetUp() override
    {
        ComponentTest::SetUp();
        s_Calls.clear();
        // Installed before the editor is added, so a call made while the component starts up would
        // reach the recording hooks too.
        m_FrameNavigationServicesSeam.Install(&m_Hooks);
        m_Editor = AddComponent<FrameEditorA>(MakeGameObject("Editor"));
        // AddText fills the editor's field through the reference and returns the text component on
        // that object, which the tests read back.
        m_FeedbackA = AddText("FeedbackA", m_Editor->feedbackGraphicA);
        m_FeedbackB = AddText("FeedbackB", m_Editor->feedbackGraphicB);
        m_Message = AddText("Message", m_Editor->messageLabel);
        m_FrameLabel = AddText("FrameLabel", m_Editor->frameLabel);
        // Starts empty so that a test can tell "no message was shown" by comparing with an empty
        // text.
        m_Message->set_text(Text("").Get());
        m_Editor->maxReachedPopup = Shell(MakeGameObject("MaxReached", false));
        // Three parts are needed because the anchor that the timeline jump writes back is entry 2,
        // the last one here.
        m_Editor->positionedParts = managed::NewArray<Ref<VeltoEngine::Transform>>(3);
        for (int32_t i = 0; i < 3; ++i)
            (*m_Editor->positionedParts)[i] = managed::Cast<VeltoEngine::Transform>(
                Shell(MakeGameObject(("Part" + std::to_string(i)).c_str()))->get_transform().Get());
        // These are the texts the step messages are built from. Filling the table from a literal
        // keeps the step tests independent of the text resource.
        m_Editor->FillTextTable(Text("NextFrame:Next frame\nNewFrame:New frame\nPreviousFrame:Previous frame\n").Get());
    }
    void TearDown() override
    {
        // The event belongs to the class, not to the editor object, so a handler left on it would
        // write into the list of later tests. The handler is null in tests that did not subscribe.
        if (m_Handler)
            FrameEditorA::remove_FrameChanged(m_Handler.Get());
        m_Editor = nullptr;
        ComponentTest::TearDown();
    }

    // A UI text on an inactive object of its own, kept in `holder`.
    Ref<UIText> AddText(const char* name, Ref<VeltoEngine::GameObject>& holder)
    {
        GameObject& native = MakeGameObject(name, false, true);
        // The caller's field receives the managed object, while the component is added through the
        // native one; both stand for the same object.
        holder = Shell(native);
        return AddComponent<UIText>(native);
    }
    // An animation of `count` frames (all of them key frames unless listed
    // in `unedited`), with `spare` list entries past the last frame, at
    // `current`.
    void MakeAnimation(int32_t count, int32_t current, std::vector<int32_t> unedited = {}, int32_t spare = 0)
    {
        // A new editor already holds two entries, so both lists are emptied before being filled
        // side by side.
        m_Editor->frames->Clear();
        m_Editor->frameTexts->Clear();
        // Entry 0 is the start pose, so list index and frame number agree and the loop includes
        // the upper bound. Two frames with three spare entries give indexes 0 to 5, six entries in
        // all.
        for (int32_t i = 0; i <= count + spare; ++i)
        {
            // A separate snapshot per entry, with the x of part 2 set to the entry's own index, so
            // a value read back later tells which entry it came from.
            Ref<FrameSnapshot> snapshot = managed::New<FrameSnapshot>();
            snapshot->edited = true;
            (*snapshot->partPositions)[2] = Vector3(static_cast<float>(i), 0.0f, 0.0f);
            m_Editor->frames->Add(snapshot);
            m_Editor->frameTexts->Add(Text(""));
        }
        for (int32_t frame : unedited)
            m_Editor->frames->GetItem(frame)->edited = false;
        // The frame count leaves out both the start pose and the spare entries; frames->GetCount()
        // is count + 1 + spare.
        m_Editor->frameCount = count;
        m_Editor->currentFrame = current;
        // A new editor has this set, which would make the first step capture even a key frame.
        // Cases that want it set it after this call.
        m_Editor->captureOnLeave = false;
    }
    // Call it once per test: a second call would overwrite m_Handler, and TearDown would then take
    // off just one of two handlers.
    void Subscribe()
    {
        m_Handler = FrameEditorA::FrameChangedHandler::Create(&NoteFrameChanged);
        FrameEditorA::add_FrameChanged(m_Handler.Get());
    }
    std::string Message() { return Utf8(m_Message->get_text().Get()); }

    RecordingHooks m_Hooks;
    Ref<FrameEditorA> m_Editor;
    Ref<UIText> m_FeedbackA;
    Ref<UIText> m_FeedbackB;
    Ref<UIText> m_Message;
    Ref<UIText> m_FrameLabel;
    Ref<FrameEditorA::FrameChangedHandler> m_Handler;
};

// Pins the state that the first step relies on: with one frame that is also the last, and
// captureOnLeave set, leaving frame 1 has to capture it.
TEST_F(FrameEditorATest, ANewEditorHoldsTheStartPoseAndOneFrameBothKeyFrames)
{
    EXPECT_EQ(FrameEditorA::get_FrameLimit(), 999);
    EXPECT_EQ(m_Editor->maxFrames, 999);
    ASSERT_EQ(m_Editor->frames->GetCount(), 2);
    ASSERT_EQ(m_Editor->frameTexts->GetCount(), 2);
    EXPECT_TRUE(m_Editor->frames->GetItem(0)->edited);
    EXPECT_TRUE(m_Editor->frames->GetItem(1)->edited);
    // Two separate objects: with a shared snapshot, editing frame 1 would change the start pose as
    // well.
    EXPECT_NE(m_Editor->frames->GetItem(0).Get(), m_Editor->frames->GetItem(1).Get());
    EXPECT_EQ(Utf8(m_Editor->frameTexts->GetItem(1).Get()), "");
    EXPECT_EQ(m_Editor->currentFrame, 1);
    EXPECT_EQ(m_Editor->frameCount, 1);
    EXPECT_EQ(m_Editor->rangeStart, 1);
    EXPECT_EQ(m_Editor->rangeEnd, 1);
    EXPECT_TRUE(m_Editor->captureOnLeave);
    EXPECT_FALSE(m_Editor->isBusy || m_Editor->isModal || m_Editor->isPlaying || m_Editor->updatedSinceStep);
}

// Frame 1 is the last frame and index 2 does not exist yet, so the step captures frame 1, adds an
// entry to both lists and raises the count to 2.
TEST_F(FrameEditorATest, NextFrameOnASingleFrameAppendsFrameTwoAndKeepsThePose)
{
    (*m_Editor->frames->GetItem(1)->partPositions)[2] = Vector3(1.0f, 0.0f, 0.0f);
    Subscribe();
    m_Editor->GoToNextFrame();

    // Raised before the frame is left, so a drag records against frame 1;
    // the new frame is not applied (the figure keeps its pose).
    EXPECT_EQ(s_Calls, (Calls{"changed", "capture 1", "undo add", "handles"}));
    EXPECT_EQ(m_Editor->frameCount, 2);
    EXPECT_EQ(m_Editor->currentFrame, 2);
    EXPECT_EQ(m_Editor->frames->GetCount(), 3);
    EXPECT_EQ(m_Editor->frameTexts->GetCount(), 3);
    // The new entry is no key frame yet, so the leave rule will capture it when the editor moves
    // on.
    EXPECT_FALSE(m_Editor->frames->GetItem(2)->edited);
    EXPECT_EQ(m_Editor->addedFrames->GetCount(), 1);
    // The stack holds the number of the frame that was added, not the one the step started from.
    EXPECT_EQ(m_Editor->addedFrames->Peek(), 2);
    // The table text for "NewFrame" followed by a space and the frame number; a step to an
    // existing frame shows its text without a number.
    EXPECT_EQ(Message(), "New frame 2");
    // Stays set while the frame label pulses; the label test further down sees it cleared once the
    // pulse is over.
    EXPECT_TRUE(m_Editor->frameAppended);
    EXPECT_FALSE(m_Editor->captureOnLeave);
    EXPECT_TRUE(m_Editor->ghostsDirty);
    EXPECT_FALSE(m_Editor->isBusy);
    // The anchor cache holds entry 2 of the frame left.
    EXPECT_EQ(m_Editor->anchorCache.x, 1.0f);
}

// The frame being left is captured when it is the last one, is not a key frame, or captureOnLeave
// is set. The target is applied when its entry was already in the list. With count 2 and 3 spare
// entries, frame 3 exists and is applied, and the list stays at 6. With count 3 and no spare,
// entry 4 is created, not applied, and the list grows from 4 to 5.
TEST_F(FrameEditorATest, StepsForwardCaptureAndApplyByWhereTheyStart)
{
    const struct
    {
        const char* name;
        int32_t count, current, spare;
        std::vector<int32_t> unedited;
        bool captureOnLeave;
        Calls calls;
        // The list length includes the start pose: 4 frames without spares make 5 entries.
        int32_t countAfter, currentAfter, listAfter;
    } cases[] = {
        // A key frame in the middle keeps its stored pose.
        {"edited middle", 4, 2, 0, {}, false, {"undo next", "apply 3", "handles"}, 4, 3, 5},
        {"unedited middle", 4, 2, 0, {2}, false, {"capture 2", "undo next", "apply 3", "handles"}, 4, 3, 5},
        {"middle to capture", 4, 2, 0, {}, true, {"capture 2", "undo next", "apply 3", "handles"}, 4, 3, 5},
        {"second-to-last", 4, 3, 0, {}, false, {"undo next", "apply 4", "handles"}, 4, 4, 5},
        // The last frame is always captured; a new last frame whose
        // snapshot the list already held is applied.
        {"last onto a kept entry", 2, 2, 3, {}, false, {"capture 2", "undo add", "apply 3", "handles"}, 3, 3, 6},
        {"last, list grows", 3, 3, 0, {}, false, {"capture 3", "undo add", "handles"}, 4, 4, 5},
    };
    for (const auto& c : cases)
    {
        MakeAnimation(c.count, c.current, c.unedited, c.spare);
        // Must follow MakeAnimation, which clears the flag.
        m_Editor->captureOnLeave = c.captureOnLeave;
        s_Calls.clear();
        m_Editor->StepForward();
        EXPECT_EQ(s_Calls, c.calls) << c.name;
        EXPECT_EQ(m_Editor->frameCount, c.countAfter) << c.name;
        EXPECT_EQ(m_Editor->currentFrame, c.currentAfter) << c.name;
        EXPECT_EQ(m_Editor->frames->GetCount(), c.listAfter) << c.name;
        EXPECT_EQ(m_Editor->frameTexts->GetCount(), c.listAfter) << c.name;
        // The flag is used up by the step, also in the case that started with it set.
        EXPECT_FALSE(m_Editor->captureOnLeave) << c.name;
    }
}

TEST_F(FrameEditorATest, NextFrameInTheMiddleShowsTheNextFrameMessage)
{
    MakeAnimation(3, 1);
    m_Editor->GoToNextFrame();
    EXPECT_EQ(Message(), "Next frame");
    EXPECT_EQ(m_Editor->currentFrame, 2);
    EXPECT_FALSE(m_Editor->frameAppended);
    // The stack is for appended frames; moving onto an existing one leaves it empty.
    EXPECT_TRUE(m_Editor->addedFrames->GetCount() == 0);
}

// At the limit the last frame is still captured and the handles are still shown, but there is no
// undo entry, no message and no change of frame.
TEST_F(FrameEditorATest, AtTheFrameLimitNextFrameCapturesStaysAndShowsThePopupOnce)
{
    MakeAnimation(999, 999);
    Subscribe();
    m_Editor->GoToNextFrame();
    EXPECT_EQ(s_Calls, (Calls{"changed", "capture 999", "handles"}));
    EXPECT_EQ(m_Editor->currentFrame, 999);
    EXPECT_EQ(m_Editor->frameCount, 999);
    // 999 frames and the start pose make 1000 entries. The press adds one spare entry although the
    // frame count stays at 999.
    EXPECT_EQ(m_Editor->frames->GetCount(), 1001);
    EXPECT_EQ(Message(), "");
    EXPECT_TRUE(m_Editor->maxReachedPopup->get_activeSelf());

    // The popup is up: no second one, and no second spare entry.
    s_Calls.clear();
    m_Editor->GoToNextFrame();
    EXPECT_EQ(s_Calls, (Calls{"changed", "capture 999", "handles"}));
    EXPECT_EQ(m_Editor->frames->GetCount(), 1001);

    // Shown for 1.4 s.
    Frames(80);
    EXPECT_TRUE(m_Editor->maxReachedPopup->get_activeSelf());
    // The hide falls between 80 and 90 frames after the popup came up. The second press came
    // before any of these frames ran, so it does not shift the period.
    Frames(10);
    EXPECT_FALSE(m_Editor->maxReachedPopup->get_activeSelf());
}

// The handler is subscribed so that the missing "changed" proves something: stepping back does not
// raise the event.
TEST_F(FrameEditorATest, PreviousFrameStepsBackWithoutRaisingTheEventAndStopsAtFrameOne)
{
    MakeAnimation(3, 3);
    Subscribe();
    m_Editor->GoToPreviousFrame();
    // The undo entry is pushed before the capture here, whereas StepBackward called directly
    // captures first. Frame 3 is captured because it is the last frame, although it is a key
    // frame.
    EXPECT_EQ(s_Calls, (Calls{"undo previous", "capture 3", "apply 2"}));
    EXPECT_EQ(m_Editor->currentFrame, 2);
    EXPECT_EQ(Message(), "Previous frame");
    EXPECT_TRUE(m_Editor->ghostsDirty);

    // At frame 1: the capture rule alone, no message, no undo entry.
    MakeAnimation(3, 1);
    // Frame 1 of 3 is a key frame and not the last, so this flag is the one reason for a capture.
    m_Editor->captureOnLeave = true;
    // Removes the "Previous frame" left by the first half, so the empty text checked below is
    // meaningful.
    m_Message->set_text(Text("").Get());
    s_Calls.clear();
    m_Editor->GoToPreviousFrame();
    EXPECT_EQ(s_Calls, Calls{"capture 1"});
    EXPECT_EQ(m_Editor->currentFrame, 1);
    EXPECT_EQ(Message(), "");
    // No frame was left, so the flag is not used up.
    EXPECT_TRUE(m_Editor->captureOnLeave);
    EXPECT_FALSE(m_Editor->isBusy);
}

// The number that counts is the frame being left, not the one reached: going forward from 4
// arrives at 5 without an unload, while going back from 5 to 4 unloads once.
TEST_F(FrameEditorATest, EveryFifthFrameLeftByTheEntriesUnloadsUnusedAssets)
{
    const struct
    {
        int32_t frame;
        bool next;
        int unloads;
    } cases[] = {{4, true, 0}, {5, true, 1}, {10, true, 1}, {4, false, 0}, {5, false, 1}, {15, false, 1}};
    for (const auto& c : cases)
    {
        // Twenty frames keep these cases away from both ends, where the step would take another
        // path.
        MakeAnimation(20, c.frame);
        Doubles().unloads = 0;
        if (c.next)
            m_Editor->GoToNextFrame();
        else
            m_Editor->GoToPreviousFrame();
        EXPECT_EQ(Doubles().unloads, c.unloads) << c.frame << (c.next ? " next" : " previous");
    }
}

// Playback is stopped by the press and the step itself is dropped; busy and modal drop the press
// without any call.
TEST_F(FrameEditorATest, EntriesStopPlaybackOrReturnWhileBusyOrModal)
{
    const struct
    {
        const char* name;
        bool playing, busy, modal;
        Calls calls;
    } cases[] = {
        {"playing", true, false, false, {"stop"}},
        {"busy", false, true, false, {}},
        {"modal", false, false, true, {}},
    };
    for (const auto& c : cases)
        for (bool next : {true, false})
        {
            MakeAnimation(3, 2);
            // MakeAnimation leaves these flags alone, so all of them are set on each pass.
            m_Editor->isPlaying = c.playing;
            m_Editor->isBusy = c.busy;
            m_Editor->isModal = c.modal;
            s_Calls.clear();
            if (next)
                m_Editor->GoToNextFrame();
            else
                m_Editor->GoToPreviousFrame();
            EXPECT_EQ(s_Calls, c.calls) << c.name;
            EXPECT_EQ(m_Editor->currentFrame, 2) << c.name;
            // A refused call must leave isBusy as it found it. Clearing it on the way out would
            // open the guard for a step that is still running.
            EXPECT_EQ(m_Editor->isBusy, c.busy) << c.name;
        }
    MakeAnimation(3, 2);
    m_Editor->isPlaying = true;
    s_Calls.clear();
    m_Editor->OnTimelineMoved(3);
    EXPECT_EQ(s_Calls, Calls{});
    EXPECT_EQ(m_Editor->currentFrame, 2);
}

// The undo hook raises after the step has marked the editor busy. If the mark were not cleared on
// that way out, the busy guard would refuse the following steps.
TEST_F(FrameEditorATest, AStepThatFailsHalfwayLeavesTheEditorUsable)
{
    MakeAnimation(3, 1);
    m_Hooks.raiseOnUndo = true;
    EXPECT_EQ(RaisedClass([&] { m_Editor->GoToNextFrame(); }), "System.InvalidOperationException");
    EXPECT_FALSE(m_Editor->isBusy);
    m_Hooks.raiseOnUndo = false;
    m_Editor->GoToNextFrame();
    // Frame 2, not 3: the failed step had not moved the current frame yet.
    EXPECT_EQ(m_Editor->currentFrame, 2);
}

// Replaying an undo and scrubbing both step without an undo entry, so a replay does not add to the
// history it is working through.
TEST_F(FrameEditorATest, StepBackwardStopsAtFrameOneOrAtTheRangeStartWhileScrubbing)
{
    const struct
    {
        const char* name;
        int32_t current;
        bool scrub, replaying;
        int32_t rangeStart;
        Calls calls;
        int32_t currentAfter;
    } cases[] = {
        {"middle", 3, false, false, 1, {"capture 3", "undo previous", "apply 2"}, 2},
        {"replaying undo", 3, false, true, 1, {"capture 3", "apply 2"}, 2},
        {"frame 1", 1, false, false, 1, {"capture 1"}, 1},
        {"scrubbing", 3, true, false, 1, {"capture 3", "apply 2"}, 2},
        // At the range start the frame stays and is applied again.
        {"scrubbing at the range start", 2, true, false, 2, {"capture 2", "apply 2"}, 2},
    };
    for (const auto& c : cases)
    {
        // Frames 1 to 3 are no key frames, so the capture rule applies wherever a case starts.
        MakeAnimation(4, c.current, {1, 2, 3});
        m_Editor->scrubMode = c.scrub;
        m_Editor->replayingUndo = c.replaying;
        m_Editor->rangeStart = c.rangeStart;
        s_Calls.clear();
        m_Editor->StepBackward();
        EXPECT_EQ(s_Calls, c.calls) << c.name;
        EXPECT_EQ(m_Editor->currentFrame, c.currentAfter) << c.name;
    }
}

// The recording hook stores no pose, so the change in entry 2 is the editor's own write of
// anchorCache. Entry 2 starts with x = 2 from MakeAnimation and becomes 7, even for a key frame
// that is not captured. After an update since the step the cache is outdated, and entry and
// transform keep 2 and 0.
TEST_F(FrameEditorATest, ATimelineJumpWritesTheAnchorBackUnlessThePoseWasUpdated)
{
    const struct
    {
        const char* name;
        bool edited, updated;
        Calls calls;
        float anchorAfter;
    } cases[] = {
        {"unedited frame", false, false, {"capture 2", "apply 4"}, 7.0f},
        {"edited frame", true, false, {"apply 4"}, 7.0f},
        {"updated since the step", false, true, {"capture 2", "apply 4"}, 2.0f},
    };
    for (const auto& c : cases)
    {
        MakeAnimation(4, 2, c.edited ? std::vector<int32_t>{} : std::vector<int32_t>{2});
        m_Editor->anchorCache = Vector3(7.0f, 8.0f, 9.0f);
        m_Editor->updatedSinceStep = c.updated;
        Ref<VeltoEngine::Transform> anchor = (*m_Editor->positionedParts)[2];
        // At the origin before the jump, so an x of 7 can come only from the cache.
        anchor->set_position(Vector3(0.0f, 0.0f, 0.0f));
        s_Calls.clear();
        m_Editor->OnTimelineMoved(4);
        EXPECT_EQ(s_Calls, c.calls) << c.name;
        EXPECT_EQ(m_Editor->currentFrame, 4) << c.name;
        EXPECT_EQ((*m_Editor->frames->GetItem(2)->partPositions)[2].x, c.anchorAfter) << c.name;
        EXPECT_EQ(anchor->get_position().x, c.updated ? 0.0f : 7.0f) << c.name;
        EXPECT_FALSE(m_Editor->captureOnLeave || m_Editor->updatedSinceStep) << c.name;
        EXPECT_TRUE(m_Editor->ghostsDirty) << c.name;
    }
    // From the last frame: captured, anchor left alone.
    MakeAnimation(4, 4);
    s_Calls.clear();
    m_Editor->OnTimelineMoved(1);
    EXPECT_EQ(s_Calls, (Calls{"capture 4", "apply 1"}));
}

// With a single frame, clearing the mark is ignored, so that frame stays a key frame. From two
// frames on the mark can be cleared, and only on the current frame.
TEST_F(FrameEditorATest, TheEditedMarkIsKeptForSingleFrameAnimations)
{
    MakeAnimation(1, 1);
    m_Editor->SetCurrentFrameEdited(false);
    EXPECT_TRUE(m_Editor->IsCurrentFrameEdited());
    MakeAnimation(2, 2);
    m_Editor->SetCurrentFrameEdited(false);
    EXPECT_FALSE(m_Editor->IsCurrentFrameEdited());
    EXPECT_TRUE(m_Editor->frames->GetItem(1)->edited);
    m_Editor->SetCurrentFrameEdited(true);
    EXPECT_TRUE(m_Editor->IsCurrentFrameEdited());
}

// 'T' colours graphic A, 'R' graphic B and 'B' both. Other codes, including the lower-case 'b',
// touch neither.
TEST_F(FrameEditorATest, FeedbackCodesColourTheirGraphicsWhite)
{
    const struct
    {
        char16_t code;
        float alphaA, alphaB;
    } cases[] = {{u'B', 0.15f, 0.15f}, {u'T', 0.15f, 0.5f}, {u'R', 0.5f, 0.15f}, {u'X', 0.5f, 0.5f}, {u'b', 0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        // Black at half alpha before each case, so an untouched graphic is recognised by its
        // colour as well as by its alpha.
        m_FeedbackA->set_color(Color(0.0f, 0.0f, 0.0f, 0.5f));
        m_FeedbackB->set_color(Color(0.0f, 0.0f, 0.0f, 0.5f));
        m_Editor->SetFeedbackAlpha(c.code, 0.15f);
        const Color a = m_FeedbackA->get_color();
        const Color b = m_FeedbackB->get_color();
        EXPECT_EQ(a.a, c.alphaA) << static_cast<char>(c.code);
        EXPECT_EQ(b.a, c.alphaB) << static_cast<char>(c.code);
        // An expected alpha of 0.15 marks a graphic the code should touch, and that one must also
        // have turned white.
        EXPECT_EQ(a.r, c.alphaA == 0.15f ? 1.0f : 0.0f) << static_cast<char>(c.code);
        EXPECT_EQ(b.g, c.alphaB == 0.15f ? 1.0f : 0.0f) << static_cast<char>(c.code);
    }
}

// A handler added twice is called twice, and one removal takes away one of the two. This test uses
// a local handler and removes it itself, because TearDown knows only m_Handler.
TEST_F(FrameEditorATest, FrameChangedHandlersCombineAndRemove)
{
    Ref<FrameEditorA::FrameChangedHandler> handler = FrameEditorA::FrameChangedHandler::Create(&NoteFrameChanged);
    FrameEditorA::add_FrameChanged(handler.Get());
    FrameEditorA::add_FrameChanged(handler.Get());
    FrameEditorA::GetFrameChanged()->Invoke();
    EXPECT_EQ(s_Calls, (Calls{"changed", "changed"}));
    FrameEditorA::remove_FrameChanged(handler.Get());
    s_Calls.clear();
    FrameEditorA::GetFrameChanged()->Invoke();
    EXPECT_EQ(s_Calls, Calls{"changed"});
    FrameEditorA::remove_FrameChanged(handler.Get());
    // Removing the last handler leaves null, not an empty delegate, so the raising code has to
    // check before it invokes.
    EXPECT_FALSE(FrameEditorA::GetFrameChanged());
    // Nothing subscribed: the step runs without raising.
    s_Calls.clear();
    m_Editor->GoToNextFrame();
    EXPECT_EQ(s_Calls.front(), "capture 1");
}

TEST_F(FrameEditorATest, TheMessageHidesOneSecondAfterTheLastOne)
{
    m_Editor->ShowMessage(Text("first").Get());
    EXPECT_EQ(Message(), "first");
    EXPECT_TRUE(m_Editor->messageLabel->get_activeSelf());
    Frames(40);
    // A second message restarts the period instead of starting a second hide.
    m_Editor->ShowMessage(Text("second").Get());
    EXPECT_EQ(Message(), "second");
    // Now 90 frames after the first message but 50 after the second. The label would be hidden
    // already if the first period were still running.
    Frames(50);
    EXPECT_TRUE(m_Editor->messageLabel->get_activeSelf());
    Frames(20);
    EXPECT_FALSE(m_Editor->messageLabel->get_activeSelf());
    EXPECT_FALSE(m_Editor->messageTimerActive);
}

// The pulse multiplies x and y of the resting scale by 1.5 and leaves z: (2, 3, 4) becomes (3,
// 4.5, 4). The plus sign in "+2" marks an appended frame.
TEST_F(FrameEditorATest, TheFrameLabelPulsesWithTheNewFrameNumber)
{
    m_Editor->frameLabelScale = Vector3(2.0f, 3.0f, 4.0f);
    m_Editor->GoToNextFrame();
    Ref<VeltoEngine::Transform> label = managed::Cast<VeltoEngine::Transform>(m_Editor->frameLabel->get_transform().Get());
    EXPECT_EQ(Utf8(m_FrameLabel->get_text().Get()), "+2");
    EXPECT_EQ(label->get_localScale().x, 3.0f);
    EXPECT_EQ(label->get_localScale().y, 4.5f);
    EXPECT_EQ(label->get_localScale().z, 4.0f);
    Frames(40);
    // Cleared with the end of the pulse, when the label is back at its resting scale.
    EXPECT_FALSE(m_Editor->frameAppended);
    EXPECT_EQ(label->get_localScale().x, 2.0f);
    EXPECT_EQ(label->get_localScale().y, 3.0f);
}

TEST_F(FrameEditorATest, TheTextTableTakesTheFirstTwoPiecesOfEachLine)
{
    // SetUp filled in three keys; two of them do not appear in the text below and would raise the
    // count to 5.
    m_Editor->textTable->Clear();
    m_Editor->FillTextTable(Text("NextFrame:Onwards\r\nUndo:Taken back:ignored\nno separator\n\nEmpty:\nNextFrame:Again").Get());
    const struct
    {
        const char* key;
        const char* text;
    } cases[] = {{"NextFrame", "Again"}, {"Undo", "Taken back"}, {"Empty", ""}};
    // Lines without a separator add nothing, a key with nothing after the colon gets an empty
    // text, a third piece is dropped, and a repeated key takes the later text.
    EXPECT_EQ(m_Editor->textTable->GetCount(), 3);
    for (const auto& c : cases)
    {
        Ref<managed::String> text;
        ASSERT_TRUE(m_Editor->textTable->TryGetValue(Text(c.key), text)) << c.key;
        EXPECT_EQ(Utf8(text.Get()), c.text) << c.key;
    }
}
TEST_F(FrameEditorATest, TheTextTableIsReadFromTheEditorsTextResource)
{
    TextAsset* asset = CreateObjectFromCode<TextAsset>();
    asset->SetText(core::string("PreviousFrame:Back\n"));
    // Held in a local for as long as the double hands the object out; it is released below, before
    // the native asset is destroyed.
    Ref<managed::Object> shell = GetOrCreateScriptingWrapper(asset);
    Doubles().resource = shell.Get();
    m_Editor->textTable->Clear();
    m_Editor->LoadTextTable();
    EXPECT_EQ(Doubles().loadedPath, "Texts/FrameEditorTexts");
    Ref<managed::String> text;
    ASSERT_TRUE(m_Editor->textTable->TryGetValue(Text("PreviousFrame"), text));
    EXPECT_EQ(Utf8(text.Get()), "Back");

    // Nothing under the path: an error, the table as it was.
    Doubles().resource = nullptr;
    framestest::LogCapture log;
    m_Editor->LoadTextTable();
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, "FrameEditorA: no text table found under Texts/FrameEditorTexts");
    // A failed load must not empty the table first: the entry from the successful load is still
    // there.
    EXPECT_EQ(m_Editor->textTable->GetCount(), 1);
    shell = nullptr;
    DestroyObjectImmediate(asset);
}
} // namespace
