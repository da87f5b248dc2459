#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/UI/CanvasBatches.h"
#include "Runtime/Utilities/HashMap.h"

// Turning records into sort entries and giving each a depth: a flat piece
// only has to come after the earlier pieces it overlaps (and may share their
// depth when it batches with all of them); anything else orders everything
// around it.

namespace
{
// Whether no vertex of the mesh would show: only a float or byte colour
// channel can say so; a mesh without one counts as visible.
bool SortIsTransparentMesh(const SharedMeshData& mesh)
{
    const VertexData& vertices = mesh.m_VertexData;
    const StridedVertexChannel colors = VertexChannelStrided(vertices, kVertexChannelColor, 0);
    if (colors.data == nullptr)
        return false;
    const ChannelInfo& channel = vertices.GetChannel(kVertexChannelColor);
    const uint32_t count = vertices.GetVertexCount();
    if (channel.format == kVertexFormatFloat && GetChannelDimension(channel) >= 4)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float alpha;
            std::memcpy(&alpha, colors.data + static_cast<size_t>(i) * colors.stride + 12, sizeof(alpha));
            if (alpha > 0.001f)
                return false;
        }
        return true;
    }
    if (channel.format == kVertexFormatColor && GetChannelDimension(channel) >= 4)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (colors.data[static_cast<size_t>(i) * colors.stride + 3] != 0)
                return false;
        return true;
    }
    return false;
}

// The sub-mesh's vertices and indices lie inside the mesh's arrays, so the
// geometry job never reads past them.
bool SortSubMeshFitsMesh(const SubMesh& subMesh, const SharedMeshData& mesh)
{
    const uint64_t vertexEnd = static_cast<uint64_t>(subMesh.firstVertex) + subMesh.vertexCount;
    const uint64_t indexEnd = static_cast<uint64_t>(subMesh.firstByte) + static_cast<uint64_t>(subMesh.indexCount) * mesh.GetIndexSize();
    return vertexEnd <= mesh.m_VertexData.GetVertexCount() && indexEnd <= mesh.m_IndexBuffer.size();
}

bool SortHasFiniteExtent(const MinMaxAABB& bounds)
{
    return std::isfinite(bounds.m_Min.x) && std::isfinite(bounds.m_Min.y) && std::isfinite(bounds.m_Max.x) &&
           std::isfinite(bounds.m_Max.y);
}

void SortMergeBounds(MinMaxAABB& into, const MinMaxAABB& bounds)
{
    into.Encapsulate(bounds.m_Min);
    into.Encapsulate(bounds.m_Max);
}

struct SortCellItem
{
    int32_t entry;
    int32_t depth;
    int32_t materialID;
    int32_t textureID;
};

// A later entry is only tested against the lower rects of the earlier ones;
// they sit in an array of their own, so that the overlap scan reads nothing
// else.
struct SortCell
{
    dynamic_array<SortCellItem> items{kMemTempAlloc};
    dynamic_array<Vector4f> lowerRects{kMemTempAlloc};
};

// Rects overlap with a positive area when every component of the new upper
// rect exceeds the earlier lower rect's.
bool SortRectsOverlap(const Vector4f& earlierLower, const Vector4f& upper)
{
    return earlierLower.x < upper.x && earlierLower.y < upper.y && earlierLower.z < upper.z && earlierLower.w < upper.w;
}

// Whether any earlier lower rect overlaps the upper rect: the four
// comparisons of a pair as one vector comparison where there is one, four
// pairs to a branch.
bool SortAnyOverlap(const dynamic_array<Vector4f>& lowerRects, const Vector4f& upper)
{
    const Vector4f* lower = lowerRects.data();
    const size_t count = lowerRects.size();
#if defined(__SSE2__)
    const __m128 u = _mm_loadu_ps(&upper.x);
    const auto overlaps = [&](size_t i) -> int { return _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(&lower[i].x), u)) == 0xF; };
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        if (overlaps(i) | overlaps(i + 1) | overlaps(i + 2) | overlaps(i + 3))
            return true;
    for (; i < count; ++i)
        if (overlaps(i))
            return true;
    return false;
#else
    for (size_t i = 0; i < count; ++i)
        if (SortRectsOverlap(lower[i], upper))
            return true;
    return false;
