/*
 * Runs the stages of a physics step as parallel jobs over slices of an array: clearing flags and
 * forces, the narrow phase, the search for new contacts, fixture bounds and the earliest time of
 * impact. Each Execute passes a captureless lambda to RunRanges, and the job gets its task back
 * through userData and its slice through the range index. What a job finds goes into its range's
 * own list or slot, which r2ApplyProxyMoves, Reduce or the stepping thread reads once the jobs are
 * done. Some Executes wait for their jobs and others return while they run; after the latter, Wait
 * must come before the results are read or the task is destroyed.
 */
#include "Modules/Physics2D/Solver/r2Tasks.h"

#include <algorithm>

#include "Modules/Physics2D/Solver/r2Collision.h"
#include "Modules/Physics2D/Solver/r2Island.h"
#include "Modules/Physics2D/Solver/r2World.h"

// Goes through a local array because the queue's JobRange and the task's r2TaskRange are separate
// types. The output array needs room for up to kMaxJobRanges entries.
int32_t r2SplitRanges(r2TaskRange* ranges, int32_t count, int32_t itemsPerJob)
{
    JobRange split[kMaxJobRanges];
    const int32_t rangeCount = SplitIntoJobRanges(split, count, itemsPerJob);
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        ranges[i].start = split[i].start;
        ranges[i].count = split[i].count;
        ranges[i].totalJobCount = split[i].totalJobCount;
    }
    return rangeCount;
}

void r2RangedTask::RunRanges(JobForEachFunc function, bool wait)
{
    // Asked through the virtual call: tasks that keep their own array pass null and 0 to the base
    // constructor and report the real count by overriding GetItemCount.
    const int32_t count = GetItemCount();
    // Leaves m_JobCount at its initial 0, so a later loop over the ranges, as in Reduce, finds
    // nothing to read.
    if (count < 1)
        return;
    m_JobCount = r2SplitRanges(m_Ranges, count, m_ItemsPerJob);
    // The jobs get this task itself as userData and read m_Ranges from it, so the ranges must be
    // filled before this call and the task must outlive the fence.
    ScheduleJobForEach(m_Fence, function, this, m_JobCount, nullptr, kJobFlagSubmitAtOnce);
    if (wait)
        SyncFence(m_Fence);
}

void r2RangedTask::RunRangesHere(JobForEachFunc function)
{
    const int32_t count = GetItemCount();
    if (count < 1)
        return;
    // The split is the same as in RunRanges, so results land in the same range slots and code that
    // reads them need not know which of the two ran.
    m_JobCount = r2SplitRanges(m_Ranges, count, m_ItemsPerJob);
    for (int32_t i = 0; i < m_JobCount; ++i)
        function(this, unsigned(i));
}

namespace
{
// Read when a task is constructed, so a task's items per job are fixed from then on.
const r2JobOptions& JobOptions()
{
    return r2GetSolverSettings().jobOptions;
}

// The body (or contact) pointers of a task's range.
template <class T> T** RangeBegin(const r2RangedTask& task, void* items, unsigned index)
{
    // The array travels as void*, so T must be the pointer type the constructor was given. A range
    // with start 64 and count 64 runs from items + 64 up to, but not including, items + 128.
    return static_cast<T**>(items) + task.GetRange(index).start;
}
template <class T> T** RangeEnd(const r2RangedTask& task, void* items, unsigned index)
{
    const r2TaskRange& range = task.GetRange(index);
    return static_cast<T**>(items) + range.start + range.count;
}

// The flags are read atomically: while the narrow phase runs before a
// discrete solve, the bodies' island flags are cleared beside it.
bool IsMoving(const r2Body* body)
{
    // An awake body that is not static counts as moving, whatever its velocity.
    return (r2LoadFlags(body->m_Flags) & r2Body::e_awakeFlag) != 0 && body->m_Type != r2_staticBody;
}
} // namespace

// Force clearing.

r2ClearBodyForcesTask::r2ClearBodyForcesTask(r2World* world, dynamic_array<r2Body*>& bodies)
    : r2RangedTask(world, JobOptions().clearBodyForcesPerJob, bodies.data(), int32_t(bodies.size()))
{
}

// Returns without waiting; the bodies' forces must not be read or added to until the fence is
// synced.
void r2ClearBodyForcesTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2RangedTask& task = *static_cast<r2RangedTask*>(userData);
            for (r2Body** b = RangeBegin<r2Body>(task, task.m_Items, index); b != RangeEnd<r2Body>(task, task.m_Items, index); ++b)
            {
                (*b)->m_Force.SetZero();
                (*b)->m_Torque = 0.0f;
            }
        },
        false);
}

