/*
 * Runs a camera from device lookup to a texture on the GPU. Play finds the device and opens a
 * controller, giving the shell a heap record to report frames through. An arriving frame only
 * marks that record; Update then takes the frame and points the texture's id at it, and
 * GetImageBuffer copies pixels when asked. Two atomic flags in the record carry this between
 * threads: one hands over a new frame, the other limits copying. Teardown has a fixed order:
 * release the id, stop the controller, delete the record. Capture functions are optional, so each
 * is tested before it is called.
 */
#include "Modules/Video/WebCamTexture.h"

#include <cstring>

#include "Modules/Video/WebCamCapture.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

VELTO_IMPLEMENT_OBJECT_CLASS(WebCamTexture, WebCamTexture::kPersistentTypeID, "")

namespace
{
std::vector<VirtualWebCamDevice>& VirtualDevices()
{
    // Built on the first call, so the list exists however early in start-up it is asked for.
    static std::vector<VirtualWebCamDevice> s_Devices;
    return s_Devices;
}

bool IsListed(const std::vector<WebCamDeviceEntry>& list, const core::string& name)
{
    // Both names count as taken. Otherwise a camera could carry another one's depth name, and a
    // lookup by that name would be ambiguous.
    for (const WebCamDeviceEntry& entry : list)
        if (entry.name == name || entry.depthCameraName == name)
            return true;
    return false;
}

void AddCaptureDevice(void* userData, const char* name, int frontFacing, int autoFocusPointSupported, int kind, const int32_t* resolutions,
                      int resolutionCount)
{
    std::vector<WebCamDeviceEntry>& list = *static_cast<std::vector<WebCamDeviceEntry>*>(userData);
    WebCamDeviceEntry entry;
    // A front camera with focus point support gets 1 | 2 = 3.
    entry.flags = (frontFacing != 0 ? 1 : 0) | (autoFocusPointSupported != 0 ? 2 : 0);
    entry.kind = kind;
    // The count is in pairs, so three sizes copy six integers. The entry owns its copy and does
    // not depend on the caller's array afterwards.
    if (resolutions != nullptr && resolutionCount > 0)
        entry.resolutions.assign(resolutions, resolutions + 2 * static_cast<size_t>(resolutionCount));
    // The suffixes accumulate: a third "Camera" is "Camera 1 2".
    core::string unique = name != nullptr ? name : "";
    // An empty name matches any entry that has no depth name, so a nameless camera listed after an
    // ordinary one becomes " 1".
    for (int suffix = 1; IsListed(list, unique); ++suffix)
    {
        unique += " ";
        unique += std::to_string(suffix);
    }
    entry.name = unique;
    if (kind == 3)
        entry.depthCameraName = unique + " DepthData";
    // Every callback adds exactly one entry. The position in the list is the index later given to
    // init, so skipping or sorting entries here would open the wrong camera.
    list.push_back(std::move(entry));
}

void FillFrameSize(void* controller, int* width, int* height)
{
    *width = 0;
    *height = 0;
    // The outputs are zeroed beforehand, so a capture without a size query reports 0 x 0 instead
    // of leaving the caller's values.
    const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
    if (capture.frameSize != nullptr)
        capture.frameSize(controller, width, height);
}

void ApplyFrameSamplerState(TextureID texture)
{
    // Value-initialised, so any field not set below is zero.
    TextureSamplerState state{};
    state.dimension = kTexDim2D;
    state.filterMode = 1;
    state.wrapU = 1;
    state.wrapV = 1;
    state.wrapW = 1;
    state.anisoLevel = 1;
    state.mipBias = 0.0f;
    state.hasMipMaps = 0;
    state.colorSpace = 0;
    state.shadowSamplingMode = 2;
    GetGfxDevice().SetTextureParams(texture, state);
}
} // namespace

std::vector<WebCamDeviceEntry> BuildWebCamDeviceList()
{
    std::vector<WebCamDeviceEntry> list;
    const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
    // The callback writes into this local list through its address, so all its calls have to come
    // before enumDevices returns.
    if (capture.enumDevices != nullptr)
        capture.enumDevices(&list, &AddCaptureDevice);
    return list;
}

