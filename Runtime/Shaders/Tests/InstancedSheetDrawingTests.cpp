/*
 * Runs instanced draws of one mesh through DrawMeshInstanced on a recording device and checks what
 * reached it: instance counts, uploads, bindings and the applied property sheet. The fixture
 * describes one shader stage by hand; Build then has to run before DrawSheet, since it sets the
 * global instancing mode, lays out the stage and takes the buffer handle that the draw is given.
 * The draw callbacks and the device hooks get the same MeshDrawRecord through their user pointer,
 * and the tests read the results from it. TearDown frees the copied sheets and puts the default
 * mode back.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/InstancedPropertyFillFromSheet.h"
#include "Runtime/Shaders/InstancedSheetDrawing.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

// Instanced draws of one mesh from a sheet of per-instance arrays, and the
// instancing defaults, on the recording device.
namespace
{
struct MeshDrawRecord
{
    int prepares = 0;
    // Returned by Prepare. Setting it to false before a draw makes the draw end with no instances
    // and no upload.
    bool allow = true;
    std::vector<uint32_t> draws;
    // Per upload of a buffer: its size and its first float.
    std::vector<uint64_t> uploadSizes;
    std::vector<float> uploadFirst;
    // What was applied, copied at the call.
    std::vector<ShaderPropertySheet*> applied;
};

bool Prepare(void* user)
{
    auto& record = *static_cast<MeshDrawRecord*>(user);
    ++record.prepares;
    return record.allow;
}

void Draw(void* user, uint32_t instances)
{
    static_cast<MeshDrawRecord*>(user)->draws.push_back(instances);
}

void RecordUpload(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    // Argument 1 is the data and argument 2 its size in bytes.
    auto& record = *static_cast<MeshDrawRecord*>(user);
    const void* data = call.Get<const void*>(1);
    record.uploadSizes.push_back(call.Get<uint64_t>(2));
    // Stays 0 for an upload without data, so uploadSizes and uploadFirst keep one entry per upload
    // and their indexes match.
    float first = 0.0f;
    if (data != nullptr)
        std::memcpy(&first, data, sizeof(first));
    record.uploadFirst.push_back(first);
}

void RecordApplied(void* user, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    auto& record = *static_cast<MeshDrawRecord*>(user);
    // A deep copy is needed because the tests look at the sheet after the draw has returned. The
    // copies are owned by the record until TearDown deletes them; a null sheet adds no entry.
    if (const ShaderPropertySheet* sheet = call.Get<const ShaderPropertySheet*>(0))
        record.applied.push_back(new ShaderPropertySheet(*sheet, kMemShader));
}

class InstancedSheetDrawingTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        RegisterBuiltinInstancedProperties();
        // One instancing buffer: a struct array of 2 elements holding the
        // world matrix and a colour ("_Tint"); "_Scale" is read without
        // instancing.
        GpuProgramParameters::ConstantBuffer buffer;
        buffer.nameID = FastPropertyName("VeltoInstancing_Props").index;
        buffer.size = 160;
        buffer.kind = kGpuConstantBufferInstancing;
        GpuProgramParameters::StructParameter structure;
        structure.nameID = FastPropertyName("_Instances").index;
        // 64 bytes of matrix and 16 bytes of colour make 80, and 2 elements make the buffer's 160
        // bytes. These numbers have to change together.
        structure.elementSize = 80;
        structure.arraySize = 2;
        // The matrix sits at offset 0, so the first float of an upload is element 0 of the matrix
        // of the chunk's first instance. RecordUpload depends on that.
        structure.members.push_back({FastPropertyName("velto_ObjectToWorldArray").index, 0, 0, 4, 4});
        structure.members.push_back({FastPropertyName("_Tint").index, 64, 0, 1, 4});
        buffer.structs.push_back(structure);
        stage.GetConstantBuffers().push_back(buffer);
        // Lies outside the instancing buffer, so its values can reach the programs only through
        // the applied sheet, not through a chunk upload.
        stage.AddVectorParam("_Scale", 0, 2, 0, 1, -1, -1, nullptr);
        device.SetHook(kGfxOpUpdateConstantBuffer, &RecordUpload, &record);
        device.SetHook(kGfxOpApplyShaderProperties, &RecordApplied, &record);
        handle = nullptr;
    }
    void TearDown() override
    {
        for (ShaderPropertySheet* sheet : record.applied)
            delete sheet;
        // The mode is global and Build changes it; without this the next test would start with the
        // limits of the last one.
        SetInstancingMode(InstancingModeInfo());
        ShaderRegistriesTest::TearDown();
    }
    void Build(uint32_t mode, uint32_t arrayLimit)
    {
        InstancingModeInfo info;
        info.mode = mode;
        info.maxInstancingBufferSize = 65536;
        info.maxInstanceArrayElements = arrayLimit;
        // Goes before layout.Build, which is passed only the stages and so has to find the limits
        // in the global mode.
        SetInstancingMode(info);
        const GpuProgramParameters* stages[InstancingLayout::kStageCount] = {&stage};
        layout.Build(stages, InstancingLayout::kStageCount);
        // The layout identifies its buffer by a number, turned here into the handle type. The draw
        // gets a pointer to this one handle, which is enough because the stage declares a single
        // instancing buffer. It is taken again on each Build.
        handle = reinterpret_cast<ConstantBufferHandle>(static_cast<uintptr_t>(layout.GetConstantBuffers()[0]));
    }
    uint32_t DrawSheet(ShaderPropertySheet* sheet)
    {
        InstancedMeshDrawCallbacks callbacks;
        callbacks.prepare = &Prepare;
        callbacks.draw = &Draw;
        callbacks.userData = &record;
        // Only the sheet is supplied, with no instance count beside it, so the number of instances
        // has to come from the sheet's own arrays.
        const InstancingCustomData custom(sheet, nullptr, nullptr, nullptr, 0);
        return DrawMeshInstanced(device, layout, custom, material, &handle, callbacks);
    }
    // Five instances, the world matrix of instance i translated by i in x
    // and its first element i + 10.
    ShaderPropertySheet* MakeInstances()
    {
        // The caller owns the returned sheet and has to call Release on it.
        ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
        Matrix4x4f matrices[5];
        for (int i = 0; i < 5; ++i)
        {
            matrices[i] = Matrix4x4f::identity;
            // Gives instances 0 to 4 the values 10 to 14, so the first float of an upload tells
            // which instance its chunk starts with.
            matrices[i].m_Data[0] = 10.0f + static_cast<float>(i);
        }
        sheet->SetArray(FastPropertyName("velto_ObjectToWorldArray"), kShaderPropMatrix, matrices, 5);
        const float scales[2] = {2.0f, 3.0f};
        sheet->SetArray(FastPropertyName("_Scale"), kShaderPropFloat, scales, 2);
        // Not declared by the stage; it is here to show that such a property is filtered out of
        // the applied sheet.
        sheet->SetFloat(FastPropertyName("_Other"), kShaderPropFlagNone, 7.0f);
        return sheet;
    }

    GpuProgramParameters stage;
    InstancingLayout layout;
    ShaderPropertySheet material{kMemShader};
    RecordingGfxDevice device;
    MeshDrawRecord record;
    ConstantBufferHandle handle;
};

TEST_F(InstancedSheetDrawingTest, TheSheetsMatricesAreDrawnInChunksEachFromElementZero)
{
    // Without constant-buffer instancing the declared 2 elements hold.
    Build(kInstancingSupported, 0xFFFFFFFFu);
    ASSERT_EQ(2, layout.GetMaxInstanceCount());
    ShaderPropertySheet* sheet = MakeInstances();
    EXPECT_EQ(5u, DrawSheet(sheet));
    // Preparation happens once for the whole draw, not once per chunk.
    EXPECT_EQ(1, record.prepares);
    // Five instances at two per draw give 2 + 2 + 1, with chunks starting at instances 0, 2 and 4.
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 1}), record.draws);
    // Each chunk's element 0 is its first instance.
    EXPECT_EQ((std::vector<float>{10.0f, 12.0f, 14.0f}), record.uploadFirst);
    // In this mode the chunk data is only uploaded; no buffer binding is changed.
    EXPECT_EQ(0, device.CountCalls(kGfxOpSetConstantBuffers));
    EXPECT_EQ(1, device.CountCalls(kGfxOpSetInvertedWinding));

    // The programs' uninstanced values as arrays of their kind, the base
    // instance 0; what the programs do not read stays out.
    ASSERT_EQ(1u, record.applied.size());
    const ShaderPropertySheet& applied = *record.applied[0];
    const int32_t scale = applied.FindPropertyIndex(FastPropertyName("_Scale"), kShaderPropFloat);
    ASSERT_GE(scale, 0);
    EXPECT_EQ(2, applied.GetArraySize(scale));
    // Reading the second element shows that the whole array was carried over, not just its first
    // value.
    EXPECT_EQ(3.0f, applied.GetValueAtOffset<float>(applied.GetDataOffset(scale))[1]);
    const int32_t base = applied.FindPropertyIndex(FastPropertyName("velto_BaseInstanceID"), kShaderPropFloat);
    ASSERT_GE(base, 0);
    EXPECT_EQ(0.0f, applied.GetFloat(base));
    // A negative index means the sheet has no such property.
    EXPECT_LT(applied.FindPropertyIndex(FastPropertyName("_Other"), kShaderPropFloat), 0);
    sheet->Release();
}

TEST_F(InstancedSheetDrawingTest, NothingIsDrawnWithoutMatricesOrPreparedBuffers)
{
    Build(kInstancingSupported, 0xFFFFFFFFu);
    ShaderPropertySheet* empty = ShaderPropertySheet::Create(kMemShader);
    // Both an empty sheet and a null one give zero instances, and neither is an error.
    EXPECT_EQ(0u, DrawSheet(empty));
    EXPECT_EQ(0u, DrawSheet(nullptr));
    empty->Release();
    record.allow = false;
    ShaderPropertySheet* sheet = MakeInstances();
    EXPECT_EQ(0u, DrawSheet(sheet));
    EXPECT_TRUE(record.draws.empty());
    // The refusal takes effect before any instance data is uploaded, not just before the draw
    // call.
    EXPECT_TRUE(record.uploadSizes.empty());
    sheet->Release();
}

TEST_F(InstancedSheetDrawingTest, ConstantBufferChunksAreBoundAndTheProgramsBuffersGetTheirDefaults)
{
    Build(kInstancingSupported, 0xFFFFFFFFu);
    EXPECT_FALSE(FillInstancingDefaults(device, layout, material, &handle)) << "no constant buffers";
    EXPECT_TRUE(record.uploadSizes.empty());

    // At 80 bytes an instance, five need 400 bytes, far below the 65536 limit, so the declared 2
    // elements no longer split the draw.
    Build(kInstancingSupported | kInstancingConstantBuffers | kInstancingArrayElementLimit, 0xFFFFFFFFu);
    ASSERT_TRUE(layout.UsesConstantBuffers());
    ShaderPropertySheet* sheet = MakeInstances();
    EXPECT_EQ(5u, DrawSheet(sheet));
    EXPECT_EQ((std::vector<uint32_t>{5}), record.draws);
    // One chunk bound with its reserved count of 32, then the programs' own.
    EXPECT_EQ(2, device.CountCalls(kGfxOpSetConstantBuffers));
    sheet->Release();

    // The defaults go into the programs' own buffer, at its own size, the
    // material's "_Tint" in every element.
    record.uploadSizes.clear();
    material.SetVector(FastPropertyName("_Tint"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f), 0);
    EXPECT_TRUE(FillInstancingDefaults(device, layout, material, &handle));
    // 160 is the 2 declared elements of 80 bytes, whatever the size of the chunk drawn before.
    EXPECT_EQ((std::vector<uint64_t>{160}), record.uploadSizes);
}
// Whether each chunk's upload came with the fence of a scheduled fill; the
// device's own upload runs after (it waits for the fill).
void RecordScheduledFill(void* user, RecordingGfxDevice& device, const GfxRecordedCall& call, void*)
{
    // Has to be read before the base upload below, which waits on this same fence.
    JobFence& fence = call.Get<JobFence&>(0);
    static_cast<std::vector<bool>*>(user)->push_back(!fence.IsEmpty());
    // The qualified name calls the base implementation directly. It makes the single uploads that
    // RecordUpload sees; without it uploadFirst would stay empty.
    device.GfxDevice::UpdateConstantBuffers(fence, call.Get<int>(1), call.Get<void* const*>(2), call.Get<const ConstantBufferHandle*>(3),
                                            call.Get<const uint64_t*>(4));
}

TEST_F(InstancedSheetDrawingTest, ChunksAreFilledByJobsTheUploadWaitsFor)
{
    // The queues have to exist before the draw for its fills to be scheduled as jobs.
    CreateJobQueues(2);
    Build(kInstancingSupported, 0xFFFFFFFFu);
    std::vector<bool> scheduled;
    device.SetHook(kGfxOpUpdateConstantBuffers, &RecordScheduledFill, &scheduled);
    ShaderPropertySheet* sheet = MakeInstances();
    EXPECT_EQ(5u, DrawSheet(sheet));
    DestroyJobQueues();
    EXPECT_EQ((std::vector<uint32_t>{2, 2, 1}), record.draws);
    EXPECT_EQ((std::vector<bool>{true, true, true}), scheduled);
    // The same values as in the draw without job queues, so each upload took its data after its
    // fill had finished.
    EXPECT_EQ((std::vector<float>{10.0f, 12.0f, 14.0f}), record.uploadFirst);
    sheet->Release();
}
} // namespace
