/*
 * Implements the webcam services on the engine's real textures and device lists. Most calls
 * downcast the object they are given and forward to it; when the cast fails they do nothing or
 * answer zero, false or an empty name, like the interface's defaults. Pixel reads go further and
 * convert the texture's buffer into the caller's memory through a pair of image views. One
 * process-wide instance serves the calls once it is installed in the seam.
 */
#include "Runtime/Video/WebCamTextureServicesImpl.h"

#include "Runtime/Video/WebCamTextureServices.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Video/WebCamTexture.h"

namespace
{
WebCamTexture* AsWebCam(Object* texture)
{
    // Gives null both for a null object and for an object of another class, so callers need a
    // single test.
    return dynamic_cast<WebCamTexture*>(texture);
}

// The internal calls' view of the native webcam textures.
class EngineWebCamTextureServices final : public WebCamTextureServices
{
public:
    std::vector<Device> CaptureDevices() override
    {
        std::vector<Device> devices;
        // The reference is non-const so that the resolutions can be moved out below; through a
        // const entry, std::move would silently copy them.
        for (WebCamDeviceEntry& entry : BuildWebCamDeviceList())
        {
            Device device;
            device.name = entry.name;
            device.flags = entry.flags;
            device.kind = entry.kind;
            device.resolutions = std::move(entry.resolutions);
            device.depthCameraName = entry.depthCameraName;
            devices.push_back(std::move(device));
        }
        return devices;
    }
    std::vector<VirtualDevice> VirtualDevices() override
    {
        std::vector<VirtualDevice> devices;
        for (const VirtualWebCamDevice& device : GetVirtualWebCamDevices())
            devices.push_back({device.name, device.flags});
        return devices;
    }
    Object* CreateTexture(const core::string& virtualDeviceName) override
    {
        // If no virtual texture results for the name, control falls through to an ordinary webcam
        // texture, just as for an empty name.
        if (!virtualDeviceName.empty())
            if (WebCamTexture* texture = CreateVirtualWebCamTexture(virtualDeviceName))
                return texture;
        return CreateObjectFromCode<WebCamTexture>(kMemBaseObject);
    }
    void Reset(Object* texture) override
    {
        // Reset and the after-load step belong to Object itself, so these two need a null test but
        // no cast.
        if (texture != nullptr)
            texture->Reset();
    }
    void AwakeAfterLoad(Object* texture) override
    {
        if (texture != nullptr)
            texture->AwakeAfterLoad(kAwakeCreatedFromCode);
    }
    void SetRequest(Object* texture, int32_t width, int32_t height, float fps) override
    {
        if (WebCamTexture* webcam = AsWebCam(texture))
            webcam->SetRequest(width, height, fps);
    }
    void SetColorSpaceFlag(Object* texture, int32_t flag) override
    {
        if (WebCamTexture* webcam = AsWebCam(texture))
            webcam->SetStoredColorSpaceNoApply(flag);
    }
    core::string DeviceName(Object* texture) override
    {
        // An empty answer, also given for an object that is no webcam texture, makes the creation
        // call fall back to the device list.
        WebCamTexture* webcam = AsWebCam(texture);
        return webcam != nullptr ? webcam->GetDefaultDeviceName() : core::string();
    }
    void SetDeviceName(Object* texture, const core::string& name) override
    {
        if (WebCamTexture* webcam = AsWebCam(texture))
            webcam->SetDeviceName(name);
    }
    void Play(Object* texture) override
    {
        if (WebCamTexture* webcam = AsWebCam(texture))
            webcam->Play();
    }
    void Stop(Object* texture) override
    {
        if (WebCamTexture* webcam = AsWebCam(texture))
            webcam->Stop();
    }
    bool IsPlaying(Object* texture) override
    {
        WebCamTexture* webcam = AsWebCam(texture);
        return webcam != nullptr && webcam->IsPlaying();
    }
    float RequestedFPS(Object* texture) override
    {
        WebCamTexture* webcam = AsWebCam(texture);
        return webcam != nullptr ? webcam->GetRequestedFPS() : 0.0f;
    }
    bool DidUpdateThisFrame(Object* texture) override
    {
        WebCamTexture* webcam = AsWebCam(texture);
        return webcam != nullptr && webcam->DidUpdateThisFrame();
    }
    bool IsCaptureInited(Object* texture) override
    {
        WebCamTexture* webcam = AsWebCam(texture);
        // Having a capture record is the whole test. IsCapturing asks the texture separately, so a
        // capture can be set up without running.
        return webcam != nullptr && webcam->GetCaptureRecord() != nullptr;
    }
    int32_t VideoRotationAngle(Object* texture) override
    {
        WebCamTexture* webcam = AsWebCam(texture);
        return webcam != nullptr ? webcam->GetVideoRotationAngle() : 0;
    }
    bool VideoVerticallyMirrored(Object* texture) override
    {
        WebCamTexture* webcam = AsWebCam(texture);
        return webcam != nullptr && webcam->IsVideoVerticallyMirrored();
    }
    void DataSize(Object* texture, int32_t* width, int32_t* height) override
    {
        // Both outputs are written in either case, so the caller never computes a pixel count from
        // stale values.
        WebCamTexture* webcam = AsWebCam(texture);
        *width = webcam != nullptr ? webcam->GetDataWidth() : 0;
        *height = webcam != nullptr ? webcam->GetDataHeight() : 0;
    }
    bool IsCapturing(Object* texture) override
    {
        WebCamTexture* webcam = AsWebCam(texture);
        return webcam != nullptr && webcam->IsCapturing();
    }
    void ReadPixelsRGBA32(Object* texture, uint8_t* destination, int32_t width, int32_t height) override
    {
        // The destination must have room for width * height * 4 bytes, which is the caller's duty
        // to check. Each early return leaves it unchanged and reports nothing.
        WebCamTexture* webcam = AsWebCam(texture);
        if (webcam == nullptr || destination == nullptr)
            return;
        const uint32_t* pixels = webcam->GetImageBuffer();
        // The buffer holds the texture's size; a frame of another size is
        // taken over at the next update.
        if (pixels == nullptr || width != webcam->GetDataWidth() || height != webcam->GetDataHeight())
            return;
        const TextureFormat format = webcam->GetBufferTextureFormat();
        // Gives the source row length: 640 pixels take 1280 bytes in the half-float format and
        // 2560 otherwise. A buffer format with another pixel size needs its own case here, or rows
        // would be read at wrong offsets.
        const int bytesPerPixel = format == kTexFormatRHalf ? 2 : 4;
        const ImageView source(width, height, width * bytesPerPixel, format, const_cast<uint32_t*>(pixels));
        // Target rows are packed without padding, so they line up with consecutive elements of the
        // managed colour array.
        const ImageView target(width, height, width * 4, kTexFormatRGBA32, destination);
        ImageView::BlitFrom(target, source, 0);
    }
};
} // namespace

void InstallWebCamTextureServices()
{
    // Static because the seam is handed its address, which must stay valid after this function
    // returns. Repeated calls install the same object.
    static EngineWebCamTextureServices s_Services;
    Seam<WebCamTextureServices>::Install(&s_Services);
}
