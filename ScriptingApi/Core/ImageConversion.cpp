/*
 * Encodes a texture to PNG or JPG bytes and loads an image from bytes into a texture, leaving the
 * work to the engine through three internal-call slots.
 */
#include "ScriptingApi/Core/ImageConversion.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Core/CoreModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

// The slot returns the untyped array base, so the encoders have to convert the result to a byte
// array themselves.
InternalCallSlot<Ref<managed::ArrayBase>(managed::Object*)>
    s_ImageConversionEncodeToPNG("VeltoEngine.ImageConversion::EncodeToPNG(VeltoEngine.Texture2D)");
InternalCallSlot<Ref<managed::ArrayBase>(managed::Object*, int32_t)>
    s_ImageConversionEncodeToJPG("VeltoEngine.ImageConversion::EncodeToJPG(VeltoEngine.Texture2D,System.Int32)");
InternalCallSlot<bool(managed::Object*, managed::ArrayBase*, bool)>
    s_ImageConversionLoadImage("VeltoEngine.ImageConversion::LoadImage(VeltoEngine.Texture2D,System.Byte[],System.Boolean)");
} // namespace

void ImageConversion::Describe(managed::ClassBuilder<ImageConversion>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "ImageConversion", kCoreModuleAssembly).Flags(kTypeSealed);
    d.Method<&ImageConversion::EncodeToPNG>("EncodeToPNG", kStatic).Params({"tex"});
    d.Method<&ImageConversion::EncodeToJPG>("EncodeToJPG", kStatic).Params({"tex", "quality"});
    d.Method<&ImageConversion::LoadImage>("LoadImage", kStatic).Params({"tex", "data", "markNonReadable"});
    // Registered under the same managed name as the method above, as its two-argument overload.
    // The separate C++ name keeps the address of LoadImage unambiguous.
    d.Method<&ImageConversion::LoadImageDefault>("LoadImage", kStatic).Params({"tex", "data"});
}
MANAGED_CLASS_DEFINE(ImageConversion)

Ref<managed::Array<uint8_t>> ImageConversion::EncodeToPNG(Texture2D* tex)
{
    // The returned reference is a temporary that lasts until the end of the full expression, so
    // the array is still held while As converts the raw pointer.
    return managed::As<managed::Array<uint8_t>>(s_ImageConversionEncodeToPNG(tex).Get());
}

// Quality goes to the engine as given; no range is applied here.
Ref<managed::Array<uint8_t>> ImageConversion::EncodeToJPG(Texture2D* tex, int32_t quality)
{
    return managed::As<managed::Array<uint8_t>>(s_ImageConversionEncodeToJPG(tex, quality).Get());
}

bool ImageConversion::LoadImage(Texture2D* tex, managed::Array<uint8_t>* data, bool markNonReadable)
{
    return s_ImageConversionLoadImage(tex, data, markNonReadable);
}

bool ImageConversion::LoadImageDefault(Texture2D* tex, managed::Array<uint8_t>* data)
{
    // Leaves markNonReadable off, so the caller has to use the three-argument form to request it.
    return LoadImage(tex, data, false);
}
} // namespace VeltoEngine
