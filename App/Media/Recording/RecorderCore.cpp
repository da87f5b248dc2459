/*
 * Routes the app's recording calls to one platform recorder kept in static state, testing the
 * recording state before most of them and logging misuse as an error. The static initialiser
 * creates that recorder and hooks the quitting event, so a recording still running is stopped and
 * its file awaited before the managed world goes down. A recording runs from StartRecording
 * through repeated pairs of AcquireFrame and CommitFrame, with CommitSamples alongside, to
 * StopRecording. Configurations and frames replace unusable frame rates and timestamps while they
 * are built, so recorders receive them already filled in. The Describe functions publish names,
 * fields and methods to the managed runtime.
 */
#include "App/Media/Recording/RecorderCore.h"

#include <atomic>

#include "App/Media/Recording/NativeTextureRecorder.h"
#include "App/Media/Recording/WorkQueue.h"
#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Screen.h"

namespace Recording
{
namespace
{
using managed::Ref;

// A target frame rate of -1 or 0 both give kDefaultFramerate, while 24 stays 24. Both Make
// overloads and Screen pass through here.
int32_t FramerateOrDefault(int32_t framerate)
{
    return framerate <= 0 ? kDefaultFramerate : framerate;
}

void LogRecorderError(const char* message)
{
    VeltoEngine::Debug::LogError(managed::String::Create(message).Get());
}

// Borrowed pointer: the static field holds the reference, so the result is for immediate use and
// must not be kept across a change of recorder. It is dereferenced without a test, which relies on
// the field never being set to null.
IPlatformRecorder* Implementation()
{
    return managed::GetStatics<RecorderCoreStatics>()->implementation.Get();
}

void StopWhenQuitting()
{
    // The test keeps a quit without a recording from logging the "not recording" error. Stopping
    // has to come before the wait below, or the file of the recording stopped here would not be
    // among those waited for.
    if (RecorderCore::get_IsRecording())
        RecorderCore::StopRecording();
    // A stopped recording's file reports itself from the native writer's
    // thread into the managed world, which quitting takes down next: the quit
    // waits for the reports under way (also of a recording another quitting
    // behaviour stopped).
    PlatformRecorderB::WaitForFinishedFiles();
}
} // namespace

void RecordingConfiguration::Describe(managed::ClassBuilder<RecordingConfiguration>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "RecordingConfiguration", kAppAssembly);
    d.Field("width", &RecordingConfiguration::width, kFieldPublic);
    d.Field("height", &RecordingConfiguration::height, kFieldPublic);
    d.Field("framerate", &RecordingConfiguration::framerate, kFieldPublic);
    d.Field("bitrate", &RecordingConfiguration::bitrate, kFieldPublic);
    d.Field("keyframeInterval", &RecordingConfiguration::keyframeInterval, kFieldPublic);
    d.Property<&RecordingConfiguration::get_Screen>("Screen", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(RecordingConfiguration)

RecordingConfiguration RecordingConfiguration::Make(int32_t width, int32_t height, int32_t framerate, int32_t bitrate,
                                                    int32_t keyframeInterval)
{
    // Filled by position, so the order must match the field declarations. All five are int32_t,
    // and two swapped values would still compile.
    return {width, height, FramerateOrDefault(framerate), bitrate, keyframeInterval};
}

RecordingConfiguration RecordingConfiguration::Make(int32_t width, int32_t height, int32_t framerate)
{
    // get_Screen uses the five-argument Make, so the two overloads do not call each other in a
    // circle.
    const RecordingConfiguration screen = get_Screen();
    return Make(width, height, framerate, screen.bitrate, screen.keyframeInterval);
}

RecordingConfiguration RecordingConfiguration::get_Screen()
{
    return Make(VeltoEngine::Screen::get_width(), VeltoEngine::Screen::get_height(), VeltoEngine::Application::get_targetFrameRate(),
                kScreenBitrate, kScreenKeyframeInterval);
}

Ref<managed::String> RecordingConfiguration::ToString() const
{
    // Divides by 1024, not 1000: a bit rate of 10240000 is shown as 10000. The cast comes first so
    // that fractions survive, as in 1536 giving 1.5.
    const float kilobits = static_cast<float>(bitrate) / 1024.0f;
    return managed::Strings::Format(managed::String::Create(kConfigurationFormat).Get(), width, height, framerate, kilobits,
                                    keyframeInterval);
}

void RecordingFrame::Describe(managed::ClassBuilder<RecordingFrame>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "RecordingFrame", kAppAssembly).Flags(kTypeSealed);
    d.Field("timestamp", &RecordingFrame::timestamp, kFieldPublic);
    // Init-only for managed code: a frame keeps its texture for life, while its timestamp stays
    // writable.
    d.Field("texture", &RecordingFrame::texture, kFieldPublic | kFieldInitOnly);
    d.Method<&RecordingFrame::Construct>(".ctor", kMethodPublic).Params({"texture", "timestamp"});
    d.Property<&RecordingFrame::get_CurrentTimestamp>("CurrentTimestamp", kMethodPublic | kMethodStatic);
    d.Method<&RecordingFrame::op_Implicit>("op_Implicit", kMethodPublic | kMethodStatic).Params({"frame"});
}
MANAGED_CLASS_DEFINE(RecordingFrame)

Ref<RecordingFrame> RecordingFrame::Create(VeltoEngine::RenderTexture* texture, int64_t timestamp)
{
    // New and Construct belong together: without the second step the frame would have no texture
    // and a timestamp of 0.
    Ref<RecordingFrame> frame = managed::New<RecordingFrame>();
    frame->Construct(texture, timestamp);
    return frame;
}

void RecordingFrame::Construct(VeltoEngine::RenderTexture* frameTexture, int64_t frameTimestamp)
{
    texture = frameTexture;
    // Any negative value means "now", so 0 is a real timestamp and is kept.
    timestamp = frameTimestamp < 0 ? get_CurrentTimestamp() : frameTimestamp;
}

int64_t RecordingFrame::get_CurrentTimestamp()
{
    // An installed clock already counts nanoseconds, and its value is returned unscaled.
    if (RecordingClock clock = GetRecordingClockServices().now)
        return clock();
    // Goes through seconds in double because multiplying the ticks by 1000000000 as int64_t would
    // overflow beyond about 9.2 billion ticks. At a frequency of 10000000, for example, 25000000
    // ticks are 2.5 seconds and give 2500000000. Above 2^53 nanoseconds, about 104 days, single
    // nanoseconds are no longer exact.
    const double seconds = static_cast<double>(managed::Stopwatch::GetTimestamp()) / static_cast<double>(managed::Stopwatch::kFrequency);
    return static_cast<int64_t>(seconds * 1000000000.0);
}

Ref<VeltoEngine::RenderTexture> RecordingFrame::op_Implicit(RecordingFrame* frame)
{
    // Raises the managed exception before the member access below would touch a null pointer.
    if (!frame)
        managed::RaiseNullReferenceException();
    return frame->texture;
}

void IRecordingAudioSource::Describe(managed::ClassBuilder<IRecordingAudioSource>& d)
{
    using namespace managed;
    const uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kRecordingNamespace, "IRecordingAudioSource", kAppAssembly);
    d.Method<&IRecordingAudioSource::get_SampleRate>("get_SampleRate", kAbstract);
    d.Method<&IRecordingAudioSource::get_SampleCount>("get_SampleCount", kAbstract);
    d.Method<&IRecordingAudioSource::get_ChannelCount>("get_ChannelCount", kAbstract);
}
MANAGED_CLASS_DEFINE(IRecordingAudioSource)

