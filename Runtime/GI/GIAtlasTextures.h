#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "Host/GIKit/GIUpdateManager.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Utilities/Hash128.h"

class EnlightenSceneMapping;
class Texture2D;
struct GISystemData;

// The output textures of an atlas: 0 irradiance, 1 directionality, 2 the
// systems' RGBX images.
constexpr int32_t kGIAtlasTextureCount = 3;

// The texture format of an output index; the irradiance format (22 until the
// graphics capabilities choose) is set by the runtime.
TextureFormat GetGIOutputFormat(int32_t outputIndex);
void SetGIIrradianceOutputFormat(TextureFormat format);
// The kit's format code of a texture format: 11 for RGB9e5, else 3 (four
// 8-bit channels).
int32_t GetGIOutputFormatCode(TextureFormat format);
// The kit's irradiance output format for the output texture format: 5
// (RGB9e5) for format 22, else 6 (RGBM).
int32_t GetGIKitIrradianceOutputFormat(TextureFormat format);
// Once the graphics capabilities are known: irradiance is RGB9e5 when the
// device samples graphics format 73, else RGBM in four bytes.
void SetOutputTextureFormat();
bool GetGIOutputFormatIsRGB9E5();

// The textures one atlas's systems share. The kit sets the dirty and valid
// flags from its update; the main thread clears a dirty flag before the
// upload. The kit's workers write the output pixels holding pixelsLock, and
// the upload reads them holding it: the next update's solve runs while the
// main thread uploads the last one's.
struct GIAtlasTextures
{
    InstanceID textureIds[kGIAtlasTextureCount] = {};
    std::mutex pixelsLock;
    std::atomic<bool> dirty[kGIAtlasTextureCount] = {};
    std::atomic<bool> valid[kGIAtlasTextureCount] = {};
    // The systems using the record; 1 at creation.
    std::atomic<int32_t> useCount{1};

    Texture2D* GetTexture(int32_t index) const;
    // Destroys the textures and frees the record when no system uses it
    // (true); otherwise logs "Attempting to release atlas texture that is in
    // use. Cannot release texture." and keeps it.
    static bool Release(GIAtlasTextures* record);
};

// The atlas records by "atlasHash".
class GIAtlasTextureMap
{
public:
    GIAtlasTextureMap() = default;
    GIAtlasTextureMap(const GIAtlasTextureMap&) = delete;
    GIAtlasTextureMap& operator=(const GIAtlasTextureMap&) = delete;
    ~GIAtlasTextureMap() { ReleaseAll(); }

    GIAtlasTextures* Find(const Hash128& atlasHash) const;
    // The existing record with its use count raised, or a new one.
    GIAtlasTextures* Acquire(const Hash128& atlasHash);
    // Releases every record; the freed ones leave the map.
    void ReleaseAll();
    // Releases the record of the hash; freed, it leaves the map.
    void Release(const Hash128& atlasHash);
    size_t Size() const { return m_Records.size(); }
    const std::map<Hash128, GIAtlasTextures*>& Records() const { return m_Records; }

private:
    std::map<Hash128, GIAtlasTextures*> m_Records;
};

// A system's loaded data by its radiosity hash.
using GIFindSystemData = std::function<GISystemData*(const Hash128& radiositySystemHash)>;

// Where the kit writes one output of a system (by input hash): the atlas
// record is found or made, the output texture (and for directionality the
// RGBX texture, refilled with the system's image at its offset) made when
// missing; answers the address of the system's first pixel and sets the
// record. Null (record null) for a system or atlas the mapping does not
// know, a texture that cannot be made, or a region outside the atlas.
void* GetSystemOutputPixels(GIAtlasTextureMap& atlases, const GIFindSystemData& findSystem, const Hash128& inputSystemHash,
                            int32_t outputIndex, GIAtlasTextures*& record, const EnlightenSceneMapping& mapping);
// The row bytes of the system's atlas texture of an output; 0 without atlas.
int32_t GetSystemOutputRowBytes(const Hash128& inputSystemHash, int32_t outputIndex, const EnlightenSceneMapping& mapping);

// The kit's writer of one system's region of an atlas texture.
class VeltoGPUTextureUpdater final : public Enlighten::IGpuTextureUpdater
{
public:
    VeltoGPUTextureUpdater(int32_t formatCode, int32_t rowBytes, int32_t width, int32_t height, void* pixels, int32_t colorSpace,
                           int32_t outputIndex, std::mutex* pixelsLock = nullptr)
        : m_FormatCode(formatCode), m_RowBytes(rowBytes), m_Width(width), m_Height(height), m_Pixels(pixels), m_ColorSpace(colorSpace),
          m_OutputIndex(outputIndex), m_PixelsLock(pixelsLock)
    {
    }
    // Frees itself to the kit's allocator.
    void Release() override;
    void* GetTexturePointer() override { return m_Pixels; }
    int32_t GetRowBytes() override { return m_RowBytes; }
    int32_t GetLockFlags() override { return 0; }
    int32_t GetSliceCount() override { return 1; }
    // Hold the pixels' lock, when the writer has one, from the first write
    // to the last.
    void BeginUpdate() override
    {
        if (m_PixelsLock != nullptr)
            m_PixelsLock->lock();
    }
    void EndUpdate() override
    {
        if (m_PixelsLock != nullptr)
            m_PixelsLock->unlock();
    }
    void Invalidate() override {}
    void Flush() override {}
    bool IsFormatCompatible(int32_t formatCode) override { return formatCode == m_FormatCode; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetColorSpace() const { return m_ColorSpace; }
    int32_t GetOutputIndex() const { return m_OutputIndex; }

private:
    int32_t m_FormatCode;
    int32_t m_RowBytes;
    int32_t m_Width;
    int32_t m_Height;
    void* m_Pixels;
    int32_t m_ColorSpace;
    int32_t m_OutputIndex;
    std::mutex* m_PixelsLock;
};

// Null when the kit's allocator has no memory. The lock, when given, is the
// pixels' (the atlas record's pixelsLock), held for each update.
VeltoGPUTextureUpdater* CreateVeltoGPUTextureUpdater(int32_t formatCode, int32_t rowBytes, int32_t width, int32_t height, void* pixels,
                                                     int32_t outputIndex, std::mutex* pixelsLock = nullptr);
