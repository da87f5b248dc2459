/*
 * Records one frame as a list of encoder call strings in threading mode 0 and again in mode 2,
 * then compares the two lists. RunFrame creates the device and programs and fills the stage
 * tables, which the StageProgram and StageValues hooks read. At the present, CapturePresent copies
 * the command buffer's log into s_FrameLog, and RunFrame takes it out under the same mutex once
 * the device is deleted. The stage tables are file-level state that points at RunFrame's local
 * parameter objects, so RunFrame clears them before it returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/Programs/GpuProgramMetal.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

// One small frame (a target cleared, a program pair bound, a draw, the
// present) on the Metal device directly and through the device client on
// its render thread: the command buffer the frame ends with holds the same
// encoder calls.
namespace
{
using metal_test::MetalDeviceTest;

const char kSource[] = "vertex float4 vert(uint v [[vertex_id]]) { return 0; }\nfragment half4 frag() { return 1; }\n";

// Guards s_FrameLog, because with a threaded device the present callback may run on another thread
// than the test that reads the log.
std::mutex s_LogMutex;
std::vector<std::string> s_FrameLog;

// The log is copied before the present is passed on, so it is that of the command buffer current
// at the call. With no current command buffer s_FrameLog keeps its earlier content.
void CapturePresent(const VeltoFrameStats& stats)
{
    {
        std::lock_guard<std::mutex> lock(s_LogMutex);
        if (mtl::CommandBuffer* buffer = VeltoCurrentMTLCommandBuffer())
            s_FrameLog = buffer->log();
    }
    metal_test::ShellPresent(stats);
}

GfxDevice* MakeMetalDevice()
{
    return CreateMetalGfxDevice();
}

// Builds the program blob: a 4-byte offset to the source, the entry name, a zero byte, then the
// source without its terminating zero. For "vert" the offset is 4 + 4 + 1 = 9, and bytes 4 to 8
// hold the name with its zero.
std::vector<uint8_t> Blob(const std::string& entry)
{
    std::vector<uint8_t> blob(4);
    const uint32_t sourceOffset = 4 + static_cast<uint32_t>(entry.size()) + 1;
    std::memcpy(blob.data(), &sourceOffset, 4);
    for (char c : entry)
        blob.push_back(static_cast<uint8_t>(c));
    blob.push_back(0);
    blob.insert(blob.end(), kSource, kSource + sizeof(kSource) - 1);
    return blob;
}

// The frame's stages: the programs and parameters of stages 1 and 2.
GpuProgram* s_StagePrograms[6] = {};
GpuProgramParameters* s_StageParameters[6] = {};

// Reports a stage as absent by returning false when its table slot is null. RunFrame fills slots 1
// and 2, so stages 0 and 3 to 5 give false.
bool StageProgram(const GfxShaderStageEntry*, int stage, GpuProgram** program, GpuProgramParameters** parameters, int32_t* kind)
{
    *program = s_StagePrograms[stage];
    *parameters = s_StageParameters[stage];
    *kind = 2;
    return *program != nullptr;
}

void StageValues(const GfxShaderStageEntry*, int stage, const ShaderPropertySheet*, dynamic_array<uint8_t>& buffer, uint64_t patchBase,
                 GpuProgramPatchList* patches, bool* notReplayable)
{
    if (s_StageParameters[stage] != nullptr)
        s_StageParameters[stage]->WriteValues(nullptr, nullptr, buffer, patchBase, patches, notReplayable);
}

class MetalThreadedClientTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        // Factory and mode outlive the fixture, so both are read before anything here changes them
        // and TearDown puts them back.
        m_SavedFactory = GetGpuProgramFactory(kGpuProgramBackendMetal);
        m_SavedMode = GetThreadingMode();
        InstallMetalGpuPrograms();
        (*m_Shell).callbackPresent = &CapturePresent;
        GfxDeviceSetupServices& setup = *m_Setup;
        setup = GfxDeviceSetupServices();
        setup.createGfxDeviceMetal = &MakeMetalDevice;
        setup.constructDeviceClient = &ConstructGfxDeviceClient;
        setup.attachBackendToClient = &AttachBackendToGfxDeviceClient;
        setup.destroyDeviceClient = &DestroyGfxDeviceClient;
        // The device services give programs their factory.
        *m_DeviceServices = GfxDeviceServices();
        // Has to follow the reset above, which would wipe whatever it installs; the two stage
        // hooks come last so that they stay in place.
        InstallGpuProgramDeviceServices();
        m_DeviceServices->getShaderStageProgram = &StageProgram;
        m_DeviceServices->writeShaderStageValues = &StageValues;
    }
    void TearDown() override
    {
        SetThreadingMode(m_SavedMode);
        SetGpuProgramFactory(kGpuProgramBackendMetal, m_SavedFactory);
        MetalDeviceTest::TearDown();
    }

    // The frame on a device made for the threading mode; the calls of the
    // command buffer it presents on.
    std::vector<std::string> RunFrame(int mode)
    {
        SetThreadingMode(mode);
        // Each run gets its own device and queue, so the validation errors checked at the end
        // belong to this frame alone.
        display.device = mtl::Device::Create({}, mtl::CompletionMode::Synchronous);
        display.queue = display.device->newCommandQueue();
        GfxDevice* device = CreateClientOrBackendGfxDevice(kGfxRendererMetal, 0);
        EXPECT_NE(device, nullptr);
        if (device == nullptr)
            return {};
        EXPECT_EQ(device->IsClient(), mode != 0);
        RenderSurfaceBase* target = device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        RenderTargetSetup setup = Targets(target, kLoadActionClear);
        device->SetRenderTargets(setup);
        device->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        const std::vector<uint8_t> vertexBlob = Blob("vert");
        const std::vector<uint8_t> fragmentBlob = Blob("frag");
        GpuProgram* vertex = device->CreateGpuProgram(kGpuProgramTypeMetalVertex, vertexBlob.data(), static_cast<uint32_t>(vertexBlob.size()), nullptr);
        GpuProgram* fragment =
            device->CreateGpuProgram(kGpuProgramTypeMetalFragment, fragmentBlob.data(), static_cast<uint32_t>(fragmentBlob.size()), nullptr);
        GpuProgramParameters vertexParameters, fragmentParameters;
        vertexParameters.ComputeValueBufferSize();
        fragmentParameters.ComputeValueBufferSize();
        s_StagePrograms[1] = vertex;
        s_StagePrograms[2] = fragment;
        s_StageParameters[1] = &vertexParameters;
        s_StageParameters[2] = &fragmentParameters;
        // The client is given no programs here; the stage hooks are there to supply them. The
        // device without a client is driven one level lower, so the test writes the value buffers
        // itself and passes them along with the tables, indexed by stage.
        if (device->IsClient())
        {
            device->SetShadersMainThread(nullptr, nullptr, nullptr);
        }
        else
        {
            dynamic_array<uint8_t> vertexValues(kMemTempAlloc), fragmentValues(kMemTempAlloc);
            StageValues(nullptr, 1, nullptr, vertexValues, 0, nullptr, nullptr);
            StageValues(nullptr, 2, nullptr, fragmentValues, 0, nullptr, nullptr);
            const uint8_t* values[6] = {nullptr, vertexValues.data(), fragmentValues.data(), nullptr, nullptr, nullptr};
            static_cast<GfxThreadableDevice*>(device)->SetShadersThreadable(s_StagePrograms, s_StageParameters, values);
        }
        device->DrawNullGeometry(0, 3, 1);
        device->FinishRendering();
        device->FinishCommands();
        device->DestroyGpuProgram(vertex);
        device->DestroyGpuProgram(fragment);
        device->DestroyRenderSurface(target);
        device->FinishCommands();
        for (int stage = 0; stage < 6; ++stage)
        {
            s_StagePrograms[stage] = nullptr;
            s_StageParameters[stage] = nullptr;
        }
        DeleteGfxDevice(device);
        SetBackendGfxDevice(nullptr);
        std::lock_guard<std::mutex> lock(s_LogMutex);
        std::vector<std::string> log = s_FrameLog;
        // Emptied so that a later run that presents nothing returns an empty list and not the
        // earlier run's calls.
        s_FrameLog.clear();
        EXPECT_EQ(display.device->validationErrors(), std::vector<std::string>{});
        display.presented.clear();
        display.drawable.reset();
        display.queue.reset();
        display.device.reset();
        return log;
    }

    Seam<GfxDeviceSetupServices>::ScopedOverride m_Setup;
    Seam<GfxDeviceServices>::ScopedOverride m_DeviceServices;
    Seam<MetalGpuProgramServices>::ScopedOverride m_ProgramServices;
    GpuProgramFactory m_SavedFactory = nullptr;
    int m_SavedMode = 0;
};

TEST_F(MetalThreadedClientTest, TheRenderThreadRecordsTheSameFrame)
{
    const std::vector<std::string> direct = RunFrame(0);
    // Two empty lists would compare equal, so the direct run must have recorded something before
    // the comparison means anything.
    ASSERT_FALSE(direct.empty());
    bool drew = false;
    // rfind with position 0 can match at the start of the string only, which makes it a prefix
    // test.
    for (const std::string& call : direct)
        drew = drew || call.rfind("drawPrimitives:", 0) == 0;
    EXPECT_TRUE(drew);
    EXPECT_EQ(direct.front().rfind("renderCommandEncoderWithDescriptor: color0=", 0), 0u) << "one pass, cleared by its load action";
    EXPECT_NE(direct.front().find(" load=2 "), std::string::npos) << direct.front();
    const std::vector<std::string> threaded = RunFrame(2);
    EXPECT_EQ(threaded, direct);
}
} // namespace
