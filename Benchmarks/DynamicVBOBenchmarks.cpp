#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Benchmarks/BenchmarkForwardFrame.h"
#include "Benchmarks/GLESBenchmarkDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/DynamicGeometryVBO.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// On Mesa's software driver, a frame of 1,000 small chunks (two triangles of
// positions each) got, written, released and drawn through the dynamic VBO
// on the OpenGL ES device, against the same bytes written with
// glBufferSubData into one buffer and drawn with glDrawArrays. Both frames
// end with glFinish. The device has no persistent buffers, so its chunks go
// into orphaned storage, which the driver allocates and clears anew each
// time; the append-mode run shows the same frame with appended chunks.
namespace
{
constexpr int kChunkFrameSize = 64;
constexpr int kChunkCount = 1000;
constexpr uint32_t kChunkVertices = 6;
constexpr uint32_t kChunkStride = 3 * sizeof(float);

const char kChunkProgram[] = "#version 300 es\n"
                             "#ifdef VERTEX\n"
                             "in highp vec4 in_POSITION0;\n"
                             "void main() { gl_Position = vec4(in_POSITION0.xy, 0.0, 1.0); }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "precision mediump float;\n"
                             "out vec4 fragColor;\n"
                             "void main() { fragColor = vec4(1.0); }\n"
                             "#endif\n";

struct ChunkScene
{
    GfxDeviceGLES* device = nullptr;
    GpuProgram* program = nullptr;
    GpuProgramParameters parameters;
    dynamic_array<uint8_t> values{kMemTempAlloc};
    RenderSurfaceBase* color = nullptr;
    VertexDeclaration* declaration = nullptr;
    float chunks[kChunkCount][kChunkVertices * 3];

    static ChunkScene& Get()
    {
        static ChunkScene scene;
        return scene;
    }

    void ReleaseSurface()
    {
        if (color != nullptr)
            device->DestroyRenderSurface(color);
        color = nullptr;
    }

