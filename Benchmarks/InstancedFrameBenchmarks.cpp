#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Benchmarks/BenchmarkForwardFrame.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/RenderLoops/InstancedBatchDrawing.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/InstancedProperties.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/StoredShader.h"

// The forward frame of 4,000 small lit cubes of one material (a few pixels
// each, so that submitting them, not filling them, is the frame's work) on
// Mesa's software driver at 750x1334, drawn by the render loop's dispatch:
// with the material's instancing on, the batcher's instanced batch goes to
// the instanced draw (the layout of the program's instancing buffer, the
// chunk's per-instance matrices filled, uploaded and bound, one draw a
// chunk); beside it, in the same run and alternating with it, the same
// frame with instancing off, one draw per cube. Counters: both frames' wall
// time and their ratio (instanced / one draw per cube), goal at most 0.3;
// beside them the submitting thread's processor time of each frame and its
// ratio (the rasteriser's own threads fill the pixels); the cubes each frame
// drew and its draws. What instancing saves is the per-draw work; the
// software rasteriser's clear and the loop's per-object work (sort, light
// lists, the batcher) stay in both frames. Before the loop both frames are
// drawn once and must show the same cubes, the instanced one in
// ceil(4,000 / 511) = 8 draws.
namespace
{
constexpr int kInstancedCubeColumns = 50;
constexpr int kInstancedCubeRows = 80;
constexpr int kInstancedCubeCount = kInstancedCubeColumns * kInstancedCubeRows;
// The cubes each draw drew (its instance count), summed.
int64_t s_CubesDrawn = 0;

// The lit program with its per-instance variant: under INSTANCING_ON the
// object's matrix comes from the instancing block at "velto_BaseInstanceID"
// plus the instance's index.
constexpr char kInstancedLitProgram[] =
    "#version 300 es\n"
    "#ifdef INSTANCING_ON\n"
    "#ifndef VELTO_RUNTIME_INSTANCING_ARRAY_SIZE\n"
    "#define VELTO_RUNTIME_INSTANCING_ARRAY_SIZE 2\n"
    "#endif\n"
    "#endif\n"
    "#ifdef VERTEX\n"
    "#ifdef INSTANCING_ON\n"
    "struct VeltoInstancingPerDraw { highp mat4 velto_ObjectToWorldArray; highp mat4 velto_WorldToObjectArray; };\n"
    "layout(std140) uniform VeltoInstancing_PerDraw0 { VeltoInstancingPerDraw velto_PerDrawArray[VELTO_RUNTIME_INSTANCING_ARRAY_SIZE]; };\n"
    "uniform highp float velto_BaseInstanceID;\n"
    "#define velto_ObjectToWorld velto_PerDrawArray[int(velto_BaseInstanceID) + gl_InstanceID].velto_ObjectToWorldArray\n"
    "#else\n"
    "uniform highp mat4 velto_ObjectToWorld;\n"
    "#endif\n"
    "uniform highp mat4 velto_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec3 in_NORMAL0;\n"
    "out mediump vec3 vs_NORMAL0;\n"
    "void main()\n"
    "{\n"
    "    vs_NORMAL0 = normalize(mat3(velto_ObjectToWorld) * in_NORMAL0);\n"
    "    gl_Position = velto_MatrixVP * (velto_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "precision mediump float;\n"
    "uniform mediump vec4 _Color;\n"
    "uniform mediump vec4 _WorldSpaceLightPos0;\n"
    "uniform mediump vec4 _LightColor0;\n"
    "in mediump vec3 vs_NORMAL0;\n"
    "layout(location = 0) out mediump vec4 SV_Target0;\n"
    "void main()\n"
    "{\n"
    "    float diffuse = max(dot(normalize(vs_NORMAL0), _WorldSpaceLightPos0.xyz), 0.0);\n"
    "    SV_Target0 = vec4(_Color.rgb * (0.2 + _LightColor0.rgb * diffuse), 1.0);\n"
    "}\n"
    "#endif\n";

// One program entry: keywords, the code with their defines after the
// version line, position and normal in.
std::vector<uint8_t> InstancedLitEntry(bool instanced)
{
    std::string code = kInstancedLitProgram;
    if (instanced)
        code.insert(code.find('\n') + 1, "#define INSTANCING_ON 1\n");
    BinarySubProgramWriter entry;
    entry.Header(kBinarySubProgramSamplerIndexVersion, 4).Word(instanced ? 1 : 0);
    if (instanced)
        entry.String("INSTANCING_ON");
    entry.String(code);
    entry.Word(0x3).Word(2).Int(0).Int(0).Int(1).Int(1).Word(0).Word(0);
    return std::move(entry.Data());
}

// The forward-base shader of the program, with its instanced variant.
Shader* CreateInstancedLitShader()
{
    Shader* shader = CreateObjectFromCode<Shader>();
    const std::vector<uint8_t> data = ProgramDataOf({InstancedLitEntry(false), InstancedLitEntry(true)});
    shader->GetProgramData().assign(data.data(), data.data() + data.size());
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_State.m_Name = "FORWARD";
    pass.m_State.culling = SerializedShaderFloatValue(2.0f);
    pass.m_State.zTest = SerializedShaderFloatValue(4.0f);
    pass.m_State.zWrite = SerializedShaderFloatValue(1.0f);
    pass.m_State.zClip = SerializedShaderFloatValue(1.0f);
    pass.m_State.m_Tags.tags[GetShaderTagID("LightMode")] = GetShaderTagID("ForwardBase");
    pass.m_ProgramMask = (1u << kShaderSlotVertex) | (1u << kShaderSlotFragment);
    pass.m_HasInstancingVariant = true;
    for (int32_t slot : {kShaderSlotVertex, kShaderSlotFragment})
        for (uint32_t blob : {0u, 1u})
        {
            SerializedSubProgram& variant = pass.m_Programs[slot].m_SubPrograms.emplace_back();
            variant.m_GpuProgramType = 4;
            variant.m_BlobIndex = blob;
            variant.m_Channels.Bind(0, 0);
            variant.m_Channels.Bind(1, 1);
            if (blob == 1)
                variant.m_KeywordSet.Enable(ShaderKeyword::Find("INSTANCING_ON"));
        }
    SerializedSubShader subShader;
    subShader.m_Passes = {pass};
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Bench/InstancedLit";
    parsed.m_SubShaders = {subShader};
    SerializedProperty colorProperty;
    colorProperty.m_Name = "_Color";
    colorProperty.m_Description = "Color";
    colorProperty.m_Type = kSerializedPropertyColor;
    parsed.m_Props = {colorProperty};
    shader->SetName("Bench/InstancedLit");
    shader->SetBaked(true);
    shader->EnsureBuilt();
    return shader->IsSupported() ? shader : nullptr;
}

struct CubeVertex
{
    float position[3];
    float normal[3];
};

struct InstancedFrameScene;
InstancedFrameScene* s_InstancedScene = nullptr;

struct InstancedFrameScene : BenchmarkForwardFrame
{
    SharedMaterialData* material = nullptr;
    RenderNodeMaterial slot;
    SharedRendererScene* scene = nullptr;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    int layoutInstances = 0;

