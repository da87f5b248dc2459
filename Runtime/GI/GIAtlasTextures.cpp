/*
 * Keeps one reference-counted record of three textures per atlas and hands out the address at
 * which a system's output starts inside them. A request goes from the system's input hash through
 * the scene mapping to its atlas, acquires the atlas record, makes missing textures, and checks
 * that the system's region fits before answering a pointer. The updater created at the end carries
 * such a pointer, its row size and the record's lock to the kit. The output format table is shared
 * by all of this, so it has to be settled before row sizes and textures are derived from it.
 */
#include "Runtime/GI/GIAtlasTextures.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Host/GIKit/GeoMemory.h"
#include "Host/GIKit/GeoRGBXTexture.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GIRuntimeTextures.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"

namespace
{
// Indexed by texture slot. Only entry 0 is changed at run time, through
// SetGIIrradianceOutputFormat, and without a lock.
TextureFormat s_OutputFormats[kGIAtlasTextureCount] = {kTexFormatRGB9E5Float, kTexFormatRGBA32, kTexFormatRGBA32};

// Records hold ids rather than pointers, so a texture that was destroyed or is not loaded comes
// back as null instead of dangling. Id 0 means no texture was made.
Texture2D* ResolveTexture(InstanceID id)
{
    return id != 0 ? dynamic_cast<Texture2D*>(InstanceIDToObjectIfLoaded(id)) : nullptr;
}

// On false, system may still be set while atlas is null, so callers go by the answer and not by
// the first pointer.
bool FindSystemAndAtlas(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, const EnlightenSystemInformation*& system,
                        const EnlightenSystemAtlasInformation*& atlas)
{
    system = mapping.FindSystemByInputHash(inputSystemHash);
    atlas = system != nullptr ? mapping.GetAtlasOfSystem(*system) : nullptr;
    return atlas != nullptr;
}

// Makes the texture of an atlas slot when it does not resolve.
Texture2D* EnsureAtlasTexture(GIAtlasTextures& record, int32_t slot, int32_t size, int32_t kind)
{
    if (Texture2D* existing = record.GetTexture(slot))
        return existing;
    Texture2D* texture = BuildSystemTexture(size, size, kind);
    // A failed build stores id 0, so the next request tries again.
    record.textureIds[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
    record.dirty[slot] = true;
    // A new texture holds no solved output yet, so it is due for upload but not marked valid.
    record.valid[slot] = false;
    return texture;
}

// The system's RGBX image into texture 2 at the system's offset, clipped to
// the texture.
void CopyRGBXImage(Texture2D& texture, const GISystemData* data, const EnlightenSystemInformation& system)
{
    // Split off from other holders of the pixel data before the writable view is taken, so that
    // they do not see the copy.
    texture.UnshareTextureData();
    ImageView view;
    const Geo::GeoRGBXTexture* image = data != nullptr ? static_cast<const Geo::GeoRGBXTexture*>(data->rgbxTexture) : nullptr;
    if (image == nullptr || image->GetTexels() == nullptr || !texture.GetWritableImageReference(view, 0, 0))
        return;
    const int32_t x0 = system.atlasOffsetX, y0 = system.atlasOffsetY;
    // With the offset inside the texture, the column and row limits below cannot turn negative
    // through it.
    if (x0 < 0 || y0 < 0 || x0 >= view.width || y0 >= view.height)
        return;
    const int32_t pixelBytes = GetTextureFormatBytesPerPixel(texture.GetTextureFormat());
    // The source steps by the image's full row even when fewer columns are copied. A 64-pixel-wide
    // image at x offset 100 of a 128-pixel texture copies 28 pixels a row but still advances 64,
    // or later rows would start at the wrong pixel.
    const int32_t rowBytes = static_cast<int32_t>(GetTextureRowBytes(image->GetWidth(), texture.GetTextureFormat()));
    const int32_t columns = std::min(image->GetWidth(), view.width - x0);
    const int32_t rows = std::min(image->GetHeight(), view.height - y0);
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(view.GetRow(y0 + y) + static_cast<size_t>(x0) * pixelBytes, image->GetTexels() + static_cast<size_t>(y) * rowBytes,
                    static_cast<size_t>(columns) * pixelBytes);
}
} // namespace

TextureFormat GetGIOutputFormat(int32_t outputIndex)
{
    // An index outside the table answers the four-byte format instead of reading past the array.
    return outputIndex >= 0 && outputIndex < kGIAtlasTextureCount ? s_OutputFormats[outputIndex] : kTexFormatRGBA32;
}

void SetGIIrradianceOutputFormat(TextureFormat format)
{
    s_OutputFormats[0] = format;
}

int32_t GetGIOutputFormatCode(TextureFormat format)
{
    return format == kTexFormatRGB9E5Float ? 11 : 3;
}

int32_t GetGIKitIrradianceOutputFormat(TextureFormat format)
{
    return format == kTexFormatRGB9E5Float ? Enlighten::kIrradianceOutputRgb9e5 : Enlighten::kIrradianceOutputRgbm;
}

void SetOutputTextureFormat()
{
    SetGIIrradianceOutputFormat(GetGraphicsCaps().IsFormatSupported(kFormatRGB9E5_UFloat, kUsageSample) ? kTexFormatRGB9E5Float
                                                                                                      : kTexFormatRGBA32);
}

bool GetGIOutputFormatIsRGB9E5()
{
    return GetGIOutputFormat(0) == kTexFormatRGB9E5Float;
}

Texture2D* GIAtlasTextures::GetTexture(int32_t index) const
{
    return index >= 0 && index < kGIAtlasTextureCount ? ResolveTexture(textureIds[index]) : nullptr;
}

// Only reads the use count and does not lower it: users must have given up their uses before, and
// a count of 1 already refuses. A null record counts as released, so the map can drop its entry.
bool GIAtlasTextures::Release(GIAtlasTextures* record)
{
    if (record == nullptr)
        return true;
    if (record->useCount.load() > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return false;
    }
    for (int32_t i = 0; i < kGIAtlasTextureCount; ++i)
        if (Texture2D* texture = record->GetTexture(i))
            Object::DeleteInstance(texture);
    delete record;
    return true;
}

GIAtlasTextures* GIAtlasTextureMap::Find(const Hash128& atlasHash) const
{
    const auto found = m_Records.find(atlasHash);
    return found != m_Records.end() ? found->second : nullptr;
}

GIAtlasTextures* GIAtlasTextureMap::Acquire(const Hash128& atlasHash)
{
    // A missing hash gets a null entry here, and the reference lets the new record be stored
    // without a second lookup.
    GIAtlasTextures*& record = m_Records[atlasHash];
    if (record == nullptr)
        record = new GIAtlasTextures();
    else
        record->useCount.fetch_add(1);
    return record;
}

void GIAtlasTextureMap::ReleaseAll()
{
    // erase answers the following iterator, which keeps the walk valid. Records still in use stay
    // in the map.
    for (auto it = m_Records.begin(); it != m_Records.end();)
        it = GIAtlasTextures::Release(it->second) ? m_Records.erase(it) : std::next(it);
}

void GIAtlasTextureMap::Release(const Hash128& atlasHash)
{
    const auto found = m_Records.find(atlasHash);
    // The entry is erased only when the record was really freed; a refused record must remain
    // findable for its users.
    if (found != m_Records.end() && GIAtlasTextures::Release(found->second))
        m_Records.erase(found);
}

void* GetSystemOutputPixels(GIAtlasTextureMap& atlases, const GIFindSystemData& findSystem, const Hash128& inputSystemHash,
                            int32_t outputIndex, GIAtlasTextures*& record, const EnlightenSceneMapping& mapping)
{
    record = nullptr;
    const EnlightenSystemInformation* system = nullptr;
    const EnlightenSystemAtlasInformation* atlas = nullptr;
    if (!FindSystemAndAtlas(mapping, inputSystemHash, system, atlas))
        return nullptr;
    const int32_t size = atlas->atlasSize;
    // Each call that gets this far takes one use of the record, so asking for both outputs of a
    // system takes two.
    GIAtlasTextures* atlasRecord = atlases.Acquire(atlas->atlasHash);
    // Any index but 1 is served from the irradiance slot.
    const int32_t slot = outputIndex == 1 ? 1 : 0;
    Texture2D* texture = EnsureAtlasTexture(*atlasRecord, slot, size, slot == 0 ? kGITextureIrradiance : kGITextureDirectionality);
    // Calling an empty std::function would throw, so a missing finder is treated like a system
    // without loaded data.
    GISystemData* data = findSystem ? findSystem(system->radiositySystemHash) : nullptr;
    if (slot == 1)
    {
        if (Texture2D* images = EnsureAtlasTexture(*atlasRecord, 2, size, kGITextureDirectionality))
        {
            CopyRGBXImage(*images, data, *system);
            // The copy is done here and not by a solve, so the flags of slot 2 are raised here as
            // well.
            atlasRecord->dirty[2] = true;
            atlasRecord->valid[2] = true;
        }
    }
    // Set before the remaining checks, so a null answer below can come with a record whose use is
    // already counted.
    record = atlasRecord;
    if (texture == nullptr)
        return nullptr;
    // The kit writes the system's whole output there: it must lie inside.
    const Enlighten::RadSystemCore* core = data != nullptr ? data->radSystemCore : nullptr;
    // Without a loaded core the region is taken as one pixel, which still checks the offset. In a
    // 128-pixel atlas, offset 96 with width 32 ends at 128 and passes, while offset 97 is refused.
    const int32_t width = core != nullptr ? core->m_OutputWidth : 1, height = core != nullptr ? core->m_OutputHeight : 1;
    if (system->atlasOffsetX < 0 || system->atlasOffsetY < 0 || system->atlasOffsetX + width > texture->GetDataWidth() ||
        system->atlasOffsetY + height > texture->GetDataHeight())
        return nullptr;
    // Must precede taking the data pointer, because unsharing may move the texture to another
    // buffer.
    texture->UnshareTextureData();
    SharedTextureData* pixels = texture->GetSharedTextureData();
    if (pixels == nullptr || !pixels->HasData())
        return nullptr;
    const TextureFormat format = texture->GetTextureFormat();
    // For offset (4, 2) in a 128-pixel atlas of four-byte pixels this is 2 * 512 + 4 * 4 = 1040
    // bytes into the data.
    return pixels->GetData() + static_cast<size_t>(system->atlasOffsetY) * GetTextureRowBytes(size, format) +
           static_cast<size_t>(system->atlasOffsetX) * GetTextureFormatBytesPerPixel(format);
}

int32_t GetSystemOutputRowBytes(const Hash128& inputSystemHash, int32_t outputIndex, const EnlightenSceneMapping& mapping)
{
    const EnlightenSystemInformation* system = nullptr;
    const EnlightenSystemAtlasInformation* atlas = nullptr;
    if (!FindSystemAndAtlas(mapping, inputSystemHash, system, atlas))
        return 0;
    // Computed from the format table, whereas the pixel address uses the texture's own format; the
    // two have to agree for the kit to step through rows correctly.
    return static_cast<int32_t>(GetTextureRowBytes(atlas->atlasSize, GetGIOutputFormat(outputIndex)));
}

void VeltoGPUTextureUpdater::Release()
{
    // The object was built by placement new in kit memory, so it is destroyed by hand and then
    // freed; no member may be touched afterwards.
    this->~VeltoGPUTextureUpdater();
    GEO_ALIGNED_FREE(this, "VeltoGPUTextureUpdater this");
}

VeltoGPUTextureUpdater* CreateVeltoGPUTextureUpdater(int32_t formatCode, int32_t rowBytes, int32_t width, int32_t height, void* pixels,
                                                     int32_t outputIndex, std::mutex* pixelsLock)
{
    void* memory = GEO_ALIGNED_MALLOC(sizeof(VeltoGPUTextureUpdater), alignof(VeltoGPUTextureUpdater), "VeltoGPUTextureUpdater");
    if (memory == nullptr)
        return nullptr;
    // The colour space is captured now, and a later change does not reach an existing updater.
    return new (memory) VeltoGPUTextureUpdater(formatCode, rowBytes, width, height, pixels, static_cast<int32_t>(GetActiveColorSpace()),
                                               outputIndex, pixelsLock);
}
