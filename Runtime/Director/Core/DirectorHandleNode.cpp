/*
 * Takes handle nodes from a lock-free stack and puts them back, allocating when the stack is empty
 * or being prefilled, and frees just the nodes on the stack at the end.
 */
#include "Runtime/Director/Core/DirectorHandleNode.h"

#include <new>

#include "Runtime/Allocator/Memory.h"

namespace
{
DirectorHandleNode* NewHandleNode(uint32_t version)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemDirector, sizeof(DirectorHandleNode), alignof(DirectorHandleNode));
    DirectorHandleNode* node = new (memory) DirectorHandleNode;
    node->version.store(version, std::memory_order_relaxed);
    return node;
}
} // namespace

DirectorHandleNodeList::~DirectorHandleNodeList()
{
    // Nodes still taken belong to their holders' owners, which are gone by now
    // or leak with them; only the free ones are this list's.
    while (AtomicNode* node = m_Free.Pop())
    {
        DirectorHandleNode* handleNode = static_cast<DirectorHandleNode*>(node);
        // Placement new built the node, so its destructor is called by hand before the memory goes
        // back.
        handleNode->~DirectorHandleNode();
        FreeMemory(handleNode, kMemDirector);
    }
}

void DirectorHandleNodeList::Prefill(int count, uint32_t version)
{
    for (int i = 0; i < count; ++i)
    {
        m_Free.Push(NewHandleNode(version));
        m_Allocated.fetch_add(1, std::memory_order_acq_rel);
    }
}

DirectorHandleNode* DirectorHandleNodeList::Acquire()
{
    DirectorHandleNode* node = static_cast<DirectorHandleNode*>(m_Free.Pop());
    if (node == nullptr)
    {
        node = NewHandleNode(0);
        m_Allocated.fetch_add(1, std::memory_order_acq_rel);
    }
    m_InUse.fetch_add(1, std::memory_order_acq_rel);
    return node;
}

void DirectorHandleNodeList::Release(DirectorHandleNode* node)
{
    if (node == nullptr)
        return;
    // A version noted earlier, say 4, no longer matches the node's 6.
    node->version.fetch_add(2, std::memory_order_acq_rel);
    node->target.store(nullptr, std::memory_order_release);
    m_InUse.fetch_sub(1, std::memory_order_acq_rel);
    // Comes last: once pushed, the node can be taken by another thread, so nothing here may touch
    // it afterwards.
    m_Free.Push(node);
}
