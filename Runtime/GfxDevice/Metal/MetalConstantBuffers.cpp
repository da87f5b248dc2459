/*
 * Packs the constant buffers of bound programs into shared blocks of scratch memory and hands
 * their addresses to a bind callback. Registering a record marks its block as needing a layout;
 * the first write or bind then assigns offsets, and binding marks the block as bound. A write to a
 * bound block moves the whole layout to a new place first, which makes the next bind send new
 * offsets. The block state drives all of this, so a change to a layout or its place must also set
 * the state.
 */
#include "Runtime/GfxDevice/Metal/MetalConstantBuffers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Rounds up by integer division, so 100 with multiple 64 gives 163 / 64 = 2, then 128; 0 stays 0.
// The multiple must not be 0.
uint32_t RoundUp(uint32_t value, uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}
} // namespace

// The ids are compared when a record is registered, so they must be set before that; existing
// records keep their block.
void MetalConstantBufferState::SetSpecialNames(uint32_t drawCallInfo, uint32_t stereoGlobals, uint32_t stereoEyeIndex)
{
    m_DrawCallInfoName = drawCallInfo;
    m_StereoGlobalsName = stereoGlobals;
    m_StereoEyeIndexName = stereoEyeIndex;
}

// The key holds the size as well as the name, so one name with two sizes makes two records.
int MetalConstantBufferState::FindConstantBuffer(uint64_t key) const
{
    for (size_t i = 0; i < m_Records.size(); ++i)
        if (m_Records[i].key == key)
            return static_cast<int>(i);
    return -1;
}

void MetalConstantBufferState::RegisterConstantBuffer(uint64_t key, uint32_t size, bool perDraw, int stage, int bindingIndex)
{
    if (stage < 0 || stage >= kStageCount)
        return;
    const int existing = FindConstantBuffer(key);
    // A known key gains a binding for this stage; its block and offset stay as they were, so no
    // new layout is needed.
    if (existing >= 0)
    {
        m_Records[static_cast<size_t>(existing)].binding[stage] = bindingIndex;
        return;
    }
    const uint32_t name = static_cast<uint32_t>(key & 0xFFFFFFFFu);
    const int index = static_cast<int>(m_Records.size());
    int block = perDraw ? 1 : 0;
    // An id of 0 means unknown and must not match a record whose name part is 0. A match here
    // overrides perDraw.
    if (name != 0 && name == m_DrawCallInfoName)
    {
        block = 4;
        m_DrawCallInfo = index;
    }
    else if (name != 0 && name == m_StereoEyeIndexName)
    {
        block = 4;
        m_StereoEyeIndex = index;
    }
    else if (name != 0 && name == m_StereoGlobalsName)
    {
        // Unlike the other two special buffers, this one stays in block 0 or 1; its index is just
        // remembered.
        m_StereoGlobals = index;
    }
    Record record;
    record.key = key;
    record.block = block;
    record.size = size;
    record.binding[stage] = bindingIndex;
    m_Records.push_back(record);
    m_Blocks[block].state = kNeedsLayout;
}

// Places a block's records afresh behind its previous layout. Sizes 100 and 20 get offsets 0 and
// 128, and the layout takes 192 bytes. Old contents are not carried over, so constants written
// before a new layout must be written or restored again.
void MetalConstantBufferState::LayoutBlock(int block)
{
    Block& b = m_Blocks[block];
    // Steps past the old layout, which the GPU may still read, before its size is replaced.
    b.usedOffset += b.layoutSize;
    uint32_t running = 0;
    for (Record& record : m_Records)
    {
        if (record.block != block)
            continue;
        record.offset = running;
        running = RoundUp(record.size + running, 64);
    }
    b.layoutSize = running;
    EnsureBlockSpace(block);
    b.state = kLaidOut;
}

