#include <gtest/gtest.h>

#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

using namespace physics2dtests;

namespace
{
// A particle system's collision module in 2D mode over the scene's 2D
// colliders: the module asks the installed 2D physics (this module's
// manager) through IPhysics2D.
class ParticleSystem2DCollisionTest : public Physics2DFixture
{
protected:
    void SetUp() override
    {
        Physics2DFixture::SetUp();
        m_Settings2D.moveWithTransform = kParticleSpaceWorld;
        m_System = &MakeGameObject("System");
        m_Data.gameObject = m_System;
        m_Module.type = kCollisionTypeWorld;
        m_Module.collisionMode = kCollisionMode2D;
        m_Module.radiusScale = 1.0f;
        m_Module.collisionMessages = true;
        m_Particles.Resize(1);
        m_Particles.size.x[0] = 0.2f;
        m_Particles.agePercent[0] = 0.0f;
        m_Particles.invStartLifetime[0] = 1.0f;
        m_Particles.randomSeed[0] = 0;
        m_Particles.animatedVelocity.x[0] = m_Particles.animatedVelocity.y[0] = m_Particles.animatedVelocity.z[0] = 0.0f;
    }

    // The particle at y = 0.05 after falling 0.2 this step.
    void Fall()
    {
        m_Particles.position.x[0] = 0.0f, m_Particles.position.y[0] = 0.05f, m_Particles.position.z[0] = 0.0f;
        m_Particles.velocity.x[0] = 0.0f, m_Particles.velocity.y[0] = -10.0f, m_Particles.velocity.z[0] = 0.0f;
        const float steps[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        m_Module.BuildPlanes(m_Data);
        m_Module.PlanesToSimulationSpace(m_Data);
        m_Module.Update(m_Data, m_Particles, 0, 1, steps);
    }

    ParticleSystemReadOnlyState m_Settings2D{kMemDefault};
    ParticleSystemState m_State{kMemDefault};
    ParticleSystemParticles m_Particles{kMemDefault};
    ParticleSystemUpdateData m_Data{nullptr, m_Settings2D, m_State, 0.02f};
    CollisionModule m_Module{kMemDefault};
    GameObject* m_System = nullptr;
};

TEST_F(ParticleSystem2DCollisionTest, AParticleBouncesOffABoxColliderOfTheScene)
{
    ASSERT_EQ(GetPhysics2DInterface(), static_cast<IPhysics2D*>(m_Manager));
    // Nothing to hit: the particle falls on.
    Fall();
    EXPECT_EQ(m_Particles.velocity.y[0], -10.0f);
    EXPECT_TRUE(m_Particles.collisionEvents.empty());

    // A box whose top is at y = 0.
    BoxCollider2D& floor = MakeBox("Floor", Vector3f(0.0f, -0.5f, 0.0f));
    Fall();
    EXPECT_GT(m_Particles.velocity.y[0], 0.0f);
    EXPECT_GE(m_Particles.position.y[0], 0.0f);
    ASSERT_EQ(m_Particles.collisionEvents.size(), 1u);
    EXPECT_EQ(m_Particles.collisionEvents[0].colliderInstanceID, floor.GetInstanceID());

    // In 3D mode the 2D box is not asked.
    m_Particles.ClearCollisionEvents();
    m_Module.collisionMode = kCollisionMode3D;
    Fall();
    EXPECT_TRUE(m_Particles.collisionEvents.empty());
}
} // namespace
