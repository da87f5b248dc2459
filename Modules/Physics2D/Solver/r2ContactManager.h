#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2BroadPhase.h"
#include "Modules/Physics2D/Solver/r2Contact.h"
#include "Runtime/Utilities/dynamic_array.h"

class r2BlockAllocator;

// Makes contacts from broad-phase pairs, keeps them in the world's list and in
// two arrays (continuous contacts, with a bullet and no sensor, apart from the
// discrete ones) and destroys them.
class r2ContactManager
{
public:
    explicit r2ContactManager(r2BlockAllocator* allocator);
    r2ContactManager(const r2ContactManager&) = delete;
    r2ContactManager& operator=(const r2ContactManager&) = delete;

    // The broad phase's pair callback: user data are fixture proxies.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    void FindNewContacts();
    // The collide stage over one of the arrays (the array may shrink).
    void Collide(dynamic_array<r2Contact*>& contacts);
    void Destroy(r2Contact* contact);
    // Empties the move buffer and destroys every contact, touching ones with their end event.
    void DestroyAllContacts();

    int32_t GetContactCount() const { return int32_t(m_DiscreteContacts.size() + m_ContinuousContacts.size()); }
    // Links a new contact into the list, its array and both bodies (the job
    // form's serial pass makes its contacts itself).
    void AddContact(r2Contact* contact);

    r2BroadPhase m_BroadPhase;
    r2Contact* m_ContactList = nullptr;
    r2ContactFilter* m_ContactFilter;
    r2ContactListener* m_ContactListener;
    r2BlockAllocator* m_Allocator;
    dynamic_array<r2Contact*> m_DiscreteContacts;
    dynamic_array<r2Contact*> m_ContinuousContacts;
};

// The process-wide default filter and listener every new world starts with.
r2ContactFilter& r2GetDefaultContactFilter();
r2ContactListener& r2GetDefaultContactListener();
