#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "Host/GIKit/GIUpdateManager.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Utilities/Hash128.h"

class EnlightenSceneMapping;
class Texture2D;
struct GISystemData;

// The kinds of texture the realtime GI runtime keeps: its outputs, its
// inputs and views of its data.
enum GITextureKind : int32_t
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectional = 6,
    kGITextureInputWorkspace = 7,
    // No kind of its own: the values every kind without a row is made with.
    kGITextureUnhandled = 8,
    kGITextureBakedAlbedo = 9,
    kGITextureBakedEmissive = 10,
    kGITextureBakedCharting = 11,
    kGITextureBakedTexelValidity = 12,
    kGITextureBakedUVOverlap = 13,
    kGITextureBakedLightmapCulling = 14,
    kGITextureKindCount = 15,
};

// How a kind's texture is made.
struct GITextureKindRow
{
    const char* nameSuffix = "";
    TextureFormat format = kTexFormatRGBA32;
    // The texture's usage mode.
    int32_t usage = 0;
    // 1 sRGB, 0 linear.
    int32_t colorSpace = 1;
    // Texture2D::InitTexture flags.
    uint32_t initFlags = 0;
    bool pointFilter = false;
};

// The row of a kind; the irradiance row depends on whether the device
// samples RGB9e5 (graphics format 73). False, with the values of the
// unhandled row, for kind 8 and for kinds outside 0..14.
bool GetGITextureKindRow(int32_t kind, bool rgb9e5Supported, GITextureKindRow& row);

// A texture of a kind: named "Velto GI (<w>x<h>)" plus the kind's suffix, no
// mips, wrap mode 1, hide flags 61, every texel zero and uploaded. With a
// label the texture and its pixel record are made under it. A kind without
// a row logs "Explicitly handle all the GI texture types in
// BuildSystemTexture." and is made like kind 8. Null when the texture
// cannot be made (size or format refused).
Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t kind, std::optional<MemLabelId> label = std::nullopt);

// The size of the input-workspace texture for a point count: the integer
// square root (at least 1) wide, count / width + 1 high; false for no points.
bool GetGIInputWorkspaceTextureSize(int32_t pointCount, int32_t& width, int32_t& height);

// The size of a kind's texture for one system's loaded data: albedo and
// emission at half the output size (only with that texture data loaded),
// charting, irradiance and directionality at the output size, the input
// workspace from its point count. False for other kinds or missing data.
bool GetGITextureSize(const GISystemData* system, int32_t kind, int32_t& width, int32_t& height);

// A kind's size for an atlas of columns x rows systems of one system's size:
// irradiance and directionality share their border texels
// (columns x (width - 1) + 1 by rows x (height - 1) + 1), the other kinds
// lie side by side.
void GetGIAtlasTextureSize(int32_t kind, int32_t columns, int32_t rows, int32_t& width, int32_t& height);

// The atlas size rule applied when the mapping places the system (by its
// input hash) first in an atlas of systems; sizes unchanged otherwise.
// True when it applied.
bool ApplyGIAtlasTextureSize(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, int32_t kind, int32_t& width,
                             int32_t& height);

// The engine's GPU texture handed to the kit: it stands for an updater,
// which it owns once the kit releases it.
class VeltoGPUTexture final : public Enlighten::IGpuTexture
{
public:
    explicit VeltoGPUTexture(Enlighten::IGpuTextureUpdater* updater) : m_Updater(updater) {}
    // Releases the updater, then frees itself to the kit's allocator.
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    Enlighten::IGpuTextureUpdater* m_Updater = nullptr;
};

// Null for a null updater or when the kit's allocator has no memory.
VeltoGPUTexture* CreateVeltoGPUTexture(Enlighten::IGpuTextureUpdater* updater);

// A counted reference to a texture's shared use: taking it raises the
// texture's count, dropping it lowers it (the last one destroys the texture).
class GITextureReference
{
public:
    GITextureReference() = default;
    explicit GITextureReference(Texture2D* texture);
    GITextureReference(const GITextureReference& other) : GITextureReference(other.Get()) {}
    GITextureReference& operator=(const GITextureReference& other);
    ~GITextureReference() { Reset(); }
    void Reset();
    // Null once the texture is gone, also when the engine deleted it
    // outside the count (as its shut-down deletes every object).
    Texture2D* Get() const;
    explicit operator bool() const { return Get() != nullptr; }

private:
    Texture2D* m_Texture = nullptr;
    InstanceID m_InstanceID = kInstanceIDNone;
};

// What a runtime-texture job reads: a system's loaded data by radiosity hash,
// the scene mapping, an atlas's GI output texture (index 0 irradiance, 1
// directionality) by a system's input hash, and whether the outputs are
// produced on the GPU.
struct GIRuntimeTextureSources
{
    std::function<GISystemData*(const Hash128& radiositySystemHash)> findSystem;
    const EnlightenSceneMapping* mapping = nullptr;
    std::function<Texture2D*(const Hash128& inputSystemHash, int32_t index)> outputTexture;
    // Fills the buffer (an albedo buffer of the system's size) with the
    // system's input lighting from the kit; false when it could not.
    std::function<bool(const Hash128& radiositySystemHash, void* buffer, int32_t bytes)> copyInputLighting;
    bool outputOnGpu = false;
};

// One request for a texture of a kind made from one system (by its input
// hash) or from every system of its atlas.
struct CreateEnlightenRuntimeTextureJob
{
    int32_t kind = 0;
    Hash128 systemHash;
    // The atlas's output texture for irradiance and directionality.
    Texture2D* sourceTexture = nullptr;
    GITextureReference result;
};

enum GIRuntimeTextureFillStatus : int32_t
{
    kGIFillDone = 0,
    kGIFillNoSize = 2,
    kGIFillNotMapped = 3,
    kGIFillNoSource = 4,
    kGIFillNoData = 5,
    kGIFillNoResult = 6,
};

// Sizes (atlas rule included) and makes the job's texture; true when the job
// holds one. False for a system the mapping does not know or a kind without
// a size.
bool CreateRuntimeTexture(const GIRuntimeTextureSources& sources, CreateEnlightenRuntimeTextureJob& job);
// Fills the job's texture from the system's data (or its atlas's systems).
GIRuntimeTextureFillStatus FillRuntimeTexture(const GIRuntimeTextureSources& sources, CreateEnlightenRuntimeTextureJob& job,
                                              const Hash128& inputSystemHash, int32_t kind);
// Creates, fills and uploads; a new reference to the texture, or none.
GITextureReference BuildRuntimeTexture(const GIRuntimeTextureSources& sources, CreateEnlightenRuntimeTextureJob& job);
// Copies one system's raw texels of a kind (4 bytes each, count of them);
// false for a system without that data or kinds other than albedo,
// emission and the input workspace (one texel per workspace point, its lit
// colour from the kit's copy of the input lighting).
bool FetchSystemTextureData(const GIRuntimeTextureSources& sources, const Hash128& radiositySystemHash, int32_t kind, void* destination,
                            int32_t texelCount);
