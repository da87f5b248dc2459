#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/UI/CanvasInstructions.h"
#include "Runtime/Utilities/dynamic_array.h"

// A canvas's batches: its records sorted so that only overlapping pieces
// constrain each other's order, runs of compatible pieces merged into draw
// calls of at most 65,535 vertices with one property sheet each, and one
// geometry job that writes every vertex and 16-bit index straight into the
// canvas's device-mapped buffers, already in the top-most canvas's space.
//
// Threads: the build is started, waited for and released on the main thread;
// extraction, the sort (whose last step makes the draw list) and geometry run
// as a chain of jobs; a large canvas's geometry is written by several jobs
// over ranges of its draw items, each at the place the items before it leave. Nothing reads the batch data
// before WaitCanvasBatches.
//
// Meshes: the build takes no reference of its own to the records' meshes.
// The records hold them, and a record that lets its mesh go while the
// canvas's geometry may still be written hands it to ReleaseCanvasRecordMesh,
// which keeps it until the geometry is done (the next build, wait or release
// of the canvas). A caller that builds from records of its own keeps their
// meshes until WaitCanvasBatches or ReleaseCanvasBatches has returned.

class GfxBuffer;
class ShaderPropertySheet;
struct CanvasBatchSettings;

// The canvas's vertex and index buffer, shared with the one-frame renderers
// emitted from it. The count changes on the main thread only; the last
// release deletes both buffers through the device.
struct CanvasGeometryBuffers
{
    int32_t memoryLabel = 6;
    int32_t refCount = 1;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;

    static CanvasGeometryBuffers* Create();
    void AddRef() { ++refCount; }
    void Release();
};

// A run of batches of one material, or a nested canvas drawn in its place.
struct CanvasDrawGroup
{
    int32_t nestedCanvas = 0;
    int32_t materialID = 0;
    int32_t firstBatch = 0;
    int32_t batchCount = 0;
};

// One draw call: its sheet ("_MainTex", "_MainTex_TexelSize", "_AlphaTex",
// "_TextureSampleAdd", "_UseClipRect", "_ClipRect") and its range of the
// canvas's buffers. Records and their sheets are kept from build to build.
struct CanvasBatchRecord
{
    ShaderPropertySheet* sheet = nullptr;
    DrawBuffersRange range = {static_cast<int32_t>(-1), 0, 0, 0, 0, 0, 0, 0};
};

// Where a sort of one run of flat entries was cut into bands: the bands'
// first quarter columns (band b from startColumns[b], the first from any
// column, the last to any), whether the cut lies within cells, and the bands
// it was made for; bandCount 0 for none.
struct CanvasSortCut
{
    int32_t bandCount = 0;
    int32_t wanted = 0;
    uint8_t quartered = 0;
    int64_t startColumns[kMaxJobRanges + 1] = {};
};

// Embedded in each canvas.
struct CanvasBatchData
{
    dynamic_array<CanvasDrawGroup> groups{kMemDefault};
    dynamic_array<CanvasBatchRecord> batches{kMemDefault};
    int32_t usedBatches = 0;
    // The union of the drawn entries' canvas bounds.
    MinMaxAABB bounds;
    CanvasGeometryBuffers* geometryBuffers = nullptr;
    uint32_t channelMask = 0;
    // The sort's jobs, whose last step makes the draw list: the batch
    // records are ready once it is complete.
    JobFence batchJobFence;
    // The device's geometry job writing the buffers; -1 for none.
    int32_t geometryFenceNumber = -1;
    // The last build's sort cell size (0 for none): the next extraction
    // finds each entry's cells with it, which the sort takes when the new
    // bounds give the same size.
    int32_t sortCellSize = 0;
    // The last build's cut of its sort, with that cell size: the next
    // extraction finds each entry's band with it, and the sort keeps it when
    // no entry crosses a cut and the bands stay balanced.
    CanvasSortCut sortCut;
    // Meshes the records let go of while a build could still read them,
    // each with the reference its record held: released once the build
    // and its geometry are done.
    dynamic_array<SharedMeshData*> heldMeshes{kMemDefault};
};

// The chain of jobs; BuildCanvasBatches(Canvas&, ...) runs this on the
// canvas's batch data.
void BuildCanvasBatches(CanvasBatchData& data, const CanvasInstruction* records, int32_t recordCount, uint32_t totalVertices,
                        uint32_t totalIndices, const CanvasBatchSettings& settings);
void WaitCanvasBatches(CanvasBatchData& data);
void ReleaseCanvasBatches(CanvasBatchData& data);
// Drops the reference a record of the canvas held to mesh (null for none):
// at once when no build of the canvas can read it any more, else once the
// build and its geometry are done. Main thread.
void ReleaseCanvasRecordMesh(CanvasBatchData& data, SharedMeshData* mesh);

