/*
 * Declares the managed texture classes that scripts create, fill and render into, with the enums
 * and the descriptor record they exchange with the engine. Texture holds the shared format checks
 * and the exception for unreadable textures; the 2D, 3D, cube, array and render classes add
 * Construct forms in front of a private Internal_Create. Settings of a render texture travel by
 * value in RenderTextureDescriptor, which TemporaryDescriptor can fill, ValidateRenderTextureDesc
 * checks and GetTemporary takes. Pixels of a Texture2D are written first and then handed on with
 * Apply. The one table shared between descriptors is the depth table in
 * RenderTextureDescriptorStatics.
 */
#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/Core/ValueTypes.h"
#include "ScriptingApi/Core/VeltoException.h"

// The managed textures: checks, defaults and exceptions in front of the
// texture internal calls. Managed construction is `managed::New<T>()`
// followed by one of the `Construct` forms (the described ".ctor"s): the C++
// default constructor is the one the engine uses for the shell of an
// existing texture.
namespace VeltoEngine
{
// Plain consecutive choices, not bits, so values must not be or-ed together: Clamp | Mirror would
// give 3, which is MirrorOnce.
enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
    Mirror = 2,
    MirrorOnce = 3,
};

namespace Rendering
{
// Unknown is the one negative value, so this enum has to stay signed and a raw value can't be used
// as an array index unchecked. None is 0, which is what a fresh descriptor starts with.
enum class TextureDimension : int32_t
{
    Unknown = -1,
    None = 0,
    Any = 1,
    Tex2D = 2,
    Tex3D = 3,
    Cube = 4,
    Tex2DArray = 5,
    CubeArray = 6,
};

// The zero value is CompareDepths, not None. A descriptor that is merely default-made therefore
// asks for depth comparison, while TemporaryDescriptor sets None, which is 2.
enum class ShadowSamplingMode : int32_t
{
    CompareDepths = 0,
    RawDepth = 1,
    None = 2,
};
} // namespace Rendering

enum class RenderTextureReadWrite : int32_t
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};

// Bit values that can be combined: colour and depth together are 1 | 2 = 3. As a scoped enum it
// has no built-in | operator, so combining needs a cast through int32_t and back.
enum class RenderTextureMemoryless : int32_t
{
    None = 0,
    Color = 1,
    Depth = 2,
    MSAA = 4,
};

// Consecutive values rather than bits, unlike the memoryless enum above; TwoEyes is not a mask
// containing OneEye.
enum class VRTextureUsage : int32_t
{
    None = 0,
    OneEye = 1,
    TwoEyes = 2,
};

// Names for the bits kept in RenderTextureDescriptor::m_Flags. The values are masks, not
// positions, and 0x40 and 0x200 have no name here, so a value read from the engine may hold bits
// that match no enumerator. The fixed int32_t type makes such a value legal to hold, and code that
// changes one bit should leave the others as they are.
enum class RenderTextureCreationFlags : int32_t
{
    MipMap = 0x1,
    AutoGenerateMips = 0x2,
    SRGB = 0x4,
    EyeTexture = 0x8,
    EnableRandomWrite = 0x10,
    CreatedFromScript = 0x20,
    AllowVerticalFlip = 0x80,
    NoResolvedColorSurface = 0x100,
    DynamicallyScalable = 0x400,
    BindMS = 0x800,
};

namespace Experimental::Rendering
{
// A separate set of bits from RenderTextureCreationFlags, taken by the ConstructGraphics forms
// that have a flags parameter. The two sets agree only on 0x1 for mips; there is no sRGB bit here,
// so a value of one enum must not be cast to the other.
enum class TextureCreationFlags : int32_t
{
    None = 0,
    MipChain = 0x1,
    Crunch = 0x40,
};
} // namespace Experimental::Rendering

// The render texture's 44-byte record, as the engine keeps it.
struct RenderTextureDescriptor
{
    // Eleven fields of four bytes each give the 44 bytes. The order of the fields is part of the
    // contract as well: the size assertion below catches an added or removed field, but not two
    // fields that have been swapped.
    MANAGED_STRUCT(RenderTextureDescriptor)

