/*
 * Supplies the device's default behaviour for texture ids, buffer writes, job fences, shared data,
 * GPU programs and plug-in events. Work that belongs to other engine modules goes through the
 * GetGfxDeviceServices table, where a null entry turns the call into a no-op or a null result.
 * Buffer updates are built on the device's own BeginBufferWrite and EndBufferWrite, and
 * constant-buffer memory passes from AllocConstantBufferMemory through the caller to
 * UpdateConstantBuffers, which frees it.
 */
#include <atomic>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Atomic.h"
#include "Runtime/Utilities/StringFormat.h"

// Identifiers, buffers, shared data, GPU programs and plug-in events.

static std::atomic<uint32_t> s_LastComputeBufferID{0};

TextureID GfxDevice::CreateTextureID()
{
    return GetTextureIDPool().Create();
}

void GfxDevice::FreeTextureID(TextureID texture)
{
    GetTextureIDPool().Free(texture);
}

void GfxDevice::RegisterNativeTexture(TextureID texture, void* nativeTexture, TextureDimension)
{
    GetTextureResourceMap().UpdateResource(texture.m_ID, nativeTexture);
}

// Stores null for the id in the resource map; the id itself stays allocated until FreeTextureID.
void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    GetTextureResourceMap().UpdateResource(texture.m_ID, nullptr);
}

// The counter is shared by all devices in the process and is atomic, so threads and devices can
// draw ids at once without getting the same one, until 32 bits wrap.
ComputeBufferID GfxDevice::NextComputeBufferID()
{
    return ComputeBufferID(AtomicIncrement(s_LastComputeBufferID));
}

// Fills outBlocks with one 16-byte aligned block per size. UpdateConstantBuffers frees them under
// the same kMemTempAlloc label, so each block must be handed to it exactly once.
void GfxDevice::AllocConstantBufferMemory(void** outBlocks, const uint64_t* sizes, int count)
{
    for (int i = 0; i < count; ++i)
        outBlocks[i] = VELTO_MALLOC_ALIGNED(kMemTempAlloc, sizes[i], 16);
}

void GfxDevice::UpdateConstantBuffers(JobFence& fence, int count, void* const* blocks, const ConstantBufferHandle* buffers, const uint64_t* sizes)
{
    // Jobs behind the fence may still be filling the blocks, so the wait must come before the
    // first read. It happens even when count is 0.
    SyncFence(fence);
    for (int i = 0; i < count; ++i)
    {
        UpdateConstantBuffer(buffers[i], blocks[i], sizes[i]);
        FreeMemory(blocks[i], kMemTempAlloc);
    }
}

GfxBuffer* GfxDevice::CreateGeometryBuffer(GeometryScratch** outScratch, uint32_t size, uint32_t kind, uint32_t mode)
{
    // This implementation hands out no scratch object; PrepareGeometryScratch accepts the
    // resulting null.
    if (outScratch != nullptr)
        *outScratch = nullptr;
    GfxBufferDesc desc;
    desc.size = size;
    // The kinds are the vertex and index target bits.
    desc.target = kind;
    // Orphaned storage is what a stream buffer gets when written from 0;
    // appended chunks write ranges of a dynamic one.
    desc.usage = mode == kGeometryBufferOrphan ? kGeometryBufferStreamUsage : kGeometryBufferDynamicUsage;
    return CreateBuffer(desc);
}

// The result is a stable, non-null address of a plain integer, so it may be compared but must
// never be dereferenced as a buffer.
GfxBuffer* GetRenderThreadGeometryMarker()
{
    // Only its address is used: it stands where callers test for a buffer.
    static uint64_t marker = 0;
    return reinterpret_cast<GfxBuffer*>(&marker);
}

void GfxDevice::AcquireGeometryMemory(uint32_t kind, uint64_t count, uint64_t stride)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.reserveThreadGeometry != nullptr)
        services.reserveThreadGeometry(*this, kind, count, stride);
}

void GfxDevice::PrepareGeometryScratch(GeometryScratch* scratch)
{
    if (scratch != nullptr)
        scratch->Prepare();
}

void* GfxDevice::BeginGeometryBufferWrite(GfxBuffer* buffer)
{
    return BeginBufferWrite(buffer, 0, 0);
}

