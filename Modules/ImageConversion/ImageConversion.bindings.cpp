/*
 * Carries managed encode and load calls over to the native ImageConversion functions. Every entry
 * point first resolves the managed object to a Texture2D. The two encode calls then share one
 * helper, which encodes into native bytes, copies those into a managed byte[] and raises a pending
 * exception last. Loading goes the other way: the managed array becomes a native one before the
 * texture is touched.
 */
#include "Modules/ImageConversion/ImageConversion.bindings.h"

#include <algorithm>
#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
const EncodedBytesResult s_NoEncodedBytesResult = {dynamic_array<uint8_t>(kMemDynamicArray), true};

// The texture behind a managed Texture2D; null for null and destroyed ones.
Texture2D* ImageConversionBindingsTexture(ScriptingObjectPtr tex)
{
    Object* native = tex != nullptr ? GetCachedNativePointer(tex) : nullptr;
    // The static_cast below checks nothing itself, so an object of another class is turned away
    // here and treated as a null texture.
    if (native == nullptr || !native->IsDerivedFrom<Texture2D>())
        return nullptr;
    return static_cast<Texture2D*>(native);
}

EncodedBytesResult ImageConversionBindingsEncode(Texture2D& texture, TextureEncodeFormat format, int32_t options)
{
    EncodedBytesResult result;
    // A failing writer can leave partial bytes in result; returning the shared value drops them.
    if (!ImageConversion::EncodeTexture(texture, result.bytes, format, options))
        return GetNoEncodedBytesResult();
    return result;
}

// The managed byte[] of an encode call, its exception raised once the
// native result is gone.
ScriptingArrayRef ImageConversionBindingsEncodeToArray(ScriptingObjectPtr tex, TextureEncodeFormat format, int32_t options)
{
    Texture2D* texture = ImageConversionBindingsTexture(tex);
    if (texture == nullptr)
        return ScriptingArrayRef();
    ScriptingExceptionRef exception;
    ScriptingArrayRef array;
    {
        // This scope ends before the raise below, so the encoded bytes are released on the
        // exception path as well.
        EncodedBytesResult result;
        if (!texture->IsReadable())
        {
            exception = CreateArgumentException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                                                "can make the texture readable in the Texture Import Settings.",
                                                texture->GetName());
            result = GetNoEncodedBytesResult();
        }
        else
        {
            result = ImageConversionBindingsEncode(*texture, format, options);
        }
        // A failed encode skips this block without setting an exception, so the caller gets a null
        // array.
        if (!result.noResult)
        {
            ScriptingClass byteClass = GetCommonScriptingClasses().byteClass;
            if (byteClass == nullptr)
            {
                exception = CreateArgumentException("Cannot unmarshal. No scripting class type for element!");
            }
            else
            {
                array = NewScriptingArray(byteClass, 1, static_cast<int32_t>(result.bytes.size()));
                // An empty result still yields a zero-length array, but no element address is
                // asked for, as there is no element 0.
                if (!result.bytes.empty())
                    std::memcpy(ScriptingArrayElementAddress(array.Get(), 0, 1), result.bytes.data(), result.bytes.size());
            }
        }
    }
    if (exception)
        RaiseManagedException(exception.Get());
    return array;
}
} // namespace

const EncodedBytesResult& GetNoEncodedBytesResult()
{
    return s_NoEncodedBytesResult;
}

ScriptingArrayRef ImageConversion_EncodeToPNG(ScriptingObjectPtr tex)
{
    return ImageConversionBindingsEncodeToArray(tex, kTextureEncodePNG, 0);
}

ScriptingArrayRef ImageConversion_EncodeToJPG(ScriptingObjectPtr tex, int32_t quality)
{
    // Out-of-range qualities are accepted: -5 encodes as 0 and 150 as 100.
    return ImageConversionBindingsEncodeToArray(tex, kTextureEncodeJPG, std::clamp(quality, 0, 100));
}

bool ImageConversion_LoadImage(ScriptingObjectPtr tex, ScriptingArrayPtr data, bool markNonReadable)
{
    Texture2D* texture = ImageConversionBindingsTexture(tex);
    // Unlike the encode calls, which return null here, loading raises. The code below dereferences
    // texture, so it relies on the raise not returning.
    if (texture == nullptr)
        RaiseManagedException(CreateArgumentNullException("tex").Get());
    // A null array becomes zero bytes, which load as the placeholder picture, so a true result
    // does not prove that the data was an image.
    const dynamic_array<uint8_t> bytes = ScriptingByteArrayToDynamicArray(data);
    return ImageConversion::LoadImageIntoTexture(*texture, bytes, markNonReadable);
}
