#pragma once

#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/Grounding/GrounderBase.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
using QuaternionArray = managed::Array<VeltoEngine::Quaternion>;

// "Grounder Biped": grounds a figure posed by "Biped IK". The grounding runs
// before the biped's spine solves (so before any limb), the feet are tilted
// after the right foot, the last leg, has solved; a spine of one bone or
// none is never solved, so such a figure is never grounded.
class BipedGrounder final : public GrounderBase
{
    MANAGED_CLASS(BipedGrounder, GrounderBase)

public:
    BipedGrounder();

    bool CanInitialize() override;
    void Initialize() override;
    void GroundBeforeSolve() override;
    void RotateFeetAfterSolve() override;
    void ReleaseFeet() override;
    // The foot's animated rotation kept, the limb's goal set to the leg's
    // foot target by the weight.
    void ApplyFootTarget(LimbSolver* limbSolver, int32_t index);

    managed::Ref<BipedIkComponent> bipedIk;
    float spineBendAmount = 7.0f;
    float spineBendSpeed = 3.0f;
    managed::Ref<TransformArray> feet;
    managed::Ref<QuaternionArray> animatedFootRotations;
    VeltoEngine::Vector3 animatedPelvisPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 solvedPelvisPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 spineBendOffset{0.0f, 0.0f, 0.0f};
    float lastWeight = 0.0f;
    // The game time of the last spine bend; the spine keeps its bend until
    // the next frame restores it, so a re-solve in the same frame does not
    // bend it again.
    float spineBendTime = -1.0f;

private:
    BipedBoneSet& Bones();
    BipedIkSolverSet& Solvers();

    void Update();
    void OnDisable();
    void OnDestroy();
};
} // namespace Posing
