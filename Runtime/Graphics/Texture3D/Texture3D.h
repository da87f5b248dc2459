#pragma once

#include <cstdint>

#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Math/Color.h"

// A volume texture: every mip level of every depth slice in one CPU block
// (levels from the largest, slices of a level one after another, rows packed),
// uploaded to the device in one call. The readable flag decides whether the
// block survives the upload. Compressed formats are refused; the colour space
// is not stored (uploads use the linear graphics format). Main thread.
class Texture3D final : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 117;
    static constexpr int kMaxSize = 2048;

    Texture3D(MemLabelId label, ObjectCreationMode mode);
    ~Texture3D() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // The load thread's hook: queues the upload of stream data.
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    size_t GetMemorySize() const override { return static_cast<size_t>(m_DataSize); }

    // Filtering falls back to point when the format's first supported
    // fallback cannot be filtered.
    void ApplySettings() override;
    bool CanReloadFromDisk() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim3D; }
    void AddToUploadRequest(TextureUploadRequest& request, int mipCount) override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    // The first height rows of mip 0 (slice 0).
    bool ExtractImage(ImageBuffer& image, int imageIndex) const override;

    // Empty storage of the size, filled with 0xCD, with one pixel of padding
    // after it; false (logged) leaves the texture as it was.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmaps);
    void UploadTexture();
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    // One mip level as float colours, slices stacked (width x height x depth
    // entries); nothing for a null array, logged without data or for a mip
    // outside the chain.
    void GetPixels(ColorRGBAf* colors, int mip) const;
    void ReleaseGfxTexture();

    // The bytes of the first mipCount levels.
    static uint64_t CalculateDataSize(int mipCount, int width, int height, int depth, TextureFormat format);

    int GetDepth() const { return m_Depth; }
    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetImageData() { return m_Data; }
    const uint8_t* GetImageData() const { return m_Data; }
    uint64_t GetImageDataSize() const { return m_DataSize; }
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

private:
    void FreeImageData();
    void SetTexelSizeFromSize();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
};

// Defines RegisterClass_Texture3D(module name), added by the module registration.
void RegisterClass_Texture3D(const char* moduleName);
