/*
 * Builds InstancingLayout from hand-made constant buffers and checks how many instances fit in a
 * draw, how large a chunk's data and binding are, and which property blocks can be instanced. The
 * layout tests go in a fixed order: UseMode, then AddBuffer, then Build, then the queries, because
 * Build works from the global mode and from the buffers held by the stage. The last test needs no
 * layout and checks how PlanInstancedRuns splits a list of keys into runs.
 */
#include <vector>

#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
int32_t LayoutId(const char* name)
{
    return FastPropertyName(name).index;
}

class InstancingLayoutTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        // Lets Build recognise velto_ObjectToWorldArray as a built-in property and set its bit in
        // the mask.
        RegisterBuiltinInstancedProperties();
    }
    void TearDown() override
    {
        SetInstancingMode(InstancingModeInfo());
        ShaderRegistriesTest::TearDown();
    }
    // The default arguments allow 65536 bytes and set no practical element limit, so a test spells
    // out only the limit it is about.
    static void UseMode(uint32_t mode, uint32_t bufferSize = 65536, uint32_t arrayElements = 0xFFFFFFFFu)
    {
        InstancingModeInfo info;
        info.mode = mode;
        info.maxInstancingBufferSize = bufferSize;
        info.maxInstanceArrayElements = arrayElements;
        SetInstancingMode(info);
    }
    // An instancing buffer holding one struct array of `elements` with the
    // members (name, offset, columns).
    GpuProgramParameters::ConstantBuffer& AddBuffer(const char* name, int32_t elements, int32_t stride,
                                                    std::initializer_list<std::pair<const char*, int32_t>> members)
    {
        GpuProgramParameters::ConstantBuffer buffer;
        buffer.nameID = LayoutId(name);
        // Two strides whatever the element count is, so a result such as 500 can only come from
        // arraySize.
        buffer.size = stride * 2;
        buffer.kind = kGpuConstantBufferInstancing;
        GpuProgramParameters::StructParameter structure;
        structure.nameID = LayoutId("_Instances");
        structure.elementSize = stride;
        structure.arraySize = elements;
        // Each member is a four-component vector of 16 bytes, so the data of an instance ends 16
        // bytes after the offset of its last member.
        for (const auto& [member, offset] : members)
            structure.members.push_back({LayoutId(member), offset, 0, 1, 4});
        buffer.structs.push_back(structure);
        stage.GetConstantBuffers().push_back(buffer);
        // The reference points into a vector that the next AddBuffer may reallocate, so finish
        // with it before adding another buffer.
        return stage.GetConstantBuffers().back();
    }
    void Build()
    {
        const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {&stage};
        layout.Build(stages, InstancingLayout::kStageCount);
    }
    GpuProgramParameters stage;
    InstancingLayout layout;
};

TEST_F(InstancingLayoutTest, InstancesPerDrawFollowTheBufferLimitOrTheDeclaredArrays)
{
    UseMode(kInstancingSupported | kInstancingConstantBuffers);
    AddBuffer("VeltoInstancing_Props", 2, 128, {{"_Color", 0}, {"_Tint", 64}});
    Build();
    EXPECT_TRUE(layout.UsesConstantBuffers());
    // 65536 / 128 is 512, and the layout gives one less. The declared array of 2 plays no part in
    // this mode.
    EXPECT_EQ(511, layout.GetMaxInstanceCount());
    EXPECT_EQ(1u, layout.GetConstantBuffers().size());
    // Index 1 is "_Tint", the member that ends furthest into the element.
    EXPECT_EQ(1, layout.GetLastPropertyOfBuffer()[0]);
    // Nine whole elements, then the tenth only up to the end of "_Tint": 1152 + 80 = 1232 bytes.
    // The padding after the last property is not counted.
    EXPECT_EQ(uint64_t{9 * 128 + 64 + 16}, layout.GetChunkDataSize(0, 10));

    // The stage outlives a Build, so the first buffer would otherwise be laid out again beside the
    // new one.
    stage.GetConstantBuffers().clear();
    UseMode(kInstancingSupported);
    AddBuffer("VeltoInstancing_Props", 500, 128, {{"_Color", 0}});
    Build();
    EXPECT_FALSE(layout.UsesConstantBuffers());
    EXPECT_EQ(500, layout.GetMaxInstanceCount());
}

