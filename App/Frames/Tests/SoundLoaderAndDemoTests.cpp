// The sound loader on the service object and the guided demonstration of
// both editors, over the second editor's scene made in code and recording
// doubles of the collaborators.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/SoundLoader.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Text.h"

namespace
{
using framestest::FrameEditorSceneTest;
using framestest::Text;
using framestest::TransformOf;
using framestest::Utf8;
using managed::Ref;
using DemoObject = VeltoEngine::GameObject;
using VeltoEngine::PlayerPrefs;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

// The service object's audio source: a clip loads over three polls.
class LoadingSource final : public Frames::EditorAudioSource
{
public:
    void BeginClipLoad(DemoObject*, managed::String* url) override { calls.push_back("begin " + Utf8(url)); }
    // Counts its own calls: the first two answer false, the third and later ones true. The
    // loader's polling therefore sets the pace of the load.
    bool IsClipLoadDone(DemoObject*) override { return ++polls >= 3; }
    void TakeLoadedClip(DemoObject*) override { calls.push_back("take"); }
    void RemoveClip(DemoObject*) override { calls.push_back("remove clip"); }
    std::vector<std::string> calls;
    int polls = 0;
};

// For objects whose transform is a RectTransform, which the fixtures get from MakeGameObject or
// MakeLabel.
Ref<VeltoEngine::RectTransform> RectOf(const Ref<DemoObject>& gameObject)
{
    return managed::Cast<VeltoEngine::RectTransform>(gameObject->get_transform().Get());
}

class SoundLoaderTest : public FrameEditorSceneTest
{
protected:
    void SetUp() override
    {
        FrameEditorSceneTest::SetUp();
        // The mode number becomes the front of the sound key, hence "3Sound" in the tests below.
        PlayerPrefs::SetInt(Text(ContentNames::kAppModeKey).Get(), 3);
        loader = AddTo<Frames::SoundLoader>(serviceObject);
        // The tests call the loader's methods and start its coroutine themselves; the coroutine
        // runs although the component is disabled.
        loader->set_enabled(false);
        view = Shell(MakeGameObject("View", true, true));
        // The layout figures below derive from this size: the width 200 sets the row fonts and the
        // height 300 the spare height.
        RectOf(view)->set_sizeDelta(Vector2(200.0f, 300.0f));
        scroll = AddComponent<VeltoEngine::UI::ScrollRect>(Native(view));
        loader->listContent = Shell(MakeGameObject("Content", true, true));
        const Ref<VeltoEngine::RectTransform> content = RectOf(loader->listContent);
        content->SetParent(TransformOf(view).Get(), false);
        // The anchors stretch the content over the whole view, so its height is the view's height
        // less the lower offset. A negative lower offset extends it downward.
        content->set_anchorMin(Vector2(0.0f, 0.0f));
        content->set_anchorMax(Vector2(1.0f, 1.0f));
        const Ref<DemoObject> title = MakeLabel("Title");
        RectOf(title)->set_sizeDelta(Vector2(140.0f, 30.0f));
        loader->titleText = title->GetComponent<VeltoEngine::UI::Text>();
        loader->busyPanel = MakeObject("Busy");
        loader->soundControls = MakeObject("SoundControls");
        loader->pendingButton = MakeObject("Pending");
        loader->pendingButton->SetActive(false);
        loader->rows = managed::New<Frames::SoundLoader::RowList>();
    }
    // Lets go of the scene objects before the base class takes the scene down.
    void TearDown() override
    {
        loader = nullptr;
        scroll = nullptr;
        view = nullptr;
        FrameEditorSceneTest::TearDown();
    }
    // Each row has three labels because special and ordinary rows size the font of different
    // children.
    void AddRows(int count)
    {
        for (int r = 0; r < count; ++r)
        {
            const Ref<DemoObject> row = MakeObject(("Row" + std::to_string(r)).c_str());
            for (int c = 0; c < 3; ++c)
                TransformOf(MakeLabel(("Label" + std::to_string(c)).c_str()))->SetParent(TransformOf(row).Get(), false);
            // Starts away from 1 so that the scale check shows LayoutRows really set it.
            TransformOf(row)->set_localScale(Vector3(2.0f, 2.0f, 2.0f));
            loader->rows->Add(row);
        }
    }
    int32_t FontOf(int row, int child)
    {
        return TransformOf(loader->rows->GetItem(row))->GetChild(child)->GetComponent<VeltoEngine::UI::Text>()->get_fontSize();
    }