#endif
}

// The cells of one run of flat entries (or of one band of it), kept in one
// array and found by (column, row).
class SortingGrid
{
public:
    explicit SortingGrid(const CanvasSortEntry* entries) : m_Entries(entries) {}

    // The cells an entry covers; false when they cannot be counted in
    // integers (the entry is then ordered as a barrier).
    // With quarters, also the whole quarters of a cell the entry leaves free
    // in its first column (bits 0-1) and its last (bits 2-3): four times a
    // quotient is the quotient by a quarter of the cell, exactly.
    static bool GetCellRange(const CanvasSortEntry& entry, double cellSize, int32_t range[4], uint8_t* quarters = nullptr)
    {
        const MinMaxAABB& b = entry.canvasBounds;
        if (!SortHasFiniteExtent(b))
            return false;
        const double left = b.m_Min.x / cellSize;
        const double right = b.m_Max.x / cellSize;
        const double values[4] = {std::floor(left), std::ceil(right), std::floor(b.m_Min.y / cellSize), std::ceil(b.m_Max.y / cellSize)};
        for (double value : values)
            if (value < -2147483648.0 || value > 2147483647.0)
                return false;
        if (values[1] - values[0] > kCanvasMaxCellsPerAxis || values[3] - values[2] > kCanvasMaxCellsPerAxis)
            return false;
        for (int i = 0; i < 4; ++i)
            range[i] = static_cast<int32_t>(values[i]);
        if (quarters != nullptr)
        {
            const double before = std::floor(4 * left) - 4 * values[0];
            const double after = 4 * values[1] - std::ceil(4 * right);
            // Anything else (rounding at the ends of the number range) keeps
            // the whole cells there.
            const uint8_t first = before >= 0 && before <= 3 ? static_cast<uint8_t>(before) : 0;
            const uint8_t last = after >= 0 && after <= 3 ? static_cast<uint8_t>(after) : 0;
            *quarters = static_cast<uint8_t>(first | last << 2);
        }
        return true;
    }

    // The depth of a run's entry within its run, from the earlier entries of
    // the run in its cells.
    int32_t AddEntry(int32_t position, const int32_t range[4])
    {
        const CanvasSortEntry& entry = m_Entries[position];
        // Most entries cover a cell or a few: those are looked up once, and
        // only a wider entry looks its cells up again to fill them.
        constexpr int64_t kRememberedCells = 16;
        int32_t remembered[kRememberedCells];
        const int64_t cellCount = static_cast<int64_t>(range[1] - range[0]) * (range[3] - range[2]);
        int32_t local = 0;
        int64_t visited = 0;
        for (int32_t column = range[0]; column < range[1]; ++column)
            for (int32_t row = range[2]; row < range[3]; ++row, ++visited)
            {
                const int32_t cell = GetCellIndex(column, row);
                if (cellCount <= kRememberedCells)
                    remembered[visited] = cell;
                local = std::max(local, CellAnswer(m_Cells[static_cast<size_t>(cell)], entry));
            }
        const SortCellItem item = {position, local, entry.materialID, entry.textureID};
        visited = 0;
        for (int32_t column = range[0]; column < range[1]; ++column)
            for (int32_t row = range[2]; row < range[3]; ++row, ++visited)
            {
                const int32_t index = cellCount <= kRememberedCells ? remembered[visited] : GetCellIndex(column, row);
                SortCell& cell = m_Cells[static_cast<size_t>(index)];
                cell.items.push_back(item);
                cell.lowerRects.push_back(entry.lowerRect);
            }
        return local;
    }

private:
    // The cell's place in m_Cells, made when it is new.
    int32_t GetCellIndex(int32_t column, int32_t row)
    {
        const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(column)) << 32 | static_cast<uint32_t>(row);
        const auto [found, added] = m_Map.Insert(key, m_UsedCells);
        if (added)
        {
            if (m_UsedCells == static_cast<int32_t>(m_Cells.size()))
                m_Cells.emplace_back();
            ++m_UsedCells;
        }
        return found->value;
    }

    int32_t CellAnswer(const SortCell& cell, const CanvasSortEntry& entry) const
    {
        // UI that does not overlap is the common case: one branch-free pass
        // finds whether anything in the cell overlaps at all.
        if (!SortAnyOverlap(cell.lowerRects, entry.upperRect))
            return 0;
        int32_t deepest = -1;
        bool batches = true;
        for (size_t i = 0; i < cell.items.size(); ++i)
        {
            if (!SortRectsOverlap(cell.lowerRects[i], entry.upperRect))
                continue;
            const SortCellItem& item = cell.items[i];
            if (item.depth < deepest)
                continue;
            const bool shares = GetCanvasBatchBreakReason(m_Entries[item.entry], entry) == 0;
            if (item.depth > deepest)
            {
                deepest = item.depth;
                batches = shares;
            }
            else
                batches = batches && shares;
        }
        if (deepest < 0)
            return 0;
        return batches ? deepest : deepest + 1;
    }

    const CanvasSortEntry* m_Entries;
    UInt64HashMap<int32_t> m_Map{kMemTempAlloc};
    dynamic_array<SortCell> m_Cells{kMemTempAlloc};
    int32_t m_UsedCells = 0;
};

