#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatches.h"
#include "Runtime/UI/CanvasServices.h"

// The batch build: extraction over ranges of records, the sort in bands of
// the canvas with the draw list run by whichever thread finishes the last
// band, and the geometry job, each waiting for the one before; only the
// geometry job waits inside a job, and nothing it waits for does. Every
// block of one build lives in job-temporary memory and is freed by the job
// that finishes with it; the canvas's batch data is only written by the
// sort's last step and only read once WaitCanvasBatches has returned.

namespace
{
constexpr int kBuildMinimumRecordsPerJob = 1024;
// Below twice this many draw items the geometry job writes them itself.
constexpr int kBuildMinimumItemsPerGeometryJob = 1024;

// The ranges of a stage for count records or items on threads threads: a
// canvas that gives every thread a range of the minimum has ranges of half
// of it, two rounds of the threads, so that a thread that joins the stage
// late (or not at all) leaves half a range to the others rather than a
// whole one (docs/decisions/runtime-ui.md#the-draw-list-is-the-sorts).
int BuildSplitRanges(JobRange* ranges, int count, int minimum, int threads)
{
    const bool fillsEveryThread = threads > 1 && static_cast<int64_t>(count) >= static_cast<int64_t>(threads) * minimum;
    return SplitCanvasBuildRanges(ranges, count, fillsEveryThread ? minimum / 2 : minimum, threads);
}

// Draw items a geometry range fills at a time, on its own stack, and writes
// before it fills the next: a range's items are read once, right after they
// are made, so they never leave this thread's cache.
constexpr int32_t kBuildItemsPerChunk = 32;

// One range of the sorted entries each, whose items are filled and written
// by the same job; the starts come from the valid entries before it.
struct BuildGeometryRanges
{
    JobRange ranges[kMaxJobRanges];
    uint32_t vertexStarts[kMaxJobRanges];
    uint32_t indexStarts[kMaxJobRanges];
    const CanvasSortEntry* entries;
    const CanvasSortKey* keys;
    const int32_t* baseVertices;
    bool linearItems;
    int32_t extraChannels;
    bool linear;
    void* vertexData;
    void* indexData;
};

struct BuildGeometry;

struct BuildSharedState
{
    uint32_t totalVertices = 0;
    uint32_t totalIndices = 0;
    uint32_t entryCount = 0;
    CanvasSortEntry* entries = nullptr;
    // Beside the entries, with the last build's cell size: whether each is a
    // flat entry of the sort, its cells and quarters (null without a size).
    uint8_t* entryFlat = nullptr;
    int32_t* entryCells = nullptr;
    uint8_t* entryQuarters = nullptr;
    // The sort's cell size and cut, kept in the batch data for the next
    // build.
    int32_t sortCellSize = 0;
    CanvasSortCut sortCut;
    // Each sorted entry's batch base vertex (-1 for an invalid item), then
    // the draw items of a canvas written by one geometry job, filled by the
    // draw list (the ranges of a larger one fill theirs as they write).
    int32_t* baseVertices = nullptr;
    CanvasDrawItem* items = nullptr;
    MinMaxAABB bounds;
    // The bounds of the drawn entries (valid and not nested), which the
    // draw list takes instead of reading each entry's bounds again.
    MinMaxAABB drawBounds;
    // Made by the extraction's combine step for the sort's band jobs.
    CanvasSortKey* keys = nullptr;
    CanvasSortBands* sortBands = nullptr;
    // Where the geometry ranges of a large canvas start, worked out by the
    // draw list while its entries are at hand; null for one range.
    BuildGeometryRanges* geometryRanges = nullptr;
    // The geometry job, once it runs: it then waits for the draw list, which
    // starts the geometry ranges itself as it ends, so that they need not
    // wait for the geometry job to wake.
    std::atomic<BuildGeometry*> geometryJob{nullptr};
    JobFence rangesFence;
    bool rangesStarted = false;
};

struct BuildExtraction
{
    JobRange ranges[kMaxJobRanges];
    // Where each range's entries start: the entries have one place a record,
    // and a range writes its own in place, from its first record's
    // (docs/decisions/runtime-ui.md#each-extraction-range-counts-the-room).
    size_t slotStarts[kMaxJobRanges];
    // A range whose records have more drawn sub-meshes than that writes
    // into a block of its own instead (null while in place).
    CanvasSortEntry* overflow[kMaxJobRanges];
    int32_t rangeEntries[kMaxJobRanges];
    uint32_t rangeVertices[kMaxJobRanges];
    uint32_t rangeIndices[kMaxJobRanges];
    MinMaxAABB rangeBounds[kMaxJobRanges];
    MinMaxAABB rangeDrawBounds[kMaxJobRanges];
    BuildSharedState* state;
    const CanvasInstruction* records;
    bool screenSpace;
    float bucketSize;
    int32_t minimumCellSize;
    // The sort's band jobs scheduled after the extraction.
    int32_t sortBandCount;
    // The last build's cell size (0 for none) and its sort's cut.
    int32_t lastCellSize;
    CanvasSortCut lastCut;
    // Whether an entry of each range is no flat entry of one run or crosses
    // the last cut, and how many entries it gives each band of that cut.
    uint8_t rangeCrossed[kMaxJobRanges];
    int32_t rangeBandEntries[kMaxJobRanges][kMaxJobRanges];
};

// The sort's band jobs and its last step, which finishes the keys and makes
// the draw list at once: the batch fence is the sort's own.
struct BuildSortAndDrawList
{
    BuildSharedState* state;
    CanvasBatchData* data;
    // No geometry job follows: the draw list frees the build itself.
    bool finishes;
};

struct BuildGeometry
{
    // Filled by the device when it maps the buffers.
    GeometryJobData destination;
    JobFence batchJobFence;
    BuildSharedState* state;
    uint8_t linear;
    int32_t extraChannels;
    uint32_t stride;
};

template <class T> T* BuildAllocate(size_t count)
{
    return static_cast<T*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, std::max<size_t>(sizeof(T) * count, 1), alignof(T)));
}