    LoadingSource audio;
    // Declared after audio, so it is constructed later and destroyed earlier: the installed
    // service does not outlive the object it refers to.
    Frames::ScopedEditorService<Frames::EditorAudioSource> audioInstall{audio};
    Ref<Frames::SoundLoader> loader;
    Ref<DemoObject> view;
    Ref<VeltoEngine::UI::ScrollRect> scroll;
};

TEST_F(SoundLoaderTest, RowsThatDoNotFitScrollAndExtendTheContentDown)
{
    AddRows(5);
    // Rows 0 and 1 count as special, row 2 is the first ordinary one; the font checks below take
    // one of each.
    loader->specialRowCount = 2;
    loader->LayoutRows();
    // The five rows need 384 units of the 300 available, and 300 - 384 = -84. The negative value
    // turns scrolling on and becomes the content's lower offset, for a height of 300 + 84 = 384.
    EXPECT_NEAR(loader->spareHeight, -84.0f, 1e-3f);
    EXPECT_TRUE(scroll->get_enabled());
    const Ref<VeltoEngine::RectTransform> content = RectOf(loader->listContent);
    EXPECT_NEAR(content->get_offsetMin().y, -84.0f, 1e-3f);
    EXPECT_NEAR(content->get_rect().get_height(), 384.0f, 1e-3f);
    EXPECT_EQ(FontOf(0, 2), 14) << "a special row's third child: floor(200 / 14)";
    EXPECT_EQ(FontOf(2, 1), 14) << "the other rows' second child";
    EXPECT_EQ(loader->titleText->get_fontSize(), 10) << "floor(140 / 14)";
    EXPECT_NEAR(TransformOf(loader->rows->GetItem(4))->get_localScale().x, 1.0f, 1e-6f);

    // With no rows the full 300 is spare: scrolling goes off again, and the lower offset of 300
    // leaves the content no height. A second layout has to undo what the first one set.
    loader->rows->Clear();
    loader->LayoutRows();
    EXPECT_NEAR(loader->spareHeight, 300.0f, 1e-3f);
    EXPECT_FALSE(scroll->get_enabled());
    EXPECT_NEAR(content->get_offsetMin().y, 300.0f, 1e-3f);
}

TEST_F(SoundLoaderTest, AMissingFileClearsTheSoundAfterEightTenthsOfASecond)
{
    const Ref<managed::String> key = Text("3Sound");
    PlayerPrefs::SetString(key.Get(), Text("Waves.ogg").Get());
    // The coroutine is started by name, so renaming it in the loader would break this call without
    // a compile error.
    loader->StartCoroutineByNameWithValue(Text("LoadSoundFile").Get(), Text("file:///no/such/folder/Waves.ogg").Get());
    EXPECT_TRUE(loader->busyPanel->get_activeSelf());
    Frames(30);
    EXPECT_TRUE(PlayerPrefs::HasKey(key.Get())) << "half a second in";
    // The missing file is noticed without asking the audio source to load it.
    EXPECT_TRUE(audio.calls.empty());
    // Thirty more frames bring the time to about one second, past the wait of 0.8 seconds.
    Frames(30);
    EXPECT_FALSE(PlayerPrefs::HasKey(key.Get()));
    EXPECT_EQ(audio.calls, std::vector<std::string>{"remove clip"});
    EXPECT_FALSE(loader->soundControls->get_activeSelf());
    EXPECT_FALSE(loader->busyPanel->get_activeSelf());
}

// Mended: the loaded file's name is what the mode's sound key stores.
TEST_F(SoundLoaderTest, ALoadedFileStoresItsNameUnderTheModesKey)
{
    const std::string file = Utf8(VeltoEngine::Application::get_persistentDataPath().Get()) + "/Rain.ogg";
    // A real file is needed, since the loader takes another path when it is missing. The temporary
    // stream closes at the end of the statement, so the content is on disk before the load starts.
    std::ofstream(file) << "sound";
    const std::string url = "file://" + file;
    loader->pendingButton->SetActive(true);
    // An open panel on the editor gives the loader something to close when it finishes; the
    // pending button going inactive below is the sign that this happened.
    loader->editorHost = editor->get_gameObject();
    editor->openPanelCount = 1;
    loader->StartCoroutineByNameWithValue(Text("LoadSoundFile").Get(), Text(url.c_str()).Get());
    // Enough frames for the three polls the audio double needs.
    Frames(5);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"begin " + url, "take"}));
    // The key holds the bare file name, without the folder or the URL prefix.
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("3Sound").Get()).Get()), "Rain.ogg");
    EXPECT_EQ(Utf8(loader->soundName.Get()), "Rain.ogg");
    EXPECT_FALSE(loader->busyPanel->get_activeSelf());
    EXPECT_FALSE(loader->pendingButton->get_activeSelf()) << "handed to the editor's panel close";

    // Taken as a base because the doubles may have counted unloads already; what matters is that
    // the number stays the same.
    const int unloads = framestest::Doubles().unloads;
    loader->NoteSoundName(Text("Other.ogg").Get());
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("3Sound").Get()).Get()), "Rain.ogg") << "noting a name changes nothing";
    EXPECT_EQ(Utf8(loader->soundName.Get()), "Rain.ogg");
    EXPECT_EQ(framestest::Doubles().unloads, unloads);
    EXPECT_EQ(audio.calls.size(), 2u);
}