    static InstancedFrameScene& Get()
    {
        if (s_InstancedScene == nullptr)
            s_InstancedScene = new InstancedFrameScene();
        return *s_InstancedScene;
    }

    // The cube, as a mesh renderer's node draws it: alone, and as runs of
    // instances.
    static void Draw(uint32_t instances)
    {
        const InstancedFrameScene& self = *s_InstancedScene;
        const VertexStreamSource stream{self.vertices, sizeof(CubeVertex)};
        DrawBuffersRange range{};
        range.indexCount = 36;
        range.vertexCount = 24;
        range.instanceCount = instances;
        s_CubesDrawn += instances;
        GetGfxDevice().DrawBuffers(self.indices, 2, &stream, 1, &range, 1, self.declaration);
    }
    static void DrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t, int32_t)
    {
        GetGfxDevice().SetWorldMatrixAndType(queue.GetNode(nodeIndex).worldMatrix, 0);
        Draw(1);
    }
    static bool SetUpRun(void*, uint32_t, uint32_t) { return true; }
    static void DrawRun(void*, uint32_t instances) { Draw(instances); }
    static void DrawNodes(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
    {
        InstancedNodeDrawCallbacks callbacks;
        callbacks.setup = &SetUpRun;
        callbacks.draw = &DrawRun;
        if (batch.instancing != nullptr && DrawInstancedRenderNodeBatch(GetGfxDevice(), queue, batch, callbacks))
            return;
        for (uint32_t i = 0; i < batch.drawCount; ++i)
            DrawNode(queue, batch.draws[i].nodeIndex, channelMask, static_cast<int32_t>(batch.draws[i].subMeshIndex));
    }

    InstancedFrameScene()
    {
        if (!StartDevice())
            return;
        // The built-in per-instance rows by the names of the registry the
        // device start made.
        RegisterBuiltinInstancedProperties();
        // The program's instancing block is read as the device's decision
        // allows.
        const ScopedInstancingMode mode(ComputeInstancingMode(GetGraphicsCaps(), kGfxRendererOpenGLES3x));
        if (!IsInstancingSupported())
            return;
        shader = CreateInstancedLitShader();
        if (shader == nullptr)
            return;
        BuildCube();
        BuildScene();
        CreateCamera(Vector3f(0.0f, 0.0f, -30.0f), 57.3f, 1.0f, 80.0f);
    }

    void BuildCube()
    {
        std::vector<CubeVertex> cube;
        std::vector<uint16_t> triangles;
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-1.0f, 1.0f})
            {
                const uint16_t first = static_cast<uint16_t>(cube.size());
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                for (int corner = 0; corner < 4; ++corner)
                {
                    CubeVertex vertex{};
                    vertex.position[axis] = side;
                    vertex.position[u] = (corner == 1 || corner == 2) ? 1.0f : -1.0f;
                    vertex.position[v] = corner >= 2 ? 1.0f : -1.0f;
                    vertex.normal[axis] = side;
                    cube.push_back(vertex);
                }
                for (int k : {0, 1, 2, 0, 2, 3})
                    triangles.push_back(static_cast<uint16_t>(first + k));
            }
        GfxBufferDesc vertexDesc;
        vertexDesc.size = cube.size() * sizeof(CubeVertex);
        vertexDesc.target = kGfxBufferTargetVertex;
        vertexDesc.stride = sizeof(CubeVertex);
        vertices = device->CreateBuffer(vertexDesc);
        device->UpdateBuffer(vertices, cube.data(), 0);
        GfxBufferDesc indexDesc;
        indexDesc.size = triangles.size() * sizeof(uint16_t);
        indexDesc.target = kGfxBufferTargetIndex;
        indexDesc.stride = 2;
        indices = device->CreateBuffer(indexDesc);
        device->UpdateBuffer(indices, triangles.data(), 0);
        VertexChannelsInfo layout{};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        layout.channels[1] = ChannelInfo{0, 12, 0, 3};
        declaration = device->GetVertexDeclaration(layout);
    }

    // 4,000 cubes of about 3 pixels across in a 50 x 80 grid filling the
    // frame, each turned its own way, the light and every node's light list,
    // as the cull leaves them.
    void BuildScene()
    {
        material = SharedMaterialData::Create(kMemShader);
        material->shader = shader;
        material->properties.SetVector(FastPropertyName("_Color"), Vector4f(0.9f, 0.6f, 0.3f, 1.0f), 0);
        slot = RenderNodeMaterial{material, -1};
        scene = new (VELTO_MALLOC(kMemTempJobAlloc, sizeof(SharedRendererScene))) SharedRendererScene(kMemTempJobAlloc);
        RenderNodeQueue& queue = scene->nodeQueue;
        for (int i = 0; i < kInstancedCubeCount; ++i)
        {
            RenderNode node = RenderNode();
            const Vector3f centre(-8.82f + 0.36f * static_cast<float>(i % kInstancedCubeColumns),
                                  -15.8f + 0.4f * static_cast<float>(i / kInstancedCubeColumns), 0.0f);
            const float angle = 0.37f * static_cast<float>(i);
            const Quaternionf turn(std::sin(angle) * 0.5f, std::cos(angle) * 0.5f, 0.0f, std::sqrt(0.5f));
            node.worldMatrix.SetTRS(centre, Normalize(turn), Vector3f(0.04f, 0.04f, 0.04f));
            node.worldBounds = AABB(centre, Vector3f(0.07f, 0.07f, 0.07f));
            node.sortingGroup = 0xFFFFFu << 12;
            node.lightmapIndex = 0xFFFF;
            node.dynamicLightmapIndex = 0xFFFF;
            node.lightProbeProxyVolumeIndex = -1;
            node.materialCount = 1;
            node.materials = &slot;
            node.geometryID = 1;
            node.drawCallback = &DrawNode;
            node.multiDrawCallback = &DrawNodes;
            node.drawFlags = kRenderNodeDrawMayBatch | kRenderNodeDrawMayInstance;
            queue.GetNodes().push_back(node);
        }
        queue.preparedCount = static_cast<int32_t>(queue.GetNodeCount());
        AddDirectionalLight(*scene, Vector4f(0.3f, 0.8f, -0.5f, 0.0f), Vector4f(0.9f, 0.85f, 0.8f, 1.0f));
        for (int i = 0; i < kInstancedCubeCount; ++i)
        {
            scene->objectLights.offsets.push_back(static_cast<uint32_t>(i));
            scene->objectLights.entries.push_back({0, 100.0f});
        }
        scene->objectLights.offsets.push_back(kInstancedCubeCount);
    }

    bool Ready() const { return device != nullptr && shader != nullptr && color != nullptr && declaration != nullptr; }

    void Frame(bool instanced)
    {
        material->SetFlag(SharedMaterialData::kInstancingVariantsEnabled, instanced);
        BeginFrame();
        RenderForwardLoop(*scene);
        device->GetApi().glFinish();
    }
};

