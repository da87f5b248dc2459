#pragma once

#include <cstdint>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class LightRenderData;
struct CullResults;
struct LightCullingBlock;
struct ShadowCullData;
struct VisibleLight;

// The frustum side of a camera's spot and point light culling: which lights
// meet the frustum (in jobs), their screen rectangles, the lights just
// outside it that fade, and their records in the cull's visible lights.

// What the records read of the camera besides the shadow cull block.
struct LightCullingFrustumInfo
{
    Vector3f viewDirection{0.0f, 0.0f, 1.0f};
    // -(direction . camera position): direction . p + planeDistance is p's
    // view distance.
    float planeDistance = 0.0f;
    // The camera's far clip.
    float farLimit = 0.0f;
    // The shadow distance lies beyond the near clip.
    uint8_t shadowsPossible = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
};

void FillLightCullingFrustumInfo(const ShadowCullData& camera, LightCullingFrustumInfo& info);

// The camera values light culling reads when the cull carries no shadow cull
// block: the culling matrix, position and mask of its parameters, the view
// direction and clip distances from its near and far planes, no shadow
// distance.
void FillLightCullingCameraFromParameters(const CullResults& results, ShadowCullData& camera);

// The negated violation closest to zero of the sphere centre against the
// planes (planes face inwards); 0 when the centre is inside every plane.
float LightFrustumDistance(const Vector3f& center, const Plane* planes, int32_t planeCount);

// A light's screen rectangle per eye (one, two with stereo) in viewport
// units: the box of its volume (a point light's cube of side 2 x range, a
// spot light's pyramid) clipped by the eye's frustum. An eye that sees
// nothing of it gets (0, 0, 0, 0) and no bit in the mask.
void ComputeLightScreenRect(const ShadowCullData& camera, const LightRenderData& light, Rectf* rectangles, uint32_t& mask);

// The spot or point light's record: the common fields, then rectangles,
// sphere, near and far crossing, bounds, visibility (a spot light wholly
// beyond the far clip is not visible) and whether it casts visible shadows.
void FillPointSpotLightRecord(const LightCullingFrustumInfo& info, const ShadowCullData& camera, LightRenderData& light,
                              const Vector4f& sphere, const Rectf* rectangles, bool stereo, bool visible, VisibleLight& record,
                              float fade);

// Spot and point lights meeting the frustum have at least this many per job.
constexpr int kLightCullingMinimumPerJob = 16;

// The light culling jobs of one cull: the block's per-light arrays sorted
// into visible and fading lights by range, compacted by the combine job.
// Threads: main thread (the scene culling's entries below).
void PrepareLightCulling(LightCullingBlock& block);
void ScheduleLightCulling(LightCullingBlock& block, JobFence& fence);
// In the finishing job: the spot and point records appended to the cull's
// visible lights in their order, counts stored; the index lists freed.
void BuildVisibleLightRecords(LightCullingBlock& block);
void ReleaseLightCulling(LightCullingBlock& block);

// The ranges CullLightsJob works on: count lights, at least 16 per range.
int32_t SplitLightCullingRanges(int32_t count, JobRange* ranges);
