/*
 * Drives one simulation step under the world lock and holds the serial forms of the discrete and
 * continuous solves. The discrete solve floods out from awake bodies to gather islands, solves
 * each, then refreshes fixtures and contacts. The continuous solve repeatedly picks the earliest
 * impact, resolves it as a small island and searches again, since each impact changes the motions
 * after it. The stages share the island flags, the sweeps' alpha0 and the cached impact times on
 * contacts, so their resets must come before the searches. m_StepComplete carries an unfinished
 * continuous phase over to the next step.
 */
#include <algorithm>

#include "Modules/Physics2D/Solver/r2Collision.h"
#include "Modules/Physics2D/Solver/r2Island.h"
#include "Modules/Physics2D/Solver/r2World.h"

namespace
{
// Sensor overlaps as the bodies stand at the end of the step.
void UpdateTriggerContacts(r2ContactManager& manager)
{
    for (r2Contact* c = manager.m_ContactList; c != nullptr; c = c->GetNext())
    {
        if (!c->IsEnabled())
            continue;
        r2Fixture* fixtureA = c->GetFixtureA();
        r2Fixture* fixtureB = c->GetFixtureB();
        // Only pairs with a sensor are refreshed here; the others keep the state the collide stage
        // gave them.
        if (!fixtureA->IsSensor() && !fixtureB->IsSensor())
            continue;
        const r2Body* bodyA = fixtureA->GetBody();
        const r2Body* bodyB = fixtureB->GetBody();
        // A pair in which neither body is both awake and non-static is skipped, so its overlap
        // state stays as it was.
        const bool activeA = bodyA->IsAwake() && bodyA->m_Type != r2_staticBody;
        const bool activeB = bodyB->IsAwake() && bodyB->m_Type != r2_staticBody;
        if (activeA || activeB)
            c->Update(manager.m_ContactListener);
    }
}
} // namespace

// A step with dt of 0 still collides and refreshes sensors, but solves nothing.
void r2World::Step(int32_t velocityIterations, int32_t positionIterations, float dt)
{
    // Also stops a listener from starting a step from inside a callback of the running one.
    if (IsLocked())
        return;

    const bool jobs = r2GetSolverSettings().jobOptions.useMultithreading;
    // Fixtures added since the last step need their contacts before the collide stage, or they
    // would go through this step without them.
    if ((m_Flags & e_newFixture) != 0)
    {
        if (jobs)
            FindNewContactsJobs();
        else
            m_ContactManager.FindNewContacts();
        m_Flags &= ~uint32_t(e_newFixture);
    }

    m_Flags |= e_locked;

    r2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    // Ratio of this step's length to the last non-zero one: after a step of 0.02, m_InvDt0 is 50,
    // so a dt of 0.01 gives 0.5. On the first step m_InvDt0 is 0 and so is the ratio.
    step.dtRatio = m_InvDt0 * dt;
    step.warmStarting = m_WarmStarting;

    if (jobs)
    {
        // False after a sub-stepped call that left impacts pending: the discrete solve has already
        // moved the bodies, and running it again would move them twice. Only the continuous phase
        // then resumes.
        const bool solve = m_StepComplete && step.dt > 0.0f;
        CollideJobs(solve);
        if (solve)
            SolveJobs(step);
        if (m_ContinuousPhysics && step.dt > 0.0f)
            SolveTOIJobs(step);
    }
    else
    {
        m_ContactManager.Collide(m_ContactManager.m_DiscreteContacts);
        m_ContactManager.Collide(m_ContactManager.m_ContinuousContacts);
        if (m_StepComplete && step.dt > 0.0f)
            Solve(step);
        if (m_ContinuousPhysics && step.dt > 0.0f)
            SolveTOI(step);
    }

    // A zero-length step keeps the old value, so the next real step still gets a usable ratio.
    if (step.dt > 0.0f)
        m_InvDt0 = step.inv_dt;

    const bool clearForces = (m_Flags & e_clearForces) != 0;
    if (jobs)
    {
        // The forces are cleared in the sensor update's round of jobs.
        UpdateTriggerContactsJobs(clearForces);
    }
    else
    {
        // Cleared before the sensor update, so that listener calls see zero forces just as in the
        // job form.
        if (clearForces)
        {
            for (r2Body* body = m_BodyList; body != nullptr; body = body->m_Next)
            {
                body->m_Force.SetZero();
                body->m_Torque = 0.0f;
            }
        }
        UpdateTriggerContacts(m_ContactManager);
    }

    // Unlocked only after the sensor update, whose listener calls must still find the world
    // locked.
    m_Flags &= ~uint32_t(e_locked);
}