// Island flag clearing.

r2ClearBodyIslandFlagsTask::r2ClearBodyIslandFlagsTask(r2World* world, dynamic_array<r2Body*>& bodies)
    : r2ClearFlagsTask(world, JobOptions().clearFlagsPerJob, bodies.data(), int32_t(bodies.size()))
{
}

void r2ClearBodyIslandFlagsTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2RangedTask& task = *static_cast<r2RangedTask*>(userData);
            // Atomically: the narrow phase may read the flags meanwhile.
            for (r2Body** b = RangeBegin<r2Body>(task, task.m_Items, index); b != RangeEnd<r2Body>(task, task.m_Items, index); ++b)
                r2ClearFlags((*b)->m_Flags, uint16_t(r2Body::e_islandFlag | r2Body::e_startAsleepFlag));
        },
        false);
}

r2ClearContactIslandFlagsTask::r2ClearContactIslandFlagsTask(r2World* world, dynamic_array<r2Contact*>& contacts)
    : r2ClearFlagsTask(world, JobOptions().clearFlagsPerJob, contacts.data(), int32_t(contacts.size()))
{
}

// A plain write is enough here as long as each contact is listed once, so that one job owns it,
// and nothing else changes contact flags before the fence is synced.
void r2ClearContactIslandFlagsTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2RangedTask& task = *static_cast<r2RangedTask*>(userData);
            for (r2Contact** c = RangeBegin<r2Contact>(task, task.m_Items, index); c != RangeEnd<r2Contact>(task, task.m_Items, index); ++c)
                (*c)->m_Flags &= ~uint32_t(r2Contact::e_islandFlag);
        },
        false);
}

r2ClearContinuousBodyIslandFlagsTask::r2ClearContinuousBodyIslandFlagsTask(r2World* world, dynamic_array<r2Body*>& bodies)
    : r2ClearContinuousFlagsTask(world, JobOptions().clearFlagsPerJob, bodies.data(), int32_t(bodies.size()))
{
}

void r2ClearContinuousBodyIslandFlagsTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2RangedTask& task = *static_cast<r2RangedTask*>(userData);
            for (r2Body** b = RangeBegin<r2Body>(task, task.m_Items, index); b != RangeEnd<r2Body>(task, task.m_Items, index); ++b)
            {
                r2Body* body = *b;
                // Not atomic, unlike r2ClearBodyIslandFlagsTask: this form relies on nobody else
                // touching the body flags while it runs.
                body->m_Flags &= uint16_t(~(r2Body::e_islandFlag | r2Body::e_startAsleepFlag));
                // Puts the sweep's start back at the beginning of the step. ContactTime measures
                // from the later alpha0 of the two bodies, so a value left from an earlier step
                // would hide part of the motion.
                body->m_Sweep.alpha0 = 0.0f;
                body->m_IslandIndex = -1;
            }
        },
        false);
}

r2ClearContinuousContactIslandFlagsTask::r2ClearContinuousContactIslandFlagsTask(r2World* world, dynamic_array<r2Contact*>& contacts)
    : r2ClearContinuousFlagsTask(world, JobOptions().clearFlagsPerJob, contacts.data(), int32_t(contacts.size()))
{
}

void r2ClearContinuousContactIslandFlagsTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2RangedTask& task = *static_cast<r2RangedTask*>(userData);
            for (r2Contact** c = RangeBegin<r2Contact>(task, task.m_Items, index); c != RangeEnd<r2Contact>(task, task.m_Items, index); ++c)
            {
                r2Contact* contact = *c;
                contact->m_IslandIndexA = -1;
                contact->m_IslandIndexB = -1;
                // Dropping e_toiFlag marks the cached m_Toi as stale, so ContactTime computes it
                // anew. The count of 0 gives the contact its full allowance of sub-steps again,
                // and 1 stands for no impact.
                contact->m_Flags &= ~uint32_t(r2Contact::e_islandFlag | r2Contact::e_toiFlag);
                contact->m_ToiCount = 0;
                contact->m_Toi = 1.0f;
            }
        },
        false);
}

// Narrow phase.

