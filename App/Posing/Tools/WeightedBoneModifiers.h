#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// Small objects that move or turn one bone by a weight on top of the
// animated pose; their owner applies each once per frame.
namespace Posing
{
// The bone and the weight every modifier shares. A weight of 0 or less, or
// NaN, switches the modifier off.
class WeightedBoneModifier : public managed::Object
{
    MANAGED_CLASS(WeightedBoneModifier, managed::Object)

public:
    // The bone is present.
    bool IsValid();

    managed::Ref<VeltoEngine::Transform> bone;
    float weight = 0.0f;

protected:
    WeightedBoneModifier() = default;
    explicit WeightedBoneModifier(VeltoEngine::Transform* modifiedBone) : bone(modifiedBone) {}

    // A weight above 0 and a present bone.
    bool IsActive();
};

// Pulls the bone's world position toward a world position by the weight
// (clamped to 0..1).
class BonePositionTarget final : public WeightedBoneModifier
{
    MANAGED_CLASS(BonePositionTarget, WeightedBoneModifier)

public:
    BonePositionTarget() = default;
    explicit BonePositionTarget(VeltoEngine::Transform* modifiedBone) : WeightedBoneModifier(modifiedBone) {}

    void Apply();

    VeltoEngine::Vector3 position{0.0f, 0.0f, 0.0f};
};

// Moves the bone by a world offset times the weight (not clamped) from its
// default local position, so the offset does not add up from frame to
// frame; a local position that something else wrote since the last
// application becomes the new default.
class BonePositionOffset final : public WeightedBoneModifier
{
    MANAGED_CLASS(BonePositionOffset, WeightedBoneModifier)

public:
    BonePositionOffset() = default;
    explicit BonePositionOffset(VeltoEngine::Transform* modifiedBone) : WeightedBoneModifier(modifiedBone) {}

    void Apply();

    VeltoEngine::Vector3 offset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 defaultLocalPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 lastLocalPosition{0.0f, 0.0f, 0.0f};
    bool initialized = false;

private:
    bool LocalPositionChanged();
};

// Turns the bone's world rotation toward a world rotation by the weight
// (clamped to 0..1).
class BoneRotationTarget final : public WeightedBoneModifier
{
    MANAGED_CLASS(BoneRotationTarget, WeightedBoneModifier)

public:
    BoneRotationTarget() = default;
    explicit BoneRotationTarget(VeltoEngine::Transform* modifiedBone) : WeightedBoneModifier(modifiedBone) {}

    void Apply();

    VeltoEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
};

// Turns the bone toward a world rotation by the weight from its default
// local rotation, which, as for BonePositionOffset, follows whatever else
// turned the bone since the last application.
class BoneRotationTargetLocal final : public WeightedBoneModifier
{
    MANAGED_CLASS(BoneRotationTargetLocal, WeightedBoneModifier)

public:
    BoneRotationTargetLocal() = default;
    explicit BoneRotationTargetLocal(VeltoEngine::Transform* modifiedBone) : WeightedBoneModifier(modifiedBone) {}

    void Apply();

    VeltoEngine::Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion defaultLocalRotation{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion lastLocalRotation{0.0f, 0.0f, 0.0f, 0.0f};
    bool initialized = false;

private:
    bool LocalRotationChanged();
};
} // namespace Posing
