// A camera's final image-effect chain of two effects (each copying its
// source into its destination) from a 256 x 256 target into another, beside
// the same two copies issued directly through BlitTexture into a prepared
// intermediate texture, on the null device in the same run. The ratio
// benchmark times both halves alternately and reports chain / direct (the
// goal is at most 1.5).

#include <chrono>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchmarkShaders.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/Camera/Camera/CameraRenderLoop.h"
#include "Runtime/Camera/ImageEffects/ImageEffects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

void RegisterClass_ScriptMapper(const char* moduleName);

namespace
{
constexpr int kImageEffectFrames = 100;

void CopyEffect(Object*, RenderTexture* source, RenderTexture* destination)
{
    BlitTexture(*GetGlobalShaderPassContext(), source, destination, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), kBlitSetRenderTarget);
}

// The null device with every format renderable, "Hidden/BlitCopy" found by
// name, the render buffer pool, two targets and an intermediate texture.
class ImageEffectBenchmarkScene
{
public:
    ImageEffectBenchmarkScene()
        : m_Caps(GetGraphicsCaps()), m_PreviousDevice(HasGfxDevice() ? &GetGfxDevice() : nullptr),
          m_MadeContext(GetGlobalShaderPassContext() == nullptr)
    {
        static const bool registered = []
        {
            EnsureObjectModelForBenchmarks();
            RegisterClass_ScriptMapper("Core");
            InitializeTypeRegistry();
            return true;
        }();
        (void)registered;
        m_Device = CreateNullDeviceForShaderBenchmarks();
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0xFFFFFFFFu;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        DeclareFullScreenQuadFormat();
        m_Shader = CreateOnePassBenchmarkShader("Hidden/BlitCopy", SerializedSubProgram());
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(m_Shader)] = "Hidden/BlitCopy";
        m_Mapper->GetShaders().RebuildNameIndex();
        // The pool is the scene's only where there was none: one that was
        // there stays, as the program's other benchmarks' targets are in it.
        m_MadeRenderBuffers = GetRenderBufferManager() == nullptr;
        if (m_MadeRenderBuffers)
            CreateRenderBufferManager();
        m_Source = MakeTarget();
        m_Destination = MakeTarget();
        m_Intermediate = MakeTarget();
        for (int i = 0; i < 2; ++i)
        {
            ImageFilter filter;
            filter.component = nullptr;
            filter.callback = &CopyEffect;
            filter.kind = kImageFilterOther;
            m_Effects.push_back(filter);
        }
    }
    ~ImageEffectBenchmarkScene()
    {
        if (Material* material = GetBlitMaterial(kBlitMaterialCopy))
            Object::DeleteInstance(material);
        ClearBlitMaterialCache();
        RenderTexture::ResetActiveToBackBuffer();
        if (m_MadeRenderBuffers)
            DestroyRenderBufferManager();
        for (RenderTexture* texture : {m_Source, m_Destination, m_Intermediate})
            Object::DeleteInstance(texture);
        Object::DeleteInstance(m_Mapper);
        Object::DeleteInstance(m_Shader);
        // A pass context that was there before the scene stays: the
        // program's other benchmarks hold it.
        if (m_MadeContext)
            DestroyGlobalShaderPassContext();
        SetGfxDevice(m_PreviousDevice);
        DeleteGfxDevice(m_Device);
        GetGraphicsCaps() = m_Caps;
    }
    ImageEffectBenchmarkScene(const ImageEffectBenchmarkScene&) = delete;
    ImageEffectBenchmarkScene& operator=(const ImageEffectBenchmarkScene&) = delete;

    void Chain() { ImageFilters::DoRender(*GetGlobalShaderPassContext(), m_Source, m_Destination, m_Effects); }
    void Direct()
    {
        CopyEffect(nullptr, m_Source, m_Intermediate);
        CopyEffect(nullptr, m_Intermediate, m_Destination);
    }

private:
    static RenderTexture* MakeTarget()
    {
        RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
        texture->SetWidth(256);
        texture->SetHeight(256);
        texture->Create();
        return texture;
    }

    GraphicsCaps m_Caps;
    GfxDevice* m_PreviousDevice;
    bool m_MadeContext;
    bool m_MadeRenderBuffers = false;
    NullGfxDevice* m_Device = nullptr;
    Shader* m_Shader = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    RenderTexture* m_Source = nullptr;
    RenderTexture* m_Destination = nullptr;
    RenderTexture* m_Intermediate = nullptr;
    dynamic_array<ImageFilter> m_Effects{kMemTempAlloc};
};

void BM_ImageEffectChainOfTwoEffects(benchmark::State& state)
{
    ImageEffectBenchmarkScene scene;
    for (auto _ : state)
        for (int i = 0; i < kImageEffectFrames; ++i)
            scene.Chain();
    state.SetItemsProcessed(state.iterations() * kImageEffectFrames);
}
BENCHMARK(BM_ImageEffectChainOfTwoEffects);

void BM_ImageEffectTwoDirectBlits(benchmark::State& state)
{
    ImageEffectBenchmarkScene scene;
    for (auto _ : state)
        for (int i = 0; i < kImageEffectFrames; ++i)
            scene.Direct();
    state.SetItemsProcessed(state.iterations() * kImageEffectFrames);
}
BENCHMARK(BM_ImageEffectTwoDirectBlits);

void BM_ImageEffectChainOverDirectBlitsRatio(benchmark::State& state)
{
    ImageEffectBenchmarkScene scene;
    using Clock = std::chrono::steady_clock;
    Clock::duration chain{}, direct{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kImageEffectFrames; ++i)
            scene.Chain();
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < kImageEffectFrames; ++i)
            scene.Direct();
        chain += middle - start;
        direct += Clock::now() - middle;
    }
    const double directSeconds = std::chrono::duration<double>(direct).count();
    state.counters["ratio"] = directSeconds > 0.0 ? std::chrono::duration<double>(chain).count() / directSeconds : 0.0;
}
BENCHMARK(BM_ImageEffectChainOverDirectBlitsRatio);
} // namespace
