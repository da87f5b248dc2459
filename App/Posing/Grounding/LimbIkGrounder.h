#pragma once

#include <cstdint>

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Grounding/BipedGrounder.h"
#include "App/Posing/Grounding/GrounderBase.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
using IkSolverComponentArray = managed::Array<managed::Ref<IkSolverComponent>>;

// Grounding of legs that each have a one-solver IK component of their own.
namespace grounder_legs
{
// Whether the component can drive a leg: false for a missing one, false
// with a warning for the kinds that are not one chain ending in the foot.
bool CanServeAsLeg(GrounderBase& grounder, IkSolverComponent* component);
// The foot of a leg: the transform of its solver's last point.
managed::Ref<VeltoEngine::Transform> FootOf(IkSolverComponent& component);
// The component's solver, or the null-reference failure.
IkSolverBase& SolverOf(IkSolverComponent& component);
} // namespace grounder_legs

// "Grounder IK": grounds any number of legs, each driven by its own IK
// component, the grounding solver rooted at the grounder's transform; it
// can tilt a character root toward the plane of the feet. Every leg solver
// calls the hooks: the first of a frame grounds, the last one's finish
// tilts the feet.
class LimbIkGrounder final : public GrounderBase
{
    MANAGED_CLASS(LimbIkGrounder, GrounderBase)

public:
    LimbIkGrounder();

    bool CanInitialize() override;
    void Initialize() override;
    void GroundBeforeSolve() override;
    void RotateFeetAfterSolve() override;
    void ReleaseFeet() override;
    void ApplyLegTarget(int32_t index);

    managed::Ref<IkSolverComponentArray> legComponents;
    managed::Ref<VeltoEngine::Transform> pelvis;
    managed::Ref<VeltoEngine::Transform> characterRoot;
    float rootTiltWeight = 0.0f;
    float rootTiltSpeed = 5.0f;
    float rootTiltLimit = 45.0f;
    managed::Ref<TransformArray> feet;
    managed::Ref<QuaternionArray> animatedFootRotations;
    VeltoEngine::Vector3 animatedPelvisPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 solvedPelvisPosition{0.0f, 0.0f, 0.0f};
    int32_t solvedLegCount = 0;
    bool groundedThisFrame = false;
    float lastWeight = 0.0f;

private:
    void Update();
    void OnDisable();
    void OnDestroy();
    void TiltRoot();
};
} // namespace Posing
