/*
 * Simulates cameras and a capture session that feeds generated frames to delegates. Cameras live
 * in one process-wide list, filled from specs or from a comma-separated list of names. A session
 * takes a camera, maps its preset to one of the camera's formats, and while running makes a frame
 * on each tick of a main run loop timer. A synchronised delegate gets video and depth together;
 * otherwise the video output's own delegate gets the video alone.
 */
#include "Host/iOS/CaptureSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace ios
{

const char* const kCaptureSessionPresetLow = "AVCaptureSessionPresetLow";
const char* const kCaptureSessionPreset352x288 = "AVCaptureSessionPreset352x288";
const char* const kCaptureSessionPresetMedium = "AVCaptureSessionPresetMedium";
const char* const kCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const char* const kCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
const char* const kCaptureSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";
const char* const kCaptureSessionPreset3840x2160 = "AVCaptureSessionPreset3840x2160";
const char* const kCaptureSessionPresetPhoto = "AVCaptureSessionPresetPhoto";
const char* const kCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";

namespace
{
// Order matters: DefaultDevice returns the first match, and unique IDs are numbered from the
// list's size.
std::vector<Ref<CaptureCamera>>& CameraList()
{
    static std::vector<Ref<CaptureCamera>> cameras;
    return cameras;
}

// The frame size of a size preset; false for the others.
bool PresetSize(const std::string& preset, int* width, int* height)
{
    // The photo and high presets are absent because they have no fixed size; FormatIndexForPreset
    // settles them from the camera's formats.
    static const struct
    {
        const char* const* preset;
        int width, height;
    } kSizes[] = {{&kCaptureSessionPresetLow, 192, 144},        {&kCaptureSessionPreset352x288, 352, 288},
                  {&kCaptureSessionPresetMedium, 480, 360},     {&kCaptureSessionPreset640x480, 640, 480},
                  {&kCaptureSessionPreset1280x720, 1280, 720},  {&kCaptureSessionPreset1920x1080, 1920, 1080},
                  {&kCaptureSessionPreset3840x2160, 3840, 2160}};
    for (const auto& size : kSizes)
        if (preset == *size.preset)
        {
            *width = size.width;
            *height = size.height;
            return true;
        }
    return false;
}

// Rebiases the exponent from 127 to 15 and cuts the mantissa from 23 to 10 bits, without rounding.
// For 1.5 the exponent becomes 15 and the mantissa 0x200, giving 0x3E00; 0.5 gives 0x3800.
uint16_t HalfFromFloat(float value)
{
    // Positive normal values only (depths of 0.5 to 1.5 m).
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    // Values below 2^-14 have no normal half form and become zero.
    if (exponent <= 0)
        return 0;
    return static_cast<uint16_t>((exponent << 10) | ((bits >> 13) & 0x3FF));
}
} // namespace

std::vector<Ref<CaptureCamera>> CaptureCamera::Devices()
{
    // Returns a copy of the list, so a caller can loop over it while cameras are added or removed.
    return CameraList();
}

Ref<CaptureCamera> CaptureCamera::DefaultDevice(int type, int position)
{
    for (const Ref<CaptureCamera>& camera : CameraList())
        if (camera->DeviceType() == type && camera->Position() == position)
            return camera;
    return nullptr;
}

Ref<CaptureCamera> CaptureCamera::AddSynthetic(const SyntheticCameraSpec& spec)
{
    Ref<CaptureCamera> camera = MakeRef<CaptureCamera>();
    camera->m_Spec = spec;
    // The size is read before the camera is added, so the first is "synthetic:1"; numbering starts
    // again after RemoveAll.
    camera->m_UniqueID = "synthetic:" + std::to_string(CameraList().size() + 1);
    CameraList().push_back(camera);
    return camera;
}

SyntheticCameraSpec CaptureCamera::NamedCamera(const std::string& name, bool* found)
{
    // Frame rates in frames per second, lowest and highest.
    const std::vector<CaptureFrameRateRange> upTo30 = {{2.0, 30.0}};
    const std::vector<CaptureFrameRateRange> upTo60 = {{2.0, 60.0}};
    SyntheticCameraSpec spec;
    *found = true;
    if (name == "back")
        spec = {"Back Camera", kCaptureDevicePositionBack, kCaptureDeviceTypeWideAngle, {{640, 480, upTo30}, {1280, 720, upTo30}}, true};
    else if (name == "front")
        spec = {"Front Camera", kCaptureDevicePositionFront, kCaptureDeviceTypeWideAngle, {{640, 480, upTo60}, {1280, 720, upTo60}}, false};
    else if (name == "telephoto")
        spec = {"Back Telephoto Camera", kCaptureDevicePositionBack, kCaptureDeviceTypeTelephoto, {{1280, 720, upTo30}}, true};
    else if (name == "depth")
        spec = {"TrueDepth Camera", kCaptureDevicePositionFront, kCaptureDeviceTypeTrueDepth, {{640, 480, upTo30, 320, 240}}, true};
    else
        *found = false;
    // For an unknown name this is a default spec, to be ignored when found is false.
    return spec;
}

// Checks every name before adding a camera, so "back,side" fails and leaves the list untouched.
bool CaptureCamera::AddNamedCameras(const std::string& list, std::string* error)
{
    std::vector<SyntheticCameraSpec> specs;
    std::stringstream words(list);
    std::string name;
    // Names are not trimmed, so a space after a comma makes a name unknown, as does an empty one
    // between two commas. An empty list has no names and succeeds.
    while (std::getline(words, name, ','))
    {
        bool found = false;
        specs.push_back(NamedCamera(name, &found));
        if (!found)
        {
            *error = "unknown camera \"" + name + "\" (back, front, telephoto or depth)";
            return false;
        }
    }
    for (const SyntheticCameraSpec& spec : specs)
        AddSynthetic(spec);
    return true;
}

void CaptureCamera::RemoveAll()
{
    CameraList().clear();
}

// Null when the index is negative or past the formats. The pointer leads into the camera's own
// spec, so it must not outlive the camera.
const CaptureDeviceFormat* CaptureCamera::ActiveFormat() const
{
    return m_ActiveFormat >= 0 && static_cast<size_t>(m_ActiveFormat) < m_Spec.formats.size()
               ? &m_Spec.formats[static_cast<size_t>(m_ActiveFormat)]
               : nullptr;
}

const CaptureDeviceFormat* CaptureCamera::ActiveDepthDataFormat() const
{
    const CaptureDeviceFormat* format = ActiveFormat();
    return format != nullptr && format->depthWidth > 0 ? format : nullptr;
}

// The first format decides whether this is a depth camera. Depth cameras accept only the photo
// preset, as format 0, and other cameras accept every known preset but that one, if a format fits.
// The answer is -1 when nothing fits.
int CaptureCamera::FormatIndexForPreset(const std::string& preset) const
{
    const std::vector<CaptureDeviceFormat>& formats = m_Spec.formats;
    if (formats.empty())
        return -1;
    const bool depth = formats.front().depthWidth > 0;
    if (preset == kCaptureSessionPresetPhoto)
        return depth ? 0 : -1;
    if (depth)
        return -1;
    if (preset == kCaptureSessionPresetHigh)
    {
        // The largest area wins and ties keep the earlier format. With 640x480 and 1280x720 the
        // areas are 307200 and 921600, so index 1 is returned.
        int largest = 0;
        for (size_t i = 1; i < formats.size(); ++i)
            if (formats[i].width * formats[i].height >
                formats[static_cast<size_t>(largest)].width * formats[static_cast<size_t>(largest)].height)
                largest = static_cast<int>(i);
        return largest;
    }
    int width = 0;
    int height = 0;
    if (!PresetSize(preset, &width, &height))
        return -1;
    // Only an exact size counts; a near or larger format is not substituted.
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].width == width && formats[i].height == height)
            return static_cast<int>(i);
    return -1;
}