    int32_t get_width() const { return m_Width; }
    void set_width(int32_t value) { m_Width = value; }
    int32_t get_height() const { return m_Height; }
    void set_height(int32_t value) { m_Height = value; }
    int32_t get_msaaSamples() const { return m_MsaaSamples; }
    void set_msaaSamples(int32_t value) { m_MsaaSamples = value; }
    int32_t get_volumeDepth() const { return m_VolumeDepth; }
    void set_volumeDepth(int32_t value) { m_VolumeDepth = value; }
    RenderTextureFormat get_colorFormat() const { return m_ColorFormat; }
    void set_colorFormat(RenderTextureFormat value) { m_ColorFormat = value; }
    // Bits through the depth table ({0, 16, 24}); an index outside it raises
    // System.IndexOutOfRangeException.
    int32_t get_depthBufferBits() const;
    // 0 or less: none; 1 to 16: 16; above: 24.
    void set_depthBufferBits(int32_t value);
    Rendering::TextureDimension get_dimension() const { return m_Dimension; }
    void set_dimension(Rendering::TextureDimension value) { m_Dimension = value; }
    Rendering::ShadowSamplingMode get_shadowSamplingMode() const { return m_ShadowSamplingMode; }
    void set_shadowSamplingMode(Rendering::ShadowSamplingMode value) { m_ShadowSamplingMode = value; }
    VRTextureUsage get_vrUsage() const { return m_VrUsage; }
    void set_vrUsage(VRTextureUsage value) { m_VrUsage = value; }
    // There is no matching set_flags; the accessors change flags one mask at a time through
    // SetOrClearFlag. The cast keeps every bit, named or not.
    RenderTextureCreationFlags get_flags() const { return static_cast<RenderTextureCreationFlags>(m_Flags); }
    RenderTextureMemoryless get_memoryless() const { return m_Memoryless; }
    void set_memoryless(RenderTextureMemoryless value) { m_Memoryless = value; }
    // 0x4 is RenderTextureCreationFlags::SRGB, so the answer is derived from m_Flags and no
    // separate field can disagree with it.
    bool get_sRGB() const { return (m_Flags & 0x4) != 0; }
    // Touches only the bits in the mask and keeps the rest. From 0x82, setting 0x4 gives 0x86, and
    // clearing 0x80 from that gives 0x06. Repeating a call changes nothing, and a mask of several
    // bits sets or clears them all at once.
    void SetOrClearFlag(bool set, int32_t flag) { m_Flags = set ? (m_Flags | flag) : (m_Flags & ~flag); }

    // All the sizes start at 0, including samples and slices, so a default-made descriptor
    // describes no usable texture until its maker fills them in.
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_MsaaSamples = 0;
    int32_t m_VolumeDepth = 0;
    RenderTextureFormat m_ColorFormat = RenderTextureFormat::ARGB32;
    // Despite the name this is an index into the depth table, not a bit count: 0, 1 and 2 stand
    // for 0, 16 and 24 bits. Writing 24 here directly would make get_depthBufferBits raise its
    // index exception; go through set_depthBufferBits, which turns a request for 24 into index 2.
    int32_t m_DepthBufferBits = 0;
    Rendering::TextureDimension m_Dimension = Rendering::TextureDimension::None;
    Rendering::ShadowSamplingMode m_ShadowSamplingMode = Rendering::ShadowSamplingMode::CompareDepths;
    VRTextureUsage m_VrUsage = VRTextureUsage::None;
    // Kept as a plain integer so that the bit operations above work without casts; get_flags gives
    // the typed view.
    int32_t m_Flags = 0;
    RenderTextureMemoryless m_Memoryless = RenderTextureMemoryless::None;
};
static_assert(sizeof(RenderTextureDescriptor) == 44, "the engine's descriptor record");

// The descriptor's depth table, made by its static constructor.
class RenderTextureDescriptorStatics final : public managed::Object
{
    MANAGED_CLASS(RenderTextureDescriptorStatics, managed::Object)

public:
    // Makes the depth table. It has to run before depthFormatBits is read, since until then the
    // reference has no table behind it.
    void Initialize();