TEST_F(InstancingLayoutTest, BuffersOfAnotherShapeAreReportedOrSkipped)
{
    UseMode(kInstancingSupported | kInstancingConstantBuffers);
    GpuProgramParameters::ConstantBuffer& plain = AddBuffer("VeltoInstancing_Plain", 2, 64, {{"_A", 0}});
    // One loose value next to the struct array is enough for the whole buffer to be ignored.
    plain.values.push_back({LayoutId("_Loose"), 0, 4, 0, 1, 4, 0});
    GpuProgramParameters::ConstantBuffer& single = AddBuffer("VeltoInstancing_Single", 0, 64, {{"_B", 0}});
    (void)single;
    // Has to exist before Build, which is where the messages are logged.
    LogCapture log;
    Build();
    const std::vector<std::string> expected = {
        "Instancing: CB 'VeltoInstancing_Plain' has non-struct arrays. Ignoring.",
        "Instancing: Ignore non-array property '_Instances' declared in CB 'VeltoInstancing_Single'.",
    };
    EXPECT_EQ(expected, log.Messages());
    EXPECT_EQ(-1, layout.GetMaxInstanceCount()); // nothing instanced
    EXPECT_FALSE(layout.UsesConstantBuffers());  // an array of 0 elements is not the shape
}

TEST_F(InstancingLayoutTest, PropertyBlocksMustMatchTheLayoutKinds)
{
    UseMode(kInstancingSupported);
    AddBuffer("VeltoInstancing_Props", 100, 32, {{"_Color", 0}, {"velto_ObjectToWorldArray", 16}});
    // Declared outside the instancing buffer, so it has one value for the whole draw and cannot
    // differ between instances.
    stage.AddVectorParam("_Plain", 0, 0, 0, 4, -1, -1, nullptr);
    Build();
    EXPECT_EQ(1u << kInstancedObjectToWorld, layout.GetBuiltinMask());

    ShaderPropertySheet block(kMemShader);
    block.SetVector(FastPropertyName("_Color"), Vector4f(1, 1, 1, 1), 0);
    // No program reads this one, so it does not stand in the way of instancing.
    block.SetFloat(FastPropertyName("_Unknown"), 0, 1.0f);
    EXPECT_TRUE(layout.CanInstance(block));

    ShaderPropertySheet asFloat(kMemShader);
    // The right name but the wrong kind: the layout holds "_Color" as a vector.
    asFloat.SetFloat(FastPropertyName("_Color"), 0, 1.0f);
    EXPECT_FALSE(layout.CanInstance(asFloat));
    ShaderPropertySheet plain(kMemShader);
    plain.SetVector(FastPropertyName("_Plain"), Vector4f(), 0);
    EXPECT_FALSE(layout.CanInstance(plain)); // not instanced
    ShaderPropertySheet textured(kMemShader);
    // A texture rules instancing out even though the stage does not declare it, unlike the unknown
    // float above.
    textured.SetTextureID(FastPropertyName("_MainTex"), 3, 2, 0);
    EXPECT_FALSE(layout.CanInstance(textured));
    ShaderPropertySheet array(kMemShader);
    const Vector4f two[2] = {};
    // An array is refused in the same way, whether or not the stage knows its name.
    array.SetArray(FastPropertyName("_Other"), kShaderPropVector, two, 2);
    EXPECT_FALSE(layout.CanInstance(array));
}

