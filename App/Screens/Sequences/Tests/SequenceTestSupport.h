#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "App/Screens/Sequences/SequenceServices.h"
#include "App/Screens/Tests/ScreensTestSupport.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/RectTransform.h"
#include "ScriptingApi/UI/Image.h"

namespace sequencetest
{
// One call a sequence made on the rig, a slot, the selection display or the
// editor, with its arguments and the game time it was made at.
struct Call
{
    std::string what;
    float a = 0.0f;
    float b = 0.0f;
    double time = 0.0;

    std::string Text() const;
};

// Recording doubles of everything a sequence drives. Glide calls (the
// per-frame OrbitBy, PanBy, ZoomBy, DragTo, DragBy) are kept apart from the
// discrete ones so a script's steps read as a short list.
class RecordingTargets final : public Screens::SequenceTargets
{
public:
    explicit RecordingTargets(TimeManager*& time) : m_Time(time) {}

    Screens::ISequenceCameraRig& CameraRig(VeltoEngine::MonoBehaviour*) override { return m_Rig; }
    Screens::ISequenceDragSlot& DragSlot(VeltoEngine::GameObject* holder, Screens::SlotController controller) override;
    Screens::ISequenceSelection& Selection(VeltoEngine::GameObject*) override { return m_Selection; }
    Screens::ISequenceEditor& Editor(VeltoEngine::MonoBehaviour*) override { return m_Editor; }

    void Record(const std::string& what, float a = 0.0f, float b = 0.0f, bool glide = false);
    // The discrete calls as text ("editor.GoToNextFrame", "rig.ApplyPreset 1").
    std::vector<std::string> Steps() const;
    // The glide calls named what.
    std::vector<Call> Glides(const std::string& what) const;

    std::vector<Call> steps;
    std::vector<Call> glides;
    // Discrete and glide calls in order (glide marks which).
    std::vector<std::pair<bool, Call>> ordered;
    // Every call in order, discrete and glide, as text.
    std::vector<std::string> all;
    // Every call in order, as rows: a discrete call as in Steps(); a run of
    // one glide (one call each frame, the frames back to back) as "what xN
    // first A B last A B", with " sum A B" (in doubles) for the deltas
    // (OrbitBy, PanBy, ZoomBy, DragBy) beside the point steps (DragTo).
    std::vector<std::string> Runs() const;
    managed::Ref<VeltoEngine::GameObject> numberPanel;

private:
    struct RigDouble final : Screens::ISequenceCameraRig
    {
        RecordingTargets* owner;
        explicit RigDouble(RecordingTargets* o) : owner(o) {}
        void ApplyPreset(int32_t preset) override { owner->Record("rig.ApplyPreset", static_cast<float>(preset)); }
        void OrbitBy(float dx, float dy) override { owner->Record("rig.OrbitBy", dx, dy, true); }
        void PanBy(float dx, float dy) override { owner->Record("rig.PanBy", dx, dy, true); }
        void ZoomBy(float amount) override { owner->Record("rig.ZoomBy", amount, 0.0f, true); }
    };
    struct SlotDouble final : Screens::ISequenceDragSlot
    {
        RecordingTargets* owner;
        std::string name;
        SlotDouble(RecordingTargets* o, std::string n) : owner(o), name(std::move(n)) {}
        void BeginDragAt(float x, float y) override { owner->Record(name + ".BeginDragAt", x, y); }
        void DragTo(float x, float y) override { owner->Record(name + ".DragTo", x, y, true); }
        void BeginDrag() override { owner->Record(name + ".BeginDrag"); }
        void DragBy(float dx, float dy) override { owner->Record(name + ".DragBy", dx, dy, true); }
        void EndDrag() override { owner->Record(name + ".EndDrag"); }
    };
    struct SelectionDouble final : Screens::ISequenceSelection
    {
        RecordingTargets* owner;
        explicit SelectionDouble(RecordingTargets* o) : owner(o) {}
        void EnableHandleSetA() override { owner->Record("hud.EnableHandleSetA"); }
        void EnableHandleSetB() override { owner->Record("hud.EnableHandleSetB"); }
        void ClearSelection() override { owner->Record("hud.ClearSelection"); }
    };
    struct EditorDouble final : Screens::ISequenceEditor
    {
        RecordingTargets* owner;
        explicit EditorDouble(RecordingTargets* o) : owner(o) {}
        void GoToNextFrame() override { owner->Record("editor.GoToNextFrame"); }
        void GoToPreviousFrame() override { owner->Record("editor.GoToPreviousFrame"); }
        void TogglePlayback() override { owner->Record("editor.TogglePlayback"); }
        void BeginPlayback() override { owner->Record("editor.BeginPlayback"); }
        void TogglePanel() override { owner->Record("editor.TogglePanel"); }
        void ResetCurrentPose(bool confirmed) override { owner->Record("editor.ResetCurrentPose", confirmed ? 1.0f : 0.0f); }
        void OnButtonObject(VeltoEngine::GameObject* button) override;
        VeltoEngine::GameObject* NumberPanel() override { return owner->numberPanel.Get(); }
        void ToggleSidePanel() override { owner->Record("editor.ToggleSidePanel"); }
        void OpenNumberPanel(int32_t number) override { owner->Record("editor.OpenNumberPanel", static_cast<float>(number)); }
        void ShowFrameCountMessage() override { owner->Record("editor.ShowFrameCountMessage"); }
        void CloseSidePanel() override { owner->Record("editor.CloseSidePanel"); }
        void ToggleAnimationPanel() override { owner->Record("editor.ToggleAnimationPanel"); }
        void OnTouchStrip() override { owner->Record("editor.OnTouchStrip"); }
        void OnTouchPanel() override { owner->Record("editor.OnTouchPanel"); }
        void ShowFrameNumber() override { owner->Record("editor.ShowFrameNumber"); }
        void LoadPendingModeScene() override { owner->Record("editor.LoadPendingModeScene"); }
        void Confirm(VeltoEngine::GameObject*, int32_t choice) override { owner->Record("editor.Confirm", static_cast<float>(choice)); }
        void SetIkEnabled(bool enabled) override { owner->Record(enabled ? "ik.On" : "ik.Off"); }
        void UpdateIk() override { owner->Record("ik.Update"); }
    };

