#pragma once

#include <cstdint>

class Animator;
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
} // namespace AnimatorOperations