// Playback stopped through the editor itself, and when it was asked.
class StopRecorder final : public Frames::FrameEditorBCommands
{
public:
    void StopPlayback(Frames::FrameEditorB& e) override
    {
        // Recorded before the stop, so the list shows where the editor stood when it was asked and
        // not what a later reset made of it.
        stopsAtCount.push_back(e.frameCount);
        e.StopPlayback();
    }
    std::vector<int32_t> stopsAtCount;
};

class GuidedDemoTest : public FrameEditorSceneTest
{
protected:
    void SetUp() override
    {
        FrameEditorSceneTest::SetUp();
        // Replaces the commands the base class installed, so this has to follow its SetUp.
        m_FrameEditorBCommandsSeam.Install(&stops);
        m_Tags->SetLayerName(8, ContentNames::kEditingLayer);
        m_Tags->SetLayerName(9, ContentNames::kPlaybackLayer);
        for (const char* key : {"Play", "Stop"})
            editor->textTable->SetItem(Text(key), Text(key));
        editor->figureTransforms = editor->bones;
        editor->playButton = AddTo<VeltoEngine::UI::Button>(MakeObject("PlayButton"));
        editor->menuPlayButton = AddTo<VeltoEngine::UI::Button>(MakeObject("MenuPlayButton"));
        editor->menuButtons = managed::NewArray<Ref<DemoObject>>(3);
        for (int32_t b = 0; b < 3; ++b)
            (*editor->menuButtons)[b] = MakeObject(("MenuButton" + std::to_string(b)).c_str());
        editor->resetTargets = managed::NewArray<Ref<DemoObject>>(8);
        for (int32_t t = 0; t < 8; ++t)
            (*editor->resetTargets)[t] = MakeObject(("Target" + std::to_string(t)).c_str());
        editor->resetTargetB = MakeObject("TargetB");
        editor->figureRoot = MakeObject("FigureRoot");
        editor->demoPointer = MakeObject("DemoPointer");
        // The depth -2 differs from the target's 0, which lets the test see whether the moves keep
        // the pointer's own depth.
        TransformOf(editor->demoPointer)->set_position(Vector3(0.0f, 0.0f, -2.0f));
        editor->demoTarget = MakeObject("DemoTarget");
        TransformOf(editor->demoTarget)->set_position(Vector3(2.0f, 1.0f, 0.0f));
        // The two rest points are well apart from each other and from the target at (2, 1), so a
        // pointer position can be matched to one stop.
        editor->pointerRestA = Vector2(-3.0f, -2.0f);
        editor->pointerRestB = Vector2(3.0f, -3.0f);
        container = MakeObject("DemoContainer");
        // The hints share one parent, and it is this container that the tests expect to be gone
        // after the demonstration.
        editor->coroutineObjects = managed::NewArray<Ref<DemoObject>>(5);
        for (int32_t h = 0; h < 5; ++h)
            (*editor->coroutineObjects)[h] = MakeObject(("Hint" + std::to_string(h)).c_str(), TransformOf(container).Get());
        ::GameObject& highlighted = MakeGameObject("DemoHighlight");
        AddMeshRenderer(highlighted, {&MakeMaterial("Button")});
        editor->wait100ms = managed::New<VeltoEngine::WaitForSeconds>(0.1f);
        MakeDistinctFrames(1, 1);
    }
    void TearDown() override
    {
        // The seam points at stops, a member of this class that is destroyed before the base
        // class's members. The base's commands go back in before its teardown runs.
        m_FrameEditorBCommandsSeam.Install(&seams);
        container = nullptr;
        FrameEditorSceneTest::TearDown();
    }
    Vector3 Pointer() { return TransformOf(editor->demoPointer)->get_position(); }
    // Runs frames until the demonstration's playback runs, or the limit.
    bool RunUntilPlaying(int limit)
    {
        // The limit turns a demonstration that is stuck into a failed check instead of an endless
        // loop.
        for (int f = 0; f < limit && !editor->playing; ++f)
            Frame();
        return editor->playing;
    }
    int32_t RunCount() { return PlayerPrefs::GetInt(Text("DemoRunCount").Get(), 0); }

