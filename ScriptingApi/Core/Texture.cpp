/*
 * Connects the script-facing texture classes to the native engine. Script calls arrive through the
 * names registered in the Describe functions and go on through the internal call slots declared
 * first. Sampled textures check the format, work out a GraphicsFormat and creation flags, then
 * call Internal_Create, which raises if the engine refuses; a format that fails the check is
 * logged and leaves the object without a native texture. Render textures create the native object
 * first and configure it afterwards, by setters or by a RenderTextureDescriptor. Descriptors share
 * one table of depth bit counts, which must be filled before a depth is read.
 */
#include "ScriptingApi/Core/Texture.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/GraphicsFormatUtility.h"
#include "ScriptingApi/Core/Rendering.h"

namespace VeltoEngine
{
namespace
{
using Experimental::Rendering::FormatUsage;
using Experimental::Rendering::GraphicsFormat;
using Experimental::Rendering::GraphicsFormatUtility;
using Experimental::Rendering::TextureCreationFlags;
using managed::InternalCallSlot;
using managed::Ref;
using ObjectPtr = managed::Object*;
using ArrayPtr = managed::ArrayBase*;
using ArrayRef = Ref<managed::ArrayBase>;

// Module name used for the classes and structs registered here; the enums at the end of the code
// are registered with kCoreModuleAssembly instead.
constexpr const char* kCoreModuleFile = "VeltoEngine.CoreModule.dll";
// Bits of RenderTextureDescriptor::m_Flags. These three share no bit with one another or with
// kTemporaryBaseFlags (0x82 is 0x80 plus 0x02), so setting or clearing one leaves the rest of the
// word as it was. Keep that true when adding a bit.
constexpr int32_t kFlagCreatedFromScript = 0x20;
constexpr int32_t kFlagSRGB = 0x4;
constexpr int32_t kFlagDynamicScale = 0x400;
constexpr int32_t kTemporaryBaseFlags = 0x82;

// A slot pairs a C++ signature with the text of the managed method it calls. The compiler can't
// compare the two, so a change to the parameters or the return type has to be made in both places.
// For instance methods the first template parameter is the object, which the text doesn't list.
InternalCallSlot<int32_t(ObjectPtr)> s_TextureGetDataWidth("VeltoEngine.Texture::GetDataWidth()");
InternalCallSlot<int32_t(ObjectPtr)> s_TextureGetDataHeight("VeltoEngine.Texture::GetDataHeight()");
InternalCallSlot<bool(ObjectPtr)> s_TextureGetIsReadable("VeltoEngine.Texture::get_isReadable()");
InternalCallSlot<TextureWrapMode(ObjectPtr)> s_TextureGetWrapMode("VeltoEngine.Texture::get_wrapMode()");
// Structs cross the boundary by address: the "&" type in the text matches a pointer in the C++
// signature, and the caller provides the storage. The other slots whose text ends in _Injected
// follow the same pattern.
InternalCallSlot<void(ObjectPtr, Vector2*)> s_TextureGetTexelSize("VeltoEngine.Texture::get_texelSize_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void*(ObjectPtr)> s_TextureGetNativeTexturePtr("VeltoEngine.Texture::GetNativeTexturePtr()");

InternalCallSlot<int32_t(ObjectPtr)> s_Texture2DGetMipmapCount("VeltoEngine.Texture2D::get_mipmapCount()");
InternalCallSlot<TextureFormat(ObjectPtr)> s_Texture2DGetFormat("VeltoEngine.Texture2D::get_format()");
// A static getter, so there is no object parameter. The result arrives as a plain managed object
// and is turned into the texture type by ResultAsTexture.
InternalCallSlot<Ref<managed::Object>()> s_Texture2DGetWhiteTexture("VeltoEngine.Texture2D::get_whiteTexture()");
// A static method on the managed side: the texture under construction is an ordinary argument, so
// its type does appear in the text. The adjacent literals are joined into one string, so a name
// split across lines must continue without a space or a missing dot.
InternalCallSlot<bool(ObjectPtr, int32_t, int32_t, GraphicsFormat, TextureCreationFlags, void*)> s_Texture2DInternalCreateImpl(
    "VeltoEngine.Texture2D::Internal_CreateImpl(VeltoEngine.Texture2D,System.Int32,System.Int32,VeltoEngine.Experimental.Rendering."
    "GraphicsFormat,VeltoEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)");
InternalCallSlot<bool(ObjectPtr)> s_Texture2DGetIsReadable("VeltoEngine.Texture2D::get_isReadable()");
InternalCallSlot<void(ObjectPtr, bool, bool)> s_Texture2DApplyImpl("VeltoEngine.Texture2D::ApplyImpl(System.Boolean,System.Boolean)");
InternalCallSlot<bool(ObjectPtr, int32_t, int32_t)> s_Texture2DResizeImpl("VeltoEngine.Texture2D::ResizeImpl(System.Int32,System.Int32)");
InternalCallSlot<void(ObjectPtr, int32_t, float, float, Color*)> s_Texture2DGetPixelBilinearImpl(
    "VeltoEngine.Texture2D::GetPixelBilinearImpl_Injected(System.Int32,System.Single,System.Single,VeltoEngine.Color&)");
InternalCallSlot<void(ObjectPtr, Rect*, int32_t, int32_t, bool)>
    s_Texture2DReadPixelsImpl("VeltoEngine.Texture2D::ReadPixelsImpl_Injected(VeltoEngine.Rect&,System.Int32,System.Int32,System.Boolean)");
// Arrays are passed as ArrayBase whatever they hold. The element type stands in the text alone, so
// the typed wrapper method is what makes sure that a Color array is passed here and a Color32
// array to SetAllPixels32.
InternalCallSlot<void(ObjectPtr, int32_t, int32_t, int32_t, int32_t, ArrayPtr, int32_t, int32_t)>
    s_Texture2DSetPixelsImpl("VeltoEngine.Texture2D::SetPixelsImpl(System.Int32,System.Int32,System.Int32,System.Int32,VeltoEngine.Color[],"
                             "System.Int32,System.Int32)");
InternalCallSlot<void(ObjectPtr, ArrayPtr, int32_t)>
    s_Texture2DSetAllPixels32("VeltoEngine.Texture2D::SetAllPixels32(VeltoEngine.Color32[],System.Int32)");
InternalCallSlot<void*(ObjectPtr, int32_t)> s_Texture2DGetWritableImageData("VeltoEngine.Texture2D::GetWritableImageData(System.Int32)");
InternalCallSlot<ArrayRef(ObjectPtr)> s_Texture2DGetRawTextureData("VeltoEngine.Texture2D::GetRawTextureData()");
InternalCallSlot<ArrayRef(ObjectPtr, int32_t, int32_t, int32_t, int32_t, int32_t)>
    s_Texture2DGetPixels("VeltoEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)");
InternalCallSlot<ArrayRef(ObjectPtr, int32_t)> s_Texture2DGetPixels32("VeltoEngine.Texture2D::GetPixels32(System.Int32)");
InternalCallSlot<ArrayRef(ObjectPtr, ArrayPtr, int32_t, int32_t, bool)>
    s_Texture2DPackTextures("VeltoEngine.Texture2D::PackTextures(VeltoEngine.Texture2D[],System.Int32,System.Int32,System.Boolean)");

// The closing System.IntPtr takes an existing native texture. Texture2D and Cubemap have this
// parameter, while the 3D and array variants below don't, which is why their constructors offer no
// nativeTex.
InternalCallSlot<bool(ObjectPtr, int32_t, GraphicsFormat, TextureCreationFlags, void*)> s_CubemapInternalCreateImpl(
    "VeltoEngine.Cubemap::Internal_CreateImpl(VeltoEngine.Cubemap,System.Int32,VeltoEngine.Experimental.Rendering.GraphicsFormat,"
    "VeltoEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)");
InternalCallSlot<bool(ObjectPtr)> s_CubemapGetIsReadable("VeltoEngine.Cubemap::get_isReadable()");
InternalCallSlot<bool(ObjectPtr)> s_Texture3DGetIsReadable("VeltoEngine.Texture3D::get_isReadable()");
InternalCallSlot<bool(ObjectPtr, int32_t, int32_t, int32_t, GraphicsFormat, TextureCreationFlags)> s_Texture3DInternalCreateImpl(
    "VeltoEngine.Texture3D::Internal_CreateImpl(VeltoEngine.Texture3D,System.Int32,System.Int32,System.Int32,VeltoEngine.Experimental."
    "Rendering.GraphicsFormat,VeltoEngine.Experimental.Rendering.TextureCreationFlags)");
InternalCallSlot<bool(ObjectPtr)> s_Texture2DArrayGetIsReadable("VeltoEngine.Texture2DArray::get_isReadable()");
InternalCallSlot<bool(ObjectPtr, int32_t, int32_t, int32_t, GraphicsFormat, TextureCreationFlags)> s_Texture2DArrayInternalCreateImpl(
    "VeltoEngine.Texture2DArray::Internal_CreateImpl(VeltoEngine.Texture2DArray,System.Int32,System.Int32,System.Int32,VeltoEngine."
    "Experimental.Rendering.GraphicsFormat,VeltoEngine.Experimental.Rendering.TextureCreationFlags)");
InternalCallSlot<bool(ObjectPtr)> s_CubemapArrayGetIsReadable("VeltoEngine.CubemapArray::get_isReadable()");
// Takes two sizes, the face size and the number of cube maps, where the Texture2DArray and
// Texture3D slots take width, height and depth.
InternalCallSlot<bool(ObjectPtr, int32_t, int32_t, GraphicsFormat, TextureCreationFlags)> s_CubemapArrayInternalCreateImpl(
    "VeltoEngine.CubemapArray::Internal_CreateImpl(VeltoEngine.CubemapArray,System.Int32,System.Int32,VeltoEngine.Experimental.Rendering."
    "GraphicsFormat,VeltoEngine.Experimental.Rendering.TextureCreationFlags)");

InternalCallSlot<int32_t(ObjectPtr)> s_RenderTextureGetWidth("VeltoEngine.RenderTexture::get_width()");
InternalCallSlot<int32_t(ObjectPtr)> s_RenderTextureGetHeight("VeltoEngine.RenderTexture::get_height()");
InternalCallSlot<void(ObjectPtr, int32_t)> s_RenderTextureSetWidth("VeltoEngine.RenderTexture::set_width(System.Int32)");
InternalCallSlot<void(ObjectPtr, int32_t)> s_RenderTextureSetHeight("VeltoEngine.RenderTexture::set_height(System.Int32)");
InternalCallSlot<void(ObjectPtr, RenderTextureFormat)>
    s_RenderTextureSetFormat("VeltoEngine.RenderTexture::set_format(VeltoEngine.RenderTextureFormat)");
InternalCallSlot<void(ObjectPtr, int32_t)> s_RenderTextureSetDepth("VeltoEngine.RenderTexture::set_depth(System.Int32)");
InternalCallSlot<void(ObjectPtr, bool)> s_RenderTextureSetSRGBReadWrite("VeltoEngine.RenderTexture::SetSRGBReadWrite(System.Boolean)");
InternalCallSlot<Ref<managed::Object>()> s_RenderTextureGetActive("VeltoEngine.RenderTexture::GetActive()");
// Static on the managed side: the object parameter is the method's argument and not a "this". The
// same holds for Internal_Create and ReleaseTemporary below.
InternalCallSlot<void(ObjectPtr)> s_RenderTextureSetActive("VeltoEngine.RenderTexture::SetActive(VeltoEngine.RenderTexture)");
InternalCallSlot<void(ObjectPtr)> s_RenderTextureInternalCreate("VeltoEngine.RenderTexture::Internal_Create(VeltoEngine.RenderTexture)");
InternalCallSlot<void(ObjectPtr, RenderTextureDescriptor*)> s_RenderTextureSetRenderTextureDescriptor(
    "VeltoEngine.RenderTexture::SetRenderTextureDescriptor_Injected(VeltoEngine.RenderTextureDescriptor&)");
InternalCallSlot<void(ObjectPtr, RenderTextureDescriptor*)>
    s_RenderTextureGetDescriptor("VeltoEngine.RenderTexture::GetDescriptor_Injected(VeltoEngine.RenderTextureDescriptor&)");
InternalCallSlot<Ref<managed::Object>(RenderTextureDescriptor*)>
    s_RenderTextureGetTemporaryInternal("VeltoEngine.RenderTexture::GetTemporary_Internal_Injected(VeltoEngine.RenderTextureDescriptor&)");
InternalCallSlot<void(ObjectPtr)> s_RenderTextureReleaseTemporary("VeltoEngine.RenderTexture::ReleaseTemporary(VeltoEngine.RenderTexture)");

TextureCreationFlags MipChainFlags(bool mipChain)
{
    return mipChain ? TextureCreationFlags::MipChain : TextureCreationFlags::None;
}

// The flags of a texture-format constructor: the mip chain, and crunch for
// the formats that are (none are here).
TextureCreationFlags CreationFlagsOf(TextureFormat format, bool mipChain, bool mayCrunch)
{
    // The flags are combined as integers and cast back at the end. With a mip chain and a crunched
    // format the result is MipChain | Crunch; without either it stays None.
    int32_t flags = static_cast<int32_t>(MipChainFlags(mipChain));
    // mayCrunch is tested first, so a caller that passes false never gets the Crunch bit, even for
    // a crunched format. Cubemap and CubemapArray pass false; Texture2D, Texture3D and
    // Texture2DArray pass true.
    if (mayCrunch && GraphicsFormatUtility::IsCrunchFormat(format))
        flags |= static_cast<int32_t>(TextureCreationFlags::Crunch);
    return static_cast<TextureCreationFlags>(flags);
}

// Slots that return objects are typed as Ref<managed::Object>; this gives their result the
// concrete type that the public method promises.
template <class T> Ref<T> ResultAsTexture(const Ref<managed::Object>& result)
{
    return managed::As<T>(result.Get());
}

// Maps a depth buffer size in bits to an index into
// RenderTextureDescriptorStatics::depthFormatBits. Sizes are rounded up to the next entry and
// capped at the last: -1 and 0 give 0, 1 to 16 give 1, and 17 or more gives 2, so 32 bits ends up
// as the 24 bit entry. The thresholds must match the table.
int32_t DepthIndexOfBits(int32_t bits)
{
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

// Shared by Texture2D, Cubemap and Texture3D, so the wording has to fit all three.
constexpr const char* kCreationFailedText = "Failed to create the texture: the engine refused its size or format.";
constexpr const char* kArrayCreationFailedText = "Failed to create the 2D texture array: the engine refused its size, depth or format.";
constexpr const char* kCubemapArrayCreationFailedText =
    "Failed to create the cube map array: the engine refused its face size, count or format.";
} // namespace

// ---- RenderTextureDescriptor ----

void RenderTextureDescriptor::Describe(managed::ClassBuilder<RenderTextureDescriptor>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "RenderTextureDescriptor", kCoreModuleFile);
    // The managed fields are private and carry an underscore name; scripts work through the
    // properties registered after them. The struct is also handed to the engine by address, so a
    // change to its members affects the engine calls that take a descriptor as well as scripts.
    d.Field("_width", &RenderTextureDescriptor::m_Width, kFieldPrivate);
    d.Field("_height", &RenderTextureDescriptor::m_Height, kFieldPrivate);
    d.Field("_msaaSamples", &RenderTextureDescriptor::m_MsaaSamples, kFieldPrivate);
    d.Field("_volumeDepth", &RenderTextureDescriptor::m_VolumeDepth, kFieldPrivate);
    d.Field("_colorFormat", &RenderTextureDescriptor::m_ColorFormat, kFieldPrivate);
    // Holds an index from 0 to 2 and not a number of bits, despite its name. The depthBufferBits
    // property translates in both directions.
    d.Field("_depthBufferBits", &RenderTextureDescriptor::m_DepthBufferBits, kFieldPrivate);
    d.Field("_dimension", &RenderTextureDescriptor::m_Dimension, kFieldPrivate);
    d.Field("_shadowSamplingMode", &RenderTextureDescriptor::m_ShadowSamplingMode, kFieldPrivate);
    d.Field("_vrUsage", &RenderTextureDescriptor::m_VrUsage, kFieldPrivate);
    d.Field("_flags", &RenderTextureDescriptor::m_Flags, kFieldPrivate);
    d.Field("_memoryless", &RenderTextureDescriptor::m_Memoryless, kFieldPrivate);
    d.Property<&RenderTextureDescriptor::get_width, &RenderTextureDescriptor::set_width>("width");
    d.Property<&RenderTextureDescriptor::get_height, &RenderTextureDescriptor::set_height>("height");
    d.Property<&RenderTextureDescriptor::get_msaaSamples, &RenderTextureDescriptor::set_msaaSamples>("msaaSamples");
    d.Property<&RenderTextureDescriptor::get_volumeDepth, &RenderTextureDescriptor::set_volumeDepth>("volumeDepth");
    d.Property<&RenderTextureDescriptor::get_colorFormat, &RenderTextureDescriptor::set_colorFormat>("colorFormat");
    d.Property<&RenderTextureDescriptor::get_depthBufferBits, &RenderTextureDescriptor::set_depthBufferBits>("depthBufferBits");
    d.Property<&RenderTextureDescriptor::get_dimension, &RenderTextureDescriptor::set_dimension>("dimension");
    d.Property<&RenderTextureDescriptor::get_shadowSamplingMode, &RenderTextureDescriptor::set_shadowSamplingMode>("shadowSamplingMode");
    d.Property<&RenderTextureDescriptor::get_vrUsage, &RenderTextureDescriptor::set_vrUsage>("vrUsage");
    // Registered without a setter, so scripts can read the flag word but not replace it. Native
    // code changes it through SetOrClearFlag.
    d.Property<&RenderTextureDescriptor::get_flags>("flags");
    d.Property<&RenderTextureDescriptor::get_memoryless, &RenderTextureDescriptor::set_memoryless>("memoryless");
    // Read-only here too; for temporary textures the bit is chosen in TemporaryDescriptor from the
    // readWrite argument.
    d.Property<&RenderTextureDescriptor::get_sRGB>("sRGB");
}
MANAGED_CLASS_DEFINE(RenderTextureDescriptor)

int32_t RenderTextureDescriptor::get_depthBufferBits() const
{
    // Turns the stored index back into bits through the shared table, so index 2 reads as 24. The
    // table pointer is used without a null test, so RenderTextureDescriptorStatics::Initialize
    // must have run before this.
    managed::Array<int32_t>* table = managed::GetStatics<RenderTextureDescriptorStatics>()->depthFormatBits.Get();
    // The index may have been written by the engine through GetDescriptor and not by the setter,
    // so it is checked before use. An index of -1 or 3 raises an index out of range exception.
    if (m_DepthBufferBits < 0 || m_DepthBufferBits >= table->GetLength())
        managed::RaiseIndexOutOfRangeException();
    return (*table)[m_DepthBufferBits];
}

// Stores the index for the given size, which means a value may read back rounded: setting 10 gives
// index 1 and reads as 16, setting 32 gives index 2 and reads as 24.
void RenderTextureDescriptor::set_depthBufferBits(int32_t value)
{
    m_DepthBufferBits = DepthIndexOfBits(value);
}

// Registers the holder of the descriptor's static data as a type nested in
// RenderTextureDescriptor, which is what the slash in its name expresses.
void RenderTextureDescriptorStatics::Describe(managed::ClassBuilder<RenderTextureDescriptorStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "RenderTextureDescriptor/Statics", kCoreModuleFile);
    d.Field("depthFormatBits", &RenderTextureDescriptorStatics::depthFormatBits, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(RenderTextureDescriptorStatics)

void RenderTextureDescriptorStatics::Initialize()
{
    // The position in this array is the value kept in m_DepthBufferBits. Reordering or extending
    // it means changing DepthIndexOfBits and the depth check in ValidateRenderTextureDesc too.
    depthFormatBits = managed::NewArray<int32_t>(3);
    (*depthFormatBits)[0] = 0;
    (*depthFormatBits)[1] = 16;
    (*depthFormatBits)[2] = 24;
}

// ---- Texture ----

void Texture::Describe(managed::ClassBuilder<Texture>& d)
{
    using namespace managed;
    // Width and height are registered as virtual methods and not through Property, because
    // RenderTexture registers the same four names with its own versions.
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kProtected = kMethodFamily;
    d.Name("VeltoEngine", "Texture", kCoreModuleFile);
    // Protected: scripts can't construct a bare Texture, but derived classes can chain to this
    // constructor.
    d.Method<&Texture::ConstructTexture>(".ctor", kProtected);
    d.Method<&Texture::get_width>("get_width", kVirtual);
    d.Method<&Texture::set_width>("set_width", kVirtual).Params({"value"});
    d.Method<&Texture::get_height>("get_height", kVirtual);
    d.Method<&Texture::set_height>("set_height", kVirtual).Params({"value"});
    d.Property<&Texture::get_isReadable>("isReadable");
    d.Property<&Texture::get_wrapMode>("wrapMode");
    d.Property<&Texture::get_texelSize>("texelSize");
    d.Method<&Texture::GetNativeTexturePtr>("GetNativeTexturePtr", kMethodPublic);
    // Three overloads share one managed name and are told apart by parameter types. In C++ they
    // have different names so that each can be given as a template argument without a cast.
    d.Method<&Texture::ValidateFormat>("ValidateFormat", kProtected).Params({"format"});
    d.Method<&Texture::ValidateGraphicsFormat>("ValidateFormat", kProtected).Params({"format", "usage"});
    d.Method<&Texture::ValidateRenderTextureFormat>("ValidateFormat", kProtected).Params({"format"});
    d.Method<&Texture::CreateNonReadableException>("CreateNonReadableException", kProtected).Params({"t"});
}
MANAGED_CLASS_DEFINE(Texture)

int32_t Texture::get_width()
{
    return s_TextureGetDataWidth(this);
}

// The size of a general texture is fixed once it exists, so the base setter raises. RenderTexture
// supplies a setter that works.
void Texture::set_width(int32_t)
{
    managed::RaiseNotImplementedException();
}

int32_t Texture::get_height()
{
    return s_TextureGetDataHeight(this);
}

// Raises for the same reason as set_width.
void Texture::set_height(int32_t)
{
    managed::RaiseNotImplementedException();
}

bool Texture::get_isReadable()
{
    return s_TextureGetIsReadable(this);
}

TextureWrapMode Texture::get_wrapMode()
{
    return s_TextureGetWrapMode(this);
}

Vector2 Texture::get_texelSize()
{
    Vector2 size;
    // The engine writes its answer into the local variable, which is then returned by value.
    s_TextureGetTexelSize(this, &size);
    return size;
}

// The slot yields a void*, while managed code sees an IntPtr, hence the conversion to an integer
// of pointer size.
intptr_t Texture::GetNativeTexturePtr()
{
    return reinterpret_cast<intptr_t>(s_TextureGetNativeTexturePtr(this));
}

// Tells a constructor whether to go on. There are three outcomes: a supported format passes
// silently, an unsupported but compressed format passes with a warning, and any other unsupported
// format logs an error and returns false. Nothing is raised here, so callers must test the result.
bool Texture::ValidateFormat(TextureFormat format)
{
    if (SystemInfo::SupportsTextureFormat(format))
        return true;
    // The log shows the numeric value of the enum, since no name lookup is done.
    const int value = static_cast<int>(format);
    if (GraphicsFormatUtility::IsCompressedTextureFormat(format))
    {
        // Compressed data can still be used after decompression, so creation goes ahead. The
        // caller keeps the requested format and doesn't pick a substitute itself.
        LogFromApi(ApiLogKind::Warning,
                   Format("TextureFormat %d is not supported on this platform; the texture will be decompressed.", value).c_str(), this);
        return true;
    }
    LogFromApi(ApiLogKind::Error, Format("Texture creation failed: TextureFormat %d is not supported on this platform.", value).c_str(),
               this);
    return false;
}

// Checks a format against one way of using it: the sampled texture classes ask for Sample,
// RenderTexture asks for Render. Unlike ValidateFormat there is no fallback for compressed
// formats, so a lack of support always ends in false and a logged error.
bool Texture::ValidateGraphicsFormat(GraphicsFormat format, FormatUsage usage)
{
    if (SystemInfo::IsFormatSupported(format, usage))
        return true;
    LogFromApi(ApiLogKind::Error,
               Format("Texture creation failed: GraphicsFormat %d does not support FormatUsage %d on this platform.",
                      static_cast<int>(format), static_cast<int>(usage))
                   .c_str(),
               this);
    return false;
}

// Used by the RenderTexture constructors that take a RenderTextureFormat. As with graphics
// formats, an unsupported value is refused and not replaced.
bool Texture::ValidateRenderTextureFormat(RenderTextureFormat format)
{
    if (SystemInfo::SupportsRenderTextureFormat(format))
        return true;
    LogFromApi(ApiLogKind::Error,
               Format("RenderTexture creation failed: RenderTextureFormat %d is not supported on this platform.", static_cast<int>(format))
                   .c_str(),
               this);
    return false;
}

// Builds the exception and returns it without raising it; ThrowIfNotReadable does the raising. The
// texture must not be null, because its name goes into the message.
Ref<VeltoException> Texture::CreateNonReadableException(Texture* texture)
{
    Ref<managed::String> name = texture->get_name();
    // The managed name is converted to UTF-8 for formatting, and the finished text is turned back
    // into a managed string for the exception.
    const core::string text =
        Format("Texture '%s' is not readable: its pixels can not be accessed from scripts.", managed::String::ToUTF8(name.Get()).c_str());
    return managed::New<VeltoException>(managed::String::Create(text.c_str()).Get());
}

// ---- Texture2D ----

void Texture2D::Describe(managed::ClassBuilder<Texture2D>& d)
{
    using namespace managed;
    constexpr uint32_t kPublic = kMethodPublic;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Texture2D", kCoreModuleFile).Flags(kTypeSealed);
    // The three constructors are told apart by their parameters. The shorter ones fill in defaults
    // and end in ConstructFull, so a change to creation belongs there.
    d.Method<&Texture2D::Construct>(".ctor", kPublic).Params({"width", "height"});
    d.Method<&Texture2D::ConstructWithFormat>(".ctor", kPublic).Params({"width", "height", "textureFormat", "mipChain"});
    d.Method<&Texture2D::ConstructFull>(".ctor", kPublic).Params({"width", "height", "textureFormat", "mipChain", "linear", "nativeTex"});
    d.Property<&Texture2D::get_mipmapCount>("mipmapCount");
    d.Property<&Texture2D::get_format>("format");
    // Static, so scripts read it from the type and not from an instance.
    d.Property<&Texture2D::get_whiteTexture>("whiteTexture", kStatic);
    d.Property<&Texture2D::get_isReadable>("isReadable");
    d.Method<&Texture2D::SetPixels>("SetPixels", kPublic).Params({"colors"});
    d.Method<&Texture2D::SetPixelsBlock>("SetPixels", kPublic).Params({"x", "y", "blockWidth", "blockHeight", "colors", "miplevel"});
    d.Method<&Texture2D::SetPixels32>("SetPixels32", kPublic).Params({"colors"});
    d.Method<&Texture2D::SetPixels32AtMip>("SetPixels32", kPublic).Params({"colors", "miplevel"});
    d.Method<&Texture2D::GetPixels>("GetPixels", kPublic);
    d.Method<&Texture2D::GetPixelsAtMip>("GetPixels", kPublic).Params({"miplevel"});
    d.Method<&Texture2D::GetPixels32>("GetPixels32", kPublic);
    d.Method<&Texture2D::GetPixels32AtMip>("GetPixels32", kPublic).Params({"miplevel"});
    d.Method<&Texture2D::GetPixelBilinear>("GetPixelBilinear", kPublic).Params({"u", "v"});
    d.Method<&Texture2D::Apply>("Apply", kPublic);
    d.Method<&Texture2D::ApplyUpdatingMipmaps>("Apply", kPublic).Params({"updateMipmaps"});
    d.Method<&Texture2D::ApplyFull>("Apply", kPublic).Params({"updateMipmaps", "makeNoLongerReadable"});
    d.Method<&Texture2D::Resize>("Resize", kPublic).Params({"width", "height"});
    d.Method<&Texture2D::ReadPixels>("ReadPixels", kPublic).Params({"source", "destX", "destY"});
    d.Method<&Texture2D::ReadPixelsFull>("ReadPixels", kPublic).Params({"source", "destX", "destY", "recalculateMipMaps"});
    d.Method<&Texture2D::GetRawTextureData>("GetRawTextureData", kPublic);
    d.Method<&Texture2D::PackTextures>("PackTextures", kPublic).Params({"textures", "padding", "maximumAtlasSize"});
    d.Method<&Texture2D::PackTexturesFull>("PackTextures", kPublic)
        .Params({"textures", "padding", "maximumAtlasSize", "makeNoLongerReadable"});
    // Private on the managed side; scripts reach it through the constructors, which check the
    // format first.
    d.Method<&Texture2D::Internal_Create>("Internal_Create", kMethodPrivate).Params({"w", "h", "format", "flags", "nativeTex"});
}
MANAGED_CLASS_DEFINE(Texture2D)

void Texture2D::Construct(int32_t width, int32_t height)
{
    // The defaults are RGBA32, a full mip chain, sRGB colour (linear is false) and no existing
    // native texture.
    ConstructFull(width, height, TextureFormat::RGBA32, true, false, 0);
}

// Lets the caller choose format and mip chain, and keeps sRGB colour and a null native texture.
void Texture2D::ConstructWithFormat(int32_t width, int32_t height, TextureFormat format, bool mipChain)
{
    ConstructFull(width, height, format, mipChain, false, 0);
}

// The constructor the other two lead to. If the format is refused it returns early without
// raising: the managed object then exists but Internal_Create was never called for it. A refusal
// by the engine itself, by contrast, raises from Internal_Create.
void Texture2D::ConstructFull(int32_t width, int32_t height, TextureFormat format, bool mipChain, bool linear, intptr_t nativeTex)
{
    if (!ValidateFormat(format))
        return;
    // The second argument asks for the sRGB variant, so the script's linear flag has to be
    // inverted.
    const GraphicsFormat graphicsFormat = GraphicsFormatUtility::GetGraphicsFormat(format, !linear);
    Internal_Create(width, height, graphicsFormat, CreationFlagsOf(format, mipChain, true), nativeTex);
}

// The point where the native texture is made. Size limits are left to the engine, whose false
// result becomes an exception. A nativeTex of 0 is passed on as a null pointer.
void Texture2D::Internal_Create(int32_t width, int32_t height, GraphicsFormat format, TextureCreationFlags flags, intptr_t nativeTex)
{
    if (!s_Texture2DInternalCreateImpl(this, width, height, format, flags, reinterpret_cast<void*>(nativeTex)))
        RaiseVeltoException(kCreationFailedText);
}

int32_t Texture2D::get_mipmapCount()
{
    return s_Texture2DGetMipmapCount(this);
}

TextureFormat Texture2D::get_format()
{
    return s_Texture2DGetFormat(this);
}

Ref<Texture2D> Texture2D::get_whiteTexture()
{
    return ResultAsTexture<Texture2D>(s_Texture2DGetWhiteTexture());
}

// Asks through the Texture2D slot and not the one declared for Texture; the cube, 3D and array
// classes also have a slot of their own.
bool Texture2D::get_isReadable()
{
    return s_Texture2DGetIsReadable(this);
}

// Guard for methods that touch pixels. It asks the engine on every call and caches nothing, so a
// texture that was made unreadable in the meantime is noticed at the next call. The guarded
// methods run it before their slot call, so nothing has been changed when it raises.
void Texture2D::ThrowIfNotReadable()
{
    // The exception is converted to a Ref of its base type, which is the type Raise is given.
    if (!get_isReadable())
        managed::Raise(Ref<managed::Exception>(CreateNonReadableException(this)));
}

void Texture2D::SetPixels(managed::Array<Color>* colors)
{
    // Writes the whole of mip level 0: the block starts at 0,0 and takes its size from the
    // texture, so colors is expected to hold width times height entries.
    SetPixelsBlock(0, 0, get_width(), get_height(), colors, 0);
}

// Writes a rectangle of one mip level. The position and the block size are in pixels of that
// level, and the readable check comes before the engine sees the array.
void Texture2D::SetPixelsBlock(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, managed::Array<Color>* colors,
                               int32_t miplevel)
{
    ThrowIfNotReadable();
    s_Texture2DSetPixelsImpl(this, x, y, blockWidth, blockHeight, colors, miplevel, 0);
}

void Texture2D::SetPixels32(managed::Array<Color32>* colors)
{
    // Level 0 is the full-size image.
    SetPixels32AtMip(colors, 0);
}

void Texture2D::SetPixels32AtMip(managed::Array<Color32>* colors, int32_t miplevel)
{
    s_Texture2DSetAllPixels32(this, colors, miplevel);
}

Ref<managed::Array<Color>> Texture2D::GetPixels()
{
    return GetPixelsAtMip(0);
}

// Reads a whole mip level. The slot needs an explicit rectangle, so the size of the level is
// worked out here by halving the full size once per level. For a 256 x 64 texture, level 2 gives
// 64 x 16.
Ref<managed::Array<Color>> Texture2D::GetPixelsAtMip(int32_t miplevel)
{
    // Managed shifts mask the count to 0..31.
    int32_t width = get_width() >> (miplevel & 31);
    int32_t height = get_height() >> (miplevel & 31);
    // A level is never smaller than one pixel, but the shift can reach 0 on the shorter side. For
    // 256 x 64 at level 7 the width is 256 >> 7 = 2 and the height 64 >> 7 = 0, which becomes 1.
    if (width < 2)
        width = 1;
    if (height < 2)
        height = 1;
    // The level is passed on unmasked; the mask above applies to the size calculation alone.
    return managed::As<managed::Array<Color>>(s_Texture2DGetPixels(this, 0, 0, width, height, miplevel).Get());
}

Ref<managed::Array<Color32>> Texture2D::GetPixels32()
{
    return GetPixels32AtMip(0);
}

// Needs no size calculation, since this slot takes just the level and not a rectangle.
Ref<managed::Array<Color32>> Texture2D::GetPixels32AtMip(int32_t miplevel)
{
    return managed::As<managed::Array<Color32>>(s_Texture2DGetPixels32(this, miplevel).Get());
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    // The check comes first because sampling reads the pixel data that scripts can access.
    ThrowIfNotReadable();
    Color color;
    s_Texture2DGetPixelBilinearImpl(this, 0, u, v, &color);
    return color;
}

void Texture2D::Apply()
{
    // By default the mipmaps are rebuilt and the texture stays readable, so scripts can go on
    // editing and apply again.
    ApplyFull(true, false);
}

void Texture2D::ApplyUpdatingMipmaps(bool updateMipmaps)
{
    ApplyFull(updateMipmaps, false);
}

// The other two overloads end here. Passing true for makeNoLongerReadable asks the engine to give
// up script access, after which the guarded methods depend on what get_isReadable then reports.
void Texture2D::ApplyFull(bool updateMipmaps, bool makeNoLongerReadable)
{
    ThrowIfNotReadable();
    s_Texture2DApplyImpl(this, updateMipmaps, makeNoLongerReadable);
}

// A refusal by the engine comes back as false and not as an exception, unlike at creation, so the
// caller has to look at the result. An unreadable texture does raise.
bool Texture2D::Resize(int32_t width, int32_t height)
{
    ThrowIfNotReadable();
    return s_Texture2DResizeImpl(this, width, height);
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY)
{
    // Mipmaps are recalculated unless the caller uses the longer overload to turn that off.
    ReadPixelsFull(source, destX, destY, true);
}

void Texture2D::ReadPixelsFull(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    ThrowIfNotReadable();
    // source is this method's own copy, so its address stays valid for the length of the call and
    // the caller's rectangle can't be altered.
    s_Texture2DReadPixelsImpl(this, &source, destX, destY, recalculateMipMaps);
}

// For native callers: it isn't registered in Describe. It returns the engine's raw pointer, with
// byteCount passed along as the size wanted, and raises before asking if the texture is
// unreadable.
uint8_t* Texture2D::GetWritableImageData(int32_t byteCount)
{
    ThrowIfNotReadable();
    return static_cast<uint8_t*>(s_Texture2DGetWritableImageData(this, byteCount));
}

Ref<managed::Array<uint8_t>> Texture2D::GetRawTextureData()
{
    return managed::As<managed::Array<uint8_t>>(s_Texture2DGetRawTextureData(this).Get());
}

Ref<managed::Array<Rect>> Texture2D::PackTextures(ArrayOf<Texture2D>* textures, int32_t padding, int32_t maximumAtlasSize)
{
    // Keeps the packed texture readable by default.
    return PackTexturesFull(textures, padding, maximumAtlasSize, false);
}

// Packs the given textures and returns an array of Rect. The typed array parameter makes sure that
// Texture2D objects go in, since the slot takes a general array.
Ref<managed::Array<Rect>> Texture2D::PackTexturesFull(ArrayOf<Texture2D>* textures, int32_t padding, int32_t maximumAtlasSize,
                                                      bool makeNoLongerReadable)
{
    return managed::As<managed::Array<Rect>>(
        s_Texture2DPackTextures(this, textures, padding, maximumAtlasSize, makeNoLongerReadable).Get());
}

// ---- Cubemap ----

void Cubemap::Describe(managed::ClassBuilder<Cubemap>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Cubemap", kCoreModuleFile).Flags(kTypeSealed);
    // The first two constructors take a TextureFormat, the third a GraphicsFormat with explicit
    // flags; the type of the second argument selects between them.
    d.Method<&Cubemap::Construct>(".ctor", kMethodPublic).Params({"width", "textureFormat", "mipChain"});
    d.Method<&Cubemap::ConstructWithNative>(".ctor", kMethodPublic).Params({"width", "textureFormat", "mipChain", "nativeTex"});
    d.Method<&Cubemap::ConstructGraphics>(".ctor", kMethodPublic).Params({"width", "format", "flags"});
    d.Property<&Cubemap::get_isReadable>("isReadable");
    d.Method<&Cubemap::Internal_Create>("Internal_Create", kMethodPrivate).Params({"ext", "format", "flags", "nativeTex"});
}
MANAGED_CLASS_DEFINE(Cubemap)

void Cubemap::Construct(int32_t width, TextureFormat format, bool mipChain)
{
    ConstructWithNative(width, format, mipChain, 0);
}

// Checks the format, then creates. As in Texture2D, a refused format returns quietly without a
// native texture.
void Cubemap::ConstructWithNative(int32_t width, TextureFormat format, bool mipChain, intptr_t nativeTex)
{
    if (!ValidateFormat(format))
        return;
    // The false given to GetGraphicsFormat selects the variant that isn't sRGB, and the false
    // given to CreationFlagsOf keeps the Crunch flag off whatever the format.
    Internal_Create(width, GraphicsFormatUtility::GetGraphicsFormat(format, false), CreationFlagsOf(format, mipChain, false), nativeTex);
}

// The caller has already chosen the graphics format and flags, so both go to the engine unchanged
// and no TextureFormat conversion takes place. Since a cube map is read by shaders, the format
// must support sampling.
void Cubemap::ConstructGraphics(int32_t width, GraphicsFormat format, TextureCreationFlags flags)
{
    if (!ValidateGraphicsFormat(format, FormatUsage::Sample))
        return;
    Internal_Create(width, format, flags, 0);
}

// One size is enough, because the faces of a cube map are square.
void Cubemap::Internal_Create(int32_t width, GraphicsFormat format, TextureCreationFlags flags, intptr_t nativeTex)
{
    if (!s_CubemapInternalCreateImpl(this, width, format, flags, reinterpret_cast<void*>(nativeTex)))
        RaiseVeltoException(kCreationFailedText);
}

bool Cubemap::get_isReadable()
{
    return s_CubemapGetIsReadable(this);
}

// ---- Texture3D ----

void Texture3D::Describe(managed::ClassBuilder<Texture3D>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Texture3D", kCoreModuleFile).Flags(kTypeSealed);
    d.Method<&Texture3D::Construct>(".ctor", kMethodPublic).Params({"width", "height", "depth", "textureFormat", "mipChain"});
    d.Method<&Texture3D::ConstructGraphics>(".ctor", kMethodPublic).Params({"width", "height", "depth", "format", "flags"});
    d.Property<&Texture3D::get_isReadable>("isReadable");
    d.Method<&Texture3D::Internal_Create>("Internal_Create", kMethodPrivate).Params({"w", "h", "d", "format", "flags"});
}
MANAGED_CLASS_DEFINE(Texture3D)

void Texture3D::Construct(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipChain)
{
    // An unsupported uncompressed format ends construction here, with an error in the log and no
    // exception.
    if (!ValidateFormat(format))
        return;
    // Uses the variant that isn't sRGB, like Cubemap, but lets crunched formats set the Crunch
    // flag.
    Internal_Create(width, height, depth, GraphicsFormatUtility::GetGraphicsFormat(format, false), CreationFlagsOf(format, mipChain, true));
}

// Skips the TextureFormat conversion; support for sampling is the one condition tested before the
// engine is asked.
void Texture3D::ConstructGraphics(int32_t width, int32_t height, int32_t depth, GraphicsFormat format, TextureCreationFlags flags)
{
    if (!ValidateGraphicsFormat(format, FormatUsage::Sample))
        return;
    Internal_Create(width, height, depth, format, flags);
}

void Texture3D::Internal_Create(int32_t width, int32_t height, int32_t depth, GraphicsFormat format, TextureCreationFlags flags)
{
    // The engine judges the three sizes, and its refusal raises an exception that doesn't say
    // which value was at fault.
    if (!s_Texture3DInternalCreateImpl(this, width, height, depth, format, flags))
        RaiseVeltoException(kCreationFailedText);
}

bool Texture3D::get_isReadable()
{
    return s_Texture3DGetIsReadable(this);
}

// ---- Texture2DArray ----

void Texture2DArray::Describe(managed::ClassBuilder<Texture2DArray>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Texture2DArray", kCoreModuleFile).Flags(kTypeSealed);
    d.Method<&Texture2DArray::Construct>(".ctor", kMethodPublic).Params({"width", "height", "depth", "textureFormat", "mipChain"});
    d.Method<&Texture2DArray::ConstructFull>(".ctor", kMethodPublic)
        .Params({"width", "height", "depth", "textureFormat", "mipChain", "linear"});
    d.Method<&Texture2DArray::ConstructGraphics>(".ctor", kMethodPublic).Params({"width", "height", "depth", "format", "flags"});
    d.Property<&Texture2DArray::get_isReadable>("isReadable");
    d.Method<&Texture2DArray::Internal_Create>("Internal_Create", kMethodPrivate).Params({"w", "h", "d", "format", "flags"});
}
MANAGED_CLASS_DEFINE(Texture2DArray)

void Texture2DArray::Construct(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipChain)
{
    // Passes linear as false, so this overload creates an sRGB array, whereas the matching
    // constructor of Texture3D doesn't use sRGB.
    ConstructFull(width, height, depth, format, mipChain, false);
}

// linear is inverted into the sRGB argument as in Texture2D::ConstructFull, and crunched formats
// are allowed. A refused format returns before creation.
void Texture2DArray::ConstructFull(int32_t width, int32_t height, int32_t depth, TextureFormat format, bool mipChain, bool linear)
{
    if (!ValidateFormat(format))
        return;
    Internal_Create(width, height, depth, GraphicsFormatUtility::GetGraphicsFormat(format, !linear),
                    CreationFlagsOf(format, mipChain, true));
}

// The format already says whether it is sRGB, so there is no linear parameter here.
void Texture2DArray::ConstructGraphics(int32_t width, int32_t height, int32_t depth, GraphicsFormat format, TextureCreationFlags flags)
{
    if (!ValidateGraphicsFormat(format, FormatUsage::Sample))
        return;
    Internal_Create(width, height, depth, format, flags);
}

void Texture2DArray::Internal_Create(int32_t width, int32_t height, int32_t depth, GraphicsFormat format, TextureCreationFlags flags)
{
    // Raises its own message, because a refused depth is a possible cause here besides size and
    // format.
    if (!s_Texture2DArrayInternalCreateImpl(this, width, height, depth, format, flags))
        RaiseVeltoException(kArrayCreationFailedText);
}

bool Texture2DArray::get_isReadable()
{
    return s_Texture2DArrayGetIsReadable(this);
}

// ---- CubemapArray ----

void CubemapArray::Describe(managed::ClassBuilder<CubemapArray>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "CubemapArray", kCoreModuleFile).Flags(kTypeSealed);
    d.Method<&CubemapArray::Construct>(".ctor", kMethodPublic).Params({"faceSize", "cubemapCount", "textureFormat", "mipChain"});
    // Differs from the shorter constructor by the trailing linear argument, which that one passes
    // as false, meaning sRGB.
    d.Method<&CubemapArray::ConstructFull>(".ctor", kMethodPublic)
        .Params({"faceSize", "cubemapCount", "textureFormat", "mipChain", "linear"});
    d.Method<&CubemapArray::ConstructGraphics>(".ctor", kMethodPublic).Params({"faceSize", "cubemapCount", "format", "flags"});
    d.Property<&CubemapArray::get_isReadable>("isReadable");
    d.Method<&CubemapArray::Internal_Create>("Internal_Create", kMethodPrivate).Params({"ext", "count", "format", "flags"});
}
MANAGED_CLASS_DEFINE(CubemapArray)

void CubemapArray::Construct(int32_t faceSize, int32_t cubemapCount, TextureFormat format, bool mipChain)
{
    ConstructFull(faceSize, cubemapCount, format, mipChain, false);
}

// Same steps as Texture2DArray::ConstructFull, except that the Crunch flag is ruled out, as it is
// for a single cube map.
void CubemapArray::ConstructFull(int32_t faceSize, int32_t cubemapCount, TextureFormat format, bool mipChain, bool linear)
{
    if (!ValidateFormat(format))
        return;
    Internal_Create(faceSize, cubemapCount, GraphicsFormatUtility::GetGraphicsFormat(format, !linear),
                    CreationFlagsOf(format, mipChain, false));
}

// The given flags are used as they are, so a caller who wants mipmaps has to include MipChain.
void CubemapArray::ConstructGraphics(int32_t faceSize, int32_t cubemapCount, GraphicsFormat format, TextureCreationFlags flags)
{
    if (!ValidateGraphicsFormat(format, FormatUsage::Sample))
        return;
    Internal_Create(faceSize, cubemapCount, format, flags);
}

void CubemapArray::Internal_Create(int32_t faceSize, int32_t cubemapCount, GraphicsFormat format, TextureCreationFlags flags)
{
    // cubemapCount counts whole cube maps and not faces: a value of 2 stands for 12 faces.
    if (!s_CubemapArrayInternalCreateImpl(this, faceSize, cubemapCount, format, flags))
        RaiseVeltoException(kCubemapArrayCreationFailedText);
}

bool CubemapArray::get_isReadable()
{
    return s_CubemapArrayGetIsReadable(this);
}

// ---- RenderTexture ----

void LowerResBlitTexture::Describe(managed::ClassBuilder<LowerResBlitTexture>& d)
{
    d.Name("VeltoEngine", "LowerResBlitTexture", kCoreModuleFile).Flags(managed::kTypeSealed);
    d.Method<&LowerResBlitTexture::LowerResBlitTextureDontStripMe>("LowerResBlitTextureDontStripMe", managed::kMethodPrivate);
}
MANAGED_CLASS_DEFINE(LowerResBlitTexture)

void RenderTexture::Describe(managed::ClassBuilder<RenderTexture>& d)
{
    using namespace managed;
    constexpr uint32_t kPublic = kMethodPublic;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "RenderTexture", kCoreModuleFile);
    // This overload and ConstructWithFormat have the same parameter names and differ just in the
    // type of format, GraphicsFormat here and RenderTextureFormat there. Managed code tells them
    // apart by that type.
    d.Method<&RenderTexture::ConstructGraphics>(".ctor", kPublic).Params({"width", "height", "depth", "format"});
    d.Method<&RenderTexture::ConstructFull>(".ctor", kPublic).Params({"width", "height", "depth", "format", "readWrite"});
    d.Method<&RenderTexture::ConstructWithFormat>(".ctor", kPublic).Params({"width", "height", "depth", "format"});
    d.Method<&RenderTexture::Construct>(".ctor", kPublic).Params({"width", "height", "depth"});
    d.Method<&RenderTexture::ConstructFromDescriptor>(".ctor", kPublic).Params({"desc"});
    d.Method<&RenderTexture::ConstructCopy>(".ctor", kPublic).Params({"textureToCopy"});
    // Protected constructor without a size, meant for derived classes.
    d.Method<&RenderTexture::ConstructTexture>(".ctor", kMethodFamily);
    // Registered as virtual under the names that Texture uses, so a call through a Texture
    // reference reaches the render texture's size.
    d.Method<&RenderTexture::get_width>("get_width", kVirtual);
    d.Method<&RenderTexture::set_width>("set_width", kVirtual).Params({"value"});
    d.Method<&RenderTexture::get_height>("get_height", kVirtual);
    d.Method<&RenderTexture::set_height>("set_height", kVirtual).Params({"value"});
    d.Method<&RenderTexture::set_format>("set_format", kPublic).Params({"value"});
    d.Method<&RenderTexture::set_depth>("set_depth", kPublic).Params({"value"});
    d.Method<&RenderTexture::SetSRGBReadWrite>("SetSRGBReadWrite", kMethodPrivate).Params({"srgb"});
    d.Property<&RenderTexture::get_descriptor, &RenderTexture::set_descriptor>("descriptor");
    d.Property<&RenderTexture::get_active, &RenderTexture::set_active>("active", kStatic);
    // The private static methods behind the public active property, registered as methods in their
    // own right.
    d.Method<&RenderTexture::GetActive>("GetActive", kMethodPrivate | kMethodStatic);
    d.Method<&RenderTexture::SetActive>("SetActive", kMethodPrivate | kMethodStatic).Params({"rt"});
    d.Method<&RenderTexture::GetTemporary>("GetTemporary", kStatic).Params({"desc"});
    d.Method<&RenderTexture::GetTemporaryFull>("GetTemporary", kStatic)
        .Params({"width", "height", "depthBuffer", "format", "readWrite", "antiAliasing", "memorylessMode", "vrUsage", "useDynamicScale"});
    d.Method<&RenderTexture::GetTemporaryWithAntiAliasing>("GetTemporary", kStatic)
        .Params({"width", "height", "depthBuffer", "format", "readWrite", "antiAliasing"});
    d.Method<&RenderTexture::GetTemporarySized>("GetTemporary", kStatic).Params({"width", "height"});
    d.Method<&RenderTexture::ReleaseTemporary>("ReleaseTemporary", kStatic).Params({"temp"});
    d.Method<&RenderTexture::ValidateRenderTextureDesc>("ValidateRenderTextureDesc", kMethodPrivate | kMethodStatic).Params({"desc"});
    d.Method<&RenderTexture::Internal_Create>("Internal_Create", kMethodPrivate | kMethodStatic).Params({"rt"});
    d.Method<&RenderTexture::SetRenderTextureDescriptor>("SetRenderTextureDescriptor", kMethodPrivate).Params({"desc"});
    d.Method<&RenderTexture::GetDescriptor>("GetDescriptor", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(RenderTexture)

void RenderTexture::ConstructGraphics(int32_t width, int32_t height, int32_t depth, GraphicsFormat format)
{
    // Render is asked for and not Sample, since the texture has to work as a target. A refusal
    // leaves the object without a native render texture.
    if (!ValidateGraphicsFormat(format, FormatUsage::Render))
        return;
    // Must come before the setters: they act on the native object that this call creates.
    Internal_Create(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    // The engine is configured with a RenderTextureFormat, so the graphics format is split in two:
    // the converted format here and its sRGB property in the next call. Leaving out either half
    // would lose part of what the caller asked for.
    set_format(GraphicsFormatUtility::GetRenderTextureFormat(format));
    SetSRGBReadWrite(GraphicsFormatUtility::IsSRGBFormat(format));
}

// Shared by the constructors that take a RenderTextureFormat or none. The order is fixed: check
// the format, create the native object, then set size, depth, format and colour handling on it.
void RenderTexture::ConstructFull(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format,
                                  RenderTextureReadWrite readWrite)
{
    if (!ValidateRenderTextureFormat(format))
        return;
    Internal_Create(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_format(format);
    // Default depends on the project: it means sRGB when the active colour space is Linear and no
    // conversion otherwise. An explicit sRGB gives true and an explicit Linear gives false in
    // either colour space.
    const bool sRGB = readWrite == RenderTextureReadWrite::Default ? QualitySettings::get_activeColorSpace() == ColorSpace::Linear
                                                                   : readWrite == RenderTextureReadWrite::sRGB;
    SetSRGBReadWrite(sRGB);
}

void RenderTexture::ConstructWithFormat(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format)
{
    ConstructFull(width, height, depth, format, RenderTextureReadWrite::Default);
}

void RenderTexture::Construct(int32_t width, int32_t height, int32_t depth)
{
    // Leaves both the format and the colour handling at Default, so the latter is decided by the
    // active colour space.
    ConstructFull(width, height, depth, RenderTextureFormat::Default, RenderTextureReadWrite::Default);
}

void RenderTexture::ConstructFromDescriptor(RenderTextureDescriptor desc)
{
    // Validation raises on a bad descriptor, so it runs before creation and a rejected one leaves
    // no native object behind. Here, unlike in the constructors that take a format, a bad argument
    // is reported by exception and not through the log.
    ValidateRenderTextureDesc(desc);
    Internal_Create(this);
    SetRenderTextureDescriptor(desc);
}

// Makes a new render texture with the settings of another. The descriptor is what gets copied, not
// the pixels.
void RenderTexture::ConstructCopy(RenderTexture* textureToCopy)
{
    // Uses the engine's object comparison and not a plain pointer test, and runs before the first
    // use of textureToCopy.
    if (Object::CompareBaseObjects(textureToCopy, nullptr))
        managed::RaiseArgumentNullException("textureToCopy");
    // The descriptor is fetched from the source twice, first to validate and then to apply.
    // Creation lies between the two, so an invalid source raises before a native object is made.
    ValidateRenderTextureDesc(textureToCopy->GetDescriptor());
    Internal_Create(this);
    SetRenderTextureDescriptor(textureToCopy->GetDescriptor());
}

int32_t RenderTexture::get_width()
{
    return s_RenderTextureGetWidth(this);
}

// Replaces the raising setter of Texture: the size of a render texture is a setting that can be
// written, and the constructors rely on that.
void RenderTexture::set_width(int32_t value)
{
    s_RenderTextureSetWidth(this, value);
}

int32_t RenderTexture::get_height()
{
    return s_RenderTextureGetHeight(this);
}

void RenderTexture::set_height(int32_t value)
{
    s_RenderTextureSetHeight(this, value);
}

void RenderTexture::set_format(RenderTextureFormat value)
{
    s_RenderTextureSetFormat(this, value);
}

// Takes the depth in the form the caller gave it, for example 24. No conversion to a table index
// happens here, in contrast to the depth inside a descriptor.
void RenderTexture::set_depth(int32_t value)
{
    s_RenderTextureSetDepth(this, value);
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    s_RenderTextureSetSRGBReadWrite(this, sRGB);
}

RenderTextureDescriptor RenderTexture::get_descriptor()
{
    return GetDescriptor();
}

void RenderTexture::set_descriptor(RenderTextureDescriptor value)
{
    SetRenderTextureDescriptor(value);
}

// Returns a snapshot. Changing the returned struct has no effect on the texture until it is passed
// back through set_descriptor.
RenderTextureDescriptor RenderTexture::GetDescriptor()
{
    RenderTextureDescriptor desc;
    s_RenderTextureGetDescriptor(this, &desc);
    return desc;
}

// desc is a local copy, so the engine gets an address that is valid during the call and the
// caller's descriptor stays as it was.
void RenderTexture::SetRenderTextureDescriptor(RenderTextureDescriptor desc)
{
    s_RenderTextureSetRenderTextureDescriptor(this, &desc);
}

Ref<RenderTexture> RenderTexture::get_active()
{
    return GetActive();
}

void RenderTexture::set_active(RenderTexture* value)
{
    SetActive(value);
}

Ref<RenderTexture> RenderTexture::GetActive()
{
    return ResultAsTexture<RenderTexture>(s_RenderTextureGetActive());
}

void RenderTexture::SetActive(RenderTexture* value)
{
    s_RenderTextureSetActive(value);
}

// Static, so the texture is passed explicitly; the constructors pass themselves. It has no result
// to test, unlike Internal_Create of the sampled textures.
void RenderTexture::Internal_Create(RenderTexture* rt)
{
    s_RenderTextureInternalCreate(rt);
}

// The other GetTemporary overloads end here, so every request for a temporary texture is validated
// in one place. Pair it with ReleaseTemporary.
Ref<RenderTexture> RenderTexture::GetTemporary(RenderTextureDescriptor desc)
{
    ValidateRenderTextureDesc(desc);
    // Marks the request as coming from script. desc was passed by value, so the caller's copy
    // doesn't gain the flag.
    desc.SetOrClearFlag(true, kFlagCreatedFromScript);
    return ResultAsTexture<RenderTexture>(s_RenderTextureGetTemporaryInternal(&desc));
}

// Packs its nine arguments into a descriptor. They aren't checked here, but the call to
// GetTemporary does so before the engine is reached.
Ref<RenderTexture> RenderTexture::GetTemporaryFull(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
                                                   RenderTextureReadWrite readWrite, int32_t antiAliasing,
                                                   RenderTextureMemoryless memorylessMode, VRTextureUsage vrUsage, bool useDynamicScale)
{
    return GetTemporary(
        TemporaryDescriptor(width, height, depthBuffer, format, readWrite, antiAliasing, memorylessMode, vrUsage, useDynamicScale));
}

// Fills in the whole descriptor without going through the property setters. The result isn't
// validated: a width of 0 or a sample count of 3 is stored as given and raises later in
// GetTemporary.
RenderTextureDescriptor RenderTexture::TemporaryDescriptor(int32_t width, int32_t height, int32_t depthBuffer, RenderTextureFormat format,
                                                           RenderTextureReadWrite readWrite, int32_t antiAliasing,
                                                           RenderTextureMemoryless memorylessMode, VRTextureUsage vrUsage,
                                                           bool useDynamicScale)
{
    RenderTextureDescriptor desc;
    desc.m_Width = width;
    desc.m_Height = height;
    desc.m_MsaaSamples = antiAliasing;
    // A plain 2D texture has one slice, and validation rejects a volume depth of 0.
    desc.m_VolumeDepth = 1;
    desc.m_ColorFormat = format;
    // Stores an index and not bits. Since sizes are rounded to a table entry, a depthBuffer of 32
    // becomes index 2, reads back as 24 and passes validation.
    desc.m_DepthBufferBits = DepthIndexOfBits(depthBuffer);
    desc.m_Dimension = Rendering::TextureDimension::Tex2D;
    desc.m_ShadowSamplingMode = Rendering::ShadowSamplingMode::None;
    desc.m_VrUsage = vrUsage;
    desc.m_Memoryless = memorylessMode;
    // Assigned before the two flag calls below, because it overwrites the whole word and would
    // wipe their bits if it came later.
    desc.m_Flags = kTemporaryBaseFlags;
    // Default counts as sRGB here whatever the active colour space is, which differs from
    // ConstructFull. With sRGB on and dynamic scale off the word is 0x82 | 0x04 = 0x86, and
    // GetTemporary then adds 0x20 to give 0xA6.
    desc.SetOrClearFlag(readWrite != RenderTextureReadWrite::Linear, kFlagSRGB);
    desc.SetOrClearFlag(useDynamicScale, kFlagDynamicScale);
    return desc;
}

Ref<RenderTexture> RenderTexture::GetTemporaryWithAntiAliasing(int32_t width, int32_t height, int32_t depthBuffer,
                                                               RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                                               int32_t antiAliasing)
{
    // Fills in the last three arguments: no memoryless mode, no VR usage and no dynamic scale.
    return GetTemporaryFull(width, height, depthBuffer, format, readWrite, antiAliasing, RenderTextureMemoryless::None,
                            VRTextureUsage::None, false);
}

Ref<RenderTexture> RenderTexture::GetTemporarySized(int32_t width, int32_t height)
{
    // No depth buffer and one sample per pixel, which means no multisampling. The 1 matters: a
    // sample count of 0 would be rejected by validation.
    return GetTemporaryWithAntiAliasing(width, height, 0, RenderTextureFormat::Default, RenderTextureReadWrite::Default, 1);
}

// Hands a texture obtained from one of the GetTemporary overloads back to the engine.
void RenderTexture::ReleaseTemporary(RenderTexture* temp)
{
    s_RenderTextureReleaseTemporary(temp);
}

// Raises an argument exception at the first rule that is broken, naming the property concerned,
// and returns quietly if the descriptor is acceptable. The format isn't examined here. It runs
// before creation in the descriptor constructors and in GetTemporary.
void RenderTexture::ValidateRenderTextureDesc(RenderTextureDescriptor desc)
{
    if (desc.get_width() <= 0)
        managed::RaiseArgumentException("The width of a render texture must be greater than zero.", "width");
    if (desc.get_height() <= 0)
        managed::RaiseArgumentException("The height of a render texture must be greater than zero.", "height");
    if (desc.get_volumeDepth() <= 0)
        managed::RaiseArgumentException("The volume depth of a render texture must be greater than zero.", "volumeDepth");
    const int32_t samples = desc.get_msaaSamples();
    // Spelled out as a list because being a power of two isn't enough: 16 is refused as well as 0
    // and 3.
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
        managed::RaiseArgumentException("The multisample count of a render texture must be 1, 2, 4 or 8.", "msaaSamples");
    // Reads through the property, so the index is turned into bits for the comparison. An index
    // outside the table raises an index out of range exception here, before the argument check is
    // reached.
    const int32_t depth = desc.get_depthBufferBits();
    if (depth != 0 && depth != 16 && depth != 24)
        managed::RaiseArgumentException("The depth buffer bits of a render texture must be 0, 16 or 24.", "depthBufferBits");
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::TextureWrapMode>::Describe(ClassBuilder<VeltoEngine::TextureWrapMode>& d)
{
    // The two numbers are the lowest and highest declared value, both included, so this enum runs
    // from 0 to 3.
    d.Name("VeltoEngine", "TextureWrapMode", VeltoEngine::kCoreModuleAssembly).Defines(0, 3);
}
MANAGED_ENUM_DEFINE(VeltoEngine::TextureWrapMode)

void managed::ClassOf<VeltoEngine::Rendering::TextureDimension>::Describe(ClassBuilder<VeltoEngine::Rendering::TextureDimension>& d)
{
    // The range starts below zero: -1 to 6 covers eight values.
    d.Name("VeltoEngine.Rendering", "TextureDimension", VeltoEngine::kCoreModuleAssembly).Defines(-1, 6);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Rendering::TextureDimension)

void managed::ClassOf<VeltoEngine::Rendering::ShadowSamplingMode>::Describe(ClassBuilder<VeltoEngine::Rendering::ShadowSamplingMode>& d)
{
    d.Name("VeltoEngine.Rendering", "ShadowSamplingMode", VeltoEngine::kCoreModuleAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Rendering::ShadowSamplingMode)

void managed::ClassOf<VeltoEngine::RenderTextureReadWrite>::Describe(ClassBuilder<VeltoEngine::RenderTextureReadWrite>& d)
{
    d.Name("VeltoEngine", "RenderTextureReadWrite", VeltoEngine::kCoreModuleAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::RenderTextureReadWrite)

void managed::ClassOf<VeltoEngine::RenderTextureMemoryless>::Describe(ClassBuilder<VeltoEngine::RenderTextureMemoryless>& d)
{
    // Two ranges, because the values aren't contiguous: 0 to 2, then 4 by itself. The value 3 has
    // no declared name, so a single range from 0 to 4 would claim too much.
    d.Name("VeltoEngine", "RenderTextureMemoryless", VeltoEngine::kCoreModuleAssembly).Defines(0, 2).Defines(4, 4);
}
MANAGED_ENUM_DEFINE(VeltoEngine::RenderTextureMemoryless)

void managed::ClassOf<VeltoEngine::VRTextureUsage>::Describe(ClassBuilder<VeltoEngine::VRTextureUsage>& d)
{
    d.Name("VeltoEngine", "VRTextureUsage", VeltoEngine::kCoreModuleAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::VRTextureUsage)

void managed::ClassOf<VeltoEngine::RenderTextureCreationFlags>::Describe(ClassBuilder<VeltoEngine::RenderTextureCreationFlags>& d)
{
    d.Name("VeltoEngine", "RenderTextureCreationFlags", VeltoEngine::kCoreModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::RenderTextureCreationFlags)

void managed::ClassOf<VeltoEngine::Experimental::Rendering::TextureCreationFlags>::Describe(
    ClassBuilder<VeltoEngine::Experimental::Rendering::TextureCreationFlags>& d)
{
    // No value range is given. The values are bits that can be joined, as CreationFlagsOf does
    // with MipChain and Crunch, so a valid value need not be one of the declared names.
    d.Name("VeltoEngine.Experimental.Rendering", "TextureCreationFlags", VeltoEngine::kCoreModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::Experimental::Rendering::TextureCreationFlags)