// Maps the window [rangeStart, rangeEnd) once and copies each range into it, in order, so a later
// range wins where two overlap. Range offsets count from the start of the buffer, not of the
// window.
void GfxDevice::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int rangeCount, uint64_t rangeStart, uint64_t rangeEnd,
                                   uint32_t)
{
    // Checked before the subtraction below, which is unsigned and would wrap to a huge size. An
    // empty window passes.
    CheckOrReturn(rangeStart <= rangeEnd, "UpdateBufferRanges: the range ends before it starts");
    uint8_t* mapped = static_cast<uint8_t*>(BeginBufferWrite(buffer, rangeStart, rangeEnd - rangeStart));
    if (mapped == nullptr)
        return;
    for (int i = 0; i < rangeCount; ++i)
    {
        const uint64_t offset = ranges[i].offset;
        const uint64_t size = ranges[i].size;
        // A range that leaves the window would write outside the mapped bytes. It is reported and
        // skipped while the others are still copied.
        if (offset < rangeStart || offset + size > rangeEnd)
        {
            ErrorString(Format("UpdateBufferRanges: bytes %llu to %llu lie outside the written range [%llu, %llu)",
                               static_cast<unsigned long long>(offset), static_cast<unsigned long long>(offset + size),
                               static_cast<unsigned long long>(rangeStart), static_cast<unsigned long long>(rangeEnd))
                            .c_str());
            continue;
        }
        // The mapping begins at rangeStart, hence the subtraction: with a window from 256, offset
        // 300 lands at mapped + 44. Empty ranges are left out because memcpy does not accept a
        // null source even for 0 bytes.
        if (size != 0)
            std::memcpy(mapped + (offset - rangeStart), ranges[i].data, size);
    }
    // Closes the write with the size of the whole window, whatever the ranges covered. A failed
    // mapping returned earlier and has nothing to close.
    EndBufferWrite(buffer, rangeEnd - rangeStart);
}

// Waits for the fences from newest to oldest, then empties the list so that no fence is waited for
// twice. The GPU fence poll follows even when no job was pending. DestroyRenderSurface relies on
// this before it frees a surface.
void GfxDevice::WaitForPendingJobs()
{
    for (size_t i = m_PendingJobFences.size(); i-- > 0;)
        SyncFence(m_PendingJobFences[i]);
    m_PendingJobFences.clear();
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.pollGPUFences != nullptr)
        services.pollGPUFences();
}

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (data != nullptr && services.releaseSharedMeshData != nullptr)
        services.releaseSharedMeshData(data);
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (data != nullptr && services.releaseSharedTextureData != nullptr)
        services.releaseSharedTextureData(data);
}

void GfxDevice::ReleaseThreadSharedObject(GfxThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release();
}

void GfxDevice::SetShaderProperties(const ShaderPropertySheet* properties)
{
    ApplyShaderProperties(properties);
}

// Null is a normal result when no shader module has installed its entry, so callers have to handle
// it. The device adds its own renderer, which selects the kind of program.
GpuProgram* GfxDevice::CreateGpuProgram(int programType, const uint8_t* source, uint32_t sourceSize, GpuProgramCreationRecord* record)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.createGpuProgramForRenderer == nullptr)
        return nullptr;
    return services.createGpuProgramForRenderer(m_Renderer, programType, source, sourceSize, record);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (program != nullptr && services.releaseGpuProgram != nullptr)
        services.releaseGpuProgram(program);
}

// Plug-in events run foreign code that may change any graphics state: the
// brackets make the device apply all of its state again afterwards.

void GfxDevice::IssuePluginEvent(GfxPluginEventFunction function, int eventID)
{
    // Tested before the opening bracket, so that an early return cannot leave a plug-in event
    // open.
    CheckOrReturn(function != nullptr, "IssuePluginEvent: no callback");
    BeginPluginEvent();
    function(eventID);
    EndPluginEvent();
}

void GfxDevice::IssuePluginEventAndData(GfxPluginEventAndDataFunction function, int eventID, void* data, uint32_t)
{
    CheckOrReturn(function != nullptr, "IssuePluginEventAndData: no callback");
    function(eventID, data);
}

// For callers without an event id of their own: the callback receives the fixed id 6.
void GfxDevice::IssuePluginDataEvent(GfxPluginEventAndDataFunction function, void* data)
{
    IssuePluginEventAndData(function, 6, data, 0);
}

// Only reports an error; the callback is not run.
void GfxDevice::IssuePluginCustomTextureUpdate(GfxPluginEventAndDataFunction, void*)
{
    ErrorString("IssuePluginCustomTextureUpdate is not supported by this GfxDevice");
}

// Handlers are called only once a device is installed; an event issued before that is dropped, not
// queued.
void GfxDevice::IssuePluginDeviceEvent(int eventType)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (HasGfxDevice() && services.callNativePluginDeviceEventHandlers != nullptr)
        services.callNativePluginDeviceEventHandlers(eventType);
}

// Copies nothing and reports an error, so a back end that can copy buffers has to provide its own.
void GfxDevice::CopyBuffer(GfxBuffer*, GfxBuffer*)
{
    ErrorString("CopyBuffer is not supported by this GfxDevice");
}

void GfxDevice::ConfigureAsyncUpload(int timeSliceMS, const AsyncUploadSettings& settings)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.configureAsyncUpload != nullptr)
        services.configureAsyncUpload(*this, timeSliceMS, settings);
}

// Passes this device along, so the upload manager works on the device that was called, not on
// whichever one is installed.
void GfxDevice::AsyncResourceUpload(AsyncUploadRequest* request, void* context, const AsyncUploadSettings& settings)
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.asyncResourceUpload != nullptr)
        services.asyncResourceUpload(*this, request, context, settings);
}
