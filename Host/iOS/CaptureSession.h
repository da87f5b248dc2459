#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/Object.h"
#include "Host/iOS/PixelBuffer.h"
#include "Host/iOS/RunLoop.h"

namespace ios
{

// Session presets, under the platform's names.
extern const char* const kCaptureSessionPresetLow;
extern const char* const kCaptureSessionPreset352x288;
extern const char* const kCaptureSessionPresetMedium;
extern const char* const kCaptureSessionPreset640x480;
extern const char* const kCaptureSessionPreset1280x720;
extern const char* const kCaptureSessionPreset1920x1080;
extern const char* const kCaptureSessionPreset3840x2160;
extern const char* const kCaptureSessionPresetPhoto;
extern const char* const kCaptureSessionPresetHigh;

enum CaptureDevicePosition : int
{
    kCaptureDevicePositionUnspecified = 0,
    kCaptureDevicePositionBack = 1,
    kCaptureDevicePositionFront = 2,
};

enum CaptureFocusMode : int
{
    kCaptureFocusModeLocked = 0,
    kCaptureFocusModeAutoFocus = 1,
    kCaptureFocusModeContinuousAutoFocus = 2,
};

enum CaptureDeviceType : int
{
    kCaptureDeviceTypeWideAngle,
    kCaptureDeviceTypeTelephoto,
    kCaptureDeviceTypeDual,
    kCaptureDeviceTypeTrueDepth,
};

// A time as a count of a time scale (value / timescale seconds).
struct CaptureTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    double Seconds() const { return timescale > 0 ? static_cast<double>(value) / timescale : 0.0; }
};

struct CaptureFrameRateRange
{
    double minimum = 0.0;
    double maximum = 0.0;
};

// One format of a camera: its frame size, rates and, for a colour-and-depth
// camera, the size of its depth maps (0 without depth).
struct CaptureDeviceFormat
{
    int width = 0;
    int height = 0;
    std::vector<CaptureFrameRateRange> frameRateRanges;
    int depthWidth = 0;
    int depthHeight = 0;
};

// What makes a synthetic camera.
struct SyntheticCameraSpec
{
    std::string name;
    int position = kCaptureDevicePositionBack;
    int type = kCaptureDeviceTypeWideAngle;
    // One format per preset it accepts; a colour-and-depth camera has one,
    // taken with the photo preset.
    std::vector<CaptureDeviceFormat> formats;
    bool focusPointSupported = false;
};

// A camera. No camera exists on these machines: the list holds synthetic
// cameras, added by the host setting (`--cameras`, AddNamedCameras) or by
// tests. Main thread.
class CaptureCamera : public Object
{
public:
    static std::vector<Ref<CaptureCamera>> Devices();
    // The first camera of that type at that position, or null.
    static Ref<CaptureCamera> DefaultDevice(int type, int position);
    static Ref<CaptureCamera> AddSynthetic(const SyntheticCameraSpec& spec);
    // The named synthetic cameras, comma-separated: "back" ("Back Camera",
    // 640x480 and 1280x720 at 2 to 30 frames per second, focus point),
    // "front" ("Front Camera", the same sizes at 2 to 60, no focus point),
    // "telephoto" ("Back Telephoto Camera", 1280x720 at 2 to 30), "depth"
    // ("TrueDepth Camera", front, 640x480 colour with 320x240 depth at 2
    // to 30, photo preset). False with the unknown name.
    static bool AddNamedCameras(const std::string& list, std::string* error);
    static SyntheticCameraSpec NamedCamera(const std::string& name, bool* found);
    static void RemoveAll();

    const std::string& LocalizedName() const { return m_Spec.name; }
    const std::string& UniqueID() const { return m_UniqueID; }
    int Position() const { return m_Spec.position; }
    int DeviceType() const { return m_Spec.type; }
    const std::vector<CaptureDeviceFormat>& Formats() const { return m_Spec.formats; }
    // The format the session's preset chose; null before.
    const CaptureDeviceFormat* ActiveFormat() const;
    const CaptureDeviceFormat* ActiveDepthDataFormat() const;
    // The preset's format: its index, or -1 when the camera does not take it.
    int FormatIndexForPreset(const std::string& preset) const;
    void SetActiveFormatIndex(int index) { m_ActiveFormat = index; }

