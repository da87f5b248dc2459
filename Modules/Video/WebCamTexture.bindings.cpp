/*
 * Turns managed calls on a webcam texture into calls on the native object. Creation binds a native
 * texture to the managed one and settles its device name, but opens no camera; that waits for
 * Play. Pixel reads take the native CPU buffer and convert it into a managed colour array, and the
 * device query copies native entries into managed records. Those records are written through
 * structs that mirror the managed layouts, so the element size is compared before anything is
 * written.
 */
#include "Modules/Video/WebCamTexture.bindings.h"

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The managed WebCamDevice's fields, in their order.
struct WebCamDeviceLayout
{
    managed::Ref<managed::String> name;
    managed::Ref<managed::String> depthCameraName;
    int32_t flags;
    int32_t kind;
    managed::Ref<managed::ArrayBase> resolutions;
};
// With 8-byte references this is 8 + 8 + 4 + 4 + 8 = 32. Array elements are written through this
// struct, so a field added on one side only would shift the ones after it.
static_assert(sizeof(WebCamDeviceLayout) == 32, "five fields: two strings, two ints, an array");

WebCamTexture* WebCamReceiver(ScriptingObjectPtr self)
{
    // An object of another native type comes out of the cast as null. Callers therefore still test
    // the result, although a missing object has already raised.
    return dynamic_cast<WebCamTexture*>(ScriptingObjectToNativeOrThrow(&self));
}

ScriptingArrayRef ResolutionArray(const std::vector<int32_t>& pairs)
{
    // (width, height) pairs as managed Resolution records (width, height,
    // refresh rate 0); none while that class is absent.
    struct ResolutionLayout
    {
        int32_t width;
        int32_t height;
        int32_t refreshRate;
    };
    ScriptingClass resolutionClass = GetCoreScriptingClasses().resolution;
    if (resolutionClass == nullptr)
        return ScriptingArrayRef();
    // The list is flat: {640, 480, 1280, 720} gives a count of 2, and element 1 is read from
    // positions 2 and 3.
    const int32_t count = static_cast<int32_t>(pairs.size() / 2);
    ScriptingArrayRef array = NewScriptingArray(resolutionClass, sizeof(ResolutionLayout), count);
    // The loop writes whole ResolutionLayout values, so a managed class of another size would be
    // overwritten across its element borders.
    if (!array || array->GetElementSize() != sizeof(ResolutionLayout))
        return ScriptingArrayRef();
    for (int32_t i = 0; i < count; ++i)
        *static_cast<ResolutionLayout*>(array->GetElementAddress(i)) = {pairs[2 * static_cast<size_t>(i)],
                                                                        pairs[2 * static_cast<size_t>(i) + 1], 0};
    return array;
}
} // namespace

void ReadWebCamPixelsRGBA32(WebCamTexture& texture, uint8_t* destination, int32_t width, int32_t height)
{
    // This call may copy the camera frame first, and it can return null, for instance when nothing
    // is capturing or no memory was left.
    const uint32_t* pixels = texture.GetImageBuffer();
    // The buffer holds the texture's size; a frame of another size is taken
    // over at the next update.
    if (destination == nullptr || pixels == nullptr || width != texture.GetDataWidth() || height != texture.GetDataHeight())
        return;
    const TextureFormat format = texture.GetBufferTextureFormat();
    // The source row length follows from this: a 640 pixel row is 1280 bytes for depth and 2560
    // for colour, while the target row is 2560 either way.
    const int bytesPerPixel = format == kTexFormatRHalf ? 2 : 4;
    const ImageView source(width, height, width * bytesPerPixel, format, const_cast<uint32_t*>(pixels));
    const ImageView target(width, height, width * 4, kTexFormatRGBA32, destination);
    ImageView::BlitFrom(target, source, 0);
}

void WebCamTexture_Internal_CreateWebCamTexture(ScriptingObjectPtr self, ScriptingStringPtr deviceName, int32_t width, int32_t height,
                                                int32_t fps)
{
    if (self == nullptr)
        RaiseEmptyNullReferenceException();
    core::string name = ScriptingStringToString(deviceName);
    bool isVirtual = false;
    // The virtual devices are asked before the cameras, so a virtual device wins a name that a
    // real camera has too.
    if (!name.empty())
        for (const VirtualWebCamDevice& device : GetVirtualWebCamDevices())
            isVirtual = isVirtual || device.name == name;
    // A not yet capturing texture: the named virtual device's factory makes
    // it, else a new native webcam texture with a new instance id.
    WebCamTexture* texture = isVirtual ? CreateVirtualWebCamTexture(name) : nullptr;
    // This also covers a virtual device that has no factory or whose factory returned null; the
    // texture is then an ordinary one that keeps the requested name.
    if (texture == nullptr)
        texture = CreateObjectFromCode<WebCamTexture>(kMemBaseObject);
    if (texture == nullptr)
        return;
    texture->Reset();
    BindScriptingWrapper(self, texture);
    texture->AwakeAfterLoad(kAwakeCreatedFromCode);
    // The request is only stored here. StartCapture passes it to the capture layer later, so no
    // camera has confirmed the size or the rate yet.
    texture->SetRequest(width, height, static_cast<float>(fps));
    texture->SetStoredColorSpaceNoApply(1);
    // Without a requested name, the first camera listed now is written down by name, so a later
    // Play looks for that camera even if the order of devices has changed. With no camera, the
    // placeholder text becomes the stored name.
    if (name.empty())
    {
        name = texture->GetDefaultDeviceName();
        if (name.empty())
        {
            const std::vector<WebCamDeviceEntry> devices = BuildWebCamDeviceListWithVirtualDevices();
            name = devices.empty() ? core::string("no camera available.") : devices.front().name;
        }
    }
    texture->SetDeviceName(name);
}