    StopRecorder stops;
    Ref<DemoObject> container;
};

TEST_F(GuidedDemoTest, TheDemonstrationStepsThreeFramesPlaysAndEndsReset)
{
    editor->StartCoroutineByName(Text("GuidedDemo").Get());
    // No frame has run yet: the coroutine does its setup within the start call, up to its first
    // wait, and the run is counted there.
    EXPECT_EQ(RunCount(), 1);
    EXPECT_TRUE(editor->demoRunning);
    EXPECT_TRUE(editor->blocker->get_activeSelf());
    EXPECT_FALSE((*editor->positionParts)[3]->get_activeSelf());

    // The pointer's stops, in order: the target, the first rest point, the
    // figure dragged to its first place, back to the rest point, to the
    // figure there and on to its second place, back, the target, the second
    // rest point.
    std::vector<std::string> visits;
    // Looks at x and y with a tolerance of 0.05; the depth is checked separately on every frame.
    auto near = [](Vector3 a, float x, float y) { return std::fabs(a.x - x) < 0.05f && std::fabs(a.y - y) < 0.05f; };
    // Adds a stop only when it differs from the last one noted, so a pointer that rests for many
    // frames counts once. A later return is noted again.
    const auto note = [&](const std::string& what) {
        if (visits.empty() || visits.back() != what)
            visits.push_back(what);
    };
    for (int f = 0; f < 3000 && !editor->playing; ++f)
    {
        Frame();
        const Vector3 p = Pointer();
        if (near(p, 2.0f, 1.0f))
            note("target");
        else if (near(p, -3.0f, -2.0f))
            note("rest A");
        else if (near(p, 1.9f, -1.1f))
            note("figure 1");
        else if (near(p, 4.7f, -4.3f))
            note("figure 2");
        else if (near(p, 3.0f, -3.0f))
            note("rest B");
        EXPECT_NEAR(p.z, -2.0f, 1e-5f) << "the pointer keeps its depth";
    }
    ASSERT_TRUE(editor->playing) << "phase 18 plays the animation";
    EXPECT_EQ(visits, (std::vector<std::string>{"target", "rest A", "figure 1", "rest A", "figure 1", "figure 2", "rest A", "target", "rest B"}));
    EXPECT_EQ(editor->frameCount, 4) << "three forward steps";
    EXPECT_FALSE(editor->demoPointer->get_activeSelf());
    EXPECT_FALSE((*editor->oneShotFlags)[2]) << "each flash inverts the flag back";

    // Looping playback ends only when stopped, twice.
    editor->StopPlayback();
    // The demonstration goes on by itself after the first stop and starts playback once more.
    ASSERT_TRUE(RunUntilPlaying(10)) << "the second run";
    editor->StopPlayback();
    Frames(10);
    EXPECT_EQ(editor->frameCount, 1) << "the project is reset";
    EXPECT_EQ(editor->frames->GetCount(), 2);
    EXPECT_TRUE((*editor->positionParts)[3]->get_activeSelf());
    EXPECT_FALSE(editor->blocker->get_activeSelf());
    EXPECT_FALSE(editor->demoRunning);
    // The Ref still points to its managed object; the engine's comparison is what reports a
    // destroyed object as equal to null.
    EXPECT_TRUE(VeltoEngine::Object::op_Equality(container.Get(), nullptr)) << "the container is destroyed";
}

