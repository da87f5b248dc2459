/*
 * Makes the engine's fixed textures, such as plain colours, ramps, dither masks and a grey default
 * per texture dimension, and makes them available to shaders and other code. CreateBuiltinTextures
 * builds them once, mostly by passing a per-pixel fill function to a creation helper, and keeps
 * the pointers in one file-level set. It then copies the ids of the defaults into binding records
 * and writes 23 textures into the device's built-in values. The getters read that set, so before
 * creation they give null or id 0. SetBuiltinTextureBindings can also be called separately to fill
 * a device's values from the existing set.
 */
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures/TextureFill.h"
#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int kDefaultTextureCount = 7;
constexpr int kBoundBuiltinTextureCount = 23;
constexpr HideFlags kBuiltinHideFlags = 61;

// Holds plain pointers and destroys nothing; assigning a fresh set only forgets the textures. A
// null member means not created, or not available on this device.
struct BuiltinTextureSet
{
    bool created = false;
    Texture2D* normalMap = nullptr;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* linearGrey = nullptr;
    Texture2D* grayscaleRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    Texture2D* ditherMask2D = nullptr;
    Texture2D* nhxRoughness = nullptr;
    Texture* blackCube = nullptr;
    Texture* ditherMask3D = nullptr;
    // By texture dimension.
    Texture* defaults[kDefaultTextureCount] = {};
};

BuiltinTextureSet s_Builtins;
// These hold copies of texture ids, not pointers, so they have to be filled after the textures
// exist.
TextureBindingRecord s_DefaultBindings[kDefaultTextureCount];
TextureBindingRecord s_Flagged2DBinding;
// Moves on by one draw for each pixel filled, so the rotation texture depends on the state at
// creation and on the order in which pixels are visited.
XorShift128State s_RandomRotationGenerator = kRandomRotationStartState;

void WritePixelWord(uint8_t* pixel, uint32_t word)
{
    // Copied as bytes, so the pixel needs no alignment. The word lands in native byte order: on a
    // little-endian machine its lowest byte is the first channel, red.
    std::memcpy(pixel, &word, sizeof(word));
}

uint8_t QuantizeUnit(float value)
{
    // Rounds to nearest instead of cutting off: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.
    return static_cast<uint8_t>(std::floor(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f));
}

int32_t TextureIDOf(const Texture* texture)
{
    return texture != nullptr ? static_cast<int32_t>(texture->GetTextureID().m_ID) : 0;
}

// The specular table's value at a pixel, sRGB-encoded, before storing.
float NHxRoughnessAt(int x, int y, int width, int height)
{
    // The last column reaches exactly 1. The fourth root spends most columns near 1, where the
    // highlight changes fastest: the middle of the row is already about 0.84.
    const float nh = std::pow(static_cast<float>(x) / static_cast<float>(width - 1), 0.25f);
    // Dividing by height - 0.5 keeps r below 1: in a table of 64 rows the last gives 63 / 63.5,
    // about 0.992.
    const float r = static_cast<float>(y) / (static_cast<float>(height) - 0.5f);
    // The argument stays between 0.03 and 0.998, so the logarithm is finite and never zero, and
    // the division below is defined. For 64 rows the exponent p falls from about 3 million in row
    // 0 to about 1.1 in the last row.
    const float l = std::log2((1.0f - r) * 0.968f + 0.03f);
    const float p = (10.0f / l) * (10.0f / l) * 0.25f;
    float v = std::pow(nh, p) * ((p + 2.0f) / (2.0f * 3.14159265358979323846f)) / 445.72195f;
    v = std::clamp(v, 0.0f, 1.0f);
    // The standard sRGB curve: linear near zero, a power above. The clamp before it matters, since
    // the smoothest rows go far beyond 1 in the last column.
    if (v <= 0.0f)
        v = 0.0f;
    else if (v <= 0.0031308f)
        v *= 12.92f;
    else if (v < 1.0f)
        v = 1.055f * std::pow(v, 0.41666667f) - 0.055f;
    // Fades the peak in the last column for the smoothest rows. With 64 rows these are rows 0 to
    // 3, multiplied by 0, 0.31, 0.63 and 0.94.
    if (x >= width - 1 && r <= 0.05f)
        v *= r / 0.05f;
    return v;
}

