#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Director/DirectorHandle.h"
#include "Runtime/Threads/AtomicStack.h"

// Lock-free free list of handle nodes; nodes are taken and returned from any
// thread. Nodes are allocated under "Director" and freed when the list is.
class DirectorHandleNodeList
{
public:
    DirectorHandleNodeList() = default;
    ~DirectorHandleNodeList();
    DirectorHandleNodeList(const DirectorHandleNodeList&) = delete;
    DirectorHandleNodeList& operator=(const DirectorHandleNodeList&) = delete;

    // Pushes `count` new nodes of the given version.
    void Prefill(int count, uint32_t version);
    // A free node (target null), or a new one of version 0 when none is free.
    DirectorHandleNode* Acquire();
    // Adds 2 to the version, clears the target and returns the node to the list.
    void Release(DirectorHandleNode* node);

    // Nodes allocated so far and nodes taken out now.
    int GetAllocatedCount() const { return m_Allocated.load(std::memory_order_relaxed); }
    int GetInUseCount() const { return m_InUse.load(std::memory_order_relaxed); }

private:
    AtomicStack m_Free;
    std::atomic<int> m_Allocated{0};
    std::atomic<int> m_InUse{0};
};