void MetalConstantBufferState::EnsureBlockSpace(int block)
{
    Block& b = m_Blocks[block];
    // With 262080 bytes used, a layout of 128 no longer fits in a region of 262144, so a new
    // region is taken. A region size of 0, as CloseBlocks leaves it, forces the same for a
    // non-empty layout.
    if (b.contents != nullptr && b.regionSize >= b.usedOffset + b.layoutSize)
        return;
    AllocateBlockRegion(block, b.layoutSize);
}

void MetalConstantBufferState::AllocateBlockRegion(int block, uint32_t size)
{
    Block& b = m_Blocks[block];
    b.highWater = std::min(b.usedOffset + b.layoutSize, b.regionSize);
    // An empty layout still gets one full granule, and 300000 bytes become 524288.
    const uint32_t regionSize = RoundUp(std::max(size, 1u), kRegionGranularity);
    MetalBufferStorage storage;
    uint8_t* contents = m_Scratch != nullptr ? m_Scratch->Allocate(regionSize, &storage, 64) : nullptr;
    // When no memory is available the block ends up with no buffer, no contents and size 0; writes
    // then return false and binds are skipped.
    b.buffer = contents != nullptr ? storage.buffer : mtl::Ref<mtl::Buffer>();
    b.storageMode = storage.storageMode;
    b.contents = contents;
    b.regionOffset = contents != nullptr ? storage.offset : 0;
    b.regionSize = contents != nullptr ? regionSize : 0;
    b.lastUseFrame = static_cast<int32_t>(GetMetalCurrentFrameNumber());
    b.usedOffset = 0;
    b.highWater = 0;
}

void MetalConstantBufferState::CopyBlockForWrite(int block)
{
    Block& b = m_Blocks[block];
    const uint8_t* previous = b.contents != nullptr ? b.contents + b.usedOffset : nullptr;
    // The bytes are saved before the move because EnsureBlockSpace may replace the block's buffer
    // and contents pointer.
    std::vector<uint8_t> saved;
    if (previous != nullptr)
        saved.assign(previous, previous + b.layoutSize);
    b.usedOffset += b.layoutSize;
    EnsureBlockSpace(block);
    // The whole layout is copied, not just the record being written, since the other records of
    // the block must keep their values at the new place.
    if (b.contents != nullptr && !saved.empty())
        std::memcpy(b.contents + b.usedOffset, saved.data(), saved.size());
    b.state = kLaidOut;
}

// The address holds until the block is laid out, copied or given another region, so fetch it again
// after a write.
uint8_t* MetalConstantBufferState::RecordData(int record)
{
    if (record < 0 || static_cast<size_t>(record) >= m_Records.size())
        return nullptr;
    const Record& r = m_Records[static_cast<size_t>(record)];
    Block& b = m_Blocks[r.block];
    return b.contents != nullptr ? b.contents + b.usedOffset + r.offset : nullptr;
}

bool MetalConstantBufferState::WriteConstants(int record, uint32_t offset, const void* source, uint32_t length)
{
    if (record < 0 || static_cast<size_t>(record) >= m_Records.size() || source == nullptr)
        return false;
    const Record& r = m_Records[static_cast<size_t>(record)];
    // The sum is taken in 64 bits so that a large offset plus length cannot wrap around and pass
    // the test.
    if (static_cast<uint64_t>(offset) + length > r.size)
    {
        ErrorString(("Metal: constant write of " + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                     " lies outside the constant buffer of " + std::to_string(r.size) + " bytes; nothing was written")
                        .c_str());
        return false;
    }
    const int block = r.block;
    Block& b = m_Blocks[block];
    if (b.state == kUnused)
        return false;
    if (b.state == kNeedsLayout)
        LayoutBlock(block);
    // A block that is merely laid out skips this and is written in place, so several writes before
    // a bind share one copy.
    if (b.state == kBound || b.state == kMustRebind)
    {
        const uint8_t* current = RecordData(record);
        if (length <= 64 && current != nullptr && std::memcmp(current + offset, source, length) == 0)
            return false;
        CopyBlockForWrite(block);
    }
    // Looked up again because the copy above may have moved the block.
    uint8_t* destination = RecordData(record);
    if (destination == nullptr)
        return false;
    std::memcpy(destination + offset, source, length);
    return true;
}

