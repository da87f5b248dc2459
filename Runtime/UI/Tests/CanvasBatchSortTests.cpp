/*
 * Checks how canvas elements become sort entries and how those entries are put in drawing order.
 * Extraction turns a record's sub-mesh into an entry or rejects it; the sort then gives entries
 * depths from their overlaps and orders them by depth, material, texture and position. The sort
 * tests make entries directly and compare index and depth pairs, while the extraction tests start
 * from records over reference-counted meshes. Sorting in bands has to be planned, run for the
 * bands and finished, in that order, and is held against the plain sort as the reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/UI/Tests/CanvasBatchTestSupport.h"

namespace
{
// Keeps just the two key fields the tests compare. The defaulted comparison is what lets whole
// vectors of keys be compared with one ==.
struct SortedKey
{
    int32_t index;
    int32_t depth;
    bool operator==(const SortedKey&) const = default;
};

// The keys come back in drawing order, so a position in the result is a place in that order and
// index tells which entry stands there.
std::vector<SortedKey> SortEntries(const std::vector<CanvasSortEntry>& entries, int32_t cellSize = 120)
{
    std::vector<CanvasSortKey> keys(entries.size());
    SortCanvasEntries(entries.data(), static_cast<int32_t>(entries.size()), cellSize, keys.data());
    std::vector<SortedKey> out;
    for (const CanvasSortKey& key : keys)
        out.push_back({key.index, key.depth});
    return out;
}

CanvasSortEntry NotFlat(CanvasSortEntry entry)
{
    entry.flat = 0;
    return entry;
}

// Clears the material as well, which matches what extraction gives for a placeholder record.
CanvasSortEntry Placeholder(CanvasSortEntry entry)
{
    entry.nestedPlaceholder = 1;
    entry.materialID = 0;
    return entry;
}
} // namespace

TEST(CanvasBatchSortTest, DepthsAndOrderFollowOverlapAndBatching)
{
    struct Case
    {
        const char* name;
        std::vector<CanvasSortEntry> entries;
        std::vector<SortedKey> expected;
    };
    // An entry that overlaps earlier ones takes the depth of the deepest of them if it can batch
    // with it, and one more if it cannot. In the last case entry 2 overlaps depths 0 and 1 but
    // matches the texture at depth 1, so it stays at 1. A texture of -1 sorts after 7 because it
    // is compared as the unsigned 4294967295. Barriers take one more than the deepest depth so
    // far, and what follows starts one below them, which is how two placeholders in a row get 1
    // and 2.
    const Case cases[] = {
        {"overlapping images of one material and texture share a depth",
         {MakeCanvasTestEntry(0, 0, 0, 10, 10), MakeCanvasTestEntry(1, 5, 5, 15, 15)},
         {{0, 0}, {1, 0}}},
        {"an overlapping image of another texture goes one deeper",
         {MakeCanvasTestEntry(0, 0, 0, 10, 10), MakeCanvasTestEntry(1, 5, 5, 15, 15, 1, 2)},
         {{0, 0}, {1, 1}}},
        {"apart, different materials all stay at 0 and sort by material",
         {MakeCanvasTestEntry(0, 0, 0, 10, 10, 3), MakeCanvasTestEntry(1, 20, 0, 30, 10, 1), MakeCanvasTestEntry(2, 40, 0, 50, 10, 2)},
         {{1, 0}, {2, 0}, {0, 0}}},
        {"then by texture compared unsigned, then by position",
         {MakeCanvasTestEntry(0, 0, 0, 10, 10, 1, -1), MakeCanvasTestEntry(1, 20, 0, 30, 10, 1, 7), MakeCanvasTestEntry(2, 40, 0, 50, 10, 1, 7)},
         {{1, 0}, {2, 0}, {0, 0}}},
        {"rects touching along an edge do not overlap",
         {MakeCanvasTestEntry(0, 0, 0, 10, 10, 2), MakeCanvasTestEntry(1, 10, 0, 20, 10, 1), MakeCanvasTestEntry(2, 0, 10, 10, 20, 1)},
         {{1, 0}, {2, 0}, {0, 0}}},
        {"a non-flat element separates what comes before from what comes after",
         {MakeCanvasTestEntry(0, 0, 0, 10, 10, 2), NotFlat(MakeCanvasTestEntry(1, 100, 100, 110, 110)), MakeCanvasTestEntry(2, 50, 50, 60, 60, 1)},
         {{0, 0}, {1, 1}, {2, 2}}},
        {"a non-flat element comes below the deepest element of the run before it",
         {MakeCanvasTestEntry(0, 0, 0, 10, 10, 1, 1), MakeCanvasTestEntry(1, 5, 5, 15, 15, 1, 2), NotFlat(MakeCanvasTestEntry(2, 100, 100, 110, 110)),
          MakeCanvasTestEntry(3, 50, 50, 60, 60, 1)},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"a nested placeholder keeps its place",
         {MakeCanvasTestEntry(0, 0, 0, 10, 10, 2), Placeholder(MakeCanvasTestEntry(1, 100, 100, 110, 110)), Placeholder(MakeCanvasTestEntry(2, 0, 0, 1, 1)),
          MakeCanvasTestEntry(3, 50, 50, 60, 60, 1)},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"only the deepest overlapping items decide",
         {MakeCanvasTestEntry(0, 0, 0, 10, 10, 1, 1), MakeCanvasTestEntry(1, 0, 0, 10, 10, 1, 2), MakeCanvasTestEntry(2, 0, 0, 10, 10, 1, 2)},
         {{0, 0}, {1, 1}, {2, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SortEntries(c.entries)) << c.name;
}

TEST(CanvasBatchSortTest, ASortInBandsGivesTheKeysOfOneSort)
{
    // Large runs are cut into bands of columns that the build's jobs sort
    // side by side; the bands, sorted in any order, give the one-grid
    // sort's keys wherever the elements cross the cells' columns, overlap
    // or stand between barriers.
    uint32_t seed = 12345;
    // A small linear congruential generator whose unsigned arithmetic wraps by definition. It
    // gives values from 0 to below - 1, so below must not be 0. The shift drops the low 8 bits,
    // which repeat with short periods in such a generator.
    const auto next = [&seed](uint32_t below)
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    struct Layout
    {
        const char* name;
        std::vector<CanvasSortEntry> entries;
    };
    std::vector<Layout> layouts(7);
    layouts[0].name = "a grid whose pieces overlap their right neighbour, of three textures";
    for (int i = 0; i < 6000; ++i)
    {
        // Pieces are 13 wide on a step of 10, so one overlaps its right neighbour by 3, while a
        // height of 9 keeps the rows apart. The piece from 110 to 123 crosses the cell border at
        // 120.
        const float x = static_cast<float>(i % 80) * 10;
        const float y = static_cast<float>(i / 80) * 10;
        layouts[0].entries.push_back(MakeCanvasTestEntry(i, x, y, x + 13, y + 9, 1, 1 + i % 3));
    }
    layouts[1].name = "a background under everything first";
    // The background's texture 9 differs from the pieces' 1 and 2, and the pieces do not touch
    // each other, so they all land one deeper than it. They end at 769 and 791, inside its 800
    // units.
    layouts[1].entries.push_back(MakeCanvasTestEntry(0, 0, 0, 800, 800, 1, 9));
    for (int i = 1; i < 5000; ++i)
    {
        const float x = static_cast<float>(i % 70) * 11;
        const float y = static_cast<float>(i / 70) * 11;
        layouts[1].entries.push_back(MakeCanvasTestEntry(i, x, y, x + 10, y + 10, 1, 1 + i % 2));
    }
    layouts[2].name = "runs between barriers and placeholders";
    for (int i = 0; i < 7000; ++i)
    {
        const float x = static_cast<float>(i % 90) * 9;
        const float y = static_cast<float>(i / 90) * 9;
        CanvasSortEntry entry = MakeCanvasTestEntry(i, x, y, x + 12, y + 12, 1 + i % 2, 1);
        // Entries 2299, 4599 and 6899 become non-flat and 3099 and 6199 placeholders. That leaves
        // six runs of very different lengths, from 2299 entries down to 100.
        layouts[2].entries.push_back(i % 2300 == 2299 ? NotFlat(entry) : i % 3100 == 3099 ? Placeholder(entry) : entry);
    }
    layouts[3].name = "random pieces of random sizes, some of no width on a column's edge";
    for (int i = 0; i < 6000; ++i)
    {
        const float x = static_cast<float>(next(900));
        const float y = static_cast<float>(next(900));
        // One piece in ten may be up to 300 wide, enough to span several cells; the rest stay
        // within 40. A piece of no width gets an x that is a multiple of 120, so it stands exactly
        // on a border between two columns of cells.
        const float w = i % 97 == 0 ? 0.0f : static_cast<float>(1 + next(i % 10 == 0 ? 300 : 40));
        const float x0 = i % 97 == 0 ? 120.0f * static_cast<float>(next(8)) : x;
        layouts[3].entries.push_back(MakeCanvasTestEntry(i, x0, y, x0 + w, y + 1 + static_cast<float>(next(40)), 1, 1 + static_cast<int32_t>(next(3))));
    }
    layouts[4].name = "strips across many columns now and then";
    for (int i = 0; i < 6000; ++i)
    {
        const float x = static_cast<float>(i % 100) * 12;
        const float y = static_cast<float>(i / 100) * 12;
        // A strip starts at x 0 or 600, and its 700 units reach into six columns of 120. The other
        // pieces are 10 wide on a step of 12 and stay clear of each other.
        const float w = i % 250 == 0 ? 700.0f : 10.0f;
        layouts[4].entries.push_back(MakeCanvasTestEntry(i, x, y, x + w, y + 10, 1, 1 + i % 250 % 2));
    }
    layouts[5].name = "pieces that overlap within their column of cells and not across, of three textures";
    for (int i = 0; i < 6000; ++i)
    {
        const int column = i % 100;
        // Ten pieces start in the first 100 units of a 120-unit cell. The tenth is narrowed to 9,
        // and so ends at 99; the 13-wide ones overlap the next piece by 3. No cell border is
        // crossed, so any of them can be a cut between bands.
        const float x = static_cast<float>(120 * (column / 10) + 10 * (column % 10));
        const float y = static_cast<float>(i / 100) * 10;
        const float w = column % 10 == 9 ? 9.0f : 13.0f;
        layouts[5].entries.push_back(MakeCanvasTestEntry(i, x, y, x + w, y + 12, 1, 1 + i % 3));
    }
    layouts[6].name = "two cells wide, pieces within quarters of a cell, some crossing into the next quarter";
    for (int i = 0; i < 6000; ++i)
    {
        const int quarter = i % 8;
        // A piece starts 2 to 4 units into its 30-unit quarter. At 20 wide it ends by 24, inside
        // the quarter; at 40 wide it ends by 44, in the next one. The wide pieces have even
        // numbers and so start in quarters 0, 2, 4 and 6, which leaves the borders at 60, 120 and
        // 180 uncrossed.
        const float x = static_cast<float>(30 * quarter + 2 + i % 3);
        const float y = static_cast<float>(i / 8) * 10;
        layouts[6].entries.push_back(MakeCanvasTestEntry(i, x, y, x + (i % 50 == 0 ? 40.0f : 20.0f), y + 12, 1, 1 + i % 50 % 2));
    }
    // The bands, each sorted in turn, and how many of them held entries.
    const auto SortBands = [](CanvasSortBands* plan, std::vector<CanvasSortKey>& keys, int32_t& bandsUsed)
    {
        bandsUsed = 0;
        // Goes from the last band to the first, so a band that relied on an earlier one's result
        // would give different keys.
        for (int32_t band = 3; band >= 0; --band)
        {
            // No entry has the index -1, so after the call a key with another index proves that
            // this band wrote something.
            for (CanvasSortKey& key : keys)
                key.index = -1;
            SortCanvasSortBand(*plan, band);
            bandsUsed += std::any_of(keys.begin(), keys.end(), [](const CanvasSortKey& key) { return key.index != -1; }) ? 1 : 0;
        }
        // Every band again, for the finish: the pass above cleared the keys
        // of the bands before each.
        for (int32_t band = 3; band >= 0; --band)
            SortCanvasSortBand(*plan, band);
        // Needs the keys of all bands in place at once, which is why they were sorted a second
        // time without clearing. The plan is not used after this call.
        FinishCanvasSortBands(plan);
        std::vector<SortedKey> sorted;
        for (const CanvasSortKey& key : keys)
            sorted.push_back({key.index, key.depth});
        return sorted;
    };
    for (const Layout& layout : layouts)
    {
        const int32_t count = static_cast<int32_t>(layout.entries.size());
        std::vector<CanvasSortKey> keys(layout.entries.size());
        int32_t bandsUsed = 0;
        // Asks for up to 4 bands, which is why SortBands counts from 3 down. A layout may yield
        // fewer when elements cross the possible cuts.
        const std::vector<SortedKey> banded = SortBands(PlanCanvasSortBands(layout.entries.data(), count, 120, 4, keys.data()), keys, bandsUsed);
        // With thousands of keys, a plain true or false keeps a failure down to the layout's name.
        EXPECT_TRUE(SortEntries(layout.entries) == banded) << layout.name;

        // The same plan from each entry's cells and quarters found
        // beforehand, as the build finds them beside the extraction, and
        // from the cells alone.
        std::vector<int32_t> cells(4 * layout.entries.size());
        std::vector<uint8_t> flat(layout.entries.size());
        std::vector<uint8_t> quarters(layout.entries.size());
        // The call's result becomes the entry's flat flag, while its cells and quarters are
        // written through the pointers. The cell size of 120 has to equal the one given to the
        // plans below, or the cells would describe another grid.
        for (int32_t k = 0; k < count; ++k)
            flat[static_cast<size_t>(k)] = GetCanvasSortCells(layout.entries[static_cast<size_t>(k)], 120, cells.data() + 4 * static_cast<size_t>(k),
                                                              quarters.data() + k)
                                               ? 1
                                               : 0;
        std::vector<CanvasSortKey> fromCells(layout.entries.size());
        int32_t bandsFromCells = 0;
        EXPECT_TRUE(banded == SortBands(PlanCanvasSortBandsFromCells(layout.entries.data(), count, 120, 4, fromCells.data(), cells.data(),
                                                                     flat.data(), quarters.data()),
                                        fromCells, bandsFromCells))
            << layout.name;
        // Equal keys alone would not show this: a plan that fell back to a single band would give
        // the same order, so the number of bands in use is compared too.
        EXPECT_EQ(bandsUsed, bandsFromCells) << layout.name;
        // Leaves out the quarters, so cuts can fall on whole cell borders alone. The key vector is
        // used again, which is harmless because SortBands resets the indices before it reads them.
        int32_t bandsOfCells = 0;
        EXPECT_TRUE(banded == SortBands(PlanCanvasSortBandsFromCells(layout.entries.data(), count, 120, 4, fromCells.data(), cells.data(),
                                                                     flat.data()),
                                        fromCells, bandsOfCells))
            << layout.name;
        // Compares addresses to pick out the last layout, the one made to tell quarters from
        // cells.
        if (&layout == &layouts[6])
        {
            // Two cells give two bands; the quarters that no piece crosses
            // give all four.
            EXPECT_EQ(4, bandsUsed);
            EXPECT_EQ(2, bandsOfCells);
        }
    }
}

TEST(CanvasBatchSortTest, OverlapIsFoundAcrossCellsOfAnySize)
{
    // The same overlap seen through one cell, through many and across cell
    // borders.
    const std::vector<CanvasSortEntry> entries = {MakeCanvasTestEntry(0, 0, 0, 10, 10), MakeCanvasTestEntry(1, 9, 9, 30, 30, 1, 2),
                                                  MakeCanvasTestEntry(2, 29, 0, 40, 10, 1, 3)};
    for (int32_t cellSize : {1, 3, 10, 1000})
        EXPECT_EQ((std::vector<SortedKey>{{0, 0}, {1, 1}, {2, 2}}), SortEntries(entries, cellSize)) << cellSize;
}

TEST(CanvasBatchSortTest, BatchBreakReasons)
{
    // Clipping is on in the base entry because the clip rects are compared just when it is; the
    // rect cases would otherwise all give 0.
    const CanvasSortEntry base = [] {
        CanvasSortEntry e = MakeCanvasTestEntry(0, 0, 0, 10, 10);
        e.clipEnabled = 1;
        e.clipRect[0] = 1;
        e.clipRect[1] = 2;
        e.clipRect[2] = 3;
        e.clipRect[3] = 4;
        return e;
    }();
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(CanvasSortEntry&);
        int32_t reason;
    };
    // The result is the first difference in a fixed order and not a sum: material and texture
    // together give 4, not 20. Clip rects have a tolerance between 5e-7 and 1e-5, and NaN counts
    // as a difference. The alpha texture is not compared.
    const Case cases[] = {
        {"alike", [](CanvasSortEntry&) {}, 0},
        {"not flat", [](CanvasSortEntry& e) { e.flat = 0; }, 1},
        {"nested placeholder", [](CanvasSortEntry& e) { e.nestedPlaceholder = 1; }, 2},
        {"material", [](CanvasSortEntry& e) { e.materialID = 5; }, 4},
        {"clip enabled", [](CanvasSortEntry& e) { e.clipEnabled = 0; }, 8},
        {"texture", [](CanvasSortEntry& e) { e.textureID = 5; }, 16},
        {"alpha only", [](CanvasSortEntry& e) { e.alphaOnly = 1; }, 32},
        {"clip rect by 1e-5", [](CanvasSortEntry& e) { e.clipRect[2] += 0.00001f; }, 64},
        {"clip rect by 5e-7", [](CanvasSortEntry& e) { e.clipRect[1] += 0.0000005f; }, 0},
        {"clip rect NaN", [](CanvasSortEntry& e) { e.clipRect[3] = std::numeric_limits<float>::quiet_NaN(); }, 64},
        {"alpha texture", [](CanvasSortEntry& e) { e.alphaTextureID = 9; }, 0},
        {"order: not flat before material", [](CanvasSortEntry& e) { e.flat = 0; e.materialID = 5; }, 1},
        {"order: material before texture", [](CanvasSortEntry& e) { e.textureID = 5; e.materialID = 5; }, 4},
    };
    for (const Case& c : cases)
    {
        CanvasSortEntry other = base;
        c.change(other);
        EXPECT_EQ(c.reason, GetCanvasBatchBreakReason(base, other)) << c.name;
    }
    EXPECT_EQ(0, GetCanvasBatchBreakReason(base, base));
    // Without clipping the rects are not compared.
    CanvasSortEntry a = MakeCanvasTestEntry(0, 0, 0, 1, 1);
    CanvasSortEntry b = a;
    // Comparing this NaN would give 64, so a result of 0 proves the rect was skipped.
    b.clipRect[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(0, GetCanvasBatchBreakReason(a, b));
}

TEST(CanvasBatchSortTest, CellSizeFollowsTheBoundsAndStaysBounded)
{
    const MinMaxAABB empty;
    const MinMaxAABB canvas(Vector3f(0, 0, 0), Vector3f(800, 600, 0));
    const MinMaxAABB vast(Vector3f(-5e6f, 0, 0), Vector3f(5e6f, 10, 0));
    const MinMaxAABB huge(Vector3f(-1e30f, 0, 0), Vector3f(1e30f, 10, 0));
    struct Case
    {
        const char* name;
        MinMaxAABB bounds;
        int32_t entries;
        float bucket;
        int32_t minimum;
        int32_t expected;
    };
    // For the canvas, 800 * 0.1 gives 80. The vast one is 10,000,000 wide, where a bucket of
    // 0.0001 would give cells of 1000 and 10,000 of them across; 9785 brings that down to about
    // 1022. The cap of 2147483520 is the largest float below 2^31, so the conversion to a 32-bit
    // integer cannot overflow.
    const Case cases[] = {
        {"no entry", canvas, 0, 0.1f, 1, 120},
        {"empty bounds", empty, 3, 0.1f, 1, 120},
        {"larger side times the bucket", canvas, 3, 0.1f, 1, 80},
        {"the minimum wins", canvas, 3, 0.1f, 200, 200},
        {"raised to 1,024 cells a side", vast, 3, 0.0001f, 1, 9785},
        {"capped", huge, 3, 0.1f, 1, 2147483520},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetCanvasSortCellSize(c.bounds, c.entries, c.bucket, c.minimum)) << c.name;
}

TEST(CanvasBatchSortTest, NonFiniteOrUncountableBoundsOrderAsABarrier)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        CanvasSortEntry odd;
    };
    const Case cases[] = {
        {"NaN", MakeCanvasTestEntry(1, nan, 0, 10, 10, 1)},
        {"infinite", MakeCanvasTestEntry(1, -inf, 0, inf, 10, 1)},
        {"too wide for the cells", MakeCanvasTestEntry(1, -1e30f, 0, 1e30f, 10, 1)},
    };
    for (const Case& c : cases)
    {
        // Entries 0 and 2 cover the same rect with different materials, so by overlap alone entry
        // 2 would reach depth 1. Depth 2 shows that the odd entry stood between them as a barrier.
        // With cells of 1 unit, a width of 2e30 has no cell number that fits an integer.
        const std::vector<CanvasSortEntry> entries = {MakeCanvasTestEntry(0, 0, 0, 10, 10, 2), c.odd, MakeCanvasTestEntry(2, 0, 0, 10, 10, 1)};
        EXPECT_EQ((std::vector<SortedKey>{{0, 0}, {1, 1}, {2, 2}}), SortEntries(entries, 1)) << c.name;
    }
}

namespace
{
// Owns the meshes of the extraction tests: what Mesh makes is released when the test ends, after
// the records have given up their own references.
class CanvasExtractionTest : public ::testing::Test
{
protected:
    CanvasExtractionTest() : m_Material(GetCanvasTestMaterialID()) {}
    ~CanvasExtractionTest() override
    {
        for (SharedMeshData* mesh : m_Meshes)
            mesh->Release();
    }

    // The caller gets a pointer it must not release, because the fixture keeps the reference.
    SharedMeshData* Mesh(int quads, const CanvasTestMeshOptions& options = {}, float alpha = 1.0f)
    {
        m_Meshes.push_back(MakeCanvasQuadMesh(quads, options, alpha));
        return m_Meshes.back();
    }

    // Tries sub-mesh 0 and then drops the mesh reference that the record holds, so a record may be
    // passed here once. The entry is local because its mesh pointer carries no reference of its
    // own. A record without a mesh has nothing to release.
    bool Extract(CanvasInstruction record, bool screenSpace = true)
    {
        CanvasSortEntry entry;
        const bool valid = ExtractCanvasSortEntry(record, 0, screenSpace, entry);
        if (record.meshData != nullptr)
            record.meshData->Release();
        return valid;
    }

    CanvasInstruction Record(SharedMeshData* mesh) { return MakeCanvasTestRecord(mesh, m_Material, 0, 0, 10, 10); }

    int32_t m_Material;
    std::vector<SharedMeshData*> m_Meshes;
};
} // namespace

TEST_F(CanvasExtractionTest, InvalidRecordsGiveNoEntry)
{
    CanvasTestMeshOptions floatColors;
    floatColors.colorFormat = kVertexFormatFloat;
    CanvasTestMeshOptions byteColors;
    byteColors.colorFormat = kVertexFormatColor;
    struct Case
    {
        const char* name;
        CanvasInstruction record;
        bool screenSpace;
        bool valid;
    };
    // Starts from a record that would be drawn and changes one thing, so a rejection can be put
    // down to that change.
    auto with = [&](SharedMeshData* mesh, void (*change)(CanvasInstruction&)) {
        CanvasInstruction record = Record(mesh);
        change(record);
        return record;
    };
    // A mesh of 16384 quads has 65536 vertices, one more than a batch holds, and cutting the range
    // to 65535 makes it fit. One quad has 6 indices, so a count of 7 runs past the mesh. Bounds
    // without extent matter in screen space alone, and there both x and y must be flat. The limit
    // for transparent float colours lies between 0.001 and 0.002.
    const std::vector<Case> cases = {
        {"drawn", Record(Mesh(1)), true, true},
        {"zero alpha", with(Mesh(1), [](CanvasInstruction& r) { r.color.a = 0; }), true, false},
        {"zero inherited alpha", with(Mesh(1), [](CanvasInstruction& r) { r.inheritedAlpha = 0; }), true, false},
        {"culled", with(Mesh(1), [](CanvasInstruction& r) { r.cull = 1; }), true, false},
        {"no mesh", Record(nullptr), true, false},
        {"no material", with(Mesh(1), [](CanvasInstruction& r) { r.materials[0] = 0; }), true, false},
        {"unknown material", with(Mesh(1), [](CanvasInstruction& r) { r.materials[0] = 0x7FFFFFF0; }), true, false},
        {"zero vertices", with(Mesh(1), [](CanvasInstruction& r) { r.subMeshes[0].vertexCount = 0; }), true, false},
        {"zero indices", with(Mesh(1), [](CanvasInstruction& r) { r.subMeshes[0].indexCount = 0; }), true, false},
        {"no sub-mesh", with(Mesh(1), [](CanvasInstruction& r) { r.subMeshCount = 0; }), true, false},
        {"no extent on screen", with(Mesh(1), [](CanvasInstruction& r) { r.canvasBounds = MinMaxAABB(Vector3f(1, 1, 0), Vector3f(1, 1, 0)); }), true, false},
        {"no extent in the world", with(Mesh(1), [](CanvasInstruction& r) { r.canvasBounds = MinMaxAABB(Vector3f(1, 1, 0), Vector3f(1, 1, 0)); }), false, true},
        {"extent in y only", with(Mesh(1), [](CanvasInstruction& r) { r.canvasBounds = MinMaxAABB(Vector3f(1, 1, 0), Vector3f(1, 2, 0)); }), true, true},
        {"float alpha 0.001 culled", with(Mesh(2, floatColors, 0.001f), [](CanvasInstruction& r) { r.cullTransparentMesh = 1; }), true, false},
        {"float alpha 0.002 kept", with(Mesh(2, floatColors, 0.002f), [](CanvasInstruction& r) { r.cullTransparentMesh = 1; }), true, true},
        {"byte alpha 0 culled", with(Mesh(2, byteColors, 0.0f), [](CanvasInstruction& r) { r.cullTransparentMesh = 1; }), true, false},
        {"transparent without culling", Record(Mesh(2, byteColors, 0.0f)), true, true},
        {"no colours is not transparent", with(Mesh(2), [](CanvasInstruction& r) { r.cullTransparentMesh = 1; }), true, true},
        {"more vertices than a batch holds", Record(Mesh(16384)), true, false},
        {"just fits a batch", with(Mesh(16384), [](CanvasInstruction& r) { r.subMeshes[0].vertexCount = 65535; }), true, true},
        {"a range past the mesh", with(Mesh(1), [](CanvasInstruction& r) { r.subMeshes[0].indexCount = 7; }), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, Extract(c.record, c.screenSpace)) << c.name;
}

TEST_F(CanvasExtractionTest, EntriesCopyTheRecordAndPointAtItsMeshWithoutAReference)
{
    SharedMeshData* mesh = Mesh(2);
    CanvasInstruction record = Record(mesh);
    record.textureID = 12;
    record.alphaTextureID = 13;
    record.color = ColorRGBAf(0.5f, 0.25f, 1, 0.75f);
    record.inheritedAlpha = 0.5f;
    record.clipEnabled = 1;
    record.clipRect[2] = 4;
    record.alphaOnly = 1;
    record.index = 7;
    CanvasSortEntry entry;
    ASSERT_TRUE(ExtractCanvasSortEntry(record, 0, true, entry));
    // The fixture's and the record's: the record keeps it for the build.
    EXPECT_EQ(2, mesh->GetRefCount());
    EXPECT_EQ(mesh, entry.meshData);
    EXPECT_EQ(m_Material, entry.materialID);
    EXPECT_EQ(12, entry.textureID);
    EXPECT_EQ(13, entry.alphaTextureID);
    EXPECT_EQ(7, entry.index);
    EXPECT_EQ(8u, entry.vertexCount);
    EXPECT_EQ(0.5f, entry.inheritedAlpha);
    EXPECT_EQ(4.0f, entry.clipRect[2]);
    EXPECT_EQ(1, entry.alphaOnly);
    EXPECT_EQ(1, entry.valid);

    // A placeholder copies placement and colour but no mesh.
    CanvasInstruction placeholder;
    placeholder.nestedPlaceholder = 1;
    placeholder.index = 3;
    placeholder.color = ColorRGBAf(1, 0, 0, 1);
    // The entry still holds the first record's values, so the null mesh and the zeros below show
    // that extraction overwrites them.
    ASSERT_TRUE(ExtractCanvasSortEntry(placeholder, 0, true, entry));
    EXPECT_EQ(nullptr, entry.meshData);
    EXPECT_EQ(0, entry.materialID);
    EXPECT_EQ(1, entry.nestedPlaceholder);
    EXPECT_EQ(0u, entry.vertexCount);
    EXPECT_EQ(0.0f, entry.color.g);
    // Gives back the record's reference; the fixture's destructor gives back the other.
    record.meshData->Release();
}

TEST_F(CanvasExtractionTest, ARangeWritesItsDrawnSubMeshesCompactly)
{
    SharedMeshData* mesh = Mesh(2);
    std::vector<CanvasInstruction> records;
    records.push_back(Record(mesh));
    records.push_back(Record(mesh));
    records[1].cull = 1;
    records.push_back(Record(mesh));
    // Two sub-meshes over the same quads, the second of another material.
    records[2].subMeshes[1] = records[2].subMeshes[0];
    records[2].materials[1] = GetCanvasTestMaterialID(1);
    records[2].subMeshCount = 2;
    records[2].canvasBounds = MinMaxAABB(Vector3f(-5, 0, 0), Vector3f(20, 40, 0));
    // Leaves room for eight entries a record, well above the three that are written.
    std::vector<CanvasSortEntry> out(8 * records.size());
    uint32_t vertices = 0;
    uint32_t indices = 0;
    MinMaxAABB bounds;
    // The first record gives one entry, the culled one none and the third two. With 8 vertices and
    // 12 indices in an entry, the sums are 24 and 36.
    EXPECT_EQ(3, ExtractCanvasSortEntries(records.data(), 0, 3, true, out.data(), vertices, indices, bounds));
    EXPECT_EQ(24u, vertices);
    EXPECT_EQ(36u, indices);
    // The third record's box encloses the first one's 0 to 10, so the union equals the third box.
    EXPECT_EQ(Vector3f(-5, 0, 0), bounds.m_Min);
    EXPECT_EQ(Vector3f(20, 40, 0), bounds.m_Max);
    // The second sub-mesh lands at position 2, straight after its sibling, because the culled
    // record leaves no gap.
    EXPECT_EQ(GetCanvasTestMaterialID(1), out[2].materialID);
    ReleaseCanvasTestRecords(records);
}