    // Indexed by RenderTextureDescriptor::m_DepthBufferBits, so the order of its entries gives the
    // stored indexes their meaning. Reordering them would change the depth of descriptors already
    // filled.
    managed::Ref<managed::Array<int32_t>> depthFormatBits;
};

// Base of the texture classes below. Only the four size accessors are virtual; get_isReadable is
// not, and several derived classes declare their own, so a call through a Texture pointer reaches
// the base version while a call on the concrete type reaches the derived one.
class Texture : public Object
{
    MANAGED_CLASS(Texture, Object)

public:
    // In slot order; the base reads the data size, the setters raise
    // System.NotImplementedException.
    virtual int32_t get_width();
    // Of the classes here only RenderTexture overrides the size accessors. On the others, setting
    // a width or height ends in the base's exception.
    virtual void set_width(int32_t value);
    virtual int32_t get_height();
    virtual void set_height(int32_t value);

    bool get_isReadable();
    TextureWrapMode get_wrapMode();
    Vector2 get_texelSize();
    intptr_t GetNativeTexturePtr();

protected:
    // Empty, so the base adds no construction work of its own; it is protected and meant for the
    // derived Construct forms.
    void ConstructTexture() {}
    // Warn and go on for a compressed format the device decompresses; an
    // error and false otherwise.
    bool ValidateFormat(TextureFormat format);
    bool ValidateGraphicsFormat(Experimental::Rendering::GraphicsFormat format, Experimental::Rendering::FormatUsage usage);
    // Takes the render texture's own format enum, which is a different type from the TextureFormat
    // checked by ValidateFormat; the strong types keep a format from reaching the wrong check.
    bool ValidateRenderTextureFormat(RenderTextureFormat format);
    // Returns the exception object rather than raising it, so the caller must still throw it.
    managed::Ref<VeltoException> CreateNonReadableException(Texture* texture);
};

class Texture2D final : public Texture
{
    MANAGED_CLASS(Texture2D, Texture)

public:
    // RGBA32 with a mip chain, sRGB.
    void Construct(int32_t width, int32_t height);
    void ConstructWithFormat(int32_t width, int32_t height, TextureFormat format, bool mipChain);
    // The widest form: it adds the choice of linear over sRGB data and a native texture handle to
    // what ConstructWithFormat takes.
    void ConstructFull(int32_t width, int32_t height, TextureFormat format, bool mipChain, bool linear, intptr_t nativeTex);

    int32_t get_mipmapCount();
    TextureFormat get_format();
    static managed::Ref<Texture2D> get_whiteTexture();
    // Hides the base's non-virtual method of the same name, so the static type of the pointer
    // decides which one runs.
    bool get_isReadable();

