#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Generics.h"

// The hooks through which a script-defined render pipeline would replace the
// built-in one: an asset that makes pipelines, the pipeline it made, and the
// manager the engine calls by name each frame.
namespace VeltoEngine::Experimental::Rendering
{
// What a pipeline renders into: the engine's render loop.
struct ScriptableRenderContext
{
    MANAGED_STRUCT(ScriptableRenderContext)

    intptr_t m_Ptr = 0;
};

class IRenderPipeline : public managed::Interface
{
    MANAGED_INTERFACE(IRenderPipeline)

public:
    virtual bool get_disposed() = 0;
    virtual void Render(ScriptableRenderContext renderContext, ArrayOf<Camera>* cameras) = 0;
};

class IRenderPipelineAsset : public managed::Interface
{
    MANAGED_INTERFACE(IRenderPipelineAsset)

public:
    virtual void DestroyCreatedInstances() = 0;
    virtual managed::Ref<IRenderPipeline> CreatePipeline() = 0;
};

class RenderPipelineManager final : public managed::Object
{
    MANAGED_CLASS(RenderPipelineManager, managed::Object)

public:
    static managed::Ref<IRenderPipeline> get_currentPipeline();
    // The current asset's pipelines destroyed, no asset and no pipeline,
    // and the default rendering features.
    static void CleanupRenderPipeline();
    // A new asset replaces the old one's pipelines; a pipeline is made when
    // there is none or it reports itself disposed.
    static void PrepareRenderPipeline(IRenderPipelineAsset* pipe);
    // Called by the engine by name.
    static void DoRenderLoop_Internal(IRenderPipelineAsset* pipe, ArrayOf<Camera>* cameras, intptr_t loopPtr);

private:
    static void set_currentPipeline(IRenderPipeline* value);
};

class RenderPipelineManagerStatics final : public managed::Object
{
    MANAGED_CLASS(RenderPipelineManagerStatics, managed::Object)

public:
    void Initialize() {}

    managed::Ref<IRenderPipelineAsset> s_CurrentPipelineAsset;
    managed::Ref<IRenderPipeline> s_CurrentPipeline;
};
} // namespace VeltoEngine::Experimental::Rendering
