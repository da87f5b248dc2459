#include "Runtime/Utilities/InitCleanup.h"

#include <functional>

static bool RunsBefore(const InitCleanupRegistration* a, const InitCleanupRegistration* b)
{
    if (a->order != b->order)
        return a->order < b->order;
    return std::less<const InitCleanupRegistration*>()(a, b);
}

// Merge sort on the next links; the previous links are rebuilt by the caller.
static InitCleanupRegistration* MergeSort(InitCleanupRegistration* head)
{
    if (head == nullptr || head->next == nullptr)
        return head;

    InitCleanupRegistration* slow = head;
    InitCleanupRegistration* fast = head->next;
    while (fast != nullptr && fast->next != nullptr)
    {
        slow = slow->next;
        fast = fast->next->next;
    }
    InitCleanupRegistration* second = slow->next;
    slow->next = nullptr;

    InitCleanupRegistration* a = MergeSort(head);
    InitCleanupRegistration* b = MergeSort(second);
    InitCleanupRegistration sentinel{};
    InitCleanupRegistration* tail = &sentinel;
    while (a != nullptr && b != nullptr)
    {
        // Ties cannot happen (addresses differ); taking b only when strictly first keeps the sort stable anyway.
        if (RunsBefore(b, a))
        {
            tail->next = b;
            b = b->next;
        }
        else
        {
            tail->next = a;
            a = a->next;
        }
        tail = tail->next;
    }
    tail->next = a != nullptr ? a : b;
    return sentinel.next;
}

void InitCleanupList::SortByOrderAndAddress()
{
    m_Head = MergeSort(m_Head);
    InitCleanupRegistration* previous = nullptr;
    for (InitCleanupRegistration* r = m_Head; r != nullptr; r = r->next)
    {
        r->previous = previous;
        previous = r;
    }
}

bool InitCleanupList::Contains(const InitCleanupRegistration& record) const
{
    for (const InitCleanupRegistration* r = m_Head; r != nullptr; r = r->next)
    {
        if (r == &record)
            return true;
    }
    return false;
}

void InitCleanupList::Swap(InitCleanupList& other)
{
    InitCleanupRegistration* head = m_Head;
    m_Head = other.m_Head;
    other.m_Head = head;
    ++m_Changes;
    ++other.m_Changes;
}

void InitCleanupList::Register(InitCleanupRegistration& record, InitCleanupCallback init, InitCleanupCallback cleanup, int32_t order,
                               void* userData)
{
    // Linking a record twice would make the list a cycle.
    Unregister(record);

    record.order = order;
    record.userData = userData;
    record.init = init;
    record.cleanup = cleanup;
    record.done = false;
    record.previous = nullptr;
    record.next = m_Head;
    if (m_Head != nullptr)
        m_Head->previous = &record;
    m_Head = &record;
    ++m_Changes;
}

void InitCleanupList::Unregister(InitCleanupRegistration& record)
{
    // Records that were never linked may hold anything in their links.
    if (!Contains(record))
        return;

    if (record.previous != nullptr)
        record.previous->next = record.next;
    else
        m_Head = record.next;
    if (record.next != nullptr)
        record.next->previous = record.previous;
    record.next = nullptr;
    record.previous = nullptr;
    ++m_Changes;
}

// Callbacks may register or unregister records, the running one included;
// after any change the list is sorted again and the walk restarts, the done
// flags telling what has already run.
void InitCleanupList::RunInitialize()
{
    SortByOrderAndAddress();
    uint64_t seen = m_Changes;
    InitCleanupRegistration* r = m_Head;
    while (r != nullptr)
    {
        if (r->done)
        {
            r = r->next;
            continue;
        }
        r->done = true;
        if (r->init != nullptr)
            r->init(r->userData);
        if (m_Changes != seen)
        {
            SortByOrderAndAddress();
            seen = m_Changes;
            r = m_Head;
            continue;
        }
        r = r->next;
    }
}

static InitCleanupRegistration* LastOf(InitCleanupRegistration* head)
{
    InitCleanupRegistration* last = head;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    return last;
}

void InitCleanupList::RunCleanup()
{
    SortByOrderAndAddress();
    uint64_t seen = m_Changes;
    InitCleanupRegistration* r = LastOf(m_Head);
    while (r != nullptr)
    {
        if (!r->done)
        {
            r = r->previous;
            continue;
        }
        r->done = false;
        if (r->cleanup != nullptr)
            r->cleanup(r->userData);
        if (m_Changes != seen)
        {
            SortByOrderAndAddress();
            seen = m_Changes;
            r = LastOf(m_Head);
            continue;
        }
        r = r->previous;
    }
}

// Constant-initialised: usable from any static initialiser.
static constinit InitCleanupList s_InitCleanupList;

InitCleanupList& GetInitCleanupList()
{
    return s_InitCleanupList;
}

void RegisterInitCleanupCallbacks(InitCleanupRegistration& record, InitCleanupCallback init, InitCleanupCallback cleanup, int32_t order,
                                  void* userData)
{
    s_InitCleanupList.Register(record, init, cleanup, order, userData);
}

void UnregisterInitCleanupCallbacks(InitCleanupRegistration& record)
{
    s_InitCleanupList.Unregister(record);
}

void RunInitializeCallbacks()
{
    s_InitCleanupList.RunInitialize();
}

void RunCleanupCallbacks()
{
    s_InitCleanupList.RunCleanup();
}

InitCleanupAutoRegistration::InitCleanupAutoRegistration(InitCleanupRegistration& record, InitCleanupCallback init,
                                                         InitCleanupCallback cleanup, int32_t order, void* userData)
    : m_Record(record)
{
    RegisterInitCleanupCallbacks(record, init, cleanup, order, userData);
}

InitCleanupAutoRegistration::~InitCleanupAutoRegistration()
{
    UnregisterInitCleanupCallbacks(m_Record);
}
