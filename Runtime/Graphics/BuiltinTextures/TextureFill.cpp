/*
 * Builds 2D textures whose pixels come from a callback, and keeps a table of classes that create
 * the other texture kinds. The public fill and create functions differ only in the step multiple
 * (1, 2 or 8) they hand to one shared loop and one shared creation routine. Creation sets up
 * storage and settings first, then fills, then uploads, so the device receives finished pixels.
 * The non-2D create functions go through the class table and return null until a class has been
 * installed for their kind.
 */
#include "Runtime/Graphics/BuiltinTextures/TextureFill.h"

#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/LightAttenuation.h"

namespace
{
// The ramp's value at x; 0 for the last pixel.
float AttenuationAt(int x, int width)
{
    // The quotient below never reaches 1 (1023 / 1024 at width 1024), so the end of the ramp is
    // set to 0 explicitly. A texture of width 1 therefore holds just 0.
    if (x >= width - 1)
        return 0.0f;
    return LightAttenuationFalloff(static_cast<float>(x) / static_cast<float>(width));
}

// Fills with the format's bytes per pixel rounded down to a multiple of
// stepMultiple.
void FillTexturePixelsWithStep(Texture2D& texture, TextureFillCallback fill, int stepMultiple)
{
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    // Has to come before the data pointer is fetched: a pointer taken earlier could still address
    // pixels shared with another texture.
    texture.UnshareTextureData();
    SharedTextureData* data = texture.GetSharedTextureData();
    if (data == nullptr || !data->HasData())
        return;
    const int bytesPerPixel = GetTextureFormatBytesPerPixel(texture.GetDataFormat());
    // Integer division does the rounding: 3 bytes with multiple 2 gives 3 / 2 * 2 = 2, and with
    // multiple 8 gives 0, which leaves the pointer on the first pixel.
    const int step = bytesPerPixel / stepMultiple * stepMultiple;
    uint8_t* pixel = data->GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The loop does not know how many bytes the callback writes, so the callback has to
            // match the texture's format.
            fill(texture, pixel, x, y, width, height);
            pixel += step;
        }
}

Texture2D* CreateTexture2DWithFillStep(const char* name, int width, int height, TextureFormat format, TextureFillCallback fill,
                                       int32_t colorSpace, bool mips, int stepMultiple)
{
    Texture2D* texture = CreateTexture2DFromCode(kAwakeCreatedFromCode, kMemBaseObject);
    texture->SetHideFlags(125);
    // Storage must exist before the fill below, which calls nothing on a texture without pixel
    // data.
    texture->InitTexture(width, height, format, mips ? kTexture2DMipmaps : 0u, 1, -1, nullptr, 2);
    texture->SetStoredColorSpaceNoApply(colorSpace);
    if (name != nullptr)
        texture->SetName(name);
    texture->GetSettings().m_Aniso = 0;
    FillTexturePixelsWithStep(*texture, fill, stepMultiple);
    // The fill writes only the top level, so a mipmapped texture needs its smaller levels rebuilt
    // from it before the upload.
    if (mips)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

// Indexed by CodeTextureKind, null where nothing is installed. The pointers are not owned or freed
// here, so an installed class must stay alive while its entry is in use.
CodeTextureClass* s_CodeTextureClasses[kCodeTextureKindCount] = {};

Texture* CreateFromCodeOfKind(CodeTextureKind kind, AwakeFromLoadMode mode, MemLabelId label)
{
    // There is no range check here because the callers pass the fixed enumerators 0 to 3.
    CodeTextureClass* textureClass = s_CodeTextureClasses[kind];
    return textureClass != nullptr ? textureClass->Create(mode, label) : nullptr;
}
} // namespace

// Adding 0.5 before floor rounds to nearest. Halfway along the ramp, 255 / 13.5 = 18.89 becomes
// 19, where a bare cast would store 18; the first pixel gives 255.5 and stays at 255.
void FillAttenuation8(Texture2D&, uint8_t* pixel, int x, int, int width, int)
{
    *pixel = static_cast<uint8_t>(std::floor(AttenuationAt(x, width) * 255.0f + 0.5f));
}

