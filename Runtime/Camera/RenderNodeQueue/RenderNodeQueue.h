#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Utilities/dynamic_array.h"

// The render nodes of one camera (or one shadow-casting light) and the memory
// they point into: the per-node lists and type data live in 32 KB pages of
// the queue's page allocator, returned all at once by Clear. The queue holds
// the nodes' references to property sheets and shared material data and
// drops them when it is cleared.
//
// Threads: preparation jobs write disjoint node ranges and share the page
// allocator; render-loop and instancing jobs read nodes after preparation.
// A job that can outlive its pass registers its fence; SyncDependentJobs
// must run before Clear.
class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelId label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Releases every node (its clean-up callback, then its sheets, then its
    // material data), then empties the node array (keeping its storage when
    // asked), returns the pages and zeroes the counts.
    void Clear(bool keepStorage);

    void RegisterDependentJob(const JobFence& fence) { m_DependentJobs.push_back(fence); }
    void SyncDependentJobs();

    dynamic_array<RenderNode>& GetNodes() { return m_Nodes; }
    const dynamic_array<RenderNode>& GetNodes() const { return m_Nodes; }
    RenderNode& GetNode(uint32_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(uint32_t index) const { return m_Nodes[index]; }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    PageAllocator& GetPageAllocator() { return m_PageAllocator; }
    size_t GetDependentJobCount() const { return m_DependentJobs.size(); }

    // Nodes filled from the culling results, in front.
    int32_t preparedCount = 0;
    // Projector nodes appended after them.
    int32_t extraCount = 0;

private:
    void ReleaseNodes();

    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_PageAllocator;
    dynamic_array<JobFence> m_DependentJobs{kMemDynamicArray};
};
