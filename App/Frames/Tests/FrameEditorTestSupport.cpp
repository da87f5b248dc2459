/*
 * Builds the scene the frame editor tests run on and records what the editor asks of its
 * surroundings. FrameEditorTest makes an editor with a posed figure and routes its commands and
 * widgets to a SeamRecorder; FrameEditorSceneTest calls that set-up first and adds panels, labels,
 * texts and a started link. SceneServicesRecorder replaces a set of editor services with doubles
 * for as long as it lives. Most calls become short strings in a list, in call order, and set-up
 * ends by clearing the fixture's list so that a test sees just what it caused. Seams must be
 * pointed away from a recorder before that recorder is destroyed.
 */
#include "App/Frames/Tests/FrameEditorTestSupport.h"

#include <cmath>
#include <sstream>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Frames/FrameEditorLink.h"
#include "ScriptingApi/UI/Button.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "ScriptingApi/UI/Text.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace framestest
{
using managed::Ref;
using GameObjectShell = VeltoEngine::GameObject;
using TransformShell = VeltoEngine::Transform;

namespace
{
// There is no default case, so a compiler that checks switches can report an enumerator without a
// name. The question mark is reached only by a value outside the list.
const char* ActionName(Frames::FrameUndoAction action)
{
    switch (action)
    {
    case Frames::FrameUndoAction::AddFrame:
        return "AddFrame";
    case Frames::FrameUndoAction::NextStep:
        return "NextStep";
    case Frames::FrameUndoAction::PreviousStep:
        return "PreviousStep";
    case Frames::FrameUndoAction::Jump:
        return "Jump";
    case Frames::FrameUndoAction::CountChange:
        return "CountChange";
    case Frames::FrameUndoAction::PoseChange:
        return "PoseChange";
    case Frames::FrameUndoAction::DeleteFrame:
        return "DeleteFrame";
    }
    return "?";
}

// A null object is written as "null", so a call with no target still leaves a readable record.
std::string NameOf(GameObjectShell* gameObject)
{
    return gameObject ? Utf8(gameObject->get_name().Get()) : "null";
}
} // namespace

// Tests compare these strings literally, so their wording is part of the contract: a pose change
// is recorded as "undo PoseChange". The editor argument isn't recorded.
void SeamRecorder::RecordUndo(Frames::FrameEditorB&, Frames::FrameUndoAction action)
{
    calls.push_back(std::string("undo ") + ActionName(action));
}
void SeamRecorder::ShowMessage(Frames::FrameEditorB&, managed::String* text)
{
    calls.push_back("message " + Utf8(text));
}
void SeamRecorder::ClosePopup(Frames::FrameEditorB&)
{
    calls.push_back("close popup");
}
void SeamRecorder::StopPlayback(Frames::FrameEditorB&)
{
    calls.push_back("stop playback");
}
void SeamRecorder::SetEditingVisible(Frames::FrameEditorB&, bool visible)
{
    calls.push_back(visible ? "editing shown" : "editing hidden");
}
void SeamRecorder::StartAfterStepCoroutine(Frames::FrameEditorB&)
{
    calls.push_back("label pulse");
}
void SeamRecorder::StartLimitWarningCoroutine(Frames::FrameEditorB&)
{
    calls.push_back("limit warning");
}
// The object's name goes into the record to show which widget was addressed, as in "timeline
// refresh Timeline".
void SeamRecorder::TimelineRefreshFromEditor(GameObjectShell* timeline)
{
    calls.push_back("timeline refresh " + NameOf(timeline));
}
void SeamRecorder::TimelineMarkChanged(GameObjectShell* timeline)
{
    calls.push_back("timeline changed " + NameOf(timeline));
}
// Frame 3 on the object Timeline gives "timeline label Timeline 3".
void SeamRecorder::TimelineUpdateLabel(GameObjectShell* timeline, int32_t frame)
{
    calls.push_back("timeline label " + NameOf(timeline) + " " + std::to_string(frame));
}
void SeamRecorder::TimelineBRefreshFromEditor(GameObjectShell* timeline)
{
    calls.push_back("timelineB refresh " + NameOf(timeline));
}
void SeamRecorder::TimelineBShowCounter(GameObjectShell* timeline)
{
    calls.push_back("timelineB counter " + NameOf(timeline));
}
void SeamRecorder::TimelineBUpdateLabel(GameObjectShell* timeline)
{
    calls.push_back("timelineB label " + NameOf(timeline));
}
void SeamRecorder::SetCounterNumber(GameObjectShell* label, int32_t number)
{
    calls.push_back("counter " + NameOf(label) + " " + std::to_string(number));
}

// Returns the matching calls in their original order. The prefix is plain text, so "timeline" also
// matches the "timelineB" calls while "timeline " with a space doesn't. An empty prefix returns
// the whole list.
std::vector<std::string> SeamRecorder::Only(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            result.push_back(call);
    return result;
}

void FrameEditorTest::SetUp()
{
    ComponentTest::SetUp();
    // Both seams are in place before the editor is built, so whatever it calls while being built
    // reaches the recorder.
    m_FrameEditorBCommandsSeam.Install(&seams);
    m_FrameDisplayWidgetsSeam.Install(&seams);
    try
    {
        BuildEditor();
    }
    catch (const managed::ManagedException& e)
    {
        // A managed exception is turned into a fatal test failure with its class and message, and
        // the test body is then skipped.
        FAIL() << "setting up the editor raised " << e.GetException()->GetClass()->GetFullName().c_str() << ": "
               << Utf8(e.GetException()->GetMessage().Get());
    }
}

// The order matters: the figure is built first, its skeleton fills the bone list, and only then
// can Bone look up the parts by name.
void FrameEditorTest::BuildEditor()
{
    editor = AddTo<Frames::FrameEditorB>(MakeObject("Editor"));
    ASSERT_TRUE(editor) << "the editor component";
    Ref<GameObjectShell> figure = MakeObject("Figure");
    Posing::BuildBipedFigure(TransformOf(figure).Get(), Posing::BipedFigureOptions());
    // The skeleton is taken as the first child of the figure's transform.
    Ref<TransformShell> skeleton = TransformOf(figure)->GetChild(0);
    editor->figure = figure;
    editor->skeleton = skeleton->get_gameObject();
    editor->bones = skeleton->GetComponentsInChildren<TransformShell>();
    editor->ikComponent = AddTo<Posing::BipedIkComponent>(MakeObject("Solver"));
    ASSERT_TRUE(editor->ikComponent) << "the IK component";
    editor->follower = MakeObject("Follower");
    editor->pivot = MakeObject("Pivot");
    editor->frameTimeline = MakeObject("Timeline");
    editor->frameTimelineB = MakeObject("TimelineB");
    // The position in this list is the part's index in the editor. Index 0, the left foot, is the
    // part MakeDistinctFrames moves and MarkOf reads.
    const char* positionNames[] = {"LeftFoot", "RightFoot", "Head", "LeftHand"};
    editor->positionParts = managed::NewArray<Ref<GameObjectShell>>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*editor->positionParts)[i] = Bone(positionNames[i])->get_gameObject();
    const char* rotationNames[] = {"LeftUpperArm", "RightUpperArm", "LeftForearm"};
    editor->rotationParts = managed::NewArray<Ref<GameObjectShell>>(3);
    for (int32_t i = 0; i < 3; ++i)
        (*editor->rotationParts)[i] = Bone(rotationNames[i])->get_gameObject();

    // As start-up leaves the editor.
    editor->poseOffsetMode = true;
    editor->ghostsEnabled = true;
    // Two records are added for a frame count of 1: real frames are numbered from 1, and index 0
    // is an extra slot. The text lines grow in step with the records so that one index fits both
    // lists.
    for (int i = 0; i < 2; ++i)
    {
        Ref<Frames::FrameSnapshot> record = managed::New<Frames::FrameSnapshot>();
        record->edited = true;
        editor->frames->Add(record);
        editor->frameLines->Add(Text(""));
    }
    editor->currentFrame = editor->frameCount = editor->scrubFirst = editor->scrubLast = 1;
    // Fills the extra slot from the freshly built figure, so it needs the bones and parts assigned
    // above.
    editor->StoreFrame(0);
    // The tests send the engine's messages themselves.
    editor->set_enabled(false);
    // Drops what building the editor recorded.
    seams.calls.clear();
}

