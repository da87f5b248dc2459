/*
 * Collects GPU work in a main and a secondary command buffer, both opened on demand, until Submit
 * commits them. EnsureCommandBuffer comes before recording into the main buffer, because it
 * notices a queue change and flushes the old work. Compute work put in the secondary buffer is
 * committed first, so it goes ahead of the pass it was met in. The throttle hooks the main
 * buffer's completion before submitting, which limits how many frames the GPU may lag behind.
 */
#include "Runtime/GfxDevice/Metal/MetalEncodingContext.h"

#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"

MetalEncodingContext::MetalEncodingContext(mtl::CommandQueue* queue)
    : m_Queue(mtl::Ref<mtl::CommandQueue>::Retain(queue))
{
}

MetalEncodingContext::~MetalEncodingContext()
{
    // EndPass can itself submit and open a new buffer, so Submit comes after it and commits what
    // is left. The callbacks still run here, so their user data must outlive this object.
    if (m_InRenderPass)
        EndPass();
    Submit(kWaitNone);
}

void MetalEncodingContext::SetQueue(mtl::CommandQueue* queue)
{
    m_Queue = mtl::Ref<mtl::CommandQueue>::Retain(queue);
}

void MetalEncodingContext::SetSecondQueue(mtl::CommandQueue* queue, bool (*usesSecondQueue)())
{
    m_SecondQueue = mtl::Ref<mtl::CommandQueue>::Retain(queue);
    m_UsesSecondQueue = usesSecondQueue;
}

void MetalEncodingContext::SetQueueChangedCallback(void (*queueChanged)(void*), void* userData)
{
    m_QueueChanged = queueChanged;
    m_QueueChangedUserData = userData;
}

void MetalEncodingContext::EnsureCommandBuffer()
{
    // A missing second queue or a null predicate falls back to m_Queue. m_BackBufferPass keeps its
    // value after the pass ends, so work recorded between passes is judged by the last pass begun.
    const bool second = m_SecondQueue && m_BackBufferPass && m_UsesSecondQueue != nullptr && m_UsesSecondQueue();
    mtl::Ref<mtl::CommandQueue> chosen = second ? m_SecondQueue : m_Queue;
    if (m_QueueOfMain && m_Main && m_QueueOfMain.get() != chosen.get())
    {
        if (m_QueueChanged != nullptr)
            m_QueueChanged(m_QueueChangedUserData);
        Submit(kWaitNone);
    }
    m_QueueOfMain = chosen;
    if (m_Main || !m_QueueOfMain)
        return;
    m_Main = CreateCommandBuffer();
}

mtl::Ref<mtl::CommandBuffer> MetalEncodingContext::CreateCommandBuffer()
{
    mtl::Ref<mtl::CommandBuffer> buffer = m_QueueOfMain->commandBuffer();
    if (buffer && m_GPUTimeHandler != nullptr)
    {
        // Copies are captured rather than `this`, so a later SetGPUTimeHandler does not affect
        // buffers already made, and the user data must stay valid until they complete.
        void (*handler)(void*, double) = m_GPUTimeHandler;
        void* userData = m_GPUTimeUserData;
        buffer->addCompletedHandler([handler, userData](mtl::CommandBuffer* completed)
                                    { handler(userData, completed->GPUEndTime() - completed->GPUStartTime()); });
    }
    return buffer;
}

void MetalEncodingContext::SetGPUTimeHandler(void (*handler)(void*, double), void* userData)
{
    m_GPUTimeHandler = handler;
    m_GPUTimeUserData = userData;
}

void MetalEncodingContext::Submit(WaitMode wait)
{
    if (!m_Main && !m_Secondary)
        return;
    // Metal requires encoders to be ended before commit. A render encoder is not ended here, which
    // is why EndPass ends it and clears m_Render before it submits.
    EndComputeEncoder();
    if (m_SubmitCallback)
        m_SubmitCallback(m_SubmitUserData);
    mtl::Ref<mtl::CommandBuffer> secondary = std::move(m_Secondary);
    mtl::Ref<mtl::CommandBuffer> main = std::move(m_Main);
    m_Secondary.reset();
    m_Main.reset();
    if (secondary)
        secondary->commit();
    if (main)
        main->commit();
    for (mtl::CommandBuffer* buffer : {secondary.get(), main.get()})
    {
        if (!buffer)
            continue;
        if (wait == kWaitCompleted)
            buffer->waitUntilCompleted();
        else if (wait == kWaitScheduled)
            buffer->waitUntilScheduled();
    }
}

