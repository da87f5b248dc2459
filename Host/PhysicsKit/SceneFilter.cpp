/*
 * Decides which shapes collide and with what friction and restitution, then keeps contacts that
 * are reported but not solved away from the solver. ObjectsMayMeet rejects pairs as they form,
 * DecidePair runs the scene's shader for the rest and caches its answer in m_Decisions, and
 * KitWorld::solveConstraints uses those answers to take points out and put them back. The Bullet
 * hooks are global functions, so they reach the right scene through the shapes they are given.
 */
#include <algorithm>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "Host/PhysicsKit/SceneInternal.h"

// Pair filtering at shape level. Bullet offers three places: the broad
// phase's overlap filter (object pairs, when a pair appears), the
// dispatcher's near callback (object pairs, every step) and the compound
// child callbacks (child pairs, every step). The broad phase rejects what can
// never meet; the other two ask the scene's shader, whose answer is cached
// per shape pair until either shape's filter data is set again.
namespace physkit
{
namespace
{
// Kinematic is added to dynamic, not put in its place, so a shader testing for dynamic matches
// kinematic actors too.
uint32_t FilterAttributes(const ShapeImpl& shape)
{
    uint32_t attributes = kFilterObjectStatic;
    if (shape.m_Actor->m_Dynamic)
        attributes |= kFilterObjectDynamic | (shape.m_Actor->IsKinematic() ? uint32_t(kFilterObjectKinematic) : 0u);
    if (shape.IsTrigger())
        attributes |= kFilterObjectTrigger;
    return attributes;
}

// Called for child shapes of compounds, where one object may hold shapes with different filter
// data. Returning true lets Bullet go on, so shapes the kit cannot identify collide as usual.
bool KitChildPairCallback(const btCollisionShape* shape0, const btCollisionShape* shape1)
{
    ShapeImpl* a = static_cast<ShapeImpl*>(shape0->getUserPointer());
    ShapeImpl* b = static_cast<ShapeImpl*>(shape1->getUserPointer());
    if (a == nullptr || b == nullptr || a->m_Actor == nullptr || b->m_Actor == nullptr || a->Scene() == nullptr)
        return true;
    return a->Scene()->DecidePair(*a, *b).Collides();
}

ShapeImpl* ShapeOfWrapper(const btCollisionObjectWrapper* wrapper)
{
    // In a compound the wrapper holds the child, whose user pointer names the exact shape.
    // Temporary shapes, such as a single mesh triangle, carry no pointer, so the object is asked
    // instead.
    if (void* user = wrapper->getCollisionShape()->getUserPointer())
        return static_cast<ShapeImpl*>(user);
    return ShapeOfObject(wrapper->getCollisionObject());
}

// For 0.2 and 0.6 the results are 0.2 for min, 0.12 for multiply, 0.6 for max and 0.4 for the
// average, which also serves any other mode.
float CombineValues(float a, float b, CombineMode mode)
{
    switch (mode)
    {
    case kCombineMin:
        return std::min(a, b);
    case kCombineMultiply:
        return a * b;
    case kCombineMax:
        return std::max(a, b);
    default:
        return 0.5f * (a + b);
    }
}

// Materials act per contact point: Bullet has one friction coefficient, so
// the combined dynamic friction is used.
bool KitContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int, const btCollisionObjectWrapper* wrapper1, int, int)
{
    const ShapeImpl* a = ShapeOfWrapper(wrapper0);
    const ShapeImpl* b = ShapeOfWrapper(wrapper1);
    // Leaves the values Bullet has already combined for this point.
    if (a == nullptr || b == nullptr)
        return false;
    const MaterialImpl& ma = *a->m_Material;
    const MaterialImpl& mb = *b->m_Material;
    // When the two materials name different modes, the one with the higher enumerator wins, so the
    // order of CombineMode is a priority order.
    point.m_combinedFriction = CombineValues(ma.m_DynamicFriction, mb.m_DynamicFriction, std::max(ma.m_FrictionCombine, mb.m_FrictionCombine));
    point.m_combinedRestitution = CombineValues(ma.m_Restitution, mb.m_Restitution, std::max(ma.m_RestitutionCombine, mb.m_RestitutionCombine));
    return true;
}

// Empties the manifolds but leaves them with the algorithm that owns them. The algorithm is null
// until the pair has first been processed, and then there is nothing to clear.
void ClearPairManifolds(btBroadphasePair& pair)
{
    if (pair.m_algorithm == nullptr)
        return;
    btManifoldArray manifolds;
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i)
        manifolds[i]->clearManifold();
}

