#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class GfxDevice;
class Material;
class Mesh;
class RenderTexture;
class Texture;
class ShaderPassContext;
struct CullResults;
struct ShadowCache;

// What the deferred loops share: light volumes and camera quads, the readable
// depth copy, the light texture, the layers' stencil bits and the list of
// shadowed lights with their shadow work.
//
// Threads: main thread.

// Which of the (at most four) light-excluded layers own a stencil bit.
// stencilBits[layer] is the bit number (3, 2, 1, 0 in layer order) or -1.
struct LayerStencilMap
{
    int32_t layerMask = 0;
    int32_t stencilBits[32];
    int32_t count = 0;

    LayerStencilMap()
    {
        for (int32_t& bit : stencilBits)
            bit = -1;
    }
};

// Gives each set layer of the mask, in ascending order, the next of the
// stencil bits 3, 2, 1, 0; layers after the fourth keep -1 (the count still
// counts them).
void BuildLayerStencilMap(LayerStencilMap& map, uint32_t mask);

// The stencil bits of the layers the light's culling mask leaves out (those
// with a bit in the map); 0 for a mask of every layer.
uint32_t LightCullingMaskToStencilMask(uint32_t cullingMask, const LayerStencilMap& map);

// The layers that at least one light leaves out: the complement of the AND of
// the lights' non-zero culling masks; 0 without lights.
uint32_t GetLightsExcludedLayers(const dynamic_array<VisibleLight>& lights);

struct QualitySetting;

// Compare functions, stencil operations and blend factors as the device and
// the deferred shaders read them.
namespace DeferredStateValues
{
constexpr uint8_t kCompareLess = 2;
constexpr uint8_t kCompareEqual = 3;
constexpr uint8_t kCompareLessEqual = 4;
constexpr uint8_t kCompareGreater = 5;
constexpr uint8_t kCompareNotEqual = 6;
constexpr uint8_t kCompareAlways = 8;
constexpr uint8_t kStencilKeep = 0;
constexpr uint8_t kStencilZero = 1;
constexpr uint8_t kStencilReplace = 2;
constexpr uint8_t kStencilInvert = 5;
constexpr float kBlendZero = 0.0f;
constexpr float kBlendOne = 1.0f;
constexpr float kBlendDestinationColor = 2.0f;
constexpr float kBlendSourceAlpha = 5.0f;
constexpr float kBlendOneMinusSourceAlpha = 10.0f;
} // namespace DeferredStateValues

// The camera's command buffers of one event (nothing without the camera
// steps).
void InvokeDeferredCameraEvent(Camera& camera, int32_t event);

// The current quality level, or the defaults without one.
const QualitySetting& GetDeferredQualityLevel();

// The keyword the loops turn off while they draw light geometry.
constexpr int32_t kDeferredKeywordStereoCubemapRenderOn = 31;

// How a light's shadows and lighting are baked, as the deferred loops read
// it: 0 real-time, 1 mixed in subtractive mode, 2 otherwise baked.
int32_t GetDeferredLightBakedMode(const VisibleLight& light);

// An immediate quad over the viewport rectangle at the depth (distance from
// the camera): each vertex carries its viewport corner as the position and
// its world position as the normal. In single-pass stereo it is drawn once
// per eye, each with an orthographic 0..1 projection and an identity world.
void DrawCameraQuad(GfxDevice& device, Camera& camera, uint32_t channelMask, const Rectf& rect, float depth);

// How a light is drawn: a quad over its screen rectangle, or a volume mesh.
enum LightGeometryKind : int32_t
{
    kLightGeometryQuad = 0,
    kLightGeometryPyramid = 1,
    kLightGeometrySphere = 2,
    kLightGeometryFinerSphere = 3,
};

// DrawLightGeometry's flag: draw a quad whatever the light.
constexpr uint32_t kLightGeometryAsQuad = 1u << 0;

// The light's geometry and, for a volume, its model matrix: a spot light's
// pyramid (the light matrix scaled by range / cotangent of half the angle
// across and by the range along), a point light's sphere at its position
// scaled by the range (the finer one when the light covers more than a
// quarter of the viewport's height); a quad for other lights or with the
// quad flag.
LightGeometryKind ChooseLightGeometry(const VisibleLight& light, const Vector3f& position, const Matrix4x4f& lightMatrix, uint32_t flags,
                                      Matrix4x4f& outMatrix);

// Draws the light's geometry: the quad over its screen rectangle (per eye
// in single-pass stereo) at 1.001 times the near plane, else its volume mesh
// (nothing when the mesh is missing).
void DrawLightGeometry(GfxDevice& device, Camera& camera, const VisibleLight& light, const Vector3f& position,
                       const Matrix4x4f& lightMatrix, uint32_t flags, uint32_t channelMask);

// The built-in volume meshes ("icosahedron.fbx", "icosphere.fbx",
// "pyramid.fbx"), looked up by name on first use and found again when
// unloaded. Null entries when the built-in resources lack them.
void LoadLightVolumeMeshes();
Mesh* GetLightVolumeMesh(LightGeometryKind kind);

// On OpenGL ES devices (renderers 11 and 17): the camera stack's built-in
// "Deferred Depth" texture (kind 5, the camera's size, the depth format, point
// filtered) made and the active depth buffer copied into it. False, with
// nothing made, on other devices or without the texture.
bool CreateDeferredDepthCopy(GfxDevice& device, int32_t depthFormat, RenderTexture*& outTexture, TextureID& outTextureID);

// The deferred lighting path's depth on devices without a readable depth
// buffer: the camera stack's "Deferred BasePassDepth" texture (kind 6, the
// camera's size, depth format 2, point filtered) cleared and drawn with the
// "PREPASSBASE" passes of the listed objects whose shader has a deferred
// lighting subshader; null without the texture.
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                   ShaderPassContext& keywordState);

// The light's cookie, else the render settings' spot cookie (taken the first
// time and kept), set as "_LightTexture0" on the material; answers it.
Texture* SetLightTexture(const VisibleLight& light, Material& material);
// Forgets the kept spot cookie (tests).
void ResetDeferredLightTextureCache();

// One shadow-casting light of a deferred camera: its record, the shadow job
// started for it or its map from the camera's cache.
struct DeferredShadowedLight
{
    const VisibleLight* light = nullptr;
    void* shadowJob = nullptr;
    const void* cachedShadowMap = nullptr;
};

struct DeferredShadowedLights
{
    dynamic_array<DeferredShadowedLight> lights{kMemTempAlloc};
    // The main light's entry, set when the cull has one.
    DeferredShadowedLight mainLight;
    bool hasMainLight = false;
};

// One entry per visible light except the main light, then the main light's
// (the cull's first light when it has one): lights that cast visible shadows
// take their cached map, or, with casters and the quality level's "shadows"
// not 0, a new shadow job over the receiver bounds; others have neither.
void PrepareDeferredShadowedLights(DeferredShadowedLights& out, CullResults& results, ShadowCache* cache, const Vector3f& receiverMin,
                                   const Vector3f& receiverMax);
// Releases every started job and empties the list.
void ReleaseDeferredShadowedLights(DeferredShadowedLights& list);

// A loop's material made for a graphics setting's shader, kept for the
// process, with its instance id.
struct DeferredCachedMaterial
{
    Material* material = nullptr;
    InstanceID id = kInstanceIDNone;
};
// Deletes the cached material at shut-down when it is still alive (the
// engine's clean-up may have deleted every object before the modules shut
// down: it is found by its id), and clears the cache.
void ReleaseDeferredCachedMaterial(DeferredCachedMaterial& cached);