namespace
{
// One contact of the narrow phase; answers whether it carries a request for
// the serial pass.
bool CollideContact(r2Contact* contact, const r2ContactManager& manager, bool clearIslandFlag)
{
    // Done before the early returns, so that a contact between sleeping bodies or one about to be
    // destroyed loses the flag too.
    if (clearIslandFlag)
        contact->m_Flags &= ~uint32_t(r2Contact::e_islandFlag);
    r2Fixture* fixtureA = contact->GetFixtureA();
    r2Fixture* fixtureB = contact->GetFixtureB();
    const int32_t indexA = contact->GetChildIndexA();
    const int32_t indexB = contact->GetChildIndexB();
    const r2Body* bodyA = fixtureA->GetBody();
    const r2Body* bodyB = fixtureB->GetBody();

    // Comes before the test for moving bodies, so a contact that is no longer allowed is also
    // found when both bodies sleep.
    if ((contact->m_Flags & r2Contact::e_filterFlag) != 0)
    {
        // The bodies are asked first, and the user's filter only if they agree. The filter is
        // called from inside jobs, so it has to cope with several calls at once.
        if (!bodyB->ShouldCollide(bodyA) ||
            (manager.m_ContactFilter != nullptr && !manager.m_ContactFilter->ShouldCollide(fixtureA, fixtureB)))
        {
            // Only a request: destroying a contact changes lists that other jobs are reading, so
            // it is left to the serial pass.
            contact->m_Flags |= r2Contact::e_destroyRequest;
            return true;
        }
        // Cleared only once the contact has passed, so the filter is not asked again until the
        // flag is set anew.
        contact->m_Flags &= ~uint32_t(r2Contact::e_filterFlag);
    }

    // With neither body moving, the manifold and the touching flag from the last update stay as
    // they are.
    if (!IsMoving(bodyA) && !IsMoving(bodyB))
        return false;

    if (!manager.m_BroadPhase.TestOverlap(fixtureA->m_Proxies[indexA].proxyId, fixtureB->m_Proxies[indexB].proxyId))
    {
        contact->m_Flags |= r2Contact::e_destroyRequest;
        return true;
    }

    // Has to be copied before Evaluate overwrites the manifold, since the impulse matching below
    // reads the old points.
    contact->m_OldManifold.manifold = contact->m_Manifold;
    contact->m_OldManifold.radiusA = contact->m_RadiusA;
    contact->m_OldManifold.radiusB = contact->m_RadiusB;
    // Enables the contact again at each update, so a disabling lasts for one update unless
    // e_keptDisabledFlag is set.
    if ((contact->m_Flags & r2Contact::e_keptDisabledFlag) == 0)
        contact->m_Flags |= r2Contact::e_enabledFlag;

    const bool wasTouching = (contact->m_Flags & r2Contact::e_touchingFlag) != 0;
    const bool sensor = fixtureA->IsSensor() || fixtureB->IsSensor();
    uint32_t requests = 0;
    bool touching;
    if (sensor)
    {
        // A sensor needs only a yes or no. Its manifold is left without points, so there is
        // nothing for a solver to push apart.
        touching = r2TestOverlap(fixtureA->GetShape(), indexA, fixtureB->GetShape(), indexB, bodyA->GetTransform(), bodyB->GetTransform());
        contact->m_Manifold.pointCount = 0;
    }
    else
    {
        contact->m_RadiusA = fixtureA->GetShape()->m_Radius;
        contact->m_RadiusB = fixtureB->GetShape()->m_Radius;
        contact->Evaluate(&contact->m_Manifold, bodyA->GetTransform(), bodyB->GetTransform());
        touching = contact->m_Manifold.pointCount > 0;
        const r2Manifold& oldManifold = contact->m_OldManifold.manifold;
        // Carries the impulses of the last update over to points with the same id key, so the
        // solver can start near its last answer. With old keys 5 and 9 holding 2.0 and 3.0, and
        // new keys 9 and 12, the first new point starts at 3.0 and the second at 0.
        for (int32_t i = 0; i < contact->m_Manifold.pointCount; ++i)
        {
            r2ManifoldPoint* point = contact->m_Manifold.points + i;
            point->normalImpulse = 0.0f;
            point->tangentImpulse = 0.0f;
            const uint32_t key = point->id.GetKey();
            for (int32_t j = 0; j < oldManifold.pointCount; ++j)
            {
                if (oldManifold.points[j].id.GetKey() == key)
                {
                    point->normalImpulse = oldManifold.points[j].normalImpulse;
                    point->tangentImpulse = oldManifold.points[j].tangentImpulse;
                    break;
                }
            }
        }
        // Raised for solid contacts only, and with or without a listener. A sensor's change of
        // state is reported just through the begin and end requests below.
        if (touching != wasTouching)
            requests |= r2Contact::e_touchingChangedRequest;
    }

    if (touching)
        contact->m_Flags |= r2Contact::e_touchingFlag;
    else
        contact->m_Flags &= ~uint32_t(r2Contact::e_touchingFlag);

    // For a solid contact, the first touch asks for begin and pre-solve, a continued touch for
    // pre-solve alone, and a parting for end. A sensor never asks for pre-solve. Without a
    // listener none of these is raised.
    if (manager.m_ContactListener != nullptr)
    {
        if (touching && !wasTouching)
            requests |= r2Contact::e_beginContactRequest;
        if (touching && !sensor)
            requests |= r2Contact::e_preSolveRequest;
        if (!touching && wasTouching)
            requests |= r2Contact::e_endContactRequest;
    }
    // The flags tell the serial pass what to do, and the return value puts the contact on the list
    // which that pass reads.
    contact->m_Flags |= requests;
    return requests != 0;
}
} // namespace

