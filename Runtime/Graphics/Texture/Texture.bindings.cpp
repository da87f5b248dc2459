/*
 * Carries calls from managed texture wrappers to native texture objects, and copies pixels between
 * managed arrays and texture images. An instance call first resolves its wrapper through
 * TextureBindingsReceiver, which raises for a null, destroyed or wrongly typed object, so the code
 * after it works on a real reference. 2D textures and cube maps are created here in a fixed order:
 * produce, assign an id, reset, initialise, then set the colour space, bind and awake. 3D textures
 * and both array kinds are left to the createTexture service. Pixel readers allocate the managed
 * array first and have the pixels written straight into its elements.
 */
#include "Runtime/Graphics/Texture/Texture.bindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureAtlas.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ScriptingWhiteTexture.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{

// These values reach the createTexture service as its dimension argument, so they must stay in
// step with the numbers documented on TextureBindingServices.
constexpr int32_t kTextureDimension3D = 3;
constexpr int32_t kTextureDimension2DArray = 5;
constexpr int32_t kTextureDimensionCubeArray = 6;

// The single %s takes the texture's name; a call that formats this message has to pass exactly
// that one argument.
const char* const kTextureNotReadableMessage = "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can "
                                               "make the texture readable in the Texture Import Settings.";

// The receiver's native object when it is one of T, else the empty
// System.NullReferenceException.
template <class T> T& TextureBindingsReceiver(ScriptingObjectPtr self)
{
    // The null test comes before the pointer lookup, so a null wrapper and a wrapper without a
    // native object end in the same raise.
    Object* native = self != nullptr ? GetCachedNativePointer(self) : nullptr;
    // The raise must not return, because the statement after it dereferences native.
    if (native == nullptr || !native->IsDerivedFrom<T>())
        RaiseEmptyNullReferenceException();
    return *static_cast<T*>(native);
}

// The lenient counterpart of TextureBindingsReceiver: a null wrapper, a destroyed object or one of
// another type gives null instead of raising. Texture2D_PackTextures relies on this to turn a bad
// entry into an empty slot rather than abandon the whole pack.
Texture2D* TextureBindingsTexture2DOrNull(ScriptingObjectPtr wrapper)
{
    Object* native = wrapper != nullptr ? GetCachedNativePointer(wrapper) : nullptr;
    return native != nullptr && native->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(native) : nullptr;
}

// Passes the class through, and turns a missing one into an ArgumentException before an array is
// allocated with a null element type.
ScriptingClass TextureBindingsElementClass(ScriptingClass klass)
{
    if (klass == nullptr)
        RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
    return klass;
}

// A managed array of `length` elements of `elementSize` bytes, or null when
// it would pass the runtime's array limit.
ScriptingArrayRef TextureBindingsNewArrayWithinLimit(ScriptingClass klass, uint32_t elementSize, uint64_t length)
{
    // The product is formed in 64 bits, so it cannot wrap for the lengths passed here: 2147483647
    // elements of 16 bytes come to about 34 billion. An oversized request returns before the class
    // is checked, so it gives null even when the class is missing.
    if (length * elementSize > managed::ArrayBase::kMaxBytes)
        return ScriptingArrayRef();
    // The cast to 32 bits loses nothing because both callers refuse counts above 0x7FFFFFFF first.
    return NewScriptingArray(TextureBindingsElementClass(klass), elementSize, static_cast<int32_t>(length));
}

// A rectangle value as a whole pixel count: NaN reads 0, values beyond the
// 32-bit range are clamped to it, then the fraction is dropped.
int32_t TextureBindingsTruncateToPixels(float value)
{
    // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
    // hand it back, and converting NaN to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // The clamp works in double because a float cannot hold 2147483647; it would round up to
    // 2147483648, which no longer fits the result. So 3e9 gives 2147483647, and -2.7 gives -2.
    const double clamped = std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(std::trunc(clamped));
}

