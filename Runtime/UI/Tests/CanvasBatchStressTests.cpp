/*
 * Runs several canvas builds at the same time on four workers and checks that the results do not
 * depend on how their jobs interleave. In a round, builds are started for all canvases before the
 * first wait, and the finished bytes are compared with those of the first round. The last checks
 * count mesh references, which shows whether the builds gave back what they took. Batches, records
 * and the mesh are released inside the inner block, so the memory device is gone before the job
 * queues shut down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/UI/Tests/CanvasBatchTestSupport.h"

// Several canvases build at once: their extraction ranges, sorts, draw lists
// and geometry jobs interleave on the workers while the main thread starts
// the next build and waits for the last one.
TEST(CanvasBatchStress, SeveralCanvasesBuildAtOnce)
{
    constexpr int kCanvases = 6;
    constexpr int kRecords = 1500;
    constexpr int kRounds = 8;
    CreateJobQueues(4);
    {
        ScopedCanvasMemoryDevice device;
        const int32_t material = GetCanvasTestMaterialID();
        SharedMeshData* quad = MakeCanvasQuadMesh(1);
        std::vector<std::vector<CanvasInstruction>> records(kCanvases);
        for (int c = 0; c < kCanvases; ++c)
            for (int i = 0; i < kRecords; ++i)
            {
                // Pieces are 3 wide on a step of 2, so one overlaps its right neighbour, while
                // rows of height 1 stay apart. Adding c shifts each canvas so that their bytes
                // differ and a mix-up between canvases would show.
                const float x = static_cast<float>(i % 40) * 2 + c;
                const float y = static_cast<float>(i / 40) * 2;
                records[c].push_back(MakeCanvasTestRecord(quad, material, x, y, x + 3, y + 1));
                records[c].back().index = i;
                // Neighbours in a row get different textures and so cannot share a batch, which
                // gives the sort real depths to work out.
                records[c].back().textureID = 1 + (i + c) % 3;
            }
        CanvasBatchSettings settings;
        settings.screenSpace = true;
        std::vector<CanvasBatchData> data(kCanvases);
        std::vector<std::vector<uint8_t>> first(kCanvases);
        for (int round = 0; round < kRounds; ++round)
        {
            for (int c = 0; c < kCanvases; ++c)
                BuildCanvasBatches(data[c], records[c].data(), kRecords, 4 * kRecords, 6 * kRecords, settings);
            for (int c = 0; c < kCanvases; ++c)
            {
                // The buffers are read after this wait because the jobs may still be writing them
                // before it.
                WaitCanvasBatches(data[c]);
                ASSERT_NE(nullptr, data[c].geometryBuffers);
                const uint8_t* bytes = CanvasBufferBytes(data[c].geometryBuffers->vertexBuffer);
                // With no extra channels a vertex takes 24 bytes, so 1500 quads fill 144,000. The
                // bytes are copied because the next round builds into the same canvas data.
                std::vector<uint8_t> vertices(bytes, bytes + 24 * 4 * kRecords);
                if (round == 0)
                    first[c] = vertices;
                else
                    EXPECT_TRUE(first[c] == vertices) << c;
                EXPECT_GT(data[c].usedBatches, 1);
            }
        }
        for (CanvasBatchData& canvas : data)
            ReleaseCanvasBatches(canvas);
        // One reference is the test's own and one belongs to each of the 6 * 1500 records, 9001 in
        // all. A higher count would mean that a build kept one.
        EXPECT_EQ(1 + kCanvases * kRecords, quad->GetRefCount());
        for (std::vector<CanvasInstruction>& list : records)
            ReleaseCanvasTestRecords(list);
        quad->Release();
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}

// Canvases large enough that each sorts in bands of columns (its pieces
// overlap only within a column of cells) and writes its geometry in ranges,
// all at once: the band and range jobs of one canvas
// interleave with the other canvases' chains, and every round writes the
// bytes of the first.
TEST(CanvasBatchStress, LargeCanvasesSortInBandsAndWriteInRangesAtOnce)
{
    constexpr int kCanvases = 3;
    constexpr int kRecords = 5000;
    constexpr int kRounds = 4;
    CreateJobQueues(4);
    {
        ScopedCanvasMemoryDevice device;
        const int32_t material = GetCanvasTestMaterialID();
        SharedMeshData* quad = MakeCanvasQuadMesh(1);
        std::vector<std::vector<CanvasInstruction>> records(kCanvases);
        for (int c = 0; c < kCanvases; ++c)
            for (int i = 0; i < kRecords; ++i)
            {
                const float x = static_cast<float>(i % 100) * 12;
                const float y = static_cast<float>(i / 100) * 12;
                // Ten pieces fill a 120-unit column of cells. Some are 15 wide and overlap the
                // next by 3, but the tenth stays at 10 and ends at 118, short of the border.
                records[c].push_back(MakeCanvasTestRecord(quad, material, x, y, x + 10 + (i % 7 == c && i % 10 != 9 ? 5.0f : 0.0f), y + 10));
                records[c].back().index = i;
                // Rows alternate between two textures, so overlapping pieces, which lie in one
                // row, can still share a batch.
                records[c].back().textureID = 1 + (i / 100 + c) % 2;
                // Moves the quad with its record, so vertices put in the wrong place change the
                // bytes.
                records[c].back().matrix.Get(0, 3) = x;
            }
        CanvasBatchSettings settings;
        settings.screenSpace = true;
        // The pieces reach to 1198, and a tenth of that is 119.8, just under the minimum below, so
        // the minimum decides.
        settings.bucketSize = 0.1f;
        // Cells of 120 units whatever the canvas's exact bounds.
        settings.minimumCellSize = 120;
        std::vector<CanvasBatchData> data(kCanvases);
        std::vector<std::vector<uint8_t>> first(kCanvases);
        for (int round = 0; round < kRounds; ++round)
        {
            for (int c = 0; c < kCanvases; ++c)
                BuildCanvasBatches(data[c], records[c].data(), kRecords, 4 * kRecords, 6 * kRecords, settings);
            // Waits for the canvas started last first, so a wait cannot count on the earlier
            // builds having been waited for.
            for (int c = kCanvases - 1; c >= 0; --c)
            {
                WaitCanvasBatches(data[c]);
                ASSERT_NE(nullptr, data[c].geometryBuffers);
                const uint8_t* vertices = CanvasBufferBytes(data[c].geometryBuffers->vertexBuffer);
                const uint8_t* indices = CanvasBufferBytes(data[c].geometryBuffers->indexBuffer);
                std::vector<uint8_t> bytes(vertices, vertices + 24 * 4 * kRecords);
                // Adds 60,000 index bytes to the 480,000 vertex bytes, so one comparison covers
                // both buffers.
                bytes.insert(bytes.end(), indices, indices + 2 * 6 * kRecords);
                if (round == 0)
                    first[c] = bytes;
                else
                    EXPECT_TRUE(first[c] == bytes) << c;
                EXPECT_GT(data[c].usedBatches, 1);
            }
        }
        for (CanvasBatchData& canvas : data)
            ReleaseCanvasBatches(canvas);
        EXPECT_EQ(1 + kCanvases * kRecords, quad->GetRefCount());
        for (std::vector<CanvasInstruction>& list : records)
            ReleaseCanvasTestRecords(list);
        quad->Release();
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}
