#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

// Small scripts that cast physics rays of their own, and the tint switch.
// None records undo entries or edits frames; their diagnostics go to the
// engine log. Main thread only.
namespace Manipulation
{
// Sets its object's material white or red.
class TintSwitch final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TintSwitch, VeltoEngine::MonoBehaviour)

public:
    TintSwitch() = default;
    void SetWhite();
    void SetRed();
    void Update() {}
};

// Casts the main camera's ray through touch 0 when the primary mouse button
// goes down: the figure-rig tag sets `state` 4, the second probe tag 0.
class TapTagProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TapTagProbe, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kPrimaryMouseKey = 323;

    TapTagProbe() = default;
    void Update();
    void Probe();
    void LogState();

    int32_t state = 0;
    VeltoEngine::Ray probeRay;
    VeltoEngine::RaycastHit probeHit{};
};

// Casts a ray 100 units to the world's left from its object and logs the
// hit collider's name and distance, or the miss.
class SideRayProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SideRayProbe, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kReach = 100.0f;

    SideRayProbe() = default;
    void Start();
    void Probe();

    managed::Ref<VeltoEngine::Transform> ownTransform;
};

// The component whose first bool a pick on the switch name sets.
class PickSwitchTarget final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PickSwitchTarget, VeltoEngine::MonoBehaviour)

public:
    PickSwitchTarget() = default;

    bool switched = false;
};

// Picks the object named like the collider the main camera's ray through
// touch 0 hits (up to 100 units) when mouse button 0 goes down; a miss picks
// the no-hit object.
class PickByColliderName final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PickByColliderName, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kReach = 100.0f;

    PickByColliderName() = default;
    void Start();
    void Update();
    // The pick along the ray.
    void PickAlong(VeltoEngine::Ray ray);

    managed::Ref<VeltoEngine::GameObject> switchObject;
    managed::Ref<VeltoEngine::GameObject> selected;
};

// Logs frame timing: a repeating call every millisecond, a labelled interval
// on each press and an endless loop that waits a tenth of a millisecond.
class FrameTimingProbe final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FrameTimingProbe, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kRepeatRate = 0.001f;
    static constexpr float kLoopWait = 0.0001f;

    FrameTimingProbe() = default;
    void Start();
    void LogInterval();
    void LogIntervalLabelled();
    // The engine starts it with the component; its enumerator cannot be reset.
    managed::Ref<managed::IEnumerator> TimingLoop();

    float stampA = 0.0f;
    float stampB = 0.0f;
    float stampC = 0.0f;
};
} // namespace Manipulation