// A mip level shift as managed code does it: the count masked to 0..31.
int32_t TextureBindingsShiftByMip(int32_t size, int32_t mipLevel)
{
    // In C++ a shift by 32 or more is undefined, which the mask prevents: level 33 shifts by 1.
    // The result can reach 0, as 64 >> 8 does, so a caller that needs at least one pixel must
    // raise it itself.
    return size >> (mipLevel & 31);
}

// Creation steps 1 and 2: a new object with a run-time id, reset.
Texture2D* TextureBindingsNewTexture2D()
{
    // No wrapper refers to the object yet. Step 3, InitTexture, belongs to the caller, who can
    // still delete the object if that step fails.
    Texture2D* texture = static_cast<Texture2D*>(ProduceObject<Texture2D>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(texture);
    texture->Reset();
    return texture;
}

// Creation step 4: colour space, binding, awake.
void TextureBindingsFinishCreation(Texture& texture, ScriptingObjectPtr managedTexture, GraphicsFormat format)
{
    // Call this only after InitTexture has succeeded. An sRGB format stores colour space 1, any
    // other format 0.
    texture.SetColorSpace(IsSRGBGraphicsFormat(format) ? 1 : 0);
    // The binding is optional: with a null managedTexture the native texture is still awakened,
    // but it gets no wrapper.
    if (managedTexture != nullptr)
        BindScriptingWrapper(managedTexture, &texture);
    texture.AwakeAfterLoad(kAwakeCreatedFromCode);
}

// Without a createTexture service this returns false and leaves managedTexture untouched. The
// flags arrive signed and are passed on as the same 32 bits, unsigned.
bool TextureBindingsCreateOther(ScriptingObjectPtr managedTexture, int32_t dimension, int32_t width, int32_t height, int32_t depth,
                                int32_t graphicsFormat, int32_t flags, void* nativeTexture)
{
    if (GetTextureBindingServices().createTexture == nullptr)
        return false;
    return GetTextureBindingServices().createTexture(managedTexture, dimension, width, height, depth, graphicsFormat,
                                                     static_cast<uint32_t>(flags), nativeTexture);
}
} // namespace

int32_t Texture_GetDataWidth(ScriptingObjectPtr self)
{
    // Resolving as Texture lets every texture kind through, while calls that resolve as Texture2D
    // raise for a cube map or any other kind.
    return TextureBindingsReceiver<Texture>(self).GetDataWidth();
}

int32_t Texture_GetDataHeight(ScriptingObjectPtr self)
{
    return TextureBindingsReceiver<Texture>(self).GetDataHeight();
}

bool Texture_get_isReadable(ScriptingObjectPtr self)
{
    return TextureBindingsReceiver<Texture>(self).IsReadable();
}

int32_t Texture_get_wrapMode(ScriptingObjectPtr self)
{
    // Only the U axis is reported; a texture whose other axes wrap differently does not show it
    // here.
    return TextureBindingsReceiver<Texture>(self).GetSettings().m_WrapU;
}

// The value leaves through result, which must not be null. If the receiver check raises, nothing
// is written to it.
void Texture_get_texelSize_Injected(ScriptingObjectPtr self, Vector2f* result)
{
    *result = TextureBindingsReceiver<Texture>(self).GetTexelSize();
}

void* Texture_GetNativeTexturePtr(ScriptingObjectPtr self)
{
    return TextureBindingsReceiver<Texture>(self).GetNativeTexturePtr();
}

int32_t Texture2D_get_mipmapCount(ScriptingObjectPtr self)
{
    return TextureBindingsReceiver<Texture2D>(self).CountMipmaps();
}

int32_t Texture2D_get_format(ScriptingObjectPtr self)
{
    return TextureBindingsReceiver<Texture2D>(self).GetDataFormat();
}

ScriptingObjectRef Texture2D_get_whiteTexture()
{
    return GetOrCreateScriptingWrapper(GetBuiltinWhiteTextureForScripts());
}