// The order as two unsigned words (signed values with their sign bit
// flipped), so that a comparison is two integer compares.
struct SortOrderKey
{
    uint64_t high;
    uint64_t low;
    bool operator<(const SortOrderKey& other) const { return high != other.high ? high < other.high : low < other.low; }
};
static_assert(sizeof(SortOrderKey) == sizeof(CanvasSortKey) && alignof(SortOrderKey) <= alignof(CanvasSortKey),
              "an order key takes a sort key's place");

uint32_t SortFlipSign(int32_t value)
{
    return static_cast<uint32_t>(value) ^ 0x80000000u;
}

int32_t SortUnflipSign(uint64_t word)
{
    return static_cast<int32_t>(static_cast<uint32_t>(word) ^ 0x80000000u);
}

SortOrderKey MakeSortOrderKey(const CanvasSortKey& key)
{
    return {static_cast<uint64_t>(SortFlipSign(key.depth)) << 32 | SortFlipSign(key.materialID),
            static_cast<uint64_t>(static_cast<uint32_t>(key.textureID)) << 32 | SortFlipSign(key.index)};
}

CanvasSortKey MakeCanvasSortKey(const SortOrderKey& key)
{
    return {SortUnflipSign(key.low), SortUnflipSign(key.high >> 32), SortUnflipSign(key.high), static_cast<int32_t>(static_cast<uint32_t>(key.low >> 32))};
}

// The order of the order keys, on the keys themselves: depth and material
// signed, texture unsigned, then position.
bool SortKeyBefore(const CanvasSortKey& a, const CanvasSortKey& b)
{
    if (a.depth != b.depth)
        return a.depth < b.depth;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID;
    if (a.textureID != b.textureID)
        return static_cast<uint32_t>(a.textureID) < static_cast<uint32_t>(b.textureID);
    return a.index < b.index;
}

// The keys in order. Keys already in order (UI that shares one material and
// texture and does not overlap) are found so in one read and left as they
// are; otherwise each is turned into its order key once, in its own place,
// rather than at every comparison.
void SortKeysInOrder(CanvasSortKey* keys, int32_t count)
{
    if (std::is_sorted(keys, keys + count, SortKeyBefore))
        return;
    SortOrderKey* order = reinterpret_cast<SortOrderKey*>(keys);
    for (int32_t i = 0; i < count; ++i)
    {
        const SortOrderKey key = MakeSortOrderKey(keys[i]);
        new (&order[i]) SortOrderKey(key);
    }
    order = std::launder(order);
    std::sort(order, order + count);
    for (int32_t i = 0; i < count; ++i)
    {
        const CanvasSortKey key = MakeCanvasSortKey(order[i]);
        new (&keys[i]) CanvasSortKey(key);
    }
}
} // namespace

// The lines each step reads (CanvasBatches.h).
static_assert(offsetof(CanvasSortEntry, upperRect) + sizeof(Vector4f) <= 64, "what the sort and the batching compare fills the first line");
static_assert(offsetof(CanvasSortEntry, canvasBounds) == 64 && offsetof(CanvasSortEntry, alphaTextureID) < 128,
              "the bounds and the sheet's values fill the second line");
