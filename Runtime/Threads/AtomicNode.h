#pragma once

#include <atomic>

#include "Runtime/Allocator/MemoryLabels.h"

// A node of the lock-free AtomicStack and AtomicQueue: the link word, owned by
// the container that holds the node, then three data words for the caller.
// Records with more fields derive from it, so that the link stays first.
struct AtomicNode
{
    std::atomic<AtomicNode*> next{nullptr};
    void* data[3] = {};

    // The following node of a chain the caller owns (AtomicStack::PopAll).
    AtomicNode* Next() const { return next.load(std::memory_order_acquire); }
};

// A zeroed node (16-byte aligned) under the label; FreeAtomicNode frees one
// under the label it was allocated with (null is ignored).
AtomicNode* AllocateAtomicNode(MemLabelId label);
void FreeAtomicNode(AtomicNode* node, MemLabelId label);