TEST_F(InstancingLayoutTest, ChunkBindingsRoundUpUnlessExact)
{
    // 65536 bytes would hold 1024 elements of 64 bytes, so the limit of 128 elements is what
    // decides.
    UseMode(kInstancingSupported | kInstancingConstantBuffers | kInstancingArrayElementLimit, 65536, 128);
    AddBuffer("VeltoInstancing_Props", 2, 64, {{"_Color", 0}});
    Build();
    EXPECT_EQ(128, layout.GetMaxInstanceCount());
    uint32_t reserved = 0;
    // 5 instances are rounded up to 32 reserved ones, and 32 x 64 = 2048 bytes. The reserved count
    // comes back through the last argument, which each call overwrites.
    EXPECT_EQ(uint64_t{2048}, layout.GetChunkBindingSize(0, 5, kInstancingArrayElementLimit, reserved));
    EXPECT_EQ(32u, reserved);
    // The exact size stops after the last instance's property, 256 + 16 = 272 bytes, and reserves
    // just the 5 instances.
    EXPECT_EQ(uint64_t{4 * 64 + 16}, layout.GetChunkBindingSize(0, 5, kInstancingExactBindingSize, reserved));
    EXPECT_EQ(5u, reserved);
    // 126 goes up to the next multiple of 32, which is 128, and 128 x 64 = 8192.
    EXPECT_EQ(uint64_t{8192}, layout.GetChunkBindingSize(0, 126, kInstancingArrayElementLimit, reserved));
    EXPECT_EQ(128u, reserved);
}

TEST_F(InstancingLayoutTest, ARoundedChunkBindingCoversTheReservedElementsWithTheirEndPadding)
{
    // 528 bytes an instance, the one property in the first 16: the program's
    // array of the 32 reserved elements takes 32 x 528 = 16,896 bytes, while
    // the data up to the last instance's property ends at 31 x 528 + 16 =
    // 16,384, itself a multiple of 2,048.
    UseMode(kInstancingSupported | kInstancingConstantBuffers | kInstancingArrayElementLimit, 65536, 128);
    AddBuffer("VeltoInstancing_Props", 2, 528, {{"_Color", 0}});
    Build();
    uint32_t reserved = 0;
    const uint64_t binding = layout.GetChunkBindingSize(0, 5, kInstancingArrayElementLimit, reserved);
    ASSERT_EQ(32u, reserved);
    // This is the rule itself: the binding may not be shorter than the array the program declares.
    // The next check pins the actual number, 9 x 2048.
    EXPECT_GE(binding, uint64_t{32 * 528});
    EXPECT_EQ(uint64_t{18432}, binding) << "rounded up to 2,048 bytes";
    EXPECT_EQ(uint64_t{4 * 528 + 16}, layout.GetChunkBindingSize(0, 5, kInstancingExactBindingSize, reserved)) << "the exact size is the data's";
}

TEST(InstancedRunsTest, IdenticalInstancesSplitIntoChunksWithOneSetUp)
{
    for (const uint32_t count : {1u, 200u, 511u, 1000u})
    {
        const uint32_t limit = 100;
        // Equal keys throughout, so only the limit can cut the list.
        std::vector<uint64_t> keys(count, 7);
        dynamic_array<InstancedRun> runs(kMemTempAlloc);
        PlanInstancedRuns(keys.data(), count, limit, runs);
        // The division rounds up: 1 instance gives 1 run, 200 give 2, 511 give 6 and 1000 give 10.
        ASSERT_EQ((count + limit - 1) / limit, runs.size()) << count;
        uint32_t setups = 0;
        for (const InstancedRun& run : runs)
        {
            // With no key change inside a chunk, each run starts at the beginning of its own
            // chunk.
            EXPECT_EQ(0u, run.chunkOffset);
            setups += run.needsSetup ? 1 : 0;
        }
        EXPECT_EQ(1u, setups);
        EXPECT_TRUE(runs[0].needsSetup);
    }
    // A key change inside a chunk: a new run at its offset, with set-up.
    const uint64_t keys[] = {1, 1, 2, 2, 2};
    dynamic_array<InstancedRun> runs(kMemTempAlloc);
    PlanInstancedRuns(keys, 5, 4, runs);
    ASSERT_EQ(3u, runs.size());
    EXPECT_EQ(2u, runs[1].chunkOffset);
    EXPECT_TRUE(runs[1].needsSetup);
    EXPECT_EQ(0u, runs[2].chunkOffset);
    // A new chunk alone needs no set-up: its key is that of the run before, so the state still
    // holds.
    EXPECT_FALSE(runs[2].needsSetup);
    EXPECT_EQ(1u, runs[2].count);
}
} // namespace