static_assert(offsetof(CanvasSortEntry, matrix) == 128 && offsetof(CanvasSortEntry, meshData) == 192 && sizeof(CanvasSortEntry) == 256,
              "the geometry's values fill the last two lines");

namespace
{
// knownMaterial: a material id found loaded earlier in the same extraction,
// which needs no second look-up.
bool SortExtractEntry(const CanvasInstruction& record, int32_t subMesh, bool screenSpace, CanvasSortEntry& entry, int32_t& knownMaterial)
{
    if (record.nestedPlaceholder != 0)
    {
        entry = CanvasSortEntry();
        entry.matrix = record.matrix;
        entry.canvasBounds = record.canvasBounds;
        entry.lowerRect = record.lowerRect;
        entry.upperRect = record.upperRect;
        entry.color = record.color;
        entry.inheritedAlpha = record.inheritedAlpha;
        entry.index = record.index;
        entry.flat = record.flat;
        entry.nestedPlaceholder = 1;
        entry.valid = 1;
        return true;
    }
    if (record.cull != 0 || record.meshData == nullptr || subMesh < 0 || subMesh >= record.subMeshCount || subMesh >= kCanvasMaxSubMeshes)
        return false;
    const MinMaxAABB& bounds = record.canvasBounds;
    if (screenSpace && !(bounds.m_Min.x < bounds.m_Max.x) && !(bounds.m_Min.y < bounds.m_Max.y))
        return false;
    if (!(record.inheritedAlpha > 0) || !(record.color.a > 0))
        return false;
    const SubMesh& range = record.subMeshes[subMesh];
    // A batch holds at most 65,535 vertices: a piece larger than that can
    // share none and is left out, so that the rest of the canvas draws.
    if (range.vertexCount == 0 || range.indexCount == 0 || range.vertexCount > kCanvasMaxBatchVertices)
        return false;
    if (!SortSubMeshFitsMesh(range, *record.meshData))
        return false;
    const int32_t material = record.materials[subMesh];
    if (material == 0 || (material != knownMaterial && InstanceIDToObjectIfLoaded(material) == nullptr))
        return false;
    knownMaterial = material;
    if (record.cullTransparentMesh != 0 && SortIsTransparentMesh(*record.meshData))
        return false;

    entry.materialID = record.materials[subMesh];
    entry.textureID = record.textureID;
    entry.alphaTextureID = record.alphaTextureID;
    std::memcpy(entry.texelInfo, record.texelInfo, sizeof(entry.texelInfo));
    entry.vertexCount = range.vertexCount;
    entry.indexCount = range.indexCount;
    entry.firstVertex = range.firstVertex;
    entry.firstIndexByte = range.firstByte;
    entry.index = record.index;
    entry.matrix = record.matrix;
    entry.lowerRect = record.lowerRect;
    entry.upperRect = record.upperRect;
    entry.canvasBounds = record.canvasBounds;
    entry.color = record.color;
    entry.inheritedAlpha = record.inheritedAlpha;
    entry.clipEnabled = record.clipEnabled;
    std::memcpy(entry.clipRect, record.clipRect, sizeof(entry.clipRect));
    entry.alphaOnly = record.alphaOnly;
    entry.flat = record.flat;
    entry.nestedPlaceholder = 0;
    entry.valid = 1;
    // No reference of its own: the record holds the mesh until the build is
    // done (docs/decisions/runtime-ui.md#the-records-keep-their-meshes-for).
    entry.meshData = record.meshData;
    return true;
}
} // namespace

bool ExtractCanvasSortEntry(const CanvasInstruction& record, int32_t subMesh, bool screenSpace, CanvasSortEntry& entry)
{
    int32_t knownMaterial = 0;
    return SortExtractEntry(record, subMesh, screenSpace, entry, knownMaterial);
}