r2ContactsCollideTask::r2ContactsCollideTask(r2World* world, dynamic_array<r2Contact*>& contacts, bool clearIslandFlags)
    : r2RangedTask(world, JobOptions().collideContactsPerJob, nullptr, 0), m_ContactManager(&world->m_ContactManager),
      m_Contacts(contacts.data()), m_ContactCount(int32_t(contacts.size())), m_ClearIslandFlags(clearIslandFlags)
{
}

void r2ContactsCollideTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            // RunRanges passes the address of its r2RangedTask part, and the void* is cast
            // straight to the derived task. That relies on the base lying at the start of the
            // object, as it does with this single inheritance.
            r2ContactsCollideTask& task = *static_cast<r2ContactsCollideTask*>(userData);
            const r2TaskRange& range = task.m_Ranges[index];
            dynamic_array<r2Contact*>& results = task.m_Results[index].items;
            // A contact is listed at most once, so this capacity is enough and the pushes never
            // have to grow the list.
            results.reserve(size_t(range.count));
            for (int64_t i = range.start; i < range.start + range.count; ++i)
            {
                r2Contact* contact = task.m_Contacts[i];
                if (CollideContact(contact, *task.m_ContactManager, task.m_ClearIslandFlags))
                    results.push_back(contact);
            }
        },
        false);
}

// Sensor refresh.

r2UpdateTriggerContactsTask::r2UpdateTriggerContactsTask(r2World* world, dynamic_array<r2Contact*>& contacts)
    : r2RangedTask(world, JobOptions().updateTriggerContactsPerJob, nullptr, 0), m_ContactManager(&world->m_ContactManager),
      m_Contacts(contacts.data()), m_ContactCount(int32_t(contacts.size()))
{
}

// Only reads contacts and bodies; each range's list keeps the order of the contact array. Returns
// without waiting, so the lists are complete only after Wait.
void r2UpdateTriggerContactsTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2UpdateTriggerContactsTask& task = *static_cast<r2UpdateTriggerContactsTask*>(userData);
            const r2TaskRange& range = task.m_Ranges[index];
            dynamic_array<r2Contact*>& results = task.m_Results[index].items;
            results.reserve(size_t(range.count));
            for (int64_t i = range.start; i < range.start + range.count; ++i)
            {
                r2Contact* contact = task.m_Contacts[i];
                if (!contact->IsEnabled())
                    continue;
                const r2Fixture* fixtureA = contact->GetFixtureA();
                const r2Fixture* fixtureB = contact->GetFixtureB();
                if (!fixtureA->IsSensor() && !fixtureB->IsSensor())
                    continue;
                if (!IsMoving(fixtureA->GetBody()) && !IsMoving(fixtureB->GetBody()))
                    continue;
                results.push_back(contact);
            }
        },
        false);
}

// New-contact search.

namespace
{
// Whether body B already holds a contact of the two fixture children, in
// either order.
bool HasContact(const r2Fixture* fixtureA, int32_t indexA, const r2Fixture* fixtureB, int32_t indexB)
{
    const r2Body* bodyA = fixtureA->GetBody();
    // Each edge names the body at its far end, so contacts with other bodies are passed over
    // without being loaded. The cost grows with the number of contacts body B has.
    for (const r2ContactEdge* edge = fixtureB->GetBody()->m_ContactList; edge != nullptr; edge = edge->next)
    {
        if (edge->other != bodyA)
            continue;
        const r2Contact* contact = edge->contact;
        const r2Fixture* fA = contact->GetFixtureA();
        const r2Fixture* fB = contact->GetFixtureB();
        const int32_t iA = contact->GetChildIndexA();
        const int32_t iB = contact->GetChildIndexB();
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
            return true;
        // A contact may hold its fixtures the other way round from the pair. One stored as (F2,
        // child 0, F1, child 3) fails the first test for the query (F1, 3, F2, 0) and is found by
        // this one.
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
            return true;
    }
    return false;
}

// The tree's leaves overlapping the entry's fat box, as pairs with the entry.
void QueryPairs(const r2DynamicTree& tree, int32_t queryId, dynamic_array<r2Pair>& pairs)
{
    const r2AABB& fat = tree.GetFatAABB(queryId);
    const r2TreeNode* nodes = tree.GetNodes();
    r2GrowableStack stack(kMemTempJobAlloc);
    stack.Push(tree.GetRoot());
    while (stack.GetCount() > 0)
    {
        const int32_t nodeId = stack.Pop();
        // An empty tree has a null root, so the search then ends at once.
        if (nodeId == r2_nullNode)
            continue;
        const r2TreeNode* node = nodes + nodeId;
        // An inner node's box encloses its children's boxes, so a miss here rules out the whole
        // subtree.
        if (!r2TestOverlap(node->aabb, fat))
            continue;
        if (!node->IsLeaf())
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
            continue;
        }
        // The entry's own leaf overlaps its own fat box and would otherwise be paired with itself.
        if (nodeId == queryId)
            continue;
        r2Pair pair;
        // Putting the smaller id first makes a pair look the same from either side: 7 finding 3
        // and 3 finding 7 both give (3, 7), so the duplicates can be recognised.
        pair.proxyIdA = std::min(nodeId, queryId);
        pair.proxyIdB = std::max(nodeId, queryId);
        pairs.push_back(pair);
    }
}
} // namespace