void BuildFree(void* memory)
{
    FreeMemory(memory, kMemTempJobAlloc);
}

void BuildExtractRange(void* userData, unsigned index)
{
    BuildExtraction& job = *static_cast<BuildExtraction*>(userData);
    const JobRange& range = job.ranges[index];
    // Counted on this thread's stack and stored once: the ranges' totals sit
    // side by side, and adding to them entry by entry from every worker
    // fought over their cache line.
    uint32_t vertices = 0;
    uint32_t indices = 0;
    MinMaxAABB bounds;
    // The draw list's bounds, found as each entry is written; any order
    // gives the same bounds, since a point's coordinate only moves a side it
    // lies beyond (a NaN moves none)
    // (docs/decisions/runtime-ui.md#the-canvass-bounds-come-from-the).
    MinMaxAABB drawBounds;
    // Each record has room for each of its sub-meshes (one for a placeholder
    // or a record with none); the range's place holds one a record.
    size_t slots = 0;
    for (int32_t i = range.start; i < range.start + range.count; ++i)
        slots += static_cast<size_t>(std::max(1, std::min(job.records[i].subMeshCount, kCanvasMaxSubMeshes)));
    const bool inPlace = slots <= static_cast<size_t>(range.count);
    CanvasSortEntry* entries = inPlace ? job.state->entries + job.slotStarts[index] : BuildAllocate<CanvasSortEntry>(slots);
    job.overflow[index] = inPlace ? nullptr : entries;
    const int32_t written =
        ExtractCanvasSortEntries(job.records, range.start, range.count, job.screenSpace, entries, vertices, indices, bounds, &drawBounds);
    // Numbered where they stand while they are at hand: the combine step
    // renumbers only the entries it has to move.
    const int32_t first = static_cast<int32_t>(job.slotStarts[index]);
    for (int32_t i = 0; i < written && inPlace; ++i)
        entries[i].index = first + i;
    job.rangeDrawBounds[index] = drawBounds;
    // The sort's cells, found here beside the others with the size the
    // canvas's bounds gave last time; the sort takes them when they give it
    // again (docs/decisions/runtime-ui.md#the-batch-build-reads-its-entries).
    // A range written apart leaves them: the sort then finds them itself.
    // With them, the band of the last cut each entry falls in
    // (docs/decisions/runtime-ui.md#a-canvass-sort-keeps-its-last).
    bool crossed = true;
    int32_t* inBand = job.rangeBandEntries[index];
    std::fill(inBand, inBand + kMaxJobRanges, 0);
    if (uint8_t* flat = inPlace ? job.state->entryFlat : nullptr)
    {
        int32_t* cells = job.state->entryCells;
        uint8_t* quarters = job.state->entryQuarters;
        const CanvasSortCut& cut = job.lastCut;
        crossed = cut.bandCount <= 0;
        for (int32_t i = 0; i < written; ++i)
        {
            int32_t* at = cells + 4 * static_cast<size_t>(first + i);
            const bool isFlat = GetCanvasSortCells(entries[i], job.lastCellSize, at, quarters + first + i);
            flat[first + i] = isFlat ? 1 : 0;
            if (crossed)
                continue;
            const int32_t band = isFlat ? GetCanvasSortCutBand(cut, at, quarters[first + i]) : -1;
            if (band < 0)
                crossed = true;
            else
                ++inBand[band];
        }
    }
    job.rangeCrossed[index] = crossed ? 1 : 0;
    job.rangeVertices[index] = vertices;
    job.rangeIndices[index] = indices;
    job.rangeBounds[index] = bounds;
    job.rangeEntries[index] = written;
}

