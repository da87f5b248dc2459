#pragma once

#include <cstdint>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// Two demo components: a fade that freezes chosen effectors where their
// bones are and eases their weights out along a curve, and a weight driven
// by the animator's current state. A missing reference (or an effector kind
// outside 0..8) is the null-reference failure in the entry that meets it.
// Main thread only.
namespace Posing
{
// One effector of the fade, by kind, with its share of the weight.
class FadeItem final : public managed::Object
{
    MANAGED_CLASS(FadeItem, managed::Object)

public:
    FadeItem() = default;

    // The effector's position and rotation become its bone's.
    void PinToBone(FullBodySolver* solver);
    // Both of the effector's weights become weight x factor.
    void SetWeights(FullBodySolver* solver, float factor);

    int32_t effectorKind = 0;
    float weight = 1.0f;
};

class EffectorPoseFade final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(EffectorPoseFade, VeltoEngine::MonoBehaviour)

public:
    using FadeItemArray = managed::Array<managed::Ref<FadeItem>>;

    // Starts with no items.
    EffectorPoseFade();

    // Starts a fade unless one runs (fadeValue above 0); a scene event or a
    // button calls it.
    void Begin();
    // The fade, one step a frame: pins the items, then lowers fadeValue by
    // the frame time x fadeSpeed and writes the curve's weights until it is
    // 0 or less, and ends one frame later.
    managed::Ref<managed::IEnumerator> Run();

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    managed::Ref<FadeItemArray> fadeItems;
    float weight = 1.0f;
    managed::Ref<VeltoEngine::AnimationCurve> fadeCurve;
    float fadeSpeed = 1.0f;
    float fadeValue = 0.0f;

private:
    FullBodySolver* Solver();
};

// Every frame writes the weight curve at the fraction of the animator's
// current state on layer 0 (whole loops dropped) into the weight target's
// public float field "weight"; ResetBody puts a rigid body back near where
// it started.
class AnimatedWeightDemo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AnimatedWeightDemo, VeltoEngine::MonoBehaviour)

public:
    AnimatedWeightDemo() = default;

    // The engine-run entries ("Start", "Update").
    void StartEntry();
    void FrameEntry();
    // Moves resetBody's rigid body to its start position plus a random
    // point within resetRadius, unturned and at rest; a scene event or a
    // button calls it.
    void ResetBody();

    managed::Ref<VeltoEngine::Behaviour> animator;
    // Any component with a public float field "weight"; one without it is
    // the null-reference failure.
    managed::Ref<VeltoEngine::Component> weightTarget;
    managed::Ref<VeltoEngine::Transform> resetBody;
    float resetRadius = 0.1f;
    managed::Ref<VeltoEngine::AnimationCurve> weightCurve;
    VeltoEngine::Vector3 resetStartPosition{0.0f, 0.0f, 0.0f};
    // The normalized time of the state last read (run-time only).
    float stateNormalizedTime = 0.0f;

private:
    void Start() { StartEntry(); }
    void Update() { FrameEntry(); }
};
} // namespace Posing
