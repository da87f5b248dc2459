#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Host/iOS/CaptureSession.h"
#include "Shell/CVTextureCache.h"

class CameraCaptureController;

// The device cameras for the engine's webcam textures: one description per
// camera (CameraCaptureDevice), one capture session per open webcam
// (CameraCaptureController), and the plain functions the engine calls
// (VeltoCameraCapture*). Frames arrive on the main queue and go to the engine
// as native textures through the CoreVideo texture cache
// (VeltoReceiveWebCamFrame). Main thread.
class CameraCaptureDevice : public ios::Object
{
public:
    explicit CameraCaptureDevice(ios::CaptureCamera* device); // initWithDevice:

    static bool Initialized();
    static void CreateCameraCaptureDevicesArray();
    static void AddCameraCaptureDevice(ios::CaptureCamera* device);
    // The process-wide list; empty before it is made.
    static const std::vector<ios::Ref<CameraCaptureDevice>>& Devices();
    // Tests: the list forgotten (it is otherwise built once per process).
    static void ResetForTesting();

    // 2 telephoto, 3 colour and depth, 1 wide angle.
    int GetKind() const;
    bool IsColorAndDepthCaptureDevice() const;
    void FillCaptureDeviceResolutions();
    // The preset whose recorded resolution lies nearest (in log scale) to the
    // requested size, the longer side against the longer one.
    std::string PickPresetFromWidth(int width, int height) const;
    bool InitCaptureForController(CameraCaptureController* controller, int width, int height, int fps, bool isDepth) const;

    ios::Ref<ios::CaptureCamera> _device;
    int32_t _frontFacing = 0;
    int32_t _autoFocusPointSupported = 0;
    int32_t _kind = 1;
    std::vector<std::pair<int32_t, int32_t>> _resolutions;
    std::vector<std::string> _resPresets;
};

class CameraCaptureController : public ios::Object
{
public:
    ~CameraCaptureController() override;

    bool InitCapture(ios::CaptureCamera* device);
    bool InitCapture(ios::CaptureCamera* device, const std::string& preset, float fps);
    bool InitColorAndDepthCameraCapture(ios::CaptureCamera* device, const std::string& preset, float fps, bool isDepth);
    void InitColorAndDepthCameraCaptureSession();
    void ClearColorAndDepthCameraCaptureSession();
    void SetCaptureFPS(float fps);
    float PickAvailableFrameRate(float fps) const;

    // The video output's and the synchroniser's deliveries.
    void CaptureOutputDidOutputSampleBuffer(ios::PixelBuffer* frame);
    void DataOutputSynchronizerDidOutput(ios::PixelBuffer* video, ios::PixelBuffer* depth);
    // The frame the engine shows (the newest before the engine's first
    // take), tightly packed and bottom row first; the copy buffer grows with
    // the frame.
    void CapturePixelBufferToMemBuffer(uint8_t* destination);
    // The newest frame becomes the one the engine shows: it stays alive, and
    // pixel reads copy it, until the next take. Its texture, or 0.
    uintptr_t TakeFrame();
    bool IsCVTextureFlipped() const;

    static bool FocusPointSupported(ios::CaptureCamera* device, int focusMode);
    bool SetFocusPointWithX(float x, float y);
    bool SetFocusPoint();

    void Start();
    void Pause();
    void Stop();

    static std::vector<ios::Ref<CameraCaptureController>>& GetActiveColorAndDepthCameraControllers();
    static void AddColorAndDepthCameraController(CameraCaptureController* controller);
    static void RemoveColorAndDepthCameraController(CameraCaptureController* controller);
    static void ClearColorAndDepthCameraControllers();
    static CameraCaptureController* FindColorAndDepthCameraController(ios::CaptureCamera* device, bool isDepth);

    ios::Ref<ios::CaptureCamera> captureDevice;
    ios::Ref<ios::CaptureSession> captureSession;
    ios::Ref<ios::CaptureCamera> captureInput;
    ios::Ref<ios::CaptureVideoDataOutput> captureOutput;
    ios::Ref<ios::CaptureDepthDataOutput> captureDepthOutput;
    bool captureSynchronizer = false;

    bool _isDepth = false;
    std::vector<uint8_t> _pixelBufferCopy;
    CMVideoSampling _cmVideoSampling = {};
    // The frame taken last by the engine (TakeFrame).
    CMVideoSamplingFrame _shownFrame = {};
    std::string _preset;
    double _focusPoint[2] = {0.5, 0.5};
    int _focusMode = ios::kCaptureFocusModeContinuousAutoFocus;
    void* _userData = nullptr;
    uint64_t _width = 0;
    uint64_t _height = 0;

private:
    void SampleAndSend(ios::PixelBuffer* frame);
    bool m_SamplingSetUp = false;
};

// The functions the engine calls. The device callback gets (user data, name
// as UTF-8, front facing, auto-focus point supported, kind, resolutions as
// (width, height) pairs, pair count); the array lives for the call only.
using VeltoCameraCaptureDeviceCallback = void (*)(void* userData, const char* name, int frontFacing, int autoFocusPointSupported, int kind,
                                                  const int32_t* resolutions, int resolutionCount);
void VeltoCameraCaptureListDevices(void* userData, VeltoCameraCaptureDeviceCallback callback);
// Null when the camera is denied or restricted, the index lies outside the
// list, or the capture cannot be set up; a depth request on a camera without
// depth is refused (logged once).
void* VeltoCameraCaptureOpen(int deviceIndex, int width, int height, int fps, bool isDepth, void* webcam);
void VeltoCameraCaptureStart(void* controller);
void VeltoCameraCapturePause(void* controller);
void VeltoCameraCaptureStop(void* controller);
void VeltoCameraCaptureSize(void* controller, int* width, int* height);
// The engine's webcam texture takes the newest frame for the engine frame:
// its texture (0 for none or a null controller) stays alive until the next
// take, and reads copy that frame.
uintptr_t VeltoCameraCaptureTakeFrame(void* controller);
// Writes width x height pixels of the current frame (the one taken last),
// bottom row first; a size other than the current frame's is refused
// (logged; nothing written).
void VeltoCameraCaptureReadToMemory(void* controller, void* destination, int width, int height);
int VeltoCameraCaptureVideoRotationDeg(void* controller);
// The same for a given content orientation: 1 gives 90, 2 270, 3 180 for a
// front camera and 0 otherwise, 4 0 for a front camera and 180 otherwise,
// anything else 0.
int VeltoCameraCaptureVideoRotationDegInOrientation(void* controller, int orientation);
bool VeltoCameraCaptureIsFlipped(void* controller);
bool VeltoCameraCaptureFocusAt(void* controller, float x, float y);

// Gives the engine's webcam textures these functions (WebCamCaptureFunctions).
void InstallCameraCapture();
