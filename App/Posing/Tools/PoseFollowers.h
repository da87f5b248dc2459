#pragma once

#include <cstdint>
#include <vector>

#include "App/Posing/Components/PoseFollowerBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

// Pose followers that copy a source hierarchy's local pose after the
// frame's animation, and a GUI that switches objects on and off. Main
// thread only.
namespace Posing
{
// Pairs bones by name: each own bone below the root takes the first source
// bone of its name, in hierarchy order. It maps when asked and keeps the
// pairs.
class NamedPoseFollower final : public PoseFollowerBase
{
    MANAGED_CLASS(NamedPoseFollower, PoseFollowerBase)

public:
    // One own bone and the source bone it follows.
    class BoneMap final : public managed::Object
    {
        MANAGED_CLASS(BoneMap, managed::Object)

    public:
        BoneMap() = default;
        BoneMap(VeltoEngine::Transform* target, VeltoEngine::Transform* source) : targetBone(target), sourceBone(source) {}

        // Blends the target's local rotation and position toward the
        // source's by the two weights.
        void Apply(float rotationWeight, float positionWeight);

        managed::Ref<VeltoEngine::Transform> targetBone;
        managed::Ref<VeltoEngine::Transform> sourceBone;
    };
    using BoneMapArray = managed::Array<managed::Ref<BoneMap>>;
    using TransformArray = managed::Array<managed::Ref<VeltoEngine::Transform>>;

    NamedPoseFollower();

    void BuildMapping() override;
    // The engine-run entry ("LateUpdate").
    void FollowPose();
    // The first bone of that name, or null.
    static managed::Ref<VeltoEngine::Transform> FindByName(managed::String* name, TransformArray* bones);

    managed::Ref<BoneMapArray> boneMaps;

private:
    void LateUpdate() { FollowPose(); }
};

// Pairs bones by their order in the two hierarchies; remaps by itself when
// the source root changes. Hierarchies of different sizes copy nothing and
// warn.
class IndexedPoseFollower final : public PoseFollowerBase
{
    MANAGED_CLASS(IndexedPoseFollower, PoseFollowerBase)

public:
    using TransformArray = managed::Array<managed::Ref<VeltoEngine::Transform>>;

    IndexedPoseFollower() = default;

    // The engine-run entries ("Start", "LateUpdate").
    void SetUpEntry();
    void BuildMapping() override;
    void FollowPose();

    managed::Ref<VeltoEngine::Transform> mappedSource;
    managed::Ref<TransformArray> ownBones;
    managed::Ref<TransformArray> sourceBones;

private:
    void Start() { SetUpEntry(); }
    void LateUpdate() { FollowPose(); }
};

// Four buttons, each activating one object of the list and deactivating
// the others.
class ObjectSwitcherGui final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ObjectSwitcherGui, VeltoEngine::MonoBehaviour)

public:
    using GameObjectArray = managed::Array<managed::Ref<VeltoEngine::GameObject>>;

    ObjectSwitcherGui() = default;

    // Every object active exactly when its index is the given one; a null
    // element is the null-reference failure there, the ones before it set.
    void Activate(int32_t index);
    // The engine-run GUI entry ("OnGUI").
    void OnGui();

    managed::Ref<GameObjectArray> objects;

private:
    void OnGUI() { OnGui(); }
};
} // namespace Posing
