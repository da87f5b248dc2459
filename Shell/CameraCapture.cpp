/*
 * Connects the device's cameras to the engine's webcam code through the function table that
 * InstallCameraCapture publishes. Listing the devices fills a process-wide array, and Open picks
 * an entry by index and returns a controller as a retained opaque pointer. Frames reach the
 * controller's delegate, become textures in SampleAndSend and are announced to the engine, which
 * takes one with TakeFrame to show or read. On a camera with depth data, a colour and a depth
 * controller share one capture session; the list of active controllers decides who runs it and
 * where each frame goes.
 */
#include "Shell/CameraCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/SystemLog.h"
#include "Modules/Video/WebCamCapture.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/VeltoAppController.h"

namespace
{
const char* const kCameraCaptureFile = "CameraCapture";
constexpr int kCameraAuthorization = 1;
constexpr int kAuthorizationDenied = 2;

// Shared by the whole process. The devicesMade flag tells a list that was never built from one
// that was built and came out empty.
struct CameraCaptureState
{
    bool devicesMade = false;
    std::vector<ios::Ref<CameraCaptureDevice>> devices;
    bool activeMade = false;
    std::vector<ios::Ref<CameraCaptureController>> active;
    // Keeps the refusal of depth capture to one log entry, however often the engine retries.
    bool depthRefusalLogged = false;
};

CameraCaptureState& State()
{
    // Built on first use, so it does not depend on the initialisation order of other sources.
    static CameraCaptureState state;
    return state;
}

// The presets of ordinary cameras, in their order.
const char* const* const kPresets[] = {&ios::kCaptureSessionPresetLow,      &ios::kCaptureSessionPreset352x288,
                                       &ios::kCaptureSessionPresetMedium,   &ios::kCaptureSessionPreset640x480,
                                       &ios::kCaptureSessionPreset1280x720, &ios::kCaptureSessionPreset1920x1080,
                                       &ios::kCaptureSessionPreset3840x2160};

CameraCaptureController* AsController(void* controller)
{
    // The opaque pointer has to be exactly the CameraCaptureController pointer that Open returned,
    // since a cast from void* adjusts nothing.
    return static_cast<CameraCaptureController*>(controller);
}
} // namespace

CameraCaptureDevice::CameraCaptureDevice(ios::CaptureCamera* device) : _device(device)
{
    _frontFacing = device->Position() == ios::kCaptureDevicePositionFront ? 1 : 0;
    _autoFocusPointSupported = CameraCaptureController::FocusPointSupported(device, ios::kCaptureFocusModeAutoFocus) ? 1 : 0;
    // The kind has to be known before the resolutions are filled, because that step takes a
    // different path for kind 3.
    _kind = GetKind();
    FillCaptureDeviceResolutions();
}

bool CameraCaptureDevice::Initialized()
{
    return State().devicesMade;
}

void CameraCaptureDevice::CreateCameraCaptureDevicesArray()
{
    CameraCaptureState& state = State();
    state.devicesMade = true;
    // Rebuilds the list from nothing. Open addresses cameras by their position in it, so indices
    // from before a rebuild may mean another camera afterwards.
    state.devices.clear();
    state.devices.reserve(2);
    for (const ios::Ref<ios::CaptureCamera>& camera : ios::CaptureCamera::Devices())
        AddCameraCaptureDevice(camera.Get());
}

void CameraCaptureDevice::AddCameraCaptureDevice(ios::CaptureCamera* device)
{
    if (device != nullptr)
        State().devices.push_back(ios::MakeRef<CameraCaptureDevice>(device));
}

const std::vector<ios::Ref<CameraCaptureDevice>>& CameraCaptureDevice::Devices()
{
    return State().devices;
}

void CameraCaptureDevice::ResetForTesting()
{
    // The sessions of active controllers are stopped while the list still names them; the next
    // line drops the list.
    CameraCaptureController::ClearColorAndDepthCameraControllers();
    State() = CameraCaptureState();
}

