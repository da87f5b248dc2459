/*
 * Tracks the pairs of fixture children that may touch. The broad phase reports pairs to AddPair,
 * which drops those already known or not allowed to collide and turns the others into contacts
 * where their shapes make a pair. AddContact then links a contact in four places: the world list,
 * one of the two arrays and the edge lists of both bodies. Collide walks one array per call,
 * updates the contacts that still overlap and passes the others to Destroy, which undoes the four
 * links before the contact is released.
 */
#include "Modules/Physics2D/Solver/r2ContactManager.h"

#include "Modules/Physics2D/Solver/r2BlockAllocator.h"
#include "Modules/Physics2D/Solver/r2Body.h"

// Built on the first call and kept until the program ends, so a manager can hold the pointer for
// its whole life.
r2ContactFilter& r2GetDefaultContactFilter()
{
    static r2ContactFilter filter;
    return filter;
}

r2ContactListener& r2GetDefaultContactListener()
{
    static r2ContactListener listener;
    return listener;
}

r2ContactManager::r2ContactManager(r2BlockAllocator* allocator)
    : m_ContactFilter(&r2GetDefaultContactFilter()), m_ContactListener(&r2GetDefaultContactListener()), m_Allocator(allocator),
      m_DiscreteContacts(kMemPhysics2D), m_ContinuousContacts(kMemPhysics2D)
{
    // Up to 1024 contacts per array can be added before the array has to grow.
    m_DiscreteContacts.reserve(1024);
    m_ContinuousContacts.reserve(1024);
}

namespace
{
// Fills the gap with the last contact, which takes constant time but does not keep the order. The
// contact's m_ArrayIndex must be its slot in this very array. Removing slot 1 of {a, b, c, d}
// gives {a, d, c}, with d now holding index 1.
void RemoveFromArray(dynamic_array<r2Contact*>& contacts, r2Contact* contact)
{
    const size_t index = size_t(contact->m_ArrayIndex);
    r2Contact* last = contacts.back();
    contacts[index] = last;
    last->m_ArrayIndex = int32_t(index);
    contacts.pop_back();
    // Must come last: when the contact is itself the last element, the write through last above
    // has just put the old index back into it.
    contact->m_ArrayIndex = -1;
}
} // namespace

void r2ContactManager::Destroy(r2Contact* contact)
{
    // Raised before any unlinking, so the listener still sees the contact in the world list and on
    // both bodies.
    if (m_ContactListener != nullptr && contact->IsTouching())
        m_ContactListener->EndContact(contact);

    if (contact->m_Prev != nullptr)
        contact->m_Prev->m_Next = contact->m_Next;
    if (contact->m_Next != nullptr)
        contact->m_Next->m_Prev = contact->m_Prev;
    if (contact == m_ContactList)
        m_ContactList = contact->m_Next;

    // The flag set in AddContact chooses the array, not the bodies' present bullet state, which
    // may have changed since.
    RemoveFromArray((contact->m_Flags & r2Contact::e_continuousFlag) != 0 ? m_ContinuousContacts : m_DiscreteContacts, contact);

    r2Body* bodyA = contact->GetFixtureA()->GetBody();
    r2Body* bodyB = contact->GetFixtureB()->GetBody();
    if (contact->m_NodeA.prev != nullptr)
        contact->m_NodeA.prev->next = contact->m_NodeA.next;
    if (contact->m_NodeA.next != nullptr)
        contact->m_NodeA.next->prev = contact->m_NodeA.prev;
    if (&contact->m_NodeA == bodyA->m_ContactList)
        bodyA->m_ContactList = contact->m_NodeA.next;
    if (contact->m_NodeB.prev != nullptr)
        contact->m_NodeB.prev->next = contact->m_NodeB.next;
    if (contact->m_NodeB.next != nullptr)
        contact->m_NodeB.next->prev = contact->m_NodeB.prev;
    if (&contact->m_NodeB == bodyB->m_ContactList)
        bodyB->m_ContactList = contact->m_NodeB.next;

    r2Contact::Destroy(contact, m_Allocator);
}

void r2ContactManager::Collide(dynamic_array<r2Contact*>& contacts)
{
    size_t i = 0;
    // The slot number moves on only when the contact is kept. After a Destroy the same slot holds
    // another contact, or the loop ends. This works only if the array passed in is the one that
    // holds these contacts.
    while (i < contacts.size())
    {
        r2Contact* contact = contacts[i];
        r2Fixture* fixtureA = contact->GetFixtureA();
        r2Fixture* fixtureB = contact->GetFixtureB();
        const int32_t indexA = contact->GetChildIndexA();
        const int32_t indexB = contact->GetChildIndexB();
        r2Body* bodyA = fixtureA->GetBody();
        r2Body* bodyB = fixtureB->GetBody();

        // Filtering is repeated only on request, and before the activity test, so a pair of
        // sleeping bodies is filtered again too.
        if ((contact->m_Flags & r2Contact::e_filterFlag) != 0)
        {
            if (!bodyB->ShouldCollide(bodyA) || (m_ContactFilter != nullptr && !m_ContactFilter->ShouldCollide(fixtureA, fixtureB)))
            {
                // The array's last contact now sits in slot i.
                Destroy(contact);
                continue;
            }
            contact->m_Flags &= ~uint32_t(r2Contact::e_filterFlag);
        }

        const bool activeA = bodyA->IsAwake() && bodyA->m_Type != r2_staticBody;
        const bool activeB = bodyB->IsAwake() && bodyB->m_Type != r2_staticBody;
        // With neither body awake and non-static the pair is skipped, overlap test included, so
        // its manifold and flags stay as they were.
        if (!activeA && !activeB)
        {
            ++i;
            continue;
        }

        const int32_t proxyIdA = fixtureA->m_Proxies[indexA].proxyId;
        const int32_t proxyIdB = fixtureB->m_Proxies[indexB].proxyId;
        if (!m_BroadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            Destroy(contact);
            continue;
        }

        contact->Update(m_ContactListener);
        ++i;
    }
}

