#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/AtomicNode.h"

// The record behind every playable, output and graph handle: the link word of
// the free list it returns to, a version and the target. Versions stay even:
// each release adds 2 and clears the target, so that every handle taken before
// stops matching at once.
//
// This header carries only the handles' shape, so that the scripting bridge's
// handle checks can read it from below the graph runtime.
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
