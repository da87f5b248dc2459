#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

class Texture2D;

// The internal calls of VeltoEngine.Texture, Texture2D, Cubemap, Texture3D,
// Texture2DArray and CubemapArray. Every instance call is strict: a null
// receiver or a destroyed texture raises System.NullReferenceException (empty
// message) before any effect. Size, format and mip-level problems are the
// texture's to log; these calls raise only for a missing receiver and for
// pixel access to a texture that is not readable.
// Pixel access on an unreadable texture raises VeltoEngine.VeltoException;
// whiteTexture reads GetBuiltinWhiteTextureForScripts
// (Runtime/Misc/ScriptingWhiteTexture.h).

// What the engine's texture classes do not offer yet, with null defaults (a
// cube map is made by the bindings themselves, as a 2D texture is).
struct TextureBindingServices
{
    // Makes, initialises and binds the native texture of a managed 3D
    // texture (dimension 3), 2D array (5) or cube-map array (6, depth: the
    // cube count); a texture made but not initialised is destroyed. Null:
    // nothing is made, the creation fails.
    bool (*createTexture)(ScriptingObjectPtr managedTexture, int32_t dimension, int32_t width, int32_t height, int32_t depth,
                          int32_t graphicsFormat, uint32_t flags, void* nativeTexture) = nullptr;
    // Packs the textures (null entries are empty slots) into the atlas, one
    // rectangle per slot. Null: PackTexturesIntoAtlas packs them.
    bool (*packTextures)(Texture2D& atlas, int32_t maximumAtlasSize, int32_t count, Texture2D** textures, Rectf* rects, int32_t padding,
                         bool upload, bool makeNoLongerReadable) = nullptr;
};
VELTO_SEAM(TextureBindingServices, GetTextureBindingServices, "VeltoTextureArrays")

int32_t Texture_GetDataWidth(ScriptingObjectPtr self);
int32_t Texture_GetDataHeight(ScriptingObjectPtr self);
bool Texture_get_isReadable(ScriptingObjectPtr self);
int32_t Texture_get_wrapMode(ScriptingObjectPtr self);
void Texture_get_texelSize_Injected(ScriptingObjectPtr self, Vector2f* result);
void* Texture_GetNativeTexturePtr(ScriptingObjectPtr self);

int32_t Texture2D_get_mipmapCount(ScriptingObjectPtr self);
// The CPU image's format when there is one, else the stored one (5 when it
// was never set).
int32_t Texture2D_get_format(ScriptingObjectPtr self);
// The built-in white texture's managed object; null while there is none.
ScriptingObjectRef Texture2D_get_whiteTexture();
// Makes the native texture of the managed one and binds them; a texture
// that refused its size or format is destroyed and the result is false.
bool Texture2D_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t width, int32_t height, int32_t graphicsFormat, int32_t flags,
                                   void* nativeTexture);
bool Texture2D_get_isReadable(ScriptingObjectPtr self);
void Texture2D_ApplyImpl(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable);
bool Texture2D_ResizeImpl(ScriptingObjectPtr self, int32_t width, int32_t height);
void Texture2D_GetPixelBilinearImpl_Injected(ScriptingObjectPtr self, int32_t image, float u, float v, ColorRGBAf* result);
// The rectangle's values are truncated toward zero (NaN reads 0, values
// beyond the 32-bit range are clamped to it first).
void Texture2D_ReadPixelsImpl_Injected(ScriptingObjectPtr self, const Rectf* source, int32_t destX, int32_t destY, bool recalculateMipMaps);
void Texture2D_SetPixelsImpl(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t w, int32_t h, ScriptingArrayPtr colors,
                             int32_t miplevel, int32_t frame);
void Texture2D_SetAllPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t miplevel);
// The writable bytes of the texture's first image at mip 0, so that a caller
// fills them in place before Apply: null (and nothing logged) unless that
// level holds exactly byteCount bytes. Pixel data shared with a pending
// upload is copied first. Valid until the texture is resized, made
// unreadable or destroyed.
void* Texture2D_GetWritableImageData(ScriptingObjectPtr self, int32_t byteCount);
ScriptingArrayRef Texture2D_GetRawTextureData(ScriptingObjectPtr self);
// Null for a block with a negative side ("Width and height must be
// positive" logged), and silently for one whose element count passes 32 bits
// or the runtime's array limit; a failed read leaves the array zero-filled.
ScriptingArrayRef Texture2D_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                      int32_t miplevel);
ScriptingArrayRef Texture2D_GetPixels32(ScriptingObjectPtr self, int32_t miplevel);
ScriptingArrayRef Texture2D_PackTextures(ScriptingObjectPtr self, ScriptingArrayPtr textures, int32_t padding, int32_t maximumAtlasSize,
                                         bool makeNoLongerReadable);

bool Cubemap_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t faceSize, int32_t graphicsFormat, int32_t flags,
                                 void* nativeTexture);
bool Cubemap_get_isReadable(ScriptingObjectPtr self);
bool Texture3D_get_isReadable(ScriptingObjectPtr self);
bool Texture3D_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat,
                                   int32_t flags);
bool Texture2DArray_get_isReadable(ScriptingObjectPtr self);
bool Texture2DArray_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t width, int32_t height, int32_t depth,
                                        int32_t graphicsFormat, int32_t flags);
bool CubemapArray_get_isReadable(ScriptingObjectPtr self);
bool CubemapArray_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t faceSize, int32_t cubemapCount, int32_t graphicsFormat,
                                      int32_t flags);
