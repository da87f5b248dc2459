#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Vector.h"

// The two knobs of the frame strip that choose what playback covers:
// FrameTimeline is the end knob (the last frame played), FrameTimelineB the
// start knob (the first). Each is a sprite object with a collider and a text
// mesh as its first child showing the knob's frame. A drag follows the finger
// along the strip inside the knob's allowed frames, takes the frame of the
// slot under it, writes it into the active scene's frame editor's play range
// and shows that frame in the editor; the release snaps the knob to its slot
// and records one undo step on the view camera's UndoHistory when the knob or
// the editor's frame changed. While a knob is held the editor records no undo
// steps of its own and the view camera's CameraRig and the orbit camera's
// TouchOrbitCamera take no input.
//
// Frame slots: frame n covers the screen x from offset + (n - 1) step
// (exclusive) to offset + n step (inclusive); snapping to frame n puts the
// knob at the world x of the strip camera's screen point ((n - 0.5) step +
// offset, 0, depth), its y and z kept.
//
// The frame editor keeps the knobs in step through RefreshFromEditor,
// UpdateLabel, SetValue, MarkChanged, ShowCounter and ResetFlags (reached
// through Frames::FrameDisplayWidgets). The editor is reached through
// TimelineEditorServices, chosen by the active scene at every access; the
// knob's sprite goes through Frames::EditorSpriteRenderer and its bounds
// through Frames::EditorSceneGeometry. Main thread only.
//
// A press refused because more than one finger is down leaves dragging set
// and takes nothing else; its release records no undo step (pressAccepted
// tells the two apart).
namespace Manipulation
{
class FrameTimelineB;

class FrameTimeline final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FrameTimeline, VeltoEngine::MonoBehaviour)

public:
    using FrameStack = managed::Collections::Generic::Stack<int32_t>;

    FrameTimeline();

    void Start();
    // Every frame: the bar stretched between the two knobs.
    void LayoutRangeBar();
    // "OnCursorPress", "OnCursorDrag", "OnCursorRelease" of the knob's
    // collider; the first touch is the pointer.
    void PressBegan();
    void PressMoved();
    void PressEnded();

    // The editor's calls. UpdateLabel's frame is not used.
    void RefreshFromEditor();
    void UpdateLabel(int32_t frame);
    void SetValue(int32_t frame);
    void MarkChanged();
    void ResetFlags();
    // Pushed on the undo history: the knob and the editor back to where the
    // drag found them.
    void Undo();

    managed::Ref<VeltoEngine::Sprite> pressedSprite;
    managed::Ref<VeltoEngine::Sprite> normalSprite;
    managed::Ref<FrameStack> undoValues;
    managed::Ref<FrameStack> undoEditorFrames;
    managed::Ref<managed::Action<>> undoAction;
    bool dragging = false;
    VeltoEngine::Vector3 touchWorldPoint{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 grabPoint{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> knobObject;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    managed::Ref<VeltoEngine::Camera> uiCamera;
    managed::Ref<VeltoEngine::Camera> viewCamera;
    managed::Ref<VeltoEngine::Camera> orbitCamera;
    managed::Ref<VeltoEngine::GameObject> rangeBar;
    managed::Ref<VeltoEngine::GameObject> startKnobObject;
    float barWidth = 0.0f;
    float barScale = 0.0f;
    managed::Ref<VeltoEngine::GameObject> labelObject;
    int32_t dragFrame = 1;
    int32_t valueAtPress = 0;
    float depth = 0.0f;
    float step = 0.0f;
    float offset = 0.0f;
    int32_t frameCount = 1;
    int32_t lowerBound = 1;
    int32_t value = 1;
    managed::Ref<VeltoEngine::GameObject> rangeMarker;
    bool followEnd = true;
    int32_t editorFrameAtPress = 0;
    // The current press was accepted (one finger): only such a press's
    // release records an undo step.
    bool pressAccepted = false;
};

class FrameTimelineB final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FrameTimelineB, VeltoEngine::MonoBehaviour)

public:
    using FrameStack = managed::Collections::Generic::Stack<int32_t>;

    FrameTimelineB();

    void Start();
    void PressBegan();
    void PressMoved();
    void PressEnded();

    void RefreshFromEditor();
    // Re-places the knob and the marker; the label and the editor are left
    // alone. The frame is not used.
    void UpdateLabel(int32_t frame);
    void SetValue(int32_t frame);
    // Back on frame 1, shown on the label.
    void ShowCounter();
    void ResetFlags();
    void Undo();

    managed::Ref<VeltoEngine::Sprite> pressedSprite;
    managed::Ref<VeltoEngine::Sprite> normalSprite;
    managed::Ref<FrameStack> undoValues;
    managed::Ref<FrameStack> undoEditorFrames;
    int32_t editorFrameAtPress = 0;
    managed::Ref<managed::Action<>> undoAction;
    bool dragging = false;
    VeltoEngine::Vector3 touchWorldPoint{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 grabPoint{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> knobObject;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    managed::Ref<VeltoEngine::Camera> uiCamera;
    managed::Ref<VeltoEngine::Camera> viewCamera;
    managed::Ref<VeltoEngine::Camera> orbitCamera;
    managed::Ref<VeltoEngine::GameObject> endKnobObject;
    managed::Ref<VeltoEngine::GameObject> labelObject;
    int32_t dragFrame = 1;
    float depth = 0.0f;
    float step = 0.0f;
    float offset = 0.0f;
    float knobScreenWidth = 0.0f;
    int32_t frameCount = 1;
    int32_t value = 1;
    int32_t upperBound = 1;
    int32_t valueAtPress = 0;
    managed::Ref<VeltoEngine::GameObject> rangeMarker;
    bool pressAccepted = false;
};
} // namespace Manipulation
