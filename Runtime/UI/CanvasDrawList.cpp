#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasBatches.h"

// Merging sorted entries into batches: a batch is one draw call, so its
// entries share material, texture, clipping and one range of the buffers.

namespace
{
struct DrawListPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName alphaTex{"_AlphaTex"};
    FastPropertyName mainTexTexelSize{"_MainTex_TexelSize"};
    FastPropertyName textureSampleAdd{"_TextureSampleAdd"};
    FastPropertyName useClipRect{"_UseClipRect"};
    FastPropertyName clipRect{"_ClipRect"};
};

const DrawListPropertyNames& GetDrawListPropertyNames()
{
    static const DrawListPropertyNames s_Names;
    return s_Names;
}

constexpr int32_t kDrawListTexture2D = 2;
// How many sorted entries ahead the walk asks for the lines it reads of
// each: the entries were written by other threads, and it reads little else
// (with the bounds given, one line an entry: 64 ahead took 52 µs a walk of
// 10,000 where 32 took 58).
constexpr int32_t kDrawListPrefetchAhead = 64;
constexpr MemLabelId kDrawListSheetLabel = kMemShader;

bool DrawListJoins(const CanvasSortEntry& first, const CanvasSortEntry& entry)
{
    if (entry.nestedPlaceholder != 0 || entry.materialID != first.materialID || entry.clipEnabled != first.clipEnabled ||
        entry.textureID != first.textureID || entry.alphaOnly != first.alphaOnly)
        return false;
    if (first.clipEnabled != 0)
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs(entry.clipRect[i] - first.clipRect[i]) <= 0.000001f))
                return false;
    return true;
}

// The next batch record with a sheet only the batch data holds: a sheet that
// a renderer of the last frame still reads is left to it.
CanvasBatchRecord& DrawListNextRecord(CanvasBatchData& data)
{
    if (data.usedBatches == static_cast<int32_t>(data.batches.size()))
        data.batches.push_back(CanvasBatchRecord());
    CanvasBatchRecord& record = data.batches[static_cast<size_t>(data.usedBatches++)];
    if (record.sheet != nullptr && record.sheet->GetRefCount() >= 2)
    {
        record.sheet->Release();
        record.sheet = nullptr;
    }
    if (record.sheet == nullptr)
        record.sheet = ShaderPropertySheet::Create(kDrawListSheetLabel);
    return record;
}

void DrawListFillSheet(ShaderPropertySheet& sheet, const CanvasSortEntry& entry)
{
    const DrawListPropertyNames& names = GetDrawListPropertyNames();
    sheet.Clear(true);
    sheet.ReserveProperties(6);
    sheet.SetTextureID(names.mainTex, entry.textureID, kDrawListTexture2D, 0);
    sheet.SetVector(names.mainTexTexelSize, Vector4f(entry.texelInfo[0], entry.texelInfo[1], entry.texelInfo[2], entry.texelInfo[3]),
                    kShaderPropFlagNone);
    sheet.SetTextureID(names.alphaTex, entry.alphaTextureID, kDrawListTexture2D, 0);
    sheet.SetVector(names.textureSampleAdd, entry.alphaOnly != 0 ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0), kShaderPropFlagNone);
    sheet.SetFloat(names.useClipRect, kShaderPropFlagNone, entry.clipEnabled != 0 ? 1.0f : 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float* r = entry.clipRect;
    sheet.SetVector(names.clipRect, entry.clipEnabled != 0 ? Vector4f(r[0], r[1], r[0] + r[2], r[1] + r[3]) : Vector4f(-inf, -inf, inf, inf),
                    kShaderPropFlagNone);
}

void DrawListFillItem(CanvasDrawItem& item, const CanvasSortEntry& entry, int32_t baseVertex, bool linear)
{
    item.meshData = entry.meshData;
    item.firstVertex = entry.firstVertex;
    item.vertexCount = entry.vertexCount;
    item.firstIndexByte = entry.firstIndexByte;
    item.indexCount = entry.indexCount;
    item.matrix = entry.matrix;
    item.baseVertex = baseVertex;
    item.valid = 1;
    const float rgb[3] = {entry.color.r, entry.color.g, entry.color.b};
    for (int c = 0; c < 3; ++c)
        item.color[c] = linear ? CanvasGammaToLinear(rgb[c]) : rgb[c];
    item.color[3] = entry.color.a * entry.inheritedAlpha;
}

void DrawListInvalidItem(CanvasDrawItem& item, const CanvasSortEntry& entry)
{
    item = CanvasDrawItem();
    item.meshData = entry.meshData;
}
} // namespace

float CanvasGammaToLinear(float value)
{
    return GammaToLinearSpace(value);
}