ActorCore* ActorOfObject(const btCollisionObject* object, ShapeImpl* shape)
{
    return shape != nullptr ? shape->m_Actor : BodyOfObject(object);
}
} // namespace

void InstallBulletHooks()
{
    // These are process-wide Bullet variables; each scene's constructor stores the same functions
    // again, so repeating it changes nothing.
    gContactAddedCallback = KitContactAdded;
    gCompoundChildShapePairCallback = KitChildPairCallback;
    gCompoundCompoundChildShapePairCallback = KitChildPairCallback;
}

void KitNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    ShapeImpl* a = ShapeOfObject(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
    ShapeImpl* b = ShapeOfObject(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
    // An object that does not stand for one shape gives null here; its pair goes on to Bullet, and
    // KitChildPairCallback decides child by child.
    if (a != nullptr && b != nullptr && a->m_Actor != nullptr && b->m_Actor != nullptr)
    {
        if (!a->Scene()->DecidePair(*a, *b).Collides())
        {
            // The skipped pair is no longer refreshed, so points from before a filter change would
            // linger and still be solved.
            ClearPairManifolds(pair);
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool KitOverlapFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    return m_Scene.ObjectsMayMeet(static_cast<btCollisionObject*>(proxy0->m_clientObject),
                                  static_cast<btCollisionObject*>(proxy1->m_clientObject));
}

// Bullet asks this when a pair forms, not on every step, so it tests only actor kinds, shape flags
// and scene flags and leaves filter data to DecidePair. Objects without a known actor are let
// through.
bool SceneImpl::ObjectsMayMeet(const btCollisionObject* objectA, const btCollisionObject* objectB) const
{
    ShapeImpl* shapeA = ShapeOfObject(objectA);
    ShapeImpl* shapeB = ShapeOfObject(objectB);
    const ActorCore* actorA = ActorOfObject(objectA, shapeA);
    const ActorCore* actorB = ActorOfObject(objectB, shapeB);
    if (actorA == nullptr || actorB == nullptr)
        return true;
    if (actorA == actorB || (!actorA->m_Dynamic && !actorB->m_Dynamic))
        return false;
    const bool triggerA = shapeA != nullptr && shapeA->IsTrigger();
    const bool triggerB = shapeB != nullptr && shapeB->IsTrigger();
    // A null shape means the object is a whole body, which counts as simulating here; its single
    // shapes are judged later.
    const bool simulatesA = shapeA == nullptr || shapeA->Simulates();
    const bool simulatesB = shapeB == nullptr || shapeB->Simulates();
    if ((!triggerA && !simulatesA) || (!triggerB && !simulatesB))
        return false;
    // Returns before the kinematic tests, so a kinematic trigger meets a static box even without
    // kSceneKinematicStaticPairs. Two triggers need their own scene flag.
    if (triggerA || triggerB)
        return !(triggerA && triggerB) || (m_Flags & kSceneTriggerTriggerReports) != 0;
    const bool movingA = actorA->m_Dynamic && !actorA->IsKinematic();
    const bool movingB = actorB->m_Dynamic && !actorB->IsKinematic();
    if (movingA || movingB)
        return true;
    // Neither actor moves freely here and two statics were rejected above, so what remains is two
    // kinematics or a kinematic with a static.
    const bool bothKinematic = actorA->m_Dynamic && actorB->m_Dynamic;
    return (m_Flags & (bothKinematic ? kSceneKinematicPairs : kSceneKinematicStaticPairs)) != 0;
}

const PairDecision& SceneImpl::DecidePair(ShapeImpl& a, ShapeImpl& b)
{
    // Ordering by id gives one entry and one argument order for the shader: shapes 7 and 3 are
    // handled as 3 and 7 whichever comes first.
    ShapeImpl& first = a.m_Id < b.m_Id ? a : b;
    ShapeImpl& second = a.m_Id < b.m_Id ? b : a;
    auto [it, inserted] = m_Decisions.try_emplace(ShapePairKey(first.m_Id, second.m_Id));
    PairDecision& decision = it->second;
    // A stored generation that differs from the shape's current one means its filter data was set
    // since, so the shader is asked again.
    if (inserted || decision.generation0 != first.m_FilterGeneration || decision.generation1 != second.m_FilterGeneration)
    {
        uint32_t pairFlags = 0;
        decision.filterFlags =
            m_FilterShader(FilterAttributes(first), first.m_SimulationFilter, FilterAttributes(second), second.m_SimulationFilter, pairFlags);
        decision.pairFlags = pairFlags;
        // Rejected pairs count too, since their manifolds may still hold old points. The flag is
        // not cleared here, so once set it keeps HoldBackUnsolvedContacts scanning.
        if (!decision.Collides() || (pairFlags & kPairSolveContact) == 0)
            m_SomePairsUnsolved = true;
        decision.generation0 = first.m_FilterGeneration;
        decision.generation1 = second.m_FilterGeneration;
    }
    return decision;
}

// Never runs the shader; null means that the pair has no cached answer.
const PairDecision* SceneImpl::FindDecision(const ShapeImpl& a, const ShapeImpl& b) const
{
    auto it = m_Decisions.find(ShapePairKey(a.m_Id, b.m_Id));
    return it != m_Decisions.end() ? &it->second : nullptr;
}

void SceneImpl::ForgetShapePairs(const ShapeImpl& shape)
{
    for (auto it = m_Decisions.begin(); it != m_Decisions.end();)
    {
        // Each 32-bit half of the key is a shape id, and the shape may be in either, so both are
        // compared across all entries.
        if (uint32_t(it->first >> 32) == shape.m_Id || uint32_t(it->first) == shape.m_Id)
            it = m_Decisions.erase(it);
        else
            ++it;
    }
}

// Points of suppressed pairs (left from before a filter change) go; points of
// pairs that report without solving sit out the solver and come back after.
void SceneImpl::HoldBackUnsolvedContacts()
{
    m_HeldPoints.clear();
    // Saves the walk over all manifolds while every pair decided so far is both allowed and
    // solved.
    if (!m_SomePairsUnsolved)
        return;
    for (int i = 0; i < m_Dispatcher->getNumManifolds(); ++i)
    {
        btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        // Bullet does not solve contacts of objects without contact response, so their points can
        // stay.
        if (!object0->hasContactResponse() || !object1->hasContactResponse())
            continue;
        ShapeImpl* fixed0 = ShapeOfObject(object0);
        ShapeImpl* fixed1 = ShapeOfObject(object1);
        // Goes backwards because Bullet fills a removed slot with the last point: removing point 1
        // of 0, 1, 2 moves 2 into slot 1, where a forward loop would miss it.
        for (int p = manifold->getNumContacts() - 1; p >= 0; --p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // For an object made of several shapes, the index stored in the point tells which part
            // was touched, so points of one manifold can get different answers.
            ShapeImpl* a = fixed0 != nullptr ? fixed0 : ShapeOfPart(object0, point.m_index0);
            ShapeImpl* b = fixed1 != nullptr ? fixed1 : ShapeOfPart(object1, point.m_index1);
            if (a == nullptr || b == nullptr)
                continue;
            const PairDecision* decision = FindDecision(*a, *b);
            if (decision == nullptr)
                continue;
            if (!decision->Collides())
                manifold->removeContactPoint(p);
            else if ((decision->pairFlags & kPairSolveContact) == 0)
            {
                // Stored before the removal, because point refers to the manifold's own slot,
                // which is overwritten or given up next.
                m_HeldPoints.push_back(HeldPoint{manifold, point});
                manifold->removeContactPoint(p);
            }
        }
    }
}

void SceneImpl::RestoreHeldContacts()
{
    // Passing true marks the point as predictive, which skips Bullet's assertion on the contact
    // distance. There is room for it, since each held point was taken from this same manifold.
    for (const HeldPoint& held : m_HeldPoints)
        held.manifold->addManifoldPoint(held.point, true);
    m_HeldPoints.clear();
}

// Bullet calls this after collision detection has filled the manifolds. Holding and restoring must
// enclose the solver in the same call, since the held entries point to manifolds that a later step
// may free.
void KitWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    m_Scene.HoldBackUnsolvedContacts();
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
    m_Scene.RestoreHeldContacts();
}
} // namespace physkit