    void SetPixels(managed::Array<Color>* colors);
    void SetPixelsBlock(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, managed::Array<Color>* colors, int32_t miplevel);
    void SetPixels32(managed::Array<Color32>* colors);
    void SetPixels32AtMip(managed::Array<Color32>* colors, int32_t miplevel);
    managed::Ref<managed::Array<Color>> GetPixels();
    managed::Ref<managed::Array<Color>> GetPixelsAtMip(int32_t miplevel);
    managed::Ref<managed::Array<Color32>> GetPixels32();
    managed::Ref<managed::Array<Color32>> GetPixels32AtMip(int32_t miplevel);
    Color GetPixelBilinear(float u, float v);
    void Apply();
    void ApplyUpdatingMipmaps(bool updateMipmaps);
    // Passing true for makeNoLongerReadable ends script access to the pixels, and with it the life
    // of a pointer from GetWritableImageData. Finish all reads and writes before such a call.
    void ApplyFull(bool updateMipmaps, bool makeNoLongerReadable);
    bool Resize(int32_t width, int32_t height);
    void ReadPixels(Rect source, int32_t destX, int32_t destY);
    void ReadPixelsFull(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    managed::Ref<managed::Array<uint8_t>> GetRawTextureData();
    // The bytes of mip 0 in the texture's own format, to be filled in place
    // before Apply; null unless that level holds exactly byteCount bytes. The
    // pointer lasts until the texture is resized, made unreadable or
    // destroyed.
    uint8_t* GetWritableImageData(int32_t byteCount);
    managed::Ref<managed::Array<Rect>> PackTextures(ArrayOf<Texture2D>* textures, int32_t padding, int32_t maximumAtlasSize);
    managed::Ref<managed::Array<Rect>> PackTexturesFull(ArrayOf<Texture2D>* textures, int32_t padding, int32_t maximumAtlasSize,
                                                        bool makeNoLongerReadable);

private:
    // VeltoEngine.VeltoException when the engine refused the texture.
    void Internal_Create(int32_t width, int32_t height, Experimental::Rendering::GraphicsFormat format,
                         Experimental::Rendering::TextureCreationFlags flags, intptr_t nativeTex);
    void ThrowIfNotReadable();
};

class Cubemap final : public Texture
{
    MANAGED_CLASS(Cubemap, Texture)

public:
    void Construct(int32_t width, TextureFormat format, bool mipChain);
    void ConstructWithNative(int32_t width, TextureFormat format, bool mipChain, intptr_t nativeTex);
    void ConstructGraphics(int32_t width, Experimental::Rendering::GraphicsFormat format,
                           Experimental::Rendering::TextureCreationFlags flags);
    bool get_isReadable();

private:
    void Internal_Create(int32_t width, Experimental::Rendering::GraphicsFormat format, Experimental::Rendering::TextureCreationFlags flags,
                         intptr_t nativeTex);
};

class Texture3D final : public Texture
{
    MANAGED_CLASS(Texture3D, Texture)

public:
    void Construct(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipChain);
    void ConstructGraphics(int32_t width, int32_t height, int32_t depth, Experimental::Rendering::GraphicsFormat format,
                           Experimental::Rendering::TextureCreationFlags flags);
    bool get_isReadable();

private:
    void Internal_Create(int32_t width, int32_t height, int32_t depth, Experimental::Rendering::GraphicsFormat format,
                         Experimental::Rendering::TextureCreationFlags flags);
};

class Texture2DArray final : public Texture
{
    MANAGED_CLASS(Texture2DArray, Texture)

public:
    void Construct(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipChain);
    void ConstructFull(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipChain, bool linear);
    void ConstructGraphics(int32_t width, int32_t height, int32_t depth, Experimental::Rendering::GraphicsFormat format,
                           Experimental::Rendering::TextureCreationFlags flags);
    bool get_isReadable();

private:
    // Depth comes third, after width and height, and all three are plain int32_t, so the compiler
    // won't notice swapped arguments.
    void Internal_Create(int32_t width, int32_t height, int32_t depth, Experimental::Rendering::GraphicsFormat format,
                         Experimental::Rendering::TextureCreationFlags flags);
};

class CubemapArray final : public Texture
{
    MANAGED_CLASS(CubemapArray, Texture)

public:
    void Construct(int32_t faceSize, int32_t cubemapCount, TextureFormat format, bool mipChain);
    void ConstructFull(int32_t faceSize, int32_t cubemapCount, TextureFormat format, bool mipChain, bool linear);
    void ConstructGraphics(int32_t faceSize, int32_t cubemapCount, Experimental::Rendering::GraphicsFormat format,
                           Experimental::Rendering::TextureCreationFlags flags);
    bool get_isReadable();

private:
    void Internal_Create(int32_t faceSize, int32_t cubemapCount, Experimental::Rendering::GraphicsFormat format,
                         Experimental::Rendering::TextureCreationFlags flags);
};

// The texture the screen renders into below its resolution before the
// picture is scaled up.
class LowerResBlitTexture final : public Texture
{
    MANAGED_CLASS(LowerResBlitTexture, Texture)

public:
    // Named by the engine's class record so the class is always kept; does
    // nothing.
    void LowerResBlitTextureDontStripMe() {}
};

// The one class here whose width and height can be set after construction, because it overrides
// all four virtual accessors of the base.
class RenderTexture final : public Texture
{
    MANAGED_CLASS(RenderTexture, Texture)

public:
    void ConstructGraphics(int32_t width, int32_t height, int32_t depth, Experimental::Rendering::GraphicsFormat format);
    void ConstructFull(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format, RenderTextureReadWrite readWrite);
    void ConstructWithFormat(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format);
    void Construct(int32_t width, int32_t height, int32_t depth);
    void ConstructFromDescriptor(RenderTextureDescriptor desc);
    // A destroyed or null texture raises System.ArgumentNullException.
    void ConstructCopy(RenderTexture* textureToCopy);

