#pragma once

#include <cstdint>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/Grounding/GrounderBase.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// A body effector of the full-body solver that carries the spine bend: the
// bend across up by the horizontal weight, a lift along the root's up of
// the bend's length by the vertical weight.
class SpineEffectorWeight final : public managed::Object
{
    MANAGED_CLASS(SpineEffectorWeight, managed::Object)

public:
    SpineEffectorWeight() = default;

    int32_t effectorKind = 0;
    float horizontalWeight = 1.0f;
    float verticalWeight = 0.0f;
};

using SpineEffectorWeightArray = managed::Array<managed::Ref<SpineEffectorWeight>>;

// "Grounder Full Body Biped": grounds a figure posed by "Full Body Biped
// IK" through the foot effectors' offsets; the leg mappings keep the tilted
// feet. Only the first solve of a frame is grounded: a re-solve in the same
// frame keeps what the first one did.
class FullBodyBipedGrounder final : public GrounderBase
{
    MANAGED_CLASS(FullBodyBipedGrounder, GrounderBase)

public:
    FullBodyBipedGrounder();

    bool CanInitialize() override;
    void Initialize() override;
    void GroundBeforeSolve() override;
    // The effector pulled to the leg's foot target and its bone tilted, both
    // by the weight.
    void ApplyLegToEffector(FullBodyEffector* effector, GroundingLeg* leg);

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    float spineBendAmount = 2.0f;
    float spineBendSpeed = 3.0f;
    managed::Ref<SpineEffectorWeightArray> spineEffectors;
    managed::Ref<TransformArray> feet;
    VeltoEngine::Vector3 spineBendOffset{0.0f, 0.0f, 0.0f};
    bool groundThisFrame = false;

private:
    FullBodySolver& Solver();

    void Update();
    void OnDestroy();
};
} // namespace Posing
