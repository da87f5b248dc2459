#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Data/BlobVector.h"
#include "Runtime/Animation/Data/Xform.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;

// The records that connect an Animator's value memory to its hierarchy.
//
// Path hash: the CRC-32 of a transform's path below the walk's root, the
// names joined by "/" (the root itself hashes to 0).

// One transform met by the walk: its path hash, and the skeleton node (or
// the index in the avatar's name table) with that hash, -1 for none.
struct AnimatorWalkEntry
{
    uint32_t pathHash = 0;
    Transform* transform = nullptr;
    int32_t index = -1;
};

// A transform directly below the root that plays a skeleton node, for a
// figure whose hierarchy was optimised away.
struct AnimatorExposedTransform
{
    Transform* transform = nullptr;
    int32_t node = -1;
};

// The skeleton side: with a hierarchy one slot per skeleton node (null when
// unbound) and the default pose read from the bound transforms; without, the
// exposed transforms.
struct AnimatorSkeletonBindings
{
    dynamic_array<Transform*> slots{kMemAnimation};
    dynamic_array<gestalo::xform> defaultPose{kMemAnimation};
    dynamic_array<AnimatorExposedTransform> exposed{kMemAnimation};
};

// What a transform binding of the clip set animates.
enum AnimatorTransformBindingKind : uint32_t
{
    kAnimatorBindPosition = 1,
    kAnimatorBindRotation = 2,
    kAnimatorBindScale = 3,
    kAnimatorBindEuler = 4,
};

struct AnimatorTransformBinding
{
    uint32_t kind = 0;
    // Null when unbound or driven by the humanoid system.
    Transform* transform = nullptr;
    // The binding's channel among the value memory's positions, rotations
    // (Euler rotations included) or scales.
    int32_t channel = -1;
};

// One transform's written channels merged (-1 where the transform has no
// binding of that kind), so the write job stores each transform once.
struct AnimatorTransformWrite
{
    Transform* transform = nullptr;
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};

// The controller side, per Animator: one entry per transform binding that is
// written (all of them, or those before the constant ones that equal the
// scene), the channels that move the walk's root, one bound property per
// float, integer and object-reference binding (unbound when the path or the
// property is not found), and the scene's values at bind time for every
// channel.
struct AnimatorGenericBindings
{
    dynamic_array<AnimatorTransformBinding> transforms{kMemAnimation};
    // The bound transforms of `transforms`, each once, in the order of their
    // first binding; a later binding of the same kind wins, as it would when
    // written one binding after the other.
    dynamic_array<AnimatorTransformWrite> transformWrites{kMemAnimation};
    int32_t rootPosition = -1;
    int32_t rootRotation = -1;
    int32_t rootScale = -1;
    // No transform hierarchy: per exposed transform, whether it or an
    // ancestor node has animated scale.
    dynamic_array<uint8_t> exposedAnimatedScale{kMemAnimation};
    bool constantChannelsSkipped = false;
    dynamic_array<gestalo::float3> defaultPositions{kMemAnimation};
    dynamic_array<gestalo::float4> defaultRotations{kMemAnimation};
    dynamic_array<gestalo::float3> defaultScales{kMemAnimation};
    dynamic_array<BoundProperty> floats{kMemAnimation};
    dynamic_array<BoundProperty> ints{kMemAnimation};
    dynamic_array<BoundProperty> objectReferences{kMemAnimation};
    dynamic_array<float> defaultFloats{kMemAnimation};
    // The integers, then the object references (instance ids).
    dynamic_array<int32_t> defaultInts{kMemAnimation};
};
