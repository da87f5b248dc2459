/*
 * Runs the second frame editor's Start, Update, OnGUI and PerFrameChecks against recorded services
 * and checks the fields, objects and calls they leave behind. One fixture builds a scene in code,
 * empties the frame list and lets the test call Start itself; the other starts from a ready scene
 * with distinct frames and feeds it keys, buttons and flags. Both set input through the shared
 * doubles before the editor runs, then read the results from the editor, the doubles and the
 * recorders. Preferences, tags and the pending record have to be in place before Start, since it
 * reads them while it runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorAServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/Text.h"

namespace
{
namespace Names = ContentNames;
using framestest::Doubles;
using framestest::FrameEditorSceneTest;
using framestest::FrameEditorTest;
using framestest::Text;
using framestest::Utf8;
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Vector3;

// The tags the scene uses, by number.
struct StartupTagName
{
    // Number under which the name is entered in the tag manager. BuildScene passes the same
    // numbers to SetTag, so a change here has to be made there too.
    int number;
    const char* name;
};
const StartupTagName kStartupTags[] = {
    {5, Names::kMainCameraTag},    {21, Names::kPosedFigureTag}, {22, Names::kHeaderTag},         {23, Names::kRotationPartTag},
    {24, Names::kEditingToolTag},  {25, Names::kMenuTag},        {26, Names::kToolGroupTag},      {27, Names::kCoroutineGroupTag},
};

// The second editor over a scene with every object its start-up finds,
// made in code, and the scene's services recorded.
class FrameEditorStartTest : public FrameEditorTest
{
protected:
    Seam<Frames::FrameEditorBCommands>::ScopedOverride m_FrameEditorBCommandsSeam;
    // The base fixture goes first because BuildScene writes to the editor it made. Device and
    // format caps are set before Start can create the capture texture, and tags are named before
    // BuildScene hands out their numbers.
    void SetUp() override
    {
        FrameEditorTest::SetUp();
        ::Texture::InitializeClass();
        ::Texture2D::InitializeClass();
        SetGfxDevice(&m_Device);
        // Sets every capability bit for every format, so format checks made from these caps do not
        // depend on the machine that runs the test.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        InstallGraphicsFormatSupportQueries();
        commands = std::make_unique<framestest::PlaybackRecorder>(seams.calls);
        m_FrameEditorBCommandsSeam.Install(commands.get());
        // Sizes that do not divide evenly by 20, so the capture size test can tell truncation from
        // rounding.
        Doubles().screenWidth = 1001;
        Doubles().screenHeight = 803;
        for (const StartupTagName& tag : kStartupTags)
            m_Tags->SetTag(tag.number, tag.name);
        BuildScene();
        // Drops what building the scene recorded, so later checks on this list see calls made from
        // here on.
        seams.calls.clear();
    }
    // Order matters: the texture goes while the editor that refers to it still exists, the seam is
    // turned back to the base recorder before commands is destroyed, and the device is unset last
    // because it is a member of this fixture and must not stay installed after it.
    void TearDown() override
    {
        // Start makes this texture, so it is missing when Start raised early or was not run. Both
        // the reference and its native object are checked before the native side is deleted.
        if (editor && editor->captureTexture)
            if (::Object* native = GetCachedNativePointer(editor->captureTexture.Get()))
                ::Object::DeleteInstance(native);
        m_FrameEditorBCommandsSeam.Install(&seams);
        record = nullptr;
        if (m_Asset != nullptr)
            DestroyObjectImmediate(m_Asset);
        FrameEditorTest::TearDown();
        SetGfxDevice(nullptr);
        commands.reset();
    }

    Ref<GameObject> Make(const char* name, bool rect = false)
    {
        ::GameObject& native = MakeGameObject(name, true, rect);
        return Shell(native);
    }
    Ref<GameObject> Tagged(const char* name, int tag)
    {
        Ref<GameObject> gameObject = Make(name);
        SetTag(gameObject, tag);
        return gameObject;
    }
    // Start looks many of these objects up by name or tag, and a lookup that finds nothing raises.
    // When Start gains a lookup, its object has to be added here or the tests that expect an empty
    // StartRaises will fail.
    void BuildScene()
    {
        record = AddTo<Frames::ModeSwitchRecord>(Make(Names::kModeSwitchRecordObjectName));
        for (const char* name : Names::kMenuButtonNames)
            Make(name);
        // The Image is needed because the mode switch tests read the overlay's alpha from it.
        Ref<GameObject> overlay = Make(Names::kModalOverlayName, true);
        AddTo<VeltoEngine::UI::Image>(overlay);
        Tagged("ViewCamera", 5);
        AddTo<VeltoEngine::UI::Text>(Make(Names::kMessageLabelName, true));
        for (const char* name : {Names::kBusyObjectName, Names::kSketchModeObjectName, Names::kMenuPanelObjectName, Names::kSelectablesRootName,
                                 Names::kSelectionHudObjectName, Names::kDemoPointerName, Names::kEditingPanelName, Names::kBackdropName,
                                 Names::kBlockerName, Names::kMarkerName, Names::kSketchOverlayName, Names::kKeyToggleObjectName,
                                 Names::kFrameTimelineName, Names::kFrameTimelineBName, Names::kPoseStripName, Names::kLibraryPanelName,
                                 Names::kHandleButtonTName, Names::kHandleButtonRName, Names::kFeedbackGraphicTName, Names::kFeedbackGraphicRName,
                                 Names::kAlternateGraphicTName, Names::kAlternateGraphicRName, Names::kModeDialogName, Names::kEscapePanelName})
            Make(name);
        for (const char* name : Names::kPopupNames)
            Make(name);
        AddTo<VeltoEngine::UI::Text>(Make(Names::kFrameLabelName, true));
        // Builds a three-level chain for each ghost: figure, body, label. The figures are kept in
        // ghosts so that the launch counter test can check their active state after Start.
        for (const char* name : Names::kGhostFigureNames)
        {
            Ref<GameObject> ghost = Make(name);
            Ref<GameObject> body = MakeObject((std::string(name) + "Body").c_str(), framestest::TransformOf(ghost).Get());
            MakeObject(Names::kGhostLabelName, framestest::TransformOf(body).Get());
            ghosts.push_back(ghost);
        }
        // The figure and its rotation parts come from the base fixture, so they are tagged here
        // and not made again.
        SetTag(editor->ikComponent->get_gameObject(), 21);
        Tagged("HeaderA", 22);
        Tagged("HeaderB", 22);
        for (const Ref<GameObject>& part : *editor->rotationParts)
            SetTag(part, 23);
        Tagged("EditingTool", 24);
        Tagged("Menu", 25);
        Tagged("ToolGroupMember", 26);
        Tagged("Coroutines", 27);
        // The figure's root part as its own child, after the skeleton.
        MakeObject(Frames::FrameEditorTexts::kRootPartName, framestest::TransformOf(editor->figure).Get());

        // These are handed to the editor through its fields, so their object names are free
        // literals and not shared constants.
        editor->toolToggle = framestest::TransformOf(Make("ToolToggle"));
        Ref<GameObject> toolParent = Make("ToolPanelParent");
        editor->initialToolPanel = MakeObject("ToolPanel", framestest::TransformOf(toolParent).Get());
        editor->pendingSwitchObject = Make("PendingSwitch");
        // Starts inactive, so finding it active after Start shows that the pending switch turned
        // it on.
        editor->pendingSwitchObject->SetActive(false);
        editor->sequenceHost = Make("Sequences");
        // The table holds one key and its text per line, parted by a colon: "ToolOpen:Tools open"
        // makes the message label read "Tools open". The fixture keeps the native asset and
        // destroys it in TearDown.
        m_Asset = CreateObjectFromCode<::TextAsset>();
        m_Asset->SetText(core::string("ToolOpen:Tools open\nToolClosed:Tools closed\n"));
        editor->textTableAsset = managed::Cast<VeltoEngine::TextAsset>(GetOrCreateScriptingWrapper(m_Asset).Get());
        // Start makes its own frame list.
        editor->frames->Clear();
        editor->frameLines->Clear();
        editor->frameCount = editor->currentFrame = 0;
    }
    // Gives the class name of the exception Start raised, or an empty string when it returned
    // normally.
    std::string StartRaises() { return framestest::RaisedClass([&] { editor->Start(); }); }

    framestest::SceneServicesRecorder services;
    std::unique_ptr<framestest::PlaybackRecorder> commands;
    Ref<Frames::ModeSwitchRecord> record;
    std::vector<Ref<GameObject>> ghosts;

private:
    // A member and not a local of SetUp, because the device stays installed for the whole test
    // until TearDown unsets it.
    RecordingGfxDevice m_Device;
    ::TextAsset* m_Asset = nullptr;
};

class LaunchCounterTest : public FrameEditorStartTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(LaunchCounterTest, TheLaunchCounterSetsTheFlagsAndTheOnionSkinFigures)
{
    const int counter = GetParam();
    // Counter 0 stands for a first launch: the key is left unset, and Start is expected to store
    // 1. Other values are stored beforehand and must come back unchanged.
    if (counter != 0)
        VeltoEngine::PlayerPrefs::SetInt(Text(Frames::FrameEditorBTexts::kLaunchCounterKey).Get(), counter);
    ASSERT_EQ(StartRaises(), "");
    // With the values run below, 6 sets the first flag, 10 sets the second, and 0, 1, 2 and 7 set
    // neither.
    const bool a = counter == 5 || counter == 6 || counter == 8;
    const bool b = counter == 9 || counter == 10 || counter == 12;
    EXPECT_EQ(editor->launchCounter, counter == 0 ? 1 : counter);
    EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(Text(Frames::FrameEditorBTexts::kLaunchCounterKey).Get(), 0), counter == 0 ? 1 : counter);
    EXPECT_EQ(editor->launchFlagA, a);
    EXPECT_EQ(editor->launchFlagB, b);
    // Either flag is enough to show the onion skin figures; with neither, Start has to leave them
    // inactive.
    for (const Ref<GameObject>& ghost : ghosts)
        EXPECT_EQ(ghost->get_activeSelf(), a || b);
}

INSTANTIATE_TEST_SUITE_P(Counters, LaunchCounterTest, ::testing::Values(0, 1, 2, 6, 7, 10));

TEST_F(FrameEditorStartTest, StartPreparesTheFrameListTheCaptureAndTheBackdrop)
{
    ASSERT_EQ(StartRaises(), "");
    EXPECT_EQ(editor->frameCount, 1);
    EXPECT_EQ(editor->currentFrame, 1);
    // Two entries for a frameCount of 1, because frame 0 holds the start pose and is not counted.
    // The count is thus also the index of the last frame.
    ASSERT_EQ(editor->frames->GetCount(), 2);
    EXPECT_TRUE(editor->frames->GetItem(0)->edited);
    EXPECT_TRUE(editor->frames->GetItem(1)->edited);
    EXPECT_NE(framestest::Utf8Line(editor, 0), "") << "frame 0 holds the start pose";
    EXPECT_TRUE(framestest::NearVector((*editor->frames->GetItem(0)->partPositions)[0],
                                       framestest::TransformOf((*editor->positionParts)[0])->get_position()));

    ASSERT_TRUE(editor->captureTexture);
    // Integer arithmetic cuts the fraction: 1001 * 11 / 20 is 550 (from 550.55) and 803 * 17 / 20
    // is 682 (from 682.55). Rounding would give 551 and 683.
    EXPECT_EQ(editor->captureTexture->get_width(), 1001 * 11 / 20);
    EXPECT_EQ(editor->captureTexture->get_height(), 803 * 17 / 20);
    EXPECT_EQ(editor->captureTexture->get_format(), VeltoEngine::TextureFormat::RGB24);

    // The corner projects to (10.01, 8.03); the bounds are 2 by 4 at scale 1.
    EXPECT_TRUE(framestest::NearVector(framestest::TransformOf(editor->backdrop)->get_localScale(), Vector3(10.01f, 4.015f, 1.0f)));
    // The blocker's box is four times the projected corner: 4 * 10.01 = 40.04 and 4 * 8.03 =
    // 32.12, with a fixed thickness of 0.2.
    EXPECT_EQ(services.Only("box size"), std::vector<std::string>{"box size Blocker 40.04 0.2 32.12"});
    EXPECT_FALSE(editor->backdrop->get_activeSelf());
    EXPECT_FALSE(editor->blocker->get_activeSelf());
    EXPECT_EQ(editor->bones->GetLength(), editor->skeleton->GetComponentsInChildren<VeltoEngine::Transform>()->GetLength());
    EXPECT_EQ(Utf8(editor->figureRoot->get_name().Get()), Frames::FrameEditorTexts::kRootPartName);
    EXPECT_FALSE(editor->escapePanel->get_activeSelf());
    EXPECT_FALSE(editor->feedbackGraphicR->get_activeSelf());
    EXPECT_TRUE(editor->menuButtons && (*editor->menuButtons)[2]);
    EXPECT_NEAR(editor->frameLabelText->get_color().a, 0.74f, 1e-6f);
    EXPECT_EQ(Utf8(editor->messageLabel->GetComponent<VeltoEngine::UI::Text>()->get_text().Get()), "Tools open")
        << "the tool panel opens with the text table's text";
    // The record is not pending here, so Start must not begin a guided sequence.
    EXPECT_TRUE(services.Only("begin").empty());

    // The overlay lets go after 0.2 s.
    EXPECT_TRUE(editor->overlaySuppressed);
    Frames(15);
    EXPECT_FALSE(editor->overlaySuppressed);
}

TEST_F(FrameEditorStartTest, APendingModeSwitchBeginsTheModesGuidedSequence)
{
    // Mode and pending flag together choose the sequence: mode 3 gives "begin 3" and the export
    // prefix "ModeThree". The overlay is active but has alpha 0, so it is present without being
    // visible.
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 3);
    record->pending = true;
    ASSERT_EQ(StartRaises(), "");
    EXPECT_EQ(services.Only("begin"), std::vector<std::string>{"begin 3"});
    EXPECT_TRUE(editor->modalOverlay->get_activeSelf());
    EXPECT_EQ(editor->modalOverlay->GetComponent<VeltoEngine::UI::Image>()->get_color().a, 0.0f);
    EXPECT_TRUE(editor->pendingSwitchObject->get_activeSelf());
    EXPECT_EQ(Utf8(editor->exportPrefix.Get()), "ModeThree");
}

TEST_F(FrameEditorStartTest, ModeSixShowsTheOverlayAndBeginsNoSequence)
{
    // The same pending switch as for mode 3, but mode 6 gets the transparent overlay without a
    // "begin" call.
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 6);
    record->pending = true;
    ASSERT_EQ(StartRaises(), "");
    EXPECT_TRUE(services.Only("begin").empty());
    EXPECT_TRUE(editor->modalOverlay->get_activeSelf());
    EXPECT_EQ(editor->modalOverlay->GetComponent<VeltoEngine::UI::Image>()->get_color().a, 0.0f);
}

TEST_F(FrameEditorStartTest, AMissingObjectStopsStartAtItsStep)
{
    // Find skips inactive objects, so switching the backdrop off makes its lookup fail while the
    // object still exists. The checks below pin the lookup order: frame label, backdrop, blocker.
    GameObject::Find(Text(Names::kBackdropName).Get())->SetActive(false);
    EXPECT_EQ(StartRaises(), "System.NullReferenceException");
    EXPECT_TRUE(editor->frameLabel) << "found before";
    EXPECT_FALSE(editor->blocker) << "found after";
}

class FrameEditorInputTest : public FrameEditorSceneTest
{
protected:
    void SetUp() override
    {
        FrameEditorSceneTest::SetUp();
        // Leaves the editor on frame 2 with frames up to 4, so there is room to step both ways.
        MakeDistinctFrames(4, 2);
    }
    // Runs one Update with the given keys, then clears them so a later Update in the same test
    // does not see them again. Down and held are separate sets because the editor reads Z and X as
    // presses but Escape as held.
    void Press(std::set<int32_t> down, std::set<int32_t> held = {})
    {
        Doubles().keysDown = down;
        Doubles().keysHeld = held;
        editor->Update();
        Doubles().keysDown.clear();
        Doubles().keysHeld.clear();
    }
};

TEST_F(FrameEditorInputTest, KeysStepUndoAndOpenTheEscapePanel)
{
    struct Case
    {
        const char* name;
        std::set<int32_t> down, held;
        bool lockA, lockB;
        int32_t frame;
        bool undoAsked;
        int32_t panels;
    };
    // Each case starts on frame 3: Z alone goes to 2, X to 4, and Z with a modifier stays and asks
    // for undo. Either lock stops stepping, while Escape still opens the panel with both locks on.
    const Case cases[] = {
        {"Z with Left Shift", {122}, {304}, false, false, 3, true, 0},
        {"Z with Left Control", {122}, {306}, false, false, 3, true, 0},
        {"Z with Left Command", {122}, {310}, false, false, 3, true, 0},
        {"Z alone", {122}, {}, false, false, 2, false, 0},
        {"X", {120}, {}, false, false, 4, false, 0},
        {"Escape held", {}, {27}, false, false, 3, false, 1},
        {"Z while the first lock is on", {122}, {}, true, false, 3, false, 0},
        {"X while the second lock is on", {120}, {}, false, true, 3, false, 0},
        {"Escape while locked", {}, {27}, true, true, 3, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeDistinctFrames(4, 2);
        // An Escape case leaves modalOpen set, so the flags are cleared before the next case steps
        // to frame 3.
        editor->busy = editor->modalOpen = false;
        editor->GoToNextFrame();
        ASSERT_EQ(editor->currentFrame, 3);
        services.undoRequested = false;
        editor->openPanelCount = 0;
        editor->escapePanel->SetActive(false);
        editor->inputLockA = c.lockA;
        editor->inputLockB = c.lockB;
        Press(c.down, c.held);
        // The second press comes with the panel already active and must not raise the count above
        // 1.
        if (c.panels > 0)
            Press(c.down, c.held);
        EXPECT_EQ(editor->currentFrame, c.frame);
        EXPECT_EQ(services.undoRequested, c.undoAsked);
        EXPECT_EQ(editor->openPanelCount, c.panels) << "raised once while the panel is inactive";
        EXPECT_EQ(editor->escapePanel->get_activeSelf(), c.panels > 0);
        EXPECT_EQ(editor->modalOpen, c.panels > 0);
    }
}

TEST_F(FrameEditorInputTest, ThePlayButtonAndTheKeyToggleFollowTheLocks)
{
    // The button stays down across both updates. The first toggles playback; the second runs under
    // the lock and must add nothing, hence one recorded call.
    Doubles().buttonsDown = {Names::kPlayButtonName};
    editor->Update();
    editor->inputLockB = true;
    editor->Update();
    Doubles().buttonsDown.clear();
    EXPECT_EQ(seams.Only("toggle playback").size(), 1u);
    editor->inputLockB = false;
    // Key 104 hides the object and key 103 shows it, so these are two one-way keys and not one
    // toggle.
    Press({104});
    EXPECT_FALSE(editor->keyToggleObject->get_activeSelf());
    Press({103});
    EXPECT_TRUE(editor->keyToggleObject->get_activeSelf());
}

TEST_F(FrameEditorInputTest, TheFrameLabelIsEmptyWhilePlaying)
{
    editor->Update();
    EXPECT_EQ(TextOf(editor->frameLabel), "2");
    editor->playing = true;
    editor->Update();
    EXPECT_EQ(TextOf(editor->frameLabel), "");
    EXPECT_TRUE(editor->updatedSinceStep);
}

// The mended fault: a cleanup request runs its steps once.
TEST_F(FrameEditorInputTest, ACleanupRunsOncePerRequest)
{
    // Records the scene names it is asked for and reports success without loading anything.
    struct Loads final : Frames::EditorSceneLoader
    {
        bool LoadScene(managed::String* name) override
        {
            scenes.push_back(framestest::Utf8(name));
            return true;
        }
        std::vector<std::string> scenes;
    } loads;
    // Declared after loads, so it is destroyed first and does not outlive the object it points to.
    Seam<Frames::EditorSceneLoader>::ScopedOverride loader;
    loader.Install(&loads);
    editor->busyObject = MakeObject("Busy");
    editor->busyObject->SetActive(false);
    editor->RequestCleanup();
    EXPECT_TRUE(editor->cleanupRequested);
    const int unloads = Doubles().unloads;
    editor->Update();
    // The second Update must find the request already cleared; otherwise the unload count would
    // rise by 2 and a second scene load could follow.
    editor->Update();
    EXPECT_FALSE(editor->cleanupRequested);
    EXPECT_TRUE(editor->busyObject->get_activeSelf());
    EXPECT_EQ(Doubles().unloads, unloads + 1);
    EXPECT_EQ(TextOf(editor->messageLabel), "Cleanup");
    // The cleanup's coroutine is the leave's: 0.2 s later it loads the menu,
    // once.
    Frames(15);
    EXPECT_EQ(loads.scenes, std::vector<std::string>{ContentNames::kMainMenuSceneName});

    // While a shrink runs the request waits for its end.
    editor->inputLockA = true;
    editor->RequestCleanup();
    EXPECT_FALSE(editor->cleanupRequested);
    // OnGUI turns this flag into cleanupRequested when the shrink ends, so the cleanup is put off
    // and not lost.
    EXPECT_TRUE(editor->cleanupAfterShrink);
}

TEST_F(FrameEditorInputTest, TheCaptureShrinksPerGuiPassUntilItIsSmall)
{
    struct Case
    {
        bool saving;
        int passes;
        float width, height;
    };
    // 1000 x 0.955^66 is the first height below 50; 0.941^50 likewise.
    for (const Case& c : {Case{false, 66, 0.95f, 0.955f}, Case{true, 50, 0.941f, 0.941f}})
    {
        SCOPED_TRACE(c.saving);
        Doubles().screenHeight = 1000;
        editor->overlaySuppressed = false;
        editor->shrinkActive = 1;
        editor->shrinkSize = VeltoEngine::Vector2(800.0f, 1000.0f);
        editor->inputLockA = true;
        editor->savingPose = c.saving;
        editor->cleanupAfterShrink = true;
        editor->cleanupRequested = false;
        editor->OnGUI();
        EXPECT_NEAR(editor->shrinkSize.x, 800.0f * c.width, 1e-3f);
        EXPECT_NEAR(editor->shrinkSize.y, 1000.0f * c.height, 1e-3f);
        // Starts at 1 because the pass above already counts. The limit of 200 turns a shrink that
        // does not end into a failed check instead of a hang.
        int passes = 1;
        while (editor->shrinkActive == 1 && passes < 200)
        {
            editor->OnGUI();
            ++passes;
        }
        EXPECT_EQ(passes, c.passes);
        EXPECT_LT(editor->shrinkSize.y, 50.0f);
        // The last pass releases the input lock, clears savingPose and raises the cleanup that was
        // waiting.
        EXPECT_FALSE(editor->inputLockA);
        EXPECT_FALSE(editor->savingPose);
        EXPECT_TRUE(editor->cleanupRequested);
        const size_t draws = services.Only("draw").size();
        editor->OnGUI();
        EXPECT_EQ(services.Only("draw").size(), draws) << "nothing is drawn once the shrink ended";
        services.calls.clear();
    }
}

TEST_F(FrameEditorInputTest, TheSecondFrameMessageRefreshesTheOnionSkinAndClearsTheImport)
{
    // The figure is active although ghosts are disabled, so it can only end up inactive if the
    // dirty flag led to a refresh.
    editor->ghostsEnabled = false;
    editor->ghostFigureA->SetActive(true);
    editor->ghostsDirty = true;
    editor->pendingImport = true;
    const int unloads = Doubles().unloads;
    editor->PerFrameChecks();
    EXPECT_FALSE(editor->ghostsDirty);
    EXPECT_FALSE(editor->pendingImport);
    EXPECT_EQ(Doubles().unloads, unloads + 1);
    EXPECT_FALSE(editor->ghostFigureA->get_activeSelf()) << "the onion skin is refreshed";
}
} // namespace
