#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Collision.h"

class r2BlockAllocator;
class r2Contact;
class r2ContactListener;

typedef r2Contact* r2ContactCreateFcn(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB, r2BlockAllocator* allocator);
typedef void r2ContactDestroyFcn(r2Contact* contact, r2BlockAllocator* allocator);

// One entry of the creation table: a pair class, or none.
struct r2ContactRegister
{
    r2ContactCreateFcn* createFcn = nullptr;
    r2ContactDestroyFcn* destroyFcn = nullptr;
    bool primary = false;
};

// The impulses of a solved contact, as the listener's PostSolve receives them.
struct r2ContactImpulse
{
    float normalImpulses[r2::maxManifoldPoints] = {0.0f, 0.0f};
    float tangentImpulses[r2::maxManifoldPoints] = {0.0f, 0.0f};
    int32_t count = 0;
};

// Decides whether two fixtures may collide. The default: equal non-zero group
// indices decide by their sign, else each category must be in the other's mask.
class r2ContactFilter
{
public:
    virtual ~r2ContactFilter() {}
    virtual bool ShouldCollide(r2Fixture* fixtureA, r2Fixture* fixtureB);
};

// Contact events raised during a step; the default does nothing.
class r2ContactListener
{
public:
    virtual ~r2ContactListener() {}
    virtual void BeginContact(r2Contact* contact) { (void)contact; }
    virtual void EndContact(r2Contact* contact) { (void)contact; }
    virtual void PreSolve(r2Contact* contact, const r2Manifold* oldManifold)
    {
        (void)contact;
        (void)oldManifold;
    }
    virtual void PostSolve(r2Contact* contact, const r2ContactImpulse* impulse)
    {
        (void)contact;
        (void)impulse;
    }
};

// A manifold with the two radii it was computed with.
struct r2ContactManifoldRecord
{
    r2Manifold manifold;
    float radiusA = 0.0f;
    float radiusB = 0.0f;
};

// The pair of fixture children whose fat boxes overlap, with its manifold and
// the impulses carried from step to step.
class r2Contact
{
public:
    enum Flags : uint32_t
    {
        e_islandFlag = 0x0001,
        e_touchingFlag = 0x0002,
        e_enabledFlag = 0x0004,
        e_filterFlag = 0x0008,
        e_toiFlag = 0x0020,
        e_keptDisabledFlag = 0x0040,
        e_continuousFlag = 0x0080,
        // Requests a narrow-phase job leaves for the serial pass after it;
        // none survives that pass.
        e_destroyRequest = 0x10000,
        e_touchingChangedRequest = 0x20000,
        e_beginContactRequest = 0x40000,
        e_preSolveRequest = 0x80000,
        e_endContactRequest = 0x100000,
        e_requestFlags = 0x1F0000
    };

    virtual void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) = 0;
    virtual ~r2Contact() {}

    // Null when the two shape types make no pair.
    static r2Contact* Create(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB, r2BlockAllocator* allocator);
    // Wakes both bodies when the contact had points and no sensor is involved.
    static void Destroy(r2Contact* contact, r2BlockAllocator* allocator);
    // The creation table entry for two shape types.
    static const r2ContactRegister& GetRegister(r2ShapeType typeA, r2ShapeType typeB);

    // The manifold anew for the bodies' current transforms, with the events.
    void Update(r2ContactListener* listener);

    r2Manifold* GetManifold() { return &m_Manifold; }
    const r2Manifold* GetManifold() const { return &m_Manifold; }
    void GetWorldManifold(r2WorldManifold* worldManifold) const;
    bool IsTouching() const { return (m_Flags & e_touchingFlag) != 0; }
    bool IsEnabled() const { return (m_Flags & e_enabledFlag) != 0; }
    void SetEnabled(bool flag)
    {
        if (flag)
            m_Flags |= e_enabledFlag;
        else
            m_Flags &= ~uint32_t(e_enabledFlag);
    }
    void FlagForFiltering() { m_Flags |= e_filterFlag; }
    r2Contact* GetNext() const { return m_Next; }
    r2Fixture* GetFixtureA() const { return m_FixtureA; }
    r2Fixture* GetFixtureB() const { return m_FixtureB; }
    int32_t GetChildIndexA() const { return m_IndexA; }
    int32_t GetChildIndexB() const { return m_IndexB; }
    float GetFriction() const { return m_Friction; }
    float GetRestitution() const { return m_Restitution; }
    float GetTangentSpeed() const { return m_TangentSpeed; }
    void SetTangentSpeed(float speed) { m_TangentSpeed = speed; }
    int32_t GetArrayIndex() const { return m_ArrayIndex; }

    uint32_t m_Flags;
    r2Contact* m_Prev = nullptr;
    r2Contact* m_Next = nullptr;
    r2ContactEdge m_NodeA;
    r2ContactEdge m_NodeB;
    r2Fixture* m_FixtureA;
    r2Fixture* m_FixtureB;
    int32_t m_IndexA;
    int32_t m_IndexB;
    int32_t m_IslandIndexA = -1;
    int32_t m_IslandIndexB = -1;
    r2Manifold m_Manifold;
    float m_RadiusA;
    float m_RadiusB;
    r2ContactManifoldRecord m_OldManifold;
    int32_t m_ToiCount = 0;
    float m_Toi = 0.0f;
    float m_Friction;
    float m_Restitution;
    float m_TangentSpeed = 0.0f;
    int32_t m_ArrayIndex = -1;
    int32_t m_EngineRecordIndex = -1;
    void* m_EngineRecord = nullptr;

protected:
    r2Contact(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB);
};

// Friction mixing: the geometric mean; restitution mixing: the larger.
inline float r2MixFriction(float friction1, float friction2)
{
    return std::sqrt(friction1 * friction2);
}
inline float r2MixRestitution(float restitution1, float restitution2)
{
    return restitution1 > restitution2 ? restitution1 : restitution2;
}