bool r2IsNewContactPair(const r2ContactManager& manager, const r2Pair& pair)
{
    const r2FixtureProxy* proxyA = static_cast<const r2FixtureProxy*>(manager.m_BroadPhase.GetUserData(pair.proxyIdA));
    const r2FixtureProxy* proxyB = static_cast<const r2FixtureProxy*>(manager.m_BroadPhase.GetUserData(pair.proxyIdB));
    r2Fixture* fixtureA = proxyA->fixture;
    r2Fixture* fixtureB = proxyB->fixture;
    const r2Body* bodyA = fixtureA->GetBody();
    const r2Body* bodyB = fixtureB->GetBody();
    if (bodyA == bodyB)
        return false;
    if (HasContact(fixtureA, proxyA->childIndex, fixtureB, proxyB->childIndex))
        return false;
    if (!bodyB->ShouldCollide(bodyA))
        return false;
    // Asked last, and so only for pairs that got past all the other tests. Like the narrow phase's
    // call, it runs inside jobs when r2FindNewContactsTask makes it.
    if (manager.m_ContactFilter != nullptr && !manager.m_ContactFilter->ShouldCollide(fixtureA, fixtureB))
        return false;
    return true;
}

r2FindNewContactsTask::r2FindNewContactsTask(r2World* world)
    : r2RangedTask(world, JobOptions().newContactsPerJob, nullptr, 0), m_ContactManager(&world->m_ContactManager),
      m_MoveBuffer(world->m_ContactManager.m_BroadPhase.GetMoveBuffer().data()),
      m_MoveCount(int32_t(world->m_ContactManager.m_BroadPhase.GetMoveBuffer().size()))
{
}

// The jobs read the tree, the move buffer and the bodies' contact lists without locks, so none of
// these may change until the wait at the end is over.
void r2FindNewContactsTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2FindNewContactsTask& task = *static_cast<r2FindNewContactsTask*>(userData);
            const r2TaskRange& range = task.m_Ranges[index];
            const r2DynamicTree& tree = task.m_ContactManager->m_BroadPhase.GetTree();
            dynamic_array<r2Pair> pairs(kMemTempJobAlloc);
            pairs.reserve(size_t(range.count));
            for (int64_t i = range.start; i < range.start + range.count; ++i)
            {
                const int32_t queryId = task.m_MoveBuffer[i];
                // The move buffer may hold null entries, which have no proxy to search for.
                if (queryId != r2_nullNode)
                    QueryPairs(tree, queryId, pairs);
            }
            // Brings equal pairs next to each other for the skipping loop below, and makes the
            // order of the list depend on proxy ids instead of the shape of the tree.
            std::sort(pairs.begin(), pairs.end(), r2PairLessThan);

            dynamic_array<r2Pair>& newPairs = task.m_NewPairs[index].items;
            // Only a starting size: one moved proxy can yield several new pairs, and the list then
            // grows.
            newPairs.reserve(size_t(range.count));
            size_t i = 0;
            while (i < pairs.size())
            {
                const r2Pair pair = pairs[i];
                ++i;
                // Removes duplicates within this range only. If proxies 3 and 7 both moved and
                // fall in different ranges, both lists hold (3, 7), because neither job creates
                // the contact the other could find. Code that creates contacts from the lists has
                // to allow for that.
                while (i < pairs.size() && pairs[i].proxyIdA == pair.proxyIdA && pairs[i].proxyIdB == pair.proxyIdB)
                    ++i;
                if (r2IsNewContactPair(*task.m_ContactManager, pair))
                    newPairs.push_back(pair);
            }
        },
        true);
}

