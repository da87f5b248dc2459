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
// end with glFinish. The device has no persistent buffers, so its chunks
// follow one another in a stream buffer whose storage is orphaned once a lap;
// the append-mode run shows the same frame with appended chunks. Each side
// counts one frame's draws and bytes first and stops with an error unless
// they are the chunks'.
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
        color = device->CreateRenderColorSurface(device->CreateTextureID(), kChunkFrameSize, kChunkFrameSize, 1, 1, kTexDim2D,
                                                 kFormatRGBA8_UNorm, 0);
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

// The work a frame hands the driver, counted on the GL entry points of one
// frame before the timed ones: the draws and the bytes written into buffers
// (sub-data, flushed mapped ranges, storage given with data). Both sides must
// hand over the same, chunk for chunk.
struct GLFrameWork
{
    int64_t draws = 0;
    int64_t bytes = 0;
    bool operator==(const GLFrameWork& other) const { return draws == other.draws && bytes == other.bytes; }
};

class CountedGLFrame
{
public:
    explicit CountedGLFrame(GLApi& api)
        : m_Api(api), m_Saved(Slots{api.glDrawArrays, api.glDrawElements, api.glDrawElementsBaseVertex, api.glBufferSubData,
                                    api.glBufferData, api.glFlushMappedBufferRange})
    {
        s_Work = GLFrameWork{};
        s_Original = m_Saved;
        api.glDrawArrays = [](GLenum mode, GLint first, GLsizei count)
        {
            ++s_Work.draws;
            s_Original.drawArrays(mode, first, count);
        };
        api.glDrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices)
        {
            ++s_Work.draws;
            s_Original.drawElements(mode, count, type, indices);
        };
        if (api.glDrawElementsBaseVertex != nullptr)
            api.glDrawElementsBaseVertex = [](GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex)
            {
                ++s_Work.draws;
                s_Original.drawElementsBaseVertex(mode, count, type, indices, baseVertex);
            };
        api.glBufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
        {
            s_Work.bytes += size;
            s_Original.bufferSubData(target, offset, size, data);
        };
        api.glBufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage)
        {
            if (data != nullptr)
                s_Work.bytes += size;
            s_Original.bufferData(target, size, data, usage);
        };
        if (api.glFlushMappedBufferRange != nullptr)
            api.glFlushMappedBufferRange = [](GLenum target, GLintptr offset, GLsizeiptr length)
            {
                s_Work.bytes += length;
                s_Original.flushMappedBufferRange(target, offset, length);
            };
    }
    ~CountedGLFrame()
    {
        m_Api.glDrawArrays = m_Saved.drawArrays;
        m_Api.glDrawElements = m_Saved.drawElements;
        m_Api.glDrawElementsBaseVertex = m_Saved.drawElementsBaseVertex;
        m_Api.glBufferSubData = m_Saved.bufferSubData;
        m_Api.glBufferData = m_Saved.bufferData;
        m_Api.glFlushMappedBufferRange = m_Saved.flushMappedBufferRange;
    }
    CountedGLFrame(const CountedGLFrame&) = delete;
    CountedGLFrame& operator=(const CountedGLFrame&) = delete;

    static GLFrameWork Work() { return s_Work; }

private:
    struct Slots
    {
        decltype(GLApi::glDrawArrays) drawArrays;
        decltype(GLApi::glDrawElements) drawElements;
        decltype(GLApi::glDrawElementsBaseVertex) drawElementsBaseVertex;
        decltype(GLApi::glBufferSubData) bufferSubData;
        decltype(GLApi::glBufferData) bufferData;
        decltype(GLApi::glFlushMappedBufferRange) flushMappedBufferRange;
    };
    static inline GLFrameWork s_Work;
    static inline Slots s_Original;
    GLApi& m_Api;
    Slots m_Saved;
};

// What either frame must hand the driver: a draw and a chunk's bytes per chunk.
constexpr GLFrameWork kChunkFrameWork{kChunkCount, static_cast<int64_t>(kChunkCount) * kChunkVertices* kChunkStride};

