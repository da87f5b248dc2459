#pragma once

#include <cstdint>

#include "App/Media/Recording/RecordingNames.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Texture.h"

// The platform-independent core of video recording: the configuration every
// caller builds, the frame record, the recording clock, the interface every
// platform recorder implements, and RecorderCore, through which all recording
// passes.
namespace Recording
{
struct RecordingConfiguration
{
    MANAGED_STRUCT(RecordingConfiguration)

    int32_t width;
    int32_t height;
    int32_t framerate;
    int32_t bitrate;
    int32_t keyframeInterval;

    // A frame rate of 0 or less becomes 30.
    static RecordingConfiguration Make(int32_t width, int32_t height, int32_t framerate, int32_t bitrate, int32_t keyframeInterval);
    // The bit rate and key frame interval of Screen.
    static RecordingConfiguration Make(int32_t width, int32_t height, int32_t framerate);
    // The screen's size at the application's target frame rate.
    static RecordingConfiguration get_Screen();

    managed::Ref<managed::String> ToString() const;
};

// One rendered image and its presentation time in nanoseconds.
class RecordingFrame final : public managed::Object
{
    MANAGED_CLASS(RecordingFrame, managed::Object)

public:
    // A negative timestamp is replaced by CurrentTimestamp.
    static managed::Ref<RecordingFrame> Create(VeltoEngine::RenderTexture* texture, int64_t timestamp = -1);
    void Construct(VeltoEngine::RenderTexture* texture, int64_t timestamp);

    // The stopwatch in nanoseconds since an arbitrary origin.
    static int64_t get_CurrentTimestamp();
    // The conversion to a render texture.
    static managed::Ref<VeltoEngine::RenderTexture> op_Implicit(RecordingFrame* frame);

    int64_t timestamp = 0;
    managed::Ref<VeltoEngine::RenderTexture> texture;
};

namespace delegate_tags
{
struct RecordingFinishedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d)
    {
        d.Name(kRecordingNamespace, "RecordingFinishedHandler", kAppAssembly);
    }
};
} // namespace delegate_tags

// Receives the full path of the finished video file, on the main thread.
using RecordingFinishedHandler = managed::DelegateOf<delegate_tags::RecordingFinishedHandlerTag, void(managed::String*)>;

// What a platform recorder asks of an audio source. A source is also
// IDisposable: the recorder disposes it when the recording stops.
class IRecordingAudioSource : public managed::Interface
{
    MANAGED_INTERFACE(IRecordingAudioSource)

public:
    virtual int32_t get_SampleRate() = 0;
    // Samples per channel in one buffer.
    virtual int32_t get_SampleCount() = 0;
    virtual int32_t get_ChannelCount() = 0;
};

class IPlatformRecorder : public managed::Interface
{
    MANAGED_INTERFACE(IPlatformRecorder)

public:
    virtual bool get_IsRecording() = 0;
    virtual void StartRecording(RecordingConfiguration configuration, RecordingFinishedHandler* handler, IRecordingAudioSource* audioSource) = 0;
    virtual void StopRecording() = 0;
    // A frame with a new temporary render texture of the configured size.
    virtual managed::Ref<RecordingFrame> AcquireFrame() = 0;
    // The recorder owns and releases the frame's texture from here on.
    virtual void CommitFrame(RecordingFrame* frame) = 0;
    // Interleaved samples, on the same nanosecond time line as the frames.
    virtual void CommitSamples(managed::Array<float>* samples, int64_t timestamp) = 0;
};

// The static entry of all recording: the process's one platform recorder,
// with the recording state checked before each call and misuse logged.
// Every call but CommitSamples belongs to the main thread.
class RecorderCore final : public managed::Object
{
    MANAGED_CLASS(RecorderCore, managed::Object)

public:
    static managed::Ref<IPlatformRecorder> get_Implementation();
    static bool get_IsRecording();
    static void StartRecording(RecordingConfiguration configuration, RecordingFinishedHandler* handler, IRecordingAudioSource* audioSource);
    static void StopRecording();
    static managed::Ref<RecordingFrame> AcquireFrame();
    static void CommitFrame(RecordingFrame* frame);
    static void CommitSamples(managed::Array<float>* samples, int64_t timestamp);
};

class RecorderCoreStatics final : public managed::Object
{
    MANAGED_CLASS(RecorderCoreStatics, managed::Object)

public:
    managed::Ref<IPlatformRecorder> implementation;

    void Initialize();
};

// Not a seam: the platform recorder is the managed class's own static state.
// Tests only: makes the process's platform recorder another form (null
// makes a new PlatformRecorderB, as the static initialiser does). Not a
// managed member.
void SetRecorderImplementationForTests(IPlatformRecorder* recorder);

// The clock CurrentTimestamp reads, in nanoseconds; null restores the
// stopwatch. Tests set a clock they step by hand.
using RecordingClock = int64_t (*)();

// The seam the sources above are installed through (null: the default stated
// there).
struct RecordingClockServices
{
    RecordingClock now = nullptr;
};
VELTO_SEAM_SHARED(RecordingClockServices, GetRecordingClockServices, "(tests)")

void RegisterRecorderCoreClasses(managed::Image& image);
} // namespace Recording