bool Texture2D_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t width, int32_t height, int32_t graphicsFormat, int32_t flags,
                                   void* nativeTexture)
{
    const GraphicsFormat format = static_cast<GraphicsFormat>(graphicsFormat);
    Texture2D* texture = TextureBindingsNewTexture2D();
    // This is step 3. The fifth argument is the number of images: 1 here, Cubemap::kFaceCount for
    // a cube map.
    if (!texture->InitTexture(width, height, GetTextureFormatOfGraphicsFormat(format), static_cast<uint32_t>(flags), 1, -1, nativeTexture,
                              0))
    {
        // The object was neither bound nor awakened, so deleting it leaves the managed object
        // without a native texture and the false result is the caller's only sign.
        Object::DeleteInstance(texture);
        return false;
    }
    TextureBindingsFinishCreation(*texture, managedTexture, format);
    return true;
}

bool Texture2D_get_isReadable(ScriptingObjectPtr self)
{
    return TextureBindingsReceiver<Texture2D>(self).IsReadable();
}

void Texture2D_ApplyImpl(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    TextureBindingsReceiver<Texture2D>(self).Apply(updateMipmaps, makeNoLongerReadable);
}

bool Texture2D_ResizeImpl(ScriptingObjectPtr self, int32_t width, int32_t height)
{
    Texture2D& texture = TextureBindingsReceiver<Texture2D>(self);
    // The current format and the presence of mip maps are read back and passed in again, so only
    // the size changes.
    return texture.Resize(width, height, texture.GetDataFormat(), texture.HasMipMap());
}

void Texture2D_GetPixelBilinearImpl_Injected(ScriptingObjectPtr self, int32_t image, float u, float v, ColorRGBAf* result)
{
    *result = TextureBindingsReceiver<Texture2D>(self).GetPixelBilinear(image, u, v);
}

void Texture2D_ReadPixelsImpl_Injected(ScriptingObjectPtr self, const Rectf* source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    Texture2D& texture = TextureBindingsReceiver<Texture2D>(self);
    // HasGfxDevice is tested first so that the device is not asked for when there is none; in that
    // case the read is not flipped.
    const bool flip = HasGfxDevice() && GetGfxDevice().GetInvertProjectionMatrix();
    uint32_t flags = flip ? static_cast<uint32_t>(kTexture2DReadPixelsFlip) : 0u;
    if (recalculateMipMaps)
        flags |= kTexture2DReadPixelsRebuildMips;
    // Each value is truncated by itself, so the far edge is not rounded as a position: x 1.9 with
    // width 10.9 reads 10 pixels starting at 1, ending before 11, although the sum is 12.8.
    texture.ReadPixels(0, TextureBindingsTruncateToPixels(source->x), TextureBindingsTruncateToPixels(source->y),
                       TextureBindingsTruncateToPixels(source->width), TextureBindingsTruncateToPixels(source->height), destX, destY,
                       flags);
}

void Texture2D_SetPixelsImpl(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t w, int32_t h, ScriptingArrayPtr colors,
                             int32_t miplevel, int32_t frame)
{
    Texture2D& texture = TextureBindingsReceiver<Texture2D>(self);
    const int32_t count = GetScriptingArrayLength(colors);
    // SetPixels receives a native copy, not the managed array's memory. The buffer starts
    // uninitialised, which is fine because the memcpy fills all count elements.
    dynamic_array<ColorRGBAf> copy(kMemDynamicArray);
    copy.resize_uninitialized(static_cast<size_t>(count));
    // An empty array has no element 0 whose address could be taken.
    if (count > 0)
        std::memcpy(copy.data(), ScriptingArrayElementAddress(colors, 0, sizeof(ColorRGBAf)),
                    static_cast<size_t>(count) * sizeof(ColorRGBAf));
    // The block size and the element count are passed separately and not compared here; a mismatch
    // is for the texture to handle.
    texture.SetPixels(x, y, w, h, count, copy.data(), miplevel, frame);
}

