#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// What the full-body parts' tests stand on: a solver double whose points are
// the nodes (and plain bone records) a test gives it, and a warning callback
// that records its texts.
namespace posingtest
{
class NodeTableSolver final : public Posing::IkSolverBase
{
    MANAGED_CLASS(NodeTableSolver, Posing::IkSolverBase)

public:
    NodeTableSolver();

    bool CheckValid(bool) override { return true; }
    managed::Ref<Posing::PointBaseArray> CollectPoints() override;
    managed::Ref<Posing::IkPointBase> FindPoint(VeltoEngine::Transform* bone) override;
    void FixTransforms() override {}
    void StoreDefaultLocalState() override {}

    // A node of the bone, its work position where the bone is.
    managed::Ref<Posing::IkNode> AddNode(VeltoEngine::Transform* bone);
    // A chain bone record: a point of the solver that is not a node.
    void AddPlainPoint(VeltoEngine::Transform* bone);
    // The node of the bone (null when it has none).
    managed::Ref<Posing::IkNode> NodeOf(VeltoEngine::Transform* bone);

    std::vector<managed::Ref<Posing::IkPointBase>> points;

protected:
    void OnInitialize() override {}
    void OnUpdate() override {}
};

class FullBodyTest : public PosingTest
{
protected:
    void SetUp() override;

    // An object at the world position (under the parent when given).
    VeltoEngine::Transform* Bone(const char* name, VeltoEngine::Transform* parent, VeltoEngine::Vector3 position);
    managed::Ref<Posing::IkLogCallback> Recorder();
    managed::Ref<Posing::TransformArray> Transforms(std::initializer_list<VeltoEngine::Transform*> bones);

    managed::Ref<NodeTableSolver> m_Solver;
    std::vector<std::string> m_Warnings;

private:
    std::vector<GameObject*> m_Bones;
};

inline float Gap(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b)
{
    return VeltoEngine::Vector3::Distance(a, b);
}

// The largest difference of the rotations' components, q and -q counting
// as one rotation.
inline float Gap(VeltoEngine::Quaternion a, VeltoEngine::Quaternion b)
{
    const float sign = VeltoEngine::Quaternion::Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    const float d[4] = {a.x - sign * b.x, a.y - sign * b.y, a.z - sign * b.z, a.w - sign * b.w};
    float largest = 0.0f;
    for (float v : d)
        largest = std::fmax(largest, std::fabs(v));
    return largest;
}

inline bool SameBits(VeltoEngine::Quaternion a, VeltoEngine::Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

inline bool SameBits(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace posingtest