// Fixture bounds.

void r2CollectProxyMoves(r2Body* body, const r2BroadPhase& broadPhase, dynamic_array<r2ProxyMove>& moves)
{
    r2Transform xf1;
    // Rebuilds the body's transform at the start of its sweep. The sweep stores the centre of
    // mass, so the origin is found by taking off the rotated local centre: with c0 (5, 2), angle 0
    // and local centre (1, 0), the origin is (4, 2).
    xf1.q.Set(body->m_Sweep.a0);
    xf1.p = body->m_Sweep.c0 - r2Mul(xf1.q, body->m_Sweep.localCenter);
    const r2Transform& xf2 = body->m_Xf;
    for (r2Fixture* fixture = body->m_FixtureList; fixture != nullptr; fixture = fixture->m_Next)
    {
        for (int32_t i = 0; i < fixture->m_ProxyCount; ++i)
        {
            r2FixtureProxy* proxy = fixture->m_Proxies + i;
            r2AABB aabb1;
            r2AABB aabb2;
            fixture->m_Shape->ComputeAABB(&aabb1, xf1, proxy->childIndex, true);
            fixture->m_Shape->ComputeAABB(&aabb2, xf2, proxy->childIndex, true);
            // The box covers the fixture at both ends of the motion, so the broad phase can also
            // pair a fast body with things it has passed.
            proxy->aabb.Combine(aabb1, aabb2);
            // While the fat box still contains the new bounds, the tree needs no change. The
            // proxy's own box has been updated by then in either case.
            if (broadPhase.GetFatAABB(proxy->proxyId).Contains(proxy->aabb))
                continue;
            // Only listed here, because moving a proxy changes the tree that other jobs are
            // reading.
            moves.push_back(r2ProxyMove{proxy, xf2.p - xf1.p});
        }
    }
}

namespace
{
// std::sort does not keep the order of equal elements, so the result is fully determined only if
// no proxy is listed twice.
void SortProxyMoves(void* userData)
{
    dynamic_array<r2ProxyMove>& moves = *static_cast<dynamic_array<r2ProxyMove>*>(userData);
    std::sort(moves.begin(), moves.end(), [](const r2ProxyMove& a, const r2ProxyMove& b) { return a.proxy->proxyId < b.proxy->proxyId; });
}
} // namespace

void r2ApplyProxyMoves(r2BroadPhase& broadPhase, r2RangeOutput<r2ProxyMove>* moves, int32_t rangeCount)
{
    // Without sorting, the moves follow the order of the body array, as the ranges are walked in
    // turn. The calls must come after the collecting jobs are done, since MoveProxy changes the
    // broad phase.
    if (!JobOptions().useConsistencySorting)
    {
        for (int32_t r = 0; r < rangeCount; ++r)
        {
            for (const r2ProxyMove& move : moves[r].items)
                broadPhase.MoveProxy(move.proxy->proxyId, move.proxy->aabb, move.displacement);
        }
        return;
    }

    dynamic_array<r2ProxyMove> all(kMemTempJobAlloc);
    size_t total = 0;
    for (int32_t r = 0; r < rangeCount; ++r)
        total += moves[r].items.size();
    // Avoids scheduling a sort job for nothing.
    if (total == 0)
        return;
    all.reserve(total);
    // Joins the lists before sorting, so the way the bodies were cut into ranges no longer
    // matters: lists with ids 9, 4 and 7 are applied as 4, 7, 9.
    for (int32_t r = 0; r < rangeCount; ++r)
        all.insert(all.end(), moves[r].items.begin(), moves[r].items.end());
    JobFence fence;
    ScheduleJob(fence, &SortProxyMoves, &all, kJobFlagSubmitAtOnce);
    // The job sorts the local list in place, so it must be finished before the loop reads that
    // list and before the list goes out of scope.
    SyncFence(fence);
    for (const r2ProxyMove& move : all)
        broadPhase.MoveProxy(move.proxy->proxyId, move.proxy->aabb, move.displacement);
}

r2SynchronizeFixturesTask::r2SynchronizeFixturesTask(r2World* world, r2Body** bodies, int32_t count)
    : r2RangedTask(world, JobOptions().syncDiscreteFixturesPerJob, bodies, count), m_BroadPhase(&world->m_ContactManager.m_BroadPhase)
{
}

