#pragma once

#include <cstdint>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/Grounding/GroundingSolver.h"
#include "App/Posing/Tests/BipedIkTestSupport.h"
#include "App/Posing/Tests/GroundingTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptingApi/Core/Vector.h"

// Grounders on a figure in the player loop over real colliders: the
// procedural biped under its "Biped IK" (or any figure a test makes), box
// colliders on layer 0 (mask 1), and frames of a quarter second (exact in
// binary) on the virtual clock with the kit's frame time equal to them.
namespace posingtest
{
class GrounderTest : public BipedIkTest
{
protected:
    static constexpr float kFrame = 0.25f;
    static constexpr int32_t kGroundLayer = 1;

    void SetUp() override
    {
        BipedIkTest::SetUp();
        m_Physics.Start();
        m_Time->SetCaptureFrameRate(4);
        SetFrameTime(kFrame);
    }
    void TearDown() override
    {
        BipedIkTest::TearDown();
        m_Physics.Stop();
    }

    // A box collider whose top face, before the box is turned about its
    // centre by the Euler angles, is at topY, centred at (x, z).
    void MakeGroundBox(const char* name, float x, float topY, float z, const Vector3f& size, const Vector3f& eulerDegrees = Vector3f::zero)
    {
        GameObject& box = MakeGameObject(name, nullptr, Vector3f(x, topY, z));
        ShapeGroundBox(box, *TransformShell(box), topY, size, eulerDegrees);
    }
    void MakeFloor(float topY) { MakeGroundBox("Floor", 0.0f, topY, 0.0f, Vector3f(20.0f, 1.0f, 20.0f)); }

    // A grounding solver probing the test's ground, by single rays unless
    // a test asks for another probe.
    static void UseTestGround(Posing::GroundingSolver& solver, Posing::GroundProbeMode mode = Posing::GroundProbeMode::SingleRay)
    {
        solver.groundLayers = kGroundLayer;
        solver.probeMode = mode;
    }

    // The procedural figure (no limits, no eyes) under "Full Body Biped IK"
    // set up on its bones.
    void MakeFullBodyFigure()
    {
        m_FigureObject = &MakeGameObject("Figure");
        Posing::BipedFigureOptions options;
        options.eyes = false;
        m_Bones = Posing::BuildBipedFigure(TransformShell(*m_FigureObject).Get(), options);
        m_FullBody = AddKitComponent<Posing::FullBodyBipedIkComponent>(*m_FigureObject);
        m_FullBody->SetReferences(m_Bones.Get(), nullptr);
    }

    static VeltoEngine::Vector3 Up(VeltoEngine::Transform& transform) { return transform.get_up(); }

    GroundPhysics m_Physics;
    GameObject* m_FigureObject = nullptr;
    managed::Ref<Posing::BipedBoneSet> m_Bones;
    managed::Ref<Posing::FullBodyBipedIkComponent> m_FullBody;
};
} // namespace posingtest
