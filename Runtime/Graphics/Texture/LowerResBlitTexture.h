#pragma once

#include "Runtime/Graphics/Texture/Texture.h"

// The display's lower-resolution colour buffer as a texture to blit from: a
// texture id and a size, no pixels and no device texture of its own. The
// display code registers its colour buffer under the id in the texture
// resource map; the sampler state of that buffer is never touched.
class LowerResBlitTexture final : public Texture
{
    VELTO_DECLARE_OBJECT_CLASS(LowerResBlitTexture, Texture)

public:
    static constexpr int32_t kPersistentTypeID = 1480428607;

    LowerResBlitTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

    // Clears the id's entry in the texture resource map, then the texture's part.
    void PrepareForDestruction() override;

    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageBuffer&, int) const override { return false; }

    // The texel size follows (1 / width, 1 / height), positive as GL samples
    // it; an empty side keeps texel size 1.
    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
        SetTexelSize(width > 0 ? 1.0f / static_cast<float>(width) : 1.0f, height > 0 ? 1.0f / static_cast<float>(height) : 1.0f);
    }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

// Defines RegisterClass_LowerResBlitTexture(module name), which the module's
// registration adds.
void RegisterClass_LowerResBlitTexture(const char* moduleName);
