/*
 * Keeps GPU readbacks moving between three intrusive lists. A request is validated, given a node
 * from the free list or a new one, filled by the device and linked in flight; an update moves it
 * to completed and calls its delegate, and the following update retires it to the free list.
 * Handles stay usable because nodes are recycled, not freed, until Destroy: retiring only raises
 * the version that handles are compared with. Create must run before Get returns a list, and after
 * Destroy it returns null again.
 */
#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequests.h"

#include <memory>
#include <new>

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
AsyncReadbackRequests* s_Requests = nullptr;

// The downcast holds because TakeNode, the one source of nodes for these lists, constructs
// AsyncReadbackRequestNode objects.
AsyncReadbackRequestNode& NodeOf(ListNode<AsyncReadbackRequest>& link)
{
    return static_cast<AsyncReadbackRequestNode&>(*link.GetData());
}

// Callbacks hold managed delegates strongly, so they are dropped while the domain still exists.
// These requests end without their delegates being called.
void ReleaseAllBeforeDomainUnload()
{
    if (s_Requests != nullptr)
        s_Requests->ReleaseAll();
}
} // namespace

void InvokeReadbackCallback(const AsyncGPUReadbackRequest& request, ScriptingObjectPtr delegate)
{
    if (delegate == nullptr)
        return;
    ScriptingClass klass = GetScriptingObjectClass(delegate);
    ScriptingMethod invoke = klass != nullptr ? TryFindScriptingMethod(klass, "Invoke", 1) : nullptr;
    if (invoke == nullptr)
        return;
    // A local copy, as the call takes a mutable address: what the callee writes there does not
    // reach the caller's handle.
    AsyncGPUReadbackRequest argument = request;
    ScriptingMethodCall call(delegate, invoke);
    call.AddStructByAddress(&argument);
    ScriptingExceptionRef exception;
    call.Invoke(&exception);
    if (exception)
        LogScriptingException(exception.Get(), kInstanceIDNone, nullptr, true);
}

void AsyncReadbackRequests::Create()
{
    if (s_Requests != nullptr)
        return;
    void* memory =
        AllocateMemory(sizeof(AsyncReadbackRequests), alignof(AsyncReadbackRequests), kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    s_Requests = new (memory) AsyncReadbackRequests();
    GetGlobalCallbacks().beforeDomainUnload.Register(&ReleaseAllBeforeDomainUnload);
}

// Unregisters first, then retires everything so that one loop over the free list frees all nodes.
// That loop relies on a node's destructor unlinking it, or the next front would be freed memory.
void AsyncReadbackRequests::Destroy()
{
    if (s_Requests == nullptr)
        return;
    GetGlobalCallbacks().beforeDomainUnload.Unregister(&ReleaseAllBeforeDomainUnload);
    AsyncReadbackRequests* requests = s_Requests;
    requests->ReleaseAll();
    while (!requests->m_Free.empty())
    {
        AsyncReadbackRequestNode* node = &NodeOf(requests->m_Free.front());
        std::destroy_at(node);
        FreeMemory(node, kMemDefault);
    }
    s_Requests = nullptr;
    std::destroy_at(requests);
    FreeMemory(requests, kMemDefault);
}

AsyncReadbackRequests* AsyncReadbackRequests::Get()
{
    return s_Requests;
}

AsyncReadbackRequestNode* AsyncReadbackRequests::TakeNode()
{
    if (!m_Free.empty())
    {
        AsyncReadbackRequestNode* node = &NodeOf(m_Free.front());
        node->GetListNode().RemoveFromList();
        return node;
    }
    void* memory = AllocateMemory(sizeof(AsyncReadbackRequestNode), alignof(AsyncReadbackRequestNode), kMemDefault, kAllocateOptionNone,
                                  __FILE__, __LINE__);
    return new (memory) AsyncReadbackRequestNode();
}

// Release waits for a copy in flight and unlinks the node before it joins the free list. Raising
// the version ends the old handles: one issued as 0 no longer matches a node now at 1.
void AsyncReadbackRequests::Retire(AsyncReadbackRequestNode& node)
{
    node.Release();
    ++node.version;
    node.callback.Release();
    m_Free.push_back(node.GetListNode());
}

AsyncGPUReadbackRequest AsyncReadbackRequests::Issue(AsyncReadbackRequestNode* node)
{
    m_InFlight.push_back(node->GetListNode());
    return AsyncGPUReadbackRequest{node, node->version};
}

AsyncGPUReadbackRequest AsyncReadbackRequests::RequestBuffer(const AsyncReadbackBufferSource* buffer, uint32_t size, uint32_t offset)
{
    const uint32_t bytes = ValidateBufferReadback(buffer, size, offset);
    if (bytes == 0)
        return AsyncGPUReadbackRequest();
    AsyncReadbackRequestNode* node = TakeNode();
    node->Create(bytes, true);
    node->RequestBuffer(buffer, size, offset);
    return Issue(node);
}

AsyncGPUReadbackRequest AsyncReadbackRequests::RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y,
                                                              uint32_t height, uint32_t z, uint32_t depth, TextureFormat destinationFormat)
{
    const uint64_t bytes = ValidateTextureReadback(texture, mip, x, width, y, height, z, depth, destinationFormat);
    // Storage sizes are 32-bit. Four 16384 x 16384 RGBA32 layers take 2^32 bytes, which the cast
    // below would turn into 0.
    if (bytes == 0 || bytes > UINT32_MAX)
        return AsyncGPUReadbackRequest();
    AsyncReadbackRequestNode* node = TakeNode();
    node->Create(static_cast<uint32_t>(bytes), true);
    // The status is not looked at: a node whose copy failed is linked in flight too and leaves at
    // the next poll like a finished one.
    node->RequestTexture(texture, mip, x, width, y, height, z, depth, destinationFormat);
    return Issue(node);
}

void AsyncReadbackRequests::SetCallback(AsyncReadbackRequestNode* node, ScriptingObjectPtr delegate)
{
    if (node == nullptr)
        return;
    node->callback.Release();
    if (delegate == nullptr)
        return;
    if (node->GetStatus() == AsyncReadbackRequest::kStatusInFlight)
        node->callback.AcquireStrong(delegate);
    else
        InvokeReadbackCallback(AsyncGPUReadbackRequest{node, node->version}, delegate);
}

void AsyncReadbackRequests::Update()
{
    if (m_InFlight.empty() && m_Completed.empty())
        return;
    // What the previous update reported goes now: its handles stayed
    // readable until here.
    while (!m_Completed.empty())
        Retire(NodeOf(m_Completed.front()));
    for (auto it = m_InFlight.begin(); it != m_InFlight.end();)
    {
        AsyncReadbackRequestNode& node = NodeOf(*it);
        // Advanced first, since moving the node to the completed list changes its links.
        ++it;
        if (node.Update(false) != AsyncReadbackRequest::kStatusInFlight)
            m_Completed.push_back(node.GetListNode());
    }
    // Delegates run after the polling loop, so a request issued by one is first polled at the next
    // update.
    for (ListNode<AsyncReadbackRequest>& link : m_Completed)
    {
        AsyncReadbackRequestNode& node = NodeOf(link);
        ScriptingObjectPtr delegate = node.callback.GetStrongObject();
        if (delegate != nullptr)
            InvokeReadbackCallback(AsyncGPUReadbackRequest{&node, node.version}, delegate);
        node.callback.Release();
    }
}

void AsyncReadbackRequests::ReleaseAll()
{
    while (!m_Completed.empty())
        Retire(NodeOf(m_Completed.front()));
    while (!m_InFlight.empty())
        Retire(NodeOf(m_InFlight.front()));
}
