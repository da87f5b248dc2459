#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderNodeQueue/InstancedNodeDrawing.h"
#include "Runtime/Camera/RenderNodeQueue/InstancedPropertyFillFromNodes.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
struct DrawRecord
{
    int setups = 0;
    std::vector<uint32_t> draws;
    bool allow = true;
};

bool RecordSetup(void* user, uint32_t, uint32_t)
{
    auto& record = *static_cast<DrawRecord*>(user);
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
        InstancingModeInfo info;
        info.mode = kInstancingSupported;
        SetInstancingMode(info);
        // One instancing buffer: a struct array of 4 elements holding the
        // world matrix.
        GpuProgramParameters::ConstantBuffer buffer;
        buffer.nameID = FastPropertyName("VeltoInstancing_Props").index;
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
        ASSERT_EQ(4, layout.GetMaxInstanceCount());

        nodes.resize(2);
        for (RenderNode& node : nodes)
        {
            std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
            node.worldMatrix = Matrix4x4f::identity;
        }
        nodes[1].geometryID = 7;
        batch.nodes = nodes.data();
    }
    void TearDown() override
    {
        SetInstancingMode(InstancingModeInfo());
        ShaderRegistriesTest::TearDown();
    }
    void Draw(uint32_t count)
    {
        InstancedNodeDrawCallbacks callbacks;
        callbacks.setup = &RecordSetup;
        callbacks.draw = &RecordDraw;
        callbacks.userData = &record;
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

TEST_F(InstancedNodeDrawingTest, AnotherMeshStartsARunWithItsOwnSetUp)
{
    for (uint32_t node : {0u, 0u, 1u, 1u, 1u})
        batch.slots.push_back(InstancingSlot::ForNode(node, 0));
    Draw(5);
    EXPECT_EQ(2, record.setups);
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 1}), record.draws);
    EXPECT_EQ(2, device.CountCalls(kGfxOpAllocConstantBufferMemory));

    // A set-up that refuses skips its runs, including the chunk's next one.
    record = DrawRecord();
    record.allow = false;
    Draw(5);
    EXPECT_TRUE(record.draws.empty());
    EXPECT_EQ(2, record.setups);
}
} // namespace
