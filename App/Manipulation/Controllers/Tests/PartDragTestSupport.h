#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Manipulation/Controllers/ManipulationServices.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Manipulation/UndoHistory.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UI/RawImage.h"

class DelayedCallManager;
class TimeManager;
class TagManager;
namespace Screens
{
class ControlPointCurve;
}

// The engine under the manipulation code: the runtime with the engine's
// shared, core and physics modules and the app's assembly (the posing kit
// and manipulation), the object model with script components and cameras,
// every internal call registered, the world playing. Doubles answer the
// frame time, the touches and drag axes, the camera's screen-to-world
// conversion (pixels times 1/64 in x and y, the depth as z), the active
// scene's name, the stored app mode and the highlight material resource.
namespace partdragtest
{
constexpr float kPixelToWorld = 1.0f / 64.0f;

void EnsurePartDragTestEnvironment();

// The managed exception a call raised, as "Namespace.Class"; empty when none.
template <class F> std::string RaisedClass(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        return e.GetException()->GetClass()->GetFullName().c_str();
    }
    return "";
}

// Each coordinate within the tolerance of the expected one.
inline void ExpectPointNear(VeltoEngine::Vector3 actual, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// The behaviour a controller switches on while its part is dragged, under
// the type name the controllers look for.
class DragIndicator final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(DragIndicator, VeltoEngine::MonoBehaviour)
};

// A feedback graphic that keeps the colours it was given.
class RecordingGraphic final : public VeltoEngine::UI::RawImage
{
    MANAGED_CLASS(RecordingGraphic, VeltoEngine::UI::RawImage)

public:
    void set_color(VeltoEngine::Color value) override { colors.push_back(value); }

    std::vector<VeltoEngine::Color> colors;
};

