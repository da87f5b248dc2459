/*
 * Runs recorded compute and readback commands on a real OpenGL ES 3.1 context and checks the bytes
 * that come back. The fixture creates the GLES device, installs it as both the current and the
 * backend device, and puts the global state back afterwards. Each test writes its commands as raw
 * argument bytes at fixed offsets, adds the buffer to a set of event lists and executes one event.
 * Results are then read from the compute buffer directly or through the readback request list,
 * which has to be updated until the copy is done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/CommandBuffer/Tests/ComputeShaderClassForTests.h"
#include "Runtime/Camera/CommandBuffer/Tests/RenderCommandWriter.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequests.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslComputeResources.h"
#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// A command buffer attached to a camera event runs a compute kernel on
// Mesa's OpenGL ES 3.1 device: its value and buffer commands bind, its
// dispatch command runs, and the buffer reads back what the kernel wrote.
namespace
{
// A group holds 32 invocations, so the two groups the test dispatches cover indices 0 to 63, one
// for each of the buffer's 64 values. For index 3 and Base 1000 the kernel writes 1009.
const char kSquares[] = "#version 310 es\n"
                        "layout(local_size_x = 32) in;\n"
                        "uniform int Base;\n"
                        "layout(std430, binding = 0) buffer Squares { int values[]; };\n"
                        "void main() { int i = int(gl_GlobalInvocationID.x); values[i] = Base + i * i; }\n";

class CommandBufferComputeMesaTest : public GLContextSuite<CommandBufferComputeMesaTest>
{
    // Members rather than locals, so that the overrides stay in force through the test body and
    // the tear-down.
    Seam<GLProgramServices>::ScopedOverride m_GLProgramServicesSeam;
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;

protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        // A stopped suite leaves device null, which is what TearDown checks before it undoes
        // anything.
        if (Stopped())
            return;
        EnsureComputeShaderClassForTests();
        InitializeShaderPropertyNames();
        m_GLProgramServicesSeam->resolveComputeResources = &ResolveGlslComputeResources;
        m_GfxDeviceSetupServicesSeam->selectedRenderingAPI = &ShellAPI4;
        GLESConsoleCapture console;
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetBackendGfxDevice(device);
        // The caps are process-wide, so the old value is kept before the compute bit is added;
        // TearDown writes it back.
        m_SavedShaderCaps = GetGraphicsCaps().shaderCaps;
        GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        // The shader was loaded on this device, so it is deleted while the device is still
        // installed.
        if (shader != nullptr)
            Object::DeleteInstance(shader);
        GetGraphicsCaps().shaderCaps = m_SavedShaderCaps;
        // Both global pointers are cleared before the device is deleted, so that neither is left
        // pointing at freed memory.
        SetBackendGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        DeleteGfxDevice(device);
        gActiveGLApi = nullptr;
    }
    static int ShellAPI4() { return 4; }

    GfxDeviceGLES* device = nullptr;
    ComputeShader* shader = nullptr;
    uint32_t m_SavedShaderCaps = 0;
};

TEST_F(CommandBufferComputeMesaTest, ADispatchCommandAtACameraEventFillsTheBufferItBinds)
{
    ASSERT_TRUE(device->HasCompute());
    // Kept in the fixture's member, so that TearDown deletes it even when an assertion ends the
    // test early.
    shader = CreateObjectFromCode<ComputeShader>();
    shader->SetName("Squares");
    ComputeShaderVariant& variant = shader->GetVariants().emplace_back();
    // Renderer and level are taken from the running context, so the variant matches the device
    // that has to pick it.
    variant.targetRenderer = kGfxRendererOpenGLES3x;
    variant.targetLevel = GetGraphicsCaps().gles.contextLevel;
    ComputeShaderKernel& kernel = variant.kernels.emplace_back();
    kernel.name = FastPropertyName("CSMain").index;
    // sizeof counts the terminating null, so the stored code is a complete C string.
    kernel.code.assign(reinterpret_cast<const uint8_t*>(kSquares), reinterpret_cast<const uint8_t*>(kSquares) + sizeof(kSquares));
    {
        GLESConsoleCapture console;
        shader->AwakeAfterLoad(kAwakeLoadedFromDisk);
        // The captured console text is printed on failure, since that is where the GL code's
        // messages go.
        ASSERT_EQ(shader->GetKernelCount(), 1) << console.text;
    }
    ComputeBuffer squares(64, 4, 0);
    ASSERT_TRUE(squares.GetBufferID().IsValid());
    // The kernel writes values from 1000 to 1000 + 63 * 63 = 4969, so -1 can only mean that an
    // element was not written.
    const std::vector<int32_t> unset(64, -1);
    squares.SetData(*device, unset.data(), unset.size() * 4, 0);

    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemCommandBuffer);
    buffer->name = "Compute";
    RenderCommandWriter writer(*buffer);
    const int32_t base = 1000;
    // The 16 bytes asked for end with the value itself: it starts at offset 12 and is four bytes
    // long.
    uint8_t* a = writer.Begin(kRenderCommandSetComputeValueParam, 16);
    RenderCommandWriter::Put(a, 0, shader->GetInstanceID());
    RenderCommandWriter::Put(a, 4, FastPropertyName("Base").index);
    RenderCommandWriter::Put(a, 8, int32_t(4));
    RenderCommandWriter::Put(a, 12, base);
    // Offset 4 is not written for this command or the dispatch, so it keeps what Begin put there.
    a = writer.Begin(kRenderCommandSetComputeBufferParam);
    RenderCommandWriter::Put(a, 0, shader->GetInstanceID());
    RenderCommandWriter::Put(a, 8, FastPropertyName("Squares").index);
    RenderCommandWriter::Put(a, 12, squares.GetBufferID().m_ID);
    a = writer.Begin(kRenderCommandDispatchCompute);
    RenderCommandWriter::Put(a, 0, shader->GetInstanceID());
    // Groups in x, y and z: 2 * 1 * 1 groups of 32 invocations make the 64 writes.
    RenderCommandWriter::Put(a, 8, int32_t(2));
    RenderCommandWriter::Put(a, 12, int32_t(1));
    RenderCommandWriter::Put(a, 16, int32_t(1));

    // A camera's 25 event lists; the buffer runs at event 4 only.
    CommandBufferEventLists events(25);
    events.Add(4, buffer, ~0u);
    // The event lists keep the buffer alive from here on, so the reference from Create can be
    // given up before the buffer runs.
    buffer->Release();
    ShaderPassContext context(kMemTempAlloc);
    RenderNodeQueue queue(kMemTempAlloc);
    GLESConsoleCapture console;
    // Event 3 has no buffer, so the read that follows must still find the -1 values.
    ExecuteCommandBuffers(events, 3, ~0u, context, queue);
    std::vector<int32_t> values(64, 0);
    device->GetComputeBufferData(squares.GetBuffer(), values.data(), values.size() * 4, 0);
    EXPECT_EQ(values, unset) << "nothing runs at another event";

    ExecuteCommandBuffers(events, 4, ~0u, context, queue);
    device->GetComputeBufferData(squares.GetBuffer(), values.data(), values.size() * 4, 0);
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(values[i], base + i * i) << i << console.text;
    events.ClearAll();
}

// A compute buffer's bytes come back through the engine's request list: the
// request is in flight when it is made and holds the range once an update
// finds the copy done; the readback command of a command buffer makes the
// same request.
TEST_F(CommandBufferComputeMesaTest, AComputeBuffersRangeIsReadBackAtALaterUpdate)
{
    ASSERT_TRUE(device->HasCompute());
    AsyncReadbackRequests::Create();
    AsyncReadbackRequests& requests = *AsyncReadbackRequests::Get();
    ComputeBuffer values(16, 4, 0);
    ASSERT_NE(values.GetGpuBufferID(), 0u);
    std::vector<int32_t> contents(16);
    // Each element differs from the others, so a range read from the wrong offset cannot compare
    // equal: element 2 is 11 and element 7 is 46.
    for (int32_t i = 0; i < 16; ++i)
        contents[static_cast<size_t>(i)] = 7 * i - 3;
    values.SetData(*device, contents.data(), contents.size() * 4, 0);

    // Size first, then offset, both in bytes: 24 bytes from byte 8 are the six elements 2 to 7.
    const AsyncGPUReadbackRequest request = requests.RequestBuffer(&values, 24, 8);
    ASSERT_TRUE(request.IsValid());
    EXPECT_EQ(request.node->GetStatus(), AsyncReadbackRequest::kStatusInFlight);
    // The bound turns a copy that never finishes into a failed assertion instead of an endless
    // loop.
    for (int update = 0; update < 100 && request.node->GetStatus() == AsyncReadbackRequest::kStatusInFlight; ++update)
        requests.Update();
    ASSERT_EQ(request.node->GetStatus(), AsyncReadbackRequest::kStatusDone);
    std::vector<int32_t> arrived(6);
    std::memcpy(arrived.data(), request.node->GetData(), 24);
    EXPECT_EQ(arrived, std::vector<int32_t>(contents.begin() + 2, contents.begin() + 8));

    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemCommandBuffer);
    RenderCommandWriter writer(*buffer);
    uint8_t* a = writer.Begin(kRenderCommandRequestAsyncReadbackBuffer);
    // The stream keeps only the pointer's bytes and not its type, so the conversion to the base
    // class has to happen before they are written. The compute buffer must stay alive until the
    // command has run.
    RenderCommandWriter::Put(a, 0, static_cast<const AsyncReadbackBufferSource*>(&values));
    RenderCommandWriter::Put(a, 8, uint32_t(16));
    RenderCommandWriter::Put(a, 12, uint32_t(0));
    CommandBufferEventLists events(25);
    events.Add(4, buffer, ~0u);
    buffer->Release();
    ShaderPassContext context(kMemTempAlloc);
    RenderNodeQueue queue(kMemTempAlloc);
    const size_t before = requests.CountInFlight();
    ExecuteCommandBuffers(events, 4, ~0u, context, queue);
    // Compared with the count taken just before, so requests made earlier do not matter. No update
    // follows, so this request is still pending when the list is destroyed.
    EXPECT_EQ(requests.CountInFlight(), before + 1);
    events.ClearAll();
    AsyncReadbackRequests::Destroy();
}
} // namespace