// The seams are emptied while the recorder still exists, and the editor reference is released
// before the base class takes the scene down.
void FrameEditorTest::TearDown()
{
    m_FrameEditorBCommandsSeam.Install(nullptr);
    m_FrameDisplayWidgetsSeam.Install(nullptr);
    editor = nullptr;
    ComponentTest::TearDown();
}

Ref<GameObjectShell> FrameEditorTest::MakeObject(const char* name, TransformShell* parent)
{
    Ref<GameObjectShell> gameObject = Shell(MakeGameObject(name));
    // With false as the second argument the object keeps its local position, rotation and scale,
    // so a new child sits at its parent's origin instead of holding its place in the world.
    if (parent != nullptr)
        TransformOf(gameObject)->SetParent(parent, false);
    return gameObject;
}

::GameObject& FrameEditorTest::Native(const Ref<GameObjectShell>& gameObject)
{
    // The conversion wants the address of an object pointer, hence the local copy. The reference
    // returned is to the native object, not to that local, so it stays valid after the return.
    ScriptingObjectPtr shell = gameObject.Get();
    return *ScriptingObjectToNativeOrThrow<::GameObject>(&shell);
}

void FrameEditorTest::SetTag(const Ref<GameObjectShell>& gameObject, int32_t tag)
{
    Native(gameObject).SetTag(tag);
}