// When a range wrote its entries apart, every range's entries are gathered
// into one block in range order, numbered where they land; the cells found
// beside them are dropped, since the ranges written apart have none.
void BuildGatherOverflow(BuildExtraction& job, int rangeCount)
{
    BuildSharedState& state = *job.state;
    size_t total = 0;
    bool apart = false;
    for (int r = 0; r < rangeCount; ++r)
    {
        total += static_cast<size_t>(job.rangeEntries[r]);
        apart = apart || job.overflow[r] != nullptr;
    }
    if (!apart)
        return;
    CanvasSortEntry* gathered = BuildAllocate<CanvasSortEntry>(total);
    size_t written = 0;
    for (int r = 0; r < rangeCount; ++r)
    {
        const CanvasSortEntry* from = job.overflow[r] != nullptr ? job.overflow[r] : state.entries + job.slotStarts[r];
        CanvasSortEntry* to = gathered + written;
        std::memcpy(static_cast<void*>(to), from, sizeof(CanvasSortEntry) * static_cast<size_t>(job.rangeEntries[r]));
        for (int32_t i = 0; i < job.rangeEntries[r]; ++i)
            to[i].index = static_cast<int32_t>(written) + i;
        job.slotStarts[r] = written;
        written += static_cast<size_t>(job.rangeEntries[r]);
        BuildFree(job.overflow[r]);
        job.overflow[r] = nullptr;
    }
    BuildFree(state.entries);
    state.entries = gathered;
    BuildFree(state.entryFlat);
    BuildFree(state.entryCells);
    BuildFree(state.entryQuarters);
    state.entryFlat = nullptr;
    state.entryCells = nullptr;
    state.entryQuarters = nullptr;
}

// The last cut still keeps the bands apart when every entry is a flat one
// of one run that crosses none of its columns; it is kept when it gave more
// than half the bands it was made for, as many as these entries want, and no
// band holds more than twice its share (else the sort looks for a cut again,
// so that a cut a passing change narrowed does not stay).
bool BuildKeepsLastCut(const BuildExtraction& job, int32_t count)
{
    const CanvasSortCut& cut = job.lastCut;
    if (cut.bandCount <= 1 || count <= 0 || 2 * cut.bandCount <= cut.wanted || GetCanvasSortBandsWanted(count, job.sortBandCount) != cut.wanted)
        return false;
    const int rangeCount = job.ranges[0].totalJobCount;
    int64_t inBand[kMaxJobRanges] = {};
    for (int r = 0; r < rangeCount; ++r)
    {
        if (job.rangeCrossed[r] != 0)
            return false;
        for (int32_t b = 0; b < cut.bandCount; ++b)
            inBand[b] += job.rangeBandEntries[r][b];
    }
    const int64_t share = (static_cast<int64_t>(count) + cut.bandCount - 1) / cut.bandCount;
    for (int32_t b = 0; b < cut.bandCount; ++b)
        if (inBand[b] > 2 * share)
            return false;
    return true;
}

