#pragma once

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// The records in which solvers keep one joint each: the joint's transform,
// its working world pose while a solver iterates, and the default local pose
// that the owner writes back before animation.
namespace Posing
{
class RotationLimitBase;

class IkPointBase : public managed::Object
{
    MANAGED_CLASS(IkPointBase, managed::Object)

public:
    IkPointBase() = default;
    explicit IkPointBase(VeltoEngine::Transform* bone);
    IkPointBase(VeltoEngine::Transform* bone, float boneWeight);

    void StoreDefaultLocalState();
    // Writes the defaults back, each only where the engine's comparison finds
    // it different, so an unchanged joint is not touched.
    void FixTransform();

    managed::Ref<VeltoEngine::Transform> transform;
    float weight = 1.0f;
    VeltoEngine::Vector3 workPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion workRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 defaultLocalPosition{0.0f, 0.0f, 0.0f};
    // Not a rotation until stored.
    VeltoEngine::Quaternion defaultLocalRotation{0.0f, 0.0f, 0.0f, 0.0f};
};

// A bone of a chain: its length and local axis toward the next bone, and the
// rotation limit found on it.
class IkPoint : public IkPointBase
{
    MANAGED_CLASS(IkPoint, IkPointBase)

public:
    IkPoint() = default;
    explicit IkPoint(VeltoEngine::Transform* bone) : IkPointBase(bone) {}
    IkPoint(VeltoEngine::Transform* bone, float boneWeight) : IkPointBase(bone, boneWeight) {}

    // Searches the bone's game object once: a bone found without a limit is
    // not searched again until SetRotationLimit, only a cached limit that was
    // destroyed since is looked up anew.
    managed::Ref<RotationLimitBase> GetRotationLimit();
    // The same search without counting a reference: the pointer stays valid
    // while this bone holds the limit, for use within one solve.
    RotationLimitBase* FindRotationLimit();
    void SetRotationLimit(RotationLimitBase* limit);

    // Turns the bone so that its axis points at the target, by weight (below
    // 1 by linear quaternion blend from no turn).
    void Swing(VeltoEngine::Vector3 target, float swingWeight);
    // The same turn for the work pose, returned; nothing is written.
    VeltoEngine::Quaternion WorkSwingRotation(VeltoEngine::Vector3 target, float swingWeight);
    void MoveToWorkPosition();

    float length = 0.0f;
    VeltoEngine::Vector3 axis{-1.0f, 0.0f, 0.0f};
    managed::Ref<RotationLimitBase> rotationLimit;
    bool mayHaveLimit = true;

private:
    // The blend from no turn to the rotation by weight; the rotation itself
    // at 1 or more.
    static VeltoEngine::Quaternion WeightedSwing(VeltoEngine::Quaternion rotation, float swingWeight);
};

// A node of a full-body chain.
class IkNode : public IkPointBase
{
    MANAGED_CLASS(IkNode, IkPointBase)

public:
    IkNode() = default;
    explicit IkNode(VeltoEngine::Transform* bone) : IkPointBase(bone) {}
    IkNode(VeltoEngine::Transform* bone, float boneWeight) : IkPointBase(bone, boneWeight) {}

    float length = 0.0f;
    float effectorPositionWeight = 0.0f;
    float effectorRotationWeight = 0.0f;
    VeltoEngine::Vector3 offset{0.0f, 0.0f, 0.0f};
};

using PointBaseArray = managed::Array<managed::Ref<IkPointBase>>;
using PointArray = managed::Array<managed::Ref<IkPoint>>;
} // namespace Posing
