#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

// A second frame editor on a game object of its own, over the procedural
// biped, set up as its start-up leaves it (two edited records, frame 1 of 1,
// the start pose stored into frame 0). The editor's not-yet-built commands
// and the scene's widgets are recorded as texts.
namespace framestest
{
// Every call of the seams, in order: "undo AddFrame", "message NewFrame 6",
// "limit warning", "counter Before 1", "timeline refresh Timeline", ...
class SeamRecorder final : public Frames::FrameEditorBCommands, public Frames::FrameDisplayWidgets
{
public:
    void RecordUndo(Frames::FrameEditorB& editor, Frames::FrameUndoAction action) override;
    void ShowMessage(Frames::FrameEditorB& editor, managed::String* text) override;
    void ClosePopup(Frames::FrameEditorB& editor) override;
    void StopPlayback(Frames::FrameEditorB& editor) override;
    void SetEditingVisible(Frames::FrameEditorB& editor, bool visible) override;
    void StartAfterStepCoroutine(Frames::FrameEditorB& editor) override;
    void StartLimitWarningCoroutine(Frames::FrameEditorB& editor) override;
    void TimelineRefreshFromEditor(VeltoEngine::GameObject* timeline) override;
    void TimelineMarkChanged(VeltoEngine::GameObject* timeline) override;
    void TimelineUpdateLabel(VeltoEngine::GameObject* timeline, int32_t frame) override;
    void TimelineBRefreshFromEditor(VeltoEngine::GameObject* timeline) override;
    void TimelineBShowCounter(VeltoEngine::GameObject* timeline) override;
    void TimelineBUpdateLabel(VeltoEngine::GameObject* timeline) override;
    void SetCounterNumber(VeltoEngine::GameObject* label, int32_t number) override;

    // The calls that start with the prefix.
    std::vector<std::string> Only(const std::string& prefix) const;

    std::vector<std::string> calls;
};

class FrameEditorTest : public ComponentTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object (under the parent when one is given); destroyed
    // after the test.
    managed::Ref<VeltoEngine::GameObject> MakeObject(const char* name, VeltoEngine::Transform* parent = nullptr);
    template <class T> managed::Ref<T> AddTo(const managed::Ref<VeltoEngine::GameObject>& gameObject)
    {
        return AddComponent<T>(Native(gameObject));
    }
    managed::Ref<VeltoEngine::Transform> Bone(const char* name);
    // Grows the animation to the count with every frame stored from the pose
    // as it is and marked edited, and goes to the frame.
    void MakeFrames(int32_t count, int32_t current);

    managed::Ref<Frames::FrameEditorB> editor;
    SeamRecorder seams;
    Seam<Frames::FrameEditorBCommands>::ScopedOverride m_FrameEditorBCommandsSeam;
    Seam<Frames::FrameDisplayWidgets>::ScopedOverride m_FrameDisplayWidgetsSeam;

    ::GameObject& Native(const managed::Ref<VeltoEngine::GameObject>& gameObject);
    void SetTag(const managed::Ref<VeltoEngine::GameObject>& gameObject, int32_t tag);

private:
    void BuildEditor();
};


// The editor's own commands, with playback's end and toggle recorded into
// the recorder's calls as "stop playback" and "toggle playback".
class PlaybackRecorder final : public Frames::FrameEditorBCommands
{
public:
    explicit PlaybackRecorder(std::vector<std::string>& calls) : m_Calls(calls) {}
    void StopPlayback(Frames::FrameEditorB&) override { m_Calls.push_back("stop playback"); }
    void TogglePlayback(Frames::FrameEditorB&) override { m_Calls.push_back("toggle playback"); }

private:
    std::vector<std::string>& m_Calls;
};

// Recording doubles of the scene collaborators, installed while the
// recorder lives. The undo manager keeps a real stack of actions and runs the
// newest on RunUndo, as the undo history does; the rig and the sketch overlay
// keep their flags. Calls are recorded as texts into `calls`: "begin 3",
// "blink Help", "highlight Help", "hide Help", "stored view", "rig false",
// "volume 0", "part colliders false", "collider Arm box true", "box size 4
// 0.2 8", "depth 1", "draw", "url https://...", "restore Follower".
class SceneServicesRecorder
{
public:
    SceneServicesRecorder();
    ~SceneServicesRecorder();
    SceneServicesRecorder(const SceneServicesRecorder&) = delete;
    SceneServicesRecorder& operator=(const SceneServicesRecorder&) = delete;

    // Pops the newest undo action and runs it (the request is cleared).
    void RunUndo();
    int32_t UndoCount() const;
    std::vector<std::string> Only(const std::string& prefix) const;

    std::vector<std::string> calls;
    bool undoRequested = false;
    bool undoEnabled = true;
    bool rigEnabled = true;
    bool sketchEnabled = false;
    bool drawing = false;
    bool drawingActive = false;
    float markerAlpha = 1.0f;
    // The renderer bounds are these times the object's local scale; the
    // camera projects the screen point p to (p.x / 100, p.y / 100, 5).
    VeltoEngine::Vector3 boundsSize{2.0f, 4.0f, 1.0f};

    struct Doubles;

private:
    std::unique_ptr<Doubles> m_Doubles;
};

// The editor with its own commands answering (playback's end recorded into
// seams.calls), its panels, labels, graphics and collaborators made in code,
// the scene's services recorded, and a text table whose every entry is its
// key. The editor component is disabled so that the engine sends it no
// messages; the tests call them, and its coroutines run with Frame().
class FrameEditorSceneTest : public FrameEditorTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An object with a RectTransform and a UI text, active unless asked.
    managed::Ref<VeltoEngine::GameObject> MakeLabel(const char* name, bool active = true);
    std::string TextOf(const managed::Ref<VeltoEngine::GameObject>& holder);
    // Frames 1 to `count`, each stored from a pose of its own (the first
    // position part moved to (frame, 0, 0)) and marked edited, at `current`;
    // the undo stacks and records emptied.
    void MakeDistinctFrames(int32_t count, int32_t current);
    // The first position part's x as frame `index` holds it.
    float MarkOf(int32_t index);
    int32_t CountOpen() const;

    SceneServicesRecorder services;
    std::unique_ptr<PlaybackRecorder> commands;
    managed::Ref<VeltoEngine::GameObject> serviceObject;
    managed::Ref<Frames::ModeSwitchRecord> record;
};

// Within 1e-4 in every component.
::testing::AssertionResult NearVector(VeltoEngine::Vector3 actual, VeltoEngine::Vector3 expected);
std::string Utf8Line(const managed::Ref<Frames::FrameEditorB>& editor, int32_t index);
managed::Ref<VeltoEngine::Transform> TransformOf(const managed::Ref<VeltoEngine::GameObject>& gameObject);
} // namespace framestest
