#include "Modules/Physics2D/Solver/r2Island.h"
#include "Modules/Physics2D/Solver/r2Tasks.h"
#include "Modules/Physics2D/Solver/r2World.h"

// The job form of the continuous phase: the search for the earliest impact,
// the flag clearing and the fixture bounds run as jobs; every event (moving
// bodies to its time, contact updates with their listener calls, the island
// and its solve) runs on the stepping thread.

void r2World::SolveTOIJobs(const r2TimeStep& step)
{
    r2Island island(r2::maxTOIBodies, r2::maxTOIContacts, 0, &m_StackAllocator, m_ContactManager.m_ContactListener, this);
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

        if (!SolveToiEvent(island, minContact, minAlpha, step))
            continue;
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