void r2SynchronizeFixturesTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2SynchronizeFixturesTask& task = *static_cast<r2SynchronizeFixturesTask*>(userData);
            dynamic_array<r2ProxyMove>& moves = task.m_Moves[index].items;
            // Counts one move per body; a body with several proxies can add more, and the list
            // then grows.
            moves.reserve(size_t(task.m_Ranges[index].count));
            for (r2Body** b = RangeBegin<r2Body>(task, task.m_Items, index); b != RangeEnd<r2Body>(task, task.m_Items, index); ++b)
            {
                // The solve marks the bodies it handled with the island flag, so this must run
                // before the flags are next cleared.
                if (((*b)->m_Flags & r2Body::e_islandFlag) != 0)
                    r2CollectProxyMoves(*b, *task.m_BroadPhase, moves);
            }
        },
        true);
}

r2SynchronizeContinuousFixturesTask::r2SynchronizeContinuousFixturesTask(r2World* world, r2Body** bodies, int32_t count)
    : r2RangedTask(world, JobOptions().syncContinuousFixturesPerJob, bodies, count), m_BroadPhase(&world->m_ContactManager.m_BroadPhase)
{
}

void r2SynchronizeContinuousFixturesTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2SynchronizeContinuousFixturesTask& task = *static_cast<r2SynchronizeContinuousFixturesTask*>(userData);
            dynamic_array<r2ProxyMove>& moves = task.m_Moves[index].items;
            moves.reserve(size_t(task.m_Ranges[index].count));
            for (r2Body** b = RangeBegin<r2Body>(task, task.m_Items, index); b != RangeEnd<r2Body>(task, task.m_Items, index); ++b)
            {
                r2Body* body = *b;
                // Comes before the type test, so that static and kinematic bodies in the island
                // lose the flag too. Each body belongs to one range, which is why a plain write is
                // enough here but not for the contacts below.
                body->m_Flags &= uint16_t(~r2Body::e_islandFlag);
                if (body->m_Type != r2_dynamicBody)
                    continue;
                // The body has moved, so the impact times cached on its contacts no longer hold.
                // Clearing e_toiFlag below makes ContactTime compute them again in the next
                // search.
                r2CollectProxyMoves(body, *task.m_BroadPhase, moves);
                // A contact between two island bodies of different ranges is
                // reached from both jobs.
                for (r2ContactEdge* edge = body->m_ContactList; edge != nullptr; edge = edge->next)
                    r2ClearFlags(edge->contact->m_Flags, r2Contact::e_islandFlag | r2Contact::e_toiFlag);
            }
        },
        true);
}

// Earliest time of impact.

namespace
{
// Just below 1: an impact at or after it is left to the next step.
constexpr float kLastTime = 1.0f - 10.0f * r2::epsilon;

// The contact's time of impact over the rest of the step, from copies of the
// two sweeps (the bodies are shared with other ranges' contacts); 1 for none.
// Answers false for a contact that takes no part.
bool ContactTime(r2Contact* contact, float* time)
{
    // The time found in an earlier sub-step stands until one of the clearing tasks drops the flag,
    // so only contacts affected by the last sub-step are computed again.
    if ((contact->m_Flags & r2Contact::e_toiFlag) != 0)
    {
        *time = contact->m_Toi;
        return true;
    }
    const r2Fixture* fixtureA = contact->GetFixtureA();
    const r2Fixture* fixtureB = contact->GetFixtureB();
    if (fixtureA->IsSensor() || fixtureB->IsSensor())
        return false;
    const r2Body* bodyA = fixtureA->GetBody();
    const r2Body* bodyB = fixtureB->GetBody();
    if (!IsMoving(bodyA) && !IsMoving(bodyB))
        return false;
    // At least one of the bodies must be a bullet; other pairs get no continuous treatment from
    // this search.
    if (!bodyA->IsBullet() && !bodyB->IsBullet())
        return false;

    r2TOIInput input;
    input.sweepA = bodyA->m_Sweep;
    input.sweepB = bodyB->m_Sweep;
    // Both sweeps must start at the same moment. With A at 0.25 and B at 0.5, A's copy is advanced
    // to 0.5 and t0 becomes 0.5.
    float t0 = input.sweepA.alpha0;
    if (input.sweepA.alpha0 < input.sweepB.alpha0)
    {
        t0 = input.sweepB.alpha0;
        input.sweepA.Advance(t0);
    }
    else if (input.sweepB.alpha0 < input.sweepA.alpha0)
    {
        t0 = input.sweepA.alpha0;
        input.sweepB.Advance(t0);
    }
    input.proxyA.Set(fixtureA->GetShape(), contact->GetChildIndexA());
    // Assigned after Set, so that the radius stored on the contact is the one used.
    input.proxyA.m_Radius = contact->m_RadiusA;
    input.proxyB.Set(fixtureB->GetShape(), contact->GetChildIndexB());
    input.proxyB.m_Radius = contact->m_RadiusB;
    input.tMax = 1.0f;

    // The result's t is a fraction of what remains after t0, so it is scaled back to the whole
    // step: with t0 at 0.5 and t at 0.4, the time is 0.5 + 0.5 * 0.4 = 0.7. Any state other than
    // touching counts as no impact and gives 1.
    r2TOIOutput output;
    r2TimeOfImpact(&output, &input);
    *time = output.state == e_toiTouching ? std::min(t0 + (1.0f - t0) * output.t, 1.0f) : 1.0f;
    contact->m_Toi = *time;
    contact->m_Flags |= r2Contact::e_toiFlag;
    return true;
}
} // namespace

