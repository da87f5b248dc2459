#pragma once

#include <cstdint>

#include "Runtime/Graphics/Texture/PixelBlockTexture.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Equally sized 2D images (slices), each with its own mip chain, in one CPU
// block (slice 0 with its levels, then slice 1, ...), uploaded to the device
// in one call. The stored colour space picks the upload format; the readable
// flag decides whether the block survives the upload. Main thread.
class Texture2DArray final : public PixelBlockTexture
{
    // Registered on the texture base: the block base is code only.
    VELTO_DECLARE_OBJECT_CLASS(Texture2DArray, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 187;

    Texture2DArray(MemLabelId label, ObjectCreationMode mode);

    void ApplySettings() override;
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    void AddToUploadRequest(TextureUploadRequest& request, int mipCount) override;
    // Mip 0 of slice 0.
    bool ExtractImage(ImageBuffer& image, int imageIndex) const override;

    // Empty storage filled with 0xFF; false (logged) leaves the texture as it
    // was. Needs the device's 2D array support.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps);
    void UploadTexture() override;
    void RebuildMipMap() override;

    int GetDepth() const { return m_Depth; }
    uint64_t GetSliceDataSize() const { return m_SliceDataSize; }
    // The pixels of a slice's top level; null past the last slice or without
    // data.
    uint8_t* GetSliceData(int slice);

private:
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    uint64_t m_SliceDataSize = 0;
};

// Defines RegisterClass_Texture2DArray(module name), added by the module registration.
void RegisterClass_Texture2DArray(const char* moduleName);
