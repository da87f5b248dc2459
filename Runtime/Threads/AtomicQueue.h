#pragma once

#include <atomic>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicNode.h"

// Lock-free first-in-first-out queue of AtomicNodes for many producers and one
// consumer. Enqueue may be called from any thread; Dequeue from one thread at
// a time (callers with several consumers serialise them). The queue owns a
// node's link word while the node is queued; the data words and any fields
// after them travel with it, and Dequeue gives back the very node enqueued.
//
// Nodes are appended by an atomic exchange of the tail, so producers never
// retry and there is no ABA hazard; a sentinel node of the queue's own stands
// in whenever the queue runs empty.
class AtomicQueue
{
public:
    AtomicQueue();
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    // The oldest node, or null when empty. A node whose producer is between
    // its two steps counts as queued: Dequeue waits the moment it takes to
    // link it, so it never answers null while IsEmpty is false.
    AtomicNode* Dequeue();
    bool IsEmpty() const;

private:
    AtomicNode* WaitForNext(AtomicNode* node);

    alignas(64) std::atomic<AtomicNode*> m_Tail;
    alignas(64) std::atomic<AtomicNode*> m_Head;
    AtomicNode m_Sentinel;
    MemLabelId m_Label = kMemThread;

    friend AtomicQueue* CreateAtomicQueue(MemLabelId label);
    friend void DestroyAtomicQueue(AtomicQueue* queue);
};

// An empty queue under the label; DestroyAtomicQueue frees it (nodes still
// queued are the caller's).
AtomicQueue* CreateAtomicQueue(MemLabelId label);
void DestroyAtomicQueue(AtomicQueue* queue);