std::vector<WebCamDeviceEntry> BuildWebCamDeviceListWithVirtualDevices()
{
    std::vector<WebCamDeviceEntry> list = BuildWebCamDeviceList();
    // Virtual devices go last, which leaves the camera indexes as they were. The growing list is
    // searched each time, so of two virtual devices with one name only the first is shown.
    for (const VirtualWebCamDevice& device : VirtualDevices())
        if (!IsListed(list, device.name))
        {
            WebCamDeviceEntry entry;
            entry.name = device.name;
            entry.flags = device.flags;
            list.push_back(std::move(entry));
        }
    return list;
}

const std::vector<VirtualWebCamDevice>& GetVirtualWebCamDevices()
{
    return VirtualDevices();
}

WebCamTexture* CreateVirtualWebCamTexture(const core::string& name)
{
    for (const VirtualWebCamDevice& device : VirtualDevices())
        if (device.name == name)
        {
            // Only the first device of that name is tried. If it yields nothing the result is
            // null, and later entries with the same name are not asked.
            WebCamTexture* texture = device.factory != nullptr ? device.factory() : nullptr;
            if (texture != nullptr)
                texture->SetDepth(false);
            return texture;
        }
    return nullptr;
}

int FindWebCamDeviceIndex(const core::string& name, bool* depth)
{
    *depth = false;
    // Virtual devices are left out, because the result is an index for the capture layer. The list
    // is fresh on each call, and the index holds only while the set of cameras stays the same.
    const std::vector<WebCamDeviceEntry> list = BuildWebCamDeviceList();
    if (!name.empty())
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i].name == name)
                return static_cast<int>(i);
            // A depth name leads to the same camera as its colour name. With "Back" and "Dual"
            // listed, "Dual DepthData" gives index 1 and sets depth, while "Dual" gives index 1
            // without it.
            if (!list[i].depthCameraName.empty() && list[i].depthCameraName == name)
            {
                *depth = true;
                return static_cast<int>(i);
            }
        }
        ErrorString(("Cannot find webcam device " + name + ".").c_str());
        return -1;
    }
    if (!list.empty())
        return 0;
    ErrorString("No available webcams are found. Either there is no webcam connected, or they are all in use by other applications (like "
                "Skype).");
    return -1;
}

void WebCamCaptureFrameArrived(uintptr_t nativeTexture, void* record)
{
    if (record == nullptr)
        return;
    WebCamTexture::CaptureRecord& capture = *static_cast<WebCamTexture::CaptureRecord*>(record);
    // These two stores may be relaxed because the release store of newFrame publishes them;
    // Update's acquire exchange then sees both. A second frame before that update overwrites the
    // first, so the newest one wins.
    capture.nativeTexture.store(nativeTexture, std::memory_order_relaxed);
    capture.pixelsRead.store(0, std::memory_order_relaxed);
    // The texture's id is re-pointed by the update that takes the frame, so
    // that what the engine frame shows is the image it took.
    capture.newFrame.store(1, std::memory_order_release);
}

WebCamTexture::WebCamTexture(MemLabelId label, ObjectCreationMode mode) : BaseWebCamTexture(label, mode) {}

WebCamTexture::~WebCamTexture()
{
    // If PrepareForDestruction has already run, its cleared flag makes the release inside
    // StopCapture do nothing.
    StopCapture();
    FreeCpuBuffer();
}

void WebCamTexture::PrepareForDestruction()
{
    ReleaseCaptureFrame();
    Super::PrepareForDestruction();
}

void WebCamTexture::ReleaseCaptureFrame()
{
    // Without a device there is no registration to undo. The flag is cleared either way, so
    // repeated calls are harmless.
    if (m_ShowsCaptureFrame && HasGfxDevice())
        GetGfxDevice().UnregisterNativeTexture(GetTextureID());
    m_ShowsCaptureFrame = false;
}

core::string WebCamTexture::GetDefaultDeviceName() const
{
    if (!m_DeviceName.empty())
        return m_DeviceName;
    const std::vector<WebCamDeviceEntry> list = BuildWebCamDeviceList();
    return list.empty() ? core::string("no camera available.") : list.front().name;
}

