#pragma once

#include <string>
#include <vector>

#include "App/Posing/Solvers/BoneChainSolver.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"

namespace posingtest
{
inline float PointDistance(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b)
{
    return VeltoEngine::Vector3::Magnitude(a - b);
}

// Four bones bent up and a little out of the plane.
inline const std::vector<Vector3f> kBentFourBones = {{0, 0, 0}, {1, 0.2f, 0}, {1.8f, 0.9f, 0.1f}, {2.5f, 1.6f, 0}};

// A posing test on a chain of bones: each the child of the one before, at
// world positions, under a root ("Figure") at the origin, named by the
// fixture's bone name and their index. The chain made last is the one the
// other calls work on.
class BoneChainTest : public PosingTest
{
protected:
    explicit BoneChainTest(const char* boneName) : m_BoneName(boneName) {}

    void MakeChain(const std::vector<Vector3f>& positions)
    {
        GameObject* parent = &MakeGameObject("Figure");
        m_Root = parent;
        m_Chain.clear();
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const std::string name = m_BoneName + std::to_string(i);
            parent = &MakeGameObject(name.c_str(), parent, positions[i]);
            m_Chain.push_back(parent);
        }
    }
    // The chain's bones and the root handed to the solver's set-up; false
    // when it refused them.
    bool SetUpOnChain(Posing::BoneChainSolver& solver)
    {
        managed::Ref<Posing::TransformArray> transforms =
            managed::NewArray<managed::Ref<VeltoEngine::Transform>>(static_cast<int32_t>(m_Chain.size()));
        for (size_t i = 0; i < m_Chain.size(); ++i)
            (*transforms)[static_cast<int32_t>(i)] = TransformShell(*m_Chain[i]);
        return solver.SetBones(transforms.Get(), TransformShell(*m_Root).Get());
    }
    VeltoEngine::Transform* Bone(size_t i) { return TransformShell(*m_Chain[i]).Get(); }
    VeltoEngine::Vector3 BonePosition(size_t i) { return Bone(i)->get_position(); }
    VeltoEngine::Vector3 EndPosition() { return BonePosition(m_Chain.size() - 1); }
    // The distances between neighbouring bones.
    std::vector<float> BoneLengths()
    {
        std::vector<float> lengths;
        for (size_t i = 0; i + 1 < m_Chain.size(); ++i)
            lengths.push_back(PointDistance(BonePosition(i), BonePosition(i + 1)));
        return lengths;
    }
    ChainPoseRecord Pose()
    {
        ChainPoseRecord pose;
        for (size_t i = 0; i < m_Chain.size(); ++i)
            pose.Add(*Bone(i));
        return pose;
    }

    GameObject* m_Root = nullptr;
    std::vector<GameObject*> m_Chain;

private:
    std::string m_BoneName;
};
} // namespace posingtest