void WebCamTexture_INTERNAL_CALL_Play(ScriptingObjectPtr self)
{
    if (WebCamTexture* texture = WebCamReceiver(self))
        texture->Play();
}

void WebCamTexture_INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    if (WebCamTexture* texture = WebCamReceiver(self))
        texture->Stop();
}

bool WebCamTexture_get_isPlaying(ScriptingObjectPtr self)
{
    const WebCamTexture* texture = WebCamReceiver(self);
    return texture != nullptr && texture->IsPlaying();
}

float WebCamTexture_get_requestedFPS(ScriptingObjectPtr self)
{
    const WebCamTexture* texture = WebCamReceiver(self);
    return texture != nullptr ? texture->GetRequestedFPS() : 0.0f;
}

ScriptingArrayRef WebCamTexture_get_devices()
{
    // The cameras are enumerated again on each call, so a result describes the devices of that
    // moment only.
    const std::vector<WebCamDeviceEntry> devices = BuildWebCamDeviceListWithVirtualDevices();
    AudioScriptingClasses* audio = GetAudioScriptingClassesIfPresent();
    ScriptingClass elementClass = audio != nullptr ? audio->webCamDevice : nullptr;
    if (elementClass == nullptr)
        return ScriptingArrayRef();
    ScriptingArrayRef array = NewScriptingArray(elementClass, sizeof(WebCamDeviceLayout), static_cast<int32_t>(devices.size()));
    // The same guard as for resolutions: the elements are filled through WebCamDeviceLayout, so
    // its size has to match the managed class.
    if (!array || array->GetElementSize() != sizeof(WebCamDeviceLayout))
        return ScriptingArrayRef();
    for (size_t i = 0; i < devices.size(); ++i)
    {
        WebCamDeviceLayout& element = *static_cast<WebCamDeviceLayout*>(array->GetElementAddress(static_cast<int32_t>(i)));
        element.name = NewScriptingStringFromUTF8Length(devices[i].name.c_str(), devices[i].name.size());
        element.depthCameraName = NewScriptingStringFromUTF8Length(devices[i].depthCameraName.c_str(), devices[i].depthCameraName.size());
        element.flags = devices[i].flags;
        element.kind = devices[i].kind;
        // A device that reports no sizes keeps the null reference of the fresh array, not an empty
        // array.
        if (!devices[i].resolutions.empty())
            element.resolutions = ResolutionArray(devices[i].resolutions);
    }
    return array;
}

ScriptingArrayRef WebCamTexture_GetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors)
{
    WebCamTexture* texture = WebCamReceiver(self);
    // A receiver of another type counts as 0 x 0, so the length test below then accepts only an
    // empty array or null.
    const int32_t width = texture != nullptr ? texture->GetDataWidth() : 0;
    const int32_t height = texture != nullptr ? texture->GetDataHeight() : 0;
    // Widened before multiplying, so the product of two large sizes cannot overflow 32 bits.
    const int64_t count = static_cast<int64_t>(width) * height;
    ScriptingArrayRef array(colors);
    // The caller's array is never resized. For a 640 x 480 frame it needs exactly 307200 elements;
    // otherwise null is returned and the array stays untouched.
    if (colors != nullptr && GetScriptingArrayLength(colors) != count)
    {
        ErrorString(Format("Input color array length needs to match width * height, but %d != %d * %d", GetScriptingArrayLength(colors),
                           width, height)
                        .c_str());
        return ScriptingArrayRef();
    }
    if (colors == nullptr)
    {
        // One element is four bytes, the size of an RGBA32 pixel, so the conversion can write
        // straight into the array.
        array = NewScriptingArray(GetCoreScriptingClasses().color32, 4, static_cast<int32_t>(count));
        if (!array)
            return array;
    }
    // From here on the array is returned even after an error, with its contents unchanged. The
    // size test counts bytes: for a 10 x 10 frame, an array of 100 one-byte elements has the right
    // length but fails against the 400 bytes needed.
    if (texture == nullptr || !texture->IsCapturing())
        ErrorString("Cannot get pixels when webcam is not running");
    else if (static_cast<int64_t>(GetScriptingArrayLength(array.Get())) * array->GetElementSize() < count * 4)
        ErrorString("Buffer is too small to get image data");
    else
        ReadWebCamPixelsRGBA32(*texture, static_cast<uint8_t*>(array->GetData()), width, height);
    return array;
}

int32_t WebCamTexture_get_videoRotationAngle(ScriptingObjectPtr self)
{
    // The record is tested here before the native getter is asked, because that getter reports the
    // same state as an error, while this path leaves a plain log line.
    const WebCamTexture* texture = WebCamReceiver(self);
    // The capture is set up once rotation and mirroring are known.
    if (texture == nullptr || texture->GetCaptureRecord() == nullptr)
    {
        LogString("Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0");
        return 0;
    }
    return texture->GetVideoRotationAngle();
}

bool WebCamTexture_get_videoVerticallyMirrored(ScriptingObjectPtr self)
{
    // Tested ahead of the native getter for the same reason as the rotation angle.
    const WebCamTexture* texture = WebCamReceiver(self);
    if (texture == nullptr || texture->GetCaptureRecord() == nullptr)
    {
        LogString("Accesing WebCamTexture.videoVerticallyMirrored before it is fully inited. Returning false");
        return false;
    }
    return texture->IsVideoVerticallyMirrored();
}

bool WebCamTexture_get_didUpdateThisFrame(ScriptingObjectPtr self)
{
    const WebCamTexture* texture = WebCamReceiver(self);
    // The flag is raised by the native Update when it takes a camera frame, so it follows the
    // camera's rate and not the engine's.
    return texture != nullptr && texture->DidUpdateThisFrame();
}