// Each side of the bounds takes the farthest coordinate of the range's, the
// bounds of every point both encapsulated: the range's sides were moved only
// by coordinates beyond them, and a range without a drawn entry moves none.
void BuildMergeDrawBounds(MinMaxAABB& bounds, const MinMaxAABB& range)
{
    for (int i = 0; i < 3; ++i)
    {
        if (range.m_Min[i] < bounds.m_Min[i])
            bounds.m_Min[i] = range.m_Min[i];
        if (range.m_Max[i] > bounds.m_Max[i])
            bounds.m_Max[i] = range.m_Max[i];
    }
}

void BuildCombineExtraction(void* userData)
{
    BuildExtraction& job = *static_cast<BuildExtraction*>(userData);
    BuildSharedState& state = *job.state;
    uint32_t written = 0;
    const int rangeCount = job.ranges[0].totalJobCount;
    BuildGatherOverflow(job, rangeCount);
    for (int r = 0; r < rangeCount; ++r)
    {
        const CanvasSortEntry* from = state.entries + job.slotStarts[r];
        if (from != state.entries + written)
        {
            CanvasSortEntry* to = state.entries + written;
            std::memmove(static_cast<void*>(to), from, sizeof(CanvasSortEntry) * static_cast<size_t>(job.rangeEntries[r]));
            for (int32_t i = 0; i < job.rangeEntries[r]; ++i)
                to[i].index = static_cast<int32_t>(written) + i;
            if (state.entryFlat != nullptr)
            {
                const size_t moved = static_cast<size_t>(job.rangeEntries[r]);
                std::memmove(state.entryFlat + written, state.entryFlat + job.slotStarts[r], moved);
                std::memmove(state.entryQuarters + written, state.entryQuarters + job.slotStarts[r], moved);
                std::memmove(state.entryCells + 4 * static_cast<size_t>(written), state.entryCells + 4 * job.slotStarts[r],
                             4 * sizeof(int32_t) * moved);
            }
        }
        written += static_cast<uint32_t>(job.rangeEntries[r]);
        state.totalVertices += job.rangeVertices[r];
        state.totalIndices += job.rangeIndices[r];
        BuildMergeDrawBounds(state.drawBounds, job.rangeDrawBounds[r]);
        if (job.rangeVertices[r] != 0 && !job.rangeBounds[r].IsEmpty())
        {
            state.bounds.Encapsulate(job.rangeBounds[r].m_Min);
            state.bounds.Encapsulate(job.rangeBounds[r].m_Max);
        }
    }
    state.entryCount = written;
    const int32_t count = static_cast<int32_t>(written);
    const int32_t cellSize = GetCanvasSortCellSize(state.bounds, count, job.bucketSize, job.minimumCellSize);
    state.keys = BuildAllocate<CanvasSortKey>(static_cast<size_t>(count));
    const bool sameCells = state.entryFlat != nullptr && cellSize == job.lastCellSize;
    if (sameCells && BuildKeepsLastCut(job, count))
    {
        // The bands read the cells where the extraction left them, which the
        // build frees as it ends.
        state.sortBands = PlanCanvasSortBandsFromCut(state.entries, count, cellSize, state.keys, state.entryCells, state.entryQuarters,
                                                     job.lastCut);
        state.sortCut = job.lastCut;
    }
    else
    {
        if (sameCells)
            state.sortBands = PlanCanvasSortBandsFromCells(state.entries, count, cellSize, job.sortBandCount, state.keys, state.entryCells,
                                                           state.entryFlat, state.entryQuarters);
        else
            state.sortBands = PlanCanvasSortBands(state.entries, count, cellSize, job.sortBandCount, state.keys);
        state.sortCut = GetCanvasSortCut(*state.sortBands);
    }
    state.sortCellSize = cellSize;
    BuildFree(&job);
}

