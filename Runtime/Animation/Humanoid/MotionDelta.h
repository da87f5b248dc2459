#pragma once

#include "Runtime/Animation/Data/BlobVector.h"
#include "Runtime/Animation/Data/Xform.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"

// The root motion of one evaluation: how far the character moved and turned
// over the interval, the feet's goals and deltas, and the body transform.
// Clip playables fill one, mixers accumulate weighted ones and finalise them,
// layers interpolate them. Pure functions on caller-owned records.
//
// Three groups of fields follow the mask (a HumanPoseMask): bit 0 the root
// group (delta position and rotation, gravity weight, body transform), bit 56
// the left foot, bit 57 the right foot. Without useMask only the root group
// takes part.
namespace gestalo
{
struct MotionDeltaRecord
{
    float deltaTime = 0.0f;
    float3 deltaPosition{0.0f, 0.0f, 0.0f};
    float4 deltaRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float gravityWeight = 0.0f;
    xform leftFootX;
    xform rightFootX;
    xform leftFootDeltaX;
    xform rightFootDeltaX;
    float horizontalWeight = 0.0f;
    float leftFootSpeed = 0.0f;
    float leftFootAngularSpeed = 0.0f;
    float rightFootSpeed = 0.0f;
    float rightFootAngularSpeed = 0.0f;
    xform bodyX;
};

constexpr uint32_t kMotionLeftFootBit = 56;
constexpr uint32_t kMotionRightFootBit = 57;

void ResetMotionDelta(MotionDeltaRecord& record);
// Keeps the gravity and horizontal weights.
void ResetMotionDeltaKeepWeights(MotionDeltaRecord& record);
// An accumulator for AddMotionDeltaWeighted: rotations all zero (not the
// identity); with feet, their transforms and the speeds too. The delta time
// stays.
void ClearMotionDeltaForBlend(MotionDeltaRecord& record, bool withFeet);
// The selected groups (and, with a mask, the horizontal weight); never the
// delta time.
void CopyMotionDelta(MotionDeltaRecord& destination, const MotionDeltaRecord& source, bool useMask, const HumanPoseMask& mask);
// accumulator += weight × source per selected group; a rotation on the far
// side of the accumulated one is negated first; speeds take the larger.
void AddMotionDeltaWeighted(MotionDeltaRecord& accumulator, const MotionDeltaRecord& source, bool useMask, const HumanPoseMask& mask,
                            float weight);
// Fills the missing weight of every selected rotation with the identity and
// normalises it (an all-zero sum becomes the identity); divides the weights
// by a positive weight sum. Positions and speeds stay.
void FinalizeMotionDeltaBlend(MotionDeltaRecord& accumulator, bool useMask, const HumanPoseMask& mask, float weightSum);
// From destination towards source by t; t at or above 1, or NaN, copies.
void LerpMotionDelta(MotionDeltaRecord& destination, const MotionDeltaRecord& source, bool useMask, const HumanPoseMask& mask, float t);

inline float3 GetMotionDeltaPosition(const MotionDeltaRecord& record)
{
    return record.deltaPosition;
}
inline float4 GetMotionDeltaRotation(const MotionDeltaRecord& record)
{
    return record.deltaRotation;
}
xform GetMotionDeltaX(const MotionDeltaRecord& record);
inline void SetMotionDeltaPosition(MotionDeltaRecord& record, const float3& position)
{
    record.deltaPosition = position;
}
void SetMotionDeltaX(MotionDeltaRecord& record, const xform& x);
// Zero when the delta time is 0.
float3 GetMotionDeltaVelocity(const MotionDeltaRecord& record);
float3 GetMotionDeltaAngularVelocity(const MotionDeltaRecord& record);
// The angular speed of a foot's delta rotation over the delta time.
float FootAngularSpeed(const float4& q, float deltaTime);
} // namespace gestalo