int32_t ExtractCanvasSortEntries(const CanvasInstruction* records, int32_t first, int32_t count, bool screenSpace, CanvasSortEntry* out,
                                 uint32_t& vertices, uint32_t& indices, MinMaxAABB& bounds, MinMaxAABB* drawBounds)
{
    int32_t written = 0;
    int32_t knownMaterial = 0;
    for (int32_t r = first; r < first + count; ++r)
    {
        const CanvasInstruction& record = records[r];
        const int32_t subMeshes = std::max(1, std::min(record.subMeshCount, kCanvasMaxSubMeshes));
        for (int32_t k = 0; k < subMeshes; ++k)
        {
            CanvasSortEntry& entry = out[written];
            if (!SortExtractEntry(record, k, screenSpace, entry, knownMaterial))
                continue;
            ++written;
            vertices += entry.vertexCount;
            indices += entry.indexCount;
            // Only finite bounds size the grid: an element without them is
            // ordered as a barrier and takes no cell.
            if (SortHasFiniteExtent(entry.canvasBounds))
                SortMergeBounds(bounds, entry.canvasBounds);
            if (entry.nestedPlaceholder != 0)
                break;
            if (drawBounds != nullptr && entry.valid != 0)
            {
                drawBounds->Encapsulate(entry.canvasBounds.m_Min);
                drawBounds->Encapsulate(entry.canvasBounds.m_Max);
            }
        }
    }
    return written;
}

int32_t GetCanvasBatchBreakReason(const CanvasSortEntry& a, const CanvasSortEntry& b)
{
    if (&a == &b)
        return 0;
    if (b.flat == 0)
        return 1;
    if (b.nestedPlaceholder != 0)
        return 2;
    if (a.materialID != b.materialID)
        return 4;
    if (a.clipEnabled != b.clipEnabled)
        return 8;
    if (a.textureID != b.textureID)
        return 16;
    if (a.alphaOnly != b.alphaOnly)
        return 32;
    if (a.clipEnabled != 0)
    {
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs(a.clipRect[i] - b.clipRect[i]) <= 0.000001f))
                return 64;
    }
    return 0;
}

int32_t GetCanvasSortCellSize(const MinMaxAABB& bounds, int32_t entryCount, float bucketSize, int32_t minimumCellSize)
{
    constexpr float kMaxCellSize = 2147483520.0f;
    int32_t cellSize = 120;
    if (entryCount > 0 && !bounds.IsEmpty())
    {
        const float width = std::fabs(bounds.m_Max.x - bounds.m_Min.x);
        const float height = std::fabs(bounds.m_Max.y - bounds.m_Min.y);
        const float size = std::min(std::max(width, height) * bucketSize, kMaxCellSize);
        cellSize = size > 0 ? static_cast<int32_t>(size) : 0;
        // Only overlapping rects constrain each other, so the cell size
        // changes nothing but the work: keep the grid to a bounded number of
        // cells per axis however wide the elements and small the bucket.
        const double extent = std::max(width, height);
        const double needed = std::ceil(extent / (kCanvasMaxCellsPerAxis - 2));
        if (needed > cellSize)
            cellSize = needed >= kMaxCellSize ? static_cast<int32_t>(kMaxCellSize) : static_cast<int32_t>(needed);
    }
    return std::max(cellSize, minimumCellSize);
}

