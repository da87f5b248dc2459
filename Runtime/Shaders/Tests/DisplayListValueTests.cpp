/*
 * Records a shader call into a threaded display list, replays it with different property sheets
 * and checks the value bytes that reach the back end. Stub stage services offer a program for
 * stage 1 and let the shared s_ListParameters write its values and patches. The client queues
 * commands in its live stream, RunAll executes them through the worker, and a hook on the
 * recording device copies each value block into s_ListSeenValues. The test must therefore set
 * s_ListParameters before recording and keep it valid until the stream is drained.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/PassApplication.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

// Program values recorded into a display list of the threaded client by the
// shaders' value writer, patched at each call from the caller's sheet.
namespace
{
struct ListSheetDeleter
{
    // Ownership ends through Release instead of delete, matching sheets made by
    // ShaderPropertySheet::Create.
    void operator()(ShaderPropertySheet* sheet) const { sheet->Release(); }
};
using ListSheetPtr = std::unique_ptr<ShaderPropertySheet, ListSheetDeleter>;

// Points at a local of the running test, because the stubs are plain functions with no state of
// their own.
GpuProgramParameters* s_ListParameters = nullptr;
// A made-up address: it may be passed on and compared with null, but must not be dereferenced.
GpuProgram* const kListProgram = reinterpret_cast<GpuProgram*>(uintptr_t(0x5000));
std::vector<std::vector<uint8_t>> s_ListSeenValues;

bool ListStageProgram(const GfxShaderStageEntry*, int stage, GpuProgram** outProgram, GpuProgramParameters** outParameters,
                      int32_t* outKind)
{
    *outProgram = stage == 1 ? kListProgram : nullptr;
    *outParameters = stage == 1 ? s_ListParameters : nullptr;
    *outKind = 1;
    return *outProgram != nullptr;
}

void ListStageValues(const GfxShaderStageEntry*, int, const ShaderPropertySheet* properties, dynamic_array<uint8_t>& buffer,
                     uint64_t patchBase, GpuProgramPatchList* patches, bool* notReplayable)
{
    // The patch list and replay flag go straight to the writer, which notes there what each later
    // call has to fill in from its own sheet.
    s_ListParameters->WriteValues(properties, nullptr, buffer, patchBase, patches, notReplayable);
}

void SeeListValues(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    // Index 1 is the stage for which ListStageProgram returns a program; the other stages have
    // none.
    const uint8_t* values = call.Get<const uint8_t* const*>(2)[1];
    // The bytes are copied so that they can be checked after the call has finished.
    s_ListSeenValues.emplace_back(values, values + static_cast<size_t>(s_ListParameters->GetValueBufferSizeEstimate()));
}

Matrix4x4f ListScale(float s)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // Element 15 keeps its 1, so ListScale(2) has the diagonal 2, 2, 2, 1.
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = s;
    return m;
}

// The floats of the first value of the block (after its header word) and the
// matrices of the second.
struct ListSeenArrays
{
    std::vector<float> floats;
    std::vector<Matrix4x4f> matrices;
};

ListSeenArrays ReadListArrays(const std::vector<uint8_t>& values, size_t floatCount, size_t matrixCount)
{
    ListSeenArrays seen;
    seen.floats.resize(floatCount);
    std::memcpy(seen.floats.data(), values.data() + 4, floatCount * 4);
    seen.matrices.resize(matrixCount);
    // With 4 floats, these fill bytes 4 to 19, the second header word bytes 20 to 23, and the
    // matrices start at 24. The counts must match the recorded parameters, as nothing here checks
    // them against the block size.
    std::memcpy(static_cast<void*>(seen.matrices.data()), values.data() + 4 + floatCount * 4 + 4, matrixCount * sizeof(Matrix4x4f));
    return seen;
}

bool SameListMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares bits, not values, so 0 and -0 would count as different.
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}
} // namespace

class DisplayListValueTest : public RuntimeShaderTest
{
protected:
    void SetUp() override
    {
        RuntimeShaderTest::SetUp();
        m_SavedMode = GetThreadingMode();
        SetThreadingMode(2);
        InstallShaderStageDeviceServices();
        // Set after the install, so that these two stubs are the entries in force.
        m_Services->getShaderStageProgram = &ListStageProgram;
        m_Services->writeShaderStageValues = &ListStageValues;
        void* memory =
            AllocateMemory(sizeof(RecordingGfxDevice), alignof(RecordingGfxDevice), kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
        // The back end is built in memory from AllocateMemory and handed to the worker, so the
        // fixture must not delete it itself.
        m_Backend = new (memory) RecordingGfxDevice(kMemGfxDevice);
        m_Backend->SetHook(kGfxOpSetShadersThreadable, &SeeListValues, nullptr);
        m_Client = new GfxDeviceClient(kMemGfxDevice, GfxDeviceClient::kCreationFlagNoWait, 64 * 1024, nullptr);
        m_Worker = m_Client->GetWorker();
        // Worker and client share one back end, so what the worker executes arrives at the hook
        // set above.
        m_Worker->m_Device = m_Backend;
        m_Client->SetRealGfxDevice(m_Backend);
        SetGfxDevice(m_Client);
        // The vector is static and outlives the fixture, so blocks from an earlier test must go.
        s_ListSeenValues.clear();
    }
    void TearDown() override
    {
        // The global device goes back to the base fixture's before the client is deleted, or it
        // would point at a destroyed object.
        SetGfxDevice(&device);
        delete m_Client;
        // The worker destroys the back end.
        delete m_Worker;
        SetThreadingMode(m_SavedMode);
        RuntimeShaderTest::TearDown();
    }

    void RunAll()
    {
        // Does the worker's job on the calling thread: it submits what the client wrote, runs
        // commands one at a time until the read position meets the write position, then publishes
        // the read position. Checks after it need no waiting.
        ThreadedStreamBuffer& live = *m_Client->GetLiveStream();
        live.WriteSubmitData();
        while (live.GetReadPosition() != live.GetWritePosition())
            m_Worker->RunCommand(live);
        GfxDeviceWorker::PublishReadPosition(live);
    }

    // Lives as long as the fixture, so the replaced services stay in force through TearDown.
    Seam<GfxDeviceServices>::ScopedOverride m_Services;
    int m_SavedMode = 0;
    RecordingGfxDevice* m_Backend = nullptr;
    GfxDeviceClient* m_Client = nullptr;
    GfxDeviceWorker* m_Worker = nullptr;
};

// A float array of 4 and a matrix array of 2 that no sheet held at
// recording: each call takes them from its sheet, 0 floats and identity
// matrices for what the sheet lacks, the defaults for a sheet without them.
TEST_F(DisplayListValueTest, ArraysShortOfTheirTailGetZerosAndIdentityMatrices)
{
    GpuProgramParameters parameters;
    parameters.AddVectorParam("_DLFloats", 0, 4, 0, 1, -1, -1, nullptr);
    parameters.AddMatrixParam("_DLMatrices", 16, 2, 0, 4, 4, -1, -1, nullptr);
    parameters.ComputeValueBufferSize();
    s_ListParameters = &parameters;

    ListSheetPtr full(ShaderPropertySheet::Create(kMemShader));
    const float fourFloats[4] = {1, 2, 3, 4};
    const Matrix4x4f twoMatrices[2] = {ListScale(2), ListScale(3)};
    full->SetArray(FastPropertyName("_DLFloats"), kShaderPropFloat, fourFloats, 4);
    full->SetArray(FastPropertyName("_DLMatrices"), kShaderPropMatrix, twoMatrices, 2);
    ListSheetPtr shortOne(ShaderPropertySheet::Create(kMemShader));
    const float twoFloats[2] = {5, 6};
    // Only two of the four declared floats, and below one of the two matrices, so the tail of each
    // array has to be filled in.
    shortOne->SetArray(FastPropertyName("_DLFloats"), kShaderPropFloat, twoFloats, 2);
    const Matrix4x4f oneMatrix[1] = {ListScale(4)};
    shortOne->SetArray(FastPropertyName("_DLMatrices"), kShaderPropMatrix, oneMatrix, 1);
    ListSheetPtr empty(ShaderPropertySheet::Create(kMemShader));

    ASSERT_TRUE(m_Client->BeginRecording());
    // No sheet is applied before this call, so the recorded values have to be patched at replay.
    m_Client->SetShadersMainThread(nullptr, nullptr, nullptr);
    ThreadedDisplayList* list = nullptr;
    // Ending the recording also plays the list once with the full sheet, which gives the first of
    // the three blocks seen below.
    ASSERT_TRUE(m_Client->EndRecording(&list, full.get()));
    ASSERT_NE(list, nullptr);
    // Totals count elements, not parameters: one array of 4 floats and one of 2 matrices.
    EXPECT_EQ(list->GetPatches().totals[kGpuPatchFloats], 4u);
    EXPECT_EQ(list->GetPatches().totals[kGpuPatchMatrices], 2u);
    // Calls are only queued here; their blocks appear once RunAll has executed them.
    list->Call(shortOne.get());
    list->Call(empty.get());
    RunAll();
    ASSERT_EQ(s_ListSeenValues.size(), 3u);

    const ListSeenArrays first = ReadListArrays(s_ListSeenValues[0], 4, 2);
    EXPECT_EQ(first.floats, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_TRUE(SameListMatrix(first.matrices[0], ListScale(2)) && SameListMatrix(first.matrices[1], ListScale(3)));
    const ListSeenArrays second = ReadListArrays(s_ListSeenValues[1], 4, 2);
    // The sheet supplies 5 and 6, and the missing two become 0 instead of keeping the 3 and 4 of
    // the previous call.
    EXPECT_EQ(second.floats, (std::vector<float>{5, 6, 0, 0}));
    EXPECT_TRUE(SameListMatrix(second.matrices[0], ListScale(4)));
    EXPECT_TRUE(SameListMatrix(second.matrices[1], Matrix4x4f::identity));
    const ListSeenArrays third = ReadListArrays(s_ListSeenValues[2], 4, 2);
    // Nothing of the second call's 5 and 6 is left, so each call is patched independently of the
    // one before.
    EXPECT_EQ(third.floats, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_TRUE(SameListMatrix(third.matrices[0], Matrix4x4f::identity) && SameListMatrix(third.matrices[1], Matrix4x4f::identity));
    // Released only after RunAll, when no queued call still needs the list.
    list->Release();
    s_ListParameters = nullptr;
}