int CameraCaptureDevice::GetKind() const
{
    const std::string& name = _device->LocalizedName();
    // The order of the tests decides. A name with "Telephoto" gives 2 even if the camera has depth
    // formats. A name with "Dual" gives 3 with depth formats and otherwise falls through, usually
    // to 1.
    if (name.find("Telephoto") != std::string::npos)
        return 2;
    if (name.find("Dual") != std::string::npos && IsColorAndDepthCaptureDevice())
        return 3;
    if (name.find("TrueDepth") != std::string::npos)
        return IsColorAndDepthCaptureDevice() ? 3 : 1;
    return 1;
}

bool CameraCaptureDevice::IsColorAndDepthCaptureDevice() const
{
    // One format with a depth picture is enough; the active format plays no part.
    for (const ios::CaptureDeviceFormat& format : _device->Formats())
        if (format.depthWidth > 0)
            return true;
    return false;
}

// Finds the real picture sizes by trial: a temporary session is switched through the presets and
// the camera's active format is read after each switch. The two lists run in parallel, so entry i
// of _resPresets is the preset that gave entry i of _resolutions, and both have to grow together.
void CameraCaptureDevice::FillCaptureDeviceResolutions()
{
    _resolutions.clear();
    _resPresets.clear();
    ios::Ref<ios::CaptureSession> session = ios::MakeRef<ios::CaptureSession>();
    session->AddInput(_device.Get());
    if (_kind == 3)
    {
        if (session->CanSetSessionPreset(ios::kCaptureSessionPresetPhoto))
        {
            session->SetSessionPreset(ios::kCaptureSessionPresetPhoto);
            ios::Ref<ios::CaptureDepthDataOutput> depth = ios::MakeRef<ios::CaptureDepthDataOutput>();
            // The depth output joins the session before the active depth format is read. Kind 3
            // therefore lists at most one size, that of the depth picture and not of the colour
            // one.
            session->AddDepthOutput(depth.Get());
            if (const ios::CaptureDeviceFormat* format = _device->ActiveDepthDataFormat())
            {
                _resolutions.emplace_back(format->depthWidth, format->depthHeight);
                _resPresets.emplace_back(ios::kCaptureSessionPresetPhoto);
            }
        }
    }
    else
    {
        for (const char* const* preset : kPresets)
        {
            if (!session->CanSetSessionPreset(*preset))
                continue;
            // The preset is what selects the camera's active format, so the size is read after
            // this call.
            session->SetSessionPreset(*preset);
            if (const ios::CaptureDeviceFormat* format = _device->ActiveFormat())
            {
                _resolutions.emplace_back(format->width, format->height);
                _resPresets.emplace_back(*preset);
            }
        }
    }
    // Gives the camera back, so the trial session does not keep it as an input.
    session->RemoveInput(_device.Get());
}

