#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class EnlightenSceneMapping;
class ImageBuffer;
struct GISystemData;
struct GITexelIdMap;
struct StaticBatchInfo;

// The albedo and emission of a GI system's static objects, rendered in the
// system's UV space through each material's meta pass (the last pass of the
// active subshader whose light mode is "Meta"), read back, dilated into the
// empty texels and reduced to the system's size.
// Threads: main thread only, inside a GI update.

// One object of a system: a mesh renderer (or terrain) and its place in the
// system's UV space, plus the two value pairs terrains hand to their module.
struct GIMetaObject
{
    InstanceID instanceID = kInstanceIDNone;
    float scaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    int32_t terrainFirst[2] = {0, 0};
    int32_t terrainSecond[2] = {0, 0};
};
static_assert(sizeof(GIMetaObject) == 36, "GIMetaObject is 36 bytes");

enum GIMetaRenderFlags : uint32_t
{
    kGIMetaAlbedo = 1u << 0,
    kGIMetaRealtimeEmission = 1u << 1,
    kGIMetaBakedEmission = 1u << 2,
    // Vertices placed by the first lightmap UV set, else by the realtime one.
    kGIMetaFirstUVSet = 1u << 3,
};

enum GIMetaRenderMode : int32_t
{
    kGIMetaModeAlbedo = 0,
    kGIMetaModeEmission = 1,
};

// "velto_MetaVertexControl": (1, 0, 0, 0) by the first UV set, else (0, 1, 0, 0).
Vector4f GetGIMetaVertexControl(uint32_t flags);
// "velto_MetaFragmentControl": x albedo (flag or mode 0), y emission (either
// emission flag).
Vector4f GetGIMetaFragmentControl(uint32_t flags, int32_t mode);
// Whether an emission render draws a material of these "m_LightmapFlags":
// realtime emissive and not black under the realtime flag, baked emissive
// and not black under the baked one.
bool IsDrawnInGIEmission(uint32_t flags, uint32_t lightmapFlags);
// The mesh subset of a renderer's material slot under its static batch.
int32_t GetGIMetaSubsetIndex(const StaticBatchInfo& batch, int32_t slot);

// Fills the texels of alpha 0 from their 3x3 neighbourhood `passes` times
// (with an id map only neighbours of the texel's own id count), reduces the
// image `downsample` times by 2x2 boxes, then copies the (width >>
// downsample) x (height >> downsample) texels to the destination. The image
// holds four bytes (RGBA8) or four half floats a texel, rows packed. An id
// map of another size than the image is read at the texel's relative place.
void PostProcessRGBA8(const uint8_t* image, int32_t width, int32_t height, int32_t downsample, int32_t passes, void* destination,
                      const GITexelIdMap* ids);
void PostProcessRGBAHalf(const uint16_t* image, int32_t width, int32_t height, int32_t downsample, int32_t passes, void* destination,
                         const GITexelIdMap* ids);

// The albedo of the objects (RGBA8), rendered at width x height; with the
// post-process flag dilated and reduced, else copied as rendered. False
// without a graphics device ("Error: Global Illumination requires a graphics
// device to render albedo."), a render target or a read-back.
bool RenderGIAlbedo(int32_t width, int32_t height, const GIMetaObject* objects, size_t count, void* destination, int32_t downsample,
                    int32_t passes, uint32_t flags, bool postProcess, const GITexelIdMap* ids);
// The emission (four half floats a texel), likewise.
bool RenderGIEmission(int32_t width, int32_t height, const GIMetaObject* objects, size_t count, void* destination, int32_t downsample,
                      int32_t passes, uint32_t flags, bool postProcess, const GITexelIdMap* ids);
// Renders the objects into an image of the image's size and reads it back;
// with the swap flag four-byte texels read as A, R, G, B become R, G, B, A.
bool RenderGIMetaPassImage(int32_t mode, const GIMetaObject* objects, size_t count, uint32_t flags, ImageBuffer& image, bool swap);
// Draws the objects with their meta passes into the active target under the
// matrices the caller set.
void DrawObjectsWithMetaPass(uint32_t flags, const GIMetaObject* objects, size_t count, int32_t mode);

// The objects of a system of the mapping: its renderers in mapping order,
// each at its place in the system.
void CollectGIMetaObjects(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, dynamic_array<GIMetaObject>& out);
// The runtime's albedo or emission of a system at width x height texels:
// rendered at twice the size, dilated within the system's texel ids and
// reduced once.
bool RenderGISystemWithMetaPass(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, const GISystemData& data, int32_t width,
                                int32_t height, bool emission, void* out);
