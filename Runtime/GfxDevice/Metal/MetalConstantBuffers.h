#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"

// The constant buffers of the bound programs, uploaded into per-frame
// scratch memory. Five blocks: 0 ordinary buffers, 1 per-draw buffers, 2 and
// 3 storage a batch draw supplies, 4 the draw-call info and stereo eye
// index. A block's records are laid out one after another (64-byte aligned);
// once an encoder points at a layout, a write that changes it first copies
// the layout to a fresh place, so data the GPU may still read is never
// overwritten within a frame.
class MetalConstantBufferState
{
public:
    enum BlockState : uint8_t
    {
        kUnused = 0,
        kNeedsLayout = 1,
        kLaidOut = 2,
        kBound = 3,
        kMustRebind = 4,
    };
    static constexpr int kBlockCount = 5;
    static constexpr int kStageCount = 6;
    static constexpr uint32_t kRegionGranularity = 262144;

    struct Block
    {
        mtl::Ref<mtl::Buffer> buffer;
        mtl::StorageMode storageMode = mtl::StorageMode::Shared;
        uint8_t* contents = nullptr;
        uint32_t regionOffset = 0;
        uint32_t regionSize = 0;
        int32_t lastUseFrame = 0;
        uint32_t usedOffset = 0;
        uint32_t layoutSize = 0;
        uint32_t highWater = 0;
        BlockState state = kUnused;
    };

    struct Record
    {
        uint64_t key = 0; // size << 32 | name id
        int32_t block = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
        int32_t binding[kStageCount] = {-1, -1, -1, -1, -1, -1};
    };

    // Binds a buffer at a slot of a stage (the device's BindBuffer).
    using BindFunction = void (*)(void* user, int stage, int slot, mtl::Buffer* buffer, uint64_t offset);

    explicit MetalConstantBufferState(MetalScratchBuffer* scratch) : m_Scratch(scratch) {}
    // The name ids of "VeltoDrawCallInfo", "VeltoStereoGlobals" and
    // "VeltoStereoEyeIndex" (0: not known).
    void SetSpecialNames(uint32_t drawCallInfo, uint32_t stereoGlobals, uint32_t stereoEyeIndex);

    void RegisterConstantBuffer(uint64_t key, uint32_t size, bool perDraw, int stage, int bindingIndex);
    int FindConstantBuffer(uint64_t key) const;
    // False when nothing was written (an unused block, or at most 64 equal
    // bytes already bound). A write past the record is refused.
    bool WriteConstants(int record, uint32_t offset, const void* source, uint32_t length);
    void SetConstantBufferSize(uint64_t key, uint32_t size);
    // Binds the records of blocks laid out or to be rebound at their stages;
    // blocks 0 to 3 in use become bound.
    void BindConstantBuffers(BindFunction bind, void* user);
    void BindConstantBuffersForCompute(int stage, BindFunction bind, void* user);
    // Block 4 ("VeltoDrawCallInfo" and "VeltoStereoEyeIndex"): laid out when
    // needed and bound at its records' stages; nothing while it is unused or
    // already bound.
    void BindDrawCallInfoBlock(BindFunction bind, void* user);
    bool HasSpecialNames() const { return m_DrawCallInfoName != 0 || m_StereoGlobalsName != 0 || m_StereoEyeIndexName != 0; }

    // Storage a batch draw supplies (block 2 per-draw data, 3 material
    // data) bound at a stage's binding index: a record already using that
    // index is reused when it is of the same block, else loses the binding;
    // the block adopts the storage as its region.
    void BindExternalConstantBuffer(int stage, int bindingIndex, int block, uint32_t size, const MetalBufferStorage& storage,
                                    uint32_t offset);

    // The data of the laid-out blocks, to be put back after work that binds
    // other programs (a clear drawn inside a pass).
    struct Snapshot
    {
        const uint8_t* data[kBlockCount] = {};
        uint32_t layoutSize[kBlockCount] = {};
        bool taken[kBlockCount] = {};
    };
    Snapshot SnapshotBlocks() const;
    // Each remembered block (laid out again when it needs a layout) whose
    // layout size is unchanged gets the remembered bytes in its current place.
    void RestoreBlocks(const Snapshot& snapshot);

    // The frame starts: block 0 gets a fresh region, blocks 1 and 4 move past
    // their layouts, 2 and 3 are dropped, the records are forgotten.
    void ResetForFrame();
    // Programs are rebound: no records, every block unused.
    void ResetRecords();
    // A command buffer is submitted: every block's next write takes a new
    // region.
    void CloseBlocks();
    // A new encoder: blocks laid out or bound must be bound again.
    void MarkForRebind();

    const Block& GetBlock(int index) const { return m_Blocks[index]; }
    const std::vector<Record>& Records() const { return m_Records; }
    int DrawCallInfoRecord() const { return m_DrawCallInfo; }
    int StereoGlobalsRecord() const { return m_StereoGlobals; }
    int StereoEyeIndexRecord() const { return m_StereoEyeIndex; }
    // The CPU address of a record's bytes in its block's current place.
    uint8_t* RecordData(int record);

private:
    void LayoutBlock(int block);
    void EnsureBlockSpace(int block);
    void AllocateBlockRegion(int block, uint32_t size);
    void CopyBlockForWrite(int block);
    void BindRecord(const Record& record, int firstStage, int lastStage, BindFunction bind, void* user, int targetStage);

    MetalScratchBuffer* m_Scratch;
    Block m_Blocks[kBlockCount];
    std::vector<Record> m_Records;
    uint32_t m_DrawCallInfoName = 0, m_StereoGlobalsName = 0, m_StereoEyeIndexName = 0;
    int m_DrawCallInfo = -1, m_StereoGlobals = -1, m_StereoEyeIndex = -1;
};