void BuildSortBandJob(void* userData, unsigned band)
{
    const BuildSortAndDrawList& job = *static_cast<const BuildSortAndDrawList*>(userData);
    SortCanvasSortBand(*job.state->sortBands, static_cast<int32_t>(band));
}

// Frees the build's blocks. The entries' meshes are the records': they hold
// them until the build is done
// (docs/decisions/runtime-ui.md#the-records-keep-their-meshes-for).
void BuildFinish(BuildSharedState* state)
{
    BuildFree(state->items);
    BuildFree(state->baseVertices);
    BuildFree(state->geometryRanges);
    BuildFree(state->keys);
    BuildFree(state->entries);
    BuildFree(state->entryFlat);
    BuildFree(state->entryCells);
    BuildFree(state->entryQuarters);
    state->~BuildSharedState();
    BuildFree(state);
}

// The buffers were sized from the canvas's running totals; write only when
// they were mapped and what was extracted fits them.
bool BuildGeometryFits(const BuildSharedState& state, const BuildGeometry& job)
{
    const GeometryJobData& out = job.destination;
    return out.vertexData != nullptr && out.indexData != nullptr &&
           static_cast<uint64_t>(state.totalVertices) * job.stride <= out.vertexBytes &&
           static_cast<uint64_t>(state.totalIndices) * 2 <= out.indexBytes;
}

void BuildWriteGeometryRange(void* userData, unsigned index);

// One job a range of the draw items, into the geometry job's destination.
void BuildStartGeometryRanges(BuildSharedState& state, const BuildGeometry& job)
{
    BuildGeometryRanges& ranges = *state.geometryRanges;
    ranges.extraChannels = job.extraChannels;
    ranges.linear = job.linear != 0;
    ranges.vertexData = job.destination.vertexData;
    ranges.indexData = job.destination.indexData;
    ScheduleJobForEach(state.rangesFence, &BuildWriteGeometryRange, &ranges, ranges.ranges, nullptr);
    state.rangesStarted = true;
}

// The entries stay where the extraction left them: the draw list reads them
// in the order of the sorted keys, which the build keeps until it is done
// (docs/decisions/runtime-ui.md#the-batch-build-reads-its-entries). It runs
// on the thread that finishes the last band, as the sort's last step, rather
// than as a job of its own that would wait for a worker to take it up
// (docs/decisions/runtime-ui.md#the-draw-list-is-the-sorts).
void BuildSortAndDrawListJob(void* userData)
{
    BuildSortAndDrawList& job = *static_cast<BuildSortAndDrawList*>(userData);
    BuildSharedState& state = *job.state;
    FinishCanvasSortBands(state.sortBands);
    state.sortBands = nullptr;
    const int32_t count = static_cast<int32_t>(state.entryCount);
    state.baseVertices = BuildAllocate<int32_t>(state.entryCount);
    // A large canvas's geometry is written in ranges, each from where the
    // valid entries before it leave off, found by the same walk.
    BuildGeometryRanges* ranges = nullptr;
    if (!job.finishes && count >= 2 * kBuildMinimumItemsPerGeometryJob)
    {
        ranges = BuildAllocate<BuildGeometryRanges>(1);
        if (BuildSplitRanges(ranges->ranges, count, kBuildMinimumItemsPerGeometryJob, GetJobWorkerThreadCount() + 1) <= 1)
        {
            BuildFree(ranges);
            ranges = nullptr;
        }
    }
    if (ranges != nullptr)
        BuildCanvasBatchRecords(*job.data, state.entries, state.keys, count, state.baseVertices, ranges->ranges, ranges->vertexStarts,
                                ranges->indexStarts, &state.drawBounds);
    else
        BuildCanvasBatchRecords(*job.data, state.entries, state.keys, count, state.baseVertices, nullptr, nullptr, nullptr,
                                &state.drawBounds);
    job.data->sortCellSize = state.sortCellSize;
    job.data->sortCut = state.sortCut;
    if (job.finishes)
    {
        BuildFinish(job.state);
        BuildFree(&job);
        return;
    }
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    if (ranges == nullptr)
    {
        state.items = BuildAllocate<CanvasDrawItem>(state.entryCount);
        FillCanvasDrawItems(state.entries, state.keys, state.baseVertices, 0, count, linear, state.items);
        BuildFree(&job);
        return;
    }
    ranges->entries = state.entries;
    ranges->keys = state.keys;
    ranges->baseVertices = state.baseVertices;
    ranges->linearItems = linear;
    state.geometryRanges = ranges;
    // The geometry job is waiting for this job when it has published
    // itself, so its record lives until the ranges are done.
    if (const BuildGeometry* geometry = state.geometryJob.load(std::memory_order_acquire))
        if (BuildGeometryFits(state, *geometry))
            BuildStartGeometryRanges(state, *geometry);
    BuildFree(&job);
}

