#pragma once

#include <cstdint>

class AnimationClip;

// What a state query answers and every event range carries: the driving
// state's name, path and full path hashes, normalized time, length, speed,
// speed multiplier, tag hash and loop flag (0 or 1).
struct AnimatorStateInfoRecord
{
    uint32_t nameHash = 0;
    uint32_t pathHash = 0;
    uint32_t fullPathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 0.0f;
    float speedMultiplier = 0.0f;
    uint32_t tagHash = 0;
    int32_t loop = 0;
};
static_assert(sizeof(AnimatorStateInfoRecord) == 36, "nine 32-bit values");

// The part of one clip crossed since the last frame, in clip seconds: the
// clip fires the events between start and end at the weight.
struct AnimationClipEventRange
{
    AnimationClip* clip = nullptr;
    float endTime = 0.0f;
    float startTime = 0.0f;
    AnimatorStateInfoRecord stateInfo;
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
    float effectiveSpeed = 0.0f;
    bool loopEnd = false;
};