// Clamped on U, V and W, applied.
void Clamp(Texture& texture)
{
    GLTextureSettings& settings = texture.GetSettings();
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
    texture.ApplySettings();
}

// A hidden texture of a kind other than 2D made from code with storage of
// one level; null without the kind's class.
Texture* CreateCodeTexture(CodeTextureKind kind, Texture* (*create)(AwakeFromLoadMode, MemLabelId), const char* name, int width,
                           int height, int depth, TextureFormat format)
{
    CodeTextureClass* textureClass = GetCodeTextureClass(kind);
    Texture* texture = textureClass != nullptr ? create(kAwakeCreatedFromCode, kMemBaseObject) : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    textureClass->Initialize(*texture, width, height, depth, format, false);
    // A null name leaves the naming to the caller; the two callers that pass null set the colour
    // space first.
    if (name != nullptr)
        texture->SetName(name);
    return texture;
}

// Clears images 0 .. count - 1 of a 1 x 1 RGBA32 texture to the colour.
void ClearCodeTextureImages(CodeTextureKind kind, Texture& texture, int count, uint32_t color)
{
    // Not checked for null: the texture passed in could only be made through this same class.
    CodeTextureClass* textureClass = GetCodeTextureClass(kind);
    ColorRGBA32 rgba;
    std::memcpy(&rgba, &color, sizeof(rgba));
    for (int image = 0; image < count; ++image)
        if (uint8_t* pixels = textureClass->GetWritableImage(texture, image))
            ClearImage(ImageView(1, 1, 4, kTexFormatRGBA32, pixels), rgba, 3);
}

// A 1 x 1 grey default of a kind: made, sRGB, named, cleared and uploaded.
Texture* CreateDefaultTexture(CodeTextureKind kind, Texture* (*create)(AwakeFromLoadMode, MemLabelId), const char* name, int imageCount)
{
    Texture* texture = CreateCodeTexture(kind, create, nullptr, 1, 1, 1, kTexFormatRGBA32);
    if (texture == nullptr)
        return nullptr;
    texture->SetStoredColorSpaceNoApply(1);
    texture->SetName(name);
    ClearCodeTextureImages(kind, *texture, imageCount, 0x80808080u);
    // Comes last, because the clearing above writes to the images in memory and the upload passes
    // them on.
    GetCodeTextureClass(kind)->Upload(*texture);
    return texture;
}

void CreateAttenuationTexture()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    int32_t format = caps.attenuationTextureFormat;
    // With -1 the device states no format of its own: 16 bits are taken if they can be sampled,
    // else 8.
    if (format == -1)
        format = caps.IsFormatSupported(GetGraphicsFormat(kTexFormatR16, false), kUsageSample) ? kTexFormatR16 : kTexFormatR8;
    const char* name = "VeltoAttenuation";
    Texture2D* texture = nullptr;
    switch (format)
    {
    // Both formats store one byte per pixel, so they share a fill function.
    case kTexFormatAlpha8:
    case kTexFormatR8:
        texture = CreateTexture2DWithFill(name, 1024, 1, static_cast<TextureFormat>(format), &FillAttenuation8, 0, false);
        break;
    case kTexFormatR16:
        texture = CreateTexture2DWithFill16(name, 1024, 1, kTexFormatR16, &FillAttenuationR16, 0, false);
        break;
    case kTexFormatRHalf:
        texture = CreateTexture2DWithFill16(name, 1024, 1, kTexFormatRHalf, &FillAttenuationRHalf, 0, false);
        break;
    case kTexFormatRGBAHalf:
        texture = CreateTexture2DWithFill64(name, 1024, 1, kTexFormatRGBAHalf, &FillAttenuationRGBAHalf, 0, false);
        break;
    // A format without a fill function still gives a usable texture, so the code after the switch
    // can rely on a pointer being set here too.
    default:
        WarningString(Format("TextureFormat %d is not supported as attenuation texture, falling back to Alpha8", format).c_str());
        texture = CreateTexture2DWithFill(name, 1024, 1, kTexFormatAlpha8, &FillAttenuation8, 0, false);
        break;
    }
    Clamp(*texture);
    s_Builtins.attenuation = texture;
}

