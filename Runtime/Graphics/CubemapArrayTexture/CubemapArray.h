#pragma once

#include <cstdint>

#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Any number of cubemaps of one square size and format in one CPU block:
// six faces per cubemap, in the order the device's cube uploads take them,
// each face with its own 2D mip chain, faces back to back; uploaded as one
// device cube array. The stored colour space picks the upload format; the
// readable flag decides whether the block survives the upload. Main thread.
class CubemapArray final : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(CubemapArray, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 188;
    static constexpr int kFaceCount = 6;

    CubemapArray(MemLabelId label, ObjectCreationMode mode);
    ~CubemapArray() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    void Reset() override;
    size_t GetMemorySize() const override { return static_cast<size_t>(m_DataSize); }

    bool CanReloadFromDisk() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    int GetImageCount() const override { return m_CubemapCount * kFaceCount; }
    TextureDimension GetDimension() const override { return kTexDimCubeArray; }
    void AddToUploadRequest(TextureUploadRequest& request, int mipCount) override;
    bool IsReadable() const override { return m_IsReadable; }
    // Kept on a non-forced unload when keepOnUnload is set.
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    // The top level of face 0 of cubemap 0.
    bool ExtractImage(ImageBuffer& image, int imageIndex) const override;

    // Empty storage filled with 0xFF; false (logged) leaves the texture as it
    // was. Needs the device's cube array support; height must be in range
    // too, but only width is stored.
    bool InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipmaps);
    void UploadTexture();
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    void ReleaseGfxTexture();

    int GetCubemapCount() const { return m_CubemapCount; }
    TextureFormat GetFormat() const { return m_Format; }
    uint8_t* GetImageData() { return m_Data; }
    const uint8_t* GetImageData() const { return m_Data; }
    uint64_t GetImageDataSize() const { return m_DataSize; }
    uint64_t GetFaceDataSize() const { return m_FaceDataSize; }
    // The top level of face (cubemap x 6 + face); null past the last or
    // without data.
    uint8_t* GetFaceData(int element);
    bool IsUploaded() const { return m_Uploaded; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void SetKeepOnUnload(bool keep) { m_KeepOnUnload = keep; }

private:
    void FreeImageData();

    int32_t m_Width = 0;
    int32_t m_CubemapCount = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    uint64_t m_FaceDataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_KeepOnUnload = false;
};

// Defines RegisterClass_CubemapArray(module name), added by the module registration.
void RegisterClass_CubemapArray(const char* moduleName);