namespace
{
// A run of flat entries between barriers is cut into bands of columns of a
// quarter of a cell where no entry of the run crosses from one band into the
// next: an entry then overlaps only entries of its own band (the rects of
// two entries on either side of a cut can at most touch), so each band's
// grid, over the cells of its own entries in the same order, answers what
// one grid over the run would. Quarters rather than whole cells, so that a
// canvas only a few cells wide still gives every thread a band. A depth
// within a run does not depend on where the run starts, so runs and bands
// are all sorted at once and numbered after their barriers at the end.
constexpr int32_t kSortMinimumEntriesPerBand = 1024;
constexpr int64_t kSortQuartersPerCell = 4;
// Wider runs are sorted on one grid.
constexpr int64_t kSortMaxBandColumns = 8 * kCanvasMaxCellsPerAxis * kSortQuartersPerCell;

struct SortCellRange
{
    int32_t cells[4];
};

// The quarter columns an entry covers, from its cells and the quarters of
// its first cell before it and of its last cell after it (bits 0-1 and 2-3,
// as SortingGrid::GetCellRange gives them; 0 for the whole cells).
int64_t SortFirstQuarter(const SortCellRange& range, uint8_t quarters)
{
    return kSortQuartersPerCell * range.cells[0] + (quarters & 3);
}

int64_t SortEndQuarter(const SortCellRange& range, uint8_t quarters)
{
    return kSortQuartersPerCell * range.cells[1] - ((quarters >> 2) & 3);
}


struct SortRun
{
    int32_t first;
    int32_t end;
    int32_t bandCount;
    // Whether the bands are cut within cells.
    bool quartered;
    // Band b holds the entries whose first quarter column is in
    // [startColumns[b], startColumns[b + 1]).
    int64_t startColumns[kMaxJobRanges + 1];
};

// Where the run may be cut: the bands' first quarter columns, balanced by
// entries; one band when it cannot be cut. Without quarters, at whole cells.
int32_t SortFindBands(const SortCellRange* ranges, const uint8_t* quarters, int32_t count, int32_t wanted, int64_t* startColumns)
{
    startColumns[0] = INT64_MIN;
    startColumns[1] = INT64_MAX;
    if (wanted < 2)
        return 1;
    const auto quartersOf = [quarters](int32_t i) -> uint8_t { return quarters != nullptr ? quarters[i] : 0; };
    int64_t lowest = SortFirstQuarter(ranges[0], quartersOf(0));
    int64_t highest = SortEndQuarter(ranges[0], quartersOf(0));
    for (int32_t i = 1; i < count; ++i)
    {
        lowest = std::min(lowest, SortFirstQuarter(ranges[i], quartersOf(i)));
        highest = std::max(highest, SortEndQuarter(ranges[i], quartersOf(i)));
    }
    const int64_t columns = highest - lowest;
    if (columns < 2 || columns > kSortMaxBandColumns)
        return 1;
    // crossing[c]: entries that cover both column c - 1 and column c, as
    // differences; starting[c]: entries whose first column is c.
    dynamic_array<int32_t> crossing(static_cast<size_t>(columns + 1), 0, kMemTempJobAlloc);
    dynamic_array<int32_t> starting(static_cast<size_t>(columns + 1), 0, kMemTempJobAlloc);
    for (int32_t i = 0; i < count; ++i)
    {
        const int64_t from = SortFirstQuarter(ranges[i], quartersOf(i)) - lowest;
        const int64_t to = SortEndQuarter(ranges[i], quartersOf(i)) - lowest;
        ++starting[static_cast<size_t>(from)];
        if (to - from >= 2)
        {
            ++crossing[static_cast<size_t>(from + 1)];
            --crossing[static_cast<size_t>(to)];
        }
    }
    int32_t bands = 1;
    const int64_t perBand = (static_cast<int64_t>(count) + wanted - 1) / wanted;
    int64_t inBand = starting[0];
    int32_t crossers = crossing[0];
    for (int64_t c = 1; c < columns && bands < wanted; ++c)
    {
        crossers += crossing[static_cast<size_t>(c)];
        if (crossers == 0 && inBand >= perBand)
        {
            startColumns[bands++] = lowest + c;
            inBand = 0;
        }
        inBand += starting[static_cast<size_t>(c)];
    }
    startColumns[bands] = INT64_MAX;
    return bands;
}
} // namespace

struct CanvasSortBands
{
    const CanvasSortEntry* entries = nullptr;
    CanvasSortKey* keys = nullptr;
    int32_t count = 0;
    int32_t cellSize = 1;
    dynamic_array<SortCellRange> ranges{kMemTempJobAlloc};
    dynamic_array<uint8_t> quarters{kMemTempJobAlloc};
    dynamic_array<SortRun> runs{kMemTempJobAlloc};
    // What the bands read: the plan's own cells and quarters, or a caller's
    // where a plan over a kept cut reads them in place.
    const SortCellRange* cellRanges = nullptr;
    const uint8_t* cellQuarters = nullptr;
    // The bands wanted for each run (before kMaxJobRanges and the entries
    // a band takes).
    int32_t bandCount = 1;
};