// Every service the controllers call, as one double that writes what was
// asked into `calls` and keeps the frame-changed events, the flags and the
// renderer's materials; the undo steps go to the real undo history on the
// view camera's object.
class RecordingServices final : public Manipulation::FrameEditorServices,
                                public Manipulation::FrameEditorLinkServices,
                                public Manipulation::SelectionHudServices,
                                public Manipulation::SelectionVisuals
{
public:
    // The second editor, as InstallAll installs it.
    struct SecondEditor final : public Manipulation::FrameEditorServices
    {
        RecordingServices* owner = nullptr;
        void add_FrameChanged(Manipulation::PartDragController* controller) override;
        void remove_FrameChanged(Manipulation::PartDragController* controller) override;
        void SetFeedbackAlpha(VeltoEngine::GameObject* editorObject, char16_t code, float alpha) override;
        void SetCurrentFrameEdited(VeltoEngine::GameObject* editorObject) override;
        void SetPartMoved(VeltoEngine::GameObject* editorObject) override;
        bool IsUndoInProgress(VeltoEngine::GameObject* editorObject) override;
        void ClearUndoInProgress(VeltoEngine::GameObject* editorObject) override;
        bool IsPlaybackBusy(VeltoEngine::GameObject* editorObject) override;
    };

    RecordingServices();
    // Installs and uninstalls through the guards below, which put the
    // previous answers back when the double goes.
    void InstallAll();
    void UninstallAll();
    Seam<Manipulation::FrameEditorLinkServices>::ScopedOverride frameEditorLinkSeam;
    Seam<Manipulation::SelectionHudServices>::ScopedOverride selectionHudSeam;
    Seam<Manipulation::SelectionVisuals>::ScopedOverride selectionVisualsSeam;

    // Editor A.
    void add_FrameChanged(Manipulation::PartDragController* controller) override;
    void remove_FrameChanged(Manipulation::PartDragController* controller) override;
    void SetFeedbackAlpha(VeltoEngine::GameObject* editorObject, char16_t code, float alpha) override;
    void SetCurrentFrameEdited(VeltoEngine::GameObject* editorObject) override;
    void SetPartMoved(VeltoEngine::GameObject* editorObject) override;
    bool IsUndoInProgress(VeltoEngine::GameObject* editorObject) override;
    void ClearUndoInProgress(VeltoEngine::GameObject* editorObject) override;
    bool IsPlaybackBusy(VeltoEngine::GameObject* editorObject) override;

    void NotifyPartEdited(VeltoEngine::Component* controller) override;
    void NotifyPartEditing(VeltoEngine::Component* controller) override;
    managed::Ref<VeltoEngine::Behaviour> FindSelectionHud(VeltoEngine::GameObject* displayObject) override;
    void ShowSelection(VeltoEngine::Behaviour* selectionHud, bool moving, int32_t partId) override;
    managed::Ref<MaterialArray> GetMaterials(VeltoEngine::GameObject* rendererObject) override;
    void SetMaterials(VeltoEngine::GameObject* rendererObject, MaterialArray* materials) override;
    // Answers `boundsSize` when `hasBounds`; shown and hidden renderers are
    // written into `calls` as "renderer <object name> on/off".
    bool GetRendererBoundsSize(VeltoEngine::GameObject* rendererObject, VeltoEngine::Vector3& size) override;
    // Bounds of `boundsSize` about `boundsCenter` when `hasBounds`.
    bool GetRendererBounds(VeltoEngine::GameObject* rendererObject, VeltoEngine::Bounds& bounds) override;
    void SetRendererEnabled(VeltoEngine::GameObject* rendererObject, bool enabled) override;

    // Raises the editor's frame-changed event.
    void RaiseFrameChanged(Manipulation::FrameEditorId editor);
    int HandlerCount(Manipulation::FrameEditorId editor) const;
    // Pops the newest undo action of the view camera's undo history and
    // runs it, as the history does.
    void RunNewestUndo();
    int UndoCount() const { return history ? history->entries->GetCount() : 0; }
    // The calls since the last Take, then cleared.
    std::vector<std::string> Take();

    std::vector<std::string> calls;
    // Index 0 editor A, 1 editor B.
    managed::Ref<managed::Action<>> frameChanged[2];
    bool undoInProgress[2] = {false, false};
    bool playbackBusy[2] = {false, false};
    // The undo history on the view camera's object.
    managed::Ref<Manipulation::UndoHistory> history;
    // The renderer's materials (one renderer in every test).
    managed::Ref<MaterialArray> materials;
    bool hasBounds = false;
    VeltoEngine::Vector3 boundsSize{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 boundsCenter{0.0f, 0.0f, 0.0f};

private:
    void Editor(int index, const std::string& call);
    SecondEditor m_Second;
};

class PartDragTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a Transform at the world position; destroyed
    // after the test.
    GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr, const Vector3f& position = Vector3f::zero);
    managed::Ref<VeltoEngine::Transform> TransformShell(GameObject& gameObject);
    managed::Ref<VeltoEngine::GameObject> GameObjectShell(GameObject& gameObject);
    // A script component of the class on the game object, with its instance.
    MonoBehaviour& AddScript(GameObject& gameObject, const managed::Class* klass);
    template <class T> managed::Ref<T> AddScriptOf(GameObject& gameObject)
    {
        MonoBehaviour& behaviour = AddScript(gameObject, managed::ClassOf<T>::Get());
        return managed::Cast<T>(behaviour.GetInstance().Get());
    }
    // A camera on a new object at the position, with the tag, and the undo
    // history beside it.
    managed::Ref<VeltoEngine::Camera> MakeCamera(const Vector3f& position, int tag = 0);
    // The scene the members' set-up looks up: the view camera (camera tag)
    // at (0, 0, -8), the frame editor's object (editor tag), the selection
    // display's object, the feedback
    // graphic under its object name, and the drag behaviour's holder.
    void MakeMemberScene();
    // The figure rig on a new object with the tag: its curve of five points
    // and five driven segments at curve parameters 0, 0.25, ... 1. Answers
    // the curve.
    managed::Ref<Screens::ControlPointCurve> MakeFigureRig(int tagNumber);
    // Sends the engine's message by name to the object's behaviours.
    void SendPointerMessage(GameObject& gameObject, const char* message);

    // One frame on a virtual clock of 60 frames a second: time, Start,
    // Update (with the coroutines after it), LateUpdate.
    void Frame();

    // The doubles' inputs.
    static void SetFrameTime(float seconds);
    // Touch 0 is also the mouse position.
    static void SetTouches(int count, float x = 0.0f, float y = 0.0f);
    static void SetDragAxes(float horizontal, float vertical);
    static void SetSceneName(const char* name);
    static void SetAppMode(int mode);
    static void SetScreenHeight(int pixels);
    // A stored integer other than the app mode; the integer writes asked for
    // since the last take, as "key=value" (every other key is stored too),
    // with the scene loads asked for among them as "scene <name>".
    static void SetPreference(const char* key, int value);
    static std::vector<std::string> TakePreferenceWrites();
    // Whether the key went down this frame and whether it is held; mouse
    // button b is key 323 + b.
    static void SetKey(int key, bool wentDown, bool held);
    // The object the resources give for the highlight material's path (none
    // by default).
    static void SetHighlightResource(const managed::Ref<managed::Object>& resource);

    RecordingServices m_Services;
    managed::Ref<VeltoEngine::Camera> m_ViewCamera;
    GameObject* m_EditorObject = nullptr;
    GameObject* m_SelectionDisplay = nullptr;
    GameObject* m_DragHolder = nullptr;
    managed::Ref<DragIndicator> m_Indicator;
    managed::Ref<RecordingGraphic> m_Graphic;
    DelayedCallManager* m_Calls = nullptr;
    TimeManager* m_Time = nullptr;
    TagManager* m_Tags = nullptr;
    std::vector<InstanceID> m_Made;
};

// A controller dragged by the drag axes: the fingers stay at (10, 10) on the
// handle `m_Own` while the axes move.
class AxisDragTest : public PartDragTest
{
protected:
    void Press(int touches = 1);
    void Move(float h, float v, int touches = 1);
    void Release();
    // The selection display's calls for the handle pressed and moving.
    std::string Pressed();
    std::string Moving();
    // The same rotation, either sign of the quaternion.
    static void ExpectSameRotation(VeltoEngine::Quaternion actual, VeltoEngine::Quaternion expected);

    GameObject* m_Own = nullptr;
};

// A controller dragged by the finger's world motion: pressed at (64, 64) on
// the handle `m_Own`, moved by world units of 64 pixels from there.
class PointerDragTest : public PartDragTest
{
protected:
    void Press(int touches = 1);
    void MoveBy(float x, float y, int touches = 1);
    void Release();

    GameObject* m_Own = nullptr;
};
} // namespace partdragtest