void Texture2D_SetAllPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int32_t miplevel)
{
    Texture2D& texture = TextureBindingsReceiver<Texture2D>(self);
    // Readability is checked before the mip level, so an unreadable texture raises even when the
    // level is bad too.
    if (!texture.IsReadable())
        RaiseManagedException(CreateEngineException(kTextureNotReadableMessage, texture.GetName()).Get());
    const int mipCount = texture.CountMipmaps();
    // A bad level is logged against the texture rather than raised, and the texture keeps its
    // pixels.
    if (miplevel < 0 || miplevel >= mipCount)
    {
        ErrorStringObject(Format("SetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount).c_str(),
                          texture.GetInstanceID());
        return;
    }
    const int32_t count = GetScriptingArrayLength(colors);
    // Unlike Texture2D_SetPixelsImpl, this passes the managed array's own memory without a copy.
    // An empty array becomes a null pointer with count 0.
    const ColorRGBA32* pixels =
        count > 0 ? static_cast<const ColorRGBA32*>(ScriptingArrayElementAddress(colors, 0, sizeof(ColorRGBA32))) : nullptr;
    texture.SetPixels32(miplevel, pixels, count);
}

void* Texture2D_GetWritableImageData(ScriptingObjectPtr self, int32_t byteCount)
{
    Texture2D& texture = TextureBindingsReceiver<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseManagedException(CreateEngineException(kTextureNotReadableMessage, texture.GetName()).Get());
    ImageView level;
    // The order matters: a byteCount of 0 or less is refused before a writable image is requested,
    // since that request may copy shared pixel data. The size must match exactly: rows of 1024
    // bytes and a height of 256 accept only 262144. The product is taken in 64 bits to avoid
    // overflow.
    if (byteCount <= 0 || !texture.GetWritableImageReference(level, 0, 0) || !level.HasPixels() ||
        static_cast<int64_t>(level.rowBytes) * level.height != byteCount)
        return nullptr;
    return level.pixels;
}

ScriptingArrayRef Texture2D_GetRawTextureData(ScriptingObjectPtr self)
{
    Texture2D& texture = TextureBindingsReceiver<Texture2D>(self);
    const SharedTextureData* data = texture.GetSharedTextureData();
    // The images alone: the buffer's trailing pixel of slack is not the
    // texture's.
    const uint64_t imageBytes = data != nullptr ? data->imageSize * static_cast<uint64_t>(std::max(data->imageCount, 0)) : 0;
    // A negative image count was taken as 0 above, since cast to unsigned it would become a huge
    // factor. The minimum keeps the memcpy inside the buffer: two images of 4096 bytes in a buffer
    // of 8208 give 8192.
    const size_t size = data != nullptr ? static_cast<size_t>(std::min<uint64_t>(imageBytes, data->data.size())) : 0;
    ScriptingArrayRef array =
        NewScriptingArray(TextureBindingsElementClass(GetCommonScriptingClasses().byteClass), 1, static_cast<int32_t>(size));
    // Data is copied whenever it exists, without asking whether the texture is readable. With no
    // data the result is an empty array, not null, and the message is logged only for an
    // unreadable texture.
    if (size > 0)
        std::memcpy(ScriptingArrayElementAddress(array.Get(), 0, 1), data->data.data(), size);
    else if (!texture.IsReadable())
        ErrorStringObject("Texture needs to be marked as Read/Write to be able to GetRawTextureData in player", texture.GetInstanceID());
    return array;
}

ScriptingArrayRef Texture2D_GetPixels(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                      int32_t miplevel)
{
    Texture2D& texture = TextureBindingsReceiver<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseManagedException(CreateEngineException(kTextureNotReadableMessage, texture.GetName()).Get());
    // A negative side would size a negative array, and a block past the
    // runtime's limit would raise from the allocation: both answer null.
    if (blockWidth < 0 || blockHeight < 0)
    {
        ErrorStringObject("Width and height must be positive", texture.GetInstanceID());
        return ScriptingArrayRef();
    }
    // Both sides are known to be non-negative here, so the casts are exact and the 64-bit product
    // cannot overflow. A block of 65536 by 32768 is 2147483648 elements, one too many, and gives
    // null.
    const uint64_t count = static_cast<uint64_t>(blockWidth) * static_cast<uint64_t>(blockHeight);
    if (count > 0x7FFFFFFFu)
        return ScriptingArrayRef();
    ScriptingArrayRef array = TextureBindingsNewArrayWithinLimit(GetCoreScriptingClasses().color, sizeof(ColorRGBAf), count);
    // A block with a zero side returns an empty array without calling the texture, so its position
    // and mip level are not examined.
    if (!array || count == 0)
        return array;
    texture.GetPixels(x, y, blockWidth, blockHeight, miplevel, 0,
                      static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(array.Get(), 0, sizeof(ColorRGBAf))));
    return array;
}

