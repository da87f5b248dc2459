#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/TextureSettings.h"

// Re-applying the sampler settings of every live texture after an anisotropic
// filtering mode change (the live-texture walk, the npot test and the sampler
// record of each) beside handing the device the same number of ready sampler
// records directly, and beside a plain loop building each texture's record
// and handing it over (the same work without the walk), all on the null
// device, in the same run.

namespace
{
constexpr int kLiveTextureCount = 1000;

// The null device as the process's device and the textures, for one benchmark.
class TextureBenchmarkScene
{
public:
    TextureBenchmarkScene() : m_Previous(HasGfxDevice() ? &GetGfxDevice() : nullptr)
    {
        EnsureObjectModelForBenchmarks();
        SetGfxDevice(&m_Device);
    }
    ~TextureBenchmarkScene()
    {
        for (Texture* texture : m_Textures)
            Object::DeleteInstance(texture);
        Texture::SetAnisotropicFilteringMode(1, false);
        SetGfxDevice(m_Previous);
    }
    TextureBenchmarkScene(const TextureBenchmarkScene&) = delete;
    TextureBenchmarkScene& operator=(const TextureBenchmarkScene&) = delete;

    void MakeTextures(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            BenchmarkTexture* texture = CreateObjectFromCode<BenchmarkTexture>();
            texture->GetSettings().m_Aniso = 1 + i % 16;
            texture->GetSettings().m_FilterMode = 2;
            m_Textures.push_back(texture);
        }
    }
    GfxDevice& Device() { return m_Device; }
    const std::vector<Texture*>& Textures() const { return m_Textures; }

private:
    GfxDevice* m_Previous;
    NullGfxDevice m_Device;
    std::vector<Texture*> m_Textures;
};

void BM_TextureReapplyAfterAnisotropicModeChange(benchmark::State& state)
{
    TextureBenchmarkScene scene;
    scene.MakeTextures(kLiveTextureCount);
    int mode = 1;
    for (auto _ : state)
    {
        mode = mode == 1 ? 2 : 1;
        Texture::SetAnisotropicFilteringMode(mode, false);
    }
    state.SetItemsProcessed(state.iterations() * kLiveTextureCount);
}
BENCHMARK(BM_TextureReapplyAfterAnisotropicModeChange);

void BM_DirectSetTextureParams(benchmark::State& state)
{
    TextureBenchmarkScene scene;
    GfxDevice* device = &scene.Device();
    benchmark::DoNotOptimize(device);
    std::vector<TextureSamplerState> states(kLiveTextureCount);
    for (int i = 0; i < kLiveTextureCount; ++i)
    {
        GLTextureSettings settings;
        settings.m_Aniso = 1 + i % 16;
        settings.m_FilterMode = 2;
        states[i] = settings.MakeSamplerState(kTexDim2D, true, 0, 2, false);
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kLiveTextureCount; ++i)
            device->SetTextureParams(TextureID(static_cast<uint32_t>(11 + i)), states[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLiveTextureCount);
}
BENCHMARK(BM_DirectSetTextureParams);

// Baseline doing the reapplying's own work: each texture's sampler record
// built from its settings, sizes, mipmaps and colour space, then handed to
// the device, in a plain loop over the same textures (the walk the engine
// needs to find them, and its virtual calls, aside).
void BM_TextureSamplerRecordsBuiltAndSet(benchmark::State& state)
{
    TextureBenchmarkScene scene;
    scene.MakeTextures(kLiveTextureCount);
    GfxDevice* device = &scene.Device();
    benchmark::DoNotOptimize(device);
    int mode = 1;
    for (auto _ : state)
    {
        mode = mode == 1 ? 2 : 1;
        SetAnisoLimits(mode == 2 ? Texture::kAnisotropicForcedMin : 1, Texture::kAnisotropicMax);
        for (Texture* texture : scene.Textures())
        {
            const bool isNonPowerOfTwo = (texture->GetGPUWidth() & (texture->GetGPUWidth() - 1)) != 0 ||
                                         (texture->GetGPUHeight() & (texture->GetGPUHeight() - 1)) != 0;
            device->SetTextureParams(texture->GetTextureID(),
                                     texture->GetSettings().MakeSamplerState(kTexDim2D, texture->HasMipMap(), 0,
                                                                             texture->GetShadowSamplingMode(), isNonPowerOfTwo));
        }
        benchmark::ClobberMemory();
    }
    SetAnisoLimits(1, Texture::kAnisotropicMax);
    state.SetItemsProcessed(state.iterations() * kLiveTextureCount);
}
BENCHMARK(BM_TextureSamplerRecordsBuiltAndSet);
} // namespace