std::string CameraCaptureDevice::PickPresetFromWidth(int width, int height) const
{
    // Kind 3 was probed with the photo preset alone, so the requested size has no influence.
    if (_kind == 3)
        return ios::kCaptureSessionPresetPhoto;
    // Each side falls back on its own: a request of 0x720 is treated as 640x720.
    const double w = width > 0 ? width : 640;
    const double h = height > 0 ? height : 480;
    // Comparing long side with long side makes the request independent of orientation: 480x640
    // picks the same preset as 640x480.
    const double a = std::max(w, h);
    const double b = std::min(w, h);
    int best = -1;
    double bestScore = 0.0;
    for (size_t i = 0; i < _resolutions.size(); ++i)
    {
        // The logarithm rates proportions, so twice as large and half as large are equally far
        // off. For 1000x600, 640x480 scores about 0.45 + 0.22 = 0.67 and 1280x720 about 0.25 +
        // 0.18 = 0.43, so the latter wins.
        const double score = std::fabs(std::log(a / _resolutions[i].first)) + std::fabs(std::log(b / _resolutions[i].second));
        // The strict comparison keeps the earlier preset when two score the same.
        if (best < 0 || score < bestScore)
        {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    // Reached when no preset yielded a size; the assertion is reported and a general preset is
    // returned.
    if (best < 0)
    {
        ios::AssertionHandler::Fail("pickPresetFromWidth:height:", kCameraCaptureFile, 536, "Cannot pick capture preset");
        return ios::kCaptureSessionPresetHigh;
    }
    return _resPresets[static_cast<size_t>(best)];
}

bool CameraCaptureDevice::InitCaptureForController(CameraCaptureController* controller, int width, int height, int fps, bool isDepth) const
{
    const std::string preset = PickPresetFromWidth(width, height);
    // The camera's ability decides here, not the wish for depth: a colour capture on such a camera
    // also takes the synchronized path, so that a depth capture can share its session.
    if (IsColorAndDepthCaptureDevice())
        return controller->InitColorAndDepthCameraCapture(_device.Get(), preset, static_cast<float>(fps), isDepth);
    return controller->InitCapture(_device.Get(), preset, static_cast<float>(fps));
}

CameraCaptureController::~CameraCaptureController()
{
    // The delegates hold a plain this pointer, so frames have to stop before the members they use
    // are taken apart.
    if (captureSession)
        captureSession->StopRunning();
    CMVideoSampling_ReleaseFrame(&_shownFrame);
    // False when initialisation failed before the setup, or after Stop has already torn the
    // sampling down.
    if (m_SamplingSetUp)
        CMVideoSampling_Teardown(&_cmVideoSampling);
}

bool CameraCaptureController::InitCapture(ios::CaptureCamera* device)
{
    // Only an explicit denial refuses the capture; other authorization states continue.
    if (CaptureAuthorizationStatus(kCameraAuthorization) == kAuthorizationDenied)
        return false;
    captureDevice = device;
    captureInput = device;
    captureOutput = ios::MakeRef<ios::CaptureVideoDataOutput>();
    // A null camera is caught here, since the input is the camera itself.
    if (!captureInput || !captureOutput)
        return false;
    // Frames that come while an earlier one is still being handled are dropped instead of queued,
    // which keeps the picture current.
    captureOutput->SetAlwaysDiscardsLateVideoFrames(true);
    captureOutput->SetPixelFormat(ios::kPixelFormat32BGRA);
    CMVideoSampling_Setup(&_cmVideoSampling);
    m_SamplingSetUp = true;
    _width = 0;
    _height = 0;
    _focusPoint[0] = 0.5;
    _focusPoint[1] = 0.5;
    _focusMode = ios::kCaptureFocusModeContinuousAutoFocus;
    _pixelBufferCopy.clear();
    return true;
}

bool CameraCaptureController::InitCapture(ios::CaptureCamera* device, const std::string& preset, float fps)
{
    if (!InitCapture(device))
        return false;
    captureSession = ios::MakeRef<ios::CaptureSession>();
    captureSession->AddInput(captureInput.Get());
    captureSession->AddOutput(captureOutput.Get());
    // The callback does not keep the controller alive; Stop removes it before letting go of the
    // output.
    captureOutput->SetSampleBufferDelegate([this](ios::PixelBuffer* frame) { CaptureOutputDidOutputSampleBuffer(frame); });
    _preset = preset;
    captureSession->SetSessionPreset(preset);
    // Comes after the preset, because the preset changes the active format, and the frame rate is
    // chosen from that format's ranges.
    SetCaptureFPS(fps);
    return true;
}

bool CameraCaptureController::InitColorAndDepthCameraCapture(ios::CaptureCamera* device, const std::string& preset, float fps, bool isDepth)
{
    if (!InitCapture(device))
        return false;
    captureDepthOutput = ios::MakeRef<ios::CaptureDepthDataOutput>();
    captureDepthOutput->SetFilteringEnabled(true);
    captureDepthOutput->SetAlwaysDiscardsLateDepthData(true);
    _preset = preset;
    InitColorAndDepthCameraCaptureSession();
    SetCaptureFPS(fps);
    // Set after the first session was built, so that call installs no delegate and the next
    // statement does it. When the session is rebuilt later, the flag makes the rebuild install the
    // delegate itself.
    captureSynchronizer = true;
    captureSession->SetSynchronizedDelegate([this](ios::PixelBuffer* video, ios::PixelBuffer* depth)
                                            { DataOutputSynchronizerDidOutput(video, depth); });
    // Start files the controller under this value, so it has to be settled before then.
    _isDepth = isDepth;
    return true;
}

void CameraCaptureController::InitColorAndDepthCameraCaptureSession()
{
    captureSession = ios::MakeRef<ios::CaptureSession>();
    captureSession->AddInput(captureInput.Get());
    captureSession->SetSessionPreset(_preset);
    captureSession->AddOutput(captureOutput.Get());
    captureSession->AddDepthOutput(captureDepthOutput.Get());
    if (captureSynchronizer)
        captureSession->SetSynchronizedDelegate([this](ios::PixelBuffer* video, ios::PixelBuffer* depth)
                                                { DataOutputSynchronizerDidOutput(video, depth); });
}

// Drops the session but keeps camera, input and outputs, so InitColorAndDepthCameraCaptureSession
// can build a new one from them later.
void CameraCaptureController::ClearColorAndDepthCameraCaptureSession()
{
    if (!captureSession)
        return;
    captureSession->StopRunning();
    captureSession->RemoveInput(captureInput.Get());
    captureSession->RemoveOutput(captureOutput.Get());
    captureSession->RemoveDepthOutput(captureDepthOutput.Get());
    captureSession = nullptr;
}

void CameraCaptureController::SetCaptureFPS(float fps)
{
    // The camera's settings may be changed only under its configuration lock; without the lock the
    // rate stays as it is.
    if (!captureDevice || !captureDevice->LockForConfiguration())
        return;
    if (captureDevice->ActiveFormat() != nullptr)
    {
        const float rate = PickAvailableFrameRate(fps);
        // Shortest and longest frame duration get the same value, which pins the rate: 30 frames
        // per second gives 1/30 s for both.
        const ios::CaptureTime duration = {1, static_cast<int32_t>(rate)};
        captureDevice->SetActiveMinFrameDuration(duration);
        captureDevice->SetActiveMaxFrameDuration(duration);
    }
    else if (captureOutput)
    {
        captureOutput->SetMinFrameDuration({1, static_cast<int32_t>(fps)});
    }
    captureDevice->UnlockForConfiguration();
}

float CameraCaptureController::PickAvailableFrameRate(float fps) const
{
    // A rate of 0.1 or less, zero included, counts as unspecified and becomes 24.
    const double f = fps > 0.1f ? fps : 24.0;
    const ios::CaptureDeviceFormat* format = captureDevice ? captureDevice->ActiveFormat() : nullptr;
    if (format == nullptr)
        return static_cast<float>(f);
    const ios::CaptureFrameRateRange* nearest = nullptr;
    double nearestDistance = 0.0;
    for (const ios::CaptureFrameRateRange& range : format->frameRateRanges)
    {
        // The margin of 0.1 absorbs rounding at the borders: 30.05 is accepted by a range that
        // ends at 30 and returned unchanged.
        if (f + 0.1 > range.minimum && f - 0.1 < range.maximum)
            return static_cast<float>(f);
        // Outside every range the closest border wins. With one range of 2 to 30, a wish for 60
        // gives 30 and a wish for 1 gives 2.
        const double distance = std::min(std::fabs(f - range.minimum), std::fabs(f - range.maximum));
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = &range;
            nearestDistance = distance;
        }
    }
    if (nearest == nullptr)
        return static_cast<float>(f);
    return static_cast<float>(f > nearest->maximum ? nearest->maximum : nearest->minimum);
}

void CameraCaptureController::SampleAndSend(ios::PixelBuffer* frame)
{
    size_t width = 0;
    size_t height = 0;
    const uintptr_t texture = CMVideoSampling_SampleBuffer(&_cmVideoSampling, frame, &width, &height);
    // The size is stored before the engine is told, so a size query made from within the callback
    // already matches this frame. A handle of 0 is announced as well.
    _width = width;
    _height = height;
    VeltoReceiveWebCamFrame(_userData, texture);
}

void CameraCaptureController::CaptureOutputDidOutputSampleBuffer(ios::PixelBuffer* frame)
{
    SampleAndSend(frame);
}

void CameraCaptureController::DataOutputSynchronizerDidOutput(ios::PixelBuffer* video, ios::PixelBuffer* depth)
{
    // Keep this controller through engine calls that stop it.
    ios::Ref<CameraCaptureController> keep(this);
    if (video != nullptr)
    {
        // One controller's session delivers both pictures, so each goes to the controller
        // registered for its kind on the same camera. If that partner is not active, its picture
        // is dropped.
        CameraCaptureController* colour = _isDepth ? FindColorAndDepthCameraController(captureDevice.Get(), false) : this;
        if (colour != nullptr)
            colour->SampleAndSend(video);
    }
    if (depth != nullptr)
    {
        CameraCaptureController* depthController = _isDepth ? this : FindColorAndDepthCameraController(captureDevice.Get(), true);
        if (depthController != nullptr)
            depthController->SampleAndSend(depth);
    }
}

uintptr_t CameraCaptureController::TakeFrame()
{
    // Moves the shown frame on to the newest sample; it stays valid while later frames are
    // sampled, until the next take.
    return CMVideoSampling_HoldCurrentFrame(&_cmVideoSampling, &_shownFrame);
}

// Writes the rows without padding and in reverse order. The destination needs room for _width *
// _height pixels, of 4 bytes for BGRA and 2 for depth.
void CameraCaptureController::CapturePixelBufferToMemBuffer(uint8_t* destination)
{
    // The frame the engine shows, while it has the current size (reads are
    // asked at that size); before the first take, the newest.
    const ios::PixelBuffer* frame = static_cast<const ios::PixelBuffer*>(_shownFrame.cvImageBuffer);
    if (frame == nullptr || static_cast<uint64_t>(frame->Width()) != _width || static_cast<uint64_t>(frame->Height()) != _height)
        frame = static_cast<const ios::PixelBuffer*>(_cmVideoSampling.cvImageBuffer);
    if (frame == nullptr || destination == nullptr)
        return;
    const size_t bytesPerRow = frame->BytesPerRow();
    // The fallback frame is limited to the smaller height, so neither the frame nor the
    // destination is overrun.
    const size_t rows = std::min<size_t>(_height, static_cast<size_t>(frame->Height()));
    const size_t size = bytesPerRow * rows;
    // The copy grows with the frame (a resolution change makes frames larger).
    if (_pixelBufferCopy.size() < size)
        _pixelBufferCopy.resize(size);
    // Copies whole rows with their padding; the loop below then picks the pixels out of this copy.
    std::memcpy(_pixelBufferCopy.data(), frame->Bytes(), size);
    size_t bytesPerPixel = 0;
    if (frame->PixelFormat() == ios::kPixelFormat32BGRA)
        bytesPerPixel = 4;
    else if (frame->PixelFormat() == ios::kPixelFormatDepthFloat16)
        bytesPerPixel = 2;
    else
    {
        ios::AssertionHandler::Fail("capturePixelBufferToMemBuffer:", kCameraCaptureFile, 142, "unexpected pixel format");
        return;
    }
    // Source rows can be longer than their pixels: at width 100 in BGRA, 400 bytes are kept even
    // if a row takes up 448.
    const size_t rowBytes = std::min<size_t>(_width, static_cast<size_t>(frame->Width())) * bytesPerPixel;
    // Source row rows - 1 - y lands in row y: with 480 rows, the first written row is source row
    // 479.
    for (size_t y = 0; y < rows; ++y)
        std::memcpy(destination + y * rowBytes, _pixelBufferCopy.data() + (rows - 1 - y) * bytesPerRow, rowBytes);
}

bool CameraCaptureController::IsCVTextureFlipped() const
{
    // The leading :: selects the free function, which this member of the same name would otherwise
    // hide.
    return ::IsCVTextureFlipped(_cmVideoSampling.cvTextureCacheTexture);
}

bool CameraCaptureController::FocusPointSupported(ios::CaptureCamera* device, int focusMode)
{
    return device != nullptr && device->IsFocusPointOfInterestSupported() && device->IsFocusModeSupported(focusMode);
}

bool CameraCaptureController::SetFocusPointWithX(float x, float y)
{
    // A point outside 0 to 1 is the way to return to continuous focus at the centre.
    if (x < 0.0f || x > 1.0f || y < 0.0f || y > 1.0f)
    {
        _focusPoint[0] = 0.5;
        _focusPoint[1] = 0.5;
        _focusMode = ios::kCaptureFocusModeContinuousAutoFocus;
    }
    else
    {
        _focusPoint[0] = x;
        // The vertical axis is turned over for the camera: y = 0.25 becomes 0.75.
        _focusPoint[1] = 1.0 - y;
        _focusMode = ios::kCaptureFocusModeAutoFocus;
    }
    return SetFocusPoint();
}

bool CameraCaptureController::SetFocusPoint()
{
    // The lock is tried last, so the early return leaves no lock behind.
    if (!captureDevice || !FocusPointSupported(captureDevice.Get(), _focusMode) || !captureDevice->LockForConfiguration())
        return false;
    captureDevice->SetFocusPointOfInterest({_focusPoint[0], _focusPoint[1]});
    // Setting the point alone does not start focusing; the mode set after it does.
    captureDevice->SetFocusMode(_focusMode);
    captureDevice->UnlockForConfiguration();
    return true;
}

void CameraCaptureController::Start()
{
    // The list is put in order before the session runs, because sessions of other controllers on
    // the camera have to be taken down first. A controller without depth output clears the whole
    // list.
    if (captureDepthOutput)
        AddColorAndDepthCameraController(this);
    else
        ClearColorAndDepthCameraControllers();
    if (captureSession)
        captureSession->StartRunning();
}

void CameraCaptureController::Pause()
{
    if (captureSession)
        captureSession->StopRunning();
    // Leaving the list may start the partner's session, so this controller's own session is
    // stopped beforehand.
    if (captureDepthOutput)
        RemoveColorAndDepthCameraController(this);
}

void CameraCaptureController::Stop()
{
    // Erasing the list entry below could drop the last reference while this method is still
    // running.
    ios::Ref<CameraCaptureController> keep(this);
    if (captureSession)
    {
        captureSession->StopRunning();
        captureSession->RemoveInput(captureInput.Get());
        captureSession->RemoveOutput(captureOutput.Get());
    }
    // The callback holds a plain this pointer and would dangle if the output outlived the
    // controller.
    if (captureOutput)
        captureOutput->SetSampleBufferDelegate(nullptr);
    captureInput = nullptr;
    captureOutput = nullptr;
    if (captureDepthOutput)
    {
        captureSynchronizer = false;
        if (captureSession)
        {
            captureSession->SetSynchronizedDelegate(nullptr);
            captureSession->RemoveDepthOutput(captureDepthOutput.Get());
        }
        captureDepthOutput = nullptr;
        std::vector<ios::Ref<CameraCaptureController>>& active = GetActiveColorAndDepthCameraControllers();
        active.erase(std::remove(active.begin(), active.end(), ios::Ref<CameraCaptureController>(this)), active.end());
    }
    captureDevice = nullptr;
    captureSession = nullptr;
    // Assigning a new vector gives the memory back, whereas clear() would keep the capacity.
    _pixelBufferCopy = std::vector<uint8_t>();
    CMVideoSampling_ReleaseFrame(&_shownFrame);
    if (m_SamplingSetUp)
        CMVideoSampling_Teardown(&_cmVideoSampling);
    // Tells the destructor that the sampling is already torn down.
    m_SamplingSetUp = false;
}

std::vector<ios::Ref<CameraCaptureController>>& CameraCaptureController::GetActiveColorAndDepthCameraControllers()
{
    State().activeMade = true;
    return State().active;
}

void CameraCaptureController::AddColorAndDepthCameraController(CameraCaptureController* controller)
{
    ios::Ref<CameraCaptureController> keep(controller);
    // A controller of the same kind on this camera, possibly this very one, is paused and leaves
    // the list. That may restart the partner's session, which is why the partner is looked up
    // afterwards and its session taken down: the new controller's session serves both.
    if (CameraCaptureController* same = FindColorAndDepthCameraController(controller->captureDevice.Get(), controller->_isDepth))
        same->Pause();
    if (CameraCaptureController* other = FindColorAndDepthCameraController(controller->captureDevice.Get(), !controller->_isDepth))
        other->ClearColorAndDepthCameraCaptureSession();
    std::vector<ios::Ref<CameraCaptureController>>& active = GetActiveColorAndDepthCameraControllers();
    // Prevents a second entry for the same controller.
    if (std::find(active.begin(), active.end(), keep) == active.end())
        active.push_back(keep);
}

void CameraCaptureController::RemoveColorAndDepthCameraController(CameraCaptureController* controller)
{
    ios::Ref<CameraCaptureController> keep(controller);
    std::vector<ios::Ref<CameraCaptureController>>& active = GetActiveColorAndDepthCameraControllers();
    active.erase(std::remove(active.begin(), active.end(), keep), active.end());
    // The partner lost its session when this controller joined, so it gets a fresh one to go on
    // alone.
    if (CameraCaptureController* other = FindColorAndDepthCameraController(controller->captureDevice.Get(), !controller->_isDepth))
    {
        other->InitColorAndDepthCameraCaptureSession();
        other->captureSession->StartRunning();
    }
}

void CameraCaptureController::ClearColorAndDepthCameraControllers()
{
    // The list is emptied before any session is touched. The clear() is needed because a
    // moved-from vector has unspecified contents.
    std::vector<ios::Ref<CameraCaptureController>> active = std::move(GetActiveColorAndDepthCameraControllers());
    GetActiveColorAndDepthCameraControllers().clear();
    for (const ios::Ref<CameraCaptureController>& controller : active)
        controller->ClearColorAndDepthCameraCaptureSession();
}

CameraCaptureController* CameraCaptureController::FindColorAndDepthCameraController(ios::CaptureCamera* device, bool isDepth)
{
    // Matches the camera object itself, not its name. The result is a borrowed pointer, held by
    // the list and not by the caller.
    for (const ios::Ref<CameraCaptureController>& controller : GetActiveColorAndDepthCameraControllers())
        if (controller->captureDevice.Get() == device && controller->_isDepth == isDepth)
            return controller.Get();
    return nullptr;
}

void VeltoCameraCaptureListDevices(void* userData, VeltoCameraCaptureDeviceCallback callback)
{
    // The cameras are listed on the first call, even when there is no callback; Open relies on
    // that having happened.
    if (!CameraCaptureDevice::Initialized())
        CameraCaptureDevice::CreateCameraCaptureDevicesArray();
    if (callback == nullptr)
        return;
    for (const ios::Ref<CameraCaptureDevice>& device : CameraCaptureDevice::Devices())
    {
        std::vector<int32_t> pairs;
        // Sizes go out as a flat array with a count of pairs: 640x480 and 1280x720 become {640,
        // 480, 1280, 720} with count 2. The array lives for this iteration, so the callback has to
        // copy what it wants to keep.
        for (const auto& [width, height] : device->_resolutions)
        {
            pairs.push_back(width);
            pairs.push_back(height);
        }
        callback(userData, device->_device->LocalizedName().c_str(), device->_frontFacing, device->_autoFocusPointSupported, device->_kind,
                 pairs.data(), static_cast<int>(device->_resolutions.size()));
    }
}

void* VeltoCameraCaptureOpen(int deviceIndex, int width, int height, int fps, bool isDepth, void* webcam)
{
    // Indices mean nothing before the devices have been listed.
    if (!CameraCaptureDevice::Initialized())
        return nullptr;
    const std::vector<ios::Ref<CameraCaptureDevice>>& devices = CameraCaptureDevice::Devices();
    if (deviceIndex < 0 || static_cast<size_t>(deviceIndex) >= devices.size())
        return nullptr;
    CameraCaptureDevice& device = *devices[static_cast<size_t>(deviceIndex)];
    if (isDepth && !device.IsColorAndDepthCaptureDevice())
    {
        if (!State().depthRefusalLogged)
            ios::Log("Camera capture: \"%s\" has no depth data; depth capture is not opened", device._device->LocalizedName().c_str());
        State().depthRefusalLogged = true;
        return nullptr;
    }
    ios::Ref<CameraCaptureController> controller = ios::MakeRef<CameraCaptureController>();
    // On failure the local reference is the only one, so returning destroys the half-built
    // controller.
    if (!device.InitCaptureForController(controller.Get(), width, height, fps, isDepth))
        return nullptr;
    // Set before the pointer leaves this function, since every frame is announced with it.
    controller->_userData = webcam;
    // The engine holds the controller until VeltoCameraCaptureStop.
    controller->Retain();
    return controller.Get();
}

void VeltoCameraCaptureStart(void* controller)
{
    if (controller != nullptr)
        AsController(controller)->Start();
}

void VeltoCameraCapturePause(void* controller)
{
    if (controller != nullptr)
        AsController(controller)->Pause();
}

void VeltoCameraCaptureStop(void* controller)
{
    if (controller == nullptr)
        return;
    AsController(controller)->Stop();
    // Gives back the retain from Open, so the pointer must not be used after this call.
    AsController(controller)->Release();
}

void VeltoCameraCaptureSize(void* controller, int* width, int* height)
{
    // Leaves both outputs untouched, so callers need to initialise them.
    if (controller == nullptr)
        return;
    *width = static_cast<int>(AsController(controller)->_width);
    *height = static_cast<int>(AsController(controller)->_height);
}

uintptr_t VeltoCameraCaptureTakeFrame(void* controller)
{
    return controller != nullptr ? AsController(controller)->TakeFrame() : 0;
}

void VeltoCameraCaptureReadToMemory(void* controller, void* destination, int width, int height)
{
    if (controller == nullptr)
        return;
    CameraCaptureController* c = AsController(controller);
    // Negative sizes are sorted out before the cast, which would turn -1 into a huge unsigned
    // number.
    if (width < 0 || height < 0 || static_cast<uint64_t>(width) != c->_width || static_cast<uint64_t>(height) != c->_height)
    {
        ios::Log(
            "Camera capture: a read of %dx%d differs from the frame's %llux%llu (w == controller->_width && h == controller->_height); "
            "nothing read",
            width, height, static_cast<unsigned long long>(c->_width), static_cast<unsigned long long>(c->_height));
        return;
    }
    c->CapturePixelBufferToMemBuffer(static_cast<uint8_t*>(destination));
}

int VeltoCameraCaptureVideoRotationDeg(void* controller)
{
    return VeltoCameraCaptureVideoRotationDegInOrientation(controller, VeltoCurrentOrientation());
}

int VeltoCameraCaptureVideoRotationDegInOrientation(void* controller, int orientation)
{
    if (controller == nullptr)
        return 0;
    // After Stop the camera is null and the controller counts as not front-facing.
    const bool front =
        AsController(controller)->captureDevice && AsController(controller)->captureDevice->Position() == ios::kCaptureDevicePositionFront;
    switch (orientation)
    {
    case 1:
        return 90;
    case 2:
        return 270;
    case 3:
        // Front and other cameras differ by half a turn in orientations 3 and 4, while 1 and 2
        // give the same angle for both.
        return front ? 180 : 0;
    case 4:
        return front ? 0 : 180;
    default:
        return 0;
    }
}

bool VeltoCameraCaptureIsFlipped(void* controller)
{
    return controller != nullptr && AsController(controller)->IsCVTextureFlipped();
}

bool VeltoCameraCaptureFocusAt(void* controller, float x, float y)
{
    return controller != nullptr && AsController(controller)->SetFocusPointWithX(x, y);
}

void InstallCameraCapture()
{
    // The entries are matched to the table's members by position, so their order has to follow the
    // declaration of WebCamCaptureFunctions. Static storage keeps the table valid after this
    // function returns.
    static const WebCamCaptureFunctions kFunctions = {
        &VeltoCameraCaptureListDevices, &VeltoCameraCaptureOpen,    &VeltoCameraCaptureStart,        &VeltoCameraCapturePause,
        &VeltoCameraCaptureStop,        &VeltoCameraCaptureSize,    &VeltoCameraCaptureReadToMemory, &VeltoCameraCaptureVideoRotationDeg,
        &VeltoCameraCaptureIsFlipped,   &VeltoCameraCaptureFocusAt, &VeltoCameraCaptureTakeFrame,
    };
    Seam<WebCamCaptureFunctions>::Install(kFunctions);
}