void FillAttenuationR16(Texture2D&, uint8_t* pixel, int x, int, int width, int)
{
    const uint16_t value = static_cast<uint16_t>(std::floor(AttenuationAt(x, width) * 65535.0f + 0.5f));
    // Copied bytewise because pixel is a byte pointer with no promised 16-bit alignment.
    std::memcpy(pixel, &value, sizeof(value));
}

void FillAttenuationRHalf(Texture2D&, uint8_t* pixel, int x, int, int width, int)
{
    const uint16_t value = FloatToHalf(AttenuationAt(x, width));
    std::memcpy(pixel, &value, sizeof(value));
}

// Writes 8 bytes per call, so it belongs with an 8-byte format such as RGBAHalf and the loop that
// steps in multiples of 8.
void FillAttenuationRGBAHalf(Texture2D&, uint8_t* pixel, int x, int, int width, int)
{
    const uint16_t value = FloatToHalf(AttenuationAt(x, width));
    const uint16_t values[4] = {value, value, value, value};
    std::memcpy(pixel, values, sizeof(values));
}

void FillTexturePixels(Texture2D& texture, TextureFillCallback fill)
{
    FillTexturePixelsWithStep(texture, fill, 1);
}

void FillTexturePixels16(Texture2D& texture, TextureFillCallback fill)
{
    FillTexturePixelsWithStep(texture, fill, 2);
}

void FillTexturePixels64(Texture2D& texture, TextureFillCallback fill)
{
    FillTexturePixelsWithStep(texture, fill, 8);
}

Texture2D* CreateTexture2DWithFill(const char* name, int width, int height, TextureFormat format, TextureFillCallback fill, int32_t colorSpace,
                                   bool mips)
{
    return CreateTexture2DWithFillStep(name, width, height, format, fill, colorSpace, mips, 1);
}

Texture2D* CreateTexture2DWithFill16(const char* name, int width, int height, TextureFormat format, TextureFillCallback fill,
                                     int32_t colorSpace, bool mips)
{
    return CreateTexture2DWithFillStep(name, width, height, format, fill, colorSpace, mips, 2);
}

Texture2D* CreateTexture2DWithFill64(const char* name, int width, int height, TextureFormat format, TextureFillCallback fill,
                                     int32_t colorSpace, bool mips)
{
    return CreateTexture2DWithFillStep(name, width, height, format, fill, colorSpace, mips, 8);
}

Texture2D* CreateTexture2DFromCode(AwakeFromLoadMode mode, MemLabelId label)
{
    return CreateTextureFromCode<Texture2D>(mode, label);
}

void SetCodeTextureClass(CodeTextureKind kind, CodeTextureClass* textureClass)
{
    // The enum is backed by a signed integer, so both ends are checked. A kind out of range is
    // ignored, and passing null for a valid kind empties its entry.
    if (kind >= 0 && kind < kCodeTextureKindCount)
        s_CodeTextureClasses[kind] = textureClass;
}

CodeTextureClass* GetCodeTextureClass(CodeTextureKind kind)
{
    return kind >= 0 && kind < kCodeTextureKindCount ? s_CodeTextureClasses[kind] : nullptr;
}

Texture* CreateCubemapFromCode(AwakeFromLoadMode mode, MemLabelId label)
{
    return CreateFromCodeOfKind(kCodeTextureCubemap, mode, label);
}

Texture* CreateTexture3DFromCode(AwakeFromLoadMode mode, MemLabelId label)
{
    return CreateFromCodeOfKind(kCodeTexture3D, mode, label);
}

Texture* CreateTexture2DArrayFromCode(AwakeFromLoadMode mode, MemLabelId label)
{
    return CreateFromCodeOfKind(kCodeTexture2DArray, mode, label);
}

Texture* CreateCubemapArrayFromCode(AwakeFromLoadMode mode, MemLabelId label)
{
    return CreateFromCodeOfKind(kCodeTextureCubemapArray, mode, label);
}
