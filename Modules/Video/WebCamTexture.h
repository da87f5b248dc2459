#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Modules/Video/BaseVideoTexture.h"
#include "Runtime/Utilities/CoreString.h"

// What every webcam texture adds to a video texture: whether it captures, and
// its focus point (here, none).
class BaseWebCamTexture : public BaseVideoTexture
{
public:
    BaseWebCamTexture(MemLabelId label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}
    virtual bool IsCapturing() const { return false; }
    virtual void SetAutoFocusPoint(float x, float y)
    {
        (void)x;
        (void)y;
    }
};

// A video texture fed by a device camera through the shell's capture
// (WebCamCapture.h). Colour frames reach the GPU as the shell's native
// textures: the update takes the newest frame that arrived and re-points the
// texture's id at it, so the engine frame shows the image it took; pixel reads
// copy that frame into a CPU buffer at most once per camera frame.
// Main thread, except the frame arrival.
class WebCamTexture final : public BaseWebCamTexture
{
    VELTO_DECLARE_OBJECT_CLASS(WebCamTexture, BaseVideoTexture)

public:
    static constexpr int32_t kPersistentTypeID = 158;

    // The shell's record of an open capture.
    struct CaptureRecord
    {
        void* controller = nullptr;
        std::atomic<uintptr_t> nativeTexture{0};
        TextureID textureID;
        std::atomic<uint8_t> newFrame{0};
        std::atomic<uint8_t> pixelsRead{0};
    };

    WebCamTexture(MemLabelId label, ObjectCreationMode mode);
    ~WebCamTexture() override;

    // The id lets go of the shell's frame texture first (see
    // ReleaseCaptureFrame), so the base's deletion of the id's GPU texture
    // never reaches a texture the shell owns.
    void PrepareForDestruction() override;

    // A CPU copy of the current frame while capturing (see the class
    // comment); the buffer as it is while the frame size changes.
    uint32_t* GetImageBuffer() override;
    // 32-bit BGRA, or one 16-bit channel for depth.
    TextureFormat GetBufferTextureFormat() const override { return m_IsDepth ? kTexFormatRHalf : kTexFormatBGRA32; }
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    int GetVideoRotationAngle() const override;
    bool IsVideoVerticallyMirrored() const override;
    bool IsCapturing() const override { return m_Capturing; }
    void SetAutoFocusPoint(float x, float y) override;

    void SetRequest(int width, int height, float fps)
    {
        m_RequestedWidth = width;
        m_RequestedHeight = height;
        m_RequestedFPS = fps;
    }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    void SetDeviceName(const core::string& name) { m_DeviceName = name; }
    const core::string& GetDeviceName() const { return m_DeviceName; }
    // The device name, else the first camera's, else "no camera available.".
    core::string GetDefaultDeviceName() const;
    bool IsDepth() const { return m_IsDepth; }
    void SetDepth(bool depth) { m_IsDepth = depth; }
    float GetFocusPointX() const { return m_FocusPoint[0]; }
    float GetFocusPointY() const { return m_FocusPoint[1]; }
    const CaptureRecord* GetCaptureRecord() const { return m_Capture; }

private:
    void StartCapture();
    void StopCapture();
    // The texture id points at the shell's texture of the frame the update
    // took, which the shell owns and deletes itself (at the next take or
    // when capture stops): the id is unregistered from it, never deleted.
    void ReleaseCaptureFrame();
    void FreeCpuBuffer();
    int BytesPerPixel() const { return m_IsDepth ? 2 : 4; }

    int32_t m_RequestedWidth = 0;
    int32_t m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    bool m_IsDepth = false;
    float m_FocusPoint[2] = {-1.0f, -1.0f};
    core::string m_DeviceName;
    bool m_Capturing = false;
    CaptureRecord* m_Capture = nullptr;
    uint8_t* m_CpuBuffer = nullptr;
    // The id is registered with a frame texture of the shell's.
    bool m_ShowsCaptureFrame = false;
};

// A camera as the device list gives it.
struct WebCamDeviceEntry
{
    core::string name;
    // The unique name followed by " DepthData" for a colour-and-depth
    // camera, else empty.
    core::string depthCameraName;
    int32_t flags = 0;                // bit 0 front facing, bit 1 auto-focus point
    int32_t kind = 1;                 // 1 wide angle, 2 telephoto, 3 colour and depth
    std::vector<int32_t> resolutions; // (width, height) pairs
};

// A camera device other engine code provides with a factory.
struct VirtualWebCamDevice
{
    core::string name;
    int32_t flags = 0;
    WebCamTexture* (*factory)() = nullptr;
};

// The shell's cameras, each name made unique (" %d" appended, the suffixes
// accumulating) against the names and depth names listed before it.
std::vector<WebCamDeviceEntry> BuildWebCamDeviceList();
// The same, then each virtual device whose name is not listed yet.
std::vector<WebCamDeviceEntry> BuildWebCamDeviceListWithVirtualDevices();
// The index of the named camera (true in depth when the name is a depth
// name), of the first camera without a name, or -1 (logged).
int FindWebCamDeviceIndex(const core::string& name, bool* depth);
const std::vector<VirtualWebCamDevice>& GetVirtualWebCamDevices();
// A texture from the first virtual device of that name (its depth flag
// cleared), or null.
WebCamTexture* CreateVirtualWebCamTexture(const core::string& name);

void RegisterClass_WebCamTexture(const char* moduleName);