mtl::RenderCommandEncoder* MetalEncodingContext::BeginPass(const mtl::RenderPassDescriptor& descriptor,
                                                            mtl::Texture* backBufferTexture)
{
    // The flag must be set before EnsureCommandBuffer reads it to choose the queue. An empty
    // attachment does not count as the back buffer, even when `backBufferTexture` is null too.
    const mtl::Texture* first = descriptor.colorAttachments[0].texture.get();
    m_BackBufferPass = first && first == backBufferTexture;
    EnsureCommandBuffer();
    EndComputeEncoder();
    m_Render = m_Main ? m_Main->renderCommandEncoder(descriptor) : nullptr;
    m_InRenderPass = m_Render != nullptr;
    return m_Render;
}

void MetalEncodingContext::EndPass()
{
    if (m_Render)
        m_Render->endEncoding();
    m_Render = nullptr;
    if (m_SubmitAfterPass)
    {
        Submit(kWaitNone);
        EnsureCommandBuffer();
        m_SubmitAfterPass = false;
    }
    m_InRenderPass = false;
    if (m_EndPassCallback)
        m_EndPassCallback(m_EndPassUserData);
}

mtl::ComputeCommandEncoder* MetalEncodingContext::GetComputeEncoder()
{
    if (m_Compute)
        return m_Compute;
    // Compute work can arrive before EnsureCommandBuffer has chosen a queue; the secondary buffer
    // then comes from m_Queue.
    if (!m_QueueOfMain)
        m_QueueOfMain = m_Queue;
    if (!m_Secondary && m_QueueOfMain)
        m_Secondary = CreateCommandBuffer();
    m_Compute = m_Secondary ? m_Secondary->computeCommandEncoder() : nullptr;
    return m_Compute;
}

void MetalEncodingContext::BeginMainComputeEncoder()
{
    if (m_Compute)
        return;
    EnsureCommandBuffer();
    m_Compute = m_Main ? m_Main->computeCommandEncoder() : nullptr;
}

void MetalEncodingContext::EndComputeEncoder()
{
    if (m_Compute)
        m_Compute->endEncoding();
    m_Compute = nullptr;
}

mtl::BlitCommandEncoder* MetalEncodingContext::GetBlitEncoder()
{
    EnsureCommandBuffer();
    return m_Main ? m_Main->blitCommandEncoder() : nullptr;
}

void MetalEncodingContext::SetSubmitCallback(void (*callback)(void*), void* userData)
{
    m_SubmitCallback = callback;
    m_SubmitUserData = userData;
}

void MetalEncodingContext::SetEndPassCallback(void (*callback)(void*), void* userData)
{
    m_EndPassCallback = callback;
    m_EndPassUserData = userData;
}

MetalFrameThrottle::MetalFrameThrottle(int32_t framesInFlight)
    : m_Semaphore(static_cast<uint64_t>(framesInFlight)), m_FramesInFlight(framesInFlight)
{
    m_Semaphore.Signal(framesInFlight);
}

void MetalFrameThrottle::SubmitFrame(MetalEncodingContext& context)
{
    m_Semaphore.Wait();
    if (mtl::CommandBuffer* main = context.MainCommandBuffer())
    {
        // Read now, since the current number may have advanced by the time the handler runs. The
        // handler is added before Submit because Metal accepts none after commit, and Submit also
        // clears the main buffer.
        const uint32_t frame = GetMetalCurrentFrameNumber();
        main->addCompletedHandler(
            [this, frame](mtl::CommandBuffer*)
            {
                SetMetalCompletedFrameNumber(frame);
                m_Semaphore.Signal(1);
            });
    }
    else
        m_Semaphore.Signal(1);
    context.Submit(MetalEncodingContext::kWaitNone);
}

void MetalFrameThrottle::WaitForAllFrames()
{
    // Holding all m_FramesInFlight units, four by default, proves that no frame still owes one;
    // they are then returned so that SubmitFrame can go on.
    for (int32_t i = 0; i < m_FramesInFlight; ++i)
        m_Semaphore.Wait();
    m_Semaphore.Signal(m_FramesInFlight);
}
