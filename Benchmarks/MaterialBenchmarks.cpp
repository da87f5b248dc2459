#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Benchmarks/BenchmarkShaders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderStageParameters.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/StringFormat.h"

// Material::SetPass of a built material whose state has not changed, on the
// null device, beside the device calls it ends in made directly with state
// objects, programs and values prepared once (the floor); SetColor on a
// material whose shared data a render node holds (so the data is copied; the
// node's acquire and release are in the loop) beside a memcpy of the same
// sheet bytes.

namespace
{
SerializedProperty BenchProperty(const char* name, int32_t type, float x, float y = 0, float z = 0, float w = 0)
{
    SerializedProperty property;
    property.m_Name = name;
    property.m_Type = type;
    property.m_DefValue[0] = x;
    property.m_DefValue[1] = y;
    property.m_DefValue[2] = z;
    property.m_DefValue[3] = w;
    return property;
}

// The red of the n-th repeated set: another value every set, made from a
// count the loop keeps in a register. A float carried from set to set lives
// on the stack across the call, and its load, add and store before the next
// set (about 11 cycles, longer than the set itself) timed the loop: a set
// that only stored its value took as long as the whole one.
float RedOfSet(uint32_t set)
{
    return static_cast<float>(set & 1023u) * (1.0f / 1024.0f);
}

struct MaterialBench
{
    NullGfxDevice* device = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;

    // What was installed before comes back after the benchmark (a scene
    // that lives longer may still use it); the pass context goes only if
    // this made it.
    GfxDevice* previousDevice = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    bool madeContext = GetGlobalShaderPassContext() == nullptr;

    // With extraColors more colour properties declared before "_Color", as
    // a shader of many properties has.
    explicit MaterialBench(int extraColors = 0)
    {
        device = CreateNullDeviceForShaderBenchmarks();

        // One pass of two stages reading two vectors.
        SerializedSubProgram variant;
        variant.m_GpuProgramType = 9;
        variant.AddVectorParam("_Color", 0, 0, 0, 4);
        variant.AddVectorParam("_MainTex_ST", 16, 0, 0, 4);
        std::vector<SerializedProperty> properties;
        for (int i = 0; i < extraColors; ++i)
            properties.push_back(BenchProperty(Format("_Extra%d", i).c_str(), kSerializedPropertyColor, 0, 0, 0, 1));
        properties.push_back(BenchProperty("_Color", kSerializedPropertyColor, 1, 0.5f, 0.25f, 1));
        properties.push_back(BenchProperty("_Glossiness", kSerializedPropertyFloat, 0.5f));
        properties.push_back(BenchProperty("_MainTex", kSerializedPropertyTexture, 0));
        shader = CreateOnePassBenchmarkShader(extraColors == 0 ? "Bench/Material" : "Bench/MaterialOfManyProperties", variant, properties);
        material = Material::CreateMaterial(shader, 0);
        material->SetPass(0, *GetGlobalShaderPassContext(), 0);
    }
    // The device goes with the benchmark, so that none made later (an image
    // effect's scene makes and destroys its own) leaves this one's pointers
    // behind.
    ~MaterialBench()
    {
        Object::DeleteInstance(material);
        Object::DeleteInstance(shader);
        if (madeContext)
            DestroyGlobalShaderPassContext();
        SetGfxDevice(previousDevice);
        DeleteGfxDevice(device);
    }
    MaterialBench(const MaterialBench&) = delete;
    MaterialBench& operator=(const MaterialBench&) = delete;
};

void BM_MaterialSetPassUnchanged(benchmark::State& state)
{
    MaterialBench bench;
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.material->SetPass(0, context, 0));
}
BENCHMARK(BM_MaterialSetPassUnchanged);