void WebCamTexture::FreeCpuBuffer()
{
    // The buffer's size is not stored anywhere; it follows from the video size and the depth flag.
    // It has to be freed whenever the video size changes.
    if (m_CpuBuffer != nullptr)
        FreeMemory(m_CpuBuffer, GetMemoryLabel());
    m_CpuBuffer = nullptr;
}

void WebCamTexture::StopCapture()
{
    // Before the stop, which releases the shell's frame textures.
    ReleaseCaptureFrame();
    if (m_Capture != nullptr)
    {
        const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
        // The controller is null when init failed and StartCapture is cleaning up through Stop.
        if (m_Capture->controller != nullptr && capture.stop != nullptr)
            capture.stop(m_Capture->controller);
        // The shell holds this address and writes to it from its own thread, so the record may go
        // only after the stop, and this relies on no frame arriving for it later.
        delete m_Capture;
        m_Capture = nullptr;
    }
    m_Capturing = false;
}

void WebCamTexture::StartCapture()
{
    m_UseImageBuffer = false;
    bool depth = false;
    const int index = FindWebCamDeviceIndex(m_DeviceName, &depth);
    if (index < 0)
        return;
    m_IsDepth = depth;
    // No earlier record can be lost here: Play comes only while not capturing, and StopCapture
    // clears the record together with that flag. It is made before init, which needs its address.
    m_Capture = new CaptureRecord();
    m_Capture->textureID = GetTextureID();
    const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
    if (capture.init != nullptr)
        m_Capture->controller =
            capture.init(index, m_RequestedWidth, m_RequestedHeight, static_cast<int>(m_RequestedFPS), m_IsDepth, m_Capture);
    // A missing init entry and a failed one end alike, with a null controller; Stop then deletes
    // the record just made.
    m_Capturing = m_Capture->controller != nullptr;
    if (!m_Capturing)
        Stop();
}

void WebCamTexture::Play()
{
    // Pause keeps the controller, so Play after it merely starts the camera again. After Stop or a
    // failed opening, the device is looked up anew.
    if (!m_Capturing)
        StartCapture();
    if (m_Capturing)
    {
        const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
        // A focus point set before the camera was open has only been stored, and this is where it
        // reaches the controller. If it is refused, the stored point goes back to -1, meaning
        // none.
        if (capture.setFocusPoint == nullptr || !capture.setFocusPoint(m_Capture->controller, m_FocusPoint[0], m_FocusPoint[1]))
        {
            m_FocusPoint[0] = -1.0f;
            m_FocusPoint[1] = -1.0f;
        }
        if (capture.start != nullptr)
            capture.start(m_Capture->controller);
    }
    // Set even when no camera could be opened; IsCapturing tells whether there is one.
    m_IsPlaying = true;
}

void WebCamTexture::Pause()
{
    if (m_Capturing)
    {
        const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
        if (capture.pause != nullptr)
            capture.pause(m_Capture->controller);
    }
    m_IsPlaying = false;
}

void WebCamTexture::Stop()
{
    StopCapture();
    // Pointers handed out by GetImageBuffer end here.
    FreeCpuBuffer();
    m_IsPlaying = false;
}

void WebCamTexture::Update()
{
    // The exchange clears the flag in the same step that reads it. A frame arriving just
    // afterwards sets it again and is left for the next update, and several arrivals before this
    // one count as a single frame.
    if (!m_Capturing || m_Capture->newFrame.exchange(0, std::memory_order_acquire) == 0)
        return;
    // The newest frame: the one this engine frame shows and its pixel reads
    // copy, until the next update takes another.
    const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
    uintptr_t nativeTexture = m_Capture->nativeTexture.load(std::memory_order_relaxed);
    if (capture.takeFrame != nullptr)
        nativeTexture = capture.takeFrame(m_Capture->controller);
    // Cleared a second time because a read may fall between the arrival and this update: it copies
    // the earlier frame and sets the flag. Without this line the newly taken frame would never be
    // copied.
    m_Capture->pixelsRead.store(0, std::memory_order_relaxed);
    int width = 0;
    int height = 0;
    FillFrameSize(m_Capture->controller, &width, &height);
    // A buffer made for the old size cannot hold the new one: 640 x 480 colour takes 1228800
    // bytes, 1280 x 720 takes 3686400. The next pixel read allocates again.
    if (width != m_VideoWidth || height != m_VideoHeight)
    {
        FreeCpuBuffer();
        SetVideoSize(width, height);
    }
    if (HasGfxDevice())
    {
        GetGfxDevice().RegisterNativeTexture(m_Capture->textureID, reinterpret_cast<void*>(nativeTexture), kTexDim2D);
        m_ShowsCaptureFrame = true;
    }
    if (HasGfxDevice() && GetGfxDevice().GetRenderer() != kGfxRendererMetal)
    {
        // Each frame arrives as a new texture object: bind it and give it
        // the video sampler state.
        const GfxTextureParam texture = {0, -1, 0, GetTextureID()};
        GetGfxDevice().SetTextures(0, 1, &texture);
        ApplyFrameSamplerState(GetTextureID());
    }
    m_DidUpdateThisFrame = true;
}