// Stores the same 256 bytes twice: as a 4 x 64 strip and, where the device has 3D textures, as a 4
// x 4 x 16 volume. Level n of the volume is rows 4n to 4n + 3 of the strip.
void CreateDitherMaskTextures()
{
    Texture2D* mask2D = CreateTexture2DFromCode(kAwakeCreatedFromCode, kMemBaseObject);
    mask2D->SetHideFlags(kBuiltinHideFlags);
    mask2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, nullptr, 2);
    mask2D->SetName("VeltoDitherMask2D");
    mask2D->GetSettings().m_FilterMode = 0;
    mask2D->GetSettings().m_Aniso = 0;
    mask2D->ApplySettings();
    // Must come before the data pointer is fetched, so that the copy goes into data belonging to
    // this texture alone.
    mask2D->UnshareTextureData();
    uint8_t levels[256];
    FillDitherMaskLevels(levels);
    // The size check keeps the copy from running past storage smaller than the 256 bytes.
    if (SharedTextureData* data = mask2D->GetSharedTextureData(); data != nullptr && data->data.size() >= sizeof(levels))
        std::memcpy(data->GetData(), levels, sizeof(levels));

    if (GetGraphicsCaps().has3DTextures)
    {
        Texture* mask3D = CreateCodeTexture(kCodeTexture3D, &CreateTexture3DFromCode, "VeltoDitherMask3D", 4, 4, 16, kTexFormatAlpha8);
        if (mask3D != nullptr)
        {
            mask3D->GetSettings().m_FilterMode = 0;
            mask3D->GetSettings().m_Aniso = 0;
            mask3D->ApplySettings();
            CodeTextureClass* textureClass = GetCodeTextureClass(kCodeTexture3D);
            if (uint8_t* pixels = textureClass->GetWritableImage(*mask3D, 0))
                std::memcpy(pixels, levels, sizeof(levels));
            textureClass->Upload(*mask3D);
        }
        s_Builtins.ditherMask3D = mask3D;
    }
    // Only now are the levels in the texture's data; an earlier update would miss them.
    mask2D->UpdateImageData();
    s_Builtins.ditherMask2D = mask2D;
}

// Writes the first six words of a device entry through the binding record's
// Set, which the entry shares.
void SetDeviceBuiltinTexture(BuiltinShaderTexture& entry, const Texture* texture, int32_t nameID)
{
    // Together these assertions pin the device entry to be the leading part of a binding record,
    // ending where scaleOffsetIndex begins. The byte copies below depend on it, so a change to
    // either layout must stop the build.
    static_assert(offsetof(TextureBindingRecord, defaultTextureName) == offsetof(BuiltinShaderTexture, defaultTextureName));
    static_assert(sizeof(BuiltinShaderTexture) == offsetof(TextureBindingRecord, scaleOffsetIndex));
    TextureBindingRecord record;
    // The entry is copied in first, so whatever Set leaves alone in those words goes back
    // unchanged.
    std::memcpy(static_cast<void*>(&record), &entry, sizeof(entry));
    // A missing texture is written as id 0 with dimension 0, so the slot does not keep an older
    // texture's id.
    record.Set(TextureIDOf(texture), texture != nullptr ? static_cast<int32_t>(texture->GetDimension()) : 0, 0, 0, nameID);
    std::memcpy(static_cast<void*>(&entry), &record, sizeof(entry));
}

int32_t ProvideDefaultTextureID(int32_t dimension)
{
    return GetBuiltinDefaultTextureID(dimension);
}

int32_t ClampDimension(int32_t dimension)
{
    // Values outside the table, -1 or 7 for instance, use entry 0 instead of indexing past the
    // arrays.
    return dimension >= 0 && dimension < kDefaultTextureCount ? dimension : 0;
}
} // namespace

XorShift128State& GetRandomRotationGenerator()
{
    return s_RandomRotationGenerator;
}

// Packs a random 2D rotation into one pixel as cos, -sin, sin, cos, moved from -1..1 to 0..1. An
// angle of 0 gives the bytes 255, 128, 128, 255. All four come from a single draw, so they always
// describe one and the same rotation.
void DrawRandomRotationPixel(XorShift128State& generator, uint8_t* pixel)
{
    const uint32_t word = generator.Next();
    // The low 23 bits times 2^-23 give a fraction in [0, 1), scaled to a full turn.
    const float angle = static_cast<float>(word & 0x7FFFFFu) * 0x1p-23f * (2.0f * 3.14159265358979323846f);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    pixel[0] = QuantizeUnit(c * 0.5f + 0.5f);
    pixel[1] = QuantizeUnit(0.5f - s * 0.5f);
    pixel[2] = QuantizeUnit(s * 0.5f + 0.5f);
    pixel[3] = QuantizeUnit(c * 0.5f + 0.5f);
}