std::string DescribeFrameWork(const char* side, const GLFrameWork& work)
{
    return std::string(side) + " frame drew " + std::to_string(work.draws) + " times and wrote " + std::to_string(work.bytes) +
           " bytes; the chunks are " + std::to_string(kChunkFrameWork.draws) + " draws of " + std::to_string(kChunkFrameWork.bytes) +
           " bytes";
}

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
    const auto frame = [&]
    {
        for (int c = 0; c < kChunkCount; ++c)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            if (!GetDynamicVBOChunk(vbo, kChunkStride, kChunkVertices, 0, kPrimitiveTriangles, &vertices, &indices))
                return false;
            std::memcpy(vertices, scene.chunks[c], sizeof(scene.chunks[c]));
            vbo.ReleaseChunk(kChunkVertices, 0);
            vbo.DrawChunk(scene.declaration);
        }
        device.GetApi().glFinish();
        return true;
    };
    // The first frame makes the buffers; the second is counted.
    bool framed = frame();
    {
        const CountedGLFrame counted(device.GetApi());
        framed = framed && frame();
    }
    if (!framed || !(CountedGLFrame::Work() == kChunkFrameWork))
    {
        RestartChunkGeometry(device, persistentBuffers);
        state.SkipWithError(framed ? DescribeFrameWork("the engine's", CountedGLFrame::Work()).c_str() : "no chunk");
        return;
    }
    for (auto _ : state)
    {
        if (!frame())
        {
            RestartChunkGeometry(device, persistentBuffers);
            state.SkipWithError("no chunk");
            return;
        }
    }
    state.counters["append"] = GetGeometryBufferMode() == kGeometryBufferAppend ? 1 : 0;
    RestartChunkGeometry(device, persistentBuffers);
    state.SetItemsProcessed(state.iterations() * kChunkCount);
}
BENCHMARK(BM_DynamicVBOChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Draws the scene's first chunk through the device, so that the device binds
// its framebuffer and program, and gives their GL names to a baseline that
// goes on with GL alone. False, the benchmark skipped, when the device gives
// no chunk.
bool BindThroughOneDeviceChunk(benchmark::State& state, ChunkScene& scene, DynamicGeometryVBO& vbo, GLuint& framebuffer, GLuint& program)
{
    GfxDeviceGLES& device = *scene.device;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!GetDynamicVBOChunk(vbo, kChunkStride, kChunkVertices, 0, kPrimitiveTriangles, &vertices, &indices))
    {
        state.SkipWithError("no chunk");
        return false;
    }
    std::memcpy(vertices, scene.chunks[0], sizeof(scene.chunks[0]));
    vbo.ReleaseChunk(kChunkVertices, 0);
    vbo.DrawChunk(scene.declaration);
    device.GetApi().glFinish();
    framebuffer = device.GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
    program = static_cast<GlslGpuProgramGLES*>(scene.program)->GetCurrentGLProgram();
    return true;
}

// A vertex buffer of `size` bytes bound for the chunks' positions, with the
// device's program in use: what a baseline's GL-only frames draw from.
GLuint MakeRawChunkBuffer(GLApi& api, GLsizeiptr size, GLenum usage, GLuint program)
{
    GLuint buffer = 0;
    api.glGenBuffers(1, &buffer);
    api.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    api.glBufferData(GL_ARRAY_BUFFER, size, nullptr, usage);
    api.glUseProgram(program);
    api.glEnableVertexAttribArray(0);
    api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kChunkStride, nullptr);
    return buffer;
}

