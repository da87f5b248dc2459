#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequest.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// One request between its command and its callback: the readback, the
// script delegate kept alive while the GPU works, and the version that moves
// on each time the node is recycled.
struct AsyncReadbackRequestNode : AsyncReadbackRequest
{
    ScriptingObjectHandle callback;
    int32_t version = 0;
};

// The value scripts and callbacks hold (VeltoEngine.Rendering's
// AsyncGPUReadbackRequest): a node and the version it had when issued. A
// handle whose version is not its node's names a finished, recycled request.
struct AsyncGPUReadbackRequest
{
    AsyncReadbackRequestNode* node = nullptr;
    int32_t version = 0;

    bool IsValid() const { return node != nullptr && node->version == version; }
};
static_assert(sizeof(AsyncGPUReadbackRequest) == 16, "the managed request's layout");

// The engine-wide requests: in flight, completed (reported at the last
// update) and free nodes. Each update retires what the previous one
// reported, polls the requests in flight and calls the delegates of those
// that finished, on the main thread. Main thread only.
class AsyncReadbackRequests
{
public:
    // Makes the list, installs it as the global one and registers the release
    // of every request before the managed domain unloads.
    static void Create();
    static void Destroy();
    static AsyncReadbackRequests* Get();

    // (null, 0) for a refused request (the machinery's message logged) or a
    // size of 0; no node is taken then.
    AsyncGPUReadbackRequest RequestBuffer(const AsyncReadbackBufferSource* buffer, uint32_t size, uint32_t offset);
    AsyncGPUReadbackRequest RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                                           uint32_t z, uint32_t depth, TextureFormat destinationFormat);
    // Drops the node's delegate; a null delegate only does that. A request
    // still in flight keeps the delegate strongly; any other calls it at once.
    void SetCallback(AsyncReadbackRequestNode* node, ScriptingObjectPtr delegate);
    void Update();
    // Retires every completed, then every in-flight request (their delegates
    // released first).
    void ReleaseAll();

    size_t CountInFlight() const { return m_InFlight.size_slow(); }
    size_t CountCompleted() const { return m_Completed.size_slow(); }
    size_t CountFree() const { return m_Free.size_slow(); }

private:
    AsyncReadbackRequestNode* TakeNode();
    void Retire(AsyncReadbackRequestNode& node);
    AsyncGPUReadbackRequest Issue(AsyncReadbackRequestNode* node);

    List<ListNode<AsyncReadbackRequest>> m_InFlight;
    List<ListNode<AsyncReadbackRequest>> m_Completed;
    List<ListNode<AsyncReadbackRequest>> m_Free;
};

// Calls the delegate's "Invoke" with the request passed by address; a
// managed exception is logged and goes no further.
void InvokeReadbackCallback(const AsyncGPUReadbackRequest& request, ScriptingObjectPtr delegate);
