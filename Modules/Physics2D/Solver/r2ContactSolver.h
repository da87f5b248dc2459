#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Collision.h"
#include "Modules/Physics2D/Solver/r2Joint.h"
#include "Modules/Physics2D/Solver/r2Math.h"

class r2Contact;
class r2StackAllocator;

struct r2VelocityConstraintPoint
{
    r2Vec2 rA;
    r2Vec2 rB;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    float normalMass = 0.0f;
    float tangentMass = 0.0f;
    float velocityBias = 0.0f;
};

struct r2ContactVelocityConstraint
{
    r2VelocityConstraintPoint points[r2::maxManifoldPoints];
    r2Vec2 normal;
    r2Mat22 normalMass;
    r2Mat22 K;
    int32_t indexA = 0;
    int32_t indexB = 0;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    float invIA = 0.0f;
    float invIB = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    float tangentSpeed = 0.0f;
    int32_t pointCount = 0;
    int32_t contactIndex = 0;
};

struct r2ContactPositionConstraint
{
    r2Vec2 localPoints[r2::maxManifoldPoints];
    r2Vec2 localNormal;
    r2Vec2 localPoint;
    int32_t indexA = 0;
    int32_t indexB = 0;
    float invMassA = 0.0f;
    float invMassB = 0.0f;
    r2Vec2 localCenterA;
    r2Vec2 localCenterB;
    float invIA = 0.0f;
    float invIB = 0.0f;
    r2Manifold::Type type = r2Manifold::e_circles;
    float radiusA = 0.0f;
    float radiusB = 0.0f;
    int32_t pointCount = 0;
};

// One contact point as the position pass sees it: the normal from A to B, the
// point and its separation (negative when penetrating).
struct r2PositionSolverManifold
{
    void Initialize(const r2ContactPositionConstraint* pc, const r2Transform& xfA, const r2Transform& xfB, int32_t index);

    r2Vec2 normal;
    r2Vec2 point;
    float separation = 0.0f;
};

struct r2ContactSolverDef
{
    r2TimeStep step;
    r2Contact** contacts = nullptr;
    int32_t count = 0;
    r2Position* positions = nullptr;
    r2Velocity* velocities = nullptr;
    r2StackAllocator* allocator = nullptr;
};

// Sequential impulses over the touching contacts of one island: friction and
// non-penetration with restitution, warm starting, a two-point block solver
// and position correction. The constraint arrays live on the scratch stack
// for the solver's lifetime.
class r2ContactSolver
{
public:
    explicit r2ContactSolver(const r2ContactSolverDef* def);
    // Over constraint arrays the caller owns and fills (FillConstraints); the
    // definition's allocator is not used.
    r2ContactSolver(const r2ContactSolverDef* def, r2ContactPositionConstraint* positionConstraints,
                    r2ContactVelocityConstraint* velocityConstraints);
    ~r2ContactSolver();
    r2ContactSolver(const r2ContactSolver&) = delete;
    r2ContactSolver& operator=(const r2ContactSolver&) = delete;

    // The range forms work on constraints [begin, end) only, so that jobs may
    // share one solver's arrays over disjoint ranges.
    void FillConstraints(int32_t begin, int32_t end);
    // Constraint i from contact order[i] (the coloured form's slots); its
    // contact index names that contact.
    void FillConstraints(int32_t begin, int32_t end, const int32_t* order);
    void InitializeVelocityConstraints(int32_t begin, int32_t end);
    void InitializeVelocityConstraints() { InitializeVelocityConstraints(0, m_Count); }
    void WarmStart();
    void SolveVelocityConstraints();
    // The forms over constraints [begin, end) that never write the entries
    // marked fixed (static bodies, which constraints of one colour share and
    // which their zero masses leave as they are).
    void WarmStart(int32_t begin, int32_t end, const uint8_t* fixedEntries);
    void SolveVelocityConstraints(int32_t begin, int32_t end, const uint8_t* fixedEntries);
    void StoreImpulses(int32_t begin, int32_t end);
    void StoreImpulses() { StoreImpulses(0, m_Count); }
    // True when no point penetrates more than three slops.
    bool SolvePositionConstraints();
    bool SolvePositionConstraints(int32_t begin, int32_t end, const uint8_t* fixedEntries);
    // Only the two event bodies move; true within one and a half slops.
    bool SolveTOIPositionConstraints(int32_t toiIndexA, int32_t toiIndexB);

    r2TimeStep m_Step;
    r2Position* m_Positions;
    r2Velocity* m_Velocities;
    // Null when the caller owns the constraint arrays.
    r2StackAllocator* m_Allocator;
    r2ContactPositionConstraint* m_PositionConstraints;
    r2ContactVelocityConstraint* m_VelocityConstraints;
    r2Contact** m_Contacts;
    int32_t m_Count;

private:
    template <bool Fixed> void WarmStartRange(int32_t begin, int32_t end, const uint8_t* fixedEntries);
    template <bool Fixed> void SolveVelocityRange(int32_t begin, int32_t end, const uint8_t* fixedEntries);
    template <bool Fixed>
    bool SolvePositions(int32_t begin, int32_t end, const uint8_t* fixedEntries, bool toi, int32_t toiIndexA, int32_t toiIndexB);
};
