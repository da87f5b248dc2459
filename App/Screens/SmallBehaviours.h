#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// Small components the scenes attach to objects: props the user turns or
// lifts, orientation helpers, the hint shown until the first touch, the
// guard that keeps one persistent object, two diagnostic helpers. Presses,
// drags and releases are the cursor messages of the object's collider
// ("OnCursorPress", "OnCursorDrag", "OnCursorRelease").
namespace Screens
{
// A press sets the frame-strip swipe flag of the second editor (the orbit
// cameras stand still); a drag turns the object about the world up axis.
class SwipeSpinner final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SwipeSpinner, VeltoEngine::MonoBehaviour)

public:
    SwipeSpinner() = default;

    void Start();
    void Press();
    void Drag();

    managed::Ref<VeltoEngine::GameObject> editorObject;
};

// A drag lifts an object in small steps while the model keeps the pose it
// had at the press; the lift stays above 0 and below 0.4.
class LiftProp final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(LiftProp, VeltoEngine::MonoBehaviour)

public:
    LiftProp() = default;

    void Start() { ResetLift(); }
    void ResetLift() { lift = 0.0f; }
    void Press();
    void Drag();
    // The drag's step for a vertical pointer axis: axis x 0.21 within
    // +-0.05. Taken only while 0 < lift + 2 x step < 0.4; true when taken.
    static float StepFor(float verticalAxis);
    bool TakeStep(float step);

    VeltoEngine::Vector3 storedPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion storedRotation{0.0f, 0.0f, 0.0f, 1.0f};
    managed::Ref<VeltoEngine::GameObject> model;
    managed::Ref<VeltoEngine::GameObject> aimObject;
    managed::Ref<VeltoEngine::GameObject> liftedObject;
    float lift = 0.0f;
};

// A one-finger drag turns the model about the world up axis, tinted and with
// the hint behaviour on while it is held; the yaw follower takes its yaw.
class SpinProp final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SpinProp, VeltoEngine::MonoBehaviour)

public:
    SpinProp() = default;

    void Start();
    void Press();
    void Drag();
    void Release();

    managed::Ref<VeltoEngine::GameObject> yawFollower;
    managed::Ref<VeltoEngine::Material> highlightMaterial;
    managed::Ref<VeltoEngine::Material> normalMaterial;
    managed::Ref<VeltoEngine::GameObject> model;
    managed::Ref<VeltoEngine::GameObject> hintObject;
    bool active = false;
    managed::Ref<VeltoEngine::GameObject> editorObject;

private:
    void SetHintEnabled(bool enabled);
};

// Faces the target every frame, the world forward axis as up.
class LookAtTarget final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(LookAtTarget, VeltoEngine::MonoBehaviour)

public:
    LookAtTarget() = default;

    void Update();

    managed::Ref<VeltoEngine::Transform> target;
};

// The label DataPathLabel draws in the GUI pass. The immediate-mode GUI's
// answer (GUI.Label with the current skin) is installed by
// InstallImmediateGUIAnswers; the null default draws nothing.
class DataPathLabelGUI
{
public:
    virtual ~DataPathLabelGUI() = default;
    virtual void Label(VeltoEngine::Rect, managed::String*) {}
};
VELTO_SEAM(DataPathLabelGUI, GetDataPathLabelGUI, "")

// Shows the app's persistent data folder in the top-left corner.
class DataPathLabel final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(DataPathLabel, VeltoEngine::MonoBehaviour)

public:
    DataPathLabel() = default;

    void OnGUI();
};

// 0.1 s after start-up it takes its world rotation and its offset from the
// parent; from then on it keeps both whatever the parent turns.
class PoseKeeper final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PoseKeeper, VeltoEngine::MonoBehaviour)

public:
    PoseKeeper() = default;

    void Start();
    void Capture();
    void Update();

    VeltoEngine::Quaternion storedRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 storedOffset{0.0f, 0.0f, 0.0f};
    bool captured = false;
};

// Takes back every change of the parent's local angles from its own, in the
// same frame.
class CounterRotator final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CounterRotator, VeltoEngine::MonoBehaviour)

public:
    CounterRotator() = default;

    void Start();
    void Update();

    VeltoEngine::Vector3 previousParentAngles{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 currentParentAngles{0.0f, 0.0f, 0.0f};
};

// Moves a hint object out and back, one of four ways, until the first press;
// no hint starts while the second editor plays.
class IdleHint final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(IdleHint, VeltoEngine::MonoBehaviour)

public:
    IdleHint() = default;

    void Start();
    void Update();
    // The hint of variant 0 to 3.
    managed::Ref<managed::IEnumerator> HintRoutine(int32_t variant);

    bool hintAllowed = false;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    bool interacted = false;
    managed::Ref<VeltoEngine::GameObject> hintObject;
};

// The first object that wakes survives scene loads; a later copy destroys
// itself.
class PersistentGuard final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PersistentGuard, VeltoEngine::MonoBehaviour)

public:
    PersistentGuard() = default;

    void Awake();
    // The class-wide flag: false at program start.
    static bool& InstanceExists();
};

// Logs a line when the pointer enters its collider.
class MessageLogger final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MessageLogger, VeltoEngine::MonoBehaviour)

public:
    MessageLogger() = default;

    void Entered();
    void Hovered() {}
    void Left() {}
};
} // namespace Screens
