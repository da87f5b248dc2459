/*
 * Times two ways of drawing one grid of small spheres and reports each as a rate of spheres per
 * second. A scene built on first use holds the device, the program, a colour surface, the sphere's
 * device buffers and a CPU copy of the same sphere. Both benchmarks start a frame with BeginFrame;
 * the batched one then feeds the CPU copy through the DynamicBatchMesh list, while the other draws
 * the device buffers and takes just the world matrices from that list.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkForwardFrame.h"
#include "Benchmarks/BenchmarkSphere.h"
#include "Benchmarks/GLESBenchmarkDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshDynamicBatchJobs.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// On Mesa's software driver, 500 small spheres (49 vertices, 216 indices
// each) of one unlit program: drawn as dynamic batches whose vertices
// geometry jobs transform (four draws of fewer than 32,000 indices), against
// the same 500 spheres drawn one by one from the device's own buffers with
// their world matrices. Both frames end with glFinish.
namespace
{
constexpr int kBatchBenchMeshes = 500;
constexpr int kBatchBenchSegments = 6;
constexpr int kBatchBenchFrameSize = 256;

// Both stages share one text, split by VERTEX and FRAGMENT. The normals in the vertex data are not
// read, and each fragment gets the same constant colour.
const char kBatchBenchProgram[] = "#version 300 es\n"
                                  "#ifdef VERTEX\n"
                                  "uniform highp mat4 velto_ObjectToWorld;\n"
                                  "uniform highp mat4 velto_MatrixVP;\n"
                                  "in highp vec4 in_POSITION0;\n"
                                  "void main() { gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0)); }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "precision mediump float;\n"
                                  "out vec4 fragColor;\n"
                                  "void main() { fragColor = vec4(0.9, 0.6, 0.3, 1.0); }\n"
                                  "#endif\n";

// The constructor fills the members in order and returns early when the device or program is
// missing, so the pointers it did not reach stay null for Ready() to see. The entries of meshes
// point into mesh, whose submesh list must not grow while they are in use.
struct BatchBenchScene
{
    GfxDeviceGLES* device = nullptr;
    GpuProgram* program = nullptr;
    GpuProgramParameters parameters;
    dynamic_array<uint8_t> values{kMemTempAlloc};
    RenderSurfaceBase* color = nullptr;
    BenchmarkSphereBuffers sphere;
    SharedMeshData* mesh = nullptr;
    std::vector<DynamicBatchMesh> meshes;

    // The function-local static is built on the first call, after the caller has opened its
    // BenchmarkFrameDeviceScope. Compiling and uploading therefore happen once, ahead of the timed
    // loops.
    static BatchBenchScene& Get()
    {
        static BatchBenchScene scene;
        return scene;
    }

    // Clearing the pointer makes a second call do nothing and turns Ready() false.
    void ReleaseSurface()
    {
        if (color != nullptr)
            device->DestroyRenderSurface(color);
        color = nullptr;
    }

    BatchBenchScene()
    {
        InitializeShaderPropertyNames();
        device = GetGLESBenchmarkDevice();
        if (device == nullptr)
            return;
        // The hook is in place just while the program is created; it is removed before the support
        // check, so the early return below leaves no hook behind.
        SetConsoleHook([](void*, const char*, va_list) { return true; }, nullptr);
        InstallGlslGpuPrograms();
        GpuProgramCreationRecord record;
        record.shaderName = "Benchmark";
        program = CreateGlslGpuProgram(3, reinterpret_cast<const uint8_t*>(kBatchBenchProgram), sizeof(kBatchBenchProgram), record);
        // The record hands over a heap-allocated parameter block: it is copied into the scene and
        // deleted here.
        if (record.outParameters != nullptr)
        {
            parameters = *record.outParameters;
            delete record.outParameters;
        }
        SetConsoleHook(nullptr, nullptr);
        if (program == nullptr || !program->IsSupported())
        {
            program = nullptr;
            return;
        }
        parameters.WriteValues(nullptr, nullptr, values, 0, nullptr, nullptr);
        color = device->CreateRenderColorSurface(device->CreateTextureID(), kBatchBenchFrameSize, kBatchBenchFrameSize, 1, 1, kTexDim2D,
                                                 kFormatRGBA8_UNorm, 0);
        // The scene lives as long as the program; its surface goes while the
        // device still does.
        AtBenchmarkProgramEnd([](void* scene) { static_cast<BatchBenchScene*>(scene)->ReleaseSurface(); }, this);
        sphere = UploadBenchmarkSphere(*device, kBatchBenchSegments);

        // The same sphere on the CPU for the batch transform: positions and
        // normals in stream 0, as the device's buffer holds them.
        std::vector<BenchmarkSphereVertex> vertices;
        std::vector<uint16_t> indices;
        BuildBenchmarkSphere(kBatchBenchSegments, vertices, indices);
        mesh = SharedMeshData::Create(kMemVertexData);
        VertexChannelOrder order{};
        for (int i = 0; i < kVertexChannelCount; ++i)
            order.entries[i] = static_cast<uint8_t>(i);
        const uint32_t channels = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal);
        // The memcpy below needs this layout to match BenchmarkSphereVertex byte for byte, so the
        // mask names position and normal and nothing else.
        mesh->m_VertexData.Resize(static_cast<uint32_t>(vertices.size()), channels, 0, order, GetDefaultVertexChannelFormats());
        std::memcpy(mesh->m_VertexData.GetData(), vertices.data(), vertices.size() * sizeof(BenchmarkSphereVertex));
        mesh->m_IndexBuffer.resize_uninitialized(indices.size() * 2);
        std::memcpy(mesh->m_IndexBuffer.data(), indices.data(), indices.size() * 2);
        SubMesh& subMesh = mesh->m_SubMeshes.emplace_back();
        subMesh.indexCount = static_cast<uint32_t>(indices.size());
        subMesh.vertexCount = static_cast<uint32_t>(vertices.size());
        meshes.resize(kBatchBenchMeshes);
        // Places 25 columns by 20 rows straight in clip space, as BeginFrame sets identity view
        // and projection. The last sphere, i = 499, is in column 24 and row 19, so its centre lies
        // at x = -0.95 + 0.076 * 24 = 0.874 and y = -0.95 + 0.095 * 19 = 0.855.
        for (int i = 0; i < kBatchBenchMeshes; ++i)
        {
            Matrix4x4f world = Matrix4x4f::identity;
            world.Get(0, 0) = world.Get(1, 1) = world.Get(2, 2) = 0.035f;
            world.Get(0, 3) = -0.95f + 0.076f * static_cast<float>(i % 25);
            world.Get(1, 3) = -0.95f + 0.095f * static_cast<float>(i / 25);
            meshes[i] = DynamicBatchMesh{mesh, &mesh->m_SubMeshes[0], world, channels};
        }
    }

    bool Ready() const { return program != nullptr && color != nullptr && sphere.declaration != nullptr; }

    void BeginFrame()
    {
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = color;
        binding.colorCount = 1;
        device->SetRenderTargets(binding);
        device->SetViewport(RectInt(0, 0, kBatchBenchFrameSize, kBatchBenchFrameSize));
        device->Clear(1, ColorRGBAf(0.1f, 0.1f, 0.15f, 1.0f), 1.0f, 0);
        device->SetProjectionMatrix(Matrix4x4f::identity);
        device->SetViewMatrix(Matrix4x4f::identity);
        // The program, its parameters and its value bytes must sit at the same index of the three
        // arrays, here 1.
        GpuProgram* programs[6] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
        GpuProgramParameters* blocks[6] = {nullptr, &parameters, nullptr, nullptr, nullptr, nullptr};
        const uint8_t* buffers[6] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};
        device->SetShadersThreadable(programs, blocks, buffers);
    }
};

void BM_MeshDynamicBatch_500SmallMeshesOnJobs(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    BatchBenchScene& scene = BatchBenchScene::Get();
    if (scene.device == nullptr || !scene.Ready())
    {
        state.SkipWithError("no GL context");
        return;
    }
    // A buffer manager that already exists is used and left alone; one created here is destroyed
    // after the loop.
    const bool ownBuffers = GetRenderBufferManager() == nullptr;
    if (ownBuffers)
        CreateRenderBufferManager();
    GfxDeviceServices& services = GetGfxDeviceServices();
    // The installed transform replaces a service shared through GfxDeviceServices, so the previous
    // one is kept and put back after the loop.
    const auto savedTransform = services.transformBatchVertexData;
    InstallTransformBatchVertexData();
    const uint32_t budget = GetDynamicBatchBlockIndexBudget(GetJobWorkerThreadCount());
    int64_t drawn = 0;
    for (auto _ : state)
    {
        scene.BeginFrame();
        // All entries share one channel mask, so the first speaks for the whole list. The returned
        // count is summed for the check after the loop.
        drawn += ScheduleAndDrawDynamicBatch(*scene.device, scene.meshes.data(), kBatchBenchMeshes, scene.meshes[0].meshChannels,
                                             sizeof(BenchmarkSphereVertex), scene.sphere.declaration, 0, budget);
        // Waiting here charges the frame's drawing to this iteration, and the temporary geometry
        // buffers are released once the driver is done with them.
        scene.device->GetApi().glFinish();
        ReleaseTempGeometryBuffers();
    }
    services.transformBatchVertexData = savedTransform;
    if (ownBuffers)
        DestroyRenderBufferManager();
    // After 10 iterations the sum must be 5,000; any other value means the rate would not describe
    // the same work as the baseline.
    if (drawn != state.iterations() * kBatchBenchMeshes)
        state.SkipWithError("not every mesh was batched");
    state.SetItemsProcessed(drawn);
}
// Real time is used because CPU time of the main thread would leave out the work done on job
// threads.
BENCHMARK(BM_MeshDynamicBatch_500SmallMeshesOnJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshDynamicBatch_500SmallMeshesDrawnAloneBaseline(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    BatchBenchScene& scene = BatchBenchScene::Get();
    if (scene.device == nullptr || !scene.Ready())
    {
        state.SkipWithError("no GL context");
        return;
    }
    const VertexStreamSource stream{scene.sphere.vertices, sizeof(BenchmarkSphereVertex)};
    DrawBuffersRange range{};
    range.indexCount = scene.sphere.indexCount;
    range.vertexCount = scene.sphere.vertexCount;
    range.instanceCount = 1;
    for (auto _ : state)
    {
        scene.BeginFrame();
        for (const DynamicBatchMesh& mesh : scene.meshes)
        {
            // The spheres share the same vertices, so without a matrix set before each draw they
            // would all land in one place.
            scene.device->SetWorldMatrixAndType(mesh.worldMatrix, 0);
            scene.device->DrawBuffers(scene.sphere.indices, 2, &stream, 1, &range, 1, scene.sphere.declaration);
        }
        scene.device->GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kBatchBenchMeshes);
}
BENCHMARK(BM_MeshDynamicBatch_500SmallMeshesDrawnAloneBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