bool CaptureCamera::IsFocusModeSupported(int mode) const
{
    // Locking the focus works on every camera, while both automatic modes need focus point
    // support.
    return mode == kCaptureFocusModeLocked ||
           (m_Spec.focusPointSupported && (mode == kCaptureFocusModeAutoFocus || mode == kCaptureFocusModeContinuousAutoFocus));
}

// The setters below silently ignore their value unless this has succeeded first.
bool CaptureCamera::LockForConfiguration()
{
    if (m_LockFails)
        return false;
    m_Locked = true;
    return true;
}

void CaptureCamera::SetFocusPointOfInterest(Point point)
{
    if (m_Locked && m_Spec.focusPointSupported)
        m_FocusPoint = point;
}

void CaptureCamera::SetFocusMode(int mode)
{
    if (m_Locked && IsFocusModeSupported(mode))
        m_FocusMode = mode;
}

void CaptureCamera::SetActiveMinFrameDuration(CaptureTime duration)
{
    if (m_Locked)
        m_MinFrameDuration = duration;
}

void CaptureCamera::SetActiveMaxFrameDuration(CaptureTime duration)
{
    if (m_Locked)
        m_MaxFrameDuration = duration;
}

// Draws a test picture whose pixels can be predicted: blue rises from left to right, green from
// top to bottom, and red is the same across the frame and steps with the frame number. At width
// 640, x = 320 gives blue 320 * 255 / 639 = 127. Null when the buffer cannot be made.
Ref<PixelBuffer> MakeSyntheticCameraFrame(int width, int height, uint32_t frame)
{
    Ref<PixelBuffer> buffer = PixelBuffer::Create(width, height, kPixelFormat32BGRA);
    if (!buffer)
        return nullptr;
    for (int y = 0; y < height; ++y)
    {
        // Rows are found through BytesPerRow, since a row may be longer than its pixels.
        uint8_t* row = buffer->Bytes() + static_cast<size_t>(y) * buffer->BytesPerRow();
        for (int x = 0; x < width; ++x)
        {
            // A picture one pixel wide would divide by zero, so it gets 0; the height is treated
            // alike.
            row[x * 4 + 0] = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
            row[x * 4 + 1] = static_cast<uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
            // The remainder makes the red sequence repeat after kSyntheticCameraCounterSteps
            // frames.
            row[x * 4 + 2] = static_cast<uint8_t>((frame % kSyntheticCameraCounterSteps) * kSyntheticCameraCounterStep);
            row[x * 4 + 3] = 255;
        }
    }
    return buffer;
}

