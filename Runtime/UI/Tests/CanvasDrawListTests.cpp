/*
 * Checks how canvas entries in draw order become draw items, groups, batch ranges, property sheets
 * and bounds. The tests make entries by hand and pass them to DrawList::Build, which runs the
 * builder twice, once on the entries in order and once on a reversed copy read through sort keys,
 * and requires equal results. It then compares the range starts found while walking the records
 * with those taken from the finished items. A test that calls Build therefore gets these
 * comparisons on top of its own expectations. Sheets are read back by property name, so a property
 * that was not written fails by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Tests/CanvasBatchTestSupport.h"

namespace
{
// A missing property fails the expectation here and then yields -7 in each component, so the
// caller goes on without reading at a negative offset.
Vector4f SheetVector(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t offset = sheet.FindVectorProperty(FastPropertyName(name));
    EXPECT_GE(offset, 0) << name;
    return offset >= 0 ? *sheet.GetValueAtOffset<Vector4f>(offset) : Vector4f(-7, -7, -7, -7);
}

float SheetFloat(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t offset = sheet.FindFloatProperty(FastPropertyName(name));
    EXPECT_GE(offset, 0) << name;
    return offset >= 0 ? *sheet.GetValueAtOffset<float>(offset) : -7.0f;
}

// Compares by the texture ID in the sheet's record; no texture object has to exist, so the tests
// can use plain numbers such as 5 and 6.
int32_t SheetTexture(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t offset = sheet.FindTextureProperty(FastPropertyName(name));
    EXPECT_GE(offset, 0) << name;
    return offset >= 0 ? sheet.GetTextureRecordAtOffset(offset).textureID : -7;
}

// The draw list over entries read in the order of sort keys must give what
// the list over the same entries copied out in that order gives: items,
// groups, batch ranges, sheets and bounds.
void ExpectSameDrawList(const CanvasBatchData& data, const std::vector<CanvasDrawItem>& items, const CanvasBatchData& keyed,
                        const std::vector<CanvasDrawItem>& keyedItems)
{
    // The sizes are asserted, not just expected, because the loops below index both sides with one
    // counter. A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(data.groups.size(), keyed.groups.size());
    for (size_t g = 0; g < data.groups.size(); ++g)
    {
        const CanvasDrawGroup& a = data.groups[g];
        const CanvasDrawGroup& b = keyed.groups[g];
        // Packing the fields into vectors makes a failure print all four values of both groups at
        // once.
        EXPECT_EQ((std::vector<int32_t>{a.nestedCanvas, a.materialID, a.firstBatch, a.batchCount}),
                  (std::vector<int32_t>{b.nestedCanvas, b.materialID, b.firstBatch, b.batchCount}))
            << "group " << g;
    }
    ASSERT_EQ(data.usedBatches, keyed.usedBatches);
    const char* vectors[] = {"_MainTex_TexelSize", "_TextureSampleAdd", "_ClipRect"};
    // The used count bounds the loop, not the size of batches: records of an earlier, longer build
    // may stay in the vector so that their sheets can be refilled.
    for (int32_t b = 0; b < data.usedBatches; ++b)
    {
        const CanvasBatchRecord& x = data.batches[static_cast<size_t>(b)];
        const CanvasBatchRecord& y = keyed.batches[static_cast<size_t>(b)];
        // The whole range is compared byte for byte, so fields that no test names are covered too.
        EXPECT_EQ(0, std::memcmp(&x.range, &y.range, sizeof(x.range))) << "batch " << b;
        EXPECT_EQ(SheetTexture(*x.sheet, "_MainTex"), SheetTexture(*y.sheet, "_MainTex")) << "batch " << b;
        EXPECT_EQ(SheetTexture(*x.sheet, "_AlphaTex"), SheetTexture(*y.sheet, "_AlphaTex")) << "batch " << b;
        EXPECT_EQ(SheetFloat(*x.sheet, "_UseClipRect"), SheetFloat(*y.sheet, "_UseClipRect")) << "batch " << b;
        for (const char* name : vectors)
            EXPECT_EQ(SheetVector(*x.sheet, name), SheetVector(*y.sheet, name)) << "batch " << b << " " << name;
    }
    EXPECT_EQ(data.bounds.m_Min, keyed.bounds.m_Min);
    EXPECT_EQ(data.bounds.m_Max, keyed.bounds.m_Max);
    ASSERT_EQ(items.size(), keyedItems.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        const CanvasDrawItem& a = items[i];
        const CanvasDrawItem& b = keyedItems[i];
        EXPECT_EQ(a.meshData, b.meshData) << "item " << i;
        // The cast lets the signed base vertex sit in the same vector as the unsigned fields;
        // equal values stay equal after it.
        EXPECT_EQ((std::vector<uint32_t>{a.firstVertex, a.vertexCount, a.firstIndexByte, a.indexCount, static_cast<uint32_t>(a.baseVertex), a.valid}),
                  (std::vector<uint32_t>{b.firstVertex, b.vertexCount, b.firstIndexByte, b.indexCount, static_cast<uint32_t>(b.baseVertex), b.valid}))
            << "item " << i;
        // Matrix and colour must match bit for bit. Both builds do the same arithmetic on the same
        // entry, so no tolerance is needed.
        EXPECT_EQ(0, std::memcmp(&a.matrix, &b.matrix, sizeof(a.matrix))) << "item " << i;
        EXPECT_EQ(0, std::memcmp(a.color, b.color, sizeof(a.color))) << "item " << i;
    }
}

// Holds the results of both builds between calls, so that a second Build on the same object meets
// the sheets of the first. The destructor gives up the references that both sides hold.
struct DrawList
{
    CanvasBatchData data;
    std::vector<CanvasDrawItem> items;
    // The same entries stored back to front and read through keys, as the
    // batch build reads them where the extraction left them.
    CanvasBatchData keyed;
    std::vector<CanvasDrawItem> keyedItems;

    ~DrawList()
    {
        ReleaseCanvasBatches(data);
        ReleaseCanvasBatches(keyed);
    }

    void Build(const std::vector<CanvasSortEntry>& sorted)
    {
        const int32_t count = static_cast<int32_t>(sorted.size());
        // Items, groups and the used count start afresh on each call, but batches is left alone:
        // its records carry the sheets that the next build may refill.
        items.assign(sorted.size(), CanvasDrawItem());
        data.groups.clear();
        data.usedBatches = 0;
        BuildCanvasDrawList(data, sorted.data(), count, items.data());

        // For three entries, stored holds them as 2, 1, 0 and the keys point to positions 2, 1, 0.
        // Key 0 thus reads stored[2], which is the first sorted entry, and a builder that ignored
        // the keys would give the reverse order.
        const std::vector<CanvasSortEntry> stored(sorted.rbegin(), sorted.rend());
        std::vector<CanvasSortKey> keys(sorted.size());
        for (int32_t i = 0; i < count; ++i)
            keys[static_cast<size_t>(i)] = CanvasSortKey{count - 1 - i, 0, 0, 0};
        keyedItems.assign(sorted.size(), CanvasDrawItem());
        keyed.groups.clear();
        keyed.usedBatches = 0;
        BuildCanvasDrawListInKeyOrder(keyed, stored.data(), keys.data(), count, keyedItems.data());
        ExpectSameDrawList(data, items, keyed, keyedItems);

        // The walk's range starts, one range an entry: those the items give.
        JobRange ranges[kMaxJobRanges];
        // An empty list has no ranges, and the loop below reads ranges[0], so it needs at least
        // one.
        if (count == 0 || SplitIntoJobRanges(ranges, count, 1) == 0)
            return;
        uint32_t vertexStarts[kMaxJobRanges] = {};
        uint32_t indexStarts[kMaxJobRanges] = {};
        uint32_t itemVertexStarts[kMaxJobRanges] = {};
        uint32_t itemIndexStarts[kMaxJobRanges] = {};
        // The walk gets batch data of its own, so the keyed result stays as compared. The
        // destructor does not know this object, hence the release at the end of Build.
        CanvasBatchData walked;
        std::vector<int32_t> baseVertices(sorted.size());
        BuildCanvasBatchRecords(walked, stored.data(), keys.data(), count, baseVertices.data(), ranges, vertexStarts, indexStarts);
        GetCanvasGeometryRangeStarts(keyedItems.data(), ranges, itemVertexStarts, itemIndexStarts);
        for (int r = 0; r < ranges[0].totalJobCount; ++r)
        {
            EXPECT_EQ(itemVertexStarts[r], vertexStarts[r]) << "range " << r;
            EXPECT_EQ(itemIndexStarts[r], indexStarts[r]) << "range " << r;
        }
        ReleaseCanvasBatches(walked);
    }
};

// Three indices an entry keep the index offsets of the vertex limit test small and easy to follow,
// whatever the vertex count.
CanvasSortEntry WithVertices(CanvasSortEntry entry, uint32_t vertices)
{
    entry.vertexCount = vertices;
    entry.indexCount = 3;
    return entry;
}
} // namespace

// Both entries have material 1 and texture 5, so they fall into one group, yet they need different
// sheet values and so two batches. The alpha-only entry gets (1, 1, 1, 0) as its sample add, the
// image gets zeros.
TEST(CanvasDrawListTest, TextAndAnImageOfOneMaterialNeverShareABatch)
{
    CanvasSortEntry image = MakeCanvasTestEntry(0, 0, 0, 10, 10, 1, 5);
    image.texelInfo[0] = 0.5f;
    image.alphaTextureID = 6;
    CanvasSortEntry text = MakeCanvasTestEntry(1, 20, 0, 30, 10, 1, 5);
    text.alphaOnly = 1;
    DrawList list;
    list.Build({image, text});
    ASSERT_EQ(1u, list.data.groups.size());
    EXPECT_EQ(2, list.data.groups[0].batchCount);
    ASSERT_EQ(2, list.data.usedBatches);
    const ShaderPropertySheet& imageSheet = *list.data.batches[0].sheet;
    const ShaderPropertySheet& textSheet = *list.data.batches[1].sheet;
    // Six properties are the two textures, the clip switch and the three vectors that
    // ExpectSameDrawList reads.
    EXPECT_EQ(6, imageSheet.GetPropertyCount());
    EXPECT_EQ(Vector4f(0, 0, 0, 0), SheetVector(imageSheet, "_TextureSampleAdd"));
    EXPECT_EQ(Vector4f(1, 1, 1, 0), SheetVector(textSheet, "_TextureSampleAdd"));
    EXPECT_EQ(5, SheetTexture(imageSheet, "_MainTex"));
    EXPECT_EQ(6, SheetTexture(imageSheet, "_AlphaTex"));
    EXPECT_EQ(Vector4f(0.5f, 0, 0, 0), SheetVector(imageSheet, "_MainTex_TexelSize"));
    EXPECT_EQ(0.0f, SheetFloat(imageSheet, "_UseClipRect"));
}

// An entry stores its clip rect as a corner and a size, the sheet as two corners: (2, 3) with size
// (10, 20) becomes (2, 3, 12, 23).
TEST(CanvasDrawListTest, ClipRectIsItsCornersWithClippingAndInfiniteWithout)
{
    CanvasSortEntry clipped = MakeCanvasTestEntry(0, 0, 0, 10, 10, 1, 1);
    clipped.clipEnabled = 1;
    clipped.clipRect[0] = 2;
    clipped.clipRect[1] = 3;
    clipped.clipRect[2] = 10;
    clipped.clipRect[3] = 20;
    // Clip rects within 1e-6 of the first share its batch.
    CanvasSortEntry near = clipped;
    near.index = 1;
    // Floats just above 2 are about 2.4e-7 apart, so adding 5e-7 really changes the value, by two
    // steps, and still stays within the tolerance. The 1e-5 used for the next entry is well
    // outside it.
    near.clipRect[0] += 0.0000005f;
    CanvasSortEntry far = clipped;
    far.index = 2;
    far.clipRect[0] += 0.00001f;
    const CanvasSortEntry plain = MakeCanvasTestEntry(3, 0, 0, 10, 10, 1, 1);
    DrawList list;
    list.Build({clipped, near, far, plain});
    // The batches are the first two entries together, with 4 + 4 = 8 vertices, then the distant
    // rect, then the unclipped entry, which is why the infinite rect is looked up in batch 2.
    ASSERT_EQ(3, list.data.usedBatches);
    EXPECT_EQ(8, list.data.batches[0].range.vertexCount);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Vector4f(2, 3, 12, 23), SheetVector(*list.data.batches[0].sheet, "_ClipRect"));
    EXPECT_EQ(1.0f, SheetFloat(*list.data.batches[0].sheet, "_UseClipRect"));
    EXPECT_EQ(Vector4f(-inf, -inf, inf, inf), SheetVector(*list.data.batches[2].sheet, "_ClipRect"));
}

// Six entries make 60000 vertices; a seventh would make 70000, so it moves as a whole to a second
// batch. The limit splits batches only: both stay in one group.
TEST(CanvasDrawListTest, BatchesHoldAtMost65535VerticesOfWholeEntries)
{
    std::vector<CanvasSortEntry> sorted;
    for (int i = 0; i < 7; ++i)
        sorted.push_back(WithVertices(MakeCanvasTestEntry(i, 0, 0, 1, 1), 10000));
    DrawList list;
    list.Build(sorted);
    ASSERT_EQ(1u, list.data.groups.size());
    EXPECT_EQ(2, list.data.groups[0].batchCount);
    ASSERT_EQ(2, list.data.usedBatches);
    const DrawBuffersRange& first = list.data.batches[0].range;
    const DrawBuffersRange& second = list.data.batches[1].range;
    EXPECT_EQ((std::vector<int32_t>{0, 0, 18, 0, 0, 60000}),
              (std::vector<int32_t>{first.topology, first.firstIndexByte, first.indexCount, first.baseVertex, first.firstVertex, first.vertexCount}));
    // The second batch starts after 6 * 3 = 18 indices of two bytes, at byte 36. Its base vertex
    // is 60000 and its first vertex counts from there, so its indices start again from zero and
    // fit 16 bits.
    EXPECT_EQ((std::vector<int32_t>{0, 36, 3, 60000, 0, 10000}), (std::vector<int32_t>{second.topology, second.firstIndexByte, second.indexCount,
                                                                                        second.baseVertex, second.firstVertex, second.vertexCount}));
    EXPECT_EQ(0, list.items[5].baseVertex);
    EXPECT_EQ(60000, list.items[6].baseVertex);
}

// A nested canvas splits the run of material 4 into two groups, because its own content has to be
// drawn between them. Its placeholder group has no material and no batches, so the next group goes
// on with batch 1. The change to material 8 then opens the last group.
TEST(CanvasDrawListTest, GroupsFollowMaterialsAndNestedCanvases)
{
    CanvasSortEntry nested = MakeCanvasTestEntry(2, 0, 0, 1, 1, 0, 0);
    nested.nestedPlaceholder = 1;
    nested.vertexCount = 0;
    nested.indexCount = 0;
    const std::vector<CanvasSortEntry> sorted = {MakeCanvasTestEntry(0, 0, 0, 1, 1, 4), MakeCanvasTestEntry(1, 0, 0, 1, 1, 4), nested,
                                                 MakeCanvasTestEntry(3, 5, 5, 9, 9, 4), MakeCanvasTestEntry(4, 5, 5, 9, 9, 8)};
    DrawList list;
    list.Build(sorted);
    struct Group
    {
        int32_t nested, material, first, count;
        bool operator==(const Group&) const = default;
    };
    std::vector<Group> groups;
    for (const CanvasDrawGroup& g : list.data.groups)
        groups.push_back({g.nestedCanvas, g.materialID, g.firstBatch, g.batchCount});
    EXPECT_EQ((std::vector<Group>{{0, 4, 0, 1}, {1, 0, 0, 0}, {0, 4, 1, 1}, {0, 8, 2, 1}}), groups);
    EXPECT_EQ(0, list.items[2].valid);
    // The bounds join the rects (0, 0)-(1, 1) and (5, 5)-(9, 9).
    EXPECT_EQ(Vector3f(0, 0, 0), list.data.bounds.m_Min);
    EXPECT_EQ(Vector3f(9, 9, 0), list.data.bounds.m_Max);
}

TEST(CanvasDrawListTest, ItemAlphaIsColourTimesInheritedAlphaInBothColourSpaces)
{
    CanvasSortEntry entry = MakeCanvasTestEntry(0, 0, 0, 1, 1);
    entry.color = ColorRGBAf(1, 0.5f, 0.04f, 0.5f);
    entry.inheritedAlpha = 0.5f;
    struct Case
    {
        ColorSpace space;
        float green;
        float blue;
    };
    const Case cases[] = {{kGammaColorSpace, 0.5f, 0.04f}, {kLinearColorSpace, 0.21404114f, 0.04f / 12.92f}};
    // The active colour space is global state, so it is put back after the loop for the tests that
    // follow.
    const ColorSpace previous = GetActiveColorSpace();
    for (const Case& c : cases)
    {
        SetActiveColorSpace(c.space);
        DrawList list;
        list.Build({entry});
        EXPECT_EQ(0.25f, list.items[0].color[3]);
        EXPECT_EQ(1.0f, list.items[0].color[0]);
        EXPECT_NEAR(c.green, list.items[0].color[1], 1e-6f);
        EXPECT_FLOAT_EQ(c.blue, list.items[0].color[2]);
    }
    SetActiveColorSpace(previous);
}

TEST(CanvasDrawListTest, SheetsAreRefilledUnlessAnotherHolderHasThem)
{
    // Textures 1 and 2 keep the entries in separate batches, which gives two sheets to follow.
    const std::vector<CanvasSortEntry> sorted = {MakeCanvasTestEntry(0, 0, 0, 1, 1, 1, 1), MakeCanvasTestEntry(1, 0, 0, 1, 1, 1, 2)};
    DrawList list;
    list.Build(sorted);
    ShaderPropertySheet* first = list.data.batches[0].sheet;
    ShaderPropertySheet* second = list.data.batches[1].sheet;
    list.Build(sorted);
    EXPECT_EQ(first, list.data.batches[0].sheet);
    EXPECT_EQ(second, list.data.batches[1].sheet);
    // Refilling replaces the values in place: the count is still six after the second build, not
    // twelve.
    EXPECT_EQ(6, first->GetPropertyCount());

    // A renderer of the last frame still draws with the second sheet.
    second->AddRef();
    // The extra reference marks the second sheet as shared. The build must leave its contents
    // alone, drop its own reference and put a new sheet in the record, while the unshared first
    // sheet is refilled as before.
    list.Build(sorted);
    EXPECT_EQ(first, list.data.batches[0].sheet);
    EXPECT_NE(second, list.data.batches[1].sheet);
    EXPECT_EQ(1, second->GetRefCount());
    EXPECT_EQ(2, SheetTexture(*second, "_MainTex"));
    EXPECT_EQ(2, SheetTexture(*list.data.batches[1].sheet, "_MainTex"));
    // Gives back the reference taken above, which is the last one by now.
    second->Release();
}