// Builds islands by depth-first search over touching contacts and joints. A body is flagged when
// pushed, not when popped, so it enters the stack once per island.
void r2World::Solve(const r2TimeStep& step)
{
    r2Island island(m_BodyCount, m_ContactManager.GetContactCount(), m_JointCount, &m_StackAllocator, m_ContactManager.m_ContactListener, this);

    for (r2Body* b = m_BodyList; b != nullptr; b = b->m_Next)
        b->m_Flags &= uint16_t(~(r2Body::e_islandFlag | r2Body::e_startAsleepFlag));
    for (r2Contact* c = m_ContactManager.m_ContactList; c != nullptr; c = c->m_Next)
        c->m_Flags &= ~uint32_t(r2Contact::e_islandFlag);
    for (r2Joint* j = m_JointList; j != nullptr; j = j->m_Next)
        j->m_IslandFlag = false;

    // One slot per body is enough: flags prevent a second push within an island, and the stack is
    // empty again before the next seed.
    const int32_t stackSize = m_BodyCount;
    r2Body** stack = static_cast<r2Body**>(m_StackAllocator.Allocate(stackSize * int32_t(sizeof(r2Body*))));

    for (size_t seedIndex = 0; seedIndex < m_MovingBodies.size(); ++seedIndex)
    {
        r2Body* seed = m_MovingBodies[seedIndex];
        if ((seed->m_Flags & r2Body::e_islandFlag) != 0)
            continue;
        if (!seed->IsAwake() || !seed->IsActive())
            continue;

        island.Clear();
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_Flags |= r2Body::e_islandFlag;

        while (stackCount > 0)
        {
            r2Body* b = stack[--stackCount];
            island.Add(b);
            // Static bodies join the island but the search does not go on through them. Otherwise
            // two separate piles on one floor would merge into a single island.
            if (b->m_Type == r2_staticBody)
                continue;
            // A sleeping body reached through a contact or joint is woken here, as it must move
            // with its island.
            b->m_Flags |= r2Body::e_awakeFlag;

            for (r2ContactEdge* ce = b->m_ContactList; ce != nullptr; ce = ce->next)
            {
                r2Contact* contact = ce->contact;
                if ((contact->m_Flags & r2Contact::e_islandFlag) != 0)
                    continue;
                if (!contact->IsEnabled() || !contact->IsTouching())
                    continue;
                if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
                    continue;
                // At least one side must be dynamic; a kinematic body touching a static one gives
                // the solver nothing to do.
                if (contact->GetFixtureA()->GetBody()->m_Type != r2_dynamicBody &&
                    contact->GetFixtureB()->GetBody()->m_Type != r2_dynamicBody)
                    continue;

                // Added even when the other body is already in the island, so that contacts
                // closing a loop are solved too.
                island.Add(contact);
                contact->m_Flags |= r2Contact::e_islandFlag;
                r2Body* other = ce->other;
                if ((other->m_Flags & r2Body::e_islandFlag) != 0)
                    continue;
                stack[stackCount++] = other;
                other->m_Flags |= r2Body::e_islandFlag;
            }

            for (r2JointEdge* je = b->m_JointList; je != nullptr; je = je->next)
            {
                if (je->joint->m_IslandFlag)
                    continue;
                r2Body* other = je->other;
                if (!other->IsActive())
                    continue;
                island.Add(je->joint);
                je->joint->m_IslandFlag = true;
                if ((other->m_Flags & r2Body::e_islandFlag) != 0)
                    continue;
                stack[stackCount++] = other;
                other->m_Flags |= r2Body::e_islandFlag;
            }
        }

        island.PrepareIndices();
        island.Solve(step, m_Gravity, m_AllowSleep);

        for (int32_t i = 0; i < island.m_BodyCount; ++i)
        {
            r2Body* b = island.m_Bodies[i];
            b->m_IslandIndex = -1;
            // Releases static bodies for later islands: a floor under two piles must be added to
            // both. Moving bodies keep the flag, which stops them from seeding again and marks
            // them for the fixture update below.
            if (b->m_Type == r2_staticBody)
                b->m_Flags &= uint16_t(~r2Body::e_islandFlag);
        }
    }

    // Taken after the island was set up and given back before the island is destroyed, keeping
    // last-in, first-out order on the stack allocator.
    m_StackAllocator.Free(stack);

    for (size_t i = 0; i < m_MovingBodies.size(); ++i)
    {
        r2Body* b = m_MovingBodies[i];
        if ((b->m_Flags & r2Body::e_islandFlag) != 0)
            b->SynchronizeFixtures();
    }
    // Runs once after all fixtures have moved, so new pairs are judged on final positions.
    m_ContactManager.FindNewContacts();
}

