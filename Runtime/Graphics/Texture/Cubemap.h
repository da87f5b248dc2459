#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Utilities/dynamic_array.h"

// A cube texture: a 2D texture whose shared pixel record holds six square
// faces (+X, -X, +Y, -Y, +Z, -Z, each with its mips, in the order the
// device's cube upload takes them), uploaded as one device cube with clamped
// wrapping. The face sources are kept for tools; the runtime never reads them.
class Cubemap final : public Texture2D
{
    VELTO_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 89;
    static constexpr int kFaceCount = 6;

    Cubemap(MemLabelId label, ObjectCreationMode mode);
    ~Cubemap() override;

    int GetImageCount() const override { return kFaceCount; }
    TextureDimension GetDimension() const override { return kTexDimCube; }
    // The stream description of all six faces, wrapping clamped.
    void AddToUploadRequest(TextureUploadRequest& request, int mipCount) override;

    // One device cube of the six faces (crunched streams unpacked first).
    void UploadTexture(bool dontUseSubImage) override;
    // Square faces only; a non-power-of-two size needs the device's support
    // (full support with mips). The image count is always six.
    bool InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount, int mipCount, void* nativeTexture,
                     int nativeColorSpace) override;
    void RebuildMipMap() override;

    const dynamic_array<PPtr<Texture2D>>& GetSourceTextures() const { return m_SourceTextures; }

private:
    void ClampWrapModes();

    dynamic_array<PPtr<Texture2D>> m_SourceTextures;
};

// Defines RegisterClass_Cubemap(module name), added by the module registration.
void RegisterClass_Cubemap(const char* moduleName);