// The key changes with the size: name 7 at 64 bytes is 0x4000000007 and at 128 bytes 0x8000000007.
// Later lookups must use the new key, while the record's index stays valid.
void MetalConstantBufferState::SetConstantBufferSize(uint64_t key, uint32_t size)
{
    const int index = FindConstantBuffer(key);
    if (index < 0)
        return;
    Record& record = m_Records[static_cast<size_t>(index)];
    record.size = size;
    record.key = (static_cast<uint64_t>(size) << 32) | (record.key & 0xFFFFFFFFu);
    m_Blocks[record.block].state = kNeedsLayout;
}

void MetalConstantBufferState::BindRecord(const Record& record, int firstStage, int lastStage, BindFunction bind, void* user,
                                          int targetStage)
{
    const Block& b = m_Blocks[record.block];
    if (!b.buffer)
        return;
    // The offset counts from the start of the buffer: region 4096, layout 192 and record 128 give
    // 4416.
    const uint64_t offset = static_cast<uint64_t>(b.regionOffset) + b.usedOffset + record.offset;
    for (int stage = firstStage; stage <= lastStage; ++stage)
        if (record.binding[stage] >= 0)
            bind(user, targetStage >= 0 ? targetStage : stage, record.binding[stage], b.buffer.get(), offset);
}

void MetalConstantBufferState::BindConstantBuffers(BindFunction bind, void* user)
{
    for (int block = 0; block < kBlockCount; ++block)
        if (m_Blocks[block].state == kNeedsLayout && block != 4)
            LayoutBlock(block);
    for (const Record& record : m_Records)
    {
        const BlockState state = m_Blocks[record.block].state;
        // Blocks already bound are passed over, since their offsets have not moved since the last
        // bind.
        if (record.block != 4 && (state == kLaidOut || state == kMustRebind))
            BindRecord(record, 0, 2, bind, user, -1);
    }
    // The states change after the loop over records; changed inside it, a block's second record
    // would be skipped.
    for (int block = 0; block < 4; ++block)
        if (m_Blocks[block].state != kUnused)
            m_Blocks[block].state = kBound;
}

void MetalConstantBufferState::BindDrawCallInfoBlock(BindFunction bind, void* user)
{
    Block& block = m_Blocks[4];
    if (block.state == kUnused || block.state == kBound)
        return;
    if (block.state == kNeedsLayout)
        LayoutBlock(4);
    for (const int index : {m_DrawCallInfo, m_StereoEyeIndex})
        if (index >= 0)
            BindRecord(m_Records[static_cast<size_t>(index)], 0, 2, bind, user, -1);
    block.state = kBound;
}

void MetalConstantBufferState::BindConstantBuffersForCompute(int stage, BindFunction bind, void* user)
{
    if (stage < 0 || stage >= kStageCount)
        return;
    for (const Record& record : m_Records)
        if (m_Blocks[record.block].state != kNeedsLayout && m_Blocks[record.block].state != kUnused)
            BindRecord(record, stage, stage, bind, user, 0);
}