// The vertex layout for the extra channel flags (1, 2, 4 further UVs, 8
// normal, 16 tangent): position, normal, tangent, colour bytes, first UV,
// further UVs.
uint32_t GetCanvasVertexStride(int32_t extraChannels);
uint32_t GetCanvasChannelMask(int32_t extraChannels);

// How the build cuts count records (or draw items) into ranges, one job
// each, for threads threads (the workers and the scheduling thread; 1
// without workers): as many ranges of at least minimumPerRange as there are
// whole rounds of the threads (at most kMaxJobRanges), or one a thread while
// there are fewer; a range past those rounds would run alone after the
// others. Answers the range count.
int SplitCanvasBuildRanges(JobRange* ranges, int count, int minimumPerRange, int threads);

// Before the cell size of a sort is raised to keep the grid bounded.
constexpr int32_t kCanvasMaxCellsPerAxis = 1024;
constexpr uint32_t kCanvasMaxBatchVertices = 65535;

// Sorting, exposed for tests. An entry fills four cache lines, each read by
// the step that needs it: the first holds all that the sort's bands and the
// batching compare (so a band reads one line an entry), the second the
// bounds and what a batch's sheet takes, the last two what the geometry
// reads.
struct alignas(64) CanvasSortEntry
{
    int32_t materialID = 0;
    int32_t textureID = 0;
    int32_t index = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint8_t alphaOnly = 0;
    uint8_t clipEnabled = 0;
    uint8_t nestedPlaceholder = 0;
    uint8_t flat = 0;
    uint8_t valid = 0;
    Vector4f lowerRect = Vector4f(0, 0, 0, 0);
    Vector4f upperRect = Vector4f(0, 0, 0, 0);

    alignas(64) MinMaxAABB canvasBounds;
    float clipRect[4] = {};
    float texelInfo[4] = {};
    int32_t alphaTextureID = 0;

    alignas(64) Matrix4x4f matrix = Matrix4x4f::identity;

    alignas(64) SharedMeshData* meshData = nullptr;
    // The sub-mesh's smallest index and its first index's byte.
    uint32_t firstVertex = 0;
    uint32_t firstIndexByte = 0;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float inheritedAlpha = 1;
};

// Aligned as two 64-bit words: the sort orders the keys as such in place.
struct alignas(8) CanvasSortKey
{
    int32_t index;
    int32_t depth;
    int32_t materialID;
    int32_t textureID;
};

// Fills the entry for sub-mesh k of the record; true when it is drawn (it
// then points at the record's mesh data, taking no reference: the record
// keeps it). An entry not drawn is left as it was.
bool ExtractCanvasSortEntry(const CanvasInstruction& record, int32_t subMesh, bool screenSpace, CanvasSortEntry& entry);
// The records [first, first + count) into out (room for 8 per record):
// answers the entries written and adds their counts and bounds (the finite
// bounds that size the sort's cells), and with drawBounds encapsulates the
// bounds of the drawn entries (not a nested canvas's placeholder) into it,
// as the draw list's walk does.
int32_t ExtractCanvasSortEntries(const CanvasInstruction* records, int32_t first, int32_t count, bool screenSpace,
                                 CanvasSortEntry* out, uint32_t& vertices, uint32_t& indices, MinMaxAABB& bounds,
                                 MinMaxAABB* drawBounds = nullptr);
// Why B may not share A's batch: 0 when it may.
int32_t GetCanvasBatchBreakReason(const CanvasSortEntry& a, const CanvasSortEntry& b);
// The grid's cell size for the merged bounds, raised until they span at most
// kCanvasMaxCellsPerAxis cells on each axis.
int32_t GetCanvasSortCellSize(const MinMaxAABB& bounds, int32_t entryCount, float bucketSize, int32_t minimumCellSize);
// Depths of the entries in order, then the keys sorted.
void SortCanvasEntries(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, CanvasSortKey* keys);
// The same sort cut for jobs. The plan finds the runs of flat entries between
// barriers and cuts each large one into at most bandCount bands of columns
// of a quarter of a cell that no entry of the run crosses; each band may
// then be sorted beside the others (one job a band, none of them waiting);
// the finish numbers every run after the barriers before it, sorts the keys
// and frees the plan. Together they give SortCanvasEntries's keys.
struct CanvasSortBands;
CanvasSortBands* PlanCanvasSortBands(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, int32_t bandCount, CanvasSortKey* keys);
// Whether the entry is a flat one of the sort (not a barrier), and then the
// cells it covers with that cell size: {first column, end column, first
// row, end row}; with quarters, also how many whole quarters of its first
// column lie before it (bits 0-1) and of its last column after it (bits 2-3).
bool GetCanvasSortCells(const CanvasSortEntry& entry, int32_t cellSize, int32_t cells[4], uint8_t* quarters = nullptr);
// The plan from each entry's flat flag, cells (four an entry) and quarters,
// as GetCanvasSortCells gave them with the same cell size; without quarters
// the bands are cut at whole cells only.
CanvasSortBands* PlanCanvasSortBandsFromCells(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, int32_t bandCount,
                                              CanvasSortKey* keys, const int32_t* cells, const uint8_t* flat,
                                              const uint8_t* quarters = nullptr);
