/*
 * Compares two managed calls with their native counterparts on the same underlying objects.
 * BenchMaterial and BenchTexture each make a native object and its managed wrapper once, after
 * EnsureGraphicsForBenchmarks has put a recording device in place. The managed benchmarks call
 * through the wrapper, and the native ones take the pointer cached in that same wrapper, so both
 * halves of a pair work on one object and can run in either order.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/BenchmarkShaders.h"
#include "Benchmarks/ScriptingApi/ApiBenchmarkEnvironment.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Texture.h"

// Material.SetFloat by name from managed code (the name made an id on every
// call) beside the native Material::SetFloat with an id looked up once; and
// Texture2D.GetPixels32 of a 750 by 1334 texture beside the native read into
// a buffer made once. Each pair runs in one program.

namespace
{
namespace ve = VeltoEngine;
constexpr int32_t kBenchTextureWidth = 750;
constexpr int32_t kBenchTextureHeight = 1334;

// Static because its address is installed as the current device and must stay valid after set-up
// returns.
RecordingGfxDevice& BenchDevice()
{
    static RecordingGfxDevice s_Device;
    return s_Device;
}

void EnsureGraphicsForBenchmarks()
{
    // The initialiser of a local static runs once, so both fixtures can call this freely. The
    // device is installed before the program services and the shader pass context are set up.
    static const bool ready = []
    {
        apibench::EnsureApiBenchmarkEnvironment();
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        BenchDevice().SetRenderer(kGfxRendererNull);
        SetGfxDevice(&BenchDevice());
        SetBackendGfxDevice(&BenchDevice());
        InstallGpuProgramDeviceServices();
        CreateGlobalShaderPassContext();
        return true;
    }();
    (void)ready;
}

managed::Ref<ve::Material>& BenchMaterial()
{
    static managed::Ref<ve::Material> s_Material = []
    {
        EnsureGraphicsForBenchmarks();
        SerializedSubProgram variant;
        variant.m_GpuProgramType = 9;
        SerializedProperty property;
        // The same name is used by both SetFloat benchmarks; change all three together, or the
        // setters will name a property this shader does not declare.
        property.m_Name = "_Glossiness";
        property.m_Type = kSerializedPropertyFloat;
        Shader* shader = CreateOnePassBenchmarkShader("Bench/Float", variant, {property});
        managed::Ref<ve::Material> material =
            managed::As<ve::Material>(GetOrCreateScriptingWrapper(Material::CreateMaterial(shader, 0)).Get());
        return material;
    }();
    return s_Material;
}

void BM_MaterialSetFloatByNameThroughTheManagedApi(benchmark::State& state)
{
    ve::Material& material = *BenchMaterial();
    // Made once outside the loop, so creating the string is not part of the measured time.
    managed::Ref<managed::String> name = managed::String::Create("_Glossiness");
    float value = 0.0f;
    for (auto _ : state)
    {
        material.SetFloat(name.Get(), value);
        value += 1.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialSetFloatByNameThroughTheManagedApi);

// Baseline: the native setter with the id looked up once.
void BM_MaterialSetFloatNativeCachedId(benchmark::State& state)
{
    // The wrapper was made for a native Material, which is what makes this cast valid.
    Material& material = *static_cast<Material*>(BenchMaterial()->GetCachedPtr());
    const FastPropertyName id("_Glossiness");
    float value = 0.0f;
    for (auto _ : state)
    {
        material.SetFloat(id, value);
        value += 1.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialSetFloatNativeCachedId);

managed::Ref<ve::Texture2D>& BenchTexture()
{
    static managed::Ref<ve::Texture2D> s_Texture = []
    {
        EnsureGraphicsForBenchmarks();
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->InitTexture(kBenchTextureWidth, kBenchTextureHeight, kTexFormatRGBA32, 0, 1, -1, nullptr, 0);
        return managed::As<ve::Texture2D>(GetOrCreateScriptingWrapper(texture).Get());
    }();
    return s_Texture;
}

void BM_Texture2DGetPixels32ThroughTheManagedApi(benchmark::State& state)
{
    ve::Texture2D& texture = *BenchTexture();
    for (auto _ : state)
    {
        // The reference is dropped at the end of each pass, so releasing the returned array is
        // timed as well.
        managed::Ref<managed::Array<ve::Color32>> pixels = texture.GetPixels32();
        benchmark::DoNotOptimize(pixels->Data());
    }
    // Counts pixels: 750 * 1334 = 1,000,500 for each iteration. The 64-bit iteration count comes
    // first, so the whole product is worked out in 64 bits.
    state.SetItemsProcessed(state.iterations() * kBenchTextureWidth * kBenchTextureHeight);
}
BENCHMARK(BM_Texture2DGetPixels32ThroughTheManagedApi);

// Baseline: the native read into a buffer made once.
void BM_Texture2DGetPixels32Native(benchmark::State& state)
{
    const Texture2D& texture = *static_cast<const Texture2D*>(BenchTexture()->GetCachedPtr());
    // Holds all 1,000,500 pixels; the cast makes the multiplication run in size_t.
    std::vector<ColorRGBA32> pixels(static_cast<size_t>(kBenchTextureWidth) * kBenchTextureHeight);
    for (auto _ : state)
    {
        texture.GetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
        benchmark::DoNotOptimize(pixels.data());
        // Makes the compiler treat the pixels as read, so the writes into the reused buffer have
        // to happen.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBenchTextureWidth * kBenchTextureHeight);
}
BENCHMARK(BM_Texture2DGetPixels32Native);
} // namespace