void MetalConstantBufferState::BindExternalConstantBuffer(int stage, int bindingIndex, int block, uint32_t size,
                                                          const MetalBufferStorage& storage, uint32_t offset)
{
    if (stage < 0 || stage >= kStageCount || (block != 2 && block != 3))
        return;
    int index = -1;
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        Record& record = m_Records[i];
        if (record.binding[stage] != bindingIndex)
            continue;
        if (record.block == block)
            index = static_cast<int>(i);
        else
            record.binding[stage] = -1;
    }
    if (index < 0)
    {
        Record record;
        record.key = static_cast<uint64_t>(size) << 32;
        record.block = block;
        record.binding[stage] = bindingIndex;
        index = static_cast<int>(m_Records.size());
        m_Records.push_back(record);
    }
    // Taken after the push_back, which may move the records and invalidate earlier references.
    Record& record = m_Records[static_cast<size_t>(index)];
    record.size = size;
    // The region offset and used offset are set to 0 below, so this value alone is the bind
    // offset. The block has one region, so a second call for it replaces the storage of its other
    // records too.
    record.offset = offset;
    Block& b = m_Blocks[block];
    b.buffer = storage.buffer;
    b.storageMode = storage.storageMode;
    b.contents = storage.contents;
    b.regionOffset = 0;
    b.regionSize = storage.buffer ? static_cast<uint32_t>(storage.buffer->length()) : 0;
    b.usedOffset = 0;
    b.layoutSize = 0;
    b.highWater = 0;
    b.state = kLaidOut;
}

// Keeps pointers, not copies, so the memory must stay in place until RestoreBlocks reads it. The
// state test relies on the enum order: unused and needing a layout come before laid out.
MetalConstantBufferState::Snapshot MetalConstantBufferState::SnapshotBlocks() const
{
    Snapshot snapshot;
    for (int block = 0; block < kBlockCount; ++block)
    {
        const Block& b = m_Blocks[block];
        if (b.state < kLaidOut || b.contents == nullptr)
            continue;
        snapshot.taken[block] = true;
        snapshot.data[block] = b.contents + b.usedOffset;
        snapshot.layoutSize[block] = b.layoutSize;
    }
    return snapshot;
}

void MetalConstantBufferState::RestoreBlocks(const Snapshot& snapshot)
{
    for (int block = 0; block < kBlockCount; ++block)
    {
        if (!snapshot.taken[block])
            continue;
        Block& b = m_Blocks[block];
        if (b.state == kNeedsLayout)
            LayoutBlock(block);
        // Equal size is the one check made on the layout, so the same records must be registered
        // in the same order for the bytes to land where they belong.
        if (b.layoutSize != snapshot.layoutSize[block] || b.contents == nullptr)
            continue;
        uint8_t* current = b.contents + b.usedOffset;
        if (current != snapshot.data[block])
            std::memmove(current, snapshot.data[block], b.layoutSize);
    }
}

void MetalConstantBufferState::ResetForFrame()
{
    Block& first = m_Blocks[0];
    first.layoutSize = 0;
    first.usedOffset = 0;
    AllocateBlockRegion(0, 512);
    for (int block : {1, 4})
    {
        // Setting the size to 0 after adding it keeps the next LayoutBlock from stepping over the
        // same bytes twice: 192 used plus 128 gives 320 once.
        m_Blocks[block].usedOffset += m_Blocks[block].layoutSize;
        m_Blocks[block].layoutSize = 0;
    }
    for (int block : {2, 3})
        m_Blocks[block] = Block();
    ResetRecords();
}

// Regions, used offsets and layout sizes survive, so the next layout starts behind the old one.
// Record indexes held by callers become stale.
void MetalConstantBufferState::ResetRecords()
{
    m_Records.clear();
    for (Block& block : m_Blocks)
        block.state = kUnused;
    m_DrawCallInfo = m_StereoGlobals = m_StereoEyeIndex = -1;
}

void MetalConstantBufferState::CloseBlocks()
{
    for (Block& block : m_Blocks)
    {
        if (!block.buffer)
            continue;
        // Must be computed before the region size is cleared, or the minimum would be 0. The
        // contents pointer stays, so a later copy can still read the last values.
        block.highWater = std::min(block.usedOffset + block.layoutSize, block.regionSize);
        block.regionSize = 0;
    }
}

void MetalConstantBufferState::MarkForRebind()
{
    // Blocks that need a layout are left alone: laying them out already leads to a bind, and
    // another state would skip the layout.
    for (Block& block : m_Blocks)
        if (block.state == kLaidOut || block.state == kBound)
            block.state = kMustRebind;
}