namespace
{
// Back-ups of a body's sweep and transform around a tentative advance.
struct BodyBackup
{
    // Copies only the sweep and transform; velocities and flags are not brought back by Restore.
    explicit BodyBackup(r2Body* b) : body(b), sweep(b->m_Sweep), xf(b->m_Xf) {}
    void Restore() const
    {
        body->m_Sweep = sweep;
        body->m_Xf = xf;
    }
    r2Body* body;
    r2Sweep sweep;
    r2Transform xf;
};

// Just below 1: an event at or after it is left to the next step.
constexpr float kLastAlpha = 1.0f - 10.0f * r2::epsilon;
} // namespace

bool r2World::SolveToiEvent(r2Island& island, r2Contact* minContact, float minAlpha, const r2TimeStep& step)
{
    r2ContactListener* listener = m_ContactManager.m_ContactListener;
    r2Body* bA = minContact->GetFixtureA()->GetBody();
    r2Body* bB = minContact->GetFixtureB()->GetBody();
    const BodyBackup backupA(bA);
    const BodyBackup backupB(bB);
    bA->Advance(minAlpha);
    bB->Advance(minAlpha);

    minContact->Update(listener);
    // The cached time belongs to the motion before the advance. The count rises even for a miss,
    // which bounds how often one contact can be tried.
    minContact->m_Flags &= ~uint32_t(r2Contact::e_toiFlag);
    ++minContact->m_ToiCount;

    if (!minContact->IsEnabled() || !minContact->IsTouching())
    {
        // The scan in SolveTOI passes over disabled contacts; without this the same miss would be
        // picked again at once.
        minContact->SetEnabled(false);
        backupA.Restore();
        backupB.Restore();
        return false;
    }

    bA->SetAwake(true);
    bB->SetAwake(true);

    island.Clear();
    island.Add(bA);
    // The cleared island receives these two first, in the places 0 and 1 that are passed to
    // island.SolveTOI below.
    island.Add(bB);
    island.Add(minContact);
    bA->m_Flags |= r2Body::e_islandFlag;
    bB->m_Flags |= r2Body::e_islandFlag;
    minContact->m_Flags |= r2Contact::e_islandFlag;

    r2Body* const eventBodies[2] = {bA, bB};
    for (r2Body* body : eventBodies)
    {
        if (body->m_Type != r2_dynamicBody)
            continue;
        for (r2ContactEdge* ce = body->m_ContactList; ce != nullptr; ce = ce->next)
        {
            // Checked before each candidate, since one pass may add both a contact and a body.
            if (island.m_BodyCount == island.m_BodyCapacity || island.m_ContactCount == island.m_ContactCapacity)
                break;
            r2Contact* contact = ce->contact;
            if ((contact->m_Flags & r2Contact::e_islandFlag) != 0)
                continue;
            r2Body* other = ce->other;
            // Two dynamic bodies need a bullet between them to be joined here; static and
            // kinematic neighbours pass without one.
            if (other->m_Type == r2_dynamicBody && !body->IsBullet() && !other->IsBullet())
                continue;
            if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
                continue;

            const BodyBackup backupOther(other);
            // A body already in the island stands at minAlpha, so only newcomers are advanced.
            // They are put back below if the contact does not touch.
            if ((other->m_Flags & r2Body::e_islandFlag) == 0)
                other->Advance(minAlpha);

            contact->Update(listener);
            if (!contact->IsEnabled() || !contact->IsTouching())
            {
                backupOther.Restore();
                continue;
            }

            contact->m_Flags |= r2Contact::e_islandFlag;
            island.Add(contact);
            if ((other->m_Flags & r2Body::e_islandFlag) != 0)
                continue;
            other->m_Flags |= r2Body::e_islandFlag;
            if (other->m_Type != r2_staticBody)
                other->SetAwake(true);
            island.Add(other);
        }
    }

    r2TimeStep subStep;
    // The rest of the step: an impact at 0.25 of a 0.02 step leaves 0.015. SolveTOI passes no
    // minAlpha above kLastAlpha, which keeps this above zero for the division below.
    subStep.dt = (1.0f - minAlpha) * step.dt;
    subStep.inv_dt = 1.0f / subStep.dt;
    subStep.dtRatio = 1.0f;
    subStep.positionIterations = 20;
    subStep.velocityIterations = step.velocityIterations;
    subStep.warmStarting = false;
    island.PrepareIndices();
    island.SolveTOI(subStep, 0, 1);
    return true;
}

