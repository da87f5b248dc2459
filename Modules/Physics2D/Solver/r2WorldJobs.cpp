#include <algorithm>

#include "Modules/Physics2D/Solver/r2Island.h"
#include "Modules/Physics2D/Solver/r2Tasks.h"
#include "Modules/Physics2D/Solver/r2World.h"

// The job forms of the stages around the island solve. Each schedules its
// tasks, waits for them and then applies what the jobs listed, on the
// stepping thread and in range order.

namespace
{
bool UseConsistencySorting()
{
    return r2GetSolverSettings().jobOptions.useConsistencySorting;
}

void CreatePairContact(r2ContactManager& manager, const r2Pair& pair)
{
    const r2FixtureProxy* proxyA = static_cast<const r2FixtureProxy*>(manager.m_BroadPhase.GetUserData(pair.proxyIdA));
    const r2FixtureProxy* proxyB = static_cast<const r2FixtureProxy*>(manager.m_BroadPhase.GetUserData(pair.proxyIdB));
    r2Contact* contact = r2Contact::Create(proxyA->fixture, proxyA->childIndex, proxyB->fixture, proxyB->childIndex, manager.m_Allocator);
    if (contact != nullptr)
        manager.AddContact(contact);
}

void SortPairs(void* userData)
{
    dynamic_array<r2Pair>& pairs = *static_cast<dynamic_array<r2Pair>*>(userData);
    std::sort(pairs.begin(), pairs.end(), r2PairLessThan);
}

// Contacts for the new pairs of every range: with consistency sorting in
// proxy-id order, else in range order, so that a pair found by two ranges
// gives one contact either way.
void CreateNewContacts(r2ContactManager& manager, r2FindNewContactsTask& task)
{
    if (!UseConsistencySorting())
    {
        for (int32_t r = 0; r < task.GetJobCount(); ++r)
        {
            for (const r2Pair& pair : task.m_NewPairs[r].items)
            {
                if (r2IsNewContactPair(manager, pair))
                    CreatePairContact(manager, pair);
            }
        }
        return;
    }

    size_t total = 0;
    for (int32_t r = 0; r < task.GetJobCount(); ++r)
        total += task.m_NewPairs[r].items.size();
    if (total == 0)
        return;
    dynamic_array<r2Pair> pairs(kMemTempJobAlloc);
    pairs.reserve(total);
    for (int32_t r = 0; r < task.GetJobCount(); ++r)
        pairs.insert(pairs.end(), task.m_NewPairs[r].items.begin(), task.m_NewPairs[r].items.end());
    JobFence fence;
    ScheduleJob(fence, &SortPairs, &pairs, kJobFlagSubmitAtOnce);
    SyncFence(fence);
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        if (i > 0 && pairs[i].proxyIdA == pairs[i - 1].proxyIdA && pairs[i].proxyIdB == pairs[i - 1].proxyIdB)
            continue;
        CreatePairContact(manager, pairs[i]);
    }
}

// Destruction, wake-ups and listener calls the narrow-phase jobs asked for.
void ApplyCollideResults(r2ContactManager& manager, r2ContactsCollideTask& task)
{
    r2ContactListener* listener = manager.m_ContactListener;
    for (int32_t r = 0; r < task.GetJobCount(); ++r)
    {
        for (r2Contact* contact : task.m_Results[r].items)
        {
            const uint32_t flags = contact->m_Flags;
            if ((flags & r2Contact::e_destroyRequest) != 0)
            {
                manager.Destroy(contact);
                continue;
            }
            if ((flags & r2Contact::e_touchingChangedRequest) != 0)
            {
                contact->GetFixtureA()->GetBody()->SetAwake(true);
                contact->GetFixtureB()->GetBody()->SetAwake(true);
            }
            if (listener != nullptr)
            {
                if ((flags & r2Contact::e_beginContactRequest) != 0)
                    listener->BeginContact(contact);
                if ((flags & r2Contact::e_preSolveRequest) != 0)
                    listener->PreSolve(contact, &contact->m_OldManifold.manifold);
                if ((flags & r2Contact::e_endContactRequest) != 0)
                    listener->EndContact(contact);
            }
            contact->m_Flags &= ~uint32_t(r2Contact::e_requestFlags);
        }
    }
}
} // namespace

void r2World::FindNewContactsJobs()
{
    r2BroadPhase& broadPhase = m_ContactManager.m_BroadPhase;
    if (broadPhase.GetMoveBuffer().empty())
        return;
    {
        r2FindNewContactsTask task(this);
        task.Execute();
        CreateNewContacts(m_ContactManager, task);
    }
    broadPhase.ClearMoveBuffer();
}

