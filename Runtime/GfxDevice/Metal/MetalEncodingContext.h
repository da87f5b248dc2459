#pragma once

#include <cstdint>

#include "Host/Metal/Metal.h"
#include "Runtime/Threads/CappedSemaphore.h"

// The Metal device's command objects: the main command buffer with at most
// one open encoder, and a secondary command buffer for compute work met while
// a render pass is open. Everything runs on the device's thread.
class MetalEncodingContext
{
public:
    enum WaitMode
    {
        kWaitNone = 0,
        kWaitScheduled = 1,
        kWaitCompleted = 2,
    };

    explicit MetalEncodingContext(mtl::CommandQueue* queue);
    ~MetalEncodingContext();
    MetalEncodingContext(const MetalEncodingContext&) = delete;
    MetalEncodingContext& operator=(const MetalEncodingContext&) = delete;

    // Takes the queue later command buffers come from; a change of queue
    // submits the work recorded so far.
    void SetQueue(mtl::CommandQueue* queue);
    // The display's second queue, taken for passes into the back buffer while
    // `usesSecondQueue` answers true (the VR device's choice); a change of
    // queue calls `queueChanged` (the device forgets its encoder state), then
    // submits the work recorded so far.
    void SetSecondQueue(mtl::CommandQueue* queue, bool (*usesSecondQueue)());
    void SetQueueChangedCallback(void (*queueChanged)(void*), void* userData);
    // Chooses the queue (see SetSecondQueue), then opens a command buffer on
    // it when none is open.
    void EnsureCommandBuffer();
    // Commits the secondary then the main command buffer (an open compute
    // encoder ended first) and forgets both; waits for both, secondary first,
    // as asked. Nothing without an open command buffer.
    void Submit(WaitMode wait);

    // Opens the render encoder on the main command buffer; the pass renders
    // into the back buffer when colour attachment 0 is `backBufferTexture`
    // (which stays known after the pass, for the queue choice).
    mtl::RenderCommandEncoder* BeginPass(const mtl::RenderPassDescriptor& descriptor, mtl::Texture* backBufferTexture);
    // Ends the render encoder, submits when asked to after this pass, then
    // runs the end-of-pass callback.
    void EndPass();
    // The open compute encoder, else one on the secondary command buffer.
    mtl::ComputeCommandEncoder* GetComputeEncoder();
    void BeginMainComputeEncoder();
    void EndComputeEncoder();
    // A new blit encoder on the main command buffer; the caller ends it.
    mtl::BlitCommandEncoder* GetBlitEncoder();
    void SetSubmitAfterThisPass() { m_SubmitAfterPass = true; }
    void SetEndPassCallback(void (*callback)(void*), void* userData);
    // Runs when command buffers are about to be submitted.
    void SetSubmitCallback(void (*callback)(void*), void* userData);
    // While set, every new main and secondary command buffer reports its GPU
    // duration (GPUEndTime - GPUStartTime, seconds) to the handler when it
    // completes, on the GPU's thread.
    void SetGPUTimeHandler(void (*handler)(void*, double), void* userData);

    mtl::CommandBuffer* MainCommandBuffer() const { return m_Main.get(); }
    mtl::CommandQueue* QueueOfMainCommandBuffer() const { return m_QueueOfMain.get(); }
    mtl::CommandBuffer* SecondaryCommandBuffer() const { return m_Secondary.get(); }
    mtl::RenderCommandEncoder* RenderEncoder() const { return m_Render; }
    bool InRenderPass() const { return m_InRenderPass; }
    bool PassRendersIntoBackBuffer() const { return m_BackBufferPass; }

private:
    mtl::Ref<mtl::CommandQueue> m_Queue;
    mtl::Ref<mtl::CommandQueue> m_QueueOfMain;
    mtl::Ref<mtl::CommandQueue> m_SecondQueue;
    bool (*m_UsesSecondQueue)() = nullptr;
    void (*m_QueueChanged)(void*) = nullptr;
    void* m_QueueChangedUserData = nullptr;
    mtl::Ref<mtl::CommandBuffer> m_Main;
    mtl::Ref<mtl::CommandBuffer> m_Secondary;
    mtl::RenderCommandEncoder* m_Render = nullptr;
    mtl::ComputeCommandEncoder* m_Compute = nullptr;
    bool m_InRenderPass = false;
    bool m_BackBufferPass = false;
    bool m_SubmitAfterPass = false;
    void (*m_EndPassCallback)(void*) = nullptr;
    void* m_EndPassUserData = nullptr;
    void (*m_SubmitCallback)(void*) = nullptr;
    void* m_SubmitUserData = nullptr;
    void (*m_GPUTimeHandler)(void*, double) = nullptr;
    void* m_GPUTimeUserData = nullptr;

    mtl::Ref<mtl::CommandBuffer> CreateCommandBuffer();
};

// At most `framesInFlight` frames (4 for the device) between submission and
// completion: SubmitFrame waits for one unit, has the frame's command buffer
// give it back on completion (storing the frame number as completed), then
// submits.
class MetalFrameThrottle
{
public:
    explicit MetalFrameThrottle(int32_t framesInFlight = 4);
    void SubmitFrame(MetalEncodingContext& context);
    int32_t Available() const { return m_Semaphore.GetCount(); }
    // Waits until every frame in flight has completed (the completion
    // handlers refer to this throttle, so it must outlive them).
    void WaitForAllFrames();

private:
    CappedSemaphore m_Semaphore;
    int32_t m_FramesInFlight;
};
