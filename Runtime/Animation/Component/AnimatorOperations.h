#pragma once

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Animator;
class Transform;
struct AnimatorStateInfoRecord;

// The parameter operations scripts reach on an Animator. Ids are the CRC-32
// of the parameter's name; the answers are the controller playables'
// parameter status codes, OR-ed over every controller playable that drives
// the Animator for the setters; 64 (kAnimatorNoOutputs) for an Animator
// without outputs, 0 when none of its outputs reaches a controller.
namespace AnimatorOperations
{
enum : uint32_t
{
    kAnimatorNoOutputs = 64
};

// 0 for a null name (and for the empty one, the CRC-32 of no bytes).
int32_t StringToHash(const char* name);

uint32_t SetFloatID(Animator& animator, int32_t id, float value);
uint32_t SetBoolID(Animator& animator, int32_t id, bool value);
uint32_t SetTriggerID(Animator& animator, int32_t id);
uint32_t ResetTriggerID(Animator& animator, int32_t id);
// The value is 0 (false) unless the first controller playable has it.
uint32_t GetFloatID(Animator& animator, int32_t id, float& value);
uint32_t GetBoolID(Animator& animator, int32_t id, bool& value);

// Forwarded to every controller playable, only for an active Animator with
// a controller and its own controller playable.
void CrossFade(Animator& animator, int32_t stateHash, float normalizedTransitionDuration, int32_t layer, float normalizedTimeOffset,
               float normalizedTransitionTime);
// Asks the first controller playable; the record is left as it is without one.
void GetAnimatorStateInfo(Animator& animator, int32_t layer, int32_t slot, AnimatorStateInfoRecord& info);

// "m_Avatar" resolves to a human avatar.
bool IsHuman(const Animator& animator);
// Some output targets the Animator.
bool HasBoundPlayables(const Animator& animator);
// Only while "OnAnimatorIK" and "OnStateIK" run.
bool IsInIKPass(const Animator& animator);

// The transform of internal human bone 0..54 (HumanBoneOrder.h), binding
// the avatar first when it is not bound: the bound skeleton slot of its
// avatar node with a transform hierarchy, else the first exposed transform
// of that node. Null for a generic or missing avatar and an absent bone.
Transform* GetBoneTransform(Animator& animator, int32_t humanBone);

// The IK goals (0..3) and the look-at target, stored in the Animator's
// AnimatorIKGoals for its IK pass. They change nothing unless the avatar is
// bound and human, and ignore other goal numbers; nothing is clamped. A
// non-finite position or rotation is ignored (the previous one stays), a
// non-finite weight is stored as 0. The rotation is stored times the
// conjugate of the goal's axes offset, normalised (identity at a squared
// length of at most 1e-30). The look-at weight multiplies the body, head and
// eyes weights, not the clamp weight.
void SetGoalPosition(Animator& animator, int32_t goal, const Vector3f& position);
void SetGoalRotation(Animator& animator, int32_t goal, const Quaternionf& rotation);
void SetGoalWeightPosition(Animator& animator, int32_t goal, float weight);
void SetGoalWeightRotation(Animator& animator, int32_t goal, float weight);
void SetLookAtPosition(Animator& animator, const Vector3f& position);
void SetLookAtWeight(Animator& animator, float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);
} // namespace AnimatorOperations