void FillDitherMaskLevels(uint8_t (&bytes)[256])
{
    // The numbers 0 to 7 appear once each, in the order in which pixels light up. The eight 9s
    // exceed every i, so those pixels stay dark in the lower half of the levels and lit in the
    // upper half.
    static constexpr int kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            // Level i lights i of its 16 pixels, and level 15 - i lights the other 16 - i. Level 3
            // thus has 3 lit pixels and level 12 has 13; level 0 is all dark and level 15 all lit.
            bytes[i * 16 + j] = kPattern[j] < i ? 255 : 0;
            bytes[(15 - i) * 16 + j] = kPattern[j] >= i ? 255 : 0;
        }
}

void FillNormalMapPixel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    // In little-endian memory the bytes are 127, 127, 255, 255: x and y near the middle and z at
    // full, a normal pointing straight out of the surface.
    WritePixelWord(pixel, 0xFFFF7F7Fu);
}

void FillWhitePixel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    WritePixelWord(pixel, 0xFFFFFFFFu);
}

void FillBlackPixel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    WritePixelWord(pixel, 0u);
}

void FillRedPixel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    // Sets the red byte alone, so alpha is 0 here.
    WritePixelWord(pixel, 0x000000FFu);
}

void FillGreyPixel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    // 127 in all four bytes, alpha included; the default textures use 128 instead.
    WritePixelWord(pixel, 0x7F7F7F7Fu);
}

void FillDefaultGreyPixel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    WritePixelWord(pixel, 0x80808080u);
}

void FillGrayscaleRampPixel(Texture2D&, uint8_t* pixel, int x, int, int, int)
{
    // The multiplication repeats the low byte in all four channels: x = 200 (0xC8) gives
    // 0xC8C8C8C8.
    WritePixelWord(pixel, static_cast<uint32_t>(x & 255) * 0x01010101u);
}

void FillHaloPixel(Texture2D&, uint8_t* pixel, int x, int y, int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    // The added half measures from pixel centres, which makes the halo symmetric: with a width of
    // 64, column 0 gives -0.984 and column 63 gives 0.984. Width and height must be at least 2, or
    // the halves divided by are zero.
    const float u = (static_cast<float>(x - halfWidth) + 0.5f) / static_cast<float>(halfWidth);
    const float v = (static_cast<float>(y - halfHeight) + 0.5f) / static_cast<float>(halfHeight);
    // The squared distance is used directly, so brightness falls as 1 - d. Corner pixels have d
    // near 1.94, which the minimum limits to 1, giving 0.
    const float d = u * u + v * v;
    *pixel = static_cast<uint8_t>(std::floor((1.0f - std::min(d, 1.0f)) * 255.0f + 0.5f));
}

void FillRandomRotationPixel(Texture2D&, uint8_t* pixel, int, int, int, int)
{
    DrawRandomRotationPixel(s_RandomRotationGenerator, pixel);
}

void FillNHxRoughness16(Texture2D&, uint8_t* pixel, int x, int y, int width, int height)
{
    // The table value is already within 0..1, so rounding cannot pass 65535.
    const uint16_t value = static_cast<uint16_t>(std::floor(NHxRoughnessAt(x, y, width, height) * 65535.0f + 0.5f));
    std::memcpy(pixel, &value, sizeof(value));
}

void FillNHxRoughness8(Texture2D&, uint8_t* pixel, int x, int y, int width, int height)
{
    *pixel = static_cast<uint8_t>(std::floor(NHxRoughnessAt(x, y, width, height) * 255.0f + 0.5f));
}

Texture* CreateBuiltinCubemap(const char* name, uint32_t color)
{
    Texture* cubemap = CreateCodeTexture(kCodeTextureCubemap, &CreateCubemapFromCode, nullptr, 1, 1, 1, kTexFormatRGBA32);
    if (cubemap == nullptr)
        return nullptr;
    cubemap->SetStoredColorSpaceNoApply(1);
    cubemap->SetName(name);
    // A cubemap has six faces, each one image to clear.
    ClearCodeTextureImages(kCodeTextureCubemap, *cubemap, 6, color);
    GetCodeTextureClass(kCodeTextureCubemap)->Upload(*cubemap);
    Clamp(*cubemap);
    return cubemap;
}