void r2ContactManager::FindNewContacts()
{
    m_BroadPhase.UpdatePairs(this);
}

// Ends without a contact when both children belong to one body, the pair already exists, a filter
// refuses it, or Create returns null.
void r2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    r2FixtureProxy* proxyA = static_cast<r2FixtureProxy*>(proxyUserDataA);
    r2FixtureProxy* proxyB = static_cast<r2FixtureProxy*>(proxyUserDataB);
    r2Fixture* fixtureA = proxyA->fixture;
    r2Fixture* fixtureB = proxyB->fixture;
    const int32_t indexA = proxyA->childIndex;
    const int32_t indexB = proxyB->childIndex;
    r2Body* bodyA = fixtureA->GetBody();
    r2Body* bodyB = fixtureB->GetBody();
    if (bodyA == bodyB)
        return;

    // A contact hangs on the lists of both bodies, so searching one of them is enough. Both
    // fixture orders are compared, because a stored contact may hold the pair swapped.
    for (r2ContactEdge* edge = bodyB->m_ContactList; edge != nullptr; edge = edge->next)
    {
        if (edge->other != bodyA)
            continue;
        const r2Fixture* fA = edge->contact->GetFixtureA();
        const r2Fixture* fB = edge->contact->GetFixtureB();
        const int32_t iA = edge->contact->GetChildIndexA();
        const int32_t iB = edge->contact->GetChildIndexB();
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
            return;
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
            return;
    }

    if (!bodyB->ShouldCollide(bodyA))
        return;
    if (m_ContactFilter != nullptr && !m_ContactFilter->ShouldCollide(fixtureA, fixtureB))
        return;

    r2Contact* contact = r2Contact::Create(fixtureA, indexA, fixtureB, indexB, m_Allocator);
    if (contact == nullptr)
        return;
    AddContact(contact);
}

// The contact goes in at the head of all three linked lists. Even where the waking at the end is
// skipped, the links are already complete.
void r2ContactManager::AddContact(r2Contact* contact)
{
    // The contact may have swapped the fixtures.
    r2Fixture* fixtureA = contact->GetFixtureA();
    r2Fixture* fixtureB = contact->GetFixtureB();
    r2Body* bodyA = fixtureA->GetBody();
    r2Body* bodyB = fixtureB->GetBody();
    const bool sensorA = fixtureA->IsSensor();
    const bool sensorB = fixtureB->IsSensor();

    if (!sensorA && !sensorB && (bodyA->IsBullet() || bodyB->IsBullet()))
    {
        contact->m_Flags |= r2Contact::e_continuousFlag;
        // Read before push_back, the size is the slot the contact is about to take.
        contact->m_ArrayIndex = int32_t(m_ContinuousContacts.size());
        m_ContinuousContacts.push_back(contact);
    }
    else
    {
        contact->m_ArrayIndex = int32_t(m_DiscreteContacts.size());
        m_DiscreteContacts.push_back(contact);
    }

    contact->m_Prev = nullptr;
    contact->m_Next = m_ContactList;
    if (m_ContactList != nullptr)
        m_ContactList->m_Prev = contact;
    m_ContactList = contact;

    contact->m_NodeA.contact = contact;
    contact->m_NodeA.other = bodyB;
    contact->m_NodeA.prev = nullptr;
    contact->m_NodeA.next = bodyA->m_ContactList;
    if (bodyA->m_ContactList != nullptr)
        bodyA->m_ContactList->prev = &contact->m_NodeA;
    bodyA->m_ContactList = &contact->m_NodeA;

    contact->m_NodeB.contact = contact;
    contact->m_NodeB.other = bodyA;
    contact->m_NodeB.prev = nullptr;
    contact->m_NodeB.next = bodyB->m_ContactList;
    if (bodyB->m_ContactList != nullptr)
        bodyB->m_ContactList->prev = &contact->m_NodeB;
    bodyB->m_ContactList = &contact->m_NodeB;

    // A sensor on a body that moves by itself wakes nothing.
    const bool staticA = bodyA->m_Type == r2_staticBody;
    const bool staticB = bodyB->m_Type == r2_staticBody;
    if (sensorA && !sensorB && !staticA)
        return;
    if (sensorB && !sensorA && !staticB)
        return;
    if (sensorA && sensorB && !staticA && !staticB)
        return;
    // A body flagged to start asleep is left as it is, while the other body of the pair may still
    // be woken.
    if ((bodyA->m_Flags & r2Body::e_startAsleepFlag) == 0)
        bodyA->SetAwake(true);
    if ((bodyB->m_Flags & r2Body::e_startAsleepFlag) == 0)
        bodyB->SetAwake(true);
}

void r2ContactManager::DestroyAllContacts()
{
    // Pending moves are dropped along with the contacts.
    m_BroadPhase.ClearMoveBuffer();
    // Ends because Destroy moves the list head on to the next contact.
    while (m_ContactList != nullptr)
        Destroy(m_ContactList);
}
