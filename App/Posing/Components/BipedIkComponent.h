#pragma once

#include <cstdint>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Components/IkComponentRoot.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// What one goal of the component held when its last solve ended: the
// target (and the rotation target where the goal has one) and the pose of
// the bone that reaches for it.
struct IkGoalNote
{
    MANAGED_STRUCT(IkGoalNote)

    VeltoEngine::Vector3 target{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion rotationTarget{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 endPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion endRotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool noted = false;
};

// "Biped IK": the IK component of a posable figure. It binds its solver set
// to the figure's bone set once and solves the whole figure in one fixed
// order: the pelvis record, the spine, the aim, the look-at, then the feet
// and hands. The app disables it and calls UpdateSolver after each change
// of a bone or a goal, so the figure is re-solved at once.
//
// Goals are 0 left foot, 1 right foot, 2 left hand, 3 right hand. Every
// operation taking a goal but GetLimbSolver raises the null-reference
// failure for any other value.
class BipedIkComponent final : public IkComponentRoot
{
    MANAGED_CLASS(BipedIkComponent, IkComponentRoot)

public:
    BipedIkComponent();

    // Null outside 0..3.
    managed::Ref<LimbSolver> GetLimbSolver(int32_t goal);
    float GetLimbPositionWeight(int32_t goal);
    // Clamped to 0..1, NaN counting as 0, like every weight below.
    void SetLimbPositionWeight(int32_t goal, float weight);
    float GetLimbRotationWeight(int32_t goal);
    void SetLimbWeightClamped(int32_t goal, float weight);
    VeltoEngine::Vector3 GetLimbTargetPosition(int32_t goal);
    void SetLimbTargetPosition(int32_t goal, float x, float y, float z);
    VeltoEngine::Quaternion GetLimbTargetRotation(int32_t goal);
    void SetLimbTargetRotation(int32_t goal, float x, float y, float z, float w);
    // The look-at's target weight, then its body, head and eye weights and
    // its three clamps.
    void SetLookAtParameters(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight, float clampWeightHead,
                             float clampWeightEyes);
    void SetLookAtPosition(float x, float y, float z);
    void SetSpineTargetPosition(float x, float y, float z);
    void SetSpineWeight(float weight);
    void InitializeNow();
    // The settings a new figure starts from; nothing calls it by itself.
    void SetToDefaults();
    // A warning with the component's transform, shown only in play.
    void LogWarning(managed::String* message);

    managed::Ref<BipedBoneSet> bones;
    managed::Ref<BipedIkSolverSet> solvers;
    // The posing scenes' rule: a goal that no caller moved since the last
    // solve goes back onto its end bone as the pose holds it, so that a bone
    // turned by hand (or a stored frame put back) stays as it was left and a
    // goal its limb could not reach is let go, while a goal a caller moved
    // is reached for. A solve then runs only the solvers that have something
    // to reach: a limb whose goal was moved, and every limb (their goals
    // pinning the hands and feet) when the pelvis record's or the spine's
    // goal was. Off, every goal stays where its caller left it, however the
    // bones moved since, and every solver runs.
    bool goalsFollowPose = false;

    // The goals the rule carries, in the order of goalNotes: the four limbs,
    // the spine, the pelvis record.
    static constexpr int32_t kCarriedGoalCount = 6;

protected:
    // A bone set with a set-up error binds nothing; otherwise every solver
    // is bound and set up on the component's transform, and the pelvis
    // record captures the pelvis.
    void OnSetUpSolver() override;
    void OnSolve() override;
    // The look-at's and the limbs' bones, each solver only once set up.
    void OnRestoreBones() override;

private:
    // Before a solve: every goal whose target still holds what the last
    // solve left is put on its end bone's place and turn. Answers
    // which goals a caller moved instead (bit i for goal i of goalNotes);
    // without the rule, all.
    uint32_t CarryGoalsWithPose();
    // After a solve (and the set-up): the targets and their end bones'
    // poses, for the next carry.
    void NoteGoals();

    managed::Ref<managed::Array<IkGoalNote>> goalNotes;

    // The goal's solver; the null-reference failure when there is none.
    managed::Ref<LimbSolver> CheckedLimbSolver(int32_t goal);
    BipedIkSolverSet& CheckedSolvers();

    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
