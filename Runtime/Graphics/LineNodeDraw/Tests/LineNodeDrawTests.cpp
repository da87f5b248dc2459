/*
 * Checks what the line draw callbacks send to the device, using one that records calls instead of
 * drawing. Hooks on four device operations run while a callback is executing and store what they
 * see: the journal keeps the order of world matrix, sheet and draw calls, while draws and
 * declarations keep the arguments. The tests add nodes with AddLineNode, call the draw functions
 * directly and compare these records. Records pile up within a test, so they are cleared between
 * cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/LineNodeDraw/LineNodeDraw.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Buffer and declaration handles the recording device passes along; never
// dereferenced.
alignas(16) uint8_t s_FakeBuffers[2][16];
alignas(16) uint8_t s_FakeDeclaration[16];

// The two addresses differ, which lets a test tell which node's buffer was used. The index must be
// 0 or 1.
GfxBuffer* FakeBuffer(int index)
{
    return reinterpret_cast<GfxBuffer*>(s_FakeBuffers[index]);
}

// One DrawBuffers call as it was passed, with the "TempAlloc" blocks live
// while it ran.
struct SeenDraw
{
    GfxBuffer* indexBuffer;
    int streamCount;
    VertexStreamSource stream;
    // A copy, because the array passed to the device is on the callback's stack or in its
    // temporary block and is gone once the callback returns.
    std::vector<DrawBuffersRange> ranges;
    VertexDeclaration* declaration;
    int64_t tempBlocks;
};

// Line nodes in a queue on a recording device, with the static line formats
// resolved. The device's world matrix calls, sheet calls and draws go into
// one journal in call order.
class LineNodeDrawTest : public testing::Test
{
protected:
    // The device is installed and the formats resolved before a test draws; with unresolved
    // formats the line code would pass a null declaration. Each hook gets this fixture as its self
    // pointer.
    void SetUp() override
    {
        SetGfxDevice(&device);
        ResolveStaticVertexFormats();
        device.SetHook(kGfxOpDrawBuffers, &OnDraw, this);
        device.SetHook(kGfxOpSetShaderProperties, &OnSheet, this);
        device.SetHook(kGfxOpSetWorldMatrixAndType, &OnWorld, this);
        device.SetHook(kGfxOpGetVertexDeclaration, &OnDeclaration, this);
        for (ShaderPropertySheet*& sheet : sheets)
            sheet = ShaderPropertySheet::Create(kMemShaderProperties);
    }
    void TearDown() override
    {
        // The queue is emptied first, so no node still points to a sheet when the fixture gives up
        // its own references below.
        queue.Clear(false);
        for (ShaderPropertySheet* sheet : sheets)
            sheet->Release();
        GetMeshVertexFormatManager().ForgetDeviceDeclarations();
        ClearStaticVertexFormats();
        SetGfxDevice(nullptr);
    }

    // Appends a node whose type data is the line data (kept by the test),
    // with its one sheet when given.
    uint32_t AddLineNode(const LineRenderData& line, ShaderPropertySheet* sheet = nullptr)
    {
        // Nodes keep the address of their element, so the list must not reallocate. Room for 128
        // is reserved on the first call, later calls change nothing, and the largest test here
        // adds 63.
        lines.reserve(128);
        EXPECT_LT(lines.size(), lines.capacity()) << "the nodes point into the list";
        lines.push_back(line);
        RenderNode& node = queue.GetNodes().emplace_back();
        node = RenderNode{};
        node.typeData = &lines.back();
        node.drawCallback = &LineNodeDraw;
        node.multiDrawCallback = &LineNodeDrawBatch;
        if (sheet != nullptr)
        {
            // The node gets a reference of its own, besides the one the fixture releases in
            // TearDown.
            sheet->AddRef();
            node.propertySheets = sheet;
        }
        // An index stays valid when more nodes are appended, while the reference above may not.
        return static_cast<uint32_t>(queue.GetNodeCount() - 1);
    }

    // Finds the sheet by address. An unknown one becomes "sheet ?", which then shows up as a
    // mismatch in the journal.
    std::string SheetName(const ShaderPropertySheet* sheet) const
    {
        for (int i = 0; i < 3; ++i)
            if (sheets[i] == sheet)
                return "sheet " + std::to_string(i);
        return "sheet ?";
    }

    // The numbers are positions in the DrawBuffers argument list: 0 index buffer, 2 streams, 3
    // stream count, 4 ranges, 5 range count, 6 declaration. The allocation count is read here
    // because the temporary block exists only during the call.
    static void OnDraw(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        LineNodeDrawTest& test = *static_cast<LineNodeDrawTest*>(self);
        SeenDraw draw{call.Get<GfxBuffer*>(0),
                      call.Get<int>(3),
                      {},
                      {},
                      call.Get<VertexDeclaration*>(6),
                      GetMemoryManager().GetAllocationCount(kMemTempAlloc)};
        if (draw.streamCount > 0)
            draw.stream = call.Get<const VertexStreamSource*>(2)[0];
        const DrawBuffersRange* ranges = call.Get<const DrawBuffersRange*>(4);
        draw.ranges.assign(ranges, ranges + call.Get<int>(5));
        test.draws.push_back(draw);
        test.journal.push_back("draw");
    }
    static void OnSheet(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        LineNodeDrawTest& test = *static_cast<LineNodeDrawTest*>(self);
        test.journal.push_back(test.SheetName(call.Get<const ShaderPropertySheet*>(0)));
    }
    static void OnWorld(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        LineNodeDrawTest& test = *static_cast<LineNodeDrawTest*>(self);
        // Compares bytes, which is stricter than comparing floats: a matrix holding -0.0 where the
        // identity has 0.0 is reported as "world other".
        const bool identity = std::memcmp(&call.Get<const Matrix4x4f&>(0), &Matrix4x4f::identity, sizeof(Matrix4x4f)) == 0;
        test.journal.push_back(std::string(identity ? "world identity" : "world other") + " type " + std::to_string(call.Get<int>(1)));
    }
    // result points to the storage for the hooked call's return value, so the pointer itself is
    // copied there and the line code receives the fake declaration. The channel table is recorded
    // for the offset checks.
    static void OnDeclaration(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
    {
        LineNodeDrawTest& test = *static_cast<LineNodeDrawTest*>(self);
        test.declarations.push_back(call.Get<const VertexChannelsInfo&>(0));
        VertexDeclaration* declaration = reinterpret_cast<VertexDeclaration*>(s_FakeDeclaration);
        std::memcpy(result, &declaration, sizeof(declaration));
    }

    // Declared first, so it is constructed before the device and the queue and destroyed after
    // them.
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    RenderNodeQueue queue{kMemRenderer};
    std::vector<LineRenderData> lines;
    ShaderPropertySheet* sheets[3] = {};
    std::vector<SeenDraw> draws;
    std::vector<std::string> journal;
    std::vector<VertexChannelsInfo> declarations;
};

// The byte offset of each channel of a line layout, -1 where it is absent.
std::vector<int> ChannelOffsets(const VertexChannelsInfo& channels)
{
    std::vector<int> offsets;
    // An absent channel has dimension 0. It is listed as -1 because 0 is a real offset, that of
    // the position.
    for (int channel = kVertexChannelPosition; channel <= kVertexChannelTexCoord0; ++channel)
        offsets.push_back(channels.channels[channel].dimension != 0 ? channels.channels[channel].offset : -1);
    return offsets;
}

TEST_F(LineNodeDrawTest, ANodeDrawsOneStripOfItsVerticesUnderTheIdentity)
{
    struct Case
    {
        uint32_t size;
        bool normals;
        uint32_t stride;
        int32_t vertices;
        std::vector<int> offsets; // position, normal, tangent, colour, uv 0
    };
    // The sizes cover a partial and an exact last vertex: 100 = 4 * 24 + 4 gives 5, 96 = 4 * 24
    // gives 4 and 105 = 2 * 52 + 1 gives 3. In the long layout the normal and tangent fill bytes
    // 12 to 39, which moves the colour from 12 to 40 and the texture coordinate from 16 to 44.
    const Case cases[] = {
        {100, false, 24, 5, {0, -1, -1, 12, 16}},
        {96, false, 24, 4, {0, -1, -1, 12, 16}},
        {105, true, 52, 3, {0, 12, 24, 40, 44}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, normals " << c.normals);
        draws.clear();
        journal.clear();
        // First vertex 7 and buffer 1 are not default values, so a field the draw code failed to
        // pass on would be noticed.
        const uint32_t index = AddLineNode({FakeBuffer(1), c.size, c.normals, 7}, sheets[1]);
        LineNodeDraw(queue, index, c.normals ? kLineVertexChannelsWithNormals : kLineVertexChannels, 0);

        EXPECT_EQ(journal, (std::vector<std::string>{"world identity type 0", "sheet 1", "draw"}));
        ASSERT_EQ(draws.size(), 1u);
        const SeenDraw& draw = draws[0];
        EXPECT_EQ(draw.indexBuffer, nullptr);
        ASSERT_EQ(draw.streamCount, 1);
        EXPECT_EQ(draw.stream.buffer, FakeBuffer(1));
        EXPECT_EQ(draw.stream.stride, c.stride);
        ASSERT_EQ(draw.ranges.size(), 1u);
        EXPECT_EQ(draw.ranges[0].topology, 1) << "a triangle strip";
        EXPECT_EQ(draw.ranges[0].indexCount, 0);
        EXPECT_EQ(draw.ranges[0].firstVertex, 7);
        EXPECT_EQ(draw.ranges[0].vertexCount, c.vertices);
        EXPECT_EQ(draw.declaration, reinterpret_cast<VertexDeclaration*>(s_FakeDeclaration));
        // The device keeps each table's declaration: the last one built is
        // this format's.
        ASSERT_FALSE(declarations.empty());
        EXPECT_EQ(ChannelOffsets(declarations.back()), c.offsets) << "the layout of the static format with the stride's size";
    }

    // A node without line data draws nothing.
    draws.clear();
    // A value-initialised node has null type data, which makes LineNodeDraw return before it
    // reaches the device.
    RenderNode& empty = queue.GetNodes().emplace_back();
    empty = RenderNode{};
    LineNodeDraw(queue, static_cast<uint32_t>(queue.GetNodeCount() - 1), kLineVertexChannels, 0);
    EXPECT_TRUE(draws.empty());
}

TEST_F(LineNodeDrawTest, ABatchDrawsEveryEntryInOneCallWithTheFirstNodesBuffer)
{
    const uint32_t a = AddLineNode({FakeBuffer(0), 100, false, 0}, sheets[0]);
    const uint32_t b = AddLineNode({FakeBuffer(1), 48, false, 5}, sheets[1]);
    const uint32_t c = AddLineNode({FakeBuffer(1), 24, false, 9}, sheets[2]);
    // The entries are in a different order from the nodes, so the checks can tell entry order from
    // queue order. Node c comes first and has to supply the buffer.
    const RenderNodeBatchDraw entries[] = {{c, 0}, {a, 0}, {b, 0}};
    RenderNodeBatch batch;
    batch.draws = entries;
    batch.drawCount = 3;
    LineNodeDrawBatch(queue, batch, kLineVertexChannels);

    EXPECT_EQ(journal, (std::vector<std::string>{"world identity type 0", "sheet 2", "sheet 0", "sheet 1", "draw"}));
    ASSERT_EQ(draws.size(), 1u);
    const SeenDraw& draw = draws[0];
    EXPECT_EQ(draw.stream.buffer, FakeBuffer(1)) << "the buffer of the first entry's node";
    EXPECT_EQ(draw.stream.stride, 24u);
    ASSERT_EQ(draw.ranges.size(), 3u);
    // Listed in entry order c, a, b. At stride 24 the sizes 24, 100 and 48 give 1, 5 and 2
    // vertices.
    const int32_t first[] = {9, 0, 5};
    const int32_t counts[] = {1, 5, 2};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(draw.ranges[i].topology, 1) << i;
        EXPECT_EQ(draw.ranges[i].firstVertex, first[i]) << i;
        EXPECT_EQ(draw.ranges[i].vertexCount, counts[i]) << i;
    }

    // An empty batch draws nothing.
    draws.clear();
    // The entry pointer stays set, so the count of 0 alone has to stop the draw.
    batch.drawCount = 0;
    LineNodeDrawBatch(queue, batch, kLineVertexChannels);
    EXPECT_TRUE(draws.empty());
}

TEST_F(LineNodeDrawTest, RangesPastSixtyTwoComeFromATemporaryBlock)
{
    std::vector<RenderNodeBatchDraw> entries;
    // Each node starts at its own vertex, 2 * i, so a lost, repeated or misplaced range shows up
    // in the comparison below. 48 bytes are two vertices.
    for (int32_t i = 0; i < 63; ++i)
        entries.push_back({AddLineNode({FakeBuffer(0), 48, false, 2 * i}), 0});
    RenderNodeBatch batch;
    batch.draws = entries.data();
    // One count on each side of the limit: 62 ranges just fill the stack array, 63 need the
    // temporary block.
    for (uint32_t count : {62u, 63u})
    {
        SCOPED_TRACE(count);
        draws.clear();
        batch.drawCount = count;
        // The baseline lets the checks count only the blocks this draw adds, whatever else is live
        // under the label.
        const int64_t before = GetMemoryManager().GetAllocationCount(kMemTempAlloc);
        LineNodeDrawBatch(queue, batch, kLineVertexChannels);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].tempBlocks - before, count > kLineBatchStackRanges ? 1 : 0);
        EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemTempAlloc), before) << "freed after the draw";
        ASSERT_EQ(draws[0].ranges.size(), count);
        for (uint32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(draws[0].ranges[i].firstVertex, static_cast<int32_t>(2 * i)) << i;
            EXPECT_EQ(draws[0].ranges[i].vertexCount, 2) << i;
        }
    }
}
} // namespace
