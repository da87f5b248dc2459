#pragma once

#include "App/Posing/Grounding/GroundingSolver.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
namespace delegate_tags
{
struct GrounderEventHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

// Raised around each grounding step of a grounder.
using GrounderEventHandler = managed::DelegateOf<delegate_tags::GrounderEventHandlerTag, void()>;

// The base of the components that put a figure's feet on the ground. A
// grounder owns a grounding solver and hooks itself into its figure's IK
// solvers: before they solve it runs one grounding step and hands the foot
// targets and the pelvis offset to the IK, after they solved it lays the
// feet on the slope. It never grounds on a timer of its own, only when the
// IK runs.
class GrounderBase : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(GrounderBase, VeltoEngine::MonoBehaviour)

public:
    float weight = 1.0f;
    managed::Ref<GroundingSolver> solver;
    managed::Ref<GrounderEventHandler> beforeGrounding;
    managed::Ref<GrounderEventHandler> afterGrounding;
    bool isInitialized = false;

    // Whether the figure's IK is ready to be grounded.
    virtual bool CanInitialize() = 0;
    // Hooks the grounder into the IK and sets the grounding solver up.
    virtual void Initialize() = 0;
    // Hooked before the IK solves: one grounding step, handed to the IK.
    virtual void GroundBeforeSolve() = 0;
    // Hooked after the IK solved: the feet tilted to the ground.
    virtual void RotateFeetAfterSolve() {}
    // Lets go of the feet: the IK's foot goals get weight 0.
    virtual void ReleaseFeet() {}

protected:
    GrounderBase();

    // The sum of every leg's bend contribution, in leg order.
    VeltoEngine::Vector3 ComputeSpineBendTarget();
    // Toward where the leg's foot is moved, the more the further it is moved
    // and the further ahead of the root it stands.
    VeltoEngine::Vector3 LegBendContribution(GroundingLeg* leg);
    // From the root to the foot across up: of unit length when the solver
    // follows a tilted root's up, else world-flat and of the foot's
    // horizontal distance.
    VeltoEngine::Vector3 LegHorizontalDirection(GroundingLeg* leg);
    // With the grounder's transform as context, shown only while playing.
    void Warn(managed::String* text);
    void WarnText(const char* text);

    // The foot's rotation of the animation turned by the leg's tilt, by the
    // weight.
    VeltoEngine::Quaternion TiltedRotation(GroundingLeg* leg, VeltoEngine::Quaternion animated);
    // The spine bend offset one smoothing step toward the weighted target;
    // the speed is kept at least 0.
    VeltoEngine::Vector3 SmoothSpineBend(VeltoEngine::Vector3 current, float amount, float& speed);
    // The start of a grounding step of a grounder that holds its feet: false
    // while disabled, and while the weight is 0 after a pass at weight 0
    // (the first such pass releases the feet and goes on); keeps the weight
    // in lastWeight.
    bool WeightAllowsGrounding(float& lastWeight);
    // On disable: the feet let go and the weight forgotten, so the IK does
    // not hold the feet at the last ground found.
    void LetGoOfFeet(float& lastWeight);
    // The grounding solver's leg, or the null-reference failure.
    GroundingLeg& Leg(int32_t index);
    // The grounding solver set up (in play, with a valid set-up): only then
    // do its legs carry targets to hand over.
    bool SolverIsSetUp();

    // The two hooks on one IK solver, and off it again.
    void HookSolver(IkSolverBase* ikSolver, bool before, bool after);
    void UnhookSolver(IkSolverBase* ikSolver, bool before, bool after);

    // The animated local position is taken again when something other than
    // the grounder moved the bone since the last grounding, else it is
    // written back so the grounding starts from the animation.
    static void HandOverPosition(VeltoEngine::Transform& bone, VeltoEngine::Vector3 solved, VeltoEngine::Vector3& animated);
    static void HandOverRotation(VeltoEngine::Transform& bone, VeltoEngine::Quaternion solved, VeltoEngine::Quaternion& animated);

    static void Raise(managed::Ref<GrounderEventHandler> handler);

    void OpenUserManual();
    void OpenScriptReference();
};

template <class R, class... A, class Builder> void delegate_tags::GrounderEventHandlerTag::Describe(Builder& d)
{
    d.Name("Posing", "GrounderEventHandler", "VeltoApp.dll");
}
} // namespace Posing
