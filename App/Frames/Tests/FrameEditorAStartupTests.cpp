/*
 * Runs the whole frame editor over a scene built in code and checks its start-up, input, undo,
 * panels, mode switches and project file panel. The base fixture makes the objects that start-up
 * looks for and puts recorders behind the services, so a scene load or an undo request becomes a
 * logged call that a test can read. The editor component is disabled, so a test has to call Start
 * and Update itself and advance coroutines by whole frames. Most tests begin by storing numbered
 * frames whose root stands at x equal to the frame number, which shows later which pose is
 * applied. Preferences and project files carry state from one start to the next within a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameEditorAServices.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/ProjectFilePanel.h"
#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "App/Frames/Tests/NativePickerDouble.h"
#include "App/Media/Sharing/FilePicker.h"
#include "App/Media/Sharing/NativeSharingBridge.h"
#include "App/Media/Sharing/SharingNames.h"
#include "Host/ManagedRuntime/Statics.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/File/AtomicFileWriter.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Text.h"

namespace
{
namespace Names = ContentNames;
namespace ATexts = Frames::FrameEditorATexts;
using Frames::FrameEditorA;
using Frames::FrameSnapshot;
using framestest::Doubles;
using framestest::Text;
using framestest::TransformOf;
using framestest::Utf8;
using managed::Ref;
using ShellObject = VeltoEngine::GameObject;
using VeltoEngine::Vector3;

// What the editor asked of work beside it: "restore", "set up later",
// "play", "refresh", "load SCENE".
class AskedRecorder final : public Frames::FrameNavigationServices, public Frames::EditorSceneLoader
{
public:
    void RestoreStoredAnimation(FrameEditorA&) override { calls.push_back("restore"); }
    void SetUpLater(FrameEditorA&) override { calls.push_back("set up later"); }
    void BeginPlayback(FrameEditorA&) override { calls.push_back("play"); }
    void RefreshTimelines(FrameEditorA&) override { calls.push_back("refresh"); }
    // Logs the request before answering, so a refused load shows up in the list as well.
    bool LoadScene(managed::String* name) override
    {
        calls.push_back("load " + Utf8(name));
        return !refuseLoads;
    }
    // Matches the complete text of a call, so "load MainMenu" is counted apart from loads of other
    // scenes.
    size_t Count(const std::string& call) const
    {
        size_t n = 0;
        for (const std::string& c : calls)
            n += c == call ? 1 : 0;
        return n;
    }
    // Kept in the order of the calls; several tests look only at the last one.
    std::vector<std::string> calls;
    // Answers as the engine does for a scene the build lacks.
    bool refuseLoads = false;
};

// A tag number with the name it is registered under.
struct TagName
{
    int number;
    const char* name;
};
// The numbers are used again as plain values where BuildScene tags its objects, so the two places
// have to change together.
const TagName kTags[] = {
    {5, Names::kMainCameraTag},  {23, Names::kRotationPartTag}, {30, Names::kEditorIkRigTag}, {31, Names::kRootHandleTag},
    {32, Names::kPartHandleTag}, {33, Names::kGuideGroupTag},   {34, Names::kHandleSetATag}, {35, Names::kHandleSetBTag},
};

// The first editor over a scene with every object its start-up finds, made
// in code over the procedural biped, with the scene's services recorded. The
// editor component is disabled so that the engine sends it no messages: the
// tests call Start and Update, and its coroutines run with Frame().
class FrameEditorAStartTest : public framestest::ComponentTest
{
protected:
    // One recorder serves both seams, so scene loads and navigation calls share a single order.
    Seam<Frames::FrameNavigationServices>::ScopedOverride m_FrameNavigationServicesSeam;
    Seam<Frames::EditorSceneLoader>::ScopedOverride m_EditorSceneLoaderSeam;
    void SetUp() override
    {
        // The order matters: the base fixture, the graphics device and the tags have to be in
        // place before BuildScene makes and tags its objects.
        ComponentTest::SetUp();
        ::Texture::InitializeClass();
        ::Texture2D::InitializeClass();
        SetGfxDevice(&m_Device);
        // Sets every capability bit, so no texture format counts as unsupported on the recording
        // device.
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        InstallGraphicsFormatSupportQueries();
        m_FrameNavigationServicesSeam.Install(&asked);
        m_EditorSceneLoaderSeam.Install(&asked);
        // Tests depend on this size: a drag of 10 pixels is 1 % of the width, and the capture
        // texture comes out at 550 by 680.
        Doubles().screenWidth = 1000;
        Doubles().screenHeight = 800;
        Doubles().sceneName = "FrameEditor";
        for (const TagName& tag : kTags)
            m_Tags->SetTag(tag.number, tag.name);
        m_Services = std::make_unique<framestest::SceneServicesRecorder>();
        BuildScene();
    }
    void TearDown() override
    {
        // Start creates this texture in code, so its native object is deleted here, while the
        // editor still holds the reference.
        if (editor && editor->captureTexture)
            if (::Object* native = GetCachedNativePointer(editor->captureTexture.Get()))
                ::Object::DeleteInstance(native);
        // The managed references are let go before the base tear-down.
        editor = nullptr;
        record = nullptr;
        m_Set = nullptr;
        buttons.clear();
        // These assets were created from code and noted down for this purpose; the fixture that
        // made them destroys them.
        for (::TextAsset* asset : m_Assets)
            DestroyObjectImmediate(asset);
        for (MonoScript* script : m_Scripts)
            DestroyObjectImmediate(script);
        m_Services.reset();
        ComponentTest::TearDown();
        // The device goes last, so the whole base tear-down still runs with it set.
        SetGfxDevice(nullptr);
    }

    // Attaches to a parent without keeping the world position. With rect set the object gets the
    // rectangle transform that the UI objects need.
    Ref<ShellObject> Make(const char* name, VeltoEngine::Transform* parent = nullptr, bool rect = false)
    {
        Ref<ShellObject> made = Shell(MakeGameObject(name, true, rect));
        if (parent != nullptr)
            TransformOf(made)->SetParent(parent, false);
        return made;
    }
    // Goes through the native object behind the managed shell, so the tag is given by number.
    void SetTag(const Ref<ShellObject>& gameObject, int tag)
    {
        ScriptingObjectPtr shell = gameObject.Get();
        ScriptingObjectToNativeOrThrow<::GameObject>(&shell)->SetTag(tag);
    }
    Ref<ShellObject> Tagged(const char* name, int tag)
    {
        Ref<ShellObject> made = Make(name);
        SetTag(made, tag);
        return made;
    }
    template <class T> Ref<T> Add(const Ref<ShellObject>& gameObject)
    {
        ScriptingObjectPtr shell = gameObject.Get();
        return AddComponent<T>(*ScriptingObjectToNativeOrThrow<::GameObject>(&shell));
    }
    ::TextAsset* Asset(const std::string& text)
    {
        ::TextAsset* asset = CreateObjectFromCode<::TextAsset>();
        asset->SetText(core::string(text.c_str()));
        m_Assets.push_back(asset);
        return asset;
    }
    managed::Object* Wrapper(::TextAsset* asset) { return GetOrCreateScriptingWrapper(asset).Get(); }

    // The component's script asset, through which a clone finds its class.
    template <class T> void WithScriptAsset(const Ref<T>& component)
    {
        // Builds a script asset for the component's class and points the component at it by
        // instance ID. The row and strip templates need it because the panels clone them; the
        // asset is noted for TearDown.
        MonoScript* asset = CreateObjectFromCode<MonoScript>();
        asset->Rebuild(managed::ClassOf<T>::Get());
        m_Scripts.push_back(asset);
        static_cast<MonoBehaviour*>(GetCachedNativePointer(component.Get()))->GetMonoBehaviourReference().SetScriptInstanceID(asset->GetInstanceID());
    }
    // Makes what start-up looks up by name or tag, then the figure, the two scrolling lists and
    // finally the editor, whose fields refer to the objects made before it.
    void BuildScene()
    {
        record = Add<Frames::ModeSwitchRecord>(Make(Names::kModeSwitchRecordObjectName));
        Add<VeltoEngine::UI::Image>(Make(Names::kDimBackgroundName, nullptr, true));
        Add<VeltoEngine::UI::Text>(Make(Names::kMessageLabelName, nullptr, true));
        Add<VeltoEngine::UI::Text>(Make(Names::kFrameLabelName, nullptr, true));
        // Plain objects are enough here, since these are shown, hidden or used as places. The
        // delete panel's label gets its text component further down.
        for (const char* name :
             {Names::kSequenceHostName, Names::kLeavingOverlayName, Names::kLoadingOverlayName, Names::kSavingOverlayName,
              Names::kSelectionHudObjectName, Names::kOrientationHolderName, Names::kHandleRootName, Names::kBackdropName, Names::kBlockerName,
              Names::kFreePartName, Names::kSketchOverlayName, Names::kFrameTimelineName, Names::kFrameTimelineBName, Names::kPoseStripName,
              Names::kLibraryPanelName, Names::kDeletePanelLabelName, Names::kKeyToggleObjectName, Names::kHandleButtonTName,
              Names::kHandleButtonRName, Names::kFeedbackGraphicTName, Names::kFeedbackGraphicRName, Names::kAlternateGraphicTName,
              Names::kAlternateGraphicRName, Names::kMaxReachedPopupName, Names::kSettingsObjectName,
              Names::kEscapePanelName})
            Make(name);
        for (const char* name : Names::kPopupNames)
            Make(name);
        Ref<ShellObject> switchParent = Make("GuideSwitchParent");
        Make(Names::kGuideSwitchName, TransformOf(switchParent).Get());
        Tagged("GuideLines", 33);
        Tagged("HandleSetAMember", 34);
        Tagged("HandleSetBMember", 35);
        Tagged("ViewCamera", 5);
        Tagged("Rig", 30);
        Tagged("RootHandleObject", 31);
        // Two objects share tag 32, so the look-up for part handles has more than one to find.
        Tagged("PartHandleA", 32);
        Tagged("PartHandleB", 32);
        Ref<ShellObject> buttonParent = Make(Names::kButtonParentName);
        // The order counts: tests use buttons[0] as the one the sketch leaves usable, and 1 and 2
        // as ordinary buttons.
        for (const char* name : {ATexts::kSketchKeptButton, "UndoButton", "NextButton"})
            buttons.push_back(Add<VeltoEngine::UI::Button>(Make(name, TransformOf(buttonParent).Get(), true)));
        // Each ghost has its label two levels down, under a body, so finding it takes a search
        // below the direct children.
        for (const char* name : Names::kGhostFigureNames)
        {
            Ref<ShellObject> ghost = Make(name);
            Ref<ShellObject> body = Make((std::string(name) + "Body").c_str(), TransformOf(ghost).Get());
            Make(Names::kGhostLabelName, TransformOf(body).Get());
            ghosts.push_back(ghost);
        }

        // The figure: the biped as its first child, then its root part.
        Ref<ShellObject> figure = Make(Names::kFigureName);
        m_Set = Posing::BuildBipedFigure(TransformOf(figure).Get(), Posing::BipedFigureOptions());
        Make(Frames::FramesTexts::kRootPartName, TransformOf(figure).Get());
        // Exactly two parts carry the rotation tag, which is the length the start test expects of
        // rotatedParts.
        for (const Ref<VeltoEngine::Transform>& part : {(*m_Set->spine)[0], m_Set->head})
            SetTag(part->get_gameObject(), 23);

        // The project file panel: the list panel over a view (with the
        // scroll view) over a mask 300 high over the content; the row
        // template with its button and label; the name entry.
        panel = Add<Frames::ProjectFilePanel>(Make(Names::kProjectPanelObjectName));
        // Disabled like the editor; the tests call its SetUp themselves.
        panel->set_enabled(false);
        Ref<ShellObject> listPanel = Make("ProjectListPanel", nullptr, true);
        Ref<ShellObject> view = Make("ProjectListView", TransformOf(listPanel).Get(), true);
        scroll = Add<VeltoEngine::UI::ScrollRect>(view);
        Ref<ShellObject> mask = Make("ProjectListMask", TransformOf(view).Get(), true);
        // The height of 300 enters the expected offsets: with rows of 76.8, five rows overrun it
        // by 84 and two leave 146.4 free.
        managed::Cast<VeltoEngine::RectTransform>(TransformOf(mask).Get())->set_sizeDelta(VeltoEngine::Vector2(600.0f, 300.0f));
        Ref<ShellObject> content = Make(Frames::ProjectPanelTexts::kListContentName, TransformOf(mask).Get(), true);
        Ref<VeltoEngine::RectTransform> contentRect = managed::Cast<VeltoEngine::RectTransform>(TransformOf(content).Get());
        // The content is stretched over its mask, so its offsets are distances from the mask's
        // edges and show directly how far a list runs past it.
        contentRect->set_anchorMin(VeltoEngine::Vector2(0.0f, 0.0f));
        contentRect->set_anchorMax(VeltoEngine::Vector2(1.0f, 1.0f));
        contentRect->set_offsetMin(VeltoEngine::Vector2(0.0f, 0.0f));
        contentRect->set_offsetMax(VeltoEngine::Vector2(0.0f, 0.0f));
        Ref<ShellObject> row = Make(Frames::ProjectPanelTexts::kRowTemplateName, nullptr, true);
        WithScriptAsset(Add<VeltoEngine::UI::Button>(row));
        WithScriptAsset(Add<VeltoEngine::UI::Text>(Make("RowLabel", TransformOf(row).Get(), true)));
        Ref<ShellObject> entry = Make(Frames::ProjectPanelTexts::kEntryFieldName, nullptr, true);
        entryField = Add<VeltoEngine::UI::InputField>(entry);
        entryPanel = Make("EntryPanel");

        // The pose library's strip: a mask 600 wide under the scroll view
        // over the content; the item template with its load (image, button)
        // and delete (button) children; the pose and delete panels.
        Ref<ShellObject> stripView = Make("StripView", nullptr, true);
        stripScroll = Add<VeltoEngine::UI::ScrollRect>(stripView);
        Ref<ShellObject> stripMask = Make("StripMask", TransformOf(stripView).Get(), true);
        // The width of 600 plays the same part for the pose strip: five items of 153.6 need 768,
        // which is 168 too many.
        managed::Cast<VeltoEngine::RectTransform>(TransformOf(stripMask).Get())->set_sizeDelta(VeltoEngine::Vector2(600.0f, 150.0f));
        Ref<ShellObject> strip = Make("StripContent", TransformOf(stripMask).Get(), true);
        Ref<VeltoEngine::RectTransform> stripRect = managed::Cast<VeltoEngine::RectTransform>(TransformOf(strip).Get());
        stripRect->set_anchorMin(VeltoEngine::Vector2(0.0f, 0.0f));
        stripRect->set_anchorMax(VeltoEngine::Vector2(1.0f, 1.0f));
        Ref<ShellObject> item = Make("StripItemTemplate", nullptr, true);
        Ref<ShellObject> loadChild = Make("Load", TransformOf(item).Get(), true);
        WithScriptAsset(Add<VeltoEngine::UI::Image>(loadChild));
        WithScriptAsset(Add<VeltoEngine::UI::Button>(loadChild));
        WithScriptAsset(Add<VeltoEngine::UI::Button>(Make("Delete", TransformOf(item).Get(), true)));
        Ref<ShellObject> posePanel = Make("PosePanel");
        Ref<ShellObject> poseLabel = Make("PosePanelLabel", nullptr, true);
        Add<VeltoEngine::UI::Text>(poseLabel);
        Ref<ShellObject> deletePanel = Make("DeletePanel");
        // The label object already exists from the list of names above, so it is found again and
        // only given its text.
        Add<VeltoEngine::UI::Text>(ShellObject::Find(Text(Names::kDeletePanelLabelName).Get()));

        Ref<ShellObject> editorObject = Make("Editor");
        SetTag(editorObject, kFrameEditorTagNumber);
        editor = Add<FrameEditorA>(editorObject);
        // Without this the engine would send Start and Update as well, and steps counted by hand
        // would run twice.
        editor->set_enabled(false);
        // Slot 0 is the figure's root. Part position 0 of a snapshot is therefore the root's
        // position, which MarkOf reads back.
        editor->positionedParts = managed::NewArray<Ref<VeltoEngine::Transform>>(4);
        (*editor->positionedParts)[0] = m_Set->root;
        (*editor->positionedParts)[1] = TransformOf(Make("PositionedFree"));
        (*editor->positionedParts)[2] = TransformOf(Make("Anchor"));
        (*editor->positionedParts)[3] = m_Set->leftHand;
        editor->stripContent = strip;
        editor->stripTemplate = item;
        editor->posePanel = posePanel;
        editor->posePanelLabel = poseLabel;
        editor->deletePanel = deletePanel;
        // The link sits on the editor's own object and refers back to it, so an edit reported to
        // it reaches this editor.
        editor->editorLink = Add<Frames::FrameEditorLink>(editorObject);
        editor->editorLink->editorHost = editorObject;
        // One message a line, the key before the colon. Tests compare the shown messages with
        // these texts; the blank at the end of the refusal text separates it from the scene name
        // that follows, as in "No scene MainMenu".
        Doubles().resourcesByPath[Frames::FramesTexts::kTextTableResource] = Wrapper(Asset(
            "Wait:Wait\nNothingToUndo:Nothing to undo\nSwitchOn:On\nSwitchOff:Off\nSketchOn:Sketch on\nSketchOff:Sketch off\n"
            "CameraLocked:Locked\nCameraUnlocked:Unlocked\nNextFrame:Next\nPreviousFrame:Back\nNewFrame:New\n"
            "SceneRefused:No scene \n"));
    }
    // Returns the class of what Start raised, or an empty string. A capture texture left by an
    // earlier start is the sign that this is a second one in the same test.
    std::string StartRaises()
    {
        if (editor->captureTexture)
        {
            // A second start in one test: what the first one hid is shown
            // again, as a freshly loaded scene has it.
            if (::Object* native = GetCachedNativePointer(editor->captureTexture.Get()))
                ::Object::DeleteInstance(native);
            // Cleared once the native texture is deleted, so the editor does not keep a reference
            // to it into the next start.
            editor->captureTexture = nullptr;
            // Start-up finds objects that an earlier start has switched off, so they are switched
            // on first. An object that a new start hides and looks up again belongs in this list.
            for (const Ref<ShellObject>& hidden :
                 {editor->dimBackground, editor->leavingOverlay, editor->loadingOverlay, editor->savingOverlay, editor->messageLabel,
                  editor->backgroundQuad, editor->blocker, editor->quitQuestion, editor->libraryStrip, editor->settingsObject,
                  editor->feedbackGraphicB, editor->feedbackCompanionB, editor->sequenceHost, editor->maxReachedPopup})
                if (hidden)
                    hidden->SetActive(true);
            for (const Ref<ShellObject>& ghost : ghosts)
                ghost->SetActive(true);
            if (editor->popups)
                for (const Ref<ShellObject>& popup : *editor->popups)
                    popup->SetActive(true);
        }
        return framestest::RaisedClass([&] { editor->Start(); });
    }

    // Started, then frames 1 to `count` stored from poses of their own (the
    // root moved to (frame, 0, 0)) and marked edited, at frame `current`,
    // with the undo stack empty.
    void StartWithFrames(int32_t count, int32_t current)
    {
        // Starts the editor only on the first call in a test. Later calls just rebuild the frames,
        // so a mode changed in between does not reach the panel until its SetUp is called again.
        if (!editor->captureTexture)
        {
            ASSERT_EQ(StartRaises(), "");
            panel->SetUp();
        }
        // Cuts the lists back to the start pose and one frame, so a second call with fewer frames
        // leaves no old ones behind.
        while (editor->frames->GetCount() > 2)
        {
            editor->frames->RemoveAt(editor->frames->GetCount() - 1);
            editor->frameTexts->RemoveAt(editor->frameTexts->GetCount() - 1);
        }
        for (int32_t f = 1; f <= count; ++f)
        {
            if (f >= editor->frames->GetCount())
            {
                editor->frames->Add(managed::New<FrameSnapshot>());
                editor->frameTexts->Add(Text(""));
            }
            // Moving the root before the capture gives each stored pose its own mark: frame 3 has
            // x at 3.
            m_Set->root->set_position(Vector3(static_cast<float>(f), 0.0f, 0.0f));
            editor->CaptureFigure(f);
            editor->frames->GetItem(f)->edited = true;
        }
        // One spare entry follows the last frame. With the start pose the lists hold count + 2
        // entries, so 4 frames make 6.
        editor->frames->Add(managed::New<FrameSnapshot>());
        editor->frameTexts->Add(Text(""));
        // Both have to be set, since stepping forward stops at rangeEnd and not at the frame
        // count.
        editor->frameCount = editor->rangeEnd = count;
        editor->currentFrame = current;
        // The captures leave the figure in the pose of the last frame, so the wanted one is
        // applied again.
        editor->ApplyFrame(current, false);
        editor->isBusy = editor->isModal = false;
        // Cleared so that leaving the current frame is not taken as leaving an edited pose.
        editor->captureOnLeave = false;
        ClearUndo();
    }
    void ClearUndo()
    {
        // Undo entries rely on data held in the editor's stacks, as the jump step below pushes a
        // frame and then its entry. The manager and these stacks are therefore emptied together.
        Frames::GetEditorService<Frames::EditorUndoManager>().Clear(editor->serviceObject.Get());
        editor->addedFrames->Clear();
        editor->jumpHistory->Clear();
        editor->poseUndoCopies->Clear();
    }
    // The x of the root as stored in the frame's snapshot, which can differ from where the figure
    // stands now.
    float MarkOf(int32_t index) { return (*editor->frames->GetItem(index)->partPositions)[0].x; }
    framestest::SceneServicesRecorder& services() { return *m_Services; }

    // Public to the tests, which read its calls and can make it refuse scene loads.
    AskedRecorder asked;
    Ref<FrameEditorA> editor;
    Ref<Frames::ModeSwitchRecord> record;
    Ref<Frames::ProjectFilePanel> panel;
    Ref<VeltoEngine::UI::ScrollRect> scroll;
    Ref<VeltoEngine::UI::ScrollRect> stripScroll;
    Ref<VeltoEngine::UI::InputField> entryField;
    Ref<ShellObject> entryPanel;
    // In the order of the ghost names, so entry 0 is the ghost whose label the editor keeps.
    std::vector<Ref<ShellObject>> ghosts;
    std::vector<Ref<VeltoEngine::UI::Button>> buttons;
    // The biped's parts. Moving its root moves the figure, and the captured position follows.
    Ref<Posing::BipedBoneSet> m_Set;

private:
    RecordingGfxDevice m_Device;
    std::vector<::TextAsset*> m_Assets;
    std::vector<MonoScript*> m_Scripts;
    std::unique_ptr<framestest::SceneServicesRecorder> m_Services;
};

// Runs one start for each value of the start preference.
class StartStateTest : public FrameEditorAStartTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(StartStateTest, TheStartStateSetsTheFlagsTheRestoreAndTheGhosts)
{
    // A negative value means the preference is left out, which is a case of its own: start-up then
    // takes 1 and stores it.
    const int state = GetParam();
    if (state >= 0)
        VeltoEngine::PlayerPrefs::SetInt(Text(Names::kEditorStartKey).Get(), state);
    ASSERT_EQ(StartRaises(), "");
    // States 5, 6 and 8 set the first flag and 9, 10 and 12 the second. The second also restores
    // the stored animation, and either one leaves the ghosts showing.
    const bool a = state == 5 || state == 6 || state == 8;
    const bool b = state == 9 || state == 10 || state == 12;
    EXPECT_EQ(editor->startState, state < 0 ? 1 : state);
    EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(Text(Names::kEditorStartKey).Get(), 0), state < 0 ? 1 : state) << "an absent key is stored as 1";
    EXPECT_EQ(editor->startFlagA, a);
    EXPECT_EQ(editor->startFlagB, b);
    EXPECT_EQ(asked.Count("restore"), b ? 1u : 0u);
    for (const Ref<ShellObject>& ghost : ghosts)
        EXPECT_EQ(ghost->get_activeSelf(), a || b);
}

// -1: no key stored.
INSTANTIATE_TEST_SUITE_P(States, StartStateTest, ::testing::Values(-1, 2, 6, 10, 13));

TEST_F(FrameEditorAStartTest, StartPreparesTheFramesTheCaptureTextureAndTheScene)
{
    ASSERT_EQ(StartRaises(), "");
    EXPECT_EQ(editor->frameCount, 1);
    EXPECT_EQ(editor->currentFrame, 1);
    ASSERT_EQ(editor->frames->GetCount(), 2) << "two fresh snapshots";
    ASSERT_EQ(editor->frameTexts->GetCount(), 2);
    EXPECT_TRUE(editor->frames->GetItem(0)->edited);
    EXPECT_TRUE(editor->frames->GetItem(1)->edited);
    EXPECT_NE(Utf8(editor->frameTexts->GetItem(0).Get()), "") << "frame 0 holds the start pose";
    // Entry 0 is captured from the figure as it stands, so its first part position is the root's.
    EXPECT_NEAR((*editor->frames->GetItem(0)->partPositions)[0].x, m_Set->root->get_position().x, 1e-5f);

    ASSERT_TRUE(editor->captureTexture);
    // On the 1000 by 800 screen of the fixture this is 55 % of the width and 85 % of the height.
    EXPECT_EQ(editor->captureTexture->get_width(), 550);
    EXPECT_EQ(editor->captureTexture->get_height(), 680);
    EXPECT_EQ(editor->captureTexture->get_format(), VeltoEngine::TextureFormat::RGB24);

    // The bones are the transforms found below the figure's root, compared by count so that the
    // biped builder can change without touching this line.
    EXPECT_EQ(editor->bones->GetLength(), m_Set->root->GetComponentsInChildren<VeltoEngine::Transform>()->GetLength());
    EXPECT_EQ(editor->rotatedParts->GetLength(), 2);
    ASSERT_EQ(editor->ghosts->GetLength(), 4);
    // Only the first ghost keeps a counter label, although each ghost object has one in the scene.
    EXPECT_TRUE((*editor->ghosts)[0]->counterLabel);
    EXPECT_FALSE((*editor->ghosts)[1]->counterLabel);
    EXPECT_FALSE(editor->backgroundQuad->get_activeSelf());
    EXPECT_FALSE(editor->blocker->get_activeSelf());
    EXPECT_FALSE(editor->quitQuestion->get_activeSelf());
    EXPECT_FALSE(editor->maxReachedPopup->get_activeSelf()) << "shown only by its coroutine at the frame limit";
    EXPECT_FALSE(editor->feedbackGraphicB->get_activeSelf());
    EXPECT_FALSE(editor->feedbackCompanionB->get_activeSelf());
    // Set-up that comes later is asked for once, and no guided sequence begins, because the mode
    // record is not pending.
    EXPECT_EQ(asked.Count("set up later"), 1u);
    EXPECT_EQ(services().Only("begin").size(), 0u);
    // Without a tour the sequence host (the sequence's pointer) is hidden.
    EXPECT_FALSE(editor->sequenceHost->get_activeSelf());
    EXPECT_NEAR(editor->frameLabel->GetComponent<VeltoEngine::UI::Text>()->get_color().a, 0.74f, 1e-6f);
    // The guide switch was turned on once: its group is shown.
    EXPECT_TRUE(ShellObject::Find(Text("GuideLines").Get())->get_activeSelf());
}

TEST_F(FrameEditorAStartTest, ThePoseCountKeyIsStoredAsZeroOrStartsTheThumbnailLoader)
{
    // The mode is set before the start, which derives the mode name from it.
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 2);
    ASSERT_EQ(StartRaises(), "");
    EXPECT_TRUE(VeltoEngine::PlayerPrefs::HasKey(editor->PoseCountKey().Get()));
    EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(editor->PoseCountKey().Get(), -1), 0);
    EXPECT_EQ(Utf8(editor->modeName.Get()), "ModeTwo");
    EXPECT_EQ(editor->poseThumbnails->GetCount(), 0) << "no loader without the key";

    // A second start with the key present loads the thumbnails: a stored
    // count of 1 gives one (placeholder) thumbnail.
    VeltoEngine::PlayerPrefs::SetInt(editor->PoseCountKey().Get(), 1);
    ASSERT_EQ(StartRaises(), "");
    // The loader is a coroutine, so the list fills only after some frames have passed.
    Frames(3);
    EXPECT_EQ(editor->poseThumbnails->GetCount(), 1);
}

TEST_F(FrameEditorAStartTest, APendingRecordInModeTwoBeginsTheSecondGuidedSequenceOnce)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 2);
    // A pending record together with mode 2 is what begins the sequence; the start test above
    // shows a start without it.
    record->pending = true;
    ASSERT_EQ(StartRaises(), "");
    EXPECT_EQ(services().Only("begin"), std::vector<std::string>{"begin 2"});
    EXPECT_TRUE(editor->sequenceHost->get_activeSelf());
    EXPECT_TRUE(editor->dimBackground->get_activeSelf());
    // The dimming object is active for the sequence but starts fully transparent.
    EXPECT_EQ(editor->dimBackground->GetComponent<VeltoEngine::UI::Image>()->get_color().a, 0.0f);
}

TEST_F(FrameEditorAStartTest, AHighlightResourceThatIsNoMaterialIsAnInvalidCast)
{
    // The path resolves to an asset of another type, so the failure is the cast and not an absent
    // resource.
    Doubles().resourcesByPath[Names::kHighlightMaterialPath] = Wrapper(Asset("not a material"));
    EXPECT_EQ(StartRaises(), "System.InvalidCastException");
    // The texture is created later in Start than the material is loaded, so its absence shows
    // where start-up stopped.
    EXPECT_FALSE(editor->captureTexture) << "start-up ended at the material";
}

class FrameEditorAUpdateTest : public FrameEditorAStartTest
{
protected:
    // Keys are present for exactly one update and then cleared, so a later update in the same test
    // does not repeat the shortcut.
    void Press(std::set<int32_t> down, std::set<int32_t> held = {})
    {
        Doubles().keysDown = down;
        Doubles().keysHeld = held;
        editor->Update();
        Doubles().keysDown.clear();
        Doubles().keysHeld.clear();
    }
    // One press at x, a drag to `to` (one update), the release.
    void Scrub(float from, float to)
    {
        editor->scrubMode = true;
        Doubles().mouseX = from;
        Doubles().mouseDown = Doubles().mouseHeld = true;
        editor->Update();
        Doubles().mouseDown = false;
        Doubles().mouseX = to;
        editor->Update();
    }
    void Release()
    {
        Doubles().mouseHeld = false;
        // The button-up state lasts for a single update, in which the scrub is ended and its undo
        // entry is pushed.
        Doubles().mouseUp = true;
        editor->Update();
        Doubles().mouseUp = false;
    }
};

TEST_F(FrameEditorAUpdateTest, ScrubbingStepsByTheShareOfTheScreenWidth)
{
    struct Case
    {
        float to;
        int32_t expected;
    };
    // The screen is 1000 wide; from frame 8 of 10 (range 1 .. 9 or 10).
    const Case cases[] = {{490.0f, 7}, {470.0f, 6}, {450.0f, 5}, {400.0f, 5}, {510.0f, 9}, {505.0f, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        // Rebuilt for each case so that every drag begins at frame 8 with an empty history.
        StartWithFrames(10, 8);
        Scrub(500.0f, c.to);
        EXPECT_EQ(editor->currentFrame, c.expected);
        Release();
    }
    // Forward only while rangeEnd allows it.
    StartWithFrames(10, 8);
    // The list still has frame 9, so only the lowered range can stop the step.
    editor->rangeEnd = 8;
    Scrub(500.0f, 510.0f);
    EXPECT_EQ(editor->currentFrame, 8);
}

TEST_F(FrameEditorAUpdateTest, TheReleaseAfterAScrubPushesOneJumpEntryThatReturnsToThePressFrame)
{
    StartWithFrames(10, 8);
    Scrub(500.0f, 470.0f);
    ASSERT_EQ(editor->currentFrame, 6);
    Release();
    EXPECT_FALSE(editor->scrubMode);
    // The scrub passed two frames but leaves one entry, so a single undo takes it back as a whole.
    ASSERT_EQ(services().UndoCount(), 1);
    // Set by hand because the entry is run directly here, without the request that would normally
    // set it; the entry has to clear it.
    editor->isBusy = true;
    services().RunUndo();
    EXPECT_EQ(editor->currentFrame, 8);
    EXPECT_NEAR(m_Set->root->get_position().x, 8.0f, 1e-4f);
    EXPECT_FALSE(editor->isBusy);

    // A release on the press frame pushes nothing.
    Scrub(500.0f, 500.0f);
    Release();
    EXPECT_EQ(services().UndoCount(), 0);
}

TEST_F(FrameEditorAUpdateTest, KeysStepAndUndoAndWaitWhileBlocked)
{
    struct Case
    {
        const char* name;
        std::set<int32_t> down, held;
        bool captureBlock, textEntry;
        int32_t frame;
        bool undoAsked;
        bool quit;
    };
    // Z steps back and X steps forward, but Z with Shift or Control asks for an undo. A running
    // capture or an open text entry holds the keys back, while Escape still gets through and
    // brings up the quit question. Escape is read from the held keys, the others from the keys
    // going down.
    const Case cases[] = {
        {"Shift+Z", {122}, {304}, false, false, 3, true, false},
        {"Control+Z", {122}, {306}, false, false, 3, true, false},
        {"Z", {122}, {}, false, false, 2, false, false},
        {"X", {120}, {}, false, false, 4, false, false},
        {"Z during a capture", {122}, {}, true, false, 3, false, false},
        {"X during the name entry", {120}, {}, false, true, 3, false, false},
        {"Escape during the name entry", {}, {27}, false, true, 3, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartWithFrames(5, 3);
        // One step back and one forward end on frame 3 again with two entries in the history, so
        // an undo request is not turned away as empty. The recorder only notes the request, which
        // is why the frame stays at 3.
        editor->GoToPreviousFrame();
        editor->GoToNextFrame();
        ASSERT_EQ(services().UndoCount(), 2);
        services().undoRequested = false;
        editor->captureBlocksKeys = c.captureBlock;
        editor->textEntryOpen = c.textEntry;
        Press(c.down, c.held);
        EXPECT_EQ(editor->currentFrame, c.frame);
        EXPECT_EQ(services().undoRequested, c.undoAsked);
        EXPECT_EQ(editor->quitQuestion->get_activeSelf(), c.quit);
        EXPECT_EQ(editor->openPanelCount, c.quit ? 1 : 0);
        // StartWithFrames does not undo these changes, so an open question or a raised panel count
        // would leak into the next case.
        editor->quitQuestion->SetActive(false);
        editor->openPanelCount = 0;
        editor->isModal = false;
        editor->captureBlocksKeys = editor->textEntryOpen = false;
    }
    Doubles().buttonsDown = {Names::kPlayButtonName};
    editor->Update();
    Doubles().buttonsDown.clear();
    EXPECT_EQ(asked.Count("play"), 1u);
}

TEST_F(FrameEditorAUpdateTest, TheLeaveSequenceRunsOnceAndSavesThePreferenceStore)
{
    StartWithFrames(2, 1);
    VeltoEngine::PlayerPrefs::SetInt(Text("NotYetSaved").Get(), 1);
    editor->leavePending = true;
    // The double counts unloads from other work too, so the check is on the difference.
    const int unloadsBefore = Doubles().unloads;
    editor->Update();
    EXPECT_FALSE(editor->leavePending);
    EXPECT_TRUE(editor->leavingOverlay->get_activeSelf());
    // The leave frees the texture at once, before the scene change, so code that runs after it
    // cannot count on having one.
    EXPECT_FALSE(editor->captureTexture);
    EXPECT_EQ(Doubles().unloads, unloadsBefore + 1);
    editor->Update();
    EXPECT_EQ(Doubles().unloads, unloadsBefore + 1) << "once per request";
    // The leave coroutine loads its scene after 0.2 s.
    Frames(15);
}

TEST_F(FrameEditorAUpdateTest, TheFrameLabelShowsTheFrameInRedOnAKeyFrameAndIsEmptyWhilePlaying)
{
    StartWithFrames(3, 2);
    editor->Update();
    auto label = editor->frameLabel->GetComponent<VeltoEngine::UI::Text>();
    EXPECT_EQ(Utf8(label->get_text().Get()), "2");
    // Red and white differ in the green channel, so that value alone tells them apart: 0 on an
    // edited frame, 1 otherwise.
    EXPECT_EQ(label->get_color().g, 0.0f) << "red on a key frame";
    editor->frames->GetItem(2)->edited = false;
    editor->isPlaying = true;
    editor->Update();
    EXPECT_EQ(Utf8(label->get_text().Get()), "");
    EXPECT_EQ(label->get_color().g, 1.0f);
    EXPECT_TRUE(editor->updatedSinceStep);
}

// Each entry undoes its step and clears isBusy.
TEST_F(FrameEditorAUpdateTest, EveryUndoEntryRestoresItsStepAndClearsBusy)
{
    // The steps are plain function pointers, so the lambdas in the table cannot capture and work
    // on the editor they are given.
    struct Case
    {
        const char* name;
        void (*step)(FrameEditorA&);
        int32_t frameAfterUndo;
        int32_t countAfterUndo;
    };
    // The jump case builds by hand what a scrub leaves behind: the frame to return to on the
    // stack, the current frame moved on, and the entry pushed after both.
    const Case cases[] = {
        {"next", [](FrameEditorA& e) { e.GoToNextFrame(); }, 3, 5},
        {"previous", [](FrameEditorA& e) { e.GoToPreviousFrame(); }, 3, 5},
        {"jump", [](FrameEditorA& e) { e.jumpHistory->Push(3); e.currentFrame = 5; e.PushUndoEntry(Frames::FrameStepUndo::Jump); }, 3, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartWithFrames(5, 3);
        c.step(*editor);
        ASSERT_EQ(services().UndoCount(), 1);
        // The request only marks the editor busy and asks the manager. The change itself happens
        // when the recorder runs the entry, so the two moments can be checked apart.
        editor->RequestUndo();
        EXPECT_TRUE(editor->isBusy);
        EXPECT_TRUE(services().undoRequested);
        services().RunUndo();
        EXPECT_FALSE(editor->isBusy);
        EXPECT_FALSE(editor->replayingUndo);
        EXPECT_EQ(editor->currentFrame, c.frameAfterUndo);
        EXPECT_EQ(editor->frameCount, c.countAfterUndo);
        // Undoing a step walks through the same kind of navigation that normally pushes entries,
        // so the replay has to keep itself out of the history.
        EXPECT_EQ(services().UndoCount(), 0) << "an undo pushes nothing";
    }

    // The appended frame's undo removes it again (through the delete
    // coroutine).
    StartWithFrames(2, 2);
    // At the last frame a step forward appends a new one, so its undo has to shorten the animation
    // and not merely go back.
    editor->GoToNextFrame();
    ASSERT_EQ(editor->frameCount, 3);
    editor->RequestUndo();
    services().RunUndo();
    // The removal runs over several frames, so count and busy mark are only checked once it has
    // ended.
    Frames(30);
    EXPECT_EQ(editor->frameCount, 2);
    EXPECT_FALSE(editor->isBusy);
}

TEST_F(FrameEditorAUpdateTest, UndoingALoweredCountRestoresTheCutFramesWithTheirTexts)
{
    StartWithFrames(10, 4);
    // What the frame-count entry leaves when it lowers 10 to 6.
    Ref<FrameEditorA::SnapshotList> cut = managed::New<FrameEditorA::SnapshotList>();
    Ref<FrameEditorA::TextList> cutTexts = managed::New<FrameEditorA::TextList>();
    std::vector<std::string> texts;
    // The four cut entries are frames 7 to 10, so texts[0] belongs to frame 7.
    for (int32_t i = 0; i < 4; ++i)
        texts.push_back(Utf8(editor->frameTexts->GetItem(7 + i).Get()));
    for (int32_t i = 0; i < 4; ++i)
    {
        cut->Add(editor->frames->GetItem(7 + i));
        cutTexts->Add(editor->frameTexts->GetItem(7 + i));
    }
    // Seven entries remain, the start pose and frames 1 to 6. The spare entry that StartWithFrames
    // adds is cut as well.
    while (editor->frames->GetCount() > 7)
    {
        editor->frames->RemoveAt(editor->frames->GetCount() - 1);
        editor->frameTexts->RemoveAt(editor->frameTexts->GetCount() - 1);
    }
    editor->frameCount = editor->rangeEnd = 6;
    // The old count, the cut frames and the cut texts sit on three stacks that belong together. A
    // count change has to push to each of them before its entry, even when nothing was cut.
    editor->countChanges->Push(10);
    editor->countCutFrames->Push(cut);
    editor->countCutTexts->Push(cutTexts);
    editor->PushUndoEntry(Frames::FrameStepUndo::FrameCountChange);
    editor->RequestUndo();
    services().RunUndo();
    EXPECT_EQ(editor->frameCount, 10);
    EXPECT_EQ(editor->rangeEnd, 10);
    // The undo ends on the last restored frame, not on frame 4 where the editor was before.
    EXPECT_EQ(editor->currentFrame, 10);
    // The start pose and ten frames: the spare entry was not among the saved ones and does not
    // come back.
    ASSERT_EQ(editor->frames->GetCount(), 11);
    for (int32_t f = 7; f <= 10; ++f)
    {
        EXPECT_NEAR(MarkOf(f), static_cast<float>(f), 1e-4f) << f;
        EXPECT_EQ(Utf8(editor->frameTexts->GetItem(f).Get()), texts[f - 7]);
    }
    EXPECT_FALSE(editor->isBusy);
    EXPECT_TRUE(editor->deferredUnload) << "the timelines were refreshed";

    // A raise (nothing cut) is undone by removing the frames above the old
    // count.
    editor->countChanges->Push(8);
    // Null lists tell the undo that the count was raised, so it removes frames instead of putting
    // some back. Going from 10 to 8 leaves nine entries with the start pose.
    editor->countCutFrames->Push(Ref<FrameEditorA::SnapshotList>());
    editor->countCutTexts->Push(Ref<FrameEditorA::TextList>());
    editor->PushUndoEntry(Frames::FrameStepUndo::FrameCountChange);
    editor->RequestUndo();
    services().RunUndo();
    EXPECT_EQ(editor->frameCount, 8);
    EXPECT_EQ(editor->frames->GetCount(), 9);
}

TEST_F(FrameEditorAUpdateTest, UndoingAPoseChangePutsBackThePoseAndTheEditedMark)
{
    StartWithFrames(3, 2);
    Ref<FrameSnapshot> copy = managed::New<FrameSnapshot>();
    // Copied before anything changes; this is the pose the undo has to bring back.
    editor->frames->GetItem(2)->CopyTo(copy.Get());
    editor->frames->GetItem(2)->edited = false;
    // The link keeps the frame's mark (unedited) and marks it edited, as a
    // library load does.
    editor->editorLink->NotifyPartEdited();
    EXPECT_TRUE(editor->frames->GetItem(2)->edited);
    (*editor->frames->GetItem(2)->partPositions)[0] = Vector3(42.0f, 0.0f, 0.0f);
    // The copy goes on its stack before the entry is pushed, since the entry takes its pose from
    // there when it runs.
    editor->poseUndoCopies->Push(copy);
    editor->PushUndoEntry(Frames::FrameStepUndo::PoseChange);
    editor->RequestUndo();
    services().RunUndo();
    EXPECT_NEAR(MarkOf(2), 2.0f, 1e-4f);
    EXPECT_NEAR(m_Set->root->get_position().x, 2.0f, 1e-4f);
    // The copy was taken while the frame still counted as edited, so the unedited mark can only
    // come from what the link kept.
    EXPECT_FALSE(editor->frames->GetItem(2)->edited) << "the previous mark is back";
    EXPECT_FALSE(editor->isBusy);
    EXPECT_TRUE(editor->captureOnLeave);
}

TEST_F(FrameEditorAUpdateTest, UndoWithAnEmptyHistoryShowsTheMessageAndStaysIdle)
{
    StartWithFrames(2, 1);
    editor->RequestUndo();
    // Staying idle matters: with no entry to run, nothing would clear the busy mark again.
    EXPECT_FALSE(editor->isBusy);
    EXPECT_FALSE(services().undoRequested);
    EXPECT_EQ(Utf8(editor->messageLabel->GetComponent<VeltoEngine::UI::Text>()->get_text().Get()), "Nothing to undo");
    // A project load empties the history.
    editor->GoToNextFrame();
    // Shows that there is something to lose before the load clears it; old entries would refer to
    // frames of the previous project.
    ASSERT_EQ(services().UndoCount(), 1);
    editor->FinishProjectLoad();
    EXPECT_EQ(services().UndoCount(), 0);
}

// Adds nothing to the update fixture and only groups the panel tests under a name of their own.
class FrameEditorAPanelsTest : public FrameEditorAUpdateTest
{
};

TEST_F(FrameEditorAPanelsTest, AMessageStaysOneSecondAfterTheLastOne)
{
    StartWithFrames(2, 1);
    editor->ShowMessage(Text("first").Get());
    Frames(1);
    EXPECT_TRUE(editor->messageLabel->get_activeSelf());
    // 0.5 s later a second message.
    for (int i = 0; i < 30; ++i)
        Frame();
    editor->ShowMessage(Text("second").Get());
    // These 50 frames pass the moment at which the first message would have been hidden, one
    // second after it was shown. The label can only survive that if the second message restarts
    // the wait.
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_TRUE(editor->messageLabel->get_activeSelf()) << "0.83 s after the second";
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FALSE(editor->messageLabel->get_activeSelf());
}

TEST_F(FrameEditorAPanelsTest, ASecondTouchPanelWaitsForACloseAndLowersStopAtZero)
{
    StartWithFrames(2, 1);
    Ref<ShellObject> first = (*editor->popups)[0];
    Ref<ShellObject> second = (*editor->popups)[1];
    editor->OpenPanelByTouch(first.Get());
    editor->OpenPanelByTouch(second.Get());
    EXPECT_TRUE(first->get_activeSelf());
    // The refused panel does not raise the count either; otherwise a single close would leave the
    // blocker up.
    EXPECT_FALSE(second->get_activeSelf()) << "refused while touchOpened";
    EXPECT_EQ(editor->openPanelCount, 1);
    editor->ClosePanel(first.Get());
    EXPECT_FALSE(editor->touchOpened);
    EXPECT_EQ(editor->openPanelCount, 0);
    EXPECT_FALSE(editor->blocker->get_activeSelf());
    // Closing the same panel twice must not bring the count below zero, or the next panel opened
    // would seem not to be there.
    editor->ClosePanel(first.Get());
    EXPECT_EQ(editor->openPanelCount, 0) << "a lower at 0 leaves 0";
    editor->OpenPanelByTouch(second.Get());
    EXPECT_TRUE(second->get_activeSelf());
}

TEST_F(FrameEditorAPanelsTest, LoadPendingModeSceneLoadsOnlyModesOneToSeven)
{
    StartWithFrames(2, 1);
    // 0 and 8 lie just outside the valid modes. The valid one comes last so that the stored mode
    // can be checked after the loop.
    for (int target : {0, 8, 5})
    {
        SCOPED_TRACE(target);
        asked.calls.clear();
        record->pending = true;
        record->openFrame = false;
        record->targetMode = target;
        editor->LoadPendingModeScene();
        // The record is settled in every case, also when the mode is refused and no scene is
        // loaded.
        EXPECT_FALSE(record->pending);
        EXPECT_TRUE(record->openFrame);
        if (target == 5)
            EXPECT_EQ(asked.calls, std::vector<std::string>{"load FrameEditor"});
        else
            EXPECT_TRUE(asked.calls.empty());
    }
    EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(Text(Names::kAppModeKey).Get(), 0), 5);
}

TEST_F(FrameEditorAPanelsTest, TheSketchLocksEverythingButItsButtonAndSwitchingItOffRestoresAll)
{
    StartWithFrames(2, 1);
    // The button passed in is the one left usable, so the same press can end the sketch again.
    Ref<ShellObject> sketchButton = buttons[0]->get_gameObject();
    editor->ToggleSketch(sketchButton.Get());
    EXPECT_TRUE(editor->sketchOn);
    EXPECT_TRUE(buttons[0]->get_interactable());
    EXPECT_FALSE(buttons[1]->get_interactable());
    EXPECT_FALSE(buttons[2]->get_interactable());
    // Undo and the camera are locked along with the buttons, and the record carries the state
    // beyond the editor. Switching off has to release each of these, which the second half checks
    // one by one.
    EXPECT_FALSE(services().undoEnabled);
    EXPECT_TRUE(editor->cameraLocked);
    EXPECT_TRUE(record->sketchActive);
    EXPECT_EQ(editor->openPanelCount, 1);
    EXPECT_TRUE(editor->blocker->get_activeSelf());
    editor->ToggleSketch(sketchButton.Get());
    EXPECT_FALSE(editor->sketchOn);
    for (const auto& button : buttons)
        EXPECT_TRUE(button->get_interactable());
    EXPECT_TRUE(services().undoEnabled);
    EXPECT_FALSE(editor->cameraLocked);
    EXPECT_FALSE(record->sketchActive);
    EXPECT_EQ(editor->openPanelCount, 0);
}

TEST_F(FrameEditorAPanelsTest, HandleModeATwiceReturnsToAWithItsColliders)
{
    StartWithFrames(2, 1);
    // The editor starts in mode A, so toggling A while it is on changes over to B.
    editor->ToggleHandleModeA();
    EXPECT_FALSE(editor->handleModeA);
    EXPECT_TRUE(editor->handleModeB);
    EXPECT_TRUE(editor->feedbackGraphicB->get_activeSelf());
    EXPECT_FALSE(editor->feedbackGraphicA->get_activeSelf());
    // Cleared so that only the way back is compared: the colliders of set B go off before those of
    // set A come on.
    services().calls.clear();
    editor->ToggleHandleModeA();
    EXPECT_TRUE(editor->handleModeA);
    EXPECT_FALSE(editor->handleModeB);
    EXPECT_TRUE(editor->feedbackGraphicA->get_activeSelf());
    EXPECT_TRUE(editor->feedbackCompanionA->get_activeSelf());
    EXPECT_FALSE(editor->feedbackGraphicB->get_activeSelf());
    EXPECT_EQ(services().Only("collider"),
              (std::vector<std::string>{"collider HandleSetBMember box false", "collider HandleSetAMember box true"}));
}

TEST_F(FrameEditorAPanelsTest, TheStripOfFivePosesScrollsAndGrowsToTheRight)
{
    StartWithFrames(2, 1);
    // Set directly, so the strip is built for five poses without five being stored.
    editor->poseCount = 5;
    editor->OpenPoseLibrary();
    EXPECT_TRUE(editor->isModal);
    EXPECT_EQ(editor->openPanelCount, 1);
    EXPECT_TRUE(editor->libraryPanel->get_activeSelf());
    EXPECT_TRUE(editor->libraryStrip->get_activeSelf());
    ASSERT_EQ(editor->stripItems->GetCount(), 5);
    // 600 - 5 * 153.6 = -168.
    const auto rect = managed::Cast<VeltoEngine::RectTransform>(TransformOf(editor->stripContent).Get());
    // The overrun of 168 goes to the right edge and the top edge stays put; only content wider
    // than its mask turns scrolling on.
    EXPECT_NEAR(rect->get_offsetMax().x, 168.0f, 1e-3f);
    EXPECT_NEAR(rect->get_offsetMax().y, 0.0f, 1e-3f);
    EXPECT_TRUE(stripScroll->get_horizontal());
    // Items are named by their index, counting from 0, while the pose panel counts from 1: index 2
    // shows as pose 3. The delete panel shows the bare index.
    EXPECT_EQ(Utf8(editor->stripItems->GetItem(4)->get_name().Get()), "4");

    // Item 2's buttons: the pose panel with pose 3, the delete panel with 2.
    auto child = [&](int32_t item, int32_t c) { return TransformOf(editor->stripItems->GetItem(item))->GetChild(c)->get_gameObject(); };
    child(2, 0)->GetComponent<VeltoEngine::UI::Button>()->get_onClick()->Invoke();
    EXPECT_EQ(Utf8(editor->posePanelLabel->GetComponent<VeltoEngine::UI::Text>()->get_text().Get()), "3");
    EXPECT_TRUE(editor->posePanel->get_activeSelf());
    // The strip and the pose panel are counted separately, so the blocker needs both to be closed.
    EXPECT_EQ(editor->openPanelCount, 2);
    child(2, 1)->GetComponent<VeltoEngine::UI::Button>()->get_onClick()->Invoke();
    EXPECT_EQ(Utf8(editor->deletePanelLabel->GetComponent<VeltoEngine::UI::Text>()->get_text().Get()), "2");
    EXPECT_TRUE(editor->deletePanel->get_activeSelf());

    editor->ClosePoseLibrary();
    EXPECT_FALSE(editor->isModal);
    EXPECT_FALSE(editor->libraryPanel->get_activeSelf());
    EXPECT_FALSE(editor->libraryStrip->get_activeSelf());
}

TEST_F(FrameEditorAPanelsTest, LoadSelectedPoseLoadsTheNumberThePosePanelShows)
{
    StartWithFrames(3, 2);
    // A recognisable root position under the pose's key. The frame's own mark is 2, so 77 can only
    // come from the stored pose.
    Ref<managed::Array<Vector3>> marked = managed::NewArray<Vector3>(50);
    (*marked)[0] = Vector3(77.0f, 0.0f, 0.0f);
    Frames::PrefsStore::SetVector3Array(editor->PoseKey(1, 2).Get(), marked.Get());
    editor->ShowPosePanel(2);
    editor->LoadSelectedPose();
    // The load runs as a coroutine and needs a few frames before the pose is in the snapshot.
    Frames(3);
    EXPECT_NEAR(MarkOf(2), 77.0f, 1e-4f);
    EXPECT_EQ(editor->poseUndoCopies->GetCount(), 1);
    EXPECT_EQ(services().UndoCount(), 1) << "the load leaves its undo entry";
}

// The editor asks the sharing kit's file picker for one document of the
// kind; the document the native picker hands back opens as a project, and a
// pick the user cancels changes nothing.
TEST_F(FrameEditorAPanelsTest, AProjectFilePickedOpensAsAProjectAndNoPickChangesNothing)
{
    StartWithFrames(4, 2);
    const std::string path = Utf8(VeltoEngine::Application::get_persistentDataPath().Get()) + "/picked.vprj";
    // Saved with four frames before the editor goes back to two, so the frame count tells whether
    // the picked file was opened.
    editor->SaveProjectFile(Text(path.c_str()).Get());
    Seam<Sharing::NativePickerEntries>::ScopedOverride nativePicker;
    nativePicker.Install(&NativePickerDouble::kEntries);
    // The double keeps its log in static storage, which may still hold calls from elsewhere.
    NativePickerDouble::asked.clear();
    StartWithFrames(2, 1);
    // The persistent helper that receives the native picker's answer, as the
    // first pick of a run makes it.
    Sharing::FilePickerCallbackHelperStatics& pickerStatics = *managed::GetStatics<Sharing::FilePickerCallbackHelperStatics>();
    pickerStatics.instance = AddComponent<Sharing::FilePickerCallbackHelper>(MakeGameObject(sharenames::kFilePickerHelperObject));
    // The busy mark is static as well and is cleared, so that the first pick is not refused.
    pickerStatics.isBusy = false;
    ASSERT_EQ(managedtest::CatchManaged([&] { editor->PickProjectFile(Text("project").Get()); }), "");
    EXPECT_EQ(NativePickerDouble::asked, std::vector<std::string>{"project"});
    EXPECT_EQ(Utf8(editor->pickedKind.Get()), "project");
    EXPECT_EQ(editor->frameCount, 2) << "nothing is opened before the picker answers";
    managed::Ref<Sharing::FilePickerCallbackHelper> helper = Sharing::FilePickerCallbackHelper::get_Instance();
    ASSERT_EQ(helper, pickerStatics.instance);
    EXPECT_TRUE(Sharing::FilePicker::IsFilePickerBusy());

    // Ends the pick without a path. The second pick is only possible because this releases the
    // busy mark.
    helper->OnOperationCancelled();
    EXPECT_FALSE(Sharing::FilePicker::IsFilePickerBusy());
    EXPECT_EQ(editor->frameCount, 2) << "a cancelled pick opens nothing";

    editor->PickProjectFile(Text("project").Get());
    // Stands for the answer of the native picker; the document is opened within this call, with no
    // frames in between.
    helper->OnFilePicked(Text(path.c_str()).Get());
    EXPECT_EQ(editor->frameCount, 4) << "the picked document opened as the project";
    EXPECT_EQ(NativePickerDouble::asked, (std::vector<std::string>{"project", "project"}));
    // The helper belongs to this test's scene, so the static reference must not outlast it.
    pickerStatics.instance = nullptr;
}

TEST_F(FrameEditorAPanelsTest, ThePopupShareAndEntryHandlersKeepTheCountAndTheLinksOpen)
{
    StartWithFrames(2, 1);
    editor->TogglePopupPanel();
    EXPECT_TRUE((*editor->popups)[0]->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 1);
    // The popup toggle leaves the editor modal, so the mark is cleared by hand before the next
    // toggle.
    editor->isModal = false;
    editor->TogglePopupPanel();
    EXPECT_FALSE((*editor->popups)[0]->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 0);
    editor->isModal = false;
    editor->ToggleSharePanel();
    editor->ToggleSharePanel();
    // The third toggle opens the panel again without the modal mark being cleared, unlike the
    // popup above. The count is back at 1 rather than 3, since the second lowered it.
    editor->ToggleSharePanel();
    EXPECT_TRUE((*editor->popups)[1]->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 1);
    editor->ToggleSharePanel();

    editor->OpenNameEntryByTouch(entryPanel.Get());
    EXPECT_TRUE(editor->textEntryOpen) << "the shortcuts wait";
    EXPECT_TRUE(editor->touchOpened);
    EXPECT_TRUE(entryPanel->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 1);
    // The panel, not the editor, closes the entry, yet the editor's marks and its count have to be
    // reset with it. Otherwise the shortcuts would stay blocked.
    panel->CancelEntryPanel(entryPanel.Get());
    EXPECT_FALSE(editor->textEntryOpen);
    EXPECT_FALSE(editor->touchOpened);
    EXPECT_EQ(editor->openPanelCount, 0);

    editor->RestoreCameraView();
    editor->OpenUrlA();
    editor->OpenUrlB();
    editor->OpenUrlOnTouch();
    EXPECT_EQ(services().Only("stored view").size(), 1u);
    // The touch handler opens the same address as B, hence that entry twice.
    EXPECT_EQ(services().Only("url"), (std::vector<std::string>{std::string("url ") + ATexts::kWebAddressA, std::string("url ") + ATexts::kWebAddressB,
                                                                std::string("url ") + ATexts::kWebAddressB}));
    editor->sketchOn = true;
    editor->OpenUrlC();
    // The number stays at three while the sketch is on, so the refused press is not made up for
    // later; the next press opens the address.
    EXPECT_EQ(services().Only("url").size(), 3u) << "C waits while the sketch is on";
    editor->sketchOn = false;
    editor->OpenUrlC();
    EXPECT_EQ(services().Only("url").back(), std::string("url ") + ATexts::kWebAddressC);

    // The menu panel: opened with the switcher's blink and entry, closed
    // with the count back; isModal is set either way.
    Ref<ShellObject> menu = (*editor->popups)[2];
    editor->isModal = false;
    editor->ToggleMenuPanel(menu.Get());
    EXPECT_TRUE(menu->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 1);
    EXPECT_EQ(services().Only("blink").size(), 1u);
    EXPECT_EQ(services().Only("highlight").size(), 1u);
    EXPECT_TRUE(editor->isModal);
    editor->ToggleMenuPanel(menu.Get());
    EXPECT_TRUE(menu->get_activeSelf()) << "nothing while modal";
    editor->isModal = false;
    editor->ToggleMenuPanel(menu.Get());
    EXPECT_FALSE(menu->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 0);
}

// What the settings panel asked of its behaviour: "enable", "open", "closed".
struct SettingsRecorder final : Frames::EditorSettingsBehaviour
{
    void SetEnabled(ShellObject*, bool on) override { calls.push_back(on ? "enable" : "disable"); }
    void SetClosed(ShellObject*, bool closed) override { calls.push_back(closed ? "closed" : "open"); }
    std::vector<std::string> calls;
};

TEST_F(FrameEditorAPanelsTest, TheSettingsPanelCountsItselfAndItsButtonWaitsWhileItIsOpen)
{
    StartWithFrames(2, 1);
    SettingsRecorder behaviour;
    // Declared after the recorder, so it is destroyed first and the override ends while the
    // recorder still exists.
    Seam<Frames::EditorSettingsBehaviour>::ScopedOverride editorSettingsBehaviourSeam(&behaviour);
    Ref<VeltoEngine::UI::Button> button = buttons[2];
    editor->settingsButton = button->get_gameObject();
    editor->ToggleSettingsPanel();
    EXPECT_TRUE(editor->isModal);
    EXPECT_TRUE(editor->settingsObject->get_activeSelf());
    EXPECT_TRUE(editor->dimBackground->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 1);
    EXPECT_TRUE(editor->blocker->get_activeSelf());
    // The button that opened the panel is locked until the close, so it cannot be pressed a second
    // time behind the panel.
    EXPECT_FALSE(button->get_interactable());
    EXPECT_EQ(behaviour.calls, (std::vector<std::string>{"enable", "open"}));
    editor->ToggleSettingsPanel();
    EXPECT_EQ(editor->openPanelCount, 1) << "nothing while modal";

    // The close waits for the quit question, and keeps the modal state of a
    // touch-opened panel.
    editor->quitQuestion->SetActive(true);
    editor->CloseSettingsPanel();
    EXPECT_EQ(editor->openPanelCount, 1);
    editor->quitQuestion->SetActive(false);
    // With touchOpened set the close still lowers the count and lifts the blocker, but leaves
    // isModal on.
    editor->touchOpened = true;
    editor->CloseSettingsPanel();
    EXPECT_TRUE(editor->isModal);
    EXPECT_EQ(editor->openPanelCount, 0);
    EXPECT_FALSE(editor->blocker->get_activeSelf());
    EXPECT_TRUE(button->get_interactable());
    EXPECT_EQ(behaviour.calls.back(), "closed");
    editor->CloseSettingsPanel();
    EXPECT_EQ(editor->openPanelCount, 0) << "a lower at 0 leaves 0";

    // Reopened after a close: the animator's open flag still set, so the
    // toggle lowers the count; cleared, it opens again.
    editor->touchOpened = false;
    editor->CloseSettingsPanel();
    EXPECT_FALSE(editor->isModal);
    EXPECT_FALSE(editor->dimBackground->get_activeSelf());
    // Raised by hand because the toggle is about to lower it; from 0 the lowering could not be
    // seen.
    editor->openPanelCount = 1;
    editor->ToggleSettingsPanel();
    EXPECT_EQ(editor->openPanelCount, 0);
    editor->isModal = false;
    editor->ToggleSettingsPanel();
    EXPECT_EQ(editor->openPanelCount, 1);
}

TEST_F(FrameEditorAPanelsTest, TheOverlayOptionShowsItsObjectWithTheFlagEvenWhileModal)
{
    StartWithFrames(2, 1);
    Ref<ShellObject> overlay = Make("OptionOverlay");
    // Hidden first, so the toggle has to show it.
    overlay->SetActive(false);
    editor->optionOverlay = overlay;
    Ref<ShellObject> button = buttons[1]->get_gameObject();
    editor->isModal = true;
    editor->ToggleOverlayOption(button.Get());
    EXPECT_TRUE(overlay->get_activeSelf()) << "no guard";
    // The flag and the object have to change together, since the next toggle and the button's look
    // both depend on them.
    EXPECT_TRUE(Frames::GetEditorService<Frames::EditorAnimatorParameters>().GetBool(button.Get(), Text(ATexts::kSwitchParameter).Get()));
    editor->ToggleOverlayOption(button.Get());
    EXPECT_FALSE(overlay->get_activeSelf());
    EXPECT_FALSE(Frames::GetEditorService<Frames::EditorAnimatorParameters>().GetBool(button.Get(), Text(ATexts::kSwitchParameter).Get()));
}

TEST_F(FrameEditorAPanelsTest, TheHandlersWithoutEffectOnlyRecordAndTheReleaseLastsOneFrame)
{
    StartWithFrames(3, 2);
    editor->RecordCharacter(65);
    // Hold 1 stays pressed and gives 2, hold 2 is pressed and released and gives 4 in
    // holdReleased, and hold 3 leaves no trace. The values go by bits, 2 for hold 1 and 4 for hold
    // 2, so several holds fit into one number.
    editor->SetHoldPressed(1);
    editor->SetHoldPressed(2);
    editor->SetHoldReleased(2);
    editor->SetHoldPressed(3);
    editor->LogNote();
    editor->IgnorePress();
    EXPECT_EQ(editor->lastCharacter, 65);
    EXPECT_EQ(editor->holdPressed, 2);
    EXPECT_EQ(editor->holdReleased, 4);
    EXPECT_TRUE(editor->noteLogged);
    editor->Update();
    // The release is wiped by the next update, so it has to be read within the frame in which it
    // happens. The hold itself persists.
    EXPECT_EQ(editor->holdReleased, 0);
    EXPECT_EQ(editor->holdPressed, 2);
    EXPECT_EQ(editor->currentFrame, 2);
    EXPECT_EQ(editor->openPanelCount, 0);
    EXPECT_FALSE(editor->isModal);
}

TEST_F(FrameEditorAPanelsTest, AReopenedProjectOpensTheMenuPanelOnceAndAPlainLoadDoesNot)
{
    StartWithFrames(4, 2);
    Ref<ShellObject> menu = (*editor->popups)[2];
    editor->menuPanel = menu;
    // With the record's openFrame unset this is an ordinary load, so the menu stays closed.
    editor->FinishProjectLoad();
    EXPECT_FALSE(menu->get_activeSelf());
    record->openFrame = true;
    // Differs from the current frame, so the jump to it can be seen. The mark on the record is
    // used up by this load, and a later one would not open the menu again.
    record->requestedFrame = 3;
    editor->FinishProjectLoad();
    EXPECT_EQ(editor->currentFrame, 3);
    EXPECT_FALSE(record->openFrame);
    EXPECT_TRUE(menu->get_activeSelf());
    EXPECT_TRUE(editor->isModal);
    EXPECT_EQ(editor->openPanelCount, 1);
    EXPECT_TRUE(editor->blocker->get_activeSelf());
    EXPECT_EQ(services().Only("blink").size(), 1u);
}

// Groups the tests of leaving and mode switching; it adds nothing to the fixture it derives from.
class FrameEditorAModeSwitchTest : public FrameEditorAUpdateTest
{
};

TEST_F(FrameEditorAModeSwitchTest, SaveAndSwitchModeAutosavesThenLoadsTheTargetsScene)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 5);
    StartWithFrames(4, 3);
    editor->SaveAndSwitchMode(3);
    EXPECT_TRUE(record->pending);
    // The record keeps the mode to come back to, here 5, and not the one being switched to. The
    // current frame is kept with it for the return.
    EXPECT_EQ(record->targetMode, 5);
    EXPECT_EQ(record->requestedFrame, 3);
    EXPECT_TRUE(editor->savingOverlay->get_activeSelf());
    // The save takes a few frames, and only after it does the scene load follow. The saving
    // overlay has to be gone by then.
    Frames(10);
    EXPECT_FALSE(editor->savingOverlay->get_activeSelf());
    EXPECT_EQ(asked.calls.back(), "load PoseModeThree");
    EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(Text(Names::kAppModeKey).Get(), 0), 3);

    struct Case
    {
        int32_t target;
        const char* scene;
    };
    // Modes 1 and 5 share a scene, mode 4 uses the frame editor's, and mode 6 has none to load
    // here.
    for (const Case& c : {Case{1, "load PoseModeTwo"}, Case{5, "load PoseModeTwo"}, Case{4, "load FrameEditor"}, Case{6, ""}})
    {
        SCOPED_TRACE(c.target);
        asked.calls.clear();
        editor->SaveAndSwitchMode(c.target);
        Frames(10);
        // Counts the last call only if it begins with "load"; for mode 6 other calls may have been
        // logged, or none.
        const std::string last = asked.calls.empty() || asked.calls.back().rfind("load", 0) != 0 ? "" : asked.calls.back();
        EXPECT_EQ(last, c.scene);
    }
}

TEST_F(FrameEditorAModeSwitchTest, LeavingToTheMenuWithoutATourSetsLeavePending)
{
    StartWithFrames(2, 1);
    editor->LeaveToMenu();
    EXPECT_TRUE(editor->touchOpened);
    Frames(10);
    // The save only arms the leave. The overlay, the freed texture and the scene load belong to
    // the update that finds this mark.
    EXPECT_TRUE(editor->leavePending);
    EXPECT_TRUE(asked.calls.empty() || asked.calls.back().rfind("load", 0) != 0);
}

// A scene the build lacks is refused: the leave and the mode switch each
// give the editor back (no overlay over it, the capture texture there, the
// message naming the scene, the mode the editor's again), and the next leave
// goes ahead.
TEST_F(FrameEditorAModeSwitchTest, ARefusedLeaveOrSwitchGivesTheEditorBack)
{
    struct Case
    {
        const char* name;
        bool leave;
        const char* load;
    };
    // The leave passes through the pending mark and an update, the switch loads straight after its
    // save. Both have to end in the same restored state.
    for (const Case& c : {Case{"leave", true, "load MainMenu"}, Case{"switch", false, "load PoseModeThree"}})
    {
        SCOPED_TRACE(c.name);
        VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 5);
        StartWithFrames(2, 1);
        asked.refuseLoads = true;
        asked.calls.clear();
        // The save, then (for the leave) the leave sequence of the next
        // update, whose coroutine loads 0.2 s later.
        if (c.leave)
        {
            editor->LeaveToMenu();
            Frames(10);
            // The save has to end first; an update before that would find no pending leave.
            ASSERT_TRUE(editor->leavePending);
            editor->Update();
            EXPECT_TRUE(editor->leavingOverlay->get_activeSelf());
            EXPECT_FALSE(editor->captureTexture);
        }
        else
            editor->SaveAndSwitchMode(3);
        // Enough frames for the wait of 0.2 s, after which the load is refused and the editor is
        // restored.
        Frames(15);
        ASSERT_FALSE(asked.calls.empty());
        EXPECT_EQ(asked.calls.back(), c.load);
        EXPECT_FALSE(editor->leavingOverlay->get_activeSelf());
        EXPECT_FALSE(editor->savingOverlay->get_activeSelf());
        EXPECT_FALSE(editor->touchOpened);
        EXPECT_FALSE(record->pending);
        // The leave had already freed the texture, so it has to be made anew for the editor to go
        // on capturing.
        EXPECT_TRUE(editor->captureTexture);
        // For the switch this checks that the stored mode returns to 5 and does not stay at the
        // refused mode 3.
        EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(Text(Names::kAppModeKey).Get(), 0), 5);
        EXPECT_TRUE(editor->messageLabel->get_activeSelf());
        EXPECT_EQ(Utf8(editor->messageLabel->GetComponent<VeltoEngine::UI::Text>()->get_text().Get()),
                  std::string("No scene ") + (c.leave ? "MainMenu" : "PoseModeThree"));

        // The way back holds: the next leave saves and asks again.
        asked.calls.clear();
        // A mark left over from the refusal, such as touchOpened or the pending record, would show
        // here as a leave that does not start.
        editor->LeaveToMenu();
        Frames(10);
        EXPECT_TRUE(editor->leavePending);
        editor->Update();
        Frames(15);
        EXPECT_EQ(asked.Count("load MainMenu"), 1u);
        // Scene loads succeed again from here; each case turns the refusal on for itself.
        asked.refuseLoads = false;
    }
}

// Mended: a leave or a mode switch whose autosave fails (a full disk) stays
// in the editor with its frames and says so, instead of leaving them behind.
TEST_F(FrameEditorAModeSwitchTest, ALeaveOrSwitchWhoseSaveFailsStaysInTheEditorWithItsFrames)
{
    for (const bool leave : {true, false})
    {
        SCOPED_TRACE(leave ? "leave" : "switch");
        StartWithFrames(3, 2);
        asked.calls.clear();
        // Sixteen bytes are too few for the header and a single frame line, so the autosave fails
        // early.
        AtomicFileWriter::SetWriteLimitForTesting(16);
        if (leave)
            editor->LeaveToMenu();
        else
            editor->SaveAndSwitchMode(4);
        Frames(10);
        // Lifted before the checks, and needed for the save at the end of the test.
        AtomicFileWriter::SetWriteLimitForTesting(UINT64_MAX);
        EXPECT_FALSE(editor->leavePending);
        // A mark left standing here would carry out the switch after some later, successful save.
        EXPECT_FALSE(editor->switchAfterSave);
        EXPECT_FALSE(editor->touchOpened);
        EXPECT_FALSE(record->pending);
        EXPECT_TRUE(asked.calls.empty() || asked.calls.back().rfind("load", 0) != 0) << "no scene is loaded";
        EXPECT_FALSE(editor->savingOverlay->get_activeSelf());
        EXPECT_EQ(editor->frameCount, 3);
        EXPECT_EQ(editor->currentFrame, 2);
        EXPECT_TRUE(editor->messageLabel->get_activeSelf());
        const std::string shown = Utf8(editor->messageLabel->GetComponent<VeltoEngine::UI::Text>()->get_text().Get());
        // The message has to start with the fixed text, and the system's reason comes somewhere
        // after it.
        EXPECT_EQ(shown.rfind(Frames::ProjectPanelTexts::kSaveFailedMessage, 0), 0u) << shown;
        EXPECT_NE(shown.find("No space left on device"), std::string::npos) << shown;
    }
    // With room again, the same leave goes through.
    editor->LeaveToMenu();
    Frames(10);
    EXPECT_TRUE(editor->leavePending);
}

TEST_F(FrameEditorAModeSwitchTest, BackFromTheTourTheGuidedProjectOpensAtTheRequestedFrame)
{
    // The project saved below belongs to mode 5, so the return has to name the same mode to find
    // it.
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 5);
    StartWithFrames(6, 4);
    editor->SaveAndSwitchMode(3);
    Frames(10);
    // The tour ends: the record asks for the return.
    record->targetMode = 5;
    editor->LoadPendingModeScene();
    EXPECT_TRUE(record->openFrame);
    // Back in the first scene: a fresh start, whose capture of the start
    // pose asks for the deferred unload, then the late update loads.
    ASSERT_EQ(StartRaises(), "");
    // Start alone does not open the project, so the editor has a single fresh frame until the
    // deferred work runs.
    ASSERT_EQ(editor->frameCount, 1);
    EXPECT_TRUE(editor->deferredUnload) << "the start-up asks for no deferred unload";
    // Stands for the late update. It loads the saved project and goes to the requested frame,
    // after which the request is cleared.
    ASSERT_EQ(managedtest::CatchManaged([&] { editor->RunDeferredUnload(); }), "");
    EXPECT_EQ(editor->frameCount, 6);
    EXPECT_EQ(editor->currentFrame, 4);
    EXPECT_NEAR(m_Set->root->get_position().x, 4.0f, 1e-3f);
    EXPECT_FALSE(record->openFrame);
}

// Adds helpers for the project folders on disk. Files written here stay for the rest of the test,
// so tests that loop over modes remove their own.
class ProjectFilePanelTest : public FrameEditorAUpdateTest
{
protected:
    std::string Persistent() { return Utf8(VeltoEngine::Application::get_persistentDataPath().Get()); }
    // Depends on the folder that the panel's SetUp chose, so after a change of mode SetUp has to
    // run before this is asked.
    std::string ModeFolder() { return Persistent() + "/" + Utf8(panel->modeFolder.Get()); }
    // The content is no valid project; such files serve for listing, not for opening.
    void Touch(const std::string& path) { std::ofstream(path) << "x"; }
    std::vector<std::string> FilesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before a comparison.
        std::sort(names.begin(), names.end());
        return names;
    }
    void SaveEntered(const char* text)
    {
        // The text is entered before the panel opens, and the frames afterwards let the save come
        // to its end.
        entryField->set_text(Text(text).Get());
        panel->OpenEntryPanel(entryPanel.Get());
        panel->SaveWithEnteredName(entryPanel.Get());
        Frames(10);
    }
    // The editor's animation as project text, read back from a save.
    std::string ProjectTextOfFrames(int32_t count)
    {
        // Rebuilds the editor's frames, so a test that needs its own frames has to call
        // StartWithFrames after this. The file is removed again so that it does not appear among
        // the saved ones.
        StartWithFrames(count, 1);
        const std::string path = Persistent() + "/made.vprj";
        editor->SaveProjectFile(Text(path.c_str()).Get());
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::filesystem::remove(path);
        return text.str();
    }
};

TEST_F(ProjectFilePanelTest, TheBuiltInCountFollowsTheAppMode)
{
    StartWithFrames(2, 1);
    // Entry mode - 1 is the count for that mode: eight for mode 4, two for the other modes up to 5
    // and none from 6 on.
    const int32_t expected[] = {2, 2, 2, 8, 2, 0, 0, 0};
    for (int32_t mode = 1; mode <= 8; ++mode)
    {
        VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), mode);
        // The count is worked out in SetUp, so storing a mode alone changes nothing.
        panel->SetUp();
        EXPECT_EQ(panel->builtInCount, expected[mode - 1]) << mode;
    }
    for (const char* folder : Frames::ProjectPanelTexts::kAppFolders)
        EXPECT_TRUE(std::filesystem::is_directory(Persistent() + "/" + folder)) << folder;
}

TEST_F(ProjectFilePanelTest, TheListHasBuiltInAndSavedRowsAndGrowsDownwardsWhenLong)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 1);
    StartWithFrames(2, 1);
    // Created out of order and with one foreign extension, so both the sorting and the filter are
    // put to work.
    for (const char* name : {"b.vprj", "a.vprj", "c.vprj", "notes.txt"})
        Touch(ModeFolder() + "/" + name);
    ASSERT_EQ(managedtest::CatchManaged([&] { panel->ToggleProjectList(); }), "");
    ASSERT_EQ(panel->listItems->GetCount(), 5) << "two built-in rows and three saved files";
    EXPECT_EQ(Utf8(panel->fileNames->GetItem(0).Get()), "a.vprj");
    auto label = [&](int32_t row) { return panel->listItems->GetItem(row)->GetComponentInChildren<VeltoEngine::UI::Text>(); };
    EXPECT_EQ(label(0)->get_color().g, 1.0f);
    EXPECT_EQ(label(0)->get_color().r, 0.0f) << "built-in rows are green";
    // Row 4 is the third saved file, since the two built-in rows come first. A row's number and
    // its index among the file names differ by the built-in count.
    EXPECT_EQ(Utf8(label(4)->get_text().Get()), "c.vprj");
    EXPECT_EQ(Utf8(panel->listItems->GetItem(3)->get_name().Get()), "3");
    // 300 - 5 * 76.8 = -84.
    const auto contentRect = managed::Cast<VeltoEngine::RectTransform>(TransformOf(panel->listContent).Get());
    EXPECT_NEAR(contentRect->get_offsetMin().x, 0.0f, 1e-3f);
    // Only the lower edge moves: the list grows downwards from a fixed top.
    EXPECT_NEAR(contentRect->get_offsetMin().y, -84.0f, 1e-3f);
    EXPECT_TRUE(scroll->get_vertical());
    EXPECT_EQ(editor->openPanelCount, 1);
    EXPECT_TRUE(panel->listPanel->get_activeSelf());
    // A second toggle closes it and lowers the count again.
    panel->ToggleProjectList();
    EXPECT_FALSE(panel->listPanel->get_activeSelf());
    EXPECT_EQ(editor->openPanelCount, 0);
    EXPECT_FALSE(editor->blocker->get_activeSelf());
    // A row's button opens its project.
    panel->ToggleProjectList();
    // Row 3 is the saved file at index 1. Choosing it closes the list, which brings the count back
    // to 0, and the load goes on in the following frames.
    panel->listItems->GetItem(3)->GetComponent<VeltoEngine::UI::Button>()->get_onClick()->Invoke();
    EXPECT_EQ(panel->selectedIndex, 3);
    EXPECT_TRUE(panel->isLoading);
    EXPECT_EQ(editor->openPanelCount, 0);
}

// The view scrolls only a list longer than itself: the list is built while
// its panel is still hidden, and the view is found all the same, switched
// off for two rows (300 - 2 * 76.8 = 146.4 to spare) and on again for
// five.
TEST_F(ProjectFilePanelTest, TheViewScrollsOnlyAListLongerThanItself)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 1);
    StartWithFrames(2, 1);
    ASSERT_FALSE(panel->listPanel->get_activeSelf());
    // Scrolling is on to begin with, so finding it off later is the work of the short list.
    ASSERT_TRUE(scroll->get_vertical());
    ASSERT_EQ(managedtest::CatchManaged([&] { panel->ToggleProjectList(); }), "");
    ASSERT_EQ(panel->listItems->GetCount(), 2);
    const auto contentRect = managed::Cast<VeltoEngine::RectTransform>(TransformOf(panel->listContent).Get());
    // A positive offset is unused room below the rows; it has to be negative before the view may
    // scroll.
    EXPECT_NEAR(contentRect->get_offsetMin().y, 146.4f, 1e-3f);
    EXPECT_FALSE(scroll->get_vertical()) << "two rows fit the view";
    // Closed first, because the next toggle has to build the list again to take in the new files.
    panel->ToggleProjectList();
    for (const char* name : {"a.vprj", "b.vprj", "c.vprj"})
        Touch(ModeFolder() + "/" + name);
    ASSERT_EQ(managedtest::CatchManaged([&] { panel->ToggleProjectList(); }), "");
    ASSERT_EQ(panel->listItems->GetCount(), 5);
    EXPECT_TRUE(scroll->get_vertical()) << "five rows run past the view";
}

TEST_F(ProjectFilePanelTest, ModesSixAndSevenListOnlySavedFiles)
{
    for (int32_t mode : {6, 7})
    {
        SCOPED_TRACE(mode);
        VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), mode);
        StartWithFrames(2, 1);
        // Needed for the second mode: StartWithFrames does not set the panel up again once the
        // editor has started, so the folder would still be that of mode 6.
        panel->SetUp();
        Touch(ModeFolder() + "/only.vprj");
        panel->ToggleProjectList();
        EXPECT_EQ(panel->builtInCount, 0);
        // Without built-in rows the first row is the first saved file, with no shift between the
        // two indexes.
        ASSERT_EQ(panel->fileNames->GetCount(), 1);
        EXPECT_EQ(Utf8(panel->listItems->GetItem(0)->GetComponentInChildren<VeltoEngine::UI::Text>()->get_text().Get()), "only.vprj");
        EXPECT_TRUE(panel->listItems->GetItem(0)->get_activeSelf());
        panel->ToggleProjectList();
        // Removed so that each mode finds just its own file.
        std::filesystem::remove(ModeFolder() + "/only.vprj");
    }
}

TEST_F(ProjectFilePanelTest, NamesAreNumberedOnCollisionAndTheEmptyEntryTakesTheDate)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 2);
    StartWithFrames(3, 1);
    for (int i = 0; i < 3; ++i)
        SaveEntered("walk");
    // An opening bracket sorts before a dot, so the numbered names come ahead of the plain one.
    EXPECT_EQ(FilesIn(ModeFolder()), (std::vector<std::string>{"walk(1).vprj", "walk(2).vprj", "walk.vprj"}));
    EXPECT_EQ(editor->openPanelCount, 0);
    EXPECT_FALSE(editor->savingOverlay->get_activeSelf());

    SaveEntered("");
    const std::vector<std::string> files = FilesIn(ModeFolder());
    ASSERT_EQ(files.size(), 4u);
    // The dated name begins with a digit and so sorts ahead of "walk". It has to do without colons
    // and blanks.
    const std::string dated = files[0];
    EXPECT_NE(dated.find('_'), std::string::npos) << dated;
    EXPECT_EQ(dated.find(':'), std::string::npos) << dated;
    EXPECT_EQ(dated.find(' '), std::string::npos) << dated;
    EXPECT_EQ(dated.substr(dated.size() - 5), ".vprj");

    // The number is counted up as a number, so 9 is followed by 10 and the length may grow.
    EXPECT_EQ(Frames::ProjectFilePanel::NextCollisionName("a(9).vprj"), "a(10).vprj");
}

TEST_F(ProjectFilePanelTest, AnEnteredNameNeverLeavesTheModeFolder)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 3);
    StartWithFrames(2, 1);
    SaveEntered("../../x");
    SaveEntered("a/b");
    SaveEntered("..");
    // Each ".." and each slash becomes one underscore: "../../x" has two of both and gives
    // "____x", and ".." alone gives "_". The three names stay distinct, so none needs a collision
    // number.
    EXPECT_EQ(FilesIn(ModeFolder()), (std::vector<std::string>{"_.vprj", "____x.vprj", "a_b.vprj"}));
    EXPECT_FALSE(std::filesystem::exists(Persistent() + "/x.vprj"));
    EXPECT_EQ(Frames::ProjectFilePanel::SanitiseEnteredName("Jump 2"), "Jump 2") << "a normal name is kept";
    // Control characters and backslashes are replaced like slashes.
    EXPECT_EQ(Frames::ProjectFilePanel::SanitiseEnteredName(std::string("a\tb\\c")), "a_b_c");
}

TEST_F(ProjectFilePanelTest, AFailedLoadHidesTheOverlayAndKeepsTheAnimation)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 6);
    StartWithFrames(4, 3);
    panel->SetUp();
    std::ofstream(ModeFolder() + "/broken.vprj") << "not a number\n";
    // Two ways to fail: a text that does not parse, and a file that is listed but gone when it is
    // opened. Hence it is removed after the list is built. Mode 6 has no built-in rows, so these
    // are rows 0 and 1.
    Touch(ModeFolder() + "/gone.vprj");
    panel->ToggleProjectList();
    std::filesystem::remove(ModeFolder() + "/gone.vprj");
    for (int32_t row : {0, 1})
    {
        SCOPED_TRACE(row);
        panel->OpenListedProject(row);
        // The load runs as a coroutine: the mark and the overlay are on at once, and a failure has
        // to clear both.
        EXPECT_TRUE(panel->isLoading);
        EXPECT_TRUE(editor->loadingOverlay->get_activeSelf());
        Frames(5);
        EXPECT_FALSE(panel->isLoading);
        EXPECT_FALSE(editor->loadingOverlay->get_activeSelf());
        EXPECT_EQ(editor->frameCount, 4);
        EXPECT_EQ(editor->currentFrame, 3);
        // Four frames, the start pose and the spare entry; a load that failed halfway would have
        // changed this number.
        ASSERT_EQ(editor->frames->GetCount(), 6);
        EXPECT_NEAR(MarkOf(4), 4.0f, 1e-4f);
    }
}

TEST_F(ProjectFilePanelTest, InGuidedModeRowZeroOpensTheExtraBuiltInProject)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 1);
    // Made before the frames under test, since each call replaces what the editor holds.
    const std::string seven = ProjectTextOfFrames(7);
    const std::string three = ProjectTextOfFrames(3);
    panel->builtInProjects = managed::NewArray<Ref<VeltoEngine::TextAsset>>(3);
    // The list shows two built-in rows in this mode. The third asset is the extra one, told apart
    // by its seven frames.
    for (int32_t i = 0; i < 3; ++i)
        (*panel->builtInProjects)[i] = managed::Cast<VeltoEngine::TextAsset>(Wrapper(Asset(i == 2 ? seven : three)));
    StartWithFrames(2, 1);
    panel->SetUp();
    // A pending record leads row 0 to the entry after the listed ones; without it the same row
    // opens the first project.
    record->pending = true;
    panel->OpenListedProject(0);
    Frames(5);
    EXPECT_EQ(editor->frameCount, 7) << "the entry after the listed ones";
    record->pending = false;
    panel->OpenListedProject(0);
    Frames(5);
    EXPECT_EQ(editor->frameCount, 3);
}

// Mended: a save on a full disk keeps the earlier file whole and the
// editor's frames, leaves no temporary file, logs the reason and says so on
// screen.
TEST_F(ProjectFilePanelTest, ASaveOnAFullDiskKeepsTheOldFileAndTheFramesAndSaysSo)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 4);
    StartWithFrames(2, 1);
    panel->SetUp();
    panel->SaveAutosave();
    Frames(10);
    const std::string path = Persistent() + ATexts::kAutosavePath;
    std::ifstream earlierFile(path);
    const std::string earlier((std::istreambuf_iterator<char>(earlierFile)), std::istreambuf_iterator<char>());
    // The first line is the frame count, which is what tells the two saves apart.
    ASSERT_EQ(earlier.substr(0, 2), "2\n");

    // The editor now holds more frames than the file, so an overwritten file would show a
    // different text.
    StartWithFrames(5, 4);
    framestest::LogCapture log;
    // Half the earlier size is less than the longer project needs, so the write breaks off
    // partway.
    AtomicFileWriter::SetWriteLimitForTesting(earlier.size() / 2);
    panel->SaveAutosave();
    Frames(10);
    AtomicFileWriter::SetWriteLimitForTesting(UINT64_MAX);
    std::ifstream afterFile(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(afterFile)), std::istreambuf_iterator<char>()), earlier);
    // Looks through the whole autosave folder, because the temporary file's exact name is not
    // known here.
    for (const std::string& name : FilesIn(std::filesystem::path(path).parent_path().string()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(editor->frameCount, 5);
    EXPECT_EQ(editor->currentFrame, 4);
    EXPECT_EQ(editor->frames->GetCount(), 7);
    EXPECT_FALSE(editor->savingOverlay->get_activeSelf());
    const std::string shown = Utf8(editor->messageLabel->GetComponent<VeltoEngine::UI::Text>()->get_text().Get());
    EXPECT_NE(shown.find("No space left on device"), std::string::npos) << shown;
    // This message is not the one for a plain failure: it also tells that the earlier file was
    // kept.
    EXPECT_NE(shown.find(Frames::ProjectPanelTexts::kSaveFailedKeptMessage), std::string::npos) << shown;
    bool logged = false;
    // The record has to begin with the fixed text and name the file, so that a log can be matched
    // to its project.
    for (const framestest::LoggedRecord& record : log.records)
        logged = logged || (record.type == kLogTypeError && record.message.find(Frames::ProjectPanelTexts::kSaveFailedLog) == 0 &&
                            record.message.find(path) != std::string::npos);
    EXPECT_TRUE(logged) << "the log names the file and the reason";

    // With room again the frames are saved.
    panel->SaveAutosave();
    Frames(10);
    std::ifstream savedFile(path);
    std::string first;
    std::getline(savedFile, first);
    EXPECT_EQ(first, "5");
}

TEST_F(ProjectFilePanelTest, ACollisionNumberTooLargeToCountOnIsNoCollisionNumber)
{
    struct Case
    {
        const char* name;
        const char* next;
    };
    // A bracketed number is counted up only if the result fits 64 bits with a sign.
    // 9223372036854775807 is the largest, so it is kept as part of the name and "(1)" is added.
    // Leading zeros are lost, 0001 becoming 2, and empty brackets or a negative number do not
    // count as a number.
    const Case cases[] = {
        {"a.vprj", "a(1).vprj"},
        {"a(1).vprj", "a(2).vprj"},
        {"a(9223372036854775806).vprj", "a(9223372036854775807).vprj"},
        {"a(9223372036854775807).vprj", "a(9223372036854775807)(1).vprj"},
        {"a(99999999999999999999).vprj", "a(99999999999999999999)(1).vprj"},
        {"a(0001).vprj", "a(2).vprj"},
        {"a().vprj", "a()(1).vprj"},
        {"a(-3).vprj", "a(-3)(1).vprj"},
    };
    for (const Case& c : cases)
    {
        std::string next;
        // A number that is too large has to be handled without an exception, so the call is
        // checked for raising as well as for its result.
        EXPECT_EQ(managedtest::CatchManaged([&] { next = Frames::ProjectFilePanel::NextCollisionName(c.name); }), "") << c.name;
        EXPECT_EQ(next, c.next) << c.name;
    }
}

TEST_F(ProjectFilePanelTest, AnAutosaveOutsideGuidedModeStoresTheAppMode)
{
    VeltoEngine::PlayerPrefs::SetInt(Text(Names::kAppModeKey).Get(), 4);
    StartWithFrames(2, 1);
    panel->SetUp();
    panel->SaveAutosave();
    Frames(10);
    EXPECT_EQ(VeltoEngine::PlayerPrefs::GetInt(Text(ATexts::kLastModeKey).Get(), 0), 4);
    EXPECT_TRUE(std::filesystem::exists(Persistent() + ATexts::kAutosavePath));
    // Deleted so that its absence afterwards shows that the guided save does not write it.
    VeltoEngine::PlayerPrefs::DeleteKey(Text(ATexts::kLastModeKey).Get());
    record->pending = true;
    panel->SaveAutosave();
    Frames(10);
    EXPECT_FALSE(VeltoEngine::PlayerPrefs::HasKey(Text(ATexts::kLastModeKey).Get()));
    // While the record is pending, the autosave goes to the guided project's own path and so
    // leaves the ordinary autosave alone.
    EXPECT_TRUE(std::filesystem::exists(Persistent() + ATexts::kGuidedProjectPath));
}
} // namespace