namespace
{
// A plan over the entries and their keys, with no runs yet.
CanvasSortBands* NewSortPlan(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, CanvasSortKey* keys)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CanvasSortBands), alignof(CanvasSortBands));
    CanvasSortBands* plan = new (memory) CanvasSortBands();
    plan->entries = entries;
    plan->keys = keys;
    plan->count = std::max(count, 0);
    plan->cellSize = std::max(cellSize, 1);
    return plan;
}

// The plan over the entries for which cellsOf(k, cells, quarters) tells
// whether the entry is flat and fills its cells and quarters.
template <class CellsOf>
CanvasSortBands* SortPlan(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, int32_t bandCount, CanvasSortKey* keys,
                          const CellsOf& cellsOf)
{
    CanvasSortBands* plan = NewSortPlan(entries, count, cellSize, keys);
    plan->bandCount = bandCount;
    plan->ranges.resize_uninitialized(static_cast<size_t>(plan->count));
    plan->quarters.resize_uninitialized(static_cast<size_t>(plan->count));
    plan->cellRanges = plan->ranges.data();
    plan->cellQuarters = plan->quarters.data();
    const auto isFlat = [&](int32_t k)
    { return cellsOf(k, plan->ranges[static_cast<size_t>(k)].cells, plan->quarters[static_cast<size_t>(k)]); };
    int32_t i = 0;
    while (i < plan->count)
    {
        if (!isFlat(i))
        {
            ++i;
            continue;
        }
        SortRun run;
        run.first = i;
        run.end = i + 1;
        while (run.end < plan->count && isFlat(run.end))
            ++run.end;
        const int32_t wanted = GetCanvasSortBandsWanted(run.end - run.first, bandCount);
        // Whole cells first, the quarters only when those give fewer bands:
        // the cut looks at every entry of the run again.
        const SortCellRange* ranges = plan->ranges.data() + run.first;
        run.bandCount = SortFindBands(ranges, nullptr, run.end - run.first, wanted, run.startColumns);
        run.quartered = run.bandCount < wanted;
        if (run.quartered)
            run.bandCount = SortFindBands(ranges, plan->quarters.data() + run.first, run.end - run.first, wanted, run.startColumns);
        plan->runs.push_back(run);
        i = run.end;
    }
    return plan;
}
} // namespace

bool GetCanvasSortCells(const CanvasSortEntry& entry, int32_t cellSize, int32_t cells[4], uint8_t* quarters)
{
    return entry.flat != 0 && entry.nestedPlaceholder == 0 &&
           SortingGrid::GetCellRange(entry, static_cast<double>(std::max(cellSize, 1)), cells, quarters);
}

CanvasSortBands* PlanCanvasSortBands(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, int32_t bandCount, CanvasSortKey* keys)
{
    return SortPlan(entries, count, cellSize, bandCount, keys,
                    [entries, cellSize](int32_t k, int32_t* cells, uint8_t& quarters)
                    { return GetCanvasSortCells(entries[k], cellSize, cells, &quarters); });
}

CanvasSortBands* PlanCanvasSortBandsFromCells(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, int32_t bandCount,
                                              CanvasSortKey* keys, const int32_t* cells, const uint8_t* flat, const uint8_t* quarters)
{
    return SortPlan(entries, count, cellSize, bandCount, keys,
                    [cells, flat, quarters](int32_t k, int32_t* into, uint8_t& quartersInto)
                    {
                        if (flat[k] == 0)
                            return false;
                        std::memcpy(into, cells + 4 * static_cast<size_t>(k), 4 * sizeof(int32_t));
                        quartersInto = quarters != nullptr ? quarters[k] : 0;
                        return true;
                    });
}

int32_t GetCanvasSortBandsWanted(int32_t count, int32_t bandCount)
{
    return std::min<int32_t>({bandCount, kMaxJobRanges, count / kSortMinimumEntriesPerBand});
}

CanvasSortCut GetCanvasSortCut(const CanvasSortBands& plan)
{
    CanvasSortCut cut;
    if (plan.runs.size() != 1 || plan.runs[0].first != 0 || plan.runs[0].end != plan.count)
        return cut;
    const SortRun& run = plan.runs[0];
    cut.bandCount = run.bandCount;
    cut.wanted = GetCanvasSortBandsWanted(plan.count, plan.bandCount);
    cut.quartered = run.quartered ? 1 : 0;
    std::copy(run.startColumns, run.startColumns + kMaxJobRanges + 1, cut.startColumns);
    return cut;
}

