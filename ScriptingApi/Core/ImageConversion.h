#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "ScriptingApi/Core/Texture.h"

// PNG and JPG encoding of 2D textures and the decoding of PNG or JPEG data
// into them, over the image conversion module's internal calls.
namespace VeltoEngine
{
class ImageConversion final : public managed::Object
{
    MANAGED_CLASS(ImageConversion, managed::Object)

public:
    // Null for a null texture or a failed encode (logged); a texture that is
    // not readable raises System.ArgumentException.
    static managed::Ref<managed::Array<uint8_t>> EncodeToPNG(Texture2D* tex);
    // The quality is clamped to 0..100.
    static managed::Ref<managed::Array<uint8_t>> EncodeToJPG(Texture2D* tex, int32_t quality);
    // A null texture raises System.ArgumentNullException for "tex".
    static bool LoadImage(Texture2D* tex, managed::Array<uint8_t>* data, bool markNonReadable);
    static bool LoadImageDefault(Texture2D* tex, managed::Array<uint8_t>* data);
};
} // namespace VeltoEngine