    int32_t get_width() override;
    void set_width(int32_t value) override;
    int32_t get_height() override;
    void set_height(int32_t value) override;
    void set_format(RenderTextureFormat value);
    void set_depth(int32_t value);
    void SetSRGBReadWrite(bool sRGB);
    // Returns a copy of the record. Changing a field of the result leaves the texture as it was
    // until the copy is passed back to set_descriptor.
    RenderTextureDescriptor get_descriptor();
    void set_descriptor(RenderTextureDescriptor value);

    static managed::Ref<RenderTexture> get_active();
    static void set_active(RenderTexture* value);
    static managed::Ref<RenderTexture> GetActive();
    static void SetActive(RenderTexture* value);
    static managed::Ref<RenderTexture> GetTemporary(RenderTextureDescriptor desc);
    static managed::Ref<RenderTexture> GetTemporaryFull(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
                                                        RenderTextureReadWrite readWrite, int32_t antiAliasing,
                                                        RenderTextureMemoryless memorylessMode, VRTextureUsage vrUsage,
                                                        bool useDynamicScale);
    static managed::Ref<RenderTexture> GetTemporaryWithAntiAliasing(int32_t width, int32_t height, int32_t depthBuffer,
                                                                    RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                                                    int32_t antiAliasing);
    static managed::Ref<RenderTexture> GetTemporarySized(int32_t width, int32_t height);
    // The counterpart of the GetTemporary forms, which take their textures from a pool. The caller
    // should stop using a texture once it is released, as the pool may hand it out again.
    static void ReleaseTemporary(RenderTexture* temp);
    // The descriptor the sized GetTemporary forms ask the pool for (before
    // the made-from-script flag): 2D, one slice, shadow sampling none, flags
    // 0x82 with sRGB unless linear and dynamic scale when asked.
    static RenderTextureDescriptor TemporaryDescriptor(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
                                                       RenderTextureReadWrite readWrite, int32_t antiAliasing,
                                                       RenderTextureMemoryless memorylessMode, VRTextureUsage vrUsage,
                                                       bool useDynamicScale);
    // System.ArgumentException naming the first field out of range.
    static void ValidateRenderTextureDesc(RenderTextureDescriptor desc);

private:
    // Static, with the texture passed as an argument, unlike the Internal_Create members of the
    // other classes, which work on this and take the sizes and format directly.
    static void Internal_Create(RenderTexture* rt);
    void SetRenderTextureDescriptor(RenderTextureDescriptor desc);
    // Private, as are the raw setter above and Internal_Create; outside code uses get_descriptor
    // and set_descriptor instead.
    RenderTextureDescriptor GetDescriptor();
};
} // namespace VeltoEngine

// These lines stand after the namespace closes, so each enum needs its full name. Every enum
// declared in this header has its entry here; a new one should be added to the list too.
MANAGED_ENUM(VeltoEngine::TextureWrapMode)
MANAGED_ENUM(VeltoEngine::Rendering::TextureDimension)
MANAGED_ENUM(VeltoEngine::Rendering::ShadowSamplingMode)
MANAGED_ENUM(VeltoEngine::RenderTextureReadWrite)
MANAGED_ENUM(VeltoEngine::RenderTextureMemoryless)
MANAGED_ENUM(VeltoEngine::VRTextureUsage)
MANAGED_ENUM(VeltoEngine::RenderTextureCreationFlags)
MANAGED_ENUM(VeltoEngine::Experimental::Rendering::TextureCreationFlags)