void CreateBuiltinTextures()
{
    if (s_Builtins.created)
        return;
    // Set before the work starts, so any further call returns at once until ResetBuiltinTextures
    // clears it.
    s_Builtins.created = true;
    // From here default ids can be asked for by dimension; the answer is 0 until the texture
    // concerned has been made.
    GetDefaultTextureIDServices().textureID = &ProvideDefaultTextureID;

    // 1. The colour textures (4 x 4, the rotations 16 x 16).
    s_Builtins.normalMap = CreateTexture2DWithFill("VeltoNormalMap", 4, 4, kTexFormatRGBA32, &FillNormalMapPixel, 0, false);
    s_Builtins.white = CreateTexture2DWithFill("VeltoWhite", 4, 4, kTexFormatRGBA32, &FillWhitePixel, 1, false);
    s_Builtins.black = CreateTexture2DWithFill("VeltoBlack", 4, 4, kTexFormatRGBA32, &FillBlackPixel, 1, false);
    s_Builtins.randomRotation = CreateTexture2DWithFill("VeltoRandomRotation", 16, 16, kTexFormatRGBA32, &FillRandomRotationPixel, 0, false);
    s_Builtins.red = CreateTexture2DWithFill("VeltoRed", 4, 4, kTexFormatRGBA32, &FillRedPixel, 1, true);
    s_Builtins.grey = CreateTexture2DWithFill("VeltoGrey", 4, 4, kTexFormatRGBA32, &FillGreyPixel, 1, false);
    s_Builtins.linearGrey = CreateTexture2DWithFill("VeltoLinearGrey", 4, 4, kTexFormatRGBA32, &FillGreyPixel, 0, false);

    // 2. Ramp and halo, clamped.
    s_Builtins.grayscaleRamp = CreateTexture2DWithFill("VeltoGrayscaleRamp", 256, 2, kTexFormatRGBA32, &FillGrayscaleRampPixel, 0, false);
    Clamp(*s_Builtins.grayscaleRamp);
    s_Builtins.halo = CreateTexture2DWithFill("VeltoHalo", 64, 64, kTexFormatAlpha8, &FillHaloPixel, 0, false);
    Clamp(*s_Builtins.halo);

    // 3. The attenuation ramp in the format the device takes.
    CreateAttenuationTexture();

    // 4. - 9. The cube and the defaults per dimension.
    s_Builtins.blackCube = CreateBuiltinCubemap("VeltoBlackCube", 0u);
    s_Builtins.defaults[kTexDim2D] = CreateTexture2DWithFill("VeltoDefault2D", 16, 16, kTexFormatRGBA32, &FillDefaultGreyPixel, 1, false);
    // The dimensions tested below may be missing on a device. Their entries then stay null, and
    // the bindings built from them carry id 0.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.has3DTextures)
        s_Builtins.defaults[kTexDim3D] = CreateDefaultTexture(kCodeTexture3D, &CreateTexture3DFromCode, "VeltoDefault3D", 1);
    if ((caps.shaderCaps & kShaderCaps2DArrays) != 0)
        s_Builtins.defaults[kTexDim2DArray] =
            CreateDefaultTexture(kCodeTexture2DArray, &CreateTexture2DArrayFromCode, "VeltoDefault2DArray", 1);
    if ((caps.shaderCaps & kShaderCapsCubeArrays) != 0)
        s_Builtins.defaults[kTexDimCubeArray] =
            CreateDefaultTexture(kCodeTextureCubemapArray, &CreateCubemapArrayFromCode, "VeltoDefaultCubeArray", 6);
    s_Builtins.defaults[kTexDimCube] = CreateBuiltinCubemap("VeltoDefaultCube", 0x80808080u);

    // 10. The default bindings; entry 1 is filled only at step 13, so
    // binding 1 keeps texture id 0.
    static const FastPropertyName bindingName("default TexEnvs");
    // Runs after the defaults are made because Set takes over the id as it is now; a texture
    // stored in the set later does not reach its binding.
    for (int dimension = 0; dimension < kDefaultTextureCount; ++dimension)
        s_DefaultBindings[dimension].Set(TextureIDOf(s_Builtins.defaults[dimension]), dimension, 0, 0, bindingName.index);
    // The same 2D default with the flag set, kept apart because the table has only one record per
    // dimension.
    s_Flagged2DBinding.Set(TextureIDOf(s_Builtins.defaults[kTexDim2D]), kTexDim2D, 0, 1, bindingName.index);

    // 11. - 12.
    CreateDitherMaskTextures();
    // The specular table follows the same rule as the attenuation ramp: 16 bits where they can be
    // sampled, else 8.
    if (caps.IsFormatSupported(GetGraphicsFormat(kTexFormatR16, false), kUsageSample))
        s_Builtins.nhxRoughness = CreateTexture2DWithFill16("VeltoNHxRoughness", 256, 64, kTexFormatR16, &FillNHxRoughness16, 0, false);
    else
        s_Builtins.nhxRoughness = CreateTexture2DWithFill("VeltoNHxRoughness", 256, 64, kTexFormatR8, &FillNHxRoughness8, 0, false);
    Clamp(*s_Builtins.nhxRoughness);

    // 13. - 14.
    s_Builtins.defaults[kTexDimAny] = s_Builtins.defaults[kTexDim2D];
    // Comes last because it reads the pointers of textures made in nearly every step above.
    SetBuiltinTextureBindings();
}

