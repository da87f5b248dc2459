/*
 * Runs a script-defined render pipeline for the engine. DoRenderLoop_Internal receives an asset,
 * lets PrepareRenderPipeline bring the stored asset and pipeline in line with it, and then asks
 * the pipeline to render the cameras. Both references live in one statics object, reached through
 * PipelineStatics. When the asset changes, CleanupRenderPipeline runs before the new one is
 * stored, so that the old asset destroys its own pipelines.
 */
#include "ScriptingApi/Core/RenderPipeline.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Rendering.h"

namespace VeltoEngine::Experimental::Rendering
{
namespace
{
constexpr const char* kPipelineNamespace = "VeltoEngine.Experimental.Rendering";

// All methods of the manager read and write the current asset and pipeline through this one
// object.
RenderPipelineManagerStatics& PipelineStatics()
{
    return *managed::GetStatics<RenderPipelineManagerStatics>();
}
} // namespace

void ScriptableRenderContext::Describe(managed::ClassBuilder<ScriptableRenderContext>& d)
{
    using namespace managed;
    d.Name(kPipelineNamespace, "ScriptableRenderContext", kCoreModuleAssembly);
    d.Field("m_Ptr", &ScriptableRenderContext::m_Ptr, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(ScriptableRenderContext)

void IRenderPipeline::Describe(managed::ClassBuilder<IRenderPipeline>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kPipelineNamespace, "IRenderPipeline", kCoreModuleAssembly);
    d.Method<&IRenderPipeline::get_disposed>("get_disposed", kAbstract);
    d.Method<&IRenderPipeline::Render>("Render", kAbstract).Params({"renderContext", "cameras"});
}
MANAGED_CLASS_DEFINE(IRenderPipeline)

void IRenderPipelineAsset::Describe(managed::ClassBuilder<IRenderPipelineAsset>& d)
{
    using namespace managed;
    constexpr uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kPipelineNamespace, "IRenderPipelineAsset", kCoreModuleAssembly);
    d.Method<&IRenderPipelineAsset::DestroyCreatedInstances>("DestroyCreatedInstances", kAbstract);
    d.Method<&IRenderPipelineAsset::CreatePipeline>("CreatePipeline", kAbstract);
}
MANAGED_CLASS_DEFINE(IRenderPipelineAsset)

void RenderPipelineManager::Describe(managed::ClassBuilder<RenderPipelineManager>& d)
{
    using namespace managed;
    constexpr uint32_t kInternal = kMethodAssembly | kMethodStatic;
    d.Name(kPipelineNamespace, "RenderPipelineManager", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&RenderPipelineManager::get_currentPipeline>("get_currentPipeline", kMethodPublic | kMethodStatic);
    d.Method<&RenderPipelineManager::set_currentPipeline>("set_currentPipeline", kMethodPrivate | kMethodStatic).Params({"value"});
    d.Method<&RenderPipelineManager::CleanupRenderPipeline>("CleanupRenderPipeline", kInternal);
    d.Method<&RenderPipelineManager::PrepareRenderPipeline>("PrepareRenderPipeline", kMethodPrivate | kMethodStatic).Params({"pipe"});
    // The engine calls this method by name, so the name and the parameters are a contract with it,
    // although the method is described as private.
    d.Method<&RenderPipelineManager::DoRenderLoop_Internal>("DoRenderLoop_Internal", kMethodPrivate | kMethodStatic)
        .Params({"pipe", "cameras", "loopPtr"});
}
MANAGED_CLASS_DEFINE(RenderPipelineManager)

void RenderPipelineManagerStatics::Describe(managed::ClassBuilder<RenderPipelineManagerStatics>& d)
{
    using namespace managed;
    d.Name(kPipelineNamespace, "RenderPipelineManager/Statics", kCoreModuleAssembly);
    d.Field("s_CurrentPipelineAsset", &RenderPipelineManagerStatics::s_CurrentPipelineAsset, kFieldPrivate | kFieldStatic);
    d.Field("s_CurrentPipeline", &RenderPipelineManagerStatics::s_CurrentPipeline, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(RenderPipelineManagerStatics)

managed::Ref<IRenderPipeline> RenderPipelineManager::get_currentPipeline()
{
    return PipelineStatics().s_CurrentPipeline;
}

void RenderPipelineManager::set_currentPipeline(IRenderPipeline* value)
{
    PipelineStatics().s_CurrentPipeline = value;
}

void RenderPipelineManager::CleanupRenderPipeline()
{
    RenderPipelineManagerStatics& statics = PipelineStatics();
    if (statics.s_CurrentPipelineAsset)
    {
        // Kept alive across the call: the asset may clear the manager.
        managed::Ref<IRenderPipelineAsset> asset = statics.s_CurrentPipelineAsset;
        asset->DestroyCreatedInstances();
        // Dropped only after the call above, which needs the asset to reach the pipelines it made.
        statics.s_CurrentPipelineAsset = nullptr;
    }
    // Outside the test, so a pipeline is dropped and the features are reset even when no asset is
    // stored.
    set_currentPipeline(nullptr);
    // A fresh object puts the default features back, whatever the previous pipeline had made
    // active.
    SupportedRenderingFeatures::set_active(managed::New<SupportedRenderingFeatures>().Get());
}

void RenderPipelineManager::PrepareRenderPipeline(IRenderPipelineAsset* pipe)
{
    RenderPipelineManagerStatics& statics = PipelineStatics();
    // Holds the incoming asset for the whole method, since the cleanup below runs the old asset's
    // code before this one is stored.
    const managed::Ref<IRenderPipelineAsset> asset(pipe);
    // Compares object identity. The same asset again skips the block; going from A to B cleans up
    // and stores B; going from A to null cleans up and stores null; going from null to B has
    // nothing to clean up.
    if (statics.s_CurrentPipelineAsset.GetObject() != asset.GetObject())
    {
        if (statics.s_CurrentPipelineAsset)
            CleanupRenderPipeline();
        statics.s_CurrentPipelineAsset = asset;
    }
    // Also reached with an unchanged asset, so a pipeline that was disposed between frames is
    // replaced. If CreatePipeline gives null, the field stays empty and the next call tries again.
    if (statics.s_CurrentPipelineAsset && (!statics.s_CurrentPipeline || statics.s_CurrentPipeline->get_disposed()))
    {
        managed::Ref<IRenderPipelineAsset> current = statics.s_CurrentPipelineAsset;
        // The reference returned by CreatePipeline lives to the end of this statement, so the raw
        // pointer is valid while the setter stores it.
        set_currentPipeline(current->CreatePipeline().Get());
    }
}

void RenderPipelineManager::DoRenderLoop_Internal(IRenderPipelineAsset* pipe, ArrayOf<Camera>* cameras, intptr_t loopPtr)
{
    PrepareRenderPipeline(pipe);
    // A local reference keeps the pipeline alive through Render, even if that call leads to a
    // cleanup that clears the static field.
    managed::Ref<IRenderPipeline> pipeline = get_currentPipeline();
    // Reached with a null asset, or with one whose CreatePipeline returned null; nothing is
    // rendered then.
    if (!pipeline)
        return;
    ScriptableRenderContext context;
    // The context is just a wrapper around the engine's address, so the copy passed by value
    // refers to the same loop.
    context.m_Ptr = loopPtr;
    pipeline->Render(context, cameras);
}
} // namespace VeltoEngine::Experimental::Rendering