uint32_t* WebCamTexture::GetImageBuffer()
{
    if (!m_Capturing)
        return reinterpret_cast<uint32_t*>(m_CpuBuffer);
    // The current frame is already in the buffer, so further reads of it cost no copy.
    if (m_Capture->pixelsRead.load(std::memory_order_acquire) != 0)
        return reinterpret_cast<uint32_t*>(m_CpuBuffer);
    int width = 0;
    int height = 0;
    FillFrameSize(m_Capture->controller, &width, &height);
    // A new size is taken over at the next update.
    if (width != m_VideoWidth || height != m_VideoHeight)
        return reinterpret_cast<uint32_t*>(m_CpuBuffer);
    if (m_CpuBuffer == nullptr)
    {
        // Negative sizes are clamped before the cast to unsigned, where -1 would become a huge
        // number. A 640 x 480 depth frame needs 640 * 480 * 2 = 614400 bytes.
        const uint64_t bytes = static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<uint64_t>(height > 0 ? height : 0) *
                               static_cast<uint64_t>(BytesPerPixel());
        if (bytes == 0)
            return nullptr;
        m_CpuBuffer = static_cast<uint8_t*>(
            AllocateMemory(static_cast<size_t>(bytes), 16, GetMemoryLabel(), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        // The frame is not marked as read, so the next call tries the allocation again.
        if (m_CpuBuffer == nullptr)
            return nullptr;
    }
    const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
    if (capture.readToMemory != nullptr)
        capture.readToMemory(m_Capture->controller, m_CpuBuffer, width, height);
    // Set after the copy, and with release order, so whoever sees the flag also sees the finished
    // pixels.
    m_Capture->pixelsRead.store(1, std::memory_order_release);
    return reinterpret_cast<uint32_t*>(m_CpuBuffer);
}

int WebCamTexture::GetVideoRotationAngle() const
{
    if (m_Capture == nullptr)
    {
        ErrorStringObject("Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0", GetInstanceID());
        return 0;
    }
    const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
    // The controller needs no test: StartCapture keeps a record only when init returned one.
    return capture.videoRotationDeg != nullptr ? capture.videoRotationDeg(m_Capture->controller) : 0;
}

bool WebCamTexture::IsVideoVerticallyMirrored() const
{
    if (m_Capture == nullptr)
    {
        ErrorStringObject("Accesing WebCamTexture.videoVerticallyMirrored before it is fully inited. Returning false", GetInstanceID());
        return false;
    }
    const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
    return capture.isMirrored != nullptr && capture.isMirrored(m_Capture->controller);
}

void WebCamTexture::SetAutoFocusPoint(float x, float y)
{
    if (m_Capturing)
    {
        const WebCamCaptureFunctions& capture = GetWebCamCaptureFunctions();
        // While capturing, a refused point leaves the stored one as it was. Otherwise the point is
        // just stored for the next Play.
        if (capture.setFocusPoint == nullptr || !capture.setFocusPoint(m_Capture->controller, x, y))
            return;
    }
    // One coordinate out of range drops both: (0.5, 1.2) is stored as (-1, -1). NaN fails the
    // comparisons and ends the same way.
    const bool inside = x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f;
    m_FocusPoint[0] = inside ? x : -1.0f;
    m_FocusPoint[1] = inside ? y : -1.0f;
}
