#include "Runtime/GfxDevice/Metal/MetalEncodingContext.h"

#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"

MetalEncodingContext::MetalEncodingContext(mtl::CommandQueue* queue)
    : m_Queue(mtl::Ref<mtl::CommandQueue>::Retain(queue))
{
}

MetalEncodingContext::~MetalEncodingContext()
{
    if (m_InRenderPass)
        EndPass();
    Submit(kWaitNone);
}

void MetalEncodingContext::SetQueue(mtl::CommandQueue* queue)
{
    m_Queue = mtl::Ref<mtl::CommandQueue>::Retain(queue);
}

void MetalEncodingContext::EnsureCommandBuffer()
{
    if (m_Main && m_QueueOfMain.get() != m_Queue.get())
        Submit(kWaitNone);
    if (m_Main || !m_Queue)
        return;
    m_Main = m_Queue->commandBuffer();
    m_QueueOfMain = m_Queue;
}

void MetalEncodingContext::Submit(WaitMode wait)
{
    if (!m_Main && !m_Secondary)
        return;
    EndComputeEncoder();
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
    m_BackBufferPass = false;
    if (m_EndPassCallback)
        m_EndPassCallback(m_EndPassUserData);
}

mtl::ComputeCommandEncoder* MetalEncodingContext::GetComputeEncoder()
{
    if (m_Compute)
        return m_Compute;
    if (!m_Secondary && m_Queue)
        m_Secondary = m_Queue->commandBuffer();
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
    for (int32_t i = 0; i < m_FramesInFlight; ++i)
        m_Semaphore.Wait();
    m_Semaphore.Signal(m_FramesInFlight);
}
