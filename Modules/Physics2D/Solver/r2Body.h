#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Joint.h"
#include "Modules/Physics2D/Solver/r2Math.h"
#include "Modules/Physics2D/Solver/r2Shapes.h"

class r2BlockAllocator;
class r2BroadPhase;
class r2Body;
class r2Contact;
class r2Fixture;
class r2World;

// One end of a contact in a body's contact list; node A names body B as the
// other body, node B the reverse.
struct r2ContactEdge
{
    r2Body* other = nullptr;
    r2Contact* contact = nullptr;
    r2ContactEdge* prev = nullptr;
    r2ContactEdge* next = nullptr;
};

// Collision filtering of a fixture.
struct r2Filter
{
    uint16_t categoryBits = 0x0001;
    uint16_t maskBits = 0xFFFF;
    int16_t groupIndex = 0;
};

struct r2FixtureDef
{
    // The fixture keeps a clone.
    const r2Shape* shape = nullptr;
    void* userData = nullptr;
    float friction = 0.2f;
    float restitution = 0.0f;
    float density = 0.0f;
    bool isSensor = false;
    r2Filter filter;
};

// One shape child in the broad phase; its address is the proxy's user data.
struct r2FixtureProxy
{
    r2AABB aabb;
    r2Fixture* fixture = nullptr;
    int32_t childIndex = 0;
    int32_t proxyId = -1;
};

// A shape on a body with its material, filter and broad-phase proxies.
class r2Fixture
{
public:
    r2Fixture() = default;

    void Create(r2BlockAllocator* allocator, r2Body* body, const r2FixtureDef* def);
    // Returns the proxy array and the shape's block (the proxies must be gone).
    void Destroy(r2BlockAllocator* allocator);
    void CreateProxies(r2BroadPhase* broadPhase, const r2Transform& xf);
    void DestroyProxies(r2BroadPhase* broadPhase);
    // Moves every proxy to the union of its child's boxes in both transforms.
    void Synchronize(r2BroadPhase* broadPhase, const r2Transform& xf1, const r2Transform& xf2);
    // Flags this fixture's contacts for filtering and has its pairs looked for again.
    void Refilter();

    r2Shape* GetShape() const { return m_Shape; }
    r2ShapeType GetType() const { return m_Shape->GetType(); }
    r2Body* GetBody() const { return m_Body; }
    r2Fixture* GetNext() const { return m_Next; }
    bool IsSensor() const { return m_IsSensor; }
    const r2Filter& GetFilterData() const { return m_Filter; }
    void SetFilterData(const r2Filter& filter)
    {
        m_Filter = filter;
        Refilter();
    }
    float GetFriction() const { return m_Friction; }
    float GetRestitution() const { return m_Restitution; }
    float GetDensity() const { return m_Density; }
    void* GetUserData() const { return m_UserData; }
    const r2AABB& GetAABB(int32_t childIndex) const { return m_Proxies[childIndex].aabb; }

    r2MassData m_MassData;
    float m_Density = 0.0f;
    r2Fixture* m_Next = nullptr;
    r2Body* m_Body = nullptr;
    r2Shape* m_Shape = nullptr;
    float m_Friction = 0.0f;
    float m_Restitution = 0.0f;
    r2FixtureProxy* m_Proxies = nullptr;
    int32_t m_ProxyCount = 0;
    r2Filter m_Filter;
    bool m_IsSensor = false;
    void* m_UserData = nullptr;
};

enum r2BodyType : int32_t
{
    r2_staticBody = 0,
    r2_kinematicBody = 1,
    r2_dynamicBody = 2
};

struct r2BodyDef
{
    r2BodyType type = r2_staticBody;
    r2Vec2 position;
    float angle = 0.0f;
    r2Vec2 linearVelocity;
    float angularVelocity = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    void* userData = nullptr;
    float gravityScale = 1.0f;
};

// The mass settings of the component that owns a dynamic body, read (and, with
// automatic mass, written) by the mass computation. A body without one uses
// its fixtures' mass alone.
struct r2BodyMassSettings
{
    bool useAutoMass = false;
    float mass = 1.0f;
    bool hasInertia = false;
    float inertia = 1.0f;
    bool hasCenterOfMass = false;
    r2Vec2 centerOfMass;
    // The last step of every mass computation: the owner re-applies its
    // constraints (it may change the fixed-rotation flag and replace the
    // joints that freeze its position). None without an owner.
    void (*reapplyConstraints)(void* owner) = nullptr;
    void* owner = nullptr;
};

