#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicStack.h"

// The record behind every playable, output and graph handle: the link word of
// the free list it returns to, a version and the target. Versions stay even:
// each release adds 2 and clears the target, so that every handle taken before
// stops matching at once.
struct DirectorHandleNode : AtomicNode
{
    std::atomic<uint32_t> version{0};
    std::atomic<void*> target{nullptr};
};

// A handle {node, version}: valid while its node's version equals its own with
// bit 0 cleared. The null handle is {null, 0}.
template <class T> struct DirectorHandle
{
    DirectorHandleNode* node = nullptr;
    uint32_t version = 0;

    bool IsValid() const { return node != nullptr && node->version.load(std::memory_order_acquire) == (version & ~1u); }
    // The target while valid, else null.
    T* Get() const { return IsValid() ? static_cast<T*>(node->target.load(std::memory_order_acquire)) : nullptr; }

    bool operator==(const DirectorHandle& other) const { return node == other.node && version == other.version; }
    bool operator!=(const DirectorHandle& other) const { return !(*this == other); }
};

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
