#include "Runtime/Threads/AtomicQueue.h"

#include <new>
#include <sched.h>

#include "Runtime/Allocator/Memory.h"

namespace
{
// Spins before giving the processor away: the wait covers two instructions of
// a producer unless it was pre-empted between them.
constexpr int kSpinsBeforeYield = 100;
} // namespace

AtomicQueue::AtomicQueue() : m_Tail(&m_Sentinel), m_Head(&m_Sentinel) {}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    node->next.store(nullptr, std::memory_order_relaxed);
    AtomicNode* previous = m_Tail.exchange(node, std::memory_order_acq_rel);
    previous->next.store(node, std::memory_order_release);
}

AtomicNode* AtomicQueue::WaitForNext(AtomicNode* node)
{
    for (int spins = 0;; ++spins)
    {
        if (AtomicNode* next = node->next.load(std::memory_order_acquire))
            return next;
        if (spins >= kSpinsBeforeYield)
            sched_yield();
    }
}

AtomicNode* AtomicQueue::Dequeue()
{
    AtomicNode* head = m_Head.load(std::memory_order_relaxed);
    if (head == &m_Sentinel)
    {
        AtomicNode* next = m_Sentinel.next.load(std::memory_order_acquire);
        if (!next)
        {
            if (m_Tail.load(std::memory_order_acquire) == &m_Sentinel)
                return nullptr;
            next = WaitForNext(&m_Sentinel);
        }
        head = next;
        m_Head.store(head, std::memory_order_relaxed);
    }

    AtomicNode* next = head->next.load(std::memory_order_acquire);
    if (!next)
    {
        // head is the last node: the sentinel goes behind it so that head
        // can leave. A producer that appended meanwhile links head itself.
        if (m_Tail.load(std::memory_order_acquire) == head)
            Enqueue(&m_Sentinel);
        next = WaitForNext(head);
    }
    m_Head.store(next, std::memory_order_relaxed);
    return head;
}

bool AtomicQueue::IsEmpty() const
{
    return m_Head.load(std::memory_order_relaxed) == &m_Sentinel && m_Tail.load(std::memory_order_acquire) == &m_Sentinel;
}

AtomicQueue* CreateAtomicQueue(MemLabelId label)
{
    void* block = AllocateMemory(sizeof(AtomicQueue), alignof(AtomicQueue), label, kAllocateOptionNone, __FILE__, __LINE__);
    AtomicQueue* queue = new (block) AtomicQueue();
    queue->m_Label = label;
    return queue;
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (!queue)
        return;
    const MemLabelId label = queue->m_Label;
    queue->~AtomicQueue();
    FreeMemory(queue, label, __FILE__, __LINE__);
}
