#pragma once

#include <cmath>
#include <vector>

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// The app's procedural figure (rotation limits on) under an object that
// carries "Biped IK" with the figure's bone set, as the app places it.
namespace posingtest
{
class BipedIkTest : public ComponentTest
{
protected:
    // The figure's limits are added by managed code, through the engine's
    // rules as in the player.
    void SetUp() override
    {
        ComponentTest::SetUp();
        InstallScriptComponentAddRules();
    }
    void MakeFigure(Posing::BipedFigureOptions options = WithLimits())
    {
        m_Owner = &MakeGameObject("Figure");
        m_Set = Posing::BuildBipedFigure(TransformShell(*m_Owner).Get(), options);
        m_Component = AddKitComponent<Posing::BipedIkComponent>(*m_Owner);
        m_Component->bones = m_Set;
        m_Solvers = m_Component->solvers;
        m_Figure.clear();
        Collect(m_Set->root.Get());
    }
    // The figure set up and switched off, the aim weightless (it has no aim
    // transform, so it would warn at every update).
    void MakeDrivenFigure()
    {
        MakeFigure();
        m_Component->Disable();
        m_Solvers->aim->targetWeight = 0.0f;
    }
    static Posing::BipedFigureOptions WithLimits()
    {
        Posing::BipedFigureOptions options;
        options.limits = true;
        return options;
    }

    // Every transform of the figure, parents first.
    const std::vector<managed::Ref<VeltoEngine::Transform>>& FigureBones() const { return m_Figure; }
    ChainPoseRecord FigurePose() const
    {
        ChainPoseRecord pose;
        for (const managed::Ref<VeltoEngine::Transform>& bone : m_Figure)
            pose.Add(*bone);
        return pose;
    }
    // Each bone's distance to its parent.
    std::vector<float> BoneLengths() const
    {
        std::vector<float> lengths;
        for (const managed::Ref<VeltoEngine::Transform>& bone : m_Figure)
        {
            managed::Ref<VeltoEngine::Transform> parent = bone->get_parent();
            lengths.push_back(VeltoEngine::Vector3::Distance(bone->get_position(), parent->get_position()));
        }
        return lengths;
    }
    static VeltoEngine::Vector3 Position(const managed::Ref<VeltoEngine::Transform>& bone) { return bone->get_position(); }

    GameObject* m_Owner = nullptr;
    managed::Ref<Posing::BipedBoneSet> m_Set;
    managed::Ref<Posing::BipedIkComponent> m_Component;
    managed::Ref<Posing::BipedIkSolverSet> m_Solvers;

private:
    void Collect(VeltoEngine::Transform* transform)
    {
        m_Figure.push_back(transform);
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            Collect(transform->GetChild(i).Get());
    }

    std::vector<managed::Ref<VeltoEngine::Transform>> m_Figure;
};
} // namespace posingtest
