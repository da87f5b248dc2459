#pragma once

#include <cstdint>

#include "Runtime/Graphics/Texture/PixelBlockTexture.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Math/Color.h"

// A volume texture: every mip level of every depth slice in one CPU block
// (levels from the largest, slices of a level one after another, rows packed),
// uploaded to the device in one call. The readable flag decides whether the
// block survives the upload. Compressed formats are refused; the colour space
// is not stored (uploads use the linear graphics format). Main thread.
class Texture3D final : public PixelBlockTexture
{
    // Registered on the texture base: the block base is code only.
    VELTO_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 117;
    static constexpr int kMaxSize = 2048;

    Texture3D(MemLabelId label, ObjectCreationMode mode);

    // Filtering falls back to point when the format's first supported
    // fallback cannot be filtered.
    void ApplySettings() override;
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim3D; }
    void AddToUploadRequest(TextureUploadRequest& request, int mipCount) override;
    // The first height rows of mip 0 (slice 0).
    bool ExtractImage(ImageBuffer& image, int imageIndex) const override;

    // Empty storage of the size, filled with 0xCD, with one pixel of padding
    // after it; false (logged) leaves the texture as it was.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps);
    void UploadTexture() override;
    void RebuildMipMap() override;
    // One mip level as float colours, slices stacked (width x height x depth
    // entries); nothing for a null array, logged without data or for a mip
    // outside the chain.
    void GetPixels(ColorRGBAf* colors, int mip) const;

    // The bytes of the first mipCount levels.
    static uint64_t CalculateDataSize(int mipCount, int width, int height, int depth, TextureFormat format);

    int GetDepth() const { return m_Depth; }

private:
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
};

// Defines RegisterClass_Texture3D(module name), added by the module registration.
void RegisterClass_Texture3D(const char* moduleName);
