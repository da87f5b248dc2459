#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicNode.h"

// Lock-free last-in-first-out list of AtomicNodes; every operation may be
// called from any thread. The head is a pointer and a generation count that
// change together by one 128-bit compare-and-swap, and each push and pop
// advances the count, so a node that is popped and pushed again while another
// thread is in Pop cannot be mistaken for the old head.
//
// A racing Pop may still read the link word of a node another thread has
// just popped: nodes stay allocated while threads may pop them (pools of
// nodes, freed at clean-up).
class alignas(16) AtomicStack
{
public:
    AtomicStack() = default;
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // The newest node, or null when empty.
    AtomicNode* Pop();
    // Takes every node in one step: the former list, newest first, linked by
    // AtomicNode::Next and ending with null.
    AtomicNode* PopAll();
    bool IsEmpty() const;

private:
    struct Head
    {
        AtomicNode* top;
        uint64_t generation;
    };
    Head LoadHead() const;
    bool ReplaceHead(Head& expected, const Head& desired);

    alignas(16) unsigned __int128 m_Head = 0;
};

// An empty stack under the label; DestroyAtomicStack frees it (not its nodes).
AtomicStack* CreateAtomicStack(MemLabelId label);
void DestroyAtomicStack(AtomicStack* stack, MemLabelId label);