// How many bands a run of count flat entries is cut into at most.
int32_t GetCanvasSortBandsWanted(int32_t count, int32_t bandCount);
// The plan's cut when its entries were one run of flat entries, else none.
CanvasSortCut GetCanvasSortCut(const CanvasSortBands& plan);
// The band of the cut an entry of those cells and quarters (as
// GetCanvasSortCells gave them with the cut's cell size) falls in, or -1 when
// it crosses one of the cut's columns.
int32_t GetCanvasSortCutBand(const CanvasSortCut& cut, const int32_t cells[4], uint8_t quarters);
// The plan of count flat entries as one run cut where the cut says, reading
// the cells (four an entry) and quarters in place until the plan is
// finished: the keys of one sort when no entry crosses a cut.
CanvasSortBands* PlanCanvasSortBandsFromCut(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, CanvasSortKey* keys,
                                            const int32_t* cells, const uint8_t* quarters, const CanvasSortCut& cut);
void SortCanvasSortBand(CanvasSortBands& plan, int32_t band);
void FinishCanvasSortBands(CanvasSortBands* plan);

// The draw list over sorted entries, exposed for tests: fills the groups,
// batch records and bounds of the data and one draw item per entry.
struct CanvasDrawItem
{
    SharedMeshData* meshData = nullptr;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    Matrix4x4f matrix = Matrix4x4f::identity;
    float color[4] = {};
    int32_t baseVertex = 0;
    uint8_t valid = 0;
};
void BuildCanvasDrawList(CanvasBatchData& data, const CanvasSortEntry* sorted, int32_t count, CanvasDrawItem* items);
// The same over the entries in the order of the sorted keys, read where the
// extraction left them: the items, batches and bounds of the call above on
// the entries copied out in key order.
void BuildCanvasDrawListInKeyOrder(CanvasBatchData& data, const CanvasSortEntry* entries, const CanvasSortKey* keys, int32_t count,
                                   CanvasDrawItem* items);
// The same in two steps, so that the items can be filled in ranges beside
// each other: the walk fills the groups, batch records and bounds and gives
// each sorted entry its batch's base vertex (-1 where its item is invalid),
// and, with ranges of the sorted entries, where each range's vertices and
// indices start (those of the valid entries before it, as
// GetCanvasGeometryRangeStarts gives them from the items); the fill then
// writes the items [first, first + count) from those. With drawBounds, the
// bounds of the valid entries that are not nested however they were found,
// the walk gives those as the canvas's bounds and reads no entry's bounds.
void BuildCanvasBatchRecords(CanvasBatchData& data, const CanvasSortEntry* entries, const CanvasSortKey* keys, int32_t count,
                             int32_t* baseVertices, const JobRange* ranges = nullptr, uint32_t* vertexStarts = nullptr,
                             uint32_t* indexStarts = nullptr, const MinMaxAABB* drawBounds = nullptr);
void FillCanvasDrawItems(const CanvasSortEntry* entries, const CanvasSortKey* keys, const int32_t* baseVertices, int32_t first,
                         int32_t count, bool linear, CanvasDrawItem* items);
// The gamma-to-linear rule of the draw items' colours.
float CanvasGammaToLinear(float value);

// Writes the items' vertices and indices (either destination may be null).
void WriteCanvasGeometry(const CanvasDrawItem* items, int32_t count, int32_t extraChannels, bool linear, void* vertexData,
                         void* indexData);
// The same for the items [first, first + count) alone, whose first vertex and
// first index sit at vertexBase and indexBase of the buffers that start at
// vertexData and indexData: ranges written this way, each from its own
// starts, give the bytes of one call over all the items.
void WriteCanvasGeometryRange(const CanvasDrawItem* items, int32_t first, int32_t count, uint32_t vertexBase, uint32_t indexBase,
                              int32_t extraChannels, bool linear, void* vertexData, void* indexData);
// Where each range's vertices and indices start: the valid items of the
// ranges before it, counted in draw order.
void GetCanvasGeometryRangeStarts(const CanvasDrawItem* items, const JobRange* ranges, uint32_t* vertexStarts, uint32_t* indexStarts);
