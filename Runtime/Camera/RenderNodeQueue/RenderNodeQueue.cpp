/*
 * Owns the life of a camera's nodes from filling to release. Clearing drops the references the
 * nodes hold while their lists are still readable, then empties the array and gives back the
 * pages. Fences of dependent jobs are kept apart and waited for by a separate call, which has to
 * come first because those jobs may still read nodes.
 */
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"

RenderNodeQueue::RenderNodeQueue(MemLabelId label) : m_Nodes(label), m_PageAllocator("RenderNodeQueue", label) {}

RenderNodeQueue::~RenderNodeQueue()
{
    Clear(false);
    m_DependentJobs.clear_dealloc();
}

void RenderNodeQueue::ReleaseNodes()
{
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (RenderNodeCleanupCallback cleanup = m_Nodes[i].cleanupCallback)
            cleanup(*this, static_cast<uint32_t>(i));
        // Read after the callback, which may rewrite its node.
        const RenderNode& node = m_Nodes[i];
        if (node.propertySheets != nullptr)
        {
            if ((node.propertySheetInfo & kRenderNodePropertySheetList) != 0)
            {
                const auto* entries = static_cast<const RenderNodePropertySheet*>(node.propertySheets);
                for (int32_t m = 0; m < node.materialCount; ++m)
                    if (entries[m].sheet != nullptr)
                        entries[m].sheet->Release();
            }
            else
                static_cast<ShaderPropertySheet*>(node.propertySheets)->Release();
        }
        if (node.materials != nullptr)
            for (int32_t m = 0; m < node.materialCount; ++m)
                if (node.materials[m].sharedMaterialData != nullptr)
                    node.materials[m].sharedMaterialData->Release();
    }
}

void RenderNodeQueue::Clear(bool keepStorage)
{
    ReleaseNodes();
    if (keepStorage)
        m_Nodes.resize_uninitialized(0);
    else
        m_Nodes.clear_dealloc();
    // Has to follow ReleaseNodes, which reads sheet and material lists that live in these pages.
    m_PageAllocator.ReleaseAllPages();
    preparedCount = 0;
    extraCount = 0;
}

void RenderNodeQueue::SyncDependentJobs()
{
    // Waits for every fence that is not empty, then drops the whole list, so a second call finds
    // nothing to wait for.
    for (JobFence& fence : m_DependentJobs)
        if (!fence.IsEmpty())
            SyncFence(fence);
    m_DependentJobs.clear_dealloc();
}