// Both arrays' jobs finish before either serial pass: the discrete pass wakes
// bodies and calls the listener, which the continuous array's jobs would
// otherwise read while it runs. Before a discrete solve, the island flags are
// cleared in the same round: each contact's by the job that collides it, the
// bodies' by jobs of their own beside those (they only clear the island and
// start-asleep bits, which the narrow phase never reads), the joints' here
// (docs/decisions/modules-physics2d-solver.md#island-flags-are-cleared-in-the).
void r2World::CollideJobs(bool clearIslandFlags)
{
    r2ClearBodyIslandFlagsTask moving(this, m_MovingBodies);
    r2ClearBodyIslandFlagsTask statics(this, m_StaticBodies);
    if (clearIslandFlags)
    {
        moving.Execute();
        statics.Execute();
        for (r2Joint* joint = m_JointList; joint != nullptr; joint = joint->m_Next)
            joint->m_IslandFlag = false;
    }
    if (m_ContactManager.m_DiscreteContacts.empty() && m_ContactManager.m_ContinuousContacts.empty())
    {
        moving.Wait();
        statics.Wait();
        return;
    }
    r2ContactsCollideTask discrete(this, m_ContactManager.m_DiscreteContacts, clearIslandFlags);
    r2ContactsCollideTask continuous(this, m_ContactManager.m_ContinuousContacts, clearIslandFlags);
    discrete.Execute();
    continuous.Execute();
    discrete.Wait();
    continuous.Wait();
    // The serial pass wakes bodies: the flag jobs are done first.
    moving.Wait();
    statics.Wait();
    ApplyCollideResults(m_ContactManager, discrete);
    ApplyCollideResults(m_ContactManager, continuous);
}

void r2World::ClearForcesJobs()
{
    r2ClearBodyForcesTask moving(this, m_MovingBodies);
    r2ClearBodyForcesTask statics(this, m_StaticBodies);
    moving.Execute();
    statics.Execute();
    moving.Wait();
    statics.Wait();
}

// The force jobs write only the bodies' forces, which the sensor search
// never reads; the serial pass (the listener's calls) runs once both kinds
// are done, so it sees the forces cleared as after ClearForcesJobs
// (docs/decisions/modules-physics2d-solver.md#forces-are-cleared-in-the-sensor).
void r2World::UpdateTriggerContactsJobs(bool clearForces)
{
    r2ClearBodyForcesTask moving(this, m_MovingBodies);
    r2ClearBodyForcesTask statics(this, m_StaticBodies);
    if (clearForces)
    {
        moving.Execute();
        statics.Execute();
    }
    r2UpdateTriggerContactsTask discrete(this, m_ContactManager.m_DiscreteContacts);
    r2UpdateTriggerContactsTask continuous(this, m_ContactManager.m_ContinuousContacts);
    discrete.Execute();
    continuous.Execute();
    discrete.Wait();
    continuous.Wait();
    moving.Wait();
    statics.Wait();
    r2ContactListener* listener = m_ContactManager.m_ContactListener;
    for (r2UpdateTriggerContactsTask* task : {&discrete, &continuous})
    {
        for (int32_t r = 0; r < task->GetJobCount(); ++r)
        {
            for (r2Contact* contact : task->m_Results[r].items)
                contact->Update(listener);
        }
    }
}

void r2World::SynchronizeFixturesJobs()
{
    if (m_MovingBodies.empty())
        return;
    r2SynchronizeFixturesTask task(this, m_MovingBodies.data(), int32_t(m_MovingBodies.size()));
    task.Execute();
    r2ApplyProxyMoves(m_ContactManager.m_BroadPhase, task.m_Moves, task.GetJobCount());
}

void r2World::SynchronizeContinuousFixturesJobs(r2Island& island)
{
    r2SynchronizeContinuousFixturesTask task(this, island.m_Bodies, island.m_BodyCount);
    task.Execute();
    r2ApplyProxyMoves(m_ContactManager.m_BroadPhase, task.m_Moves, task.GetJobCount());
}

void r2World::ClearIslandFlagsJobs()
{
    r2ClearBodyIslandFlagsTask moving(this, m_MovingBodies);
    r2ClearBodyIslandFlagsTask statics(this, m_StaticBodies);
    r2ClearContactIslandFlagsTask discrete(this, m_ContactManager.m_DiscreteContacts);
    r2ClearContactIslandFlagsTask continuous(this, m_ContactManager.m_ContinuousContacts);
    moving.Execute();
    statics.Execute();
    discrete.Execute();
    continuous.Execute();
    for (r2Joint* joint = m_JointList; joint != nullptr; joint = joint->m_Next)
        joint->m_IslandFlag = false;
    moving.Wait();
    statics.Wait();
    discrete.Wait();
    continuous.Wait();
}
