#pragma once

#include <cstdint>

#include "Runtime/Graphics/Texture/PixelBlockTexture.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Any number of cubemaps of one square size and format in one CPU block:
// six faces per cubemap, in the order the device's cube uploads take them,
// each face with its own 2D mip chain, faces back to back; uploaded as one
// device cube array. The stored colour space picks the upload format; the
// readable flag decides whether the block survives the upload. Main thread.
class CubemapArray final : public PixelBlockTexture
{
    // Registered on the texture base: the block base is code only.
    VELTO_DECLARE_OBJECT_CLASS(CubemapArray, Texture)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 188;
    static constexpr int kFaceCount = 6;

    CubemapArray(MemLabelId label, ObjectCreationMode mode);

    int GetDataHeight() const override { return m_Width; }
    int GetImageCount() const override { return m_CubemapCount * kFaceCount; }
    TextureDimension GetDimension() const override { return kTexDimCubeArray; }
    void AddToUploadRequest(TextureUploadRequest& request, int mipCount) override;
    // Kept on a non-forced unload when keepOnUnload is set.
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    // The top level of face 0 of cubemap 0.
    bool ExtractImage(ImageBuffer& image, int imageIndex) const override;

    // Empty storage filled with 0xFF; false (logged) leaves the texture as it
    // was. Needs the device's cube array support; height must be in range
    // too, but only width is stored.
    bool InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipmaps);
    void UploadTexture() override;
    void RebuildMipMap() override;

    int GetCubemapCount() const { return m_CubemapCount; }
    uint64_t GetFaceDataSize() const { return m_FaceDataSize; }
    // The top level of face (cubemap x 6 + face); null past the last or
    // without data.
    uint8_t* GetFaceData(int element);
    void SetKeepOnUnload(bool keep) { m_KeepOnUnload = keep; }

private:
    int32_t m_CubemapCount = 0;
    uint64_t m_FaceDataSize = 0;
    bool m_KeepOnUnload = false;
};

// Defines RegisterClass_CubemapArray(module name), added by the module registration.
void RegisterClass_CubemapArray(const char* moduleName);
