#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class Object;

// What the internal calls of WebCamTexture need of the native webcam texture
// and its camera device list. The textures are the native objects the managed
// objects' cached pointers hold. The null default is "no camera": no device,
// no virtual device, no texture is made, and queries answer 0 and false.
class WebCamTextureServices
{
public:
    // A camera the capture layer reports.
    struct Device
    {
        core::string name;
        int32_t flags = 0; // 1: front facing, 2: auto-focus point
        int32_t kind = 1;
        std::vector<int32_t> resolutions; // (width, height) pairs
        // For a colour-and-depth camera the name followed by " DepthData".
        core::string depthCameraName;
    };
    // A camera device other engine code registered with a factory.
    struct VirtualDevice
    {
        core::string name;
        int32_t flags = 0;
    };

    virtual ~WebCamTextureServices() = default;

    virtual std::vector<Device> CaptureDevices() { return {}; }
    virtual std::vector<VirtualDevice> VirtualDevices() { return {}; }
    // A texture not yet capturing: the named virtual device's factory makes
    // it, else a new native webcam texture with a new instance id. Null
    // without a webcam texture.
    virtual Object* CreateTexture(const core::string& virtualDeviceName)
    {
        (void)virtualDeviceName;
        return nullptr;
    }
    // The object's reset, and its after-load step (load mode 4) once its
    // managed object is bound.
    virtual void Reset(Object* texture) { (void)texture; }
    virtual void AwakeAfterLoad(Object* texture) { (void)texture; }
    virtual void SetRequest(Object* texture, int32_t width, int32_t height, float fps)
    {
        (void)texture;
        (void)width;
        (void)height;
        (void)fps;
    }
    virtual void SetColorSpaceFlag(Object* texture, int32_t flag)
    {
        (void)texture;
        (void)flag;
    }
    virtual core::string DeviceName(Object* texture)
    {
        (void)texture;
        return core::string();
    }
    virtual void SetDeviceName(Object* texture, const core::string& name)
    {
        (void)texture;
        (void)name;
    }

    virtual void Play(Object* texture) { (void)texture; }
    virtual void Stop(Object* texture) { (void)texture; }
    virtual bool IsPlaying(Object* texture)
    {
        (void)texture;
        return false;
    }
    virtual float RequestedFPS(Object* texture)
    {
        (void)texture;
        return 0.0f;
    }
    virtual bool DidUpdateThisFrame(Object* texture)
    {
        (void)texture;
        return false;
    }
    // The capture is set up (rotation and mirroring are known).
    virtual bool IsCaptureInited(Object* texture)
    {
        (void)texture;
        return false;
    }
    virtual int32_t VideoRotationAngle(Object* texture)
    {
        (void)texture;
        return 0;
    }
    virtual bool VideoVerticallyMirrored(Object* texture)
    {
        (void)texture;
        return false;
    }
    // The current data size and whether the capture runs.
    virtual void DataSize(Object* texture, int32_t* width, int32_t* height)
    {
        (void)texture;
        *width = 0;
        *height = 0;
    }
    virtual bool IsCapturing(Object* texture)
    {
        (void)texture;
        return false;
    }
    // Converts the current frame into RGBA 8-bit pixels, rows of width.
    virtual void ReadPixelsRGBA32(Object* texture, uint8_t* destination, int32_t width, int32_t height)
    {
        (void)texture;
        (void)destination;
        (void)width;
        (void)height;
    }
};
VELTO_SEAM(WebCamTextureServices, GetWebCamTextureServices, "")
