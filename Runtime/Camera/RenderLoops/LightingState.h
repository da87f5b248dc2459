#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class RenderLoopBatcher;
class ShaderPropertySheet;
struct BuiltinShaderValues;
struct RenderNode;

// Per-object lighting trackers of the forward and deferred loops. Each
// remembers what the device holds, writes only on change and ends the
// batcher's batch before a write, unless the batcher carries the value per
// instance.

// "velto_LightmapST" and "velto_DynamicLightmapST".
class LightmapSTState
{
public:
    // Both scale-offsets (1, 1, 0, 0), marked identity.
    void Init(RenderLoopBatcher& batcher, BuiltinShaderValues& builtins);
    void Update(const RenderNode& node);

private:
    void Write(const Vector4f& lightmapST, const Vector4f& dynamicLightmapST, const void* object);

    RenderLoopBatcher* m_Batcher = nullptr;
    BuiltinShaderValues* m_Builtins = nullptr;
    // The shared object of the last lightmapped mesh node (none: null).
    const void* m_LastObject = nullptr;
    bool m_IdentitySet = true;
};

// "velto_LightmapMatrix" ("VERTEXLM" passes) from the node's lightmap
// scale-offset; identity for a node without lightmap or statically batched.
void SetLightmapMatrix(BuiltinShaderValues& builtins, const RenderNode& node);
Matrix4x4f GetLightmapMatrix(const RenderNode& node);

// "velto_ProbesOcclusion".
class ProbesOcclusionState
{
public:
    // Starts from (0, 0, 0, 0).
    void Init(RenderLoopBatcher& batcher, BuiltinShaderValues& builtins);
    void Set(const Vector4f& value);
    const Vector4f& GetCurrent() const { return m_Current; }

private:
    RenderLoopBatcher* m_Batcher = nullptr;
    BuiltinShaderValues* m_Builtins = nullptr;
    Vector4f m_Current = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
};

// The occlusion a node draws with, set on the tracker: (1, 1, 1, 1) below
// probe mode 2 or when not wanted; mode 5 takes the property block's
// "velto_ProbesOcclusion" when it holds one; else the probes' channels at
// the node's probe position.
Vector4f ChooseProbesOcclusion(ProbesOcclusionState& state, const RendererLightingData& probeData, bool occlusionWanted, int32_t probeMode,
                               const RenderNode& node, const ShaderPropertySheet* propertyBlock);

// The main light of an object's light block, as its colour tracker reads it.
struct MainLightBlock
{
    bool hasMainLight = false;
    Vector4f color = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float fade = 0.0f;
};

// "_LightColor0" and the fade in "velto_SHC".w.
class MainLightColorState
{
public:
    void Init(RenderLoopBatcher& batcher, BuiltinShaderValues& builtins);
    // "FORWARDBASE" passes.
    void Update(const MainLightBlock& block);
    // After the pass is applied, when instancing carries the harmonics.
    void ApplyInstanced(const MainLightBlock& block);
    float GetCurrentFade() const { return m_CurrentFade; }

private:
    RenderLoopBatcher* m_Batcher = nullptr;
    BuiltinShaderValues* m_Builtins = nullptr;
    float m_CurrentFade = 0.0f;
};

// The built-in vector of a property block (by its built-in id, then by
// name), or false.
bool FindBlockVector(const ShaderPropertySheet* block, int32_t builtinIndex, const char* name, Vector4f& out);

// The node's probe position among the probes, as its filling found it.
ProbeInterpolation GetNodeProbeInterpolation(const RenderNode& node);