    ChunkScene()
    {
        // A small square per chunk, walking over the frame.
        for (int c = 0; c < kChunkCount; ++c)
        {
            const float x = -1.0f + 0.06f * static_cast<float>(c % 32), y = -1.0f + 0.06f * static_cast<float>(c / 32 % 32);
            const float corners[6][2] = {{x, y}, {x + 0.05f, y}, {x + 0.05f, y + 0.05f}, {x, y}, {x + 0.05f, y + 0.05f}, {x, y + 0.05f}};
            for (uint32_t v = 0; v < kChunkVertices; ++v)
            {
                chunks[c][v * 3] = corners[v][0];
                chunks[c][v * 3 + 1] = corners[v][1];
                chunks[c][v * 3 + 2] = 0.0f;
            }
        }
        InitializeShaderPropertyNames();
        device = GetGLESBenchmarkDevice();
        if (device == nullptr)
            return;
        InstallGlslGpuPrograms();
        InstallDynamicGeometry();
        GpuProgramCreationRecord record;
        record.shaderName = "Benchmark";
        program = CreateGlslGpuProgram(3, reinterpret_cast<const uint8_t*>(kChunkProgram), sizeof(kChunkProgram), record);
        if (record.outParameters != nullptr)
        {
            parameters = *record.outParameters;
            delete record.outParameters;
        }
        if (program != nullptr && !program->IsSupported())
            program = nullptr;
        ShaderPropertySheet sheet(kMemShader);
        parameters.WriteValues(&sheet, nullptr, values, 0, nullptr, nullptr);
        color = device->CreateRenderColorSurface(device->CreateTextureID(), kChunkFrameSize, kChunkFrameSize, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        // The scene lives as long as the program; its surface goes while the
        // device still does.
        AtBenchmarkProgramEnd([](void* scene) { static_cast<ChunkScene*>(scene)->ReleaseSurface(); }, this);
        VertexChannelsInfo layout{};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        declaration = device->GetVertexDeclaration(layout);
    }

    bool Ready() const { return program != nullptr && color != nullptr && declaration != nullptr; }

    void BeginFrame()
    {
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = color;
        binding.colorCount = 1;
        device->SetRenderTargets(binding);
        device->SetViewport(RectInt(0, 0, kChunkFrameSize, kChunkFrameSize));
        device->SetBlendState(nullptr);
        device->SetDepthState(device->CreateDepthState(GfxDepthState{0, 8}));
        device->SetRasterState(device->CreateRasterState(GfxRasterState{0, 0, 0.0f, 1, {0, 0, 0}}));
        GpuProgram* programs[6] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
        GpuProgramParameters* blocks[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
        const uint8_t* buffers[6] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};
        device->SetShadersThreadable(programs, blocks, buffers);
    }
};

// Drops this thread's geometry buffers and lets the next reservation choose
// the buffer mode again, with or without persistent buffers.
void RestartChunkGeometry(GfxDevice& device, bool persistentBuffers)
{
    if (ThreadGeometryBuffers* records = GetThreadGeometryBuffers())
        for (ThreadGeometryBufferSlot& slot : records->slots)
            if (slot.buffer != nullptr)
                device.DeleteBuffer(slot.buffer);
    CleanupThreadGeometryBuffers();
    GetGraphicsCaps().gles.hasPersistentBuffers = persistentBuffers;
}

// Argument 0: the device as it is, without persistent buffers (orphan mode);
// 1: as if it had them (append mode).
void BM_DynamicVBOChunks(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    ChunkScene& scene = ChunkScene::Get();
    if (scene.device == nullptr || !scene.Ready())
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    const bool persistentBuffers = GetGraphicsCaps().gles.hasPersistentBuffers;
    RestartChunkGeometry(device, state.range(0) != 0);
    DynamicGeometryVBO vbo(device);
    scene.BeginFrame();
    for (auto _ : state)
    {
        for (int c = 0; c < kChunkCount; ++c)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            if (!GetDynamicVBOChunk(vbo, kChunkStride, kChunkVertices, 0, kPrimitiveTriangles, &vertices, &indices))
            {
                state.SkipWithError("no chunk");
                return;
            }
            std::memcpy(vertices, scene.chunks[c], sizeof(scene.chunks[c]));
            vbo.ReleaseChunk(kChunkVertices, 0);
            vbo.DrawChunk(scene.declaration);
        }
        device.GetApi().glFinish();
    }
    state.counters["append"] = GetGeometryBufferMode() == kGeometryBufferAppend ? 1 : 0;
    RestartChunkGeometry(device, persistentBuffers);
    state.SetItemsProcessed(state.iterations() * kChunkCount);
}
BENCHMARK(BM_DynamicVBOChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DynamicVBOChunksRawBufferSubData(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    ChunkScene& scene = ChunkScene::Get();
    if (scene.device == nullptr || !scene.Ready())
    {
        state.SkipWithError("no GL context");
        return;
    }
    GfxDeviceGLES& device = *scene.device;
    GLApi& api = device.GetApi();
    // The device's framebuffer and program, bound by one chunk drawn through
    // the device; then GL alone.
    scene.BeginFrame();
    DynamicGeometryVBO vbo(device);
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!GetDynamicVBOChunk(vbo, kChunkStride, kChunkVertices, 0, kPrimitiveTriangles, &vertices, &indices))
    {
        state.SkipWithError("no chunk");
        return;
    }
    std::memcpy(vertices, scene.chunks[0], sizeof(scene.chunks[0]));
    vbo.ReleaseChunk(kChunkVertices, 0);
    vbo.DrawChunk(scene.declaration);
    api.glFinish();
    const GLuint framebuffer = device.GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
    const GLuint program = static_cast<GlslGpuProgramGLES*>(scene.program)->GetCurrentGLProgram();
    GLuint buffer = 0;
    api.glGenBuffers(1, &buffer);
    api.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    api.glBufferData(GL_ARRAY_BUFFER, sizeof(scene.chunks[0]), nullptr, GL_DYNAMIC_DRAW);
    api.glUseProgram(program);
    api.glEnableVertexAttribArray(0);
    api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kChunkStride, nullptr);
    for (auto _ : state)
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glViewport(0, 0, kChunkFrameSize, kChunkFrameSize);
        for (int c = 0; c < kChunkCount; ++c)
        {
            api.glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(scene.chunks[c]), scene.chunks[c]);
            api.glDrawArrays(GL_TRIANGLES, 0, kChunkVertices);
        }
        api.glFinish();
    }
    api.glDeleteBuffers(1, &buffer);
    device.InvalidateState();
    state.SetItemsProcessed(state.iterations() * kChunkCount);
}
BENCHMARK(BM_DynamicVBOChunksRawBufferSubData)->Unit(benchmark::kMillisecond);
} // namespace
