#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/Seam.h"

class RenderTexture;
class ShaderPassContext;
struct RenderNode;

// Shadow map rendering: the temporary "Shadowmap" texture, one pass per
// cascade tile, spot projection or cube face, each pass's casters split
// over the device's graphics jobs, sorted by a 64-bit key and drawn with
// their "SHADOWCASTER" pass through the draw batcher.

// Appends the node's caster sub-items (one per material slot whose shader's
// chosen subshader has a shadow-caster pass) and, when it added any, one
// range; answers whether it added any.
bool CollectShadowCasterSubItems(dynamic_array<ShadowCasterRange>& ranges, dynamic_array<ShadowCasterSubItem>& subItems, const RenderNode& node,
                                 uint32_t nodeIndex);

// The sort key of one caster sub-item in a pass with that view-projection.
uint64_t CalculateShadowCasterSortKey(const RenderNode& node, const ShadowCasterSubItem& item, const Matrix4x4f& viewProjection);

// One graphics job's share of a pass.
class ShadowMapJobHeaderScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit ShadowMapJobHeaderScratch(MemLabelId label) : GfxDeviceAsyncCommand::ArgScratch(label), properties(label) {}
    // Forgets the header (the scratch never held a reference).
    void ThreadedCleanup() override { header = nullptr; }

    const ShadowMapJobHeader* header = nullptr;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    const ShadowCasterRange* ranges = nullptr;
    const uint8_t* flags = nullptr;
    uint32_t rangeCount = 0;
    const ShadowCasterRange* extraRanges = nullptr;
    uint32_t extraRangeCount = 0;
    bool dynamicBatching = false;
    int32_t passIndex = 0;
    Matrix4x4f viewProjection = Matrix4x4f::identity;
};

// The job function of one scratch.
void RenderShadowMapJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* header);

// Renders the header's map (after its culling job) and returns it, a
// temporary texture of the pool the caller releases; null when no texture
// could be had (the light renders unshadowed).
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext, uint32_t renderTargetFlags);

// What shadow rendering asks of modules that are not built here. Every entry
// may be null: no light command buffers run, and no terrain adds casters
// (there is no terrain module; the entry stays null in the player).
//
// Threads: installed at start-up; called on the main thread.
struct ShadowRenderServices
{
    // The light's command buffers of one event (0/1 around the map, 4/5
    // around a pass) with the pass mask.
    void (*invokeLightEvent)(const LightRenderData& light, int32_t event, int32_t passMask, ShaderPassContext& passContext) = nullptr;
    // The terrain's caster nodes of one pass's extra casters: appends nodes
    // to the queue and answers how many.
    int32_t (*addTerrainCasterNodes)(ShadowMapJobHeader& header, int32_t pass, RenderNodeQueue& queue) = nullptr;
};
VELTO_SEAM(ShadowRenderServices, GetShadowRenderServices, "")
class ScopedShadowRenderServicesOverride
{
public:
    explicit ScopedShadowRenderServicesOverride(const ShadowRenderServices& services);
    ~ScopedShadowRenderServicesOverride();
    ScopedShadowRenderServicesOverride(const ScopedShadowRenderServicesOverride&) = delete;
    ScopedShadowRenderServicesOverride& operator=(const ScopedShadowRenderServicesOverride&) = delete;

private:
    ShadowRenderServices m_Saved;
};

// The camera-facing billboards' values around a light's shadow views (null:
// no billboard renderers, the camera's values are neither saved nor
// changed). `save` keeps the camera's values and keyword in `state` (at most
// kShadowBillboardStateSize bytes, aligned to 16) and answers whether it
// did; `set` computes them for one shadow view, from its view matrix and
// position; `restore` puts the saved values back when `set` has run and
// ends the state either way.
//
// Threads: installed at start-up; called on the main thread.
inline constexpr size_t kShadowBillboardStateSize = 128;
struct ShadowBillboardServices
{
    bool (*save)(void* state, ShaderPassContext& passContext) = nullptr;
    void (*set)(void* state, const Matrix4x4f& worldToView, const Vector3f& viewPosition) = nullptr;
    void (*restore)(void* state) = nullptr;
};
VELTO_SEAM(ShadowBillboardServices, GetShadowBillboardServices, "")

// What the last RenderShadowMap did (for tests and benchmarks).
struct ShadowMapRenderStats
{
    int32_t passes = 0;
    int32_t jobs = 0;
    int32_t casterDraws = 0;
};
const ShadowMapRenderStats& GetLastShadowMapRenderStats();