    bool IsFocusPointOfInterestSupported() const { return m_Spec.focusPointSupported; }
    bool IsFocusModeSupported(int mode) const;
    Point FocusPointOfInterest() const { return m_FocusPoint; }
    int FocusMode() const { return m_FocusMode; }
    // Configuration changes below need the lock.
    bool LockForConfiguration();
    void UnlockForConfiguration() { m_Locked = false; }
    bool IsLockedForConfiguration() const { return m_Locked; }
    void SetFocusPointOfInterest(Point point);
    void SetFocusMode(int mode);
    CaptureTime ActiveMinFrameDuration() const { return m_MinFrameDuration; }
    CaptureTime ActiveMaxFrameDuration() const { return m_MaxFrameDuration; }
    void SetActiveMinFrameDuration(CaptureTime duration);
    void SetActiveMaxFrameDuration(CaptureTime duration);
    // Tests: the configuration lock is refused.
    void SetLockFailsForTesting(bool fails) { m_LockFails = fails; }

private:
    SyntheticCameraSpec m_Spec;
    std::string m_UniqueID;
    int m_ActiveFormat = -1;
    Point m_FocusPoint = {0.5, 0.5};
    int m_FocusMode = kCaptureFocusModeContinuousAutoFocus;
    bool m_Locked = false;
    bool m_LockFails = false;
    CaptureTime m_MinFrameDuration = {1, 30};
    CaptureTime m_MaxFrameDuration = {1, 30};
};

// A picture of a synthetic camera: BGRA, blue rising left to right, green
// rising top to bottom, red a counter of the frame number (mod 8) in steps of
// 32, far apart enough for a compressed copy to tell, opaque.
constexpr uint32_t kSyntheticCameraCounterSteps = 8;
constexpr uint32_t kSyntheticCameraCounterStep = 32;
Ref<PixelBuffer> MakeSyntheticCameraFrame(int width, int height, uint32_t frame);
// A depth map of one: 16-bit float depth ('hdep') rising from 0.5 m at the top
// to 1.5 m at the bottom.
Ref<PixelBuffer> MakeSyntheticDepthFrame(int width, int height);

class CaptureVideoDataOutput : public Object
{
public:
    using Delegate = std::function<void(PixelBuffer* frame)>;
    void SetSampleBufferDelegate(Delegate delegate) { m_Delegate = std::move(delegate); }
    const Delegate& SampleBufferDelegate() const { return m_Delegate; }
    void SetAlwaysDiscardsLateVideoFrames(bool discards) { m_DiscardsLate = discards; }
    bool AlwaysDiscardsLateVideoFrames() const { return m_DiscardsLate; }
    // Only 'BGRA' is offered.
    void SetPixelFormat(uint32_t format) { m_PixelFormat = format; }
    uint32_t PixelFormat() const { return m_PixelFormat; }
    void SetMinFrameDuration(CaptureTime duration) { m_MinFrameDuration = duration; }
    CaptureTime MinFrameDuration() const { return m_MinFrameDuration; }

private:
    Delegate m_Delegate;
    bool m_DiscardsLate = true;
    uint32_t m_PixelFormat = kPixelFormat32BGRA;
    CaptureTime m_MinFrameDuration;
};

class CaptureDepthDataOutput : public Object
{
public:
    void SetFilteringEnabled(bool enabled) { m_Filtering = enabled; }
    bool IsFilteringEnabled() const { return m_Filtering; }
    void SetAlwaysDiscardsLateDepthData(bool discards) { m_DiscardsLate = discards; }

private:
    bool m_Filtering = true;
    bool m_DiscardsLate = true;
};

// A capture session: one camera in, a video output and optionally a depth
// output out. While running it makes a frame every frame duration of the
// camera (or the output's minimum duration; 30 per second without either) on
// the main run loop and hands it to the output's delegate, or, with a
// synchroniser delegate, the frame and a depth map together.
class CaptureSession : public Object
{
public:
    using SynchronizedDelegate = std::function<void(PixelBuffer* video, PixelBuffer* depth)>;
    ~CaptureSession() override;

    bool CanAddInput(CaptureCamera* camera) const { return camera != nullptr && !m_Camera; }
    void AddInput(CaptureCamera* camera);
    void RemoveInput(CaptureCamera* camera);
    void AddOutput(CaptureVideoDataOutput* output) { m_Output = output; }
    void RemoveOutput(CaptureVideoDataOutput* output);
    void AddDepthOutput(CaptureDepthDataOutput* output) { m_DepthOutput = output; }
    void RemoveDepthOutput(CaptureDepthDataOutput* output);
    void SetSynchronizedDelegate(SynchronizedDelegate delegate) { m_Synchronized = std::move(delegate); }

    // A preset the input's camera has a format for (High always: the largest).
    bool CanSetSessionPreset(const std::string& preset) const;
    void SetSessionPreset(const std::string& preset);
    const std::string& SessionPreset() const { return m_Preset; }

    void StartRunning();
    void StopRunning();
    bool IsRunning() const { return m_Running; }
    // Makes and delivers one frame now (what the timer does).
    void DeliverFrame();
    uint32_t FramesDelivered() const { return m_Frames; }

private:
    double FrameInterval() const;

    Ref<CaptureCamera> m_Camera;
    Ref<CaptureVideoDataOutput> m_Output;
    Ref<CaptureDepthDataOutput> m_DepthOutput;
    SynchronizedDelegate m_Synchronized;
    std::string m_Preset = kCaptureSessionPresetHigh;
    bool m_Running = false;
    Ref<Timer> m_Timer;
    uint32_t m_Frames = 0;
};

} // namespace ios
