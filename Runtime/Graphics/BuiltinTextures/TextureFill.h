#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

class Texture;
class Texture2D;

// Textures made in code with generated contents, and the texture kinds other
// than 2D that such code reaches through CodeTextureClass.

// Writes one pixel: x and y count from the first stored pixel, width and
// height are the texture's pixel data size.
using TextureFillCallback = void (*)(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);

// The light attenuation ramp, one pixel of a row: LightAttenuationFalloff
// (x / width), 0 for the last pixel. Stored as a rounded byte, a rounded
// 16-bit value, a half, or four equal halves.
void FillAttenuation8(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillAttenuationR16(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillAttenuationRHalf(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);
void FillAttenuationRGBAHalf(Texture2D& texture, uint8_t* pixel, int x, int y, int width, int height);

// Calls the callback for every pixel, rows packed, row by row and left to
// right, after making the pixels the texture's own. The pointer steps by the
// format's bytes per pixel (FillTexturePixels), rounded down to a multiple of
// 2 (FillTexturePixels16) or of 8 (FillTexturePixels64). Without pixel data
// nothing is called.
void FillTexturePixels(Texture2D& texture, TextureFillCallback fill);
void FillTexturePixels16(Texture2D& texture, TextureFillCallback fill);
void FillTexturePixels64(Texture2D& texture, TextureFillCallback fill);

// A hidden (flags 125) 2D texture of one image made in code and filled by
// the callback with the fill loop of the same step; anisotropy 0, the
// colour-space flag stored, named when a name is given; then mips rebuilt
// and uploaded (mips) or uploaded only.
Texture2D* CreateTexture2DWithFill(const char* name, int width, int height, TextureFormat format, TextureFillCallback fill, int32_t colorSpace,
                                   bool mips);
Texture2D* CreateTexture2DWithFill16(const char* name, int width, int height, TextureFormat format, TextureFillCallback fill,
                                     int32_t colorSpace, bool mips);
Texture2D* CreateTexture2DWithFill64(const char* name, int width, int height, TextureFormat format, TextureFillCallback fill,
                                     int32_t colorSpace, bool mips);

// An object of a class made in code: allocated under the label, given a new
// instance id, reset, and awoken with the mode.
template <class T> T* CreateTextureFromCode(AwakeFromLoadMode mode, MemLabelId label)
{
    T* texture = CreateObjectFromCode<T>(label);
    texture->Reset();
    texture->AwakeAfterLoad(mode);
    return texture;
}
Texture2D* CreateTexture2DFromCode(AwakeFromLoadMode mode, MemLabelId label);

// The texture kinds the built-in textures make besides 2D.
enum CodeTextureKind : int32_t
{
    kCodeTextureCubemap = 0,
    kCodeTexture3D = 1,
    kCodeTexture2DArray = 2,
    kCodeTextureCubemapArray = 3,
    kCodeTextureKindCount = 4,
};

// What code does to a texture of such a kind; each texture class installs
// one (SetCodeTextureClass). Without one, the kind's create-from-code form
// answers null.
class CodeTextureClass
{
public:
    // A new texture of the class (CreateTextureFromCode).
    virtual Texture* Create(AwakeFromLoadMode mode, MemLabelId label) = 0;
    // Storage for width x height pixels of the format with the depth (3D),
    // the slice count (2D array), the cube count (cube array) or 1 (cube),
    // with or without mips; the pixels become the texture's own.
    virtual bool Initialize(Texture& texture, int width, int height, int depth, TextureFormat format, bool mips) = 0;
    // The writable pixels of image k of the top level: a cube's face, an
    // array's slice (faces slice by slice for cube arrays); image 0 of a 3D
    // texture holds all its slices. Null past the last image.
    virtual uint8_t* GetWritableImage(Texture& texture, int image) = 0;
    // Sends the pixels to the device, without rebuilding mips.
    virtual void Upload(Texture& texture) = 0;

protected:
    ~CodeTextureClass() = default;
};
void SetCodeTextureClass(CodeTextureKind kind, CodeTextureClass* textureClass);
CodeTextureClass* GetCodeTextureClass(CodeTextureKind kind);

Texture* CreateCubemapFromCode(AwakeFromLoadMode mode, MemLabelId label);
Texture* CreateTexture3DFromCode(AwakeFromLoadMode mode, MemLabelId label);
Texture* CreateTexture2DArrayFromCode(AwakeFromLoadMode mode, MemLabelId label);
Texture* CreateCubemapArrayFromCode(AwakeFromLoadMode mode, MemLabelId label);
