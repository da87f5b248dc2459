#pragma once

#include <cstdint>

#include "App/Posing/FullBody/FullBodySolver.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// A point that lags behind a transform on a damped spring and adds its lag
// to linked effectors, so the figure sways behind its own motion. It starts
// on the transform at its first update. Without a transform it does
// nothing.
class InertiaBody final : public managed::Object
{
    MANAGED_CLASS(InertiaBody, managed::Object)

public:
    // One effector pushed by the lag, and how strongly.
    class EffectorLink final : public managed::Object
    {
        MANAGED_CLASS(EffectorLink, managed::Object)

    public:
        EffectorLink() = default;

        int32_t effectorKind = 0;
        float weight = 0.0f;
    };
    using EffectorLinkArray = managed::Array<managed::Ref<EffectorLink>>;

    InertiaBody() = default;

    // Puts the lagging point on the transform, at rest.
    void Reset();
    // One step of dt (above 0); a missing solver, links array or effector
    // is the null-reference failure.
    void Update(FullBodySolver* solver, float weight, float deltaTime);

    managed::Ref<VeltoEngine::Transform> followedTransform;
    managed::Ref<EffectorLinkArray> links;
    float frequency = 10.0f;
    float damper = 3.0f;
    float matchVelocity = 0.0f;
    float gravity = 0.0f;
    VeltoEngine::Vector3 frameMotion{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 lagPoint{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 lagVelocity{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 lastPosition{0.0f, 0.0f, 0.0f};
    bool firstUpdate = true;
};

using InertiaBodyArray = managed::Array<managed::Ref<InertiaBody>>;

// One effector's offset and per-axis pin of an offset pose.
class OffsetPoseEntry final : public managed::Object
{
    MANAGED_CLASS(OffsetPoseEntry, managed::Object)

public:
    OffsetPoseEntry() = default;

    // Adds the offset turned by the rotation times the weight, then pulls
    // each axis toward the pin point by the pin weight times |weight|.
    void Apply(FullBodySolver* solver, float weight, VeltoEngine::Quaternion rotation);

    int32_t effectorKind = 0;
    VeltoEngine::Vector3 offset{0.0f, 0.0f, 0.0f};
    // In the solver root's frame.
    VeltoEngine::Vector3 pin{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 pinWeight{0.0f, 0.0f, 0.0f};
};

using OffsetPoseEntryArray = managed::Array<managed::Ref<OffsetPoseEntry>>;

// A pose expressed as effector offsets and pins, added to a full-body
// solver with a weight when a modifier asks.
class OffsetPose final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(OffsetPose, VeltoEngine::MonoBehaviour)

public:
    OffsetPose();

    // Every entry, turned with the solver root's rotation.
    void Apply(FullBodySolver* solver, float weight);
    void ApplyRotated(FullBodySolver* solver, float weight, VeltoEngine::Quaternion rotation);

    managed::Ref<OffsetPoseEntryArray> effectorOffsets;
};
} // namespace Posing
