#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/LightBakingOutput.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

// The light's shared, reference-counted render record (the light module's).
struct CullResults;
class LightRenderData;

// Light types as lights store them.
enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightRectangle = 3,
    kLightDisc = 4,
};

// How a light's shadows are baked (what culling and the per-object lists
// read of its baking output): 0 real-time, 1 mixed with shadow masks (mixed
// lighting mode 1), 2 area or fully baked.
enum LightShadowBakeKind : int32_t
{
    kLightShadowsRealtime = 0,
    kLightShadowsMixedShadowmask = 1,
    kLightShadowsBaked = 2,
};

// One light as a camera's cull keeps it: the render loops and the per-object
// light lists read it, never the light itself.
struct VisibleLight
{
    // One reference held (LightRenderDataServices retain and release).
    LightRenderData* lightData = nullptr;
    LightBakingOutput bakingOutput;
    // Index of the light's shadow-casting record in the cull results, -1 for
    // none.
    int32_t shadowedLightIndex = -1;
    uint8_t castsVisibleShadows = 0;
    uint8_t visible = 0;
    int32_t shadowBakeKind = kLightShadowsRealtime;
    uint32_t cullingMask = 0;
    uint8_t crossesNearPlane = 0;
    uint8_t crossesFarPlane = 0;
    AABB bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    // Per eye, in viewport units (0..1).
    Rectf screenRects[2] = {Rectf(0.0f, 0.0f, 0.0f, 0.0f), Rectf(0.0f, 0.0f, 0.0f, 0.0f)};
    // The second rectangle is in use.
    uint8_t stereo = 0;
    uint8_t hasCookie = 0;
    ShaderTextureBinding cookieBinding;
    int32_t renderMode = 0;
    int32_t lightType = kLightSpot;
    Vector3f sphereCenter{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    Vector3f position{0.0f, 0.0f, 0.0f};
    // For area lights the area size.
    float range = 0.0f;
    float importance = 0.0f;
    // Kept only because it lies near the frustum.
    uint8_t fading = 0;
    // 1 for visible lights; 1 - (d - r) / r for fading ones.
    float fade = 1.0f;
};

// What follows the visible-light records of a cull. Their order: directional
// lights (the main light first), spot lights (visible, then those other
// modules add), point lights (likewise), fading spot lights, fading point
// lights.
struct VisibleLightsBlock
{
    uint8_t hasMainLight = 0;
    int32_t directionalCount = 0;
    int32_t spotCount = 0;
    int32_t pointCount = 0;
    int32_t fadingSpotCount = 0;
    int32_t fadingPointCount = 0;
    uint8_t anyDirectionalShadows = 0;
    // Lightmap bake type 1 with mixed lighting mode 2.
    uint8_t directionalUsesShadowMask = 0;
    uint8_t spotPointUsesShadowMask = 0;

    int32_t GetTotalCount() const { return directionalCount + spotCount + pointCount + fadingSpotCount + fadingPointCount; }
    // The first record of each group, by the order above.
    int32_t GetFirstSpot() const { return directionalCount; }
    int32_t GetFirstPoint() const { return directionalCount + spotCount; }
    int32_t GetFirstFadingSpot() const { return directionalCount + spotCount + pointCount; }
    int32_t GetFirstFadingPoint() const { return directionalCount + spotCount + pointCount + fadingSpotCount; }
};

// Ready-made records of one light type that other modules add to a cull
// through the engine-wide light-culling callbacks (spot lights, then point
// lights). A callback appends its records and their count grows with them;
// the records' lights must be alive when appended: the cull takes its own
// reference on each and gives it back in its finishing job.
struct AdditionalLights
{
    int32_t lightType = kLightSpot;
    dynamic_array<VisibleLight> records{kMemTempJobAlloc};
    // The cull the lights are added to (its visible renderers gathered).
    const CullResults* cullResults = nullptr;
};

// What culling's readers need of a light's shared record. The light module
// installs its functions; until then every entry is null: references are not
// counted (there are no records to count), no light has shadows, an area
// light's range is its record's range, the render-mode bias is 0 and spot
// cones are not known.
//
// Threads: installed at start-up; read from job threads.
struct LightRenderDataServices
{
    void (*retain)(LightRenderData* light) = nullptr;
    void (*release)(LightRenderData* light) = nullptr;
    // Its shadow type is not 0.
    bool (*hasShadows)(const LightRenderData* light) = nullptr;
    // The range an area light's attenuation is measured with.
    float (*areaRange)(const LightRenderData* light) = nullptr;
    // 0, +1000 or -1000 by the light's render mode.
    float (*renderModeBias)(const LightRenderData* light) = nullptr;
    // A spot light's world-to-local matrix (without scale) and the cotangent
    // of half its angle. Without it a spot light's cone is not tested, only
    // its bounds.
    void (*spotProjection)(const LightRenderData* light, Matrix4x4f& worldToLocal, float& cotangentHalfAngle) = nullptr;
};

VELTO_SEAM(LightRenderDataServices, GetLightRenderDataServices, "")

// Through the services; nothing while they are not installed or for null.
void RetainLightRenderData(LightRenderData* light);
void ReleaseLightRenderData(LightRenderData* light);