void IPlatformRecorder::Describe(managed::ClassBuilder<IPlatformRecorder>& d)
{
    using namespace managed;
    const uint32_t kAbstract = kMethodPublic | kMethodVirtual | kMethodAbstract;
    d.Name(kRecordingNamespace, "IPlatformRecorder", kAppAssembly);
    d.Method<&IPlatformRecorder::get_IsRecording>("get_IsRecording", kAbstract);
    d.Method<&IPlatformRecorder::StartRecording>("StartRecording", kAbstract).Params({"configuration", "handler", "audioSource"});
    d.Method<&IPlatformRecorder::StopRecording>("StopRecording", kAbstract);
    d.Method<&IPlatformRecorder::AcquireFrame>("AcquireFrame", kAbstract);
    d.Method<&IPlatformRecorder::CommitFrame>("CommitFrame", kAbstract).Params({"frame"});
    d.Method<&IPlatformRecorder::CommitSamples>("CommitSamples", kAbstract).Params({"samples", "timestamp"});
}
MANAGED_CLASS_DEFINE(IPlatformRecorder)

void RecorderCoreStatics::Describe(managed::ClassBuilder<RecorderCoreStatics>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "RecorderCore/Statics", kAppAssembly);
    d.Field("Implementation", &RecorderCoreStatics::implementation, kFieldPublic | kFieldStatic);
}
MANAGED_CLASS_DEFINE(RecorderCoreStatics)

