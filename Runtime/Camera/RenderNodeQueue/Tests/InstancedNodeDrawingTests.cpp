/*
 * Runs instanced node draws against a recording device and checks what reached the callbacks and
 * the device. The fixture builds a layout with room for 4 instances, so small batches already
 * split into chunks, and each test adds slots before it draws. Counters show how runs and chunks
 * divide the draws, while hooks look into the arguments of bindings and uploads. Two tests replace
 * part of the set-up, one the instancing mode and layout, the other the nodes.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderNodeQueue/InstancedNodeDrawing.h"
#include "Runtime/Camera/RenderNodeQueue/InstancedPropertyFillFromNodes.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// What the two callbacks saw, and whether the set-up agrees to draw.
struct DrawRecord
{
    int setups = 0;
    std::vector<uint32_t> draws;
    bool allow = true;
};

bool RecordSetup(void* user, uint32_t, uint32_t)
{
    auto& record = *static_cast<DrawRecord*>(user);
    // Counted before answering, so refused set-ups show up in the number too.
    ++record.setups;
    return record.allow;
}

void RecordDraw(void* user, uint32_t instances)
{
    static_cast<DrawRecord*>(user)->draws.push_back(instances);
}

class InstancedNodeDrawingTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        RegisterBuiltinInstancedProperties();
        // Set before the layout is built, since the mode decides how many instances a chunk may
        // hold.
        InstancingModeInfo info;
        info.mode = kInstancingSupported;
        SetInstancingMode(info);
        // One instancing buffer: a struct array of 4 elements holding the
        // world matrix.
        GpuProgramParameters::ConstantBuffer buffer;
        buffer.nameID = FastPropertyName("VeltoInstancing_Props").index;
        // 4 elements of 64 bytes, each one 4 x 4 float matrix.
        buffer.size = 256;
        buffer.kind = kGpuConstantBufferInstancing;
        GpuProgramParameters::StructParameter structure;
        structure.nameID = FastPropertyName("_Instances").index;
        structure.elementSize = 64;
        structure.arraySize = 4;
        structure.members.push_back({FastPropertyName("velto_ObjectToWorldArray").index, 0, 0, 4, 4});
        buffer.structs.push_back(structure);
        stage.GetConstantBuffers().push_back(buffer);
        const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {&stage};
        layout.Build(stages, InstancingLayout::kStageCount);
        // The expected draw lists below all rest on this chunk size, so a different one stops the
        // test here.
        ASSERT_EQ(4, layout.GetMaxInstanceCount());

        nodes.resize(2);
        for (RenderNode& node : nodes)
        {
            // Zeroed nodes have null sheets and sub-mesh lists starting at 0, so the fill finds
            // only what a test puts in.
            std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
            node.worldMatrix = Matrix4x4f::identity;
        }
        // Node 0 keeps geometry 0, so the two nodes count as different meshes.
        nodes[1].geometryID = 7;
        // A bare pointer into the vector: a test that resizes the nodes must set it again.
        batch.nodes = nodes.data();
    }
    void TearDown() override
    {
        // The mode is global, so the default is put back for the tests that follow.
        SetInstancingMode(InstancingModeInfo());
        ShaderRegistriesTest::TearDown();
    }
    void Draw(uint32_t count)
    {
        InstancedNodeDrawCallbacks callbacks;
        callbacks.setup = &RecordSetup;
        callbacks.draw = &RecordDraw;
        callbacks.userData = &record;
        // One handle, to match the layout's one buffer.
        ConstantBufferHandle buffers[1] = {nullptr};
        DrawInstancedNodes(device, layout, batch, count, material, buffers, callbacks);
    }

    GpuProgramParameters stage;
    InstancingLayout layout;
    std::vector<RenderNode> nodes;
    InstancingNodeBatch batch;
    ShaderPropertySheet material{kMemShader};
    RecordingGfxDevice device;
    DrawRecord record;
};

TEST_F(InstancedNodeDrawingTest, IdenticalInstancesAreDrawnInChunksWithOneSetUp)
{
    // Ten instances at 4 per chunk make three chunks, and memory is reserved and handed over once
    // for each. The mesh never changes, so the set-up is not repeated at a chunk's start.
    for (int i = 0; i < 10; ++i)
        batch.slots.push_back(InstancingSlot::ForNode(0, 0));
    Draw(10);
    EXPECT_EQ(1, record.setups);
    EXPECT_EQ((std::vector<uint32_t>{4, 4, 2}), record.draws);
    EXPECT_EQ(3, device.CountCalls(kGfxOpAllocConstantBufferMemory));
    EXPECT_EQ(3, device.CountCalls(kGfxOpUpdateConstantBuffers));
    EXPECT_EQ(3, device.CountCalls(kGfxOpApplyShaderProperties));
    // The world matrices travel per instance: the device gets no world matrix.
    EXPECT_EQ(0, device.CountCalls(kGfxOpSetWorldMatrixAndType));
}

// What SetConstantBuffers was handed: the handle, the binding and the
// instance count of its first buffer.
struct BindingRecord
{
    uint64_t handle;
    uint64_t binding;
    uint32_t instances;
};

void RecordBinding(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const ConstantBufferHandle* buffers = call.Get<const ConstantBufferHandle*>(0);
    const uint64_t* bindings = call.Get<const uint64_t*>(1);
    // Calls that bind no buffer are left out, so the list holds real bindings only.
    if (call.Get<int>(2) < 1 || buffers == nullptr || bindings == nullptr)
        return;
    static_cast<std::vector<BindingRecord>*>(user)->push_back(
        {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(buffers[0])), bindings[0], call.Get<uint32_t>(3)});
}

TEST_F(InstancedNodeDrawingTest, ConstantBufferChunksTakeTheProgramsBindingAndGiveItBack)
{
    // The mode Mesa gets: constant buffers, reserved counts rounded up to 32,
    // bindings rounded up to 2,048 bytes; the program's array is declared
    // with 2 elements, as its default variant has it.
    InstancingModeInfo info;
    info.mode = kInstancingSupported | kInstancingConstantBuffers | kInstancingArrayElementLimit;
    info.maxInstancingBufferSize = 65536;
    SetInstancingMode(info);
    // The declared size of 2 must not limit the chunk: the count asserted below comes from the
    // buffer size, 65,536 / 64 = 1,024.
    stage.GetConstantBuffers()[0].structs[0].arraySize = 2;
    const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {&stage};
    // The fixture's layout was built under the other mode and has to be built again.
    layout.Build(stages, InstancingLayout::kStageCount);
    ASSERT_TRUE(layout.UsesConstantBuffers());
    ASSERT_EQ(1024, layout.GetMaxInstanceCount()) << "(65,536 - 0) / 64";
    std::vector<BindingRecord> bindings;
    device.SetHook(kGfxOpSetConstantBuffers, &RecordBinding, &bindings);
    for (int i = 0; i < 3; ++i)
        batch.slots.push_back(InstancingSlot::ForNode(0, 0));
    // The layout's key for the buffer serves as the handle too, so the test can recognise it in
    // both recorded calls.
    const uint64_t key = layout.GetConstantBuffers()[0];
    InstancedNodeDrawCallbacks callbacks;
    callbacks.setup = &RecordSetup;
    callbacks.draw = &RecordDraw;
    callbacks.userData = &record;
    ConstantBufferHandle buffers[1] = {reinterpret_cast<ConstantBufferHandle>(static_cast<uintptr_t>(key))};
    DrawInstancedNodes(device, layout, batch, 3, material, buffers, callbacks);
    EXPECT_EQ((std::vector<uint32_t>{3}), record.draws);
    // One call binds the chunk's memory before the draw, the other puts the program's binding back
    // after it.
    ASSERT_EQ(2u, bindings.size());
    // 3 instances reserve 32: 31 x 64 + 64 bytes, one 2,048-byte binding,
    // under the buffer's own name.
    EXPECT_EQ(key, bindings[0].handle);
    // The upper 32 bits carry the size of the binding, the lower 32 those of the key.
    EXPECT_EQ((uint64_t{2048} << 32) | (key & 0xFFFFFFFFu), bindings[0].binding);
    EXPECT_EQ(32u, bindings[0].instances);
    // Then the program's own key on both sides, and its own arrays.
    EXPECT_EQ(key, bindings[1].handle);
    EXPECT_EQ(key, bindings[1].binding);
    EXPECT_EQ(0u, bindings[1].instances);
}

TEST_F(InstancedNodeDrawingTest, AnotherMeshStartsARunWithItsOwnSetUp)
{
    // The chunk border falls inside the second run: nodes 0 0 1 1, then 1. That gives draws of 2,
    // 2 and 1, yet only two set-ups, as the fifth instance continues the mesh already set up.
    for (uint32_t node : {0u, 0u, 1u, 1u, 1u})
        batch.slots.push_back(InstancingSlot::ForNode(node, 0));
    Draw(5);
    EXPECT_EQ(2, record.setups);
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 1}), record.draws);
    EXPECT_EQ(2, device.CountCalls(kGfxOpAllocConstantBufferMemory));

    // A set-up that refuses skips its runs, including the chunk's next one.
    record = DrawRecord();
    // Node 1 is refused in the first chunk and not asked about again in the second, hence two
    // set-ups and not three. The fresh record keeps the first draw's counts out.
    record.allow = false;
    Draw(5);
    EXPECT_TRUE(record.draws.empty());
    EXPECT_EQ(2, record.setups);
}
// What the chunks' uploads were handed: whether a scheduled fill's fence came
// with the memory, and the x translation of each instance uploaded.
struct FilledChunks
{
    std::vector<bool> scheduled;
    std::vector<float> translations;
};

void RecordFilledChunk(void* user, RecordingGfxDevice& device, const GfxRecordedCall& call, void*)
{
    JobFence& fence = call.Get<JobFence&>(0);
    // Noted before the upload below waits on the fence; a fence that is not empty shows the fill
    // was scheduled as a job.
    static_cast<FilledChunks*>(user)->scheduled.push_back(!fence.IsEmpty());
    // The device's own upload: it waits for the fill, then reads the memory.
    device.GfxDevice::UpdateConstantBuffers(fence, call.Get<int>(1), call.Get<void* const*>(2), call.Get<const ConstantBufferHandle*>(3),
                                            call.Get<const uint64_t*>(4));
}

void RecordUploadedMatrices(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const float* data = static_cast<const float*>(call.Get<const void*>(1));
    const uint64_t size = call.Get<uint64_t>(2);
    // Steps through whole 64-byte matrices and takes float 12 of each, where the test stores the
    // translation: the second matrix starts at byte 64, so its value is float 16 + 12 = 28.
    for (uint64_t at = 0; data != nullptr && at + 64 <= size; at += 64)
        static_cast<FilledChunks*>(user)->translations.push_back(data[at / 4 + 12]);
}

TEST_F(InstancedNodeDrawingTest, ChunksAreFilledByJobsTheUploadWaitsFor)
{
    CreateJobQueues(2);
    // Ten nodes of one mesh, node i translated by i in x.
    nodes.resize(10);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        std::memset(static_cast<void*>(&nodes[i]), 0, sizeof(RenderNode));
        nodes[i].worldMatrix = Matrix4x4f::identity;
        nodes[i].worldMatrix.m_Data[12] = static_cast<float>(i);
        batch.slots.push_back(InstancingSlot::ForNode(static_cast<uint32_t>(i), 0));
    }
    // The resize may have moved the nodes, so the batch is pointed at them again.
    batch.nodes = nodes.data();
    FilledChunks filled;
    device.SetHook(kGfxOpUpdateConstantBuffers, &RecordFilledChunk, &filled);
    // The base upload that the first hook calls passes through this one for each buffer, after the
    // fill is complete.
    device.SetHook(kGfxOpUpdateConstantBuffer, &RecordUploadedMatrices, &filled);
    Draw(10);
    // Only after the draw has returned, since its fills run on these queues.
    DestroyJobQueues();
    EXPECT_EQ((std::vector<uint32_t>{4, 4, 2}), record.draws);
    EXPECT_EQ((std::vector<bool>{true, true, true}), filled.scheduled) << "each chunk's fill is a job";
    // Ten values in order show that each chunk starts at its own first instance (0, 4, 8) and that
    // the last one uploads 2 matrices, not 4.
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), filled.translations);
}
} // namespace