// Searches the editor's bone list and returns the first match. A missing name records a failure
// without stopping the test and then returns null, so the message names the bone before a caller
// trips over the null.
Ref<TransformShell> FrameEditorTest::Bone(const char* name)
{
    for (const Ref<TransformShell>& bone : *editor->bones)
        if (Utf8(bone->get_name().Get()) == name)
            return bone;
    ADD_FAILURE() << "no bone " << name;
    return nullptr;
}

// Gives the editor frames 1 to count, all marked as edited and all holding the same pose, since
// nothing moves between the stores. Use MakeDistinctFrames when a test must tell the frames apart.
void FrameEditorTest::MakeFrames(int32_t count, int32_t current)
{
    // The loop runs to count inclusive because index 0 is the extra slot. After set-up the list
    // holds two records, so a count of 3 adds indexes 2 and 3. Records beyond a smaller count are
    // left in the list.
    for (int32_t i = editor->frames->GetCount(); i <= count; ++i)
    {
        editor->frames->Add(managed::New<Frames::FrameSnapshot>());
        editor->frameLines->Add(Text(""));
    }
    for (int32_t i = 1; i <= count; ++i)
    {
        editor->frames->GetItem(i)->edited = true;
        editor->StoreFrame(i);
    }
    editor->frameCount = editor->scrubLast = count;
    // Only the number changes here; no frame is applied to the figure, which already has the pose
    // that was stored.
    editor->currentFrame = current;
    seams.calls.clear();
}

Ref<TransformShell> TransformOf(const Ref<GameObjectShell>& gameObject)
{
    return managed::Cast<TransformShell>(gameObject->get_transform().Get());
}

::testing::AssertionResult NearVector(VeltoEngine::Vector3 actual, VeltoEngine::Vector3 expected)
{
    // Each axis may differ by up to 0.0001. A NaN fails the comparison, so it is reported as a
    // mismatch and doesn't slip through.
    if (std::fabs(actual.x - expected.x) <= 1e-4f && std::fabs(actual.y - expected.y) <= 1e-4f && std::fabs(actual.z - expected.z) <= 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
                                         << expected.y << ", " << expected.z << ")";
}

std::string Utf8Line(const Ref<Frames::FrameEditorB>& editor, int32_t index)
{
    return Utf8(editor->frameLines->GetItem(index).Get());
}
} // namespace framestest

namespace framestest
{
namespace
{
using UndoStack = managed::Collections::Generic::Stack<Ref<managed::Action<>>>;

// Stream output drops trailing zeros, so 0.5 gives "0.5" and 1 gives "1", where std::to_string
// would give "0.500000". It keeps six significant digits.
std::string Number(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string ObjectName(GameObjectShell* gameObject)
{
    return gameObject ? Utf8(gameObject->get_name().Get()) : "null";
}
} // namespace

// Holds one double per service together with the guard that installs it. The doubles keep their
// state and records in the owning recorder, where tests can read and set them, except for the undo
// stack.
struct SceneServicesRecorder::Doubles
{
    // The owner is still being constructed when this runs, so the doubles may only store the
    // reference here and not read through it.
    explicit Doubles(SceneServicesRecorder& r) : undo(r), switcher(r), sequences(r), rig(r), sketch(r), audio(r), hud(r), follower(r), colliders(r), draw(r), geometry(r), url(r) {}