void r2World::SolveTOI(const r2TimeStep& step)
{
    r2Island island(2 * r2::maxTOIContacts, r2::maxTOIContacts, 0, &m_StackAllocator, m_ContactManager.m_ContactListener, this);
    dynamic_array<r2Contact*>& contacts = m_ContactManager.m_ContinuousContacts;

    // Reset only at the start of a full step. When sub-stepping resumes, the sweeps, cached times
    // and counts must carry on from the last event.
    if (m_StepComplete)
    {
        for (r2Body* b = m_BodyList; b != nullptr; b = b->m_Next)
        {
            b->m_Flags &= uint16_t(~r2Body::e_islandFlag);
            b->m_Sweep.alpha0 = 0.0f;
            b->m_IslandIndex = -1;
        }
        for (size_t i = 0; i < contacts.size(); ++i)
        {
            r2Contact* c = contacts[i];
            c->m_IslandIndexA = -1;
            c->m_Flags &= ~uint32_t(r2Contact::e_toiFlag | r2Contact::e_islandFlag);
            c->m_ToiCount = 0;
            c->m_Toi = 1.0f;
        }
    }

    for (;;)
    {
        r2Contact* minContact = nullptr;
        float minAlpha = 1.0f;

        for (size_t i = 0; i < contacts.size(); ++i)
        {
            r2Contact* c = contacts[i];
            if (!c->IsEnabled())
                continue;
            // The test is strict, so with a limit of N a contact can take part as the chosen one N
            // + 1 times.
            if (c->m_ToiCount > r2::maxSubSteps)
                continue;

            float alpha = 1.0f;
            // Times stay valid until one of the bodies is moved by an event, which clears the
            // flag; most scans can reuse them.
            if ((c->m_Flags & r2Contact::e_toiFlag) != 0)
            {
                alpha = c->m_Toi;
            }
            else
            {
                r2Fixture* fA = c->GetFixtureA();
                r2Fixture* fB = c->GetFixtureB();
                if (fA->IsSensor() || fB->IsSensor())
                    continue;
                r2Body* bA = fA->GetBody();
                r2Body* bB = fB->GetBody();
                const bool activeA = bA->IsAwake() && bA->m_Type != r2_staticBody;
                const bool activeB = bB->IsAwake() && bB->m_Type != r2_staticBody;
                if (!activeA && !activeB)
                    continue;
                if (!bA->IsBullet() && !bB->IsBullet())
                    continue;

                // Both sweeps must start at the same time. With alpha0 at 0.5 and 0.2, the second
                // is advanced to 0.5; only the sweep changes, not the body's transform.
                float alpha0 = bA->m_Sweep.alpha0;
                if (bA->m_Sweep.alpha0 < bB->m_Sweep.alpha0)
                {
                    alpha0 = bB->m_Sweep.alpha0;
                    bA->m_Sweep.Advance(alpha0);
                }
                else if (bB->m_Sweep.alpha0 < bA->m_Sweep.alpha0)
                {
                    alpha0 = bA->m_Sweep.alpha0;
                    bB->m_Sweep.Advance(alpha0);
                }

                r2TOIInput input;
                input.proxyA.Set(fA->GetShape(), c->GetChildIndexA());
                input.proxyA.m_Radius = c->m_RadiusA;
                input.proxyB.Set(fB->GetShape(), c->GetChildIndexB());
                input.proxyB.m_Radius = c->m_RadiusB;
                input.sweepA = bA->m_Sweep;
                input.sweepB = bB->m_Sweep;
                input.tMax = 1.0f;

                r2TOIOutput output;
                r2TimeOfImpact(&output, &input);

                // output.t is a fraction of the interval left after alpha0: with alpha0 0.5 and t
                // 0.4 the impact is at 0.5 + 0.5 * 0.4 = 0.7. Other outcomes store 1, meaning no
                // impact this step.
                if (output.state == e_toiTouching)
                    alpha = std::min(alpha0 + (1.0f - alpha0) * output.t, 1.0f);
                else
                    alpha = 1.0f;
                c->m_Toi = alpha;
                c->m_Flags |= r2Contact::e_toiFlag;
            }

            // Strictly less, so on a tie the contact earlier in the array wins, and a time of 1 is
            // never chosen.
            if (alpha < minAlpha)
            {
                minContact = c;
                minAlpha = alpha;
            }
        }

        if (minContact == nullptr || minAlpha > kLastAlpha)
        {
            m_StepComplete = true;
            break;
        }

        if (!SolveToiEvent(island, minContact, minAlpha, step))
            continue;

        for (int32_t i = 0; i < island.m_BodyCount; ++i)
        {
            r2Body* body = island.m_Bodies[i];
            body->m_Flags &= uint16_t(~r2Body::e_islandFlag);
            // Only dynamic bodies had their motion changed by the impact, so only their fixtures
            // and cached contact times need renewing.
            if (body->m_Type != r2_dynamicBody)
                continue;
            body->SynchronizeFixtures();
            for (r2ContactEdge* ce = body->m_ContactList; ce != nullptr; ce = ce->next)
                ce->contact->m_Flags &= ~uint32_t(r2Contact::e_toiFlag | r2Contact::e_islandFlag);
        }

        // The moved fixtures may overlap new ones; contacts this adds to the continuous array take
        // part in the next scan.
        m_ContactManager.FindNewContacts();

        // One solved impact per call: the false value makes the next Step skip the discrete solve
        // and the reset above, and go on from here.
        if (m_SubStepping)
        {
            m_StepComplete = false;
            break;
        }
    }
}