void BuildWriteGeometryRange(void* userData, unsigned index)
{
    const BuildGeometryRanges& job = *static_cast<const BuildGeometryRanges*>(userData);
    const JobRange& range = job.ranges[index];
    uint32_t vertexBase = job.vertexStarts[index];
    uint32_t indexBase = job.indexStarts[index];
    CanvasDrawItem items[kBuildItemsPerChunk];
    for (int32_t first = range.start; first < range.start + range.count; first += kBuildItemsPerChunk)
    {
        const int32_t count = std::min(kBuildItemsPerChunk, range.start + range.count - first);
        FillCanvasDrawItems(job.entries, job.keys + first, job.baseVertices + first, 0, count, job.linearItems, items);
        WriteCanvasGeometryRange(items, 0, count, vertexBase, indexBase, job.extraChannels, job.linear, job.vertexData, job.indexData);
        for (int32_t i = 0; i < count; ++i)
        {
            const CanvasDrawItem& item = items[i];
            if (item.valid != 0 && item.meshData != nullptr)
            {
                vertexBase += item.vertexCount;
                indexBase += item.indexCount;
            }
        }
    }
}

void BuildGeometryJob(void* userData)
{
    BuildGeometry& job = *static_cast<BuildGeometry*>(userData);
    BuildSharedState& state = *job.state;
    state.geometryJob.store(&job, std::memory_order_release);
    WaitForJobGroup(job.batchJobFence);
    if (!state.rangesStarted && BuildGeometryFits(state, job))
    {
        if (state.geometryRanges == nullptr)
            WriteCanvasGeometry(state.items, static_cast<int32_t>(state.entryCount), job.extraChannels, job.linear != 0,
                                job.destination.vertexData, job.destination.indexData);
        else
            BuildStartGeometryRanges(state, job);
    }
    // A large canvas's items in ranges on the workers, this job among them.
    if (state.rangesStarted)
        SyncFence(state.rangesFence);
    BuildFinish(job.state);
    BuildFree(&job);
}

// Sheets the last frame's renderers still hold keep living with them.
void BuildReleaseSheets(CanvasBatchData& data)
{
    for (CanvasBatchRecord& record : data.batches)
    {
        if (record.sheet != nullptr)
            record.sheet->Release();
        record.sheet = nullptr;
    }
}

// Nothing of the last build reads the records any more: the meshes they let
// go of meanwhile go too.
void BuildWaitGeometry(CanvasBatchData& data)
{
    if (data.geometryFenceNumber != -1 && HasGfxDevice())
        GetGfxDevice().WaitGeometryJob(data.geometryFenceNumber);
    data.geometryFenceNumber = -1;
    for (SharedMeshData* mesh : data.heldMeshes)
        mesh->Release();
    data.heldMeshes.clear();
}

GfxBuffer* BuildCreateBuffer(GfxDevice& device, uint64_t size, uint32_t target)
{
    GfxBufferDesc desc;
    desc.size = std::max<uint64_t>(size, 1);
    desc.target = target;
    desc.usage = 1;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}