// One baseline frame with its GL work counted; the timed frames only when
// that work is a chunk frame's and `ready()` holds; then the buffer deleted
// and the device told its state is gone. The benchmark errors out when the
// counted work differs (named after `side`) or `ready()` no longer holds
// (`notReady`).
template <class Frame, class Ready>
void TimeRawChunkFrames(benchmark::State& state, GfxDeviceGLES& device, GLuint buffer, const char* side, Frame& frame, const Ready& ready,
                        const char* notReady)
{
    GLApi& api = device.GetApi();
    {
        const CountedGLFrame counted(api);
        frame();
    }
    const bool countedAsChunks = ready() && CountedGLFrame::Work() == kChunkFrameWork;
    if (countedAsChunks)
        for (auto _ : state)
            frame();
    api.glDeleteBuffers(1, &buffer);
    device.InvalidateState();
    if (!countedAsChunks || !ready())
    {
        state.SkipWithError(ready() ? DescribeFrameWork(side, CountedGLFrame::Work()).c_str() : notReady);
        return;
    }
    state.SetItemsProcessed(state.iterations() * kChunkCount);
}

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
    GLuint framebuffer = 0;
    GLuint program = 0;
    if (!BindThroughOneDeviceChunk(state, scene, vbo, framebuffer, program))
        return;
    const GLuint buffer = MakeRawChunkBuffer(api, sizeof(scene.chunks[0]), GL_DYNAMIC_DRAW, program);
    const auto frame = [&]
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glViewport(0, 0, kChunkFrameSize, kChunkFrameSize);
        for (int c = 0; c < kChunkCount; ++c)
        {
            api.glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(scene.chunks[c]), scene.chunks[c]);
            api.glDrawArrays(GL_TRIANGLES, 0, kChunkVertices);
        }
        api.glFinish();
    };
    TimeRawChunkFrames(state, device, buffer, "the raw", frame, [] { return true; }, "");
}
BENCHMARK(BM_DynamicVBOChunksRawBufferSubData)->Unit(benchmark::kMillisecond);

// The GL calls the engine's frame hands the driver, made by hand: each chunk
// maps its range of a 1 MB buffer at increasing offsets, is copied in,
// flushed, unmapped and drawn from its first vertex; the buffer starts over
// at 0 when the next chunk no longer fits. Argument 0 as in orphan mode (a
// stream buffer whose storage is re-specified at each start from 0, ranges
// mapped unsynchronised); 1 as in append mode (a dynamic buffer, ranges
// mapped unsynchronised and invalidated, never re-specified). The engine's
// frame divided by this one is what the engine's own code adds to the same
// driver work.
void BM_DynamicVBOChunksRawMappedRing(benchmark::State& state)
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
    if (api.glMapBufferRange == nullptr || api.glFlushMappedBufferRange == nullptr || api.glUnmapBuffer == nullptr)
    {
        state.SkipWithError("no mapped buffer ranges");
        return;
    }
    // The device's framebuffer and program, bound by one chunk drawn through
    // the device; then GL alone.
    scene.BeginFrame();
    DynamicGeometryVBO vbo(device);
    GLuint framebuffer = 0;
    GLuint program = 0;
    if (!BindThroughOneDeviceChunk(state, scene, vbo, framebuffer, program))
        return;
    const bool orphanMode = state.range(0) == 0;
    const GLenum usage = orphanMode ? GL_STREAM_DRAW : GL_DYNAMIC_DRAW;
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                              (orphanMode ? 0 : GL_MAP_INVALIDATE_RANGE_BIT);
    constexpr GLsizeiptr kRingSize = 1024 * 1024;
    constexpr GLsizeiptr kChunkBytes = sizeof(scene.chunks[0]);
    const GLuint buffer = MakeRawChunkBuffer(api, kRingSize, usage, program);
    GLintptr offset = 0;
    bool mapped = true;
    const auto frame = [&]
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glViewport(0, 0, kChunkFrameSize, kChunkFrameSize);
        for (int c = 0; c < kChunkCount && mapped; ++c)
        {
            if (kRingSize - offset < kChunkBytes)
                offset = 0;
            if (offset == 0 && orphanMode)
                api.glBufferData(GL_ARRAY_BUFFER, kRingSize, nullptr, usage);
            void* target = api.glMapBufferRange(GL_ARRAY_BUFFER, offset, kChunkBytes, access);
            mapped = target != nullptr;
            if (!mapped)
                break;
            std::memcpy(target, scene.chunks[c], kChunkBytes);
            api.glFlushMappedBufferRange(GL_ARRAY_BUFFER, 0, kChunkBytes);
            api.glUnmapBuffer(GL_ARRAY_BUFFER);
            api.glDrawArrays(GL_TRIANGLES, static_cast<GLint>(offset / kChunkStride), kChunkVertices);
            offset += kChunkBytes;
        }
        api.glFinish();
    };
    TimeRawChunkFrames(state, device, buffer, "the mapped ring's", frame, [&] { return mapped; }, "no mapped range");
}
BENCHMARK(BM_DynamicVBOChunksRawMappedRing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