r2FindMinimumContactTask::r2FindMinimumContactTask(r2World* world, dynamic_array<r2Contact*>& contacts)
    : r2RangedTask(world, JobOptions().findNearestContactsPerJob, contacts.data(), int32_t(contacts.size()))
{
    // Starts every slot at no impact. As later comparisons are strict, a contact with time 1 is
    // never recorded and the pointer stays null.
    for (int32_t i = 0; i < kMaxJobRanges; ++i)
    {
        m_RangeContacts[i] = nullptr;
        m_RangeTimes[i] = 1.0f;
    }
}

void r2FindMinimumContactTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2FindMinimumContactTask& task = *static_cast<r2FindMinimumContactTask*>(userData);
            for (r2Contact** c = RangeBegin<r2Contact>(task, task.m_Items, index); c != RangeEnd<r2Contact>(task, task.m_Items, index); ++c)
            {
                r2Contact* contact = *c;
                // Reset before any skipping, so that contacts which take no part in the search do
                // not keep indices from the last island either.
                contact->m_IslandIndexA = -1;
                contact->m_IslandIndexB = -1;
                // The test is strict, so a contact whose count equals r2::maxSubSteps still takes
                // part once more. Beyond that it is left out, which keeps one contact from using
                // up sub-steps without end.
                if (!contact->IsEnabled() || contact->m_ToiCount > r2::maxSubSteps)
                    continue;
                float time = 1.0f;
                if (!ContactTime(contact, &time))
                    continue;
                // On equal times the earlier contact in the range stays.
                if (time < task.m_RangeTimes[index])
                {
                    task.m_RangeContacts[index] = contact;
                    task.m_RangeTimes[index] = time;
                }
            }
        },
        true);
}

// Needs the results of a finished Execute. With range times 0.6, 0.3 and 0.3, the second range's
// contact wins. With no items m_JobCount is 0, the minimum stays null and the step is marked
// complete.
bool r2FindMinimumContactTask::Reduce()
{
    m_MinContact = nullptr;
    m_MinTime = 1.0f;
    for (int32_t i = 0; i < m_JobCount; ++i)
    {
        if (m_RangeTimes[i] < m_MinTime)
        {
            m_MinContact = m_RangeContacts[i];
            m_MinTime = m_RangeTimes[i];
        }
    }
    if (m_MinContact != nullptr && m_MinTime <= kLastTime)
        return false;
    m_World->m_StepComplete = true;
    return true;
}

// Integration of a large time-of-impact island.

r2SolveContinuousIslandIntegrationPositionsTask::r2SolveContinuousIslandIntegrationPositionsTask(r2World* world, r2Body** bodies,
                                                                                                 int32_t count, r2Position* positions,
                                                                                                 r2Velocity* velocities, float h)
    : r2RangedTask(world, JobOptions().islandSolverBodiesPerJob, bodies, count), m_Positions(positions), m_Velocities(velocities), m_H(h)
{
}

void r2SolveContinuousIslandIntegrationPositionsTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2SolveContinuousIslandIntegrationPositionsTask& task =
                *static_cast<r2SolveContinuousIslandIntegrationPositionsTask*>(userData);
            // Bodies, positions and velocities run in parallel: entry i of each belongs to the
            // same body, so one range slices all three.
            const r2TaskRange& range = task.m_Ranges[index];
            r2Body** bodies = static_cast<r2Body**>(task.m_Items);
            r2IntegratePositions(task.m_Positions + range.start, task.m_Velocities + range.start, int32_t(range.count), task.m_H);
            // Written back in the same job, as a body's result depends on its own entries alone.
            // Execute waits for the jobs, so the caller may release the arrays once it returns.
            for (int64_t i = range.start; i < range.start + range.count; ++i)
                r2WriteBackBody(bodies[i], task.m_Positions[i], task.m_Velocities[i]);
        },
        true);
}
