/*
 * Every change to the stack follows one pattern: read the head with LoadHead, build a replacement
 * whose generation is one higher, and install it through ReplaceHead. A failed ReplaceHead
 * refreshes the caller's copy of the head, so the loops retry without loading again. Pop and
 * PopAll leave an empty stack unwritten. DestroyAtomicStack needs the label the stack was created
 * with, since the stack does not record it.
 */
#include "Runtime/Threads/AtomicStack.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"

static_assert(sizeof(AtomicNode) == 4 * sizeof(void*), "a queue node is a link and three data words");

AtomicNode* AllocateAtomicNode(MemLabelId label)
{
    void* block = AllocateMemory(sizeof(AtomicNode), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    // The member initialisers set the link and data words to null, whatever the block held before.
    return new (block) AtomicNode();
}

void FreeAtomicNode(AtomicNode* node, MemLabelId label)
{
    if (!node)
        return;
    node->~AtomicNode();
    FreeMemory(node, label, __FILE__, __LINE__);
}

AtomicStack::Head AtomicStack::LoadHead() const
{
    // 16-byte atomics go through libatomic, which uses the processor's
    // 16-byte compare-and-swap. clang warns that such an access is not lock-free
    // inline; the call is the point here, so the warning is off for these two
    // accesses alone.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Watomic-alignment"
#endif
    const unsigned __int128 raw = __atomic_load_n(&m_Head, __ATOMIC_ACQUIRE);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    // Head and the 128-bit integer are unrelated types, so the bytes are copied; reading one
    // through a pointer to the other would break the aliasing rules.
    Head head;
    memcpy(&head, &raw, sizeof(head));
    return head;
}

bool AtomicStack::ReplaceHead(Head& expected, const Head& desired)
{
    unsigned __int128 expectedRaw;
    unsigned __int128 desiredRaw;
    memcpy(&expectedRaw, &expected, sizeof(expected));
    memcpy(&desiredRaw, &desired, sizeof(desired));
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Watomic-alignment"
#endif
    const bool replaced = __atomic_compare_exchange_n(&m_Head, &expectedRaw, desiredRaw, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    if (replaced)
        return true;
    memcpy(&expected, &expectedRaw, sizeof(expected));
    return false;
}

void AtomicStack::Push(AtomicNode* node)
{
    Head head = LoadHead();
    for (;;)
    {
        // Relaxed is enough because the node is still private; the release half of the exchange
        // publishes the link and data words together. Each retry rewrites the link, as the top may
        // have changed.
        node->next.store(head.top, std::memory_order_relaxed);
        if (ReplaceHead(head, Head{node, head.generation + 1}))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    Head head = LoadHead();
    while (head.top)
    {
        // Possibly stale when another thread popped the node meanwhile; the
        // generation then differs and the exchange fails.
        AtomicNode* next = head.top->next.load(std::memory_order_relaxed);
        // With A above B at generation 7, this installs B at 8. Had A been popped and pushed again
        // meanwhile, the head would be A at 9 and the exchange would fail despite the equal
        // pointer.
        if (ReplaceHead(head, Head{next, head.generation + 1}))
            return head.top;
    }
    return nullptr;
}

AtomicNode* AtomicStack::PopAll()
{
    Head head = LoadHead();
    while (head.top)
    {
        // Success leaves head unchanged, so head.top still starts the detached list.
        if (ReplaceHead(head, Head{nullptr, head.generation + 1}))
            return head.top;
    }
    return nullptr;
}

bool AtomicStack::IsEmpty() const
{
    // Only a snapshot: another thread may push or pop before the caller acts on it.
    return LoadHead().top == nullptr;
}

AtomicStack* CreateAtomicStack(MemLabelId label)
{
    void* block = AllocateMemory(sizeof(AtomicStack), alignof(AtomicStack), label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (block) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack, MemLabelId label)
{
    if (!stack)
        return;
    stack->~AtomicStack();
    FreeMemory(stack, label, __FILE__, __LINE__);
}