    TimeManager*& m_Time;
    RigDouble m_Rig{this};
    SlotDouble m_Slots[8] = {{this, "slot01"}, {this, "slot05"}, {this, "slot06"}, {this, "slot07"},
                             {this, "slot08"}, {this, "slot09"}, {this, "slot10"}, {this, "slot11"}};
    SelectionDouble m_Selection{this};
    EditorDouble m_Editor{this};
};

// A scene for a sequence member: the pointer (a UI image in a rect
// transform, the member's own object), a second pointer, the captions, the
// cover image and plain holders for the other references; the recording
// targets installed.
class SequenceTest : public screenstest::ScreensTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A game object with a rect transform; with a UI image when asked.
    GameObject& MakeRectObject(const char* name, bool withImage);
    managed::Ref<VeltoEngine::GameObject> Shell(GameObject& object);
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> MakeCaptions(int count);
    void SetScreen(int32_t width, int32_t height);
    // One engine frame: the delayed calls (coroutines) run, the clock steps.
    void Frame();
    // Frames until a recorded call starts with `what` (or the limit is reached);
    // answers whether it was seen.
    bool RunUntil(const std::string& what, int limit = 4000);
    float CoverAlpha();
    VeltoEngine::Vector2 AnchoredPosition(GameObject& object);

    RecordingTargets m_Targets{m_Time};
    GameObject* m_Pointer = nullptr;
    GameObject* m_SecondPointer = nullptr;
    GameObject* m_Cover = nullptr;
    managed::Ref<VeltoEngine::UI::Image> m_CoverImage;
    managed::Ref<VeltoEngine::UI::Image> m_PointerImage;

private:
    Seam<Screens::SequenceTargets>::ScopedOverride m_SequenceTargetsSeam;
};

std::string Number(float value);

// The recorded runs against a member's golden table, row by row (the first
// differing row is named). With VELTO_PRINT_RUNS set the recorded runs are
// printed as the table's C++ rows, for a deliberate change of a script.
void ExpectRuns(const std::vector<std::string>& runs, std::span<const char* const> golden);
} // namespace sequencetest