int32_t GetCanvasSortCutBand(const CanvasSortCut& cut, const int32_t cells[4], uint8_t quarters)
{
    SortCellRange range;
    std::memcpy(range.cells, cells, sizeof(range.cells));
    const uint8_t used = cut.quartered != 0 ? quarters : 0;
    const int64_t first = SortFirstQuarter(range, used);
    const int64_t end = SortEndQuarter(range, used);
    int32_t band = 0;
    while (band + 1 < cut.bandCount && cut.startColumns[band + 1] <= first)
        ++band;
    // An entry that reaches past the next band's first column crosses that
    // cut, and the cut no longer keeps the bands apart.
    if (band + 1 < cut.bandCount && end > cut.startColumns[band + 1])
        return -1;
    return band;
}

CanvasSortBands* PlanCanvasSortBandsFromCut(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, CanvasSortKey* keys,
                                            const int32_t* cells, const uint8_t* quarters, const CanvasSortCut& cut)
{
    CanvasSortBands* plan = NewSortPlan(entries, count, cellSize, keys);
    plan->cellRanges = reinterpret_cast<const SortCellRange*>(cells);
    plan->cellQuarters = quarters;
    if (plan->count == 0)
        return plan;
    SortRun run;
    run.first = 0;
    run.end = plan->count;
    run.bandCount = std::max(cut.bandCount, 1);
    run.quartered = cut.quartered != 0;
    std::copy(cut.startColumns, cut.startColumns + kMaxJobRanges + 1, run.startColumns);
    run.startColumns[0] = INT64_MIN;
    run.startColumns[run.bandCount] = INT64_MAX;
    plan->runs.push_back(run);
    return plan;
}

void SortCanvasSortBand(CanvasSortBands& plan, int32_t band)
{
    for (const SortRun& run : plan.runs)
    {
        if (band >= run.bandCount)
            continue;
        const int64_t from = run.startColumns[band];
        const int64_t to = run.startColumns[band + 1];
        SortingGrid grid(plan.entries);
        for (int32_t i = run.first; i < run.end; ++i)
        {
            const SortCellRange& cells = plan.cellRanges[i];
            const int64_t first = SortFirstQuarter(cells, run.quartered ? plan.cellQuarters[i] : 0);
            if (first < from || first >= to)
                continue;
            const int32_t* range = cells.cells;
            const CanvasSortEntry& entry = plan.entries[i];
            plan.keys[i] = CanvasSortKey{entry.index, grid.AddEntry(i, range), entry.materialID, entry.textureID};
        }
    }
}

void FinishCanvasSortBands(CanvasSortBands* plan)
{
    CanvasSortKey* keys = plan->keys;
    int32_t maxDepth = 0;
    bool afterBarrier = false;
    size_t next = 0;
    int32_t i = 0;
    while (i < plan->count)
    {
        if (next < plan->runs.size() && plan->runs[next].first == i)
        {
            // A barrier before the run starts it below everything so far.
            const SortRun& run = plan->runs[next++];
            const int32_t base = afterBarrier ? maxDepth + 1 : 0;
            afterBarrier = false;
            // A run at depth 0 with nothing after it keeps its depths.
            if (base != 0 || run.end < plan->count)
                for (int32_t k = run.first; k < run.end; ++k)
                {
                    keys[k].depth += base;
                    maxDepth = std::max(maxDepth, keys[k].depth);
                }
            i = run.end;
            continue;
        }
        ++maxDepth;
        keys[i] = CanvasSortKey{plan->entries[i].index, maxDepth, 0, 0};
        afterBarrier = true;
        ++i;
    }
    SortKeysInOrder(keys, plan->count);
    plan->~CanvasSortBands();
    FreeMemory(plan, kMemTempJobAlloc);
}

void SortCanvasEntries(const CanvasSortEntry* entries, int32_t count, int32_t cellSize, CanvasSortKey* keys)
{
    CanvasSortBands* plan = PlanCanvasSortBands(entries, count, cellSize, 1, keys);
    SortCanvasSortBand(*plan, 0);
    FinishCanvasSortBands(plan);
}