// Forgets the textures without destroying them and clears the created mark, so the next
// CreateBuiltinTextures makes a new set.
void ResetBuiltinTextures()
{
    s_Builtins = BuiltinTextureSet();
    for (TextureBindingRecord& binding : s_DefaultBindings)
        binding = TextureBindingRecord();
}

void SetBuiltinTextureBindings()
{
    // Textures made while there is no device stay unbound until this is called again with one.
    if (!HasGfxDevice())
        return;
    const BuiltinTextureSet& b = s_Builtins;
    // The position in this list is the device's slot number, so the order must not change. Some
    // textures fill several slots: grey takes 3 and 4, the ramp 7 and 8. Slot 18 gets id 0 when
    // there is no 3D dither mask.
    const Texture* const bound[kBoundBuiltinTextureCount] = {
        b.white,         b.black,        b.red,   b.grey,  b.grey,  b.linearGrey,     b.linearGrey,     b.grayscaleRamp,
        b.grayscaleRamp, b.normalMap,    b.blackCube, b.black, b.black, b.black,      b.white,          b.black,
        b.black,         b.black,        b.ditherMask3D, b.ditherMask2D, b.randomRotation, b.nhxRoughness, b.blackCube,
    };
    BuiltinShaderValues& values = GetGfxDevice().GetBuiltinShaderValues();
    for (int k = 0; k < kBoundBuiltinTextureCount; ++k)
    {
        // The slot's name id is the built-in texture tag plus the slot number, so name and
        // position move together.
        SetDeviceBuiltinTexture(values.textures[k], bound[k], FastPropertyName::kBuiltinTextureTag + k);
        values.isDirty = true;
    }
}

Texture2D* GetBuiltinWhiteTexture()
{
    return s_Builtins.white;
}

Texture2D* GetBuiltinBlackTexture()
{
    return s_Builtins.black;
}

Texture2D* GetBuiltinAttenuationTexture()
{
    return s_Builtins.attenuation;
}

Texture2D* GetBuiltinHaloTexture()
{
    return s_Builtins.halo;
}

Texture* GetBuiltinBlackCubeTexture()
{
    return s_Builtins.blackCube;
}

int32_t GetBuiltinBlackTextureID()
{
    return TextureIDOf(s_Builtins.black);
}

int32_t GetBuiltinBlackCubeTextureID()
{
    return TextureIDOf(s_Builtins.blackCube);
}

int32_t GetBuiltinDefaultTextureID(int32_t dimension)
{
    // Gives 0 as well for a dimension whose default this device could not have.
    return TextureIDOf(s_Builtins.defaults[ClampDimension(dimension)]);
}

const TextureBindingRecord& GetBuiltinDefaultTexture(int32_t dimension, int32_t flag)
{
    // The flag takes precedence: the flagged 2D record is returned whatever the dimension.
    if (flag != 0)
        return s_Flagged2DBinding;
    // The reference stays valid for the whole run, but its content changes when the textures are
    // reset or created again.
    return s_DefaultBindings[ClampDimension(dimension)];
}