void BM_MaterialSetPassFloorDeviceCalls(benchmark::State& state)
{
    MaterialBench bench;
    GfxDevice& device = *bench.device;
    GfxThreadableDevice& threadable = *bench.device;
    Prismal::Pass& pass = bench.shader->GetParsedShader()->GetSubShader(0).GetPass(0);
    Prismal::SubProgram* selected[kShaderProgramSlotCount] = {};
    pass.GetState().SelectPrograms(bench.shader, &pass, selected, GetGlobalShaderPassContext()->keywords);
    ShaderStageProgram stages[kShaderStageSlotCount];
    for (int32_t stage = 0; stage < kShaderStageSlotCount; ++stage)
    {
        if (selected[stage] == nullptr)
            continue;
        stages[stage].program = selected[stage]->GetGpuProgram();
        stages[stage].parameters = &selected[stage]->GetParameters();
    }
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    GpuProgram* programs[kShaderStageSlotCount];
    const GpuProgramParameters* parameters[kShaderStageSlotCount];
    const uint8_t* values[kShaderStageSlotCount];
    WriteShaderStageParameters(buffer, programs, parameters, values, stages, &bench.material->PeekSharedMaterialData()->properties,
                               &GetGlobalShaderPassContext()->properties);
    GpuProgramParameters* deviceParameters[kShaderStageSlotCount];
    for (int32_t stage = 0; stage < kShaderStageSlotCount; ++stage)
        deviceParameters[stage] = const_cast<GpuProgramParameters*>(parameters[stage]);
    const DeviceBlendState* blend = device.CreateBlendState(GfxBlendState{});
    const DeviceDepthState* depth = device.CreateDepthState(GfxDepthState{});
    const DeviceRasterState* raster = device.CreateRasterState(GfxRasterState{});
    const DeviceStencilState* stencil = device.CreateStencilState(GfxStencilState{});
    for (auto _ : state)
    {
        device.CountSetPassCall();
        threadable.SetShadersThreadable(programs, deviceParameters, values);
        device.ClearMatrixChangeBits();
        device.SetBlendState(blend);
        device.SetDepthState(depth);
        device.SetRasterState(raster);
        device.SetStencilState(stencil, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MaterialSetPassFloorDeviceCalls);

void BM_MaterialSetColorWhileShared(benchmark::State& state)
{
    MaterialBench bench;
    const FastPropertyName color("_Color");
    float red = 0.0f;
    for (auto _ : state)
    {
        // A render node's reference (taken and dropped in the loop) makes
        // every change a copy.
        SharedMaterialData* held = bench.material->AcquireSharedMaterialDataBuilt();
        bench.material->SetColor(color, ColorRGBAf(red, 0.5f, 0.25f, 1.0f));
        held->Release();
        red += 1.0f / 1024.0f;
    }
    state.counters["sheetBytes"] = static_cast<double>(bench.material->PeekSharedMaterialData()->properties.GetDataSize());
}
BENCHMARK(BM_MaterialSetColorWhileShared);

void BM_MaterialSetColorSecondSetOnUnsharedCopy(benchmark::State& state)
{
    MaterialBench bench;
    const FastPropertyName color("_Color");
    // One holder takes the data, one set makes the material's own copy; every
    // further set writes that copy in place.
    SharedMaterialData* held = bench.material->AcquireSharedMaterialDataBuilt();
    bench.material->SetColor(color, ColorRGBAf(0.0f, 0.5f, 0.25f, 1.0f));
    const SharedMaterialData* copy = bench.material->PeekSharedMaterialData();
    uint32_t set = 0;
    for (auto _ : state)
        bench.material->SetColor(color, ColorRGBAf(RedOfSet(set++), 0.5f, 0.25f, 1.0f));
    if (bench.material->PeekSharedMaterialData() != copy)
        state.SkipWithError("a set on the unshared copy copied the data again");
    held->Release();
    state.counters["sheetBytes"] = static_cast<double>(copy->properties.GetDataSize());
}
BENCHMARK(BM_MaterialSetColorSecondSetOnUnsharedCopy);

// The same second set on a material whose shader declares 24 more colours
// before the one set.
void BM_MaterialSetColorSecondSetOnUnsharedCopyOfManyProperties(benchmark::State& state)
{
    MaterialBench bench(24);
    const FastPropertyName color("_Color");
    SharedMaterialData* held = bench.material->AcquireSharedMaterialDataBuilt();
    bench.material->SetColor(color, ColorRGBAf(0.0f, 0.5f, 0.25f, 1.0f));
    uint32_t set = 0;
    for (auto _ : state)
        bench.material->SetColor(color, ColorRGBAf(RedOfSet(set++), 0.5f, 0.25f, 1.0f));
    held->Release();
    state.counters["sheetBytes"] = static_cast<double>(bench.material->PeekSharedMaterialData()->properties.GetDataSize());
}
BENCHMARK(BM_MaterialSetColorSecondSetOnUnsharedCopyOfManyProperties);

void BM_MaterialSetColorFloorSheetMemcpy(benchmark::State& state)
{
    MaterialBench bench;
    const ShaderPropertySheet& sheet = bench.material->PeekSharedMaterialData()->properties;
    // The sheet's bytes copied from the start of one 4 KB page to its middle:
    // where the allocator happened to put the sheet and a small vector, a
    // copy across a page boundary took 4 to 7 times as long, and one between
    // equal page offsets about twice (the loads wait for the stores they
    // seem to alias), so the floor moved between builds of the same code.
    const size_t size = sheet.GetDataSize();
    if (size > 2048)
    {
        state.SkipWithError("the sheet is larger than the half page the copy goes to");
        return;
    }
    std::vector<uint8_t> block(2 * 4096);
    uint8_t* from = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 4095) & ~uintptr_t(4095));
    uint8_t* copy = from + 2048;
    std::memcpy(from, sheet.GetData(), size);
    for (auto _ : state)
    {
        std::memcpy(copy, from, size);
        benchmark::ClobberMemory();
    }
    if (std::memcmp(copy, sheet.GetData(), size) != 0)
        state.SkipWithError("the copy does not hold the sheet's bytes");
    state.counters["sheetBytes"] = static_cast<double>(size);
}
BENCHMARK(BM_MaterialSetColorFloorSheetMemcpy);
} // namespace