TEST_F(GuidedDemoTest, SkippingDuringThePlaybackStopsItFirstThenResets)
{
    editor->StartCoroutineByName(Text("GuidedDemo").Get());
    ASSERT_TRUE(RunUntilPlaying(3000));
    // Read before the skip, which sets the frame count back to 1. Had the reset come first, the
    // recorder would hold 1 and not this value.
    const int32_t steppedTo = editor->frameCount;
    editor->SkipGuidedDemo();
    EXPECT_EQ(stops.stopsAtCount, std::vector<int32_t>{steppedTo}) << "stopped before the reset";
    EXPECT_FALSE(editor->playing);
    EXPECT_EQ(editor->frameCount, 1);
    EXPECT_FALSE(editor->demoRunning);
    EXPECT_FALSE(editor->demoPointer->get_activeSelf());
    EXPECT_TRUE((*editor->positionParts)[3]->get_activeSelf());
    // Gives a demonstration that was not really ended the frames to start playback again, and the
    // container's destruction time to take effect.
    Frames(5);
    EXPECT_FALSE(editor->playing) << "the demonstration runs no more";
    EXPECT_TRUE(VeltoEngine::Object::op_Equality(container.Get(), nullptr));

    // Each start counts, also one that is skipped.
    container = MakeObject("DemoContainer2");
    (*editor->coroutineObjects)[3] = MakeObject("Hint3b", TransformOf(container).Get());
    // Started and skipped with no frame in between. The count is raised at the start, so it still
    // goes from 1 to 2.
    editor->StartCoroutineByName(Text("GuidedDemo").Get());
    editor->SkipGuidedDemo();
    EXPECT_EQ(RunCount(), 2);
}

// The first editor's copy over its own members.
class FirstEditorHooks final : public Frames::FrameNavigationServices
{
public:
    // Notes the frame index and applies nothing, so the test needs no posed figure for the first
    // editor.
    void ApplyFrame(Frames::FrameEditorA&, int32_t frame, bool) override { applied.push_back(frame); }
    std::vector<int32_t> applied;
};

TEST_F(GuidedDemoTest, TheFirstEditorsCopyCountsAndSkipsLikeTheSecond)
{
    FirstEditorHooks hooks;
    // Holds for this test's scope. The hooks are declared first and so outlive the override that
    // points to them.
    Seam<Frames::FrameNavigationServices>::ScopedOverride frameNavigationServicesSeam(&hooks);
    Ref<Frames::FrameEditorA> first = AddTo<Frames::FrameEditorA>(MakeObject("EditorA"));
    first->set_enabled(false);
    first->serviceObject = serviceObject;
    first->rootHandle = MakeObject("RootHandle");
    first->blocker = MakeObject("BlockerA");
    first->demoPointer = MakeObject("PointerA");
    // Four parts are needed because the demonstration hides the one at index 3 and a skip shows it
    // again.
    first->positionedParts = managed::NewArray<Ref<VeltoEngine::Transform>>(4);
    for (int32_t p = 0; p < 4; ++p)
        (*first->positionedParts)[p] = TransformOf(MakeObject(("PartA" + std::to_string(p)).c_str()));
    Ref<DemoObject> containerA = MakeObject("ContainerA");
    first->coroutineObjects = managed::NewArray<Ref<DemoObject>>(5);
    for (int32_t h = 0; h < 5; ++h)
        (*first->coroutineObjects)[h] = MakeObject(("HintA" + std::to_string(h)).c_str(), TransformOf(containerA).Get());
    // The frame list and the text list get one entry each, so that index 0 is valid in both when
    // the project is reset.
    first->frames->Add(managed::New<Frames::FrameSnapshot>());
    first->frameTexts->Add(Text(""));
    // The new count is this field plus one, 4 + 1 = 5; no count was stored in the preferences
    // beforehand.
    first->demoRunCount = 4;

    first->StartCoroutineByName(Text("GuidedDemo").Get());
    EXPECT_EQ(RunCount(), 5);
    EXPECT_TRUE(first->demoRunning);
    EXPECT_FALSE((*first->positionedParts)[3]->get_gameObject()->get_activeSelf());
    // Skips in the middle of the run, a few frames after the start, where the test above skips at
    // once or during playback.
    Frames(3);
    first->SkipGuidedDemo();
    EXPECT_FALSE(first->demoRunning);
    EXPECT_FALSE(first->blocker->get_activeSelf());
    EXPECT_TRUE((*first->positionedParts)[3]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(hooks.applied, std::vector<int32_t>{0}) << "the project reset applies the start pose";
    // The destroyed container is checked after further frames, as in the second editor's test.
    Frames(2);
    EXPECT_TRUE(VeltoEngine::Object::op_Equality(containerA.Get(), nullptr));
}
} // namespace
