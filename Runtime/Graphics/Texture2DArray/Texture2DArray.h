#pragma once

#include <cstdint>

#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Equally sized 2D images (slices), each with its own mip chain, in one CPU
// block (slice 0 with its levels, then slice 1, ...), uploaded to the device
// in one call. The stored colour space picks the upload format; the readable
// flag decides whether the block survives the upload. Main thread.
class Texture2DArray final : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(Texture2DArray, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 187;

    Texture2DArray(MemLabelId label, ObjectCreationMode mode);
    ~Texture2DArray() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    size_t GetMemorySize() const override { return static_cast<size_t>(m_DataSize); }

    void ApplySettings() override;
    bool CanReloadFromDisk() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    void AddToUploadRequest(TextureUploadRequest& request, int mipCount) override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    // Mip 0 of slice 0.
    bool ExtractImage(ImageBuffer& image, int imageIndex) const override;

    // Empty storage filled with 0xFF; false (logged) leaves the texture as it
    // was. Needs the device's 2D array support.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps);
    void UploadTexture();
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    void ReleaseGfxTexture();

    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetImageData() { return m_Data; }
    const uint8_t* GetImageData() const { return m_Data; }
    uint64_t GetImageDataSize() const { return m_DataSize; }
    uint64_t GetSliceDataSize() const { return m_SliceDataSize; }
    // The pixels of a slice's top level; null past the last slice or without
    // data.
    uint8_t* GetSliceData(int slice);
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

private:
    void FreeImageData();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    uint64_t m_SliceDataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
};

// Defines RegisterClass_Texture2DArray(module name), added by the module registration.
void RegisterClass_Texture2DArray(const char* moduleName);
