#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/HumanPose.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/Animation/Humanoid/MotionDelta.h"

namespace gestalo
{
struct AvatarConstant;
struct HumanPoseMask;
} // namespace gestalo
struct ClipSetBindings;
class Transform;

// The records that flow between animation playables in the two evaluation
// passes: the constant (read-only, one per evaluation), the input handed down
// (copied by a playable that alters it for its inputs) and the output that
// names the state to write. The evaluating animator builds the constant and
// the top input and output; each playable writes only the state it is given.

// Where one skeleton node's position, rotation and scale sit among the
// layout's positions, rotations and scales; -1 for a channel it lacks.
struct AnimationSkeletonChannels
{
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};

// Read-only for the whole evaluation.
struct AnimationEvalConstant
{
    const gestalo::ValueArrayConstant* valueLayout = nullptr;
    // The scene's values at bind time, in the layout.
    const gestalo::ValueArray* defaultValues = nullptr;
    // The clip set the playables bind their clips to.
    const ClipSetBindings* bindings = nullptr;
    const gestalo::AvatarConstant* avatar = nullptr;
    // Per node of the avatar skeleton (count 0: none known).
    const AnimationSkeletonChannels* skeletonChannels = nullptr;
    uint32_t skeletonChannelCount = 0;
    int32_t gravityWeightIndex = -1;
    int32_t clipSetMode = -1;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
    bool hasRootBindings = false;
    bool isHuman = false;
    bool noSecondPose = false;
    // Clip playables sample only the curves some clip animates (the set's
    // curve count per clip) instead of every curve of the clip.
    bool sampleAnimatedCurvesOnly = false;
};

struct AnimationEvalInput
{
    bool floatValues = false;
    // Which values this pass may write.
    const gestalo::ValueArrayMask* valueMask = nullptr;
    // The animator's avatar input record; carries the delta time.
    const void* avatarInput = nullptr;
    bool additive = false;
    const gestalo::HumanPoseMask* humanPoseMask = nullptr;
    bool motionRequested = false;
    bool writeRoot = false;
    // Used in place of the constant's default values when set.
    const gestalo::ValueArray* defaultValuesOverride = nullptr;
    // What unanimated channels keep.
    const gestalo::ValueArray* keptValues = nullptr;
    Transform* transformAccess = nullptr;
};

// The results of one playable (or of one blend of playables).
struct AnimationEvalState
{
    gestalo::ValueArray* values = nullptr;
    gestalo::ValueArrayMask* valueMask = nullptr;
    gestalo::MotionDeltaRecord* motion = nullptr;
    bool motionPresent = false;
    gestalo::HumanPose* humanPose = nullptr;
    gestalo::HumanPose* secondHumanPose = nullptr;
    bool poseFlag = false;
};

struct AnimationEvalOutput
{
    AnimationEvalState* state = nullptr;
    bool footIK = false;
    // Asks the animator for an IK pass on layer 0.
    bool ikPass = false;
};

// A state for the layout: values and mask sized by it, a reset motion record,
// and, for humanoid layouts, a cleared human pose (16-byte aligned) and a
// second one unless noSecondPose. Never null with an allocator that never
// answers null.
AnimationEvalState* CreateAnimationEvalState(const gestalo::ValueArrayConstant* layout, bool isHuman, bool noSecondPose,
                                             gestalo::memory::RuntimeBaseAllocator& allocator);
// Frees the values, the mask, the motion record, both poses and the state, in
// that order. Null does nothing.
void DestroyAnimationEvalState(AnimationEvalState* state, gestalo::memory::RuntimeBaseAllocator& allocator);
// Values and mask (counts clipped to the smaller side), motion, poses present
// on both sides and the flags.
void CopyAnimationEvalState(const AnimationEvalState& source, AnimationEvalState& destination);
void ResetAnimationEvalStateMotion(AnimationEvalState& state);
// The input's human pose mask; every humanoid part without one.
const gestalo::HumanPoseMask& HumanPoseMaskOf(const AnimationEvalInput& input);
void ClearAnimationEvalStatePoses(AnimationEvalState& state);