    // Keeps the real managed actions so that RunUndo can execute them. The object argument is
    // ignored: there is one stack, whichever object is passed.
    struct Undo final : Frames::EditorUndoManager
    {
        explicit Undo(SceneServicesRecorder& r) : owner(r) {}
        void Push(GameObjectShell*, managed::Action<>* action) override
        {
            // The stack is created at the first push. Until then Count answers 0 and Clear has
            // nothing to do.
            if (!stack)
                stack = managed::New<UndoStack>();
            stack->Push(Ref<managed::Action<>>(action));
        }
        int32_t Count(GameObjectShell*) override { return stack ? stack->GetCount() : 0; }
        void Clear(GameObjectShell*) override
        {
            if (stack)
                stack->Clear();
        }
        // A request only sets a flag. Nothing is undone until the test calls RunUndo, so a test
        // can check the request and its effect separately.
        void RequestUndo(GameObjectShell*) override { owner.undoRequested = true; }
        bool IsEnabled(GameObjectShell*) override { return owner.undoEnabled; }
        void SetEnabled(GameObjectShell*, bool value) override { owner.undoEnabled = value; }
        SceneServicesRecorder& owner;
        Ref<UndoStack> stack;
    } undo;
    // Records which overlay was addressed, as in "blink Overlay", and changes nothing on it.
    struct Switcher final : Frames::EditorSceneSwitcher
    {
        explicit Switcher(SceneServicesRecorder& r) : owner(r) {}
        void RestartBlinkCoroutine(GameObjectShell* overlay) override { owner.calls.push_back("blink " + ObjectName(overlay)); }
        void HighlightCurrent(GameObjectShell* overlay) override { owner.calls.push_back("highlight " + ObjectName(overlay)); }
        void Hide(GameObjectShell* overlay) override { owner.calls.push_back("hide " + ObjectName(overlay)); }
        SceneServicesRecorder& owner;
    } switcher;
    struct Sequences final : Frames::EditorGuidedSequences
    {
        explicit Sequences(SceneServicesRecorder& r) : owner(r) {}
        void Begin(GameObjectShell*, int32_t sequence) override { owner.calls.push_back("begin " + std::to_string(sequence)); }
        SceneServicesRecorder& owner;
    } sequences;
    struct Rig final : Frames::EditorCameraRig
    {
        explicit Rig(SceneServicesRecorder& r) : owner(r) {}
        bool IsEnabled(GameObjectShell*) override { return owner.rigEnabled; }
        // Both stores the value, so a later IsEnabled agrees with it, and records the call, so a
        // test can see when it happened.
        void SetEnabled(GameObjectShell*, bool value) override
        {
            owner.rigEnabled = value;
            owner.calls.push_back(std::string("rig ") + (value ? "true" : "false"));
        }
        void ApplyStoredView(GameObjectShell*) override { owner.calls.push_back("stored view"); }
        SceneServicesRecorder& owner;
    } rig;
    // The overlay is reported as present for any object. Its three switches are plain fields of
    // the owner and leave no entry in the call list, so tests read the fields.
    struct Sketch final : Frames::EditorSketchOverlay
    {
        explicit Sketch(SceneServicesRecorder& r) : owner(r) {}
        bool IsPresent(GameObjectShell*) override { return true; }
        bool IsEnabled(GameObjectShell*) override { return owner.sketchEnabled; }
        void SetEnabled(GameObjectShell*, bool value) override { owner.sketchEnabled = value; }
        bool GetDrawing(GameObjectShell*) override { return owner.drawing; }
        void SetDrawing(GameObjectShell*, bool value) override { owner.drawing = value; }
        bool GetDrawingActive(GameObjectShell*) override { return owner.drawingActive; }
        void SetDrawingActive(GameObjectShell*, bool value) override { owner.drawingActive = value; }
        SceneServicesRecorder& owner;
    } sketch;
    struct Audio final : Frames::EditorAudioSource
    {
        explicit Audio(SceneServicesRecorder& r) : owner(r) {}
        // A volume of 0.5 is recorded as "volume 0.5".
        void SetVolume(GameObjectShell*, float volume) override { owner.calls.push_back("volume " + Number(volume)); }
        SceneServicesRecorder& owner;
    } audio;
    struct Hud final : Frames::EditorSelectionColliders
    {
        explicit Hud(SceneServicesRecorder& r) : owner(r) {}
        void SetPartCollidersEnabled(GameObjectShell*, bool enabled) override
        {
            owner.calls.push_back(std::string("part colliders ") + (enabled ? "true" : "false"));
        }
        SceneServicesRecorder& owner;
    } hud;
    struct Follower final : Frames::EditorFollowerPart
    {
        explicit Follower(SceneServicesRecorder& r) : owner(r) {}
        void RestoreStoredPosition(GameObjectShell* follower) override { owner.calls.push_back("restore " + ObjectName(follower)); }
        SceneServicesRecorder& owner;
    } follower;
    struct Colliders final : Frames::EditorColliders
    {
        explicit Colliders(SceneServicesRecorder& r) : owner(r) {}
        // The box preference is written as "box" or "other": enabling Hip with it set gives
        // "collider Hip box true".
        void SetColliderEnabled(GameObjectShell* gameObject, bool preferBox, bool enabled) override
        {
            owner.calls.push_back("collider " + ObjectName(gameObject) + (preferBox ? " box " : " other ") + (enabled ? "true" : "false"));
        }
        // A size of (1, 0.5, 2) on Marker gives "box size Marker 1 0.5 2".
        void SetBoxSize(GameObjectShell* gameObject, VeltoEngine::Vector3 size) override
        {
            owner.calls.push_back("box size " + ObjectName(gameObject) + " " + Number(size.x) + " " + Number(size.y) + " " + Number(size.z));
        }
        SceneServicesRecorder& owner;
    } colliders;
    struct Draw final : Frames::EditorTextureDraw
    {
        explicit Draw(SceneServicesRecorder& r) : owner(r) {}
        void SetDepth(int32_t depth) override { owner.calls.push_back("depth " + std::to_string(depth)); }
        // Only the fact of drawing is recorded, not the rectangle or the texture.
        void DrawTexture(VeltoEngine::Rect, VeltoEngine::Texture*) override { owner.calls.push_back("draw"); }
        SceneServicesRecorder& owner;
    } draw;
    struct Geometry final : Frames::EditorSceneGeometry
    {
        explicit Geometry(SceneServicesRecorder& r) : owner(r) {}
        // A fixed mapping that doesn't depend on the camera: 100 screen units make one world unit,
        // and the depth is 5 whatever came in. The point (250, 100, 0) becomes (2.5, 1, 5).
        VeltoEngine::Vector3 ScreenToWorldPoint(VeltoEngine::Camera*, VeltoEngine::Vector3 point) override
        {
            return VeltoEngine::Vector3(point.x / 100.0f, point.y / 100.0f, 5.0f);
        }
        // The owner's size stands for the unscaled object and is multiplied by the local scale on
        // each axis: a size of 2 at scale 0.5 gives 1. The scale of parents isn't counted.
        VeltoEngine::Vector3 RendererBoundsSize(GameObjectShell* gameObject) override
        {
            const VeltoEngine::Vector3 scale = TransformOf(Ref<GameObjectShell>(gameObject))->get_localScale();
            return VeltoEngine::Vector3(owner.boundsSize.x * scale.x, owner.boundsSize.y * scale.y, owner.boundsSize.z * scale.z);
        }
        // Keeps just the latest alpha, for whichever object it was set.
        void SetFirstMaterialAlpha(GameObjectShell*, float alpha) override { owner.markerAlpha = alpha; }
        SceneServicesRecorder& owner;
    } geometry;
    struct Url final : Frames::EditorUrlBridge
    {
        explicit Url(SceneServicesRecorder& r) : owner(r) {}
        void OpenUrl(managed::String* url) override { owner.calls.push_back("url " + Utf8(url)); }
        SceneServicesRecorder& owner;
    } url;

