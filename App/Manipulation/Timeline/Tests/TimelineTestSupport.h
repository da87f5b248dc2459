#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "App/Frames/Tests/FrameEditorTestSupport.h"
#include "App/Manipulation/Timeline/FrameTimeline.h"
#include "App/Manipulation/Timeline/TimelineEditor.h"
#include "App/Manipulation/UndoHistory.h"
#include "App/Screens/OrbitCameras.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"

class Mesh;
class PhysicsManager;

// The frame strip made in code over the frame tests' engine (a second frame
// editor built by FrameEditorTest beside it): the two knobs with a quad
// renderer 0.25 wide, a box collider and a text-mesh label as first child,
// the bar (renderer 2 wide) and the marker, the strip camera (the engine
// doubles' projection: world x to screen 400 + 100 x, and back), the view
// camera with its CameraRig and UndoHistory and the orbit camera with its
// TouchOrbitCamera (those components disabled: the tests call what they
// need), a screen 1250 pixels wide, and the knobs' depth 5. The knob
// components are disabled; the tests call their Start and handlers.
//
// With the start knob started first, the geometry is exact in binary: the
// start knob stands at world x -3.375 (screen 62.5), its offset is 75 and
// its screen width 25, the end knob stands at -1.5 (screen 250) with offset
// 100; with four frames both steps are 262.5 and slot n's centre is at
// screen (n - 0.5) 262.5 + 100 (or + 75).
namespace timelinetest
{
constexpr int32_t kScreenWidth = 1250;
constexpr float kKnobDepth = 5.0f;

// A frame editor that keeps its flags and writes what it was asked into
// `calls`: "moved 3", "save", "apply 2". OnTimelineMoved makes the frame
// current unless playing, as the editors do.
class EditorDouble final : public Manipulation::TimelineEditorServices
{
public:
    int32_t GetFrameCount(VeltoEngine::GameObject*) override { return frameCount; }
    int32_t GetCurrentFrame(VeltoEngine::GameObject*) override { return currentFrame; }
    void SetCurrentFrame(VeltoEngine::GameObject*, int32_t frame) override { currentFrame = frame; }
    bool IsPlaying(VeltoEngine::GameObject*) override { return playing; }
    bool IsPanelOpen(VeltoEngine::GameObject*) override { return panelOpen; }
    void SetUndoRecordingSuppressed(VeltoEngine::GameObject*, bool value) override { suppressed = value; }
    void SetRefreshPending(VeltoEngine::GameObject*) override { refreshPending = true; }
    void ClearUndoInProgress(VeltoEngine::GameObject*) override { undoInProgress = false; }
    void SetPlayRangeStart(VeltoEngine::GameObject*, int32_t frame) override { rangeStart = frame; }
    void SetPlayRangeEnd(VeltoEngine::GameObject*, int32_t frame) override { rangeEnd = frame; }
    void SetPlayRangeChanged(VeltoEngine::GameObject*) override { rangeChanged = true; }
    void OnTimelineMoved(VeltoEngine::GameObject*, int32_t frame) override;
    void SaveCurrentFrame(VeltoEngine::GameObject*) override { calls.push_back("save"); }
    void ApplyFrame(VeltoEngine::GameObject*, int32_t frame) override { calls.push_back("apply " + std::to_string(frame)); }

    int32_t frameCount = 1;
    int32_t currentFrame = 1;
    int32_t rangeStart = 1;
    int32_t rangeEnd = 1;
    bool playing = false;
    bool panelOpen = false;
    bool suppressed = false;
    bool refreshPending = false;
    bool undoInProgress = false;
    bool rangeChanged = false;
    std::vector<std::string> calls;
};

class TimelineStripTest : public framestest::FrameEditorTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The double answers for the second editor (the scene is not one of the
    // first editor's).
    void UseEditorDouble();
    // Start of the start knob, then of the end knob; then both knobs
    // refreshed from the editor.
    void StartKnobs();

    // One finger down at the screen point, or none.
    void Finger(float x, float y = 40.0f);
    void TwoFingers(float x);
    void NoFinger();
    // A press at the knob's screen x, drag steps to the screen xs, the
    // release.
    void DragEnd(std::initializer_list<float> xs);
    void DragStart(std::initializer_list<float> xs);

    // The object's world position on the screen (through the strip camera).
    float ScreenX(const managed::Ref<VeltoEngine::GameObject>& object);
    static float SlotCentre(float offset, float step, int32_t frame) { return (static_cast<float>(frame) - 0.5f) * step + offset; }
    std::string LabelText(const managed::Ref<VeltoEngine::GameObject>& knob);
    int32_t UndoCount();
    // Pops the newest action of the view camera's history and runs it.
    void RunNewestUndo();

    // An object with a quad renderer of the width (and the height), at the
    // world position.
    managed::Ref<VeltoEngine::GameObject> MakeQuad(const char* name, float width, VeltoEngine::Vector3 position);
    // A text mesh on a new object under the parent.
    managed::Ref<VeltoEngine::GameObject> MakeLabel(const char* name, const managed::Ref<VeltoEngine::GameObject>& parent);

    EditorDouble editorDouble;
    managed::Ref<VeltoEngine::GameObject> endObject;
    managed::Ref<VeltoEngine::GameObject> startObject;
    managed::Ref<VeltoEngine::GameObject> bar;
    managed::Ref<VeltoEngine::GameObject> marker;
    managed::Ref<Manipulation::FrameTimeline> endKnob;
    managed::Ref<Manipulation::FrameTimelineB> startKnob;
    managed::Ref<Screens::CameraRig> rig;
    managed::Ref<Screens::TouchOrbitCamera> orbit;
    managed::Ref<Manipulation::UndoHistory> history;
    managed::Ref<VeltoEngine::Sprite> knobSprite;
    managed::Ref<VeltoEngine::Sprite> heldSprite;

    static constexpr int kViewCameraTagNumber = 5;
    static constexpr int kOrbitCameraTagNumber = 23;

private:
    void BuildStrip();
    managed::Ref<VeltoEngine::GameObject> MakeCameraObject(const char* name, int tag);
    PhysicsManager* m_Physics = nullptr;
    std::vector<Mesh*> m_Meshes;
    bool m_DoubleInstalled = false;
};
} // namespace timelinetest