void RecorderCoreStatics::Initialize()
{
    // Set before the quitting handler is added, since that handler calls through this field. The
    // handler looks the recorder up when it runs, so it also serves one installed later.
    implementation = PlatformRecorderB::Create();
    DispatchHelper::add_ApplicationQuitting(FrameAction::Create(&StopWhenQuitting).Get());
}

void RecorderCore::Describe(managed::ClassBuilder<RecorderCore>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kRecordingNamespace, "RecorderCore", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    // The storage lives in RecorderCoreStatics; here the same field is published as a static field
    // of RecorderCore itself.
    d.StaticField("Implementation", &RecorderCoreStatics::implementation, kFieldPublic);
    d.Property<&RecorderCore::get_Implementation>("Implementation", kStatic);
    d.Property<&RecorderCore::get_IsRecording>("IsRecording", kStatic);
    d.Method<&RecorderCore::StartRecording>("StartRecording", kStatic).Params({"configuration", "handler", "audioSource"});
    d.Method<&RecorderCore::StopRecording>("StopRecording", kStatic);
    d.Method<&RecorderCore::AcquireFrame>("AcquireFrame", kStatic);
    d.Method<&RecorderCore::CommitFrame>("CommitFrame", kStatic).Params({"frame"});
    d.Method<&RecorderCore::CommitSamples>("CommitSamples", kStatic).Params({"samples", "timestamp"});
}
MANAGED_CLASS_DEFINE(RecorderCore)

Ref<IPlatformRecorder> RecorderCore::get_Implementation()
{
    return Ref<IPlatformRecorder>(Implementation());
}

bool RecorderCore::get_IsRecording()
{
    return Implementation()->get_IsRecording();
}

void RecorderCore::StartRecording(RecordingConfiguration configuration, RecordingFinishedHandler* handler, IRecordingAudioSource* audioSource)
{
    // Refusals are logged and return without raising. A refused start does not touch the audio
    // source, so disposing it remains the caller's matter. If both refusals apply, only this first
    // one is logged.
    if (get_IsRecording())
        return LogRecorderError(Messages::kAlreadyRecording);
    if (!handler)
        return LogRecorderError(Messages::kNoFinishedHandler);
    Implementation()->StartRecording(configuration, handler, audioSource);
}

void RecorderCore::StopRecording()
{
    if (!get_IsRecording())
        return LogRecorderError(Messages::kStopNotRecording);
    Implementation()->StopRecording();
}

Ref<RecordingFrame> RecorderCore::AcquireFrame()
{
    // Callers must expect null: a recording can have ended since they last asked.
    if (!get_IsRecording())
    {
        LogRecorderError(Messages::kAcquireNotRecording);
        return nullptr;
    }
    return Implementation()->AcquireFrame();
}

void RecorderCore::CommitFrame(RecordingFrame* frame)
{
    // The frame's texture is given up on both roads: the recorder takes it over while recording,
    // and otherwise it is released below. The caller must not use it afterwards in either case.
    if (get_IsRecording())
        return Implementation()->CommitFrame(frame);
    LogRecorderError(Messages::kCommitNotRecording);
    // The misuse is logged first, so a null frame outside a recording gives both the error and the
    // exception.
    if (!frame)
        managed::RaiseNullReferenceException();
    // Covers a recording stopped between AcquireFrame and CommitFrame; without this the temporary
    // texture would stay taken.
    VeltoEngine::RenderTexture::ReleaseTemporary(frame->texture.Get());
}

void RecorderCore::CommitSamples(managed::Array<float>* samples, int64_t timestamp)
{
    // Passed on without the state test the other calls make, so the recorder itself decides what
    // happens to samples that arrive while nothing is recorded.
    Implementation()->CommitSamples(samples, timestamp);
}

void SetRecorderImplementationForTests(IPlatformRecorder* recorder)
{
    RecorderCoreStatics& statics = *managed::GetStatics<RecorderCoreStatics>();
    // Null creates a fresh recorder and does not clear the field, which keeps it non-null for
    // Implementation(). The recorder being replaced is not stopped here.
    if (recorder != nullptr)
        statics.implementation = recorder;
    else
        statics.implementation = PlatformRecorderB::Create();
}

void RegisterRecorderCoreClasses(managed::Image& image)
{
    image.Register<RecordingConfiguration>();
    image.Register<RecordingFrame>();
    image.Register<RecordingFinishedHandler>();
    image.Register<IRecordingAudioSource>();
    image.Register<IPlatformRecorder>();
    image.Register<RecorderCore>();
}
} // namespace Recording
