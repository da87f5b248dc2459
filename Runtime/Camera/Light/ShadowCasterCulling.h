#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct CullResults;
struct CullingParameters;
struct ScriptableCullingParameters;
struct ShadowCullData;

// The shadow side of a cull: the shadow cull block made from the camera, the
// planes that bound a light's casters, the caster culling jobs of the
// shadow-casting lights, and the per-cascade and per-face caster masks the
// shadow maps are drawn with.

// Fills the block from the camera's values: matrices (the eyes' only with
// stereo), planes, clip values, the shadow clip-to-world matrix and the
// culling sphere (with stable fit; without, a sphere of radius 1e15 that is
// not used). shadowDistance is the smaller of the far clip and the quality
// level's shadow distance. Main thread, before any culling job.
void SetupShadowCullData(const ScriptableCullingParameters& camera, InstanceID replacementShader, int32_t replacementTag,
                         const CullingParameters* sceneParameters, bool stableFit, ShadowCullData& out, float shadowDistance);

// The part of the shadow distance the stable-fit sphere's centre lies ahead
// of the camera: 0.4 for orthographic cameras, else 0.4 x clamp(1 - fov /
// 180, 0, 1).
float ComputeShadowSphereFactor(bool orthographic, float fieldOfView);

// The shadow fade vector: x = 1 - strength; with a shadow distance above 0,
// y = the camera's far clip / fadeBaseDistance and the fade runs over the
// last 0.2 x fadeBaseDistance before the shadow distance (z = 1 / width, w
// = -start x z); otherwise (1 - strength, +infinity, 0, 1).
void ComputeShadowFadeParams(float cameraFarClip, Vector4f& out, float strength, float fadeBaseDistance, float shadowDistance);

// The block's culling sphere with w = 1 when it is used (else 0), its shadow
// distance, and the radius shadows reach: the sphere's when used, else the
// shadow distance.
void GetShadowCullSphere(const ShadowCullData& block, Vector4f& sphere, float& shadowDistance, float& radius);

// The planes (at most kMaxCullingPlanes) that bound where a light's casters
// can throw a shadow into the camera's view: the camera planes facing away
// from the light, then the planes through the silhouette edges of the
// frustum. lightKind is a light type: directional lights give a direction,
// the others a position. skip (six flags, may be null) leaves planes out;
// the edge corners of perspective cameras are pulled towards the camera by
// the near and far fractions. Answers the number of planes written.
int CalculateShadowCasterCullingPlanes(bool orthographic, const Plane* cameraPlanes, const Matrix4x4f& clipToWorld,
                                       const Vector3f& cameraPosition, int32_t lightKind, const Vector3f& lightVector, Plane* out,
                                       const uint8_t* skip, float nearFraction, float farFraction);

// The plane through the frustum edge where camera planes a and b meet, c
// naming the third plane that bounds the edge; false when the edge gives no
// plane (a degenerate edge, or an edge parallel to the light's direction).
bool MakeEdgeCullingPlane(bool orthographic, const Plane* cameraPlanes, const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition,
                          int32_t lightKind, const Vector3f& lightVector, int a, int b, int c, float nearFraction, float farFraction,
                          Plane& out);

// Shadow casters of one set take at least this many renderers per job.
constexpr int kShadowCasterCullingMinimumPerJob = 4096;

// Schedules the caster culling of the shadow-casting light records
// [first, first + count) of the cull: per light its culling planes, then per
// node set with renderers one job per range and a combine that compacts the
// ranges' outputs (in range order) into the record's list and merges their
// bounds; the record's fence covers them and a last job that merges the six
// lists' bounds. Spot lights keep the casters inside their projection
// frustum, point lights those inside their range; directional lights take
// the caster filter. Nothing happens on the vertex-lit path, without
// renderers or without a shadow cull block. Main thread or the light
// finishing job; the records must not move while the jobs run.
void CullShadowCastersForLights(CullResults& results, int32_t first, int32_t count);
// The same over every record [0, count), every light with the caster filter.
void CullShadowCasters(CullResults& results, int32_t count);

// The scene culling's caster-culling entry: CullShadowCastersForLights over
// [first, end).
void ScheduleShadowCasterCulling(CullResults& results, int32_t first, int32_t end);

// One byte per caster: bit k when cascade k's sphere (centre, radius) may
// receive the caster's shadow, tested with the capsule the caster's sphere
// sweeps along the light's direction to where it leaves the block's shadow
// culling planes. The search stops at the first cascade holding both ends;
// with several cascades a bit is cleared when the cascade's own planes
// (split distances over the shadow distance) reject the caster's box.
// splitDistances holds cascadeCount + 1 values; at most four cascades.
void CalculateCascadeCasterMasks(const ShadowCullData& block, const Vector3f& lightDirection, int32_t cascadeCount,
                                 const Vector4f* cascadeSpheres, const float* splitDistances, const AABB* bounds, const int32_t* casters,
                                 int32_t casterCount, uint8_t* masks);

// One byte per caster: bit f when its box passes the four side planes of
// cube face f (planes of faceMatrices[f], projection x view).
void CalculatePointLightFaceMasks(const Matrix4x4f* faceMatrices, const AABB* bounds, const int32_t* casters, int32_t casterCount,
                                  uint8_t* masks);
// Six lists (each allocated for every caster; free with FreeIndexList): the
// casters whose mask has the face's bit, in caster order.
void SplitCastersByFace(const uint8_t* masks, const int32_t* casters, int32_t casterCount, IndexList faceLists[6]);

// Hands a light's casters of the first five node sets to the renderer
// types' cull callbacks, sorted by renderer type (only types that have
// callbacks), with the camera info of the block and the light's view.
// Main thread, after the light's caster culling is waited for.
void InvokeShadowCasterCallbacks(const IndexList* casterLists, const RendererCullData* sets, const ShadowCullData& block,
                                 const Matrix4x4f& lightViewMatrix);