void BuildEnsureBuffers(CanvasBatchData& data, uint64_t vertexBytes, uint64_t indexBytes)
{
    CanvasGeometryBuffers* current = data.geometryBuffers;
    if (current != nullptr && current->refCount == 1 && current->vertexBuffer != nullptr && current->indexBuffer != nullptr &&
        current->vertexBuffer->GetBufferSize() >= vertexBytes && current->indexBuffer->GetBufferSize() >= indexBytes)
        return;
    if (current != nullptr)
        current->Release();
    data.geometryBuffers = nullptr;
    if ((vertexBytes == 0 && indexBytes == 0) || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    CanvasGeometryBuffers* buffers = CanvasGeometryBuffers::Create();
    buffers->vertexBuffer = BuildCreateBuffer(device, vertexBytes, 1);
    buffers->indexBuffer = BuildCreateBuffer(device, indexBytes, 2);
    data.geometryBuffers = buffers;
}
} // namespace

CanvasGeometryBuffers* CanvasGeometryBuffers::Create()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemDefault, sizeof(CanvasGeometryBuffers), alignof(CanvasGeometryBuffers));
    return new (memory) CanvasGeometryBuffers();
}

void CanvasGeometryBuffers::Release()
{
    if (--refCount > 0)
        return;
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (vertexBuffer != nullptr)
            device.DeleteBuffer(vertexBuffer);
        if (indexBuffer != nullptr)
            device.DeleteBuffer(indexBuffer);
    }
    this->~CanvasGeometryBuffers();
    FreeMemory(this, kMemDefault);
}

int SplitCanvasBuildRanges(JobRange* ranges, int count, int minimumPerRange, int threads)
{
    if (count <= 0 || threads <= 1)
        return SplitJobRanges(ranges, count, 1);
    int wanted = std::max(1, count / std::max(minimumPerRange, 1));
    if (wanted > threads)
        wanted = std::max(threads, std::min(wanted, kMaxJobRanges) / threads * threads);
    return SplitJobRanges(ranges, count, std::min(wanted, kMaxJobRanges));
}

uint32_t GetCanvasVertexStride(int32_t extraChannels)
{
    uint32_t stride = 24;
    if (extraChannels & 8)
        stride += 12;
    if (extraChannels & 16)
        stride += 16;
    for (int uv = 0; uv < 3; ++uv)
        if (extraChannels & (1 << uv))
            stride += 8;
    return stride;
}

uint32_t GetCanvasChannelMask(int32_t extraChannels)
{
    uint32_t mask = 0x19;
    if (extraChannels & 8)
        mask |= 1u << 1;
    if (extraChannels & 16)
        mask |= 1u << 2;
    for (int uv = 0; uv < 3; ++uv)
        if (extraChannels & (1 << uv))
            mask |= 1u << (5 + uv);
    return mask;
}

