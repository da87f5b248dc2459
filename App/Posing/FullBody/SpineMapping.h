#pragma once

#include <cstdint>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/FullBody/BoneMap.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
using BoneMapArray = managed::Array<managed::Ref<BoneMap>>;

// Bends the whole spine between a pelvis position and a chest position that
// follow the solved body (with a reaching loop of its own when the spine is
// longer, or its root node is not the bone above the pelvis), then twists
// the middle bones toward the solved shoulder line.
class SpineMapping final : public PoseMapping
{
    MANAGED_CLASS(SpineMapping, PoseMapping)

public:
    SpineMapping();
    SpineMapping(TransformArray* spine, VeltoEngine::Transform* leftArm, VeltoEngine::Transform* rightArm, VeltoEngine::Transform* leftLeg,
                 VeltoEngine::Transform* rightLeg);

    void SetBones(TransformArray* spine, VeltoEngine::Transform* leftArm, VeltoEngine::Transform* rightArm, VeltoEngine::Transform* leftLeg,
                  VeltoEngine::Transform* rightLeg);
    bool CheckValid(IkSolverBase* owner, IkLogCallback* warning) override;
    void StoreDefaultLocalState();
    void FixTransforms();
    void ReadPose();
    void WritePose();
    bool UseFabrik();

    managed::Ref<TransformArray> spineBones;
    managed::Ref<VeltoEngine::Transform> leftUpperArm;
    managed::Ref<VeltoEngine::Transform> rightUpperArm;
    managed::Ref<VeltoEngine::Transform> leftUpperLeg;
    managed::Ref<VeltoEngine::Transform> rightUpperLeg;
    int32_t iterations = 3;
    float twistWeight = 1.0f;
    int32_t rootNodeIndex = 0;
    managed::Ref<BoneMapArray> spineMaps;
    managed::Ref<BoneMap> leftUpperArmMap;
    managed::Ref<BoneMap> rightUpperArmMap;
    managed::Ref<BoneMap> leftUpperLegMap;
    managed::Ref<BoneMap> rightUpperLegMap;
    bool useFabrik = false;

protected:
    void OnInitiate() override;

private:
    void ForwardReach(VeltoEngine::Vector3 position);
    void BackwardReach(VeltoEngine::Vector3 position);
    void MapToSolverPositions();
    // Length, swing axis and twist axis of every map but the last, from the
    // pose as it is now.
    void ReadSpineAxes();
    int32_t SpineCount() const;
    BoneMap& SpineMap(int32_t index) const { return *(*spineMaps)[index]; }
    BoneMap& RootNodeMap() const { return SpineMap(rootNodeIndex); }
};
} // namespace Posing