    // The guards are declared after the doubles. Members are destroyed in reverse order, so each
    // service is uninstalled while its double still exists; moving a guard above its double would
    // break that.
    Frames::ScopedEditorService<Frames::EditorUndoManager> undoInstall{undo};
    Frames::ScopedEditorService<Frames::EditorSceneSwitcher> switcherInstall{switcher};
    Frames::ScopedEditorService<Frames::EditorGuidedSequences> sequencesInstall{sequences};
    Frames::ScopedEditorService<Frames::EditorCameraRig> rigInstall{rig};
    Frames::ScopedEditorService<Frames::EditorSketchOverlay> sketchInstall{sketch};
    Frames::ScopedEditorService<Frames::EditorAudioSource> audioInstall{audio};
    Frames::ScopedEditorService<Frames::EditorSelectionColliders> hudInstall{hud};
    Frames::ScopedEditorService<Frames::EditorFollowerPart> followerInstall{follower};
    Frames::ScopedEditorService<Frames::EditorColliders> collidersInstall{colliders};
    Frames::ScopedEditorService<Frames::EditorTextureDraw> drawInstall{draw};
    Frames::ScopedEditorService<Frames::EditorSceneGeometry> geometryInstall{geometry};
    Frames::ScopedEditorService<Frames::EditorUrlBridge> urlInstall{url};
};

SceneServicesRecorder::SceneServicesRecorder() : m_Doubles(std::make_unique<Doubles>(*this))
{
    // The animator parameters have no double here. Their service is told to forget at both ends of
    // the recorder's life, so remembered values don't pass from one test to the next.
    Frames::GetEditorService<Frames::EditorAnimatorParameters>().Forget();
}

SceneServicesRecorder::~SceneServicesRecorder()
{
    Frames::GetEditorService<Frames::EditorAnimatorParameters>().Forget();
}

// Plays the part of the undo manager after a request: it clears the request flag and runs the
// newest action. An empty or never created stack is a fatal failure, which returns from this
// function before the pop.
void SceneServicesRecorder::RunUndo()
{
    undoRequested = false;
    Ref<UndoStack> stack = m_Doubles->undo.stack;
    ASSERT_TRUE(stack && stack->GetCount() > 0) << "no undo action to run";
    // The action is off the stack before it runs, so anything it pushes or counts sees the stack
    // without it.
    Ref<managed::Action<>> action = stack->Pop();
    action->Invoke();
}

// No stack yet counts as zero, the same answer the double gives the editor.
int32_t SceneServicesRecorder::UndoCount() const
{
    return m_Doubles->undo.stack ? m_Doubles->undo.stack->GetCount() : 0;
}

std::vector<std::string> SceneServicesRecorder::Only(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            result.push_back(call);
    return result;
}
} // namespace framestest

namespace framestest
{
namespace
{
// Keeps the order of the list, so the first object gets index 0. An empty list gives an array of
// length 0, not null.
Ref<Frames::GameObjectArray> ArrayOf(std::initializer_list<Ref<GameObjectShell>> objects)
{
    Ref<Frames::GameObjectArray> array = managed::NewArray<Ref<GameObjectShell>>(static_cast<int32_t>(objects.size()));
    int32_t i = 0;
    for (const Ref<GameObjectShell>& gameObject : objects)
        (*array)[i++] = gameObject;
    return array;
}

// Every text-table key the editor reads, with itself as its text.
const char* const kTableKeys[] = {
    "NothingToUndo", "Cleanup", "ToolOpen", "ToolClosed", "PanelOpen", "MenuOpen", "MenuClosed", "ViewRestored", "CameraUnlocked",
    "CameraLocked", "CameraUnlockedCaption", "CameraLockedCaption", "OnionOn", "OnionOff", "OnionOnCaption", "OnionOffCaption", "MusicOn",
    "MusicOff", "SketchOn", "SketchOff", "ResetPose", "NextFrame", "NewFrame", "PreviousFrame", "Undo",
};
} // namespace

// Runs the base set-up first, because everything below is attached to the editor it creates. The
// panels a test is expected to open start inactive.
void FrameEditorSceneTest::SetUp()
{
    FrameEditorTest::SetUp();
    // The playback recorder is handed the base recorder's list, so its commands and the widget
    // calls share one sequence and their relative order can be checked. The widget seam stays with
    // the base recorder.
    commands = std::make_unique<PlaybackRecorder>(seams.calls);
    m_FrameEditorBCommandsSeam.Install(commands.get());
    try
    {
        serviceObject = MakeObject("Service");
        editor->serviceObject = TransformOf(serviceObject);
        editor->messageLabel = MakeLabel("Message", false);
        editor->blocker = MakeObject("Blocker");
        editor->blocker->SetActive(false);
        // The order gives the panels their indexes: PopupA is 0 and PopupD is 3.
        editor->popupPanels = ArrayOf({MakeObject("PopupA"), MakeObject("PopupB"), MakeObject("PopupC"), MakeObject("PopupD")});
        for (const Ref<GameObjectShell>& popup : *editor->popupPanels)
            popup->SetActive(false);
        editor->modalOverlay = MakeObject("Overlay");
        editor->modalOverlay->SetActive(false);
        editor->escapePanel = MakeObject("EscapePanel");
        editor->escapePanel->SetActive(false);
        editor->sidePanel = MakeObject("SidePanel");
        editor->sidePanel->SetActive(false);
        editor->libraryPanel = MakeObject("LibraryPanel");
        editor->editingPanel = MakeObject("EditingPanel");
        editor->marker = MakeObject("Marker");
        editor->editingGroup = ArrayOf({MakeObject("Tool")});
        editor->toolGroup = ArrayOf({MakeObject("ToolGroupMember")});
        editor->helpOverlay = TransformOf(MakeObject("Help"));
        editor->menuPanelObject = MakeObject("MenuPanel");
        editor->menuPanelObject->SetActive(false);
        Ref<GameObjectShell> cameraLabel = MakeLabel("CameraLabel");
        // The editor's field holds the text component itself, so it is fetched from the object
        // once the label has been made.
        editor->cameraToggleLabel = cameraLabel->GetComponent<VeltoEngine::UI::Text>();
        editor->sketchOverlayObject = MakeObject("Sketch");
        editor->sketchModeObject = MakeObject("SketchMode");
        editor->sketchModeObject->SetActive(false);
        editor->selectionHudObject = MakeObject("Hud");
        editor->selectablesRoot = MakeObject("Selectables");
        // The three buttons hang below the root under fixed names; changing a name changes what a
        // search below the root can find.
        for (const char* name : {"SketchButton", "SketchLightButton", "UndoButton"})
        {
            Ref<GameObjectShell> child = MakeObject(name, TransformOf(editor->selectablesRoot).Get());
            AddTo<VeltoEngine::UI::Button>(child);
        }
        Ref<GameObjectShell> recordObject = MakeObject("Record");
        record = AddTo<Frames::ModeSwitchRecord>(recordObject);
        editor->modeSwitchRecord = record;
        editor->feedbackGraphicT = MakeLabel("FeedbackT");
        editor->feedbackGraphicR = MakeLabel("FeedbackR");
        editor->alternateGraphicT = MakeObject("AlternateT");
        editor->alternateGraphicR = MakeObject("AlternateR");
        editor->animatedButtonA = MakeObject("HandleButtonT");
        editor->animatedButtonB = MakeObject("HandleButtonR");
        editor->partButtonsA = ArrayOf({MakeObject("ArmBox"), MakeObject("Leg")});
        editor->partButtonsB = ArrayOf({MakeObject("Hip")});
        editor->limitWarning = MakeObject("LimitWarning");
        editor->limitWarning->SetActive(false);
        // The editor has both the label's object and its text component; the two must belong to
        // the same label.
        editor->frameLabel = MakeLabel("FrameLabel");
        editor->frameLabelText = editor->frameLabel->GetComponent<VeltoEngine::UI::Text>();
        editor->frameLabelScale = VeltoEngine::Vector3(1.0f, 1.0f, 1.0f);
        Ref<GameObjectShell> toolAnimator = MakeObject("ToolAnimator");
        AddTo<VeltoEngine::UI::Button>(toolAnimator);
        editor->toolAnimatorObject = toolAnimator;
        editor->toolToggle = TransformOf(MakeObject("ToolToggle"));
        editor->ghostFigureA = MakeObject("GhostA");
        editor->ghostFigureB = MakeObject("GhostB");
        editor->ghostFigureC = MakeObject("GhostC");
        editor->ghostFigureD = MakeObject("GhostD");
        editor->keyToggleObject = MakeObject("KeyToggle");
        // The pose strip, stretched over a view 800 units wide that carries
        // the scroll view.
        Ref<GameObjectShell> stripView = Shell(MakeGameObject("PoseStripView", true, true));
        AddTo<VeltoEngine::UI::ScrollRect>(stripView);
        managed::Cast<VeltoEngine::RectTransform>(TransformOf(stripView).Get())->set_sizeDelta(VeltoEngine::Vector2(800.0f, 150.0f));
        editor->poseStrip = Shell(MakeGameObject("PoseStrip", true, true));
        const Ref<VeltoEngine::RectTransform> stripRect = managed::Cast<VeltoEngine::RectTransform>(TransformOf(editor->poseStrip).Get());
        // The strip goes under the view before its anchors are set, since anchors are fractions of
        // the parent's rectangle.
        stripRect->SetParent(TransformOf(stripView).Get(), false);
        // Anchors from 0 to 1 tie the strip's edges to the view's. Its width is then 800 plus its
        // own sizeDelta.x, so a sizeDelta.x of 200 makes it 1000 wide.
        stripRect->set_anchorMin(VeltoEngine::Vector2(0.0f, 0.0f));
        stripRect->set_anchorMax(VeltoEngine::Vector2(1.0f, 1.0f));
        editor->textTable = managed::New<Frames::TextTable>();
        // With each key as its own text, a test can expect the key in a label: the text for
        // "MenuOpen" is "MenuOpen".
        for (const char* key : kTableKeys)
            editor->textTable->SetItem(Text(key), Text(key));
        Ref<Frames::FrameEditorLink> link = AddTo<Frames::FrameEditorLink>(editor->get_gameObject());
        // The tag must be set before Start, which finds the editor's object by it; with no tagged
        // object the link would be left without an editor.
        SetTag(editor->get_gameObject(), kFrameEditorTagNumber);
        link->Start();
    }
    catch (const managed::ManagedException& e)
    {
        FAIL() << "setting up the scene raised " << e.GetException()->GetClass()->GetFullName().c_str() << ": "
               << Utf8(e.GetException()->GetMessage().Get());
    }
    // One clear is enough, because the playback recorder was given this same list.
    seams.calls.clear();
}

// The command seam goes back to the base recorder before anything is released, so it doesn't point
// at the playback recorder when that is destroyed. The base tear-down then empties both seams, and
// the playback recorder goes last.
void FrameEditorSceneTest::TearDown()
{
    m_FrameEditorBCommandsSeam.Install(&seams);
    record = nullptr;
    serviceObject = nullptr;
    FrameEditorTest::TearDown();
    commands.reset();
}

// The object carries a text component even when inactive, so TextOf can read a label that isn't
// shown.
Ref<GameObjectShell> FrameEditorSceneTest::MakeLabel(const char* name, bool active)
{
    ::GameObject& native = MakeGameObject(name, active, true);
    AddComponent<VeltoEngine::UI::Text>(native);
    return Shell(native);
}

// Expects a text component on the holder itself; children aren't searched.
std::string FrameEditorSceneTest::TextOf(const Ref<GameObjectShell>& holder)
{
    return Utf8(holder->GetComponent<VeltoEngine::UI::Text>()->get_text().Get());
}

// Like MakeFrames, but each frame stores a different pose: the left foot's x is set to the frame
// number before the store, so frame 3 is saved with the foot at x = 3. Tests can then follow a
// frame's content when it changes its index.
void FrameEditorSceneTest::MakeDistinctFrames(int32_t count, int32_t current)
{
    Ref<TransformShell> part = TransformOf((*editor->positionParts)[0]);
    const VeltoEngine::Vector3 start = part->get_position();
    for (int32_t i = editor->frames->GetCount(); i <= count; ++i)
    {
        editor->frames->Add(managed::New<Frames::FrameSnapshot>());
        editor->frameLines->Add(Text(""));
    }
    for (int32_t i = 1; i <= count; ++i)
    {
        editor->frames->GetItem(i)->edited = true;
        part->set_position(VeltoEngine::Vector3(static_cast<float>(i), start.y, start.z));
        editor->StoreFrame(i);
    }
    // The foot goes back to where it was, and applying the current frame afterwards puts the
    // figure into that frame's pose, so figure and current frame agree when the test starts.
    part->set_position(start);
    editor->frameCount = editor->scrubLast = count;
    editor->currentFrame = current;
    editor->ApplyFrame(current);
    // Cleared after the frame is applied, so the preparation isn't taken for a change to the pose.
    editor->poseDirty = false;
    seams.calls.clear();
}

// Reads the x stored for part 0, the coordinate MakeDistinctFrames varies, and so tells which
// frame's content now sits at the index. The record must have been stored before, or it has no
// positions to read.
float FrameEditorSceneTest::MarkOf(int32_t index)
{
    return (*editor->frames->GetItem(index)->partPositions)[0].x;
}

int32_t FrameEditorSceneTest::CountOpen() const
{
    return editor->openPanelCount;
}
} // namespace framestest