void BuildCanvasBatches(CanvasBatchData& data, const CanvasInstruction* records, int32_t recordCount, uint32_t totalVertices,
                        uint32_t totalIndices, const CanvasBatchSettings& settings)
{
    SyncFence(data.batchJobFence);
    BuildWaitGeometry(data);
    data.groups.clear();
    data.usedBatches = 0;
    data.bounds.Init();

    const uint32_t stride = GetCanvasVertexStride(settings.extraChannels);
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * totalVertices;
    const uint64_t indexBytes = 2ull * totalIndices;
    data.channelMask = GetCanvasChannelMask(settings.extraChannels);
    BuildEnsureBuffers(data, vertexBytes, indexBytes);
    if (recordCount <= 0 || records == nullptr || totalVertices == 0 || totalIndices == 0)
        return;

    BuildSharedState* state = new (BuildAllocate<BuildSharedState>(1)) BuildSharedState();
    BuildExtraction* extraction = BuildAllocate<BuildExtraction>(1);
    new (extraction) BuildExtraction();
    extraction->state = state;
    extraction->records = records;
    extraction->screenSpace = settings.screenSpace;
    extraction->bucketSize = settings.bucketSize;
    extraction->minimumCellSize = settings.minimumCellSize;
    // One band job a worker and one for this thread (1 without workers).
    const int32_t sortBandCount = std::min(GetJobWorkerThreadCount() + 1, kMaxJobRanges);
    extraction->sortBandCount = sortBandCount;
    BuildSplitRanges(extraction->ranges, recordCount, kBuildMinimumRecordsPerJob, GetJobWorkerThreadCount() + 1);
    // One place a record rather than 8: the block stays small enough to be
    // reused from build to build, and no thread reads every record before
    // the ranges start; each range counts its own records' room.
    const size_t slots = static_cast<size_t>(recordCount);
    for (int r = 0; r < extraction->ranges[0].totalJobCount; ++r)
        extraction->slotStarts[r] = static_cast<size_t>(extraction->ranges[r].start);
    state->entries = BuildAllocate<CanvasSortEntry>(slots);
    extraction->lastCellSize = data.sortCellSize;
    extraction->lastCut = data.sortCut;
    if (data.sortCellSize > 0)
    {
        state->entryFlat = BuildAllocate<uint8_t>(slots);
        state->entryCells = BuildAllocate<int32_t>(4 * slots);
        state->entryQuarters = BuildAllocate<uint8_t>(slots);
    }
    JobFence extractionFence;
    ScheduleJobForEach(extractionFence, &BuildExtractRange, extraction, extraction->ranges, &BuildCombineExtraction);

    CanvasGeometryBuffers* buffers = data.geometryBuffers;
    const bool geometry = buffers != nullptr && buffers->vertexBuffer != nullptr && buffers->indexBuffer != nullptr && HasGfxDevice();
    BuildSortAndDrawList* sort = BuildAllocate<BuildSortAndDrawList>(1);
    *sort = BuildSortAndDrawList{state, &data, !geometry};
    ScheduleJobForEachDepends(data.batchJobFence, &BuildSortBandJob, sort, sortBandCount, extractionFence, &BuildSortAndDrawListJob);

    if (geometry)
    {
        BuildGeometry* job = new (BuildAllocate<BuildGeometry>(1)) BuildGeometry();
        job->batchJobFence = data.batchJobFence;
        job->state = state;
        job->linear = GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
        job->extraChannels = settings.extraChannels;
        job->stride = stride;
        data.geometryFenceNumber = AcquireGeometryJobFence(GetGeometryJobTable());
        const GeometryJobEntry entry = {data.geometryFenceNumber,
                                        job,
                                        buffers->vertexBuffer,
                                        0,
                                        static_cast<uint32_t>(vertexBytes),
                                        buffers->indexBuffer,
                                        0,
                                        static_cast<uint32_t>(indexBytes)};
        GetGfxDevice().ScheduleGeometryJobs(&BuildGeometryJob, &entry, 1);
    }
    extractionFence.Clear();
}

void ReleaseCanvasRecordMesh(CanvasBatchData& data, SharedMeshData* mesh)
{
    if (mesh == nullptr)
        return;
    if (data.geometryFenceNumber != -1 || (!data.batchJobFence.IsEmpty() && !data.batchJobFence.IsComplete()))
        data.heldMeshes.push_back(mesh);
    else
        mesh->Release();
}

void WaitCanvasBatches(CanvasBatchData& data)
{
    SyncFence(data.batchJobFence);
    BuildWaitGeometry(data);
}

void ReleaseCanvasBatches(CanvasBatchData& data)
{
    SyncFence(data.batchJobFence);
    BuildReleaseSheets(data);
    BuildWaitGeometry(data);
    if (data.geometryBuffers != nullptr)
        data.geometryBuffers->Release();
    data.geometryBuffers = nullptr;
    data.groups.clear_dealloc();
    data.batches.clear_dealloc();
    data.heldMeshes.clear_dealloc();
    data.usedBatches = 0;
    data.channelMask = 0;
    data.sortCellSize = 0;
    data.sortCut = CanvasSortCut();
}
