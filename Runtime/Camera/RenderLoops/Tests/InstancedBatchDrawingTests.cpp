/*
 * Checks that per-instance values travel from a batch through an instancing layout into the
 * constant buffer, and that a batch without a layout is refused. The fixture describes an
 * instancing buffer, builds a layout from it and draws two nodes on a recording device. A hook on
 * constant buffer updates copies the uploaded floats, while the setup and draw callbacks count in
 * file-level variables. A further test builds the layout from shader programs through
 * PassInstancingState and follows it until Reset.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/InstancedBatchDrawing.h"
#include "Runtime/Camera/RenderLoops/InstancingState.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/InstancedProperties.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

// An instanced batch of the render loop drawn with its state's layout: the
// batch's per-draw built-in values reach the slots the fill reads.
namespace
{
// A state holding a given layout, as the programs' own state would.
class LayoutState : public InstancingState
{
public:
    // Only borrows the layout, which must outlive the state. A null pointer makes the state report
    // that it has none.
    explicit LayoutState(const InstancingLayout* layout) : m_Layout(layout) {}
    bool HasLayout() const override { return m_Layout != nullptr; }
    const InstancingLayout* GetLayout() const override { return m_Layout; }

private:
    const InstancingLayout* m_Layout;
};

// One inner vector per recorded upload, so a test can check the number of uploads as well as their
// content.
struct Uploads
{
    std::vector<std::vector<float>> data;
};

// Copies the floats at call time, so the checks do not depend on how long the caller's memory
// lives. The size is in bytes: 64 of them give 16 floats. A call without data adds no entry.
void RecordUpload(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const float* data = call.Get<const float*>(1);
    const uint64_t size = call.Get<uint64_t>(2);
    if (data != nullptr)
        static_cast<Uploads*>(user)->data.emplace_back(data, data + size / sizeof(float));
}

// The callbacks are plain functions, so their results are kept in file-level variables that the
// fixture's SetUp resets.
int s_Setups = 0;
std::vector<uint32_t> s_Draws;
bool SetUp(void*, uint32_t, uint32_t)
{
    ++s_Setups;
    // Reports success, which lets the batch go on to its draw.
    return true;
}
void Draw(void*, uint32_t instances)
{
    s_Draws.push_back(instances);
}

class InstancedBatchDrawingTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        RegisterBuiltinInstancedProperties();
        s_Setups = 0;
        s_Draws.clear();
        InstancingModeInfo info;
        info.mode = kInstancingSupported;
        SetInstancingMode(info);
        // The hook gets the address of the uploads member, so recordings stay with this one test.
        device.SetHook(kGfxOpUpdateConstantBuffer, &RecordUpload, &uploads);
    }
    void TearDown() override
    {
        // The instancing mode is global, so the default is put back for tests that run afterwards.
        SetInstancingMode(InstancingModeInfo());
        ShaderRegistriesTest::TearDown();
    }
    // A struct array of 8 elements of one float4 member per name.
    void Build(const std::vector<const char*>& members)
    {
        GpuProgramParameters::ConstantBuffer buffer;
        buffer.nameID = FastPropertyName("VeltoInstancing_Props").index;
        buffer.kind = kGpuConstantBufferInstancing;
        GpuProgramParameters::StructParameter structure;
        structure.nameID = FastPropertyName("_Instances").index;
        // Two names give elements of 32 bytes with members at offsets 0 and 16, and a buffer of 32
        // * 8 = 256 bytes.
        structure.elementSize = static_cast<int32_t>(16 * members.size());
        structure.arraySize = 8;
        for (size_t m = 0; m < members.size(); ++m)
            structure.members.push_back({FastPropertyName(members[m]).index, static_cast<int32_t>(16 * m), 0, 1, 4});
        buffer.size = structure.elementSize * 8;
        buffer.structs.push_back(structure);
        stage.GetConstantBuffers().push_back(buffer);
        // Only the first stage is given. The remaining array entries are null and add nothing to
        // the layout.
        const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {&stage};
        layout.Build(stages, InstancingLayout::kStageCount);
    }
    bool DrawBatch(const InstancingState* state, const std::vector<Vector4f>& values, uint32_t valueCount)
    {
        queue.GetNodes().resize_uninitialized(2);
        for (RenderNode& node : queue.GetNodes())
        {
            // resize_uninitialized leaves the nodes' memory unset, so it is zeroed here before the
            // one field that needs a real value is written.
            std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
            node.worldMatrix = Matrix4x4f::identity;
        }
        // One draw for each of the two nodes. The batch keeps only pointers to this array and to
        // values, which is enough because it is used within this call.
        const RenderNodeBatchDraw draws[2] = {{0, 0}, {1, 0}};
        RenderNodeBatch batch;
        batch.draws = draws;
        batch.drawCount = 2;
        batch.instancing = state;
        batch.instanceValues = values.data();
        // This is a count per draw, not the length of the array: 3 here goes with 6 vectors for
        // the two draws.
        batch.instanceValueCount = valueCount;
        InstancedNodeDrawCallbacks callbacks;
        // The leading colons are needed, since inside the fixture a plain SetUp would name its
        // member function.
        callbacks.setup = &::SetUp;
        callbacks.draw = &Draw;
        return DrawInstancedRenderNodeBatch(device, queue, batch, callbacks);
    }

    GpuProgramParameters stage;
    InstancingLayout layout;
    RenderNodeQueue queue{kMemTempAlloc};
    RecordingGfxDevice device;
    Uploads uploads;
};

TEST_F(InstancedBatchDrawingTest, EachDrawsBuiltInValuesReachItsInstance)
{
    // Probe occlusion and the static lightmap scale-offset: the batcher's
    // values come occlusion first, then both lightmap rows.
    Build({"velto_ProbesOcclusionArray", "velto_LightmapSTArray"});
    ASSERT_EQ(8, layout.GetMaxInstanceCount());
    ASSERT_EQ(4u, layout.GetSlotsPerInstance());
    const LayoutState state(&layout);
    // Draw 0 owns the values 1 to 3 and draw 1 owns 4 to 6. The buffer has no member for the
    // second lightmap row, so 3 and 6 do not appear in the upload.
    const std::vector<Vector4f> values = {Vector4f(1, 1, 1, 1), Vector4f(2, 2, 2, 2), Vector4f(3, 3, 3, 3),
                                          Vector4f(4, 4, 4, 4), Vector4f(5, 5, 5, 5), Vector4f(6, 6, 6, 6)};
    ASSERT_TRUE(DrawBatch(&state, values, 3));
    EXPECT_EQ(1, s_Setups);
    // Both nodes go out in a single draw of two instances, after a single setup.
    EXPECT_EQ((std::vector<uint32_t>{2}), s_Draws);
    ASSERT_EQ(1u, uploads.data.size());
    const std::vector<float>& data = uploads.data[0];
    // Two instances of two float4 members take 2 * 8 = 16 floats. The upload may be longer, but
    // the reads below need at least these.
    ASSERT_GE(data.size(), 16u);
    // Instance 0: occlusion 1, lightmap 2; instance 1: occlusion 4, lightmap 5.
    EXPECT_EQ(1.0f, data[0]);
    // Instance i starts at float 8 * i and member m lies 4 * m further on, so index 4 is instance
    // 0's lightmap row and index 12 that of instance 1.
    EXPECT_EQ(2.0f, data[4]);
    EXPECT_EQ(4.0f, data[8]);
    EXPECT_EQ(5.0f, data[12]);
}

TEST_F(InstancedBatchDrawingTest, ThePassStateBuildsTheLayoutOfTheAppliedPrograms)
{
    // One program serving the vertex and the fragment stage, its instancing
    // buffer holding the world matrix and "_Tint" per instance.
    const dynamic_array<uint8_t> code(kMemTempAlloc);
    Prismal::SubProgram program("Test", 4, code, nullptr, ShaderKeywordSet());
    GpuProgramParameters::ConstantBuffer buffer;
    buffer.nameID = FastPropertyName("VeltoInstancing_Props").index;
    buffer.kind = kGpuConstantBufferInstancing;
    buffer.size = 160;
    GpuProgramParameters::StructParameter structure;
    structure.nameID = FastPropertyName("_Instances").index;
    // 64 bytes of matrix and 16 bytes of "_Tint". Two such elements make the buffer's 160 bytes.
    structure.elementSize = 80;
    structure.arraySize = 2;
    // The last two values are the member's rows and columns: 4 by 4 for the matrix, 1 by 4 for the
    // tint.
    structure.members.push_back({FastPropertyName("velto_ObjectToWorldArray").index, 0, 0, 4, 4});
    structure.members.push_back({FastPropertyName("_Tint").index, 64, 0, 1, 4});
    buffer.structs.push_back(structure);
    program.GetParameters().GetConstantBuffers().push_back(buffer);
    Prismal::SubProgram* programs[kShaderProgramSlotCount] = {};
    programs[kShaderSlotVertex] = &program;
    programs[kShaderSlotFragment] = &program;

    PassInstancingState state;
    EXPECT_FALSE(state.HasLayout());
    EXPECT_EQ(nullptr, state.GetLayout());
    state.Rebuild(programs, nullptr);
    ASSERT_TRUE(state.HasLayout());
    ASSERT_NE(nullptr, state.GetLayout());
    // The limit comes from the struct's array size of 2.
    EXPECT_EQ(2, state.GetLayout()->GetMaxInstanceCount());
    EXPECT_EQ(2u, state.GetLayout()->GetProperties().size()) << "the shared program counts once";
    // Only the world matrix is a built-in. "_Tint" is part of the layout as a property but sets no
    // bit in this mask.
    EXPECT_EQ(1u << kInstancedObjectToWorld, state.GetInstancedBuiltins());

    // Numeric single values ride along; a texture does not.
    ShaderPropertySheet numbers(kMemShader);
    numbers.SetVector(FastPropertyName("_Tint"), Vector4f(1, 0, 0, 1), 0);
    EXPECT_TRUE(state.IsPropertyBlockCompatible(&numbers));
    ShaderPropertySheet texture(kMemShader);
    texture.SetTextureID(FastPropertyName("_MainTex"), 5, 2, 0);
    EXPECT_FALSE(state.IsPropertyBlockCompatible(&texture));

    state.Reset();
    EXPECT_FALSE(state.HasLayout());
    EXPECT_EQ(0u, state.GetInstancedBuiltins());
    // The very block that was accepted before is refused now, because there is no layout left to
    // carry its values.
    EXPECT_FALSE(state.IsPropertyBlockCompatible(&numbers));
}

// Covers the two ways of having no layout: a plain base state and no state at all. Both return
// false before the device sees a single call, so the caller can still draw the batch in another
// way.
TEST_F(InstancedBatchDrawingTest, ABatchWithoutALayoutIsLeftToTheCaller)
{
    Build({"velto_ProbesOcclusionArray"});
    const InstancingState plain;
    EXPECT_FALSE(DrawBatch(&plain, {}, 0));
    EXPECT_FALSE(DrawBatch(nullptr, {}, 0));
    EXPECT_TRUE(s_Draws.empty());
    EXPECT_EQ(0u, device.GetCallCount());
}
} // namespace
