#pragma once

#include <cstdint>

#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

// Tool components that set a full-body solver's limb settings from outside
// or run several IK passes in a fixed order. Main thread only.
namespace Posing
{
// One limb's settings: its start effector's rotation weight, its end
// effector's relative position weight and its mapping's weight.
class LimbSettings final : public managed::Object
{
    MANAGED_CLASS(LimbSettings, managed::Object)

public:
    LimbSettings() = default;

    // A limb the solver lacks is the null-reference failure.
    void Apply(int32_t limb, FullBodySolver* solver);

    float startRotationWeight = 0.0f;
    float endRelativeWeight = 0.0f;
    float mappingWeight = 1.0f;
};

// Writes per-limb and body settings into a full-body solver: at the start
// (then stops, with disableAfterStart) and every frame.
class FullBodySettings final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FullBodySettings, VeltoEngine::MonoBehaviour)

public:
    FullBodySettings();

    // Nothing without the IK component.
    void ApplySettings();
    // The engine-run entries ("Start", "Update").
    void SetUpEntry();
    void FrameEntry();

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    bool disableAfterStart = false;
    managed::Ref<LimbSettings> limb1Settings;
    managed::Ref<LimbSettings> limb2Settings;
    managed::Ref<LimbSettings> limb3Settings;
    managed::Ref<LimbSettings> limb4Settings;
    float bodyChainWeight = 0.0f;
    bool carriesChildNodes = true;

private:
    void Start() { SetUpEntry(); }
    void Update() { FrameEntry(); }
};

// Every frame one limb chain of a full-body solver bends toward this
// object, by the weight.
class LimbBendGoal final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(LimbBendGoal, VeltoEngine::MonoBehaviour)

public:
    LimbBendGoal() = default;

    // The engine-run entry ("Update"); nothing without the IK component.
    void FrameEntry();
    // Logs what the component does.
    void LogAbout();

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    int32_t limb = 0;
    float weight = 0.0f;

private:
    void Update() { FrameEntry(); }
};

// While the animator of its object plays the reach state on layer 0, an
// effector reaches for the target by a curve over the state's progress,
// and an optional aim IK aims at the look target by a second curve over the
// first one's value. It takes both IK components over at the start and
// solves them after animation, also outside the state (weight 0).
class AnimatorCurveEffector final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AnimatorCurveEffector, VeltoEngine::MonoBehaviour)

public:
    AnimatorCurveEffector() = default;

    // 0 outside the state (also without an animator), else the weight
    // curve at the state's normalized time.
    float GetCurveWeight();
    // The engine-run entries ("Start", "LateUpdate").
    void SetUpEntry();
    void LateEntry();

    managed::Ref<VeltoEngine::Transform> target;
    managed::Ref<VeltoEngine::Transform> lookTarget;
    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    managed::Ref<AimIkComponent> aimIk;
    float weight = 0.0f;
    int32_t effectorKind = 0;
    managed::Ref<VeltoEngine::AnimationCurve> weightCurve;
    managed::Ref<VeltoEngine::AnimationCurve> aimWeightCurve;
    managed::Ref<VeltoEngine::Behaviour> animator;
    // The last state read (run-time only).
    bool stateIsNamed = false;
    float stateNormalizedTime = 0.0f;

private:
    void Start() { SetUpEntry(); }
    void LateUpdate() { LateEntry(); }
};

using IkSolverComponentArray = managed::Array<managed::Ref<IkSolverComponent>>;

// Takes its IK components over at the start and solves them in list order
// every frame, after animation.
class IkUpdateSequence final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(IkUpdateSequence, VeltoEngine::MonoBehaviour)

public:
    IkUpdateSequence() = default;

    // The engine-run entries ("Start", "LateUpdate"); a missing array or
    // element is the null-reference failure.
    void SetUpEntry();
    void LateEntry();

    managed::Ref<IkSolverComponentArray> components;

private:
    void Start() { SetUpEntry(); }
    void LateUpdate() { LateEntry(); }
};
} // namespace Posing