Ref<PixelBuffer> MakeSyntheticDepthFrame(int width, int height)
{
    Ref<PixelBuffer> buffer = PixelBuffer::Create(width, height, kPixelFormatDepthFloat16);
    if (!buffer)
        return nullptr;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = buffer->Bytes() + static_cast<size_t>(y) * buffer->BytesPerRow();
        // Depth grows from 0.5 m in the top row to 1.5 m in the bottom one. It is the same along a
        // row, so it is converted once per row.
        const uint16_t depth = HalfFromFloat(0.5f + (height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0.0f));
        for (int x = 0; x < width; ++x)
            std::memcpy(row + x * 2, &depth, sizeof(depth));
    }
    return buffer;
}

CaptureSession::~CaptureSession()
{
    // The timer's callback holds a bare pointer to this session, so the timer must be gone before
    // the session is.
    StopRunning();
}

void CaptureSession::AddInput(CaptureCamera* camera)
{
    if (CanAddInput(camera))
    {
        m_Camera = camera;
        // Applies the stored preset again, so one chosen before the camera was added takes effect
        // now.
        SetSessionPreset(m_Preset);
    }
}

void CaptureSession::RemoveInput(CaptureCamera* camera)
{
    // Removing a camera that is not the current input changes nothing.
    if (m_Camera.Get() == camera)
        m_Camera = nullptr;
}

void CaptureSession::RemoveOutput(CaptureVideoDataOutput* output)
{
    if (m_Output.Get() == output)
        m_Output = nullptr;
}

void CaptureSession::RemoveDepthOutput(CaptureDepthDataOutput* output)
{
    if (m_DepthOutput.Get() == output)
        m_DepthOutput = nullptr;
}

bool CaptureSession::CanSetSessionPreset(const std::string& preset) const
{
    return m_Camera && m_Camera->FormatIndexForPreset(preset) >= 0;
}

// The preset is remembered even when the camera has no format for it; the camera then keeps its
// active format.
void CaptureSession::SetSessionPreset(const std::string& preset)
{
    m_Preset = preset;
    if (m_Camera)
    {
        const int index = m_Camera->FormatIndexForPreset(preset);
        if (index >= 0)
            m_Camera->SetActiveFormatIndex(index);
    }
}

// Seconds between frames: the camera's longest frame duration comes first, then the output's
// shortest, then 1/30. A duration of zero counts as not set.
double CaptureSession::FrameInterval() const
{
    if (m_Camera && m_Camera->ActiveFormat() != nullptr && m_Camera->ActiveMaxFrameDuration().Seconds() > 0.0)
        return m_Camera->ActiveMaxFrameDuration().Seconds();
    if (m_Output && m_Output->MinFrameDuration().Seconds() > 0.0)
        return m_Output->MinFrameDuration().Seconds();
    return 1.0 / 30.0;
}

void CaptureSession::StartRunning()
{
    // A second start would replace m_Timer and leave the first timer without a handle to stop it.
    if (m_Running)
        return;
    m_Running = true;
    // The timer holds the session weakly: stopping (or the session's end)
    // invalidates it.
    m_Timer = RunLoop::Main().ScheduleTimer(FrameInterval(), true, [this](Timer&) { DeliverFrame(); });
}

// Can be called when not running, and the destructor relies on that.
void CaptureSession::StopRunning()
{
    m_Running = false;
    if (m_Timer)
    {
        m_Timer->Invalidate();
        RunLoop::Main().RemoveSource(m_Timer.Get());
    }
    m_Timer = nullptr;
}

void CaptureSession::DeliverFrame()
{
    const CaptureDeviceFormat* format = m_Camera ? m_Camera->ActiveFormat() : nullptr;
    // The video output is needed even when a synchronised delegate is set; without it the tick
    // makes no frame.
    if (format == nullptr || !m_Output)
        return;
    // Keep this session alive through delegates that stop or drop it.
    Ref<CaptureSession> keep(this);
    // The counter moves only when a frame is attempted and is not reset by stopping, so red
    // carries on after a restart.
    Ref<PixelBuffer> video = MakeSyntheticCameraFrame(format->width, format->height, m_Frames++);
    if (m_Synchronized)
    {
        // Stays null without a depth output or a depth size in the format, so the delegate must
        // accept a null depth.
        Ref<PixelBuffer> depth;
        if (m_DepthOutput && format->depthWidth > 0)
            depth = MakeSyntheticDepthFrame(format->depthWidth, format->depthHeight);
        // Called through a copy, because the delegate may replace or clear the session's own while
        // it runs.
        SynchronizedDelegate delegate = m_Synchronized;
        delegate(video.Get(), depth.Get());
        return;
    }
    if (m_Output->SampleBufferDelegate())
    {
        CaptureVideoDataOutput::Delegate delegate = m_Output->SampleBufferDelegate();
        delegate(video.Get());
    }
}

} // namespace ios
