#include "Modules/Physics2D/Solver/r2Island.h"
#include "Modules/Physics2D/Solver/r2Tasks.h"
#include "Modules/Physics2D/Solver/r2World.h"

// The job form of the continuous phase: the search for the earliest impact,
// the flag clearing and the fixture bounds run as jobs; every event (moving
// bodies to its time, contact updates with their listener calls, the island
// and its solve) runs on the stepping thread.

namespace
{
struct SavedPose
{
    explicit SavedPose(r2Body* b) : body(b), sweep(b->m_Sweep), xf(b->m_Xf) {}
    void Restore() const
    {
        body->m_Sweep = sweep;
        body->m_Xf = xf;
    }
    r2Body* body;
    r2Sweep sweep;
    r2Transform xf;
};

// The contacts of body A and then body B that join the event's island, with
// the bodies they reach moved to the event time.
void GrowToiIsland(r2Island& island, r2Body* const (&eventBodies)[2], float alpha, r2ContactListener* listener)
{
    for (r2Body* body : eventBodies)
    {
        if (body->m_Type != r2_dynamicBody)
            continue;
        for (r2ContactEdge* ce = body->m_ContactList; ce != nullptr; ce = ce->next)
        {
            if (island.m_BodyCount == island.m_BodyCapacity || island.m_ContactCount == island.m_ContactCapacity)
                break;
            r2Contact* contact = ce->contact;
            if ((contact->m_Flags & r2Contact::e_islandFlag) != 0)
                continue;
            r2Body* other = ce->other;
            if (other->m_Type == r2_dynamicBody && !body->IsBullet() && !other->IsBullet())
                continue;
            if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
                continue;

            const SavedPose savedOther(other);
            if ((other->m_Flags & r2Body::e_islandFlag) == 0)
                other->Advance(alpha);
            contact->Update(listener);
            if (!contact->IsEnabled() || !contact->IsTouching())
            {
                savedOther.Restore();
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
}
} // namespace

void r2World::SolveTOIJobs(const r2TimeStep& step)
{
    r2Island island(r2::maxTOIBodies, r2::maxTOIContacts, 0, &m_StackAllocator, m_ContactManager.m_ContactListener, this);
    r2ContactListener* listener = m_ContactManager.m_ContactListener;
    dynamic_array<r2Contact*>& contacts = m_ContactManager.m_ContinuousContacts;
    m_ToiEventCount = 0;

    if (m_StepComplete)
    {
        r2ClearContinuousBodyIslandFlagsTask moving(this, m_MovingBodies);
        r2ClearContinuousBodyIslandFlagsTask statics(this, m_StaticBodies);
        r2ClearContinuousContactIslandFlagsTask continuous(this, contacts);
        moving.Execute();
        statics.Execute();
        continuous.Execute();
        moving.Wait();
        statics.Wait();
        continuous.Wait();
    }

    for (;;)
    {
        r2Contact* minContact;
        float minAlpha;
        {
            r2FindMinimumContactTask search(this, contacts);
            search.Execute();
            if (search.Reduce())
                break;
            minContact = search.m_MinContact;
            minAlpha = search.m_MinTime;
        }

        r2Body* bA = minContact->GetFixtureA()->GetBody();
        r2Body* bB = minContact->GetFixtureB()->GetBody();
        const SavedPose savedA(bA);
        const SavedPose savedB(bB);
        bA->Advance(minAlpha);
        bB->Advance(minAlpha);

        minContact->Update(listener);
        minContact->m_Flags &= ~uint32_t(r2Contact::e_toiFlag);
        ++minContact->m_ToiCount;

        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            minContact->m_Flags &= ~uint32_t(r2Contact::e_enabledFlag | r2Contact::e_toiFlag);
            savedA.Restore();
            savedB.Restore();
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);
        island.Clear();
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);
        bA->m_Flags |= r2Body::e_islandFlag;
        bB->m_Flags |= r2Body::e_islandFlag;
        minContact->m_Flags |= r2Contact::e_islandFlag;

        r2Body* const eventBodies[2] = {bA, bB};
        GrowToiIsland(island, eventBodies, minAlpha, listener);

        r2TimeStep subStep;
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        island.PrepareIndices();
        island.SolveTOI(subStep, 0, 1);
        ++m_ToiEventCount;

        SynchronizeContinuousFixturesJobs(island);
        FindNewContactsJobs();

        if (m_SubStepping)
        {
            m_StepComplete = false;
            break;
        }
    }
}