ScriptingArrayRef Texture2D_GetPixels32(ScriptingObjectPtr self, int32_t miplevel)
{
    Texture2D& texture = TextureBindingsReceiver<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseManagedException(CreateEngineException(kTextureNotReadableMessage, texture.GetName()).Get());
    const int mipCount = texture.CountMipmaps();
    if (miplevel < 0 || miplevel >= mipCount)
    {
        ErrorStringObject(Format("GetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount).c_str(),
                          texture.GetInstanceID());
        return ScriptingArrayRef();
    }
    // A level is never counted smaller than one format block. With a block edge of 4, a 256 by 64
    // texture at level 6 shifts to 4 by 1 and is sized as 4 by 4, 16 pixels; with an edge of 1 it
    // would be 4 pixels.
    const int edge = GetTextureFormatBlockSize(texture.GetDataFormat());
    const int64_t width = std::max(TextureBindingsShiftByMip(texture.GetDataWidth(), miplevel), edge);
    const int64_t height = std::max(TextureBindingsShiftByMip(texture.GetDataHeight(), miplevel), edge);
    if (width * height > 0x7FFFFFFF)
        return ScriptingArrayRef();
    ScriptingArrayRef array =
        TextureBindingsNewArrayWithinLimit(GetCoreScriptingClasses().color32, sizeof(ColorRGBA32), static_cast<uint64_t>(width * height));
    if (!array || width * height == 0)
        return array;
    // The count passed equals the length of the array just allocated, which tells the texture how
    // much room it has.
    texture.GetPixels32(miplevel, static_cast<ColorRGBA32*>(ScriptingArrayElementAddress(array.Get(), 0, sizeof(ColorRGBA32))),
                        static_cast<int>(width * height));
    return array;
}

ScriptingArrayRef Texture2D_PackTextures(ScriptingObjectPtr self, ScriptingArrayPtr textures, int32_t padding, int32_t maximumAtlasSize,
                                         bool makeNoLongerReadable)
{
    Texture2D& atlas = TextureBindingsReceiver<Texture2D>(self);
    const int32_t count = GetScriptingArrayLength(textures);
    // Index i means the same slot in textures, natives and rects, so entries are added even when
    // they are null.
    dynamic_array<Texture2D*> natives(kMemDynamicArray);
    natives.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        natives.push_back(TextureBindingsTexture2DOrNull(static_cast<ScriptingObjectPtr>(*ScriptingArrayElementPtrAddress(textures, i))));
    // Unusable entries are set to null in place, not removed, so later slots keep their index: if
    // the second of three textures is unreadable, the third still gets rectangle 2. Unreadable
    // ones are logged, while those with a side below 1 are dropped silently.
    for (Texture2D*& texture : natives)
    {
        if (texture == nullptr)
            continue;
        if (!texture->IsReadable())
        {
            ErrorStringObject("Texture atlas needs textures to have Readable flag set!", texture->GetInstanceID());
            texture = nullptr;
        }
        else if (texture->GetDataWidth() < 1 || texture->GetDataHeight() < 1)
        {
            texture = nullptr;
        }
    }
    // One rectangle is allocated per input slot, empty ones included, and the packer writes
    // directly into this array.
    ScriptingArrayRef rects = NewScriptingArray(TextureBindingsElementClass(GetCoreScriptingClasses().rect), sizeof(Rectf), count);
    Rectf* first = count > 0 ? static_cast<Rectf*>(ScriptingArrayElementAddress(rects.Get(), 0, sizeof(Rectf))) : nullptr;
    const TextureBindingServices& services = GetTextureBindingServices();
    // An installed packTextures service replaces the built-in packer entirely: when it returns
    // false, PackTexturesIntoAtlas is not tried and the caller gets null.
    const bool packed =
        services.packTextures != nullptr
            ? services.packTextures(atlas, maximumAtlasSize, count, natives.data(), first, padding, true, makeNoLongerReadable)
            : PackTexturesIntoAtlas(atlas, maximumAtlasSize, count, natives.data(), first, padding, true, makeNoLongerReadable);
    return packed ? rects : ScriptingArrayRef();
}

// Follows the same steps as Texture2D_Internal_CreateImpl, with the first two written out because
// the shared helper produces only a Texture2D.
bool Cubemap_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t faceSize, int32_t graphicsFormat, int32_t flags,
                                 void* nativeTexture)
{
    const GraphicsFormat format = static_cast<GraphicsFormat>(graphicsFormat);
    Cubemap* cubemap = static_cast<Cubemap*>(ProduceObject<Cubemap>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(cubemap);
    cubemap->Reset();
    // Faces are square, so faceSize serves as both width and height, and one image is made per
    // face.
    if (!cubemap->InitTexture(faceSize, faceSize, GetTextureFormatOfGraphicsFormat(format), static_cast<uint32_t>(flags), Cubemap::kFaceCount,
                              -1, nativeTexture, 0))
    {
        Object::DeleteInstance(cubemap);
        return false;
    }
    TextureBindingsFinishCreation(*cubemap, managedTexture, format);
    return true;
}

bool Cubemap_get_isReadable(ScriptingObjectPtr self)
{
    // The receiver is checked only as a Texture, not as a Cubemap, so this gives the same answer
    // as Texture_get_isReadable; the 3D and array versions below do the same.
    return TextureBindingsReceiver<Texture>(self).IsReadable();
}

bool Texture3D_get_isReadable(ScriptingObjectPtr self)
{
    return TextureBindingsReceiver<Texture>(self).IsReadable();
}

bool Texture3D_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t width, int32_t height, int32_t depth, int32_t graphicsFormat,
                                   int32_t flags)
{
    // The managed call has no native texture parameter, so the service gets null for it, as it
    // does from both array kinds.
    return TextureBindingsCreateOther(managedTexture, kTextureDimension3D, width, height, depth, graphicsFormat, flags, nullptr);
}

bool Texture2DArray_get_isReadable(ScriptingObjectPtr self)
{
    return TextureBindingsReceiver<Texture>(self).IsReadable();
}

bool Texture2DArray_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t width, int32_t height, int32_t depth,
                                        int32_t graphicsFormat, int32_t flags)
{
    return TextureBindingsCreateOther(managedTexture, kTextureDimension2DArray, width, height, depth, graphicsFormat, flags, nullptr);
}

bool CubemapArray_get_isReadable(ScriptingObjectPtr self)
{
    return TextureBindingsReceiver<Texture>(self).IsReadable();
}

bool CubemapArray_Internal_CreateImpl(ScriptingObjectPtr managedTexture, int32_t faceSize, int32_t cubemapCount, int32_t graphicsFormat,
                                      int32_t flags)
{
    // The depth argument carries the number of whole cubes, not faces: two cube maps pass 2, not
    // 12.
    return TextureBindingsCreateOther(managedTexture, kTextureDimensionCubeArray, faceSize, faceSize, cubemapCount, graphicsFormat, flags,
                                      nullptr);
}