namespace
{
// The walk over the entries in their sorted order, whichever way the order
// is held: sorted(i) is the i-th sorted entry. place(i, entry, baseVertex)
// is called for each in order with its batch's base vertex, or -1 where it
// gets an invalid item. With drawBounds (the bounds of the valid entries
// that are not nested, found as they were extracted) the walk takes those
// and leaves each entry's bounds unread.
template <class SortedAt, class Place>
void DrawListWalk(CanvasBatchData& data, const SortedAt& sorted, int32_t count, const Place& place, const MinMaxAABB* drawBounds = nullptr)
{
    MinMaxAABB bounds;
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
    int32_t i = 0;
    while (i < count)
    {
        CanvasDrawGroup group;
        if (sorted(i).nestedPlaceholder != 0)
        {
            group.nestedCanvas = 1;
            place(i, sorted(i), -1);
            data.groups.push_back(group);
            ++i;
            continue;
        }
        group.materialID = sorted(i).materialID;
        group.firstBatch = data.usedBatches;
        while (i < count && sorted(i).nestedPlaceholder == 0 && sorted(i).materialID == group.materialID)
        {
            const CanvasSortEntry& first = sorted(i);
            CanvasBatchRecord& record = DrawListNextRecord(data);
            DrawListFillSheet(*record.sheet, first);
            record.range = DrawBuffersRange{0, static_cast<int32_t>(2 * indexOffset), 0, static_cast<int32_t>(vertexOffset), 0, 0, 0, 0};
            const uint32_t baseVertex = vertexOffset;
            const uint32_t firstIndex = indexOffset;
            // The first entry always starts its batch: extraction keeps every
            // entry within one batch's vertex limit, so the walk advances.
            do
            {
                const CanvasSortEntry& entry = sorted(i);
                if (entry.valid == 0)
                {
                    place(i, entry, -1);
                    ++i;
                    continue;
                }
                place(i, entry, static_cast<int32_t>(baseVertex));
                vertexOffset += entry.vertexCount;
                indexOffset += entry.indexCount;
                if (drawBounds == nullptr)
                {
                    bounds.Encapsulate(entry.canvasBounds.m_Min);
                    bounds.Encapsulate(entry.canvasBounds.m_Max);
                }
                ++i;
            } while (i < count && DrawListJoins(first, sorted(i)) &&
                     vertexOffset - baseVertex + static_cast<uint64_t>(sorted(i).vertexCount) <= kCanvasMaxBatchVertices);
            record.range.vertexCount = static_cast<int32_t>(vertexOffset - baseVertex);
            record.range.indexCount = static_cast<int32_t>(indexOffset - firstIndex);
            ++group.batchCount;
        }
        data.groups.push_back(group);
    }
    data.bounds = drawBounds != nullptr ? *drawBounds : bounds;
}
// The item of an entry placed by the walk.
void DrawListPlaceItem(CanvasDrawItem& item, const CanvasSortEntry& entry, int32_t baseVertex, bool linear)
{
    if (baseVertex < 0)
        DrawListInvalidItem(item, entry);
    else
        DrawListFillItem(item, entry, baseVertex, linear);
}
} // namespace

void BuildCanvasDrawList(CanvasBatchData& data, const CanvasSortEntry* sorted, int32_t count, CanvasDrawItem* items)
{
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    DrawListWalk(data, [sorted](int32_t i) -> const CanvasSortEntry& { return sorted[i]; }, count,
                 [items, linear](int32_t i, const CanvasSortEntry& entry, int32_t baseVertex)
                 { DrawListPlaceItem(items[i], entry, baseVertex, linear); });
}

void BuildCanvasDrawListInKeyOrder(CanvasBatchData& data, const CanvasSortEntry* entries, const CanvasSortKey* keys, int32_t count,
                                   CanvasDrawItem* items)
{
    dynamic_array<int32_t> baseVertices(static_cast<size_t>(std::max(count, 0)), 0, kMemTempAlloc);
    BuildCanvasBatchRecords(data, entries, keys, count, baseVertices.data());
    FillCanvasDrawItems(entries, keys, baseVertices.data(), 0, count, GetActiveColorSpace() == kLinearColorSpace, items);
}

void BuildCanvasBatchRecords(CanvasBatchData& data, const CanvasSortEntry* entries, const CanvasSortKey* keys, int32_t count,
                             int32_t* baseVertices, const JobRange* ranges, uint32_t* vertexStarts, uint32_t* indexStarts,
                             const MinMaxAABB* drawBounds)
{
    const int rangeCount = ranges != nullptr ? ranges[0].totalJobCount : 0;
    int next = 0;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    DrawListWalk(data, [entries, keys](int32_t i) -> const CanvasSortEntry& { return entries[keys[i].index]; }, count,
                 [&](int32_t i, const CanvasSortEntry& entry, int32_t baseVertex)
                 {
                     if (i + kDrawListPrefetchAhead < count)
                     {
                         const char* ahead = reinterpret_cast<const char*>(&entries[keys[i + kDrawListPrefetchAhead].index]);
                         __builtin_prefetch(ahead);
                         if (drawBounds == nullptr)
                             __builtin_prefetch(ahead + 64);
                     }
                     baseVertices[i] = baseVertex;
                     for (; next < rangeCount && ranges[next].start <= i; ++next)
                     {
                         vertexStarts[next] = vertices;
                         indexStarts[next] = indices;
                     }
                     if (baseVertex < 0)
                         return;
                     vertices += entry.vertexCount;
                     indices += entry.indexCount;
                 },
                 drawBounds);
    for (; next < rangeCount; ++next)
    {
        vertexStarts[next] = vertices;
        indexStarts[next] = indices;
    }
}

void FillCanvasDrawItems(const CanvasSortEntry* entries, const CanvasSortKey* keys, const int32_t* baseVertices, int32_t first,
                         int32_t count, bool linear, CanvasDrawItem* items)
{
    for (int32_t i = first; i < first + count; ++i)
        DrawListPlaceItem(items[i], entries[keys[i].index], baseVertices[i], linear);
}
