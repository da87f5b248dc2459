#pragma once

#include <cstdint>

#include "App/Posing/Grounding/GrounderBase.h"
#include "App/Posing/Grounding/LimbIkGrounder.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// One foot of a quadruped: the leg's IK solver, the foot bone, its world
// rotation of the animation and the grounding leg that grounds it.
struct QuadrupedFoot
{
    MANAGED_STRUCT(QuadrupedFoot)

    // The rotation is the foot's current one; the leg is bound later.
    static QuadrupedFoot Make(IkSolverBase* legSolver, VeltoEngine::Transform* footTransform);

    managed::Ref<IkSolverBase> solver;
    managed::Ref<VeltoEngine::Transform> transform;
    VeltoEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
    managed::Ref<GroundingLeg> leg;
};

using QuadrupedFootArray = managed::Array<QuadrupedFoot>;

// "Grounder Quadruped": grounds a four-legged figure with two grounding
// solvers, the hind legs' rooted at the grounder's transform and the
// forelegs' at a transform it creates under the fore feet. It bends the
// spine at the pelvis toward the two ground heights (the forelegs can only
// lower the front), pitches the character root to the slope and keeps part
// of the head's world rotation.
class QuadrupedGrounder final : public GrounderBase
{
    MANAGED_CLASS(QuadrupedGrounder, GrounderBase)

public:
    QuadrupedGrounder();

    bool CanInitialize() override;
    void Initialize() override;
    void GroundBeforeSolve() override;
    void RotateFeetAfterSolve() override;
    void ReleaseFeet() override;

    // The late update: the settings kept in range, then the body pitch.
    void ClampSettings();
    void PitchBody();
    managed::Ref<TransformArray> CreateFeet(IkSolverComponentArray* components, QuadrupedFootArray* footRecords, int32_t start);
    void PlaceForefeetRoot();
    void ApplyFootTarget(QuadrupedFoot foot, float reach);
    void UnhookLegs(IkSolverComponentArray* components);
    bool CheckLegs(IkSolverComponentArray* components);

    managed::Ref<GroundingSolver> forelegSolver;
    float bodyPitchWeight = 0.5f;
    float bodyPitchMin = -25.0f;
    float bodyPitchMax = 45.0f;
    float bodyPitchSpeed = 5.0f;
    float hindFootReach = 0.5f;
    float foreFootReach = 0.5f;
    float headRotationKeep = 0.5f;
    managed::Ref<VeltoEngine::Transform> characterRoot;
    managed::Ref<VeltoEngine::Transform> pelvis;
    managed::Ref<VeltoEngine::Transform> frontSpineBone;
    managed::Ref<VeltoEngine::Transform> head;
    managed::Ref<IkSolverComponentArray> hindLegComponents;
    managed::Ref<IkSolverComponentArray> foreLegComponents;
    managed::Ref<QuadrupedFootArray> feet;
    VeltoEngine::Vector3 animatedPelvisPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion animatedPelvisRotation{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion animatedHeadLocalRotation{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 solvedPelvisPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion solvedPelvisRotation{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion solvedHeadLocalRotation{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t solvedLegCount = 0;
    bool groundedThisFrame = false;
    float bodyPitch = 0.0f;
    managed::Ref<VeltoEngine::Transform> forefeetRoot;
    VeltoEngine::Quaternion animatedHeadRotation{0.0f, 0.0f, 0.0f, 0.0f};
    float lastWeight = 0.0f;

private:
    void Update();
    void LateUpdate() { ClampSettings(); }
    void OnDisable();
    void OnDestroy();
    // Both grounding solvers set up (in play, with valid set-ups).
    bool SolversAreSetUp();
};
} // namespace Posing
