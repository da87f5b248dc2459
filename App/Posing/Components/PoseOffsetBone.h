#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// Moves and turns one bone (a figure's pelvis) directly: an offset added at
// every application, then a pull toward a world position and a turn toward
// a world rotation, each by its weight. A new record is all zero, so
// applying it changes nothing; the frame editor writes the target rotation
// from stored frames.
class PoseOffsetBone final : public managed::Object
{
    MANAGED_CLASS(PoseOffsetBone, managed::Object)

public:
    PoseOffsetBone() = default;

    // The bone is present.
    bool IsValid();
    // The bone, with its world position and Euler angles as the targets;
    // offsets and weights keep their values. A missing transform raises the
    // null-reference failure.
    void Capture(VeltoEngine::Transform* transform);
    // Offset, pull, turn, then the turn toward the target rotation. An
    // application whose offsets, or a target that pulls, are not finite
    // numbers is skipped with a warning: the bone stays as it is. Weights
    // count as 0 when NaN.
    void Apply();

    managed::Ref<VeltoEngine::Transform> bone;
    VeltoEngine::Vector3 positionOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 targetPosition{0.0f, 0.0f, 0.0f};
    float positionWeight = 0.0f;
    // Euler degrees of a turn about the world axes.
    VeltoEngine::Vector3 rotationOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 targetRotation{0.0f, 0.0f, 0.0f};
    float rotationWeight = 0.0f;
};
} // namespace Posing