// The calling thread's processor time, in seconds.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_InstancedCubesFrameBesideOneDrawPerCube(benchmark::State& state)
{
    const BenchmarkFrameDeviceScope frameDevice;
    InstancedFrameScene& scene = InstancedFrameScene::Get();
    if (!BenchmarkForwardFrame::SceneReady(state, scene.Ready()))
        return;
    const ScopedInstancingMode mode(ComputeInstancingMode(GetGraphicsCaps(), kGfxRendererOpenGLES3x));
    const BenchmarkHeapTrimmingOff trimming;
    // Both frames draw the same cubes: the instanced one in few draws.
    const int32_t before = scene.device->GetFrameStats().draws;
    s_CubesDrawn = 0;
    scene.Frame(true);
    const int64_t instancedCubes = s_CubesDrawn;
    const int32_t instancedDraws = scene.device->GetFrameStats().draws - before;
    const std::vector<uint8_t> instancedPixels = scene.ReadFrame(scene.device->GetCurrentFramebufferCache()->GetBoundFramebuffer().name);
    s_CubesDrawn = 0;
    scene.Frame(false);
    const int64_t separateCubes = s_CubesDrawn;
    const int32_t separateDraws = scene.device->GetFrameStats().draws - before - instancedDraws;
    const std::vector<uint8_t> separatePixels = scene.ReadFrame(scene.device->GetCurrentFramebufferCache()->GetBoundFramebuffer().name);
    const size_t drawn = BenchmarkForwardFrame::DrawnPixels(separatePixels);
    if (separateDraws < kInstancedCubeCount || instancedDraws >= separateDraws || drawn == 0 || instancedCubes != kInstancedCubeCount ||
        separateCubes != kInstancedCubeCount ||
        std::abs(static_cast<double>(BenchmarkForwardFrame::DrawnPixels(instancedPixels)) - static_cast<double>(drawn)) > drawn * 0.01)
    {
        state.SkipWithError(("the instanced and the separate frames differ: " + std::to_string(instancedDraws) + " and " +
                             std::to_string(separateDraws) + " draws, " + std::to_string(instancedCubes) + " and " +
                             std::to_string(separateCubes) + " cubes, " + std::to_string(BenchmarkForwardFrame::DrawnPixels(instancedPixels)) +
                             " and " + std::to_string(drawn) + " pixels drawn")
                                .c_str());
        return;
    }
    double instancedSeconds = 0.0, separateSeconds = 0.0, instancedCpu = 0.0, separateCpu = 0.0;
    int64_t instancedTotal = 0, separateTotal = 0;
    for (auto _ : state)
    {
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        s_CubesDrawn = 0;
        scene.Frame(true);
        instancedTotal += s_CubesDrawn;
        const auto middle = std::chrono::steady_clock::now();
        const double cpuMiddle = ThreadCpuSeconds();
        s_CubesDrawn = 0;
        scene.Frame(false);
        separateTotal += s_CubesDrawn;
        const auto end = std::chrono::steady_clock::now();
        const double cpuEnd = ThreadCpuSeconds();
        instancedSeconds += std::chrono::duration<double>(middle - start).count();
        separateSeconds += std::chrono::duration<double>(end - middle).count();
        instancedCpu += cpuMiddle - cpuStart;
        separateCpu += cpuEnd - cpuMiddle;
    }
    if (instancedTotal != separateTotal)
    {
        state.SkipWithError(("the frames drew " + std::to_string(instancedTotal) + " and " + std::to_string(separateTotal) + " cubes").c_str());
        return;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["instanced_ms"] = instancedSeconds * 1e3 / iterations;
    state.counters["one_draw_per_cube_ms"] = separateSeconds * 1e3 / iterations;
    state.counters["ratio"] = separateSeconds > 0.0 ? instancedSeconds / separateSeconds : 0.0;
    state.counters["instanced_cpu_ms"] = instancedCpu * 1e3 / iterations;
    state.counters["one_draw_per_cube_cpu_ms"] = separateCpu * 1e3 / iterations;
    state.counters["cpu_ratio"] = separateCpu > 0.0 ? instancedCpu / separateCpu : 0.0;
    state.counters["instanced_cubes"] = static_cast<double>(instancedTotal);
    state.counters["separate_cubes"] = static_cast<double>(separateTotal);
    state.counters["instanced_draws"] = instancedDraws;
    state.counters["separate_draws"] = separateDraws;
    state.counters["pixels_per_cube"] = static_cast<double>(drawn) / kInstancedCubeCount;
    state.SetItemsProcessed(state.iterations() * kInstancedCubeCount * 2);
}
BENCHMARK(BM_InstancedCubesFrameBesideOneDrawPerCube)->Unit(benchmark::kMillisecond);
} // namespace
