#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

private:
    void BuildEditor();
    ::GameObject& Native(const managed::Ref<VeltoEngine::GameObject>& gameObject);
};

// Within 1e-4 in every component.
::testing::AssertionResult NearVector(VeltoEngine::Vector3 actual, VeltoEngine::Vector3 expected);
std::string Utf8Line(const managed::Ref<Frames::FrameEditorB>& editor, int32_t index);
managed::Ref<VeltoEngine::Transform> TransformOf(const managed::Ref<VeltoEngine::GameObject>& gameObject);
} // namespace framestest
