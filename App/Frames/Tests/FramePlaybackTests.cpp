/*
 * Drives both frame editors through playback, image export, video recording and frame-list edits,
 * mostly with the same test body run once per editor. Small helpers taking `second` hide the
 * editors' different member names; commands start coroutines, Tick calls the per-frame hooks and
 * steps the engine, and the doubles note what was asked for and when. The second editor's applied
 * frames are read off its figure, the first editor's off the recording hooks. A typical test
 * builds the animations, issues a command, settles, runs for a time and compares the frames shown
 * and their spacing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FramePlaybackOps.h"
#include "App/Frames/ScreenshotSequence.h"
#include "App/Frames/EditorPartDragServices.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/InputField.h"

// Playback, image export, video recording and the frame-list entries of both
// frame editors, on the virtual clock (a frame every 1/60 s), with doubles
// for the audio source, the screen capture and the video recorder.
namespace
{
using Frames::FrameEditorA;
using Frames::FrameEditorB;
using framestest::FrameEditorSceneTest;
using framestest::Text;
using framestest::TransformOf;
using framestest::Utf8;
using managed::Ref;
using VeltoEngine::Vector3;

// The numbers are free choices of the tests: SetUp gives these two layers the names that the
// editors look up, and the assertions compare the figure's layer with them.
constexpr int kEditingLayerNumber = 8;
constexpr int kPlaybackLayerNumber = 9;

std::string NameOf(VeltoEngine::GameObject* gameObject)
{
    // The name is also the key of the audio double's map, so two objects with the same name would
    // share one playing state.
    return gameObject != nullptr ? Utf8(gameObject->get_name().Get()) : std::string("null");
}

// The audio source on each object: playing or not; "play Service" and "stop
// Service" calls with the time they came.
struct AudioDouble final : Frames::EditorAudioSource
{
    // Off unless a test sets it.
    bool HasClip(VeltoEngine::GameObject*) override { return hasClip; }
    // Asking about an object that was never played adds it to the map as false, so no setup is
    // needed before the first question.
    bool IsPlaying(VeltoEngine::GameObject* o) override { return playing[NameOf(o)]; }
    void Play(VeltoEngine::GameObject* o) override
    {
        playing[NameOf(o)] = true;
        calls.push_back("play " + NameOf(o));
        times.push_back(VeltoEngine::Time::get_time());
    }
    void Stop(VeltoEngine::GameObject* o) override
    {
        playing[NameOf(o)] = false;
        calls.push_back("stop " + NameOf(o));
        times.push_back(VeltoEngine::Time::get_time());
    }
    std::vector<float> PlayTimes(const std::string& name) const
    {
        std::vector<float> out;
        // Matches calls to times by index. The two lists grow together, so a test that uses this
        // must clear both of them beforehand; clearing calls alone would pair new calls with old
        // times.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == "play " + name)
                out.push_back(times[i]);
        return out;
    }
    bool hasClip = false;
    std::map<std::string, bool> playing;
    std::vector<std::string> calls;
    std::vector<float> times;
};

// The screenshot requests: name, size, time.
struct CaptureDouble final : Frames::EditorScreenCapture
{
    // Notes the request and writes no image, so a test can find an export's folder on disk but has
    // to look for its shots in this record.
    void CaptureScreenshot(managed::String* name, int32_t size) override
    {
        names.push_back(Utf8(name));
        sizes.push_back(size);
        times.push_back(VeltoEngine::Time::get_time());
    }
    std::vector<std::string> names;
    std::vector<int32_t> sizes;
    std::vector<float> times;
};

struct RecorderDouble final : Frames::EditorVideoRecorder
{
    bool IsRecording() override { return recording; }
    void StartRecording(VeltoEngine::Camera*, Frames::EditorRecordingSettings s, VeltoEngine::MonoBehaviour* editor) override
    {
        // Sets the flag that IsRecording answers with, which is how a command sees that a
        // recording already runs. The settings are joined in the order width, height, frame rate,
        // bit rate, key frame interval, so that one text comparison covers them.
        recording = true;
        starts.push_back(std::to_string(s.width) + " " + std::to_string(s.height) + " " + std::to_string(s.framerate) + " " +
                         std::to_string(s.bitrate) + " " + std::to_string(s.keyframeInterval));
        handlers.push_back(editor);
        startTimes.push_back(VeltoEngine::Time::get_time());
    }
    void StopRecording() override
    {
        recording = false;
        ++stops;
        stopTimes.push_back(VeltoEngine::Time::get_time());
    }
    bool recording = false;
    std::vector<std::string> starts;
    std::vector<VeltoEngine::MonoBehaviour*> handlers;
    std::vector<float> startTimes, stopTimes;
    int stops = 0;
};

// The first editor's pose work recorded: every applied frame with its time,
// the undo entries, the handles.
class PlaybackRecordingHooks final : public Frames::FrameNavigationServices
{
public:
    void CaptureFrame(FrameEditorA&, int32_t frame) override { captures.push_back(frame); }
    void ApplyFrame(FrameEditorA&, int32_t frame, bool) override
    {
        // The frame is noted and not posed: the first editor has no figure in these tests, so this
        // list is the evidence of what it showed.
        applied.push_back(frame);
        appliedTimes.push_back(VeltoEngine::Time::get_time());
    }
    void SetHandlesVisible(FrameEditorA&, bool visible) override { handlesVisible = visible; }
    void PushStepUndo(FrameEditorA& editor, Frames::FrameStepUndo kind) override
    {
        undos.push_back(static_cast<int>(kind));
        // Passed on to the base after noting the kind, so that a real undo entry is pushed and a
        // test can run it. The entries would otherwise be counted but could not bring any frames
        // back.
        Frames::FrameNavigationServices::PushStepUndo(editor, kind);
    }
    void CaptureJointPoints(FrameEditorA&) override { ++jointCaptures; }
    std::vector<int32_t> captures, applied, undos;
    std::vector<float> appliedTimes;
    bool handlesVisible = true;
    int jointCaptures = 0;
};

// Both editors over the procedural biped (the second with its scene made in
// code, the first with its pose work recorded), every collaborator a double,
// the editing and playback layers named.
class FramePlaybackTest : public FrameEditorSceneTest
{
protected:
    Seam<Frames::FrameNavigationServices>::ScopedOverride m_FrameNavigationServicesSeam;
    Seam<Frames::FrameEditorBCommands>::ScopedOverride m_FrameEditorBCommandsSeam;
    // Each scoped service holds one of the doubles. The doubles are declared before the scoped
    // members, so they already exist when these initializers run and they outlive them on the way
    // out.
    FramePlaybackTest() : m_Audio(audio), m_Capture(capture), m_Recorder(recorder) {}

    void SetUp() override
    {
        FrameEditorSceneTest::SetUp();
        // Must follow the base SetUp, whose scene answers commands with a recorder that merely
        // notes playback's end and toggle. With the plain commands in place, the play key and the
        // command guards really start and stop playback.
        m_FrameEditorBCommandsSeam.Install(&m_Commands);
        m_FrameNavigationServicesSeam.Install(&hooks);
        Frames::GetEditorService<Frames::EditorAnimatorParameters>().Forget();
        m_Tags->SetLayerName(kEditingLayerNumber, ContentNames::kEditingLayer);
        m_Tags->SetLayerName(kPlaybackLayerNumber, ContentNames::kPlaybackLayer);
        // -1 is the value the tests expect to find again after each stop, where playback itself
        // runs at 24. Setting it here keeps a rate left behind by an earlier test out of the
        // comparisons.
        VeltoEngine::Application::set_targetFrameRate(-1);
        // Each text is its own key, so an expected message can be written down directly: deleting
        // frame 2 shows "DeleteFrame 2".
        for (const char* key : {"Play", "Stop", "DeleteFrame", "InsertFrame", "ResetPose"})
            editor->textTable->SetItem(Text(key), Text(key));
        // The second editor's playback objects.
        editor->figureTransforms = editor->bones;
        editor->playButton = AddTo<VeltoEngine::UI::Button>(MakeObject("PlayButton"));
        editor->menuPlayButton = AddTo<VeltoEngine::UI::Button>(MakeObject("MenuPlayButton"));
        editor->menuButtons = ArrayOf({MakeObject("MenuButton0"), MakeObject("MenuButton1"), MakeObject("MenuButton2")});
        editor->menuObject = MakeObject("Menu");
        Ref<VeltoEngine::GameObject> kept = MakeObject("KeepSlider");
        keptButton = AddTo<VeltoEngine::UI::Button>(kept);
        // The two entries behave differently in an export: GroupTool is hidden, while KeepSlider
        // stays shown and has its button disabled.
        editor->coroutineGroup = ArrayOf({MakeObject("GroupTool"), kept});
        editor->recordIndicator = MakeObject("RecordIndicator");
        editor->recordIndicator->SetActive(false);
        editor->wait100ms = managed::New<VeltoEngine::WaitForSeconds>(0.1f);
        BuildFirstEditor();
    }

    void TearDown() override
    {
        // The references are dropped before the base takes the scene down.
        first = nullptr;
        keptButton = nullptr;
        FrameEditorSceneTest::TearDown();
    }

    static Ref<Frames::GameObjectArray> ArrayOf(std::initializer_list<Ref<VeltoEngine::GameObject>> objects)
    {
        Ref<Frames::GameObjectArray> array = managed::NewArray<Ref<VeltoEngine::GameObject>>(static_cast<int32_t>(objects.size()));
        int32_t i = 0;
        for (const Ref<VeltoEngine::GameObject>& o : objects)
            (*array)[i++] = o;
        return array;
    }

    void BuildFirstEditor()
    {
        first = AddTo<FrameEditorA>(MakeObject("EditorA"));
        // Disabled for the same reason as the second editor: the engine must not send it messages
        // of its own, because Tick calls the per-frame hook at a known point. The link's Start is
        // called by hand below.
        first->set_enabled(false);
        first->serviceObject = serviceObject;
        first->maxReachedPopup = MakeObject("MaxReached");
        first->maxReachedPopup->SetActive(false);
        first->frameLabel = MakeLabel("FrameLabelA");
        // Element 0 is what FigureLayer reads for this editor, so these transforms stand for the
        // figure when the layer switch between editing and playback is checked.
        first->rendererGroup = managed::NewArray<Ref<VeltoEngine::Component>>(2);
        (*first->rendererGroup)[0] = TransformOf(MakeObject("BodyRenderer"));
        (*first->rendererGroup)[1] = TransformOf(MakeObject("HeadRenderer"));
        first->playButton = MakeObject("PlayButtonA");
        first->menuPlayButton = MakeObject("MenuPlayButtonA");
        first->optionOverlay = MakeObject("OptionOverlay");
        first->optionOverlay->SetActive(false);
        first->optionButton = MakeObject("OptionButton");
        first->guideObject = MakeObject("KeyToggleA");
        first->menuObject = MakeObject("MenuA");
        first->menuButtons = ArrayOf({MakeObject("MenuButtonA0"), MakeObject("MenuButtonA1"), MakeObject("MenuButtonA2")});
        first->modalOverlay = MakeObject("OverlayA");
        first->modalOverlay->SetActive(false);
        first->coroutineGroup = ArrayOf({MakeObject("GroupToolA")});
        // Four ghosts with a figure each; starting the project over is expected to hide all four.
        first->ghosts = managed::NewArray<Ref<Frames::FrameEditorAGhost>>(4);
        for (int32_t g = 0; g < 4; ++g)
        {
            Ref<Frames::FrameEditorAGhost> ghost = managed::New<Frames::FrameEditorAGhost>();
            ghost->figure = MakeObject(("GhostFigureA" + std::to_string(g)).c_str());
            (*first->ghosts)[g] = ghost;
        }
        first->rootHandle = MakeObject("RootHandle");
        first->frameCountEntry = AddTo<VeltoEngine::UI::InputField>(MakeObject("CountEntry"));
        first->editorLink = AddTo<Frames::FrameEditorLink>(first->get_gameObject());
        first->editorLink->Start();
    }

    // Frames 1 to count in both editors, at frame 1, the range the whole
    // animation; the second editor's first position part at x = frame.
    void MakeAnimations(int32_t count)
    {
        // Leaves the second editor at frame 1 with that frame's pose applied, and empties its undo
        // stacks.
        MakeDistinctFrames(count, 1);
        editor->ApplyFrame(1);
        editor->scrubFirst = 1;
        editor->scrubLast = count;
        first->frames->Clear();
        first->frameTexts->Clear();
        // Runs from 0 through count, so the list has count + 1 records: index 0 is the start pose
        // and frame n sits at index n. The x of part 2 and the text both carry the index, so a
        // test can tell which record was copied, removed or brought back.
        for (int32_t i = 0; i <= count; ++i)
        {
            Ref<Frames::FrameSnapshot> snapshot = managed::New<Frames::FrameSnapshot>();
            snapshot->edited = true;
            (*snapshot->partPositions)[2] = Vector3(static_cast<float>(i), 0.0f, 0.0f);
            first->frames->Add(snapshot);
            first->frameTexts->Add(Text(("text " + std::to_string(i)).c_str()));
        }
        first->frameCount = count;
        first->currentFrame = 1;
        first->rangeStart = 1;
        first->rangeEnd = count;
        // What the setup itself caused is wiped, so that the lists start with the command under
        // test.
        hooks.applied.clear();
        hooks.appliedTimes.clear();
        hooks.undos.clear();
        services.calls.clear();
    }

    // The frame the second editor's figure shows: its first position part's
    // x, read and then moved away, so that every apply is seen (0 when no
    // frame was applied since the last read).
    int32_t TakeShownB()
    {
        // Reading changes the figure. With frame 3 applied the part is near x 3, so the result is
        // 3 and the part goes to -100; if nothing is applied before the next read, -100 is below
        // -50 and the result is 0. A test in which a playback start must save the real pose
        // therefore has to use Tick and not Run.
        Ref<VeltoEngine::Transform> part = TransformOf((*editor->positionParts)[0]);
        const Vector3 at = part->get_position();
        part->set_position(Vector3(-100.0f, at.y, at.z));
        return at.x < -50.0f ? 0 : static_cast<int32_t>(std::lround(at.x));
    }

    // One engine frame with the editors' per-frame hook.
    void Tick()
    {
        // The hooks run before the engine frame, and both editors get theirs whichever one is
        // under test. A stepper left over in the other editor would go on too, so the tests let it
        // run out before they switch.
        editor->PlaybackStepperHook();
        first->PlaybackStepperHook();
        Frame();
    }

    bool AnimatorBool(VeltoEngine::GameObject* o, const char* name)
    {
        return Frames::GetEditorService<Frames::EditorAnimatorParameters>().GetBool(o, Text(name).Get());
    }

    std::string Persistent() { return Utf8(VeltoEngine::Application::get_persistentDataPath().Get()); }

    // Each helper below on the second editor (`second`) or the first.
    bool Playing(bool second) { return second ? editor->playing : first->isPlaying; }
    bool Stepping(bool second) { return second ? editor->playStepping : first->playStepping; }
    int32_t Current(bool second) { return second ? editor->currentFrame : first->currentFrame; }
    void SetRange(bool second, int32_t from, int32_t to)
    {
        // The comma makes one statement of the two assignments, so the whole range is set in
        // either branch.
        if (second)
            editor->scrubFirst = from, editor->scrubLast = to;
        else
            first->rangeStart = from, first->rangeEnd = to;
    }
    void SetLast(bool second, int32_t to) { SetRange(second, second ? editor->scrubFirst : first->rangeStart, to); }
    void PlayLooping(bool second)
    {
        // The looping start of each editor. The once-only start below uses the first editor's
        // BeginPlayback; the second editor has a method of that name too, but that one loops and
        // holds the busy mark.
        if (second)
            editor->PlayCommand();
        else
            first->PlayAnimation();
    }
    void PlayOnce(bool second)
    {
        if (second)
            editor->TogglePlayback();
        else
            first->BeginPlayback();
    }
    void RunToggleAgain(bool second)
    {
        // Starts the toggle's coroutine directly, without the command in front of it, to see what
        // a second run does while the first is still playing.
        if (second)
            editor->StartPlayToggle();
        else
            first->StartCoroutine(first->PlaybackRoutine().Get());
    }
    void Export(bool second)
    {
        if (second)
            editor->ExportImagesCommand();
        else
            first->BeginFrameExport();
    }
    void Record(bool second)
    {
        if (second)
            editor->RecordCommand();
        else
            first->BeginVideoRecording();
    }
    void Stop(bool second)
    {
        if (second)
            editor->StopPlayback();
        else
            first->StopPlayback();
    }
    // The cast gives both branches a common pointer type, which the conditional expression needs.
    VeltoEngine::MonoBehaviour* Editor(bool second) { return second ? static_cast<VeltoEngine::MonoBehaviour*>(editor.Get()) : first.Get(); }
    int32_t FigureLayer(bool second)
    {
        return second ? (*editor->figureTransforms)[0]->get_gameObject()->get_layer() : (*first->rendererGroup)[0]->get_gameObject()->get_layer();
    }
    // The frames applied since the last call, with their times.
    std::vector<int32_t> TakeShown(bool second, std::vector<float>* times = nullptr)
    {
        std::vector<int32_t> shown;
        if (second)
        {
            // Swapping hands the frames over and empties the source in one go. The times are
            // handed over in the same way when asked for, so that index i means the same apply in
            // both lists.
            shown.swap(m_Shown);
            if (times)
                times->swap(m_ShownTimes);
        }
        else
        {
            shown.swap(hooks.applied);
            if (times)
                times->swap(hooks.appliedTimes);
        }
        // Both editors' records are cleared whichever one was asked for, so nothing from one
        // editor's part of a test shows up in the other's.
        m_Shown.clear();
        m_ShownTimes.clear();
        hooks.applied.clear();
        hooks.appliedTimes.clear();
        return shown;
    }
    // Frames with the per-frame hook; the second editor's figure read after
    // each.
    void Run(int frames)
    {
        // The second editor's figure is read once after each tick, so two applies within one tick
        // would count as one, the later. Record 0 has x 0 and reads the same as no apply, so it
        // does not appear in the list either.
        for (int i = 0; i < frames; ++i)
        {
            Tick();
            if (const int32_t f = TakeShownB())
            {
                m_Shown.push_back(f);
                m_ShownTimes.push_back(VeltoEngine::Time::get_time());
            }
        }
    }
    // Rounds to whole engine frames: 0.95 s is 57 frames and 0.45 s is 27.
    void RunSeconds(float seconds) { Run(static_cast<int>(std::lround(seconds * 60.0f))); }
    // Clears what the commands applied synchronously.
    void Settle(bool second)
    {
        // The order matters for the second editor: the read moves the part away, so the pose that
        // the command applied at once is not counted by the next Run.
        TakeShownB();
        TakeShown(second);
    }

    AudioDouble audio;
    CaptureDouble capture;
    RecorderDouble recorder;
    PlaybackRecordingHooks hooks;
    Ref<FrameEditorA> first;
    Ref<VeltoEngine::UI::Button> keptButton;

private:
    std::vector<int32_t> m_Shown;
    std::vector<float> m_ShownTimes;
    // The service's own answers rather than a recorder; SetUp installs it.
    Frames::FrameEditorBCommands m_Commands;
    Frames::ScopedEditorService<Frames::EditorAudioSource> m_Audio;
    Frames::ScopedEditorService<Frames::EditorScreenCapture> m_Capture;
    Frames::ScopedEditorService<Frames::EditorVideoRecorder> m_Recorder;
};


constexpr bool kEditors[] = {true, false};
const char* EditorName(bool second)
{
    return second ? "second editor" : "first editor";
}

// Every gap between consecutive times is `step` to within a frame.
::testing::AssertionResult EvenlySpaced(const std::vector<float>& times, float step)
{
    // The margin is 1.5 frames, 0.025 s, so a step of 0.1 s may measure from 0.075 to 0.125 s. A
    // list with fewer than two times passes without a comparison, so the number of entries has to
    // be checked separately.
    for (size_t i = 1; i < times.size(); ++i)
        if (std::fabs(times[i] - times[i - 1] - step) > 1.5f / 60.0f)
            return ::testing::AssertionFailure() << "gap " << i << " is " << times[i] - times[i - 1];
    return ::testing::AssertionSuccess();
}

TEST_F(FramePlaybackTest, PlaybackShowsTheRangeAFrameEveryTenthOfASecondLoopingOrOnce)
{
    EXPECT_EQ(VeltoEngine::LayerMask::NameToLayer(Text(ContentNames::kPlaybackLayer).Get()), kPlaybackLayerNumber);
    for (const bool second : kEditors)
    {
        SCOPED_TRACE(EditorName(second));
        const std::string service = "Service";
        {
            SCOPED_TRACE("looping, range 1-4 of 6");
            MakeAnimations(6);
            SetRange(second, 1, 4);
            audio.calls.clear();
            audio.times.clear();
            PlayLooping(second);
            EXPECT_TRUE(Playing(second));
            EXPECT_EQ(VeltoEngine::Application::get_targetFrameRate(), 24);
            EXPECT_EQ(FigureLayer(second), kPlaybackLayerNumber);
            // Frame 1 applied by the command itself is dropped here; the 1 that opens the expected
            // list comes from the stepper.
            Settle(second);
            RunSeconds(0.95f);
            std::vector<float> times;
            const std::vector<int32_t> shown = TakeShown(second, &times);
            ASSERT_GE(shown.size(), 9u);
            EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 9), (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
            EXPECT_TRUE(EvenlySpaced(times, 0.1f));
            // The command started the sound; every later pass starts it
            // again when frame 1 shows.
            const std::vector<float> plays = audio.PlayTimes(service);
            ASSERT_EQ(plays.size(), static_cast<size_t>(std::count(shown.begin(), shown.end(), 1)));
            for (size_t p = 1; p < plays.size(); ++p)
            {
                size_t at = 0;
                // Finds where the pass with index p begins: ones goes up at each 1 in the list, so
                // for p = 1 and frames 1 2 3 4 1 the match is index 4. Pass 0 is skipped by the
                // outer loop because its sound was started by the command, before the first frame
                // was shown.
                for (size_t i = 0, ones = 0; i < shown.size(); ++i)
                    if (shown[i] == 1 && ones++ == p)
                        at = i;
                EXPECT_NEAR(plays[p], times[at], 1e-4f) << "pass " << p;
            }
            EXPECT_TRUE(Playing(second)) << "looping playback goes on";
            EXPECT_EQ(VeltoEngine::Application::get_targetFrameRate(), 24);
            Stop(second);
            EXPECT_FALSE(Playing(second));
            EXPECT_EQ(VeltoEngine::Application::get_targetFrameRate(), -1);
            EXPECT_EQ(FigureLayer(second), kEditingLayerNumber);
            // 12 frames are 0.2 s, longer than the stepper's 0.1 s wait. A stepper that was
            // waiting when playback stopped has woken and ended by then.
            Run(12);
            EXPECT_FALSE(Stepping(second));
        }
        {
            SCOPED_TRACE("once, range 1-4 of 6");
            MakeAnimations(6);
            SetRange(second, 1, 4);
            audio.calls.clear();
            PlayOnce(second);
            Settle(second);
            RunSeconds(0.9f);
            // The 0.9 s would be enough for about nine steps, so the exact list of four shows that
            // playback ended by itself and did not start a second pass.
            EXPECT_EQ(TakeShown(second), (std::vector<int32_t>{1, 2, 3, 4}));
            EXPECT_FALSE(Playing(second)) << "StopPlayback ran";
            EXPECT_FALSE(Stepping(second));
            EXPECT_EQ(VeltoEngine::Application::get_targetFrameRate(), -1);
            EXPECT_EQ(FigureLayer(second), kEditingLayerNumber);
            EXPECT_FALSE(audio.playing[service]) << "the sound stopped after frame 4";
            EXPECT_FALSE(AnimatorBool(second ? editor->menuPlayButton->get_gameObject().Get() : first->menuPlayButton.Get(),
                                      Frames::PlaybackTexts::kPlayStateParameter));
        }
        {
            SCOPED_TRACE("the range's end lowered below the frame shown");
            MakeAnimations(6);
            SetRange(second, 1, 4);
            PlayLooping(second);
            Settle(second);
            std::vector<int32_t> shown;
            // Runs frame by frame until the third frame shows, because the change has to fall in
            // the middle of a pass. The limit of 60 frames turns a playback that does not advance
            // into a failed assertion instead of an endless loop.
            for (int f = 0; f < 60 && shown.size() < 3; ++f)
            {
                Run(1);
                for (int32_t s : TakeShown(second))
                    shown.push_back(s);
            }
            ASSERT_EQ(shown, (std::vector<int32_t>{1, 2, 3}));
            SetLast(second, 2);
            RunSeconds(0.45f);
            for (int32_t s : TakeShown(second))
                shown.push_back(s);
            ASSERT_GE(shown.size(), 7u);
            // With the end lowered to 2 while 3 is shown, the pass still goes on to 4 before it
            // wraps; from the next pass on, 1 and 2 alternate.
            EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 7), (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 1}));
            Stop(second);
            Run(12);
        }
        {
            SCOPED_TRACE("a range of one frame");
            MakeAnimations(4);
            SetRange(second, 2, 2);
            PlayLooping(second);
            Settle(second);
            RunSeconds(0.55f);
            std::vector<float> times;
            const std::vector<int32_t> shown = TakeShown(second, &times);
            EXPECT_GE(shown.size(), 5u);
            // The parentheses build a list as long as shown and filled with 2. The length itself
            // is covered by the check above.
            EXPECT_EQ(shown, std::vector<int32_t>(shown.size(), 2));
            EXPECT_TRUE(EvenlySpaced(times, 0.1f));
            Stop(second);
            Run(12);
        }
        {
            SCOPED_TRACE("a second run of the play toggle");
            MakeAnimations(6);
            SetRange(second, 1, 4);
            PlayLooping(second);
            Settle(second);
            std::vector<int32_t> shown;
            for (int f = 0; f < 60 && shown.size() < 3; ++f)
            {
                Run(1);
                for (int32_t s : TakeShown(second))
                    shown.push_back(s);
            }
            audio.calls.clear();
            ASSERT_FALSE(shown.empty());
            // The frame shown must differ from the start frame; otherwise staying on it could not
            // be told from going back to the start.
            EXPECT_NE(shown.back(), 1);
            RunToggleAgain(second);
            EXPECT_FALSE(Playing(second));
            EXPECT_EQ(Current(second), shown.back()) << "the current frame stays the frame shown";
            EXPECT_EQ(FigureLayer(second), kEditingLayerNumber);
            // The exact list also rules out further calls to any other audio source, and a new
            // start of the sound.
            EXPECT_EQ(audio.calls, (std::vector<std::string>{second ? "stop Editor" : "stop EditorA"}));
            Run(30);
            EXPECT_EQ(TakeShown(second), std::vector<int32_t>{}) << "the last frame shown stays applied";
            EXPECT_FALSE(Stepping(second));
            // Playback ended here without a call to StopPlayback, so the rate is set by hand: the
            // next block expects to find -1.
            VeltoEngine::Application::set_targetFrameRate(-1);
        }
        {
            SCOPED_TRACE("fewer than two frames");
            MakeAnimations(1);
            capture.names.clear();
            PlayLooping(second);
            PlayOnce(second);
            Record(second);
            // All four commands refuse an animation of one frame. The wait afterwards would bring
            // out a coroutine that was started in spite of that.
            Export(second);
            EXPECT_FALSE(Playing(second));
            Run(30);
            EXPECT_TRUE(capture.names.empty());
            EXPECT_TRUE(recorder.starts.empty());
            EXPECT_EQ(VeltoEngine::Application::get_targetFrameRate(), -1);
        }
    }
}

TEST_F(FramePlaybackTest, ThePlayKeyStopsPlaybackAndAPressWithAPopupOpenOnlyClosesIt)
{
    MakeAnimations(4);
    Frames::GetFrameEditorBCommands().TogglePlayback(*editor);
    EXPECT_TRUE(editor->playing);
    Run(3);
    // The same command as the start: while playing, it stops.
    Frames::GetFrameEditorBCommands().TogglePlayback(*editor);
    EXPECT_FALSE(editor->playing);
    EXPECT_EQ(VeltoEngine::Application::get_targetFrameRate(), -1);

    editor->popupOpen = true;
    (*editor->popupPanels)[1]->SetActive(true);
    editor->TogglePlayback();
    EXPECT_FALSE(editor->playing);
    EXPECT_FALSE((*editor->popupPanels)[1]->get_activeSelf());
    // The press is used up by closing the popup. Ten more frames show that no start was merely put
    // off.
    Run(10);
    EXPECT_FALSE(editor->playing);
}

// The tours' playback start: nothing while playing, with a popup open or
// busy (the popup stays); otherwise a looping playback that keeps the editor
// busy until it ends, however it is stopped. Another playback leaves a busy
// mark it did not set alone.
TEST_F(FramePlaybackTest, BeginPlaybackHoldsTheBusyMarkUntilItsPlaybackEnds)
{
    MakeAnimations(4);
    editor->busy = true;
    editor->BeginPlayback();
    EXPECT_FALSE(editor->playing);
    editor->busy = false;
    editor->popupOpen = true;
    (*editor->popupPanels)[0]->SetActive(true);
    editor->BeginPlayback();
    EXPECT_FALSE(editor->playing);
    EXPECT_TRUE((*editor->popupPanels)[0]->get_activeSelf()) << "the popup is left open";
    editor->popupOpen = false;

    editor->BeginPlayback();
    EXPECT_TRUE(editor->playing);
    EXPECT_TRUE(editor->busy);
    EXPECT_FALSE(editor->playOnce) << "it loops";
    Run(12);
    EXPECT_TRUE(editor->playing);
    EXPECT_TRUE(editor->busy);
    editor->BeginPlayback();
    EXPECT_TRUE(editor->playing) << "a second start while playing does not stop it";
    editor->StopPlayback();
    // The mark is released by the playback's own end, for which the test allows two frames after
    // the stop.
    Run(2);
    EXPECT_FALSE(editor->playing);
    EXPECT_FALSE(editor->busy);

    Frames::GetFrameEditorBCommands().TogglePlayback(*editor);
    EXPECT_TRUE(editor->playing);
    editor->busy = true;
    editor->StopPlayback();
    Run(2);
    EXPECT_TRUE(editor->busy);
}

TEST_F(FramePlaybackTest, StoppingWherePlaybackStartedLeavesNoUndoEntryAndElsewhereOneBackToTheStart)
{
    for (const bool second : kEditors)
    {
        SCOPED_TRACE(EditorName(second));
        MakeAnimations(5);
        PlayLooping(second);
        // Two frames are 0.033 s, well inside the first 0.1 s step, so playback is still on the
        // frame it started from.
        Run(2);
        Stop(second);
        EXPECT_EQ(services.UndoCount(), 0) << "stopped on frame 1, where it started";
        EXPECT_EQ(second ? editor->jumpUndoStack->GetCount() : first->jumpHistory->GetCount(), 0);

        PlayLooping(second);
        for (int f = 0; f < 60 && Current(second) < 3; ++f)
            Run(1);
        ASSERT_EQ(Current(second), 3);
        Stop(second);
        ASSERT_EQ(services.UndoCount(), 1);
        // Running the entry uses it up and makes no new one, which the count of 0 below confirms.
        services.RunUndo();
        EXPECT_EQ(Current(second), 1) << "the undo returns to the start frame";
        EXPECT_EQ(services.UndoCount(), 0);
        Run(12);
    }
}

TEST_F(FramePlaybackTest, StoppingAnExportOrARecordingRecordsAndPopsNothing)
{
    for (const bool second : kEditors)
    {
        for (const bool exporting : {true, false})
        {
            for (const bool olderEntry : {false, true})
            {
                SCOPED_TRACE(std::string(EditorName(second)) + (exporting ? ", export" : ", recording") +
                             (olderEntry ? ", an older jump entry" : ", no jump entry"));
                MakeAnimations(4);
                auto& jumps = second ? *editor->jumpUndoStack : *first->jumpHistory;
                jumps.Clear();
                // An older entry that must survive: a stop that popped the stack as if it had
                // pushed its own start frame would remove this 3.
                if (olderEntry)
                    jumps.Push(3);
                if (exporting)
                    Export(second);
                else
                    Record(second);
                // Half a second falls inside both: the export's fourth shot is due near 0.15 + 3 *
                // 0.092 = 0.43 s, with a wait after it, and the recording shows its first frame
                // after about 0.35 s. The assertion below makes sure of it.
                RunSeconds(0.5f);
                ASSERT_TRUE(Playing(second));
                // A command's guard stops it.
                if (second)
                    editor->RequestUndo();
                else
                    first->GoToNextFrame();
                EXPECT_FALSE(Playing(second));
                EXPECT_EQ(services.UndoCount(), 0);
                // The count is 0 or 1, as it was before the command: neither an entry added nor
                // one taken.
                EXPECT_EQ(jumps.GetCount(), olderEntry ? 1 : 0);
                EXPECT_EQ(VeltoEngine::Application::get_targetFrameRate(), -1);
                RunSeconds(0.5f);
                EXPECT_FALSE(Playing(second));
                EXPECT_FALSE(second ? editor->exportRunning : first->exportRunning);
                // The next round must find no running recording.
                recorder.recording = false;
            }
        }
    }
}

TEST_F(FramePlaybackTest, TheFrameCountEntryClampsGrowsAndShrinksTheAnimationWithItsUndo)
{
    MakeAnimations(3);
    first->frameCountEntry->set_text(Text("1500").Get());
    first->SetFrameCountFromInput();
    EXPECT_EQ(Utf8(first->frameCountEntry->get_text().Get()), "999");
    EXPECT_EQ(first->frameCount, 999);
    EXPECT_EQ(first->rangeEnd, 999);
    EXPECT_EQ(first->currentFrame, 999);
    EXPECT_TRUE(first->maxReachedPopup->get_activeSelf());
    bool copies = true;
    // Gathers 996 comparisons into one flag, so that a failure prints one message.
    for (int32_t i = 4; i <= 999; ++i)
        copies = copies && (*first->frames->GetItem(i)->partPositions)[2].x == 3.0f && Utf8(first->frameTexts->GetItem(i).Get()) == "text 3";
    EXPECT_TRUE(copies) << "every new frame repeats the previous last one";
    // One undo entry covers the whole growth, however many frames are added.
    EXPECT_EQ(hooks.undos, (std::vector<int>{6}));
    RunSeconds(1.3f);
    EXPECT_TRUE(first->maxReachedPopup->get_activeSelf());
    // The two runs bracket the 1.4 s: still shown after 1.3 s, gone after 1.5 s.
    RunSeconds(0.2f);
    EXPECT_FALSE(first->maxReachedPopup->get_activeSelf()) << "shown for 1.4 s";

    for (const char* entry : {"0", "-3"})
    {
        SCOPED_TRACE(entry);
        MakeAnimations(3);
        first->frameCountEntry->set_text(Text(entry).Get());
        first->SetFrameCountFromInput();
        // The clamped number is written back into the entry field, as with 999 above, so the field
        // shows the count really used.
        EXPECT_EQ(Utf8(first->frameCountEntry->get_text().Get()), "1");
        EXPECT_EQ(first->frameCount, 1);
    }

    MakeAnimations(3);
    const int undosBefore = services.UndoCount();
    first->frameCountEntry->set_text(Text("3").Get());
    first->SetFrameCountFromInput();
    EXPECT_EQ(first->frameCount, 3);
    EXPECT_EQ(services.UndoCount(), undosBefore) << "the current count pushes no undo entry";
    EXPECT_TRUE(hooks.undos.empty());

    MakeAnimations(3);
    first->frameCountEntry->set_text(Text("4x").Get());
    // The text is converted before anything is changed: the exception leaves the frame count alone
    // and no undo entry behind.
    EXPECT_EQ(framestest::RaisedClass([&] { first->SetFrameCountFromInput(); }), "System.FormatException");
    EXPECT_EQ(first->frameCount, 3);
    EXPECT_TRUE(hooks.undos.empty());

    MakeAnimations(10);
    // Emptied so that the single entry counted below can be no other than the one from this
    // shrink.
    Frames::GetEditorService<Frames::EditorUndoManager>().Clear(serviceObject.Get());
    hooks.undos.clear();
    first->frameCountEntry->set_text(Text("4").Get());
    first->SetFrameCountFromInput();
    EXPECT_EQ(first->frameCount, 4);
    ASSERT_EQ(services.UndoCount(), 1);
    services.RunUndo();
    EXPECT_EQ(first->frameCount, 10);
    // Frames 5 to 10 were cut off by the shrink. Their marks and texts are compared one by one,
    // since a count of 10 alone would also fit ten copies of frame 4.
    for (int32_t i = 5; i <= 10; ++i)
    {
        EXPECT_EQ((*first->frames->GetItem(i)->partPositions)[2].x, static_cast<float>(i)) << i;
        EXPECT_EQ(Utf8(first->frameTexts->GetItem(i).Get()), "text " + std::to_string(i)) << i;
    }
}

TEST_F(FramePlaybackTest, ResetPoseTurnsTheRootHandleTo270AndStartOverTo180WithAnEmptyUndoHistory)
{
    MakeAnimations(4);
    first->currentFrame = 3;
    first->ResetCurrentPose(false);
    EXPECT_TRUE(hooks.undos.empty()) << "nothing unless confirmed";
    first->ResetCurrentPose(true);
    // Record 0, the start pose, is what the reset applies, though the current frame is 3. The undo
    // entry is of a different kind from the one the frame count entry pushes.
    EXPECT_EQ(hooks.applied, (std::vector<int32_t>{0}));
    EXPECT_EQ(hooks.undos, (std::vector<int>{3}));
    EXPECT_NEAR(TransformOf(first->rootHandle)->get_eulerAngles().y, 270.0f, 1e-3f);
    EXPECT_GT(services.UndoCount(), 0);

    first->ResetProject(true);
    EXPECT_NEAR(TransformOf(first->rootHandle)->get_eulerAngles().y, 180.0f, 1e-3f);
    // Resetting one pose can be undone, while starting over empties the history, so nothing can
    // lead back into frames that no longer exist.
    EXPECT_EQ(services.UndoCount(), 0);
    EXPECT_EQ(first->frameCount, 1);
    EXPECT_EQ(first->currentFrame, 1);
    EXPECT_EQ(first->rangeStart, 1);
    EXPECT_EQ(first->rangeEnd, 1);
    // Record 0 and a single frame 1.
    EXPECT_EQ(first->frames->GetCount(), 2);
    EXPECT_EQ((*first->frames->GetItem(0)->partPositions)[2].x, 0.0f) << "the start pose is kept";
    for (int32_t g = 0; g < 4; ++g)
        EXPECT_FALSE((*first->ghosts)[g]->figure->get_activeSelf());
}

// Start-over turns the reset objects back and marks the part controllers of
// the first two (their first children) as dragging, through body-part
// manipulation's answer.
TEST_F(FramePlaybackTest, StartOverMarksTheFirstTwoResetObjectsPartsAsDragging)
{
    struct DraggingMarks final : Frames::PartDragServices
    {
        void MarkDragging(VeltoEngine::GameObject* target) override { marked.push_back(Utf8(target->get_name().Get())); }
        std::vector<std::string> marked;
    } marks;
    Seam<Frames::PartDragServices>::ScopedOverride partDragServicesSeam(&marks);
    MakeAnimations(2);
    std::vector<Ref<VeltoEngine::GameObject>> objects;
    for (const char* name : {"ArmReset", "LegReset", "HeadReset"})
    {
        // Each object gets one child, since it is the child that is marked and not the object
        // itself.
        Ref<VeltoEngine::GameObject> object = MakeObject(name);
        MakeObject((std::string(name) + "Part").c_str(), TransformOf(object).Get());
        objects.push_back(object);
    }
    first->resetObjects = ArrayOf({objects[0], objects[1], objects[2]});
    first->ResetProject(true);
    // Three objects are given and two are marked, while the loop below finds all three turned.
    EXPECT_EQ(marks.marked, (std::vector<std::string>{"ArmResetPart", "LegResetPart"}));
    for (const Ref<VeltoEngine::GameObject>& object : objects)
        EXPECT_NEAR(TransformOf(object)->get_localEulerAngles().y, 180.0f, 1e-3f);
}

TEST_F(FramePlaybackTest, ExportWritesOneShotPerFrameIntoANewFolderAndPutsTheInterfaceBack)
{
    for (const bool second : kEditors)
    {
        SCOPED_TRACE(EditorName(second));
        // A prefix for each editor keeps their folders apart even when both exports fall in the
        // same second.
        const std::string prefix = second ? "ExportB" : "ExportA";
        (second ? editor->exportPrefix : first->exportPrefix) = Text(prefix.c_str());
        MakeAnimations(4);
        capture.names.clear();
        capture.times.clear();
        capture.sizes.clear();
        const int captureRate = VeltoEngine::Time::get_captureFramerate();
        const std::string stampBefore = Frames::playback::ExportTimeStamp();
        const float start = VeltoEngine::Time::get_time();
        Export(second);
        const std::string stampAfter = Frames::playback::ExportTimeStamp();
        const std::string folder = Utf8((second ? editor->exportFolderName : first->exportFolderName).Get());
        // The stamp has whole seconds. When a second ended during the call, the folder's stamp
        // cannot be foretold, so the name is compared only if both stamps agree.
        if (stampBefore == stampAfter)
        {
            EXPECT_EQ(folder, prefix + stampBefore);
        }
        // The prefix and stamp together must be one plain folder name, without separators, colons
        // or spaces.
        EXPECT_EQ(folder.find_first_of("/: "), std::string::npos) << folder;
        EXPECT_TRUE(std::filesystem::is_directory(Persistent() + "/" + folder));
        EXPECT_TRUE(second ? editor->exportRunning : first->exportRunning);
        EXPECT_TRUE(Playing(second));
        EXPECT_TRUE((second ? editor->modalOverlay : first->modalOverlay)->get_activeSelf());
        EXPECT_FALSE((second ? editor->menuObject : first->menuObject)->get_activeSelf());
        if (second)
        {
            EXPECT_FALSE((*editor->coroutineGroup)[0]->get_activeSelf());
            EXPECT_TRUE((*editor->coroutineGroup)[1]->get_activeSelf()) << "a kept object stays shown";
            EXPECT_FALSE(keptButton->get_enabled());
        }
        EXPECT_EQ(FigureLayer(second), kPlaybackLayerNumber);
        Settle(second);
        RunSeconds(0.8f);

        // Shots are numbered from 1 with four digits, so the second one ends in "/0002_12fps.png".
        std::vector<std::string> expected;
        for (int n = 1; n <= 4; ++n)
        {
            char name[32];
            std::snprintf(name, sizeof name, "/%04d_12fps.png", n);
            expected.push_back(folder + name);
        }
        EXPECT_EQ(capture.names, expected);
        ASSERT_EQ(capture.times.size(), 4u);
        EXPECT_NEAR(capture.times[0] - start, 0.15f, 1.5f / 60.0f);
        // The expected 0.092 s lies between five engine frames, 0.083 s, and six, 0.1 s. Either
        // gap is within the margin.
        EXPECT_TRUE(EvenlySpaced(capture.times, 0.092f));
        EXPECT_EQ(capture.sizes, std::vector<int32_t>(4, 1));
        EXPECT_EQ(TakeShown(second), (std::vector<int32_t>{1, 2, 3, 4}));
        // The export paces itself by waiting. The screenshot sequence tested further down does set
        // the capture frame rate.
        EXPECT_EQ(VeltoEngine::Time::get_captureFramerate(), captureRate) << "the capture frame rate is not touched";
        EXPECT_FALSE(second ? editor->exportRunning : first->exportRunning);
        EXPECT_FALSE(Playing(second));
        EXPECT_FALSE((second ? editor->modalOverlay : first->modalOverlay)->get_activeSelf());
        EXPECT_TRUE((second ? editor->menuObject : first->menuObject)->get_activeSelf());
        EXPECT_TRUE((second ? editor->keyToggleObject : first->guideObject)->get_activeSelf());
        EXPECT_TRUE((*(second ? editor->menuButtons : first->menuButtons))[0]->get_activeSelf());
        EXPECT_TRUE((*(second ? editor->coroutineGroup : first->coroutineGroup))[0]->get_activeSelf());
        EXPECT_TRUE(second ? editor->ghostsDirty : first->ghostsDirty);
        EXPECT_EQ(FigureLayer(second), kEditingLayerNumber);
        if (second)
        {
            EXPECT_TRUE(keptButton->get_enabled());
        }
        if (!second)
        {
            // This editor records a joint capture per exported frame, hence 4 for four frames.
            EXPECT_EQ(hooks.jointCaptures, 4) << "the figure rig captures every exported frame";
        }
    }
}

// A stepper still in its 0.1 s wait when playback stops belongs to that
// playback: a playback or a recording started before it resumes steps alone.
TEST_F(FramePlaybackTest, AStoppedPlaybacksStepperDoesNotStepBesideTheNextOne)
{
    for (const bool second : kEditors)
    {
        for (const bool recording : {false, true})
        {
            SCOPED_TRACE(std::string(EditorName(second)) + (recording ? ", then a recording" : ", then a playback"));
            MakeAnimations(6);
            SetRange(second, 1, 4);
            PlayLooping(second);
            // Frames without reading the figure, which stays posed as the
            // next playback's start saves it.
            for (int f = 0; f < 3; ++f)
                Tick();
            // Makes sure that a stepper is in its wait when the stop comes; without it the case
            // would not be tested.
            ASSERT_TRUE(Stepping(second));
            Stop(second);
            if (recording)
                Record(second);
            else
                PlayLooping(second);
            ASSERT_TRUE(Playing(second));
            Settle(second);
            RunSeconds(recording ? 0.95f : 0.85f);
            std::vector<float> times;
            const std::vector<int32_t> shown = TakeShown(second, &times);
            if (recording)
            {
                EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3, 4}));
                EXPECT_FALSE(Playing(second));
                recorder.recording = false;
            }
            else
            {
                // A leftover stepper beside the new one would show frames twice or out of order
                // and break the even spacing checked below.
                ASSERT_GE(shown.size(), 8u);
                EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 8), (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4}));
                Stop(second);
            }
            EXPECT_TRUE(EvenlySpaced(times, 0.1f));
            // Lets the waiting coroutines end before the next round builds its animations.
            RunSeconds(0.5f);
        }
    }
}

// A recording stopped by a command that starts a playback in the same call
// ends its recording and leaves the new playback's state alone.
TEST_F(FramePlaybackTest, ARecordingStoppedByANewPlaybackEndsWithoutEndingThePlayback)
{
    for (const bool second : kEditors)
    {
        SCOPED_TRACE(EditorName(second));
        MakeAnimations(4);
        SetRange(second, 1, 4);
        // Assigning a fresh value clears the counts and keeps the object in place, so the service
        // installed by the fixture still answers with it.
        recorder = RecorderDouble();
        Record(second);
        Settle(second);
        // Frames without reading the figure, which stays posed as the next
        // playback's start saves it.
        for (int f = 0; f < 36; ++f)
            Tick();
        ASSERT_TRUE(Playing(second));
        Stop(second);
        // No engine frame passes between the stop and this start, so the recording's coroutine
        // wakes to find playback on again and has to recognize that it is not its own.
        PlayLooping(second);
        ASSERT_TRUE(Playing(second));
        Settle(second);
        RunSeconds(0.85f);
        EXPECT_EQ(recorder.stops, 1) << "the recording ended";
        EXPECT_TRUE(Playing(second)) << "the new playback runs on";
        EXPECT_EQ(FigureLayer(second), kPlaybackLayerNumber);
        std::vector<float> times;
        const std::vector<int32_t> shown = TakeShown(second, &times);
        ASSERT_GE(shown.size(), 8u) << ::testing::PrintToString(shown);
        EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 8), (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4}));
        EXPECT_TRUE(EvenlySpaced(times, 0.1f));
        Stop(second);
        recorder.recording = false;
        RunSeconds(0.5f);
    }
}

// An export whose folder cannot be made does not start: the failure is
// logged, exportRunning is clear and the interface is as the end leaves it.
TEST_F(FramePlaybackTest, AnExportThatCannotMakeItsFolderLogsItAndLeavesExportRunningClear)
{
    {
        // The inner block closes the stream, so the file is on disk before the exports begin. A
        // folder cannot be made under a path whose parent is a regular file.
        std::ofstream blocker(Persistent() + "/Blocker");
        blocker << "a file where the export's folder would go";
    }
    for (const bool second : kEditors)
    {
        SCOPED_TRACE(EditorName(second));
        (second ? editor->exportPrefix : first->exportPrefix) = Text("Blocker/Export");
        MakeAnimations(3);
        capture.names.clear();
        framestest::LogCapture log;
        Export(second);
        EXPECT_FALSE(second ? editor->exportRunning : first->exportRunning);
        EXPECT_FALSE(Playing(second));
        EXPECT_FALSE((second ? editor->modalOverlay : first->modalOverlay)->get_activeSelf());
        EXPECT_TRUE((second ? editor->menuObject : first->menuObject)->get_activeSelf());
        EXPECT_TRUE((second ? editor->keyToggleObject : first->guideObject)->get_activeSelf());
        EXPECT_TRUE((*(second ? editor->coroutineGroup : first->coroutineGroup))[0]->get_activeSelf());
        EXPECT_EQ(FigureLayer(second), kEditingLayerNumber);
        // rfind with position 0 tests whether the message begins with the text, so details
        // following it do not matter.
        const bool logged = std::any_of(log.records.begin(), log.records.end(), [](const framestest::LoggedRecord& r)
                                        { return r.type == kLogTypeError && r.message.rfind(Frames::PlaybackTexts::kExportFailedLog, 0) == 0; });
        EXPECT_TRUE(logged);
        // No shot may come late either, from a coroutine that went on after the failure.
        RunSeconds(0.5f);
        EXPECT_TRUE(capture.names.empty());
        EXPECT_FALSE(second ? editor->exportRunning : first->exportRunning);
    }
}

TEST_F(FramePlaybackTest, ExportFoldersTakeTheFirstFreeNumberWhenTheStampedOneExists)
{
    for (const bool second : kEditors)
    {
        SCOPED_TRACE(EditorName(second));
        MakeAnimations(2);
        std::string prefix;
        std::string folder;
        // The stamp has whole seconds: repeated when a second ended between
        // making the stamped folder and the export's first step. Each attempt
        // takes a prefix of its own, so a failed attempt's numbered folder
        // does not move the next attempt's number.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            // The attempts use the prefixes NumberedBa, NumberedBb and so on for the second
            // editor.
            prefix = std::string(second ? "NumberedB" : "NumberedA") + static_cast<char>('a' + attempt);
            (second ? editor->exportPrefix : first->exportPrefix) = Text(prefix.c_str());
            const std::string stamp = Frames::playback::ExportTimeStamp();
            Frames::playback::CreateFolder(prefix + stamp);
            Export(second);
            folder = Utf8((second ? editor->exportFolderName : first->exportFolderName).Get());
            RunSeconds(0.6f);
            // The attempt counts when the second did not change and the export avoided the stamped
            // folder that was made just before it.
            if (Frames::playback::ExportTimeStamp() == stamp && folder != prefix + stamp)
                break;
        }
        // The number takes the place of the stamp and is not added after it.
        EXPECT_EQ(folder, prefix + "1");
        Export(second);
        EXPECT_EQ(Utf8((second ? editor->exportFolderName : first->exportFolderName).Get()), prefix + "2")
            << "a second export in the same second takes the next number";
        RunSeconds(0.6f);
        EXPECT_TRUE(std::filesystem::is_directory(Persistent() + "/" + prefix + "2"));
    }
}

TEST_F(FramePlaybackTest, AnExportOfOneFrameTakesOneShotAndClearingPlayingEndsItAfterTheCurrentFrame)
{
    for (const bool second : kEditors)
    {
        SCOPED_TRACE(EditorName(second));
        MakeAnimations(1);
        capture.names.clear();
        // The export command refuses fewer than two frames, so the coroutine is started directly
        // to reach the one-frame case.
        if (second)
            editor->StartImageExport();
        else
            first->StartCoroutine(first->FrameExportRoutine().Get());
        if (second)
        {
            // The first step runs inside the start call, before any tick, so the figure is read
            // here without Run.
            EXPECT_EQ(TakeShownB(), 1) << "the first step applies frame 1";
        }
        else
        {
            EXPECT_EQ(TakeShown(second), (std::vector<int32_t>{1})) << "the first step applies frame 1";
        }
        RunSeconds(0.5f);
        ASSERT_EQ(capture.names.size(), 1u);
        EXPECT_NE(capture.names[0].find("/0001_"), std::string::npos);
        EXPECT_EQ(TakeShown(second), std::vector<int32_t>{}) << "a single frame is not applied again";
        EXPECT_FALSE(Playing(second));

        MakeAnimations(6);
        capture.names.clear();
        Export(second);
        const std::string folder = Utf8((second ? editor->exportFolderName : first->exportFolderName).Get());
        // Stops on the second shot, so that the stop falls between two shots of a six-frame
        // export.
        for (int f = 0; f < 60 && capture.names.size() < 2; ++f)
            Run(1);
        ASSERT_EQ(capture.names.size(), 2u);
        Stop(second);
        RunSeconds(0.5f);
        EXPECT_EQ(capture.names.size(), 2u) << "no shot after the current frame";
        EXPECT_FALSE(second ? editor->exportRunning : first->exportRunning);
        EXPECT_TRUE(std::filesystem::is_directory(Persistent() + "/" + folder)) << "what was written stays";
        EXPECT_FALSE((second ? editor->modalOverlay : first->modalOverlay)->get_activeSelf());
    }
}

TEST_F(FramePlaybackTest, RecordingStartsTheRecorderOncePlaysTheRangeOnceAndStopsIt)
{
    for (const bool second : kEditors)
    {
        for (const bool alreadyRecording : {false, true})
        {
            SCOPED_TRACE(std::string(EditorName(second)) + (alreadyRecording ? ", a recording runs" : ""));
            MakeAnimations(4);
            // The range ends one frame before the animation does, so the expected 1, 2, 3 shows
            // that the recording follows the range.
            SetRange(second, 1, 3);
            recorder = RecorderDouble();
            recorder.recording = alreadyRecording;
            const float start = VeltoEngine::Time::get_time();
            Record(second);
            if (alreadyRecording)
                EXPECT_TRUE(recorder.starts.empty()) << "a running recording is not restarted";
            else
            {
                // 900 by 600 at 30 frames a second, then the bit rate and the key frame interval,
                // in the order in which the recorder double joins them.
                EXPECT_EQ(recorder.starts, (std::vector<std::string>{"900 600 30 5909760 20"}));
                EXPECT_EQ(recorder.handlers, (std::vector<VeltoEngine::MonoBehaviour*>{Editor(second)}));
            }
            EXPECT_TRUE(Playing(second));
            EXPECT_FALSE((second ? editor->keyToggleObject : first->guideObject)->get_activeSelf());
            if (second)
            {
                EXPECT_TRUE(editor->recordIndicator->get_activeSelf()) << "the indicator shows while recording";
            }
            Settle(second);
            std::vector<float> times;
            RunSeconds(1.0f);
            EXPECT_EQ(TakeShown(second, &times), (std::vector<int32_t>{1, 2, 3}));
            ASSERT_EQ(times.size(), 3u);
            // The first frame waits for 0.35 s after the command. It may come up to three engine
            // frames late but not early, apart from rounding.
            EXPECT_GE(times[0] - start, 0.35f - 1e-4f);
            EXPECT_LE(times[0] - start, 0.35f + 3.0f / 60.0f);
            EXPECT_TRUE(EvenlySpaced(times, 0.1f));
            // The recorder is stopped once in both rounds, also when the recording was already
            // running before the command.
            ASSERT_EQ(recorder.stops, 1);
            // The last frame is held for its own 0.1 s before the recorder stops, so it is not cut
            // short in the video.
            EXPECT_NEAR(recorder.stopTimes[0] - times[2], 0.1f, 2.5f / 60.0f);
            EXPECT_FALSE(Playing(second));
            EXPECT_TRUE((second ? editor->keyToggleObject : first->guideObject)->get_activeSelf());
            EXPECT_TRUE((*(second ? editor->coroutineGroup : first->coroutineGroup))[0]->get_activeSelf());
            if (second)
            {
                EXPECT_FALSE(editor->recordIndicator->get_activeSelf());
            }
            EXPECT_EQ(FigureLayer(second), kEditingLayerNumber);
        }
        {
            SCOPED_TRACE(std::string(EditorName(second)) + ", stopped by a command");
            MakeAnimations(4);
            recorder = RecorderDouble();
            Record(second);
            Settle(second);
            std::vector<int32_t> shown;
            for (int f = 0; f < 90 && shown.size() < 2; ++f)
            {
                Run(1);
                for (int32_t s : TakeShown(second))
                    shown.push_back(s);
            }
            ASSERT_EQ(shown, (std::vector<int32_t>{1, 2}));
            Stop(second);
            RunSeconds(0.5f);
            // Frame 3 does not follow, and the recorder is still stopped once although the range
            // was not played to its end.
            EXPECT_EQ(TakeShown(second), std::vector<int32_t>{});
            EXPECT_EQ(recorder.stops, 1);
            EXPECT_FALSE(Playing(second));
        }
    }
}

TEST_F(FramePlaybackTest, TheFinishedVideoIsLoggedAndKept)
{
    framestest::LogCapture log;
    editor->OnRecordingFinished(Text("/tmp/movie.mp4").Get());
    first->OnRecordingFinished(Text("/tmp/other.mp4").Get());
    EXPECT_EQ(Utf8(editor->recordedVideoPath.Get()), "/tmp/movie.mp4");
    EXPECT_EQ(Utf8(first->recordedVideoPath.Get()), "/tmp/other.mp4");
    // One record for each editor, and nothing else was logged.
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_NE(log.records[0].message.find("/tmp/movie.mp4"), std::string::npos);
}

TEST_F(FramePlaybackTest, TheDeleteAndInsertCommandsStartTheirCoroutines)
{
    MakeAnimations(4);
    editor->currentFrame = 2;
    editor->DeleteFrameCommand();
    EXPECT_TRUE(editor->busy);
    EXPECT_EQ(Utf8(editor->messageLabel->GetComponent<VeltoEngine::UI::Text>()->get_text().Get()), "DeleteFrame 2");
    // The busy mark is set within the command and cleared when the coroutine ends, so it tells
    // when the frame count can be read. The limit of 60 frames keeps a coroutine that does not end
    // from hanging the test.
    for (int f = 0; f < 60 && editor->busy; ++f)
        Run(1);
    EXPECT_EQ(editor->frameCount, 3);
    // Inserts at the last of the three frames left.
    editor->currentFrame = 3;
    editor->InsertFrameCommand();
    EXPECT_TRUE((*editor->oneShotFlags)[19]);
    for (int f = 0; f < 60 && editor->busy; ++f)
        Run(1);
    EXPECT_EQ(editor->frameCount, 4);

    first->DeleteCurrentFrame();
    EXPECT_TRUE(first->isBusy);
    for (int f = 0; f < 60 && first->isBusy; ++f)
        Run(1);
    EXPECT_EQ(first->frameCount, 3);
    first->currentFrame = 1;
    first->InsertFrame();
    for (int f = 0; f < 60 && first->isBusy; ++f)
        Run(1);
    EXPECT_EQ(first->frameCount, 4);
}

class ScreenshotSequenceTest : public FramePlaybackTest
{
protected:
    Ref<Frames::ScreenshotSequence> MakeSequence(const char* name)
    {
        Ref<Frames::ScreenshotSequence> sequence = AddTo<Frames::ScreenshotSequence>(MakeObject(name));
        // Disabled so that the engine does not call Update itself: each call below counts as one
        // shot, and an extra one would shift the numbers.
        sequence->set_enabled(false);
        return sequence;
    }
};

TEST_F(ScreenshotSequenceTest, ArmingTakesAFreshFolderFixesTheCaptureRateAndNumbersEveryUpdate)
{
    Ref<Frames::ScreenshotSequence> sequence = MakeSequence("Recorder");
    // A shot number of 0 leaves the component idle; -1, set below, is the value that arms it.
    sequence->Update();
    EXPECT_TRUE(capture.names.empty()) << "neither armed nor running";
    EXPECT_EQ(sequence->shotNumber, 0);

    // Two folders are taken already, so the search has to go past the plain name and the number 1
    // to reach Sequence2.
    std::filesystem::create_directories(Persistent() + "/Sequence");
    std::filesystem::create_directories(Persistent() + "/Sequence1");
    sequence->shotNumber = -1;
    sequence->Update();
    EXPECT_EQ(Utf8(sequence->outputFolder.Get()), "Sequence2");
    EXPECT_TRUE(std::filesystem::is_directory(Persistent() + "/Sequence2"));
    EXPECT_TRUE(sequence->running);
    EXPECT_EQ(VeltoEngine::Time::get_captureFramerate(), 12);
    sequence->Update();
    sequence->Update();
    // Three updates give three shots: the arming update already takes 0001, so no update is lost
    // to the setup.
    EXPECT_EQ(capture.names, (std::vector<std::string>{"Sequence2/0001_12fps.png", "Sequence2/0002_12fps.png", "Sequence2/0003_12fps.png"}));
    EXPECT_EQ(sequence->shotNumber, 3);
    Frames(3);
    EXPECT_EQ(VeltoEngine::Time::get_captureFramerate(), 12) << "never restored";
}
} // namespace
