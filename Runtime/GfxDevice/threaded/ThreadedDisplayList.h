#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GpuProgramPatchList.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClientRecords.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceClient;
class ShaderPropertySheet;
struct BuiltinShaderValues;

// Commands the client recorded once (ending with EndDisplayList) that each
// call replays, after the values that depend on the caller have been patched
// in: the values the recording took from outside the caller's sheet are
// looked up anew at each call, in the caller's sheet or in the device's
// built-in values.
class ThreadedDisplayList
{
public:
    // Copies the recorded bytes and the context's patch lists, totals, stage
    // flags and stencil reference; one reference, the creator's.
    ThreadedDisplayList(MemLabelId label, const void* data, uint32_t size, const RecordingContext& context);
    virtual ~ThreadedDisplayList();
    ThreadedDisplayList(const ThreadedDisplayList&) = delete;
    ThreadedDisplayList& operator=(const ThreadedDisplayList&) = delete;

    // Performs the list with the caller's sheet (null: no sheet) through the
    // main-thread device, which must be the threaded client: recorded as
    // CallDisplayList with the patch values when the client writes commands,
    // otherwise patched and replayed at once on this thread. The client then
    // has the list's stage flags (when it set shaders) and stencil reference.
    virtual void Call(const ShaderPropertySheet* properties);
    // The same through the given client, whichever device is the main
    // thread's (the client's own sends, also while it is destroyed).
    void CallThrough(GfxDeviceClient& client, const ShaderPropertySheet* properties);

    // Made under the label, freed under it by the last Release.
    static ThreadedDisplayList* Create(MemLabelId label, const void* data, uint32_t size, const RecordingContext& context);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    const dynamic_array<uint8_t>& GetData() const { return m_Data; }
    const GpuProgramPatchList& GetPatches() const { return m_Patches; }
    bool HasShadersSet() const { return m_ShadersSet; }
    const bool* GetStageActive() const { return m_StageActive; }
    int32_t GetStencilRef() const { return m_StencilRef; }

    // One call's values of a patch kind: the block's size (0 when the kind
    // has no entries), the block written entry by entry for the sheet and the
    // built-in values, and a block copied to each entry's place in the data.
    size_t GetPatchBlockSize(int kind) const;
    void WritePatchValues(int kind, const ShaderPropertySheet* properties, const BuiltinShaderValues& builtins, uint8_t* block) const;
    void ApplyPatchValues(int kind, const uint8_t* block);

private:
    MemLabelId m_MemoryLabel;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};
    GpuProgramPatchList m_Patches;
    bool m_ShadersSet = false;
    bool m_StageActive[kGfxShaderStageCount] = {};
    int32_t m_StencilRef = 0;
};
