#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Seam.h"

class Object;
class PagedBuffer;
class ShaderPropertySheet;
struct RenderNode;

// The scene's light probes as the probe-data fill samples them, handed in by
// the node preparation. A null context means the scene has no light probes.
struct LightProbeContext
{
    virtual ~LightProbeContext() = default;
    // Writes the interpolation record for a position, starting the
    // tetrahedron search at startTetrahedron.
    virtual void Sample(const Vector3f& position, int32_t startTetrahedron, Vector4f& weights, int32_t& tetrahedron,
                        uint8_t& weightsValid) const = 0;
};

// Where a renderer's reflection probes are looked up from: the probe anchor's
// bounds and position and the probe it picks. Installed by the reflection-probe
// module; without it (the null default), and for a renderer without an
// anchor, the node's world bounds are used and no probe is chosen.
class ReflectionProbeAnchorLookup
{
public:
    virtual ~ReflectionProbeAnchorLookup() = default;
    // anchor may be null.
    virtual void GetAnchorBounds(Object* /*anchor*/, const AABB& worldBounds, AABB& anchorBounds, int16_t& probeIndex,
                                 int16_t& probeImportance) const
    {
        anchorBounds = worldBounds;
        probeIndex = -1;
        probeImportance = -1;
    }
    // Asked only of an installed lookup (without one the node's bounds'
    // centre is the position).
    virtual Vector3f GetAnchorPosition(Object& /*anchor*/) const { return Vector3f(0.0f, 0.0f, 0.0f); }
};
VELTO_SEAM(ReflectionProbeAnchorLookup, GetReflectionProbeAnchorLookup, "")

// The scene renderer's share of the node filling (the Renderer component's
// statics of these names forward here).
//
// One sheet per material slot: the slot's own sheet when perMaterialSheets
// has a non-null entry for it, otherwise the renderer's custom sheet.
void FillRenderNodePropertyBlocks(const BaseRenderer& renderer, ShaderPropertySheet* const* perMaterialSheets, int32_t perMaterialCount,
                                  PagedBuffer& allocator, RenderNode& node);
// Whether a job may fill the renderer's materials: every slot is empty or
// names a loaded material whose shared data is built.
bool AreMaterialsReady(const BaseRenderer& renderer);
// The job-safe twin of BaseRenderer::FillRenderNodeMaterials: loads and builds
// nothing.
void FillSharedMaterials(const BaseRenderer& renderer, PagedBuffer& allocator, RenderNode& node);
// The node's custom-draw fields zeroed (type data, the draw, batch and
// clean-up callbacks, draw flags, batch key), for the renderer kind to set.
void ClearRenderNodeCustomDraw(RenderNode& node);

// Slots of the property-block list kept on the stack.
constexpr int32_t kRenderNodeFillStackSheets = 249;