class r2Body
{
public:
    enum Flags : uint16_t
    {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020,
        e_startAsleepFlag = 0x0100
    };

    r2Body(const r2BodyDef* def, r2World* world);

    // Null while the world is locked.
    r2Fixture* CreateFixture(const r2FixtureDef* def, bool resetMass = true);
    // Nothing for null or while the world is locked.
    void DestroyFixture(r2Fixture* fixture, bool resetMass = true);
    void ResetMassData();
    // Nothing while the world is locked; the velocity is kept.
    void SetTransform(const r2Vec2& position, float angle);
    void SynchronizeFixtures();
    // The transform from the sweep's current centre and angle.
    void SynchronizeTransform()
    {
        m_Xf.q.Set(m_Sweep.a);
        m_Xf.p = m_Sweep.c - r2Mul(m_Xf.q, m_Sweep.localCenter);
    }
    // Puts the body at fraction alpha of the step: the sweep starts there and
    // the body stands there.
    void Advance(float alpha)
    {
        m_Sweep.Advance(alpha);
        m_Sweep.c = m_Sweep.c0;
        m_Sweep.a = m_Sweep.a0;
        SynchronizeTransform();
    }
    void SetAwake(bool flag);
    void SetFixedRotation(bool flag);
    bool ShouldCollide(const r2Body* other) const;
    void SetMassSettings(r2BodyMassSettings* settings) { m_MassSettings = settings; }

    r2BodyType GetType() const { return m_Type; }
    const r2Transform& GetTransform() const { return m_Xf; }
    const r2Vec2& GetPosition() const { return m_Xf.p; }
    float GetAngle() const { return m_Sweep.a; }
    const r2Vec2& GetWorldCenter() const { return m_Sweep.c; }
    const r2Vec2& GetLocalCenter() const { return m_Sweep.localCenter; }
    const r2Vec2& GetLinearVelocity() const { return m_LinearVelocity; }
    void SetLinearVelocity(const r2Vec2& v) { m_LinearVelocity = v; }
    float GetAngularVelocity() const { return m_AngularVelocity; }
    void SetAngularVelocity(float w) { m_AngularVelocity = w; }
    float GetMass() const { return m_Mass; }
    float GetInverseMass() const { return m_InvMass; }
    float GetInertia() const { return m_I + m_Mass * r2Dot(m_Sweep.localCenter, m_Sweep.localCenter); }
    float GetInverseInertia() const { return m_InvI; }
    bool IsAwake() const { return (m_Flags & e_awakeFlag) != 0; }
    bool IsActive() const { return (m_Flags & e_activeFlag) != 0; }
    bool IsBullet() const { return (m_Flags & e_bulletFlag) != 0; }
    bool IsFixedRotation() const { return (m_Flags & e_fixedRotationFlag) != 0; }
    r2Fixture* GetFixtureList() const { return m_FixtureList; }
    r2ContactEdge* GetContactList() const { return m_ContactList; }
    r2JointEdge* GetJointList() const { return m_JointList; }
    r2Body* GetNext() const { return m_Next; }
    r2World* GetWorld() const { return m_World; }
    void* GetUserData() const { return m_UserData; }
    int32_t GetArrayIndex() const { return m_ArrayIndex; }

    r2BodyType m_Type;
    uint16_t m_Flags = 0;
    int32_t m_IslandIndex = -1;
    r2Transform m_Xf;
    r2Sweep m_Sweep;
    r2Vec2 m_LinearVelocity;
    float m_AngularVelocity = 0.0f;
    r2Vec2 m_Force;
    float m_Torque = 0.0f;
    r2World* m_World;
    r2Body* m_Prev = nullptr;
    r2Body* m_Next = nullptr;
    r2Fixture* m_FixtureList = nullptr;
    int32_t m_FixtureCount = 0;
    r2JointEdge* m_JointList = nullptr;
    r2ContactEdge* m_ContactList = nullptr;
    float m_Mass = 0.0f;
    float m_InvMass = 0.0f;
    float m_I = 0.0f;
    float m_InvI = 0.0f;
    float m_LinearDamping = 0.0f;
    float m_AngularDamping = 0.0f;
    float m_GravityScale = 1.0f;
    float m_SleepTime = 0.0f;
    int32_t m_ArrayIndex = -1;
    void* m_UserData = nullptr;
    r2BodyMassSettings* m_MassSettings = nullptr;
};
