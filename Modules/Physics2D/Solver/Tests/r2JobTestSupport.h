#pragma once

#include <cstring>
#include <vector>

#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/Jobs/Jobs.h"

// Scenes and guards shared by the job-form tests and the stress test.
namespace r2jobtests
{
inline constexpr float kDt = 1.0f / 60.0f;

// Puts the process-wide solver settings back when the test ends.
class SettingsGuard
{
public:
    SettingsGuard() : m_Saved(r2GetSolverSettings()) {}
    ~SettingsGuard() { r2GetSolverSettings() = m_Saved; }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

private:
    r2SolverSettings m_Saved;
};

// A job system of the given number of workers for the guard's lifetime.
class JobSystemGuard
{
public:
    explicit JobSystemGuard(int workers) { CreateJobQueues(workers); }
    ~JobSystemGuard()
    {
        ShutdownJobQueues();
        DestroyJobQueues();
    }
    JobSystemGuard(const JobSystemGuard&) = delete;
    JobSystemGuard& operator=(const JobSystemGuard&) = delete;
};

inline r2Body* AddBody(r2World& world, r2BodyType type, r2Vec2 position, bool bullet = false, bool awake = true)
{
    r2BodyDef def;
    def.type = type;
    def.position = position;
    def.bullet = bullet;
    def.awake = awake;
    return world.CreateBody(&def);
}

inline r2Fixture* AddBox(r2Body* body, float hx, float hy, bool sensor = false)
{
    const r2Vec2 points[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    r2PolygonShape box;
    box.Set(points, 4);
    r2FixtureDef def;
    def.shape = &box;
    def.density = 1.0f;
    def.friction = 0.6f;
    def.isSensor = sensor;
    return body->CreateFixture(&def);
}

inline r2Fixture* AddCircle(r2Body* body, float radius, bool sensor = false)
{
    r2CircleShape circle;
    circle.m_Radius = radius;
    r2FixtureDef def;
    def.shape = &circle;
    def.density = 1.0f;
    def.friction = 0.3f;
    def.isSensor = sensor;
    return body->CreateFixture(&def);
}

// Ground whose top face is y = 0, centred on x.
inline r2Body* AddGround(r2World& world, float x = 0.0f, float halfWidth = 60.0f)
{
    r2Body* ground = AddBody(world, r2_staticBody, r2Vec2(x, -5.0f));
    AddBox(ground, halfWidth, 5.0f);
    return ground;
}

// A pyramid of unit boxes standing on y = 0 around x.
inline void AddPyramid(r2World& world, int rows, float x = 0.0f)
{
    for (int row = 0; row < rows; ++row)
    {
        const int count = rows - row;
        for (int i = 0; i < count; ++i)
        {
            const float px = x + (float(i) - 0.5f * float(count - 1)) * 1.05f;
            AddBox(AddBody(world, r2_dynamicBody, r2Vec2(px, 0.5f + 1.02f * float(row))), 0.5f, 0.5f);
        }
    }
}

// A chain of links hanging from a static anchor by revolute joints.
inline void AddChain(r2World& world, int links, r2Vec2 anchor)
{
    r2Body* previous = AddBody(world, r2_staticBody, anchor);
    for (int i = 0; i < links; ++i)
    {
        const r2Vec2 position(anchor.x + 0.5f + float(i), anchor.y);
        r2Body* link = AddBody(world, r2_dynamicBody, position);
        AddBox(link, 0.5f, 0.1f);
        r2RevoluteJointDef def;
        def.bodyA = previous;
        def.bodyB = link;
        def.localAnchorA = i == 0 ? r2Vec2(0.0f, 0.0f) : r2Vec2(0.5f, 0.0f);
        def.localAnchorB = r2Vec2(-0.5f, 0.0f);
        world.CreateJoint(&def);
        previous = link;
    }
}

// The scene of the determinism check: a 20-row pyramid, 50 circles dropping
// on it, a chain of 10 links and two bullets.
inline void BuildMixedScene(r2World& world)
{
    AddGround(world);
    AddPyramid(world, 20);
    for (int i = 0; i < 50; ++i)
    {
        r2Body* ball = AddBody(world, r2_dynamicBody, r2Vec2(-9.0f + 0.37f * float(i), 24.0f + 0.9f * float(i % 7)));
        AddCircle(ball, 0.3f);
    }
    AddChain(world, 10, r2Vec2(-30.0f, 15.0f));
    r2Body* bulletA = AddBody(world, r2_dynamicBody, r2Vec2(-25.0f, 3.0f), true);
    AddCircle(bulletA, 0.25f);
    bulletA->SetLinearVelocity(r2Vec2(250.0f, 0.0f));
    r2Body* bulletB = AddBody(world, r2_dynamicBody, r2Vec2(4.0f, 40.0f), true);
    AddCircle(bulletB, 0.2f);
    bulletB->SetLinearVelocity(r2Vec2(0.0f, -300.0f));
}

// Positions, angles and velocities of every body, in the body list's order,
// as raw bits.
inline std::vector<uint32_t> Snapshot(const r2World& world)
{
    std::vector<uint32_t> bits;
    auto put = [&bits](float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        bits.push_back(word);
    };
    for (const r2Body* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        put(b->GetPosition().x);
        put(b->GetPosition().y);
        put(b->GetAngle());
        put(b->GetLinearVelocity().x);
        put(b->GetLinearVelocity().y);
        put(b->GetAngularVelocity());
    }
    return bits;
}
} // namespace r2jobtests
