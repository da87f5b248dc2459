/*
 * Wires a recording together from the shared recorder core, a component on the camera that copies
 * rendered images, and an optional component on an audio object that forwards mixed samples. An
 * audio component is added before the core starts, because the core is handed it as its source;
 * the camera component is added only after the core reports that it records. From then on the
 * engine's image and audio messages drive the work. The two components keep separate clocks, each
 * advanced by the time between its own messages and halted while the shared pause flag is set.
 * Stopping destroys the camera component first and then stops the core.
 */
#include "App/Media/Recording/CameraRecording.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "App/Media/Recording/RecordingNames.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Graphics.h"

namespace Recording
{
namespace
{
using managed::Ref;

VideoRecorderStatics& CameraRecordingStatics()
{
    return *managed::GetStatics<VideoRecorderStatics>();
}

// The pause flag is written on the main thread and read on the audio thread.
bool IsPausedNow()
{
    // The field is a plain bool, so an access that may overlap another thread's has to go through
    // atomic_ref; a plain read beside the stores in PauseRecording and ResumeRecording would be a
    // data race.
    return std::atomic_ref<bool>(CameraRecordingStatics().isPaused).load();
}

// The channel count of each output speaker mode code (0 for none or an
// unknown code).
int32_t ChannelsOfSpeakerMode(int32_t mode)
{
    constexpr int32_t kChannels[] = {0, 1, 2, 4, 5, 6, 8, 2};
    // Mode 3 gives 4 channels, mode 6 gives 8 and mode 7 gives 2. Codes outside the table, such as
    // -1 or 8, give 0, which AddAudioTap takes as no mixer output.
    return mode >= 0 && mode < static_cast<int32_t>(std::size(kChannels)) ? kChannels[mode] : 0;
}

void LogCameraRecordingError(const char* message)
{
    VeltoEngine::Debug::LogError(managed::String::Create(message).Get());
}

// Starts the core and, once it records, puts the camera's recorder on the
// camera; false when nothing started.
bool StartCamera(VeltoEngine::Camera* camera, RecordingConfiguration configuration, RecordingFinishedHandler* handler,
                 IRecordingAudioSource* audioSource)
{
    // Both argument checks come before the core is touched, so a call refused here leaves a
    // running recording and the stored camera recorder as they were.
    if (!VeltoEngine::Object::op_Implicit(camera))
    {
        LogCameraRecordingError(Messages::kNoCamera);
        return false;
    }
    if (!handler)
    {
        LogCameraRecordingError(Messages::kNoFinishedHandler);
        return false;
    }
    // A second camera would interleave its images into the running movie,
    // and its recorder would outlive the reference kept here.
    const bool alreadyRecording = RecorderCore::get_IsRecording();
    // Called even while a recording runs. Afterwards the core's state would be true for the old
    // recording as well as for a new one, which is why it was read beforehand.
    RecorderCore::StartRecording(configuration, handler, audioSource);
    if (alreadyRecording || !RecorderCore::get_IsRecording())
        return false;
    Ref<CameraRecorder> recorder = camera->get_gameObject()->AddComponent<CameraRecorder>();
    // Kept so that StopRecording can find the component and destroy it.
    CameraRecordingStatics().cameraRecorder = recorder;
    if (recorder)
        recorder->Configure(configuration);
    return true;
}

// Starts with the tap as the audio source; a tap whose start did not take is
// removed again (no recorder will ever dispose it).
bool StartWithTap(VeltoEngine::Camera* camera, RecordingConfiguration configuration, RecordingFinishedHandler* handler,
                  AudioRecorder* tap)
{
    if (StartCamera(camera, configuration, handler, tap))
        return true;
    // The tap is null when there is no mixer output; a failed start then has nothing to undo.
    if (tap)
    {
        // The field is cleared before the destroy, so get_AudioRecorder does not hand out the
        // destroyed component. The comparison leaves the field alone if it names another tap.
        if (CameraRecordingStatics().audioRecorder.Get() == tap)
            CameraRecordingStatics().audioRecorder = nullptr;
        VeltoEngine::Object::DestroyWithoutDelay(tap);
    }
    return false;
}
} // namespace

int32_t IAudioMixerOutput::OutputSampleRate()
{
    return VeltoEngine::AudioSettings::get_outputSampleRate();
}

int32_t IAudioMixerOutput::BufferLength()
{
    int32_t length = 0;
    int32_t count = 0;
    // The call reports the length of a buffer and the number of buffers; the number is not needed.
    // Both start at 0, the value that means no output to the callers.
    VeltoEngine::AudioSettings::GetDSPBufferSize(&length, &count);
    return length;
}

int32_t IAudioMixerOutput::SpeakerMode()
{
    return ChannelsOfSpeakerMode(VeltoEngine::AudioSettings::get_speakerMode());
}

void VideoRecorderStatics::Describe(managed::ClassBuilder<VideoRecorderStatics>& d)
{
    using namespace managed;
    // The static fields live in a class of their own, of which GetStatics returns the instance.
    // VideoRecorder's description lists the same members again as its static fields, so a field
    // added here belongs in both lists.
    d.Name(kRecordingNamespace, "VideoRecorder/Statics", kAppAssembly);
    d.Field("audioRecorder", &VideoRecorderStatics::audioRecorder, kFieldPrivate | kFieldStatic);
    d.Field("IsPaused", &VideoRecorderStatics::isPaused, kFieldPrivate | kFieldStatic);
    d.Field("cameraRecorder", &VideoRecorderStatics::cameraRecorder, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(VideoRecorderStatics)

void VideoRecorder::Describe(managed::ClassBuilder<VideoRecorder>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    using Camera = VeltoEngine::Camera*;
    using Component = VeltoEngine::Component*;
    // Sealed and abstract together are how managed metadata expresses a static class: it can be
    // neither derived from nor instantiated.
    d.Name(kRecordingNamespace, "VideoRecorder", kAppAssembly).Flags(kTypeSealed | kTypeAbstract);
    d.StaticField("audioRecorder", &VideoRecorderStatics::audioRecorder, kFieldPrivate);
    d.StaticField("IsPaused", &VideoRecorderStatics::isPaused, kFieldPrivate);
    d.StaticField("cameraRecorder", &VideoRecorderStatics::cameraRecorder, kFieldPrivate);
    d.Property<&VideoRecorder::get_IsRecording>("IsRecording", kStatic);
    d.Property<&VideoRecorder::get_IsPaused>("IsPaused", kStatic);
    d.Method<&VideoRecorder::StartRecording>("StartRecording", kStatic).Params({"camera", "configuration", "handler", "audioSource"});
    // Three methods share the managed name StartRecording and are told apart there by their
    // parameters, while their C++ names differ. A change to one of these signatures changes which
    // overload managed callers reach.
    d.Method<void(Camera, RecordingConfiguration, RecordingFinishedHandler*, Component), &VideoRecorder::StartRecordingWithListener>(
         "StartRecording", kStatic)
        .Params({"camera", "configuration", "handler", "audioListener"});
    d.Method<void(Camera, RecordingConfiguration, RecordingFinishedHandler*, Component, bool), &VideoRecorder::StartRecordingWithSource>(
         "StartRecording", kStatic)
        .Params({"camera", "configuration", "handler", "audioSource", "mute"});
    d.Method<&VideoRecorder::StopRecording>("StopRecording", kStatic);
    d.Method<&VideoRecorder::PauseRecording>("PauseRecording", kStatic);
    d.Method<&VideoRecorder::ResumeRecording>("ResumeRecording", kStatic);
}
MANAGED_CLASS_DEFINE(VideoRecorder)

bool VideoRecorder::get_IsRecording()
{
    return RecorderCore::get_IsRecording();
}

bool VideoRecorder::get_IsPaused()
{
    return IsPausedNow();
}

void VideoRecorder::StartRecording(VeltoEngine::Camera* camera, RecordingConfiguration configuration, RecordingFinishedHandler* handler,
                                   IRecordingAudioSource* audioSource)
{
    StartCamera(camera, configuration, handler, audioSource);
}

Ref<AudioRecorder> VideoRecorder::AddAudioTap(VeltoEngine::Component* audioComponent)
{
    IAudioMixerOutput& output = GetAudioMixerOutput();
    // The mixer is checked before the component is added, so a null result leaves the audio object
    // untouched. The callers carry on with the null tap and start the recording with video alone.
    if (output.OutputSampleRate() <= 0 || output.BufferLength() <= 0 || output.SpeakerMode() <= 0)
    {
        VeltoEngine::Debug::LogWarning(managed::String::Create(Messages::kNoMixerOutput).Get());
        return nullptr;
    }
    Ref<AudioRecorder> tap = audioComponent->get_gameObject()->AddComponent<AudioRecorder>();
    // Set before the core has started; StartWithTap clears it again if the start does not take.
    CameraRecordingStatics().audioRecorder = tap;
    return tap;
}

void VideoRecorder::StartRecordingWithListener(VeltoEngine::Camera* camera, RecordingConfiguration configuration,
                                               RecordingFinishedHandler* handler, VeltoEngine::Component* audioListener)
{
    // Checked first because AddAudioTap goes straight to the component's game object. Camera and
    // handler are checked later, in StartCamera, when the tap already exists; that is why a
    // refusal there has to remove it.
    if (VeltoEngine::Object::op_Equality(audioListener, nullptr))
    {
        LogCameraRecordingError(Messages::kNoAudioComponent);
        return;
    }
    Ref<AudioRecorder> tap = AddAudioTap(audioListener);
    StartWithTap(camera, configuration, handler, tap.Get());
}

void VideoRecorder::StartRecordingWithSource(VeltoEngine::Camera* camera, RecordingConfiguration configuration,
                                             RecordingFinishedHandler* handler, VeltoEngine::Component* audioSource, bool mute)
{
    if (VeltoEngine::Object::op_Equality(audioSource, nullptr))
    {
        LogCameraRecordingError(Messages::kNoAudioComponent);
        return;
    }
    Ref<AudioRecorder> tap = AddAudioTap(audioSource);
    // Muting waits until the start has taken, so a refused start leaves the source audible.
    // Without mixer output there is no tap, and the source stays audible although `mute` was asked
    // for.
    if (StartWithTap(camera, configuration, handler, tap.Get()) && tap)
        tap->mute = mute;
}

void VideoRecorder::StopRecording()
{
    VideoRecorderStatics& statics = CameraRecordingStatics();
    // The reference leaves the static field before the component is destroyed, so
    // get_CameraRecorder does not return a destroyed recorder. A second stop finds null here and
    // goes straight on to the core.
    if (Ref<CameraRecorder> recorder = std::move(statics.cameraRecorder))
    {
        statics.cameraRecorder = nullptr;
        VeltoEngine::Object::DestroyWithoutDelay(recorder.Get());
    }
    // Comes after the camera component is gone, so that component commits no more images to a
    // stopping core. The audio tap is not touched here: PlatformRecorderB disposes its audio
    // source in its own StopRecording.
    RecorderCore::StopRecording();
}

void VideoRecorder::PauseRecording()
{
    // Only the flag changes. The native recorder is not told and the components stay in place;
    // they look at the flag at each message and hold back images and samples while it is set.
    std::atomic_ref<bool>(CameraRecordingStatics().isPaused).store(true);
}

void VideoRecorder::ResumeRecording()
{
    // Nothing has to be corrected on resuming, because both components keep their last message
    // time current through the pause.
    std::atomic_ref<bool>(CameraRecordingStatics().isPaused).store(false);
}

Ref<CameraRecorder> VideoRecorder::get_CameraRecorder()
{
    return CameraRecordingStatics().cameraRecorder;
}

Ref<AudioRecorder> VideoRecorder::get_AudioRecorder()
{
    return CameraRecordingStatics().audioRecorder;
}

void CameraRecorder::Describe(managed::ClassBuilder<CameraRecorder>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "CameraRecorder", kAppAssembly).Flags(kTypeSealed);
    d.Field("recordingTime", &CameraRecorder::recordingTime, kFieldPrivate);
    d.Field("lastTime", &CameraRecorder::lastTime, kFieldPrivate);
    d.Field("frameInterval", &CameraRecorder::frameInterval, kFieldPrivate);
    d.Field("blitMaterial", &CameraRecorder::blitMaterial, kFieldPrivate);
    d.Field("frameScale", &CameraRecorder::frameScale, kFieldPrivate);
    d.Method<&CameraRecorder::Configure>("Configure").Params({"configuration"});
    // OnRenderImage and OnDestroy are messages the engine sends by name, so these strings have to
    // stay as they are even if the C++ methods are renamed.
    d.Method<&CameraRecorder::OnRenderImage>("OnRenderImage", kMethodPrivate).Params({"source", "destination"});
    d.Method<&CameraRecorder::OnDestroy>("OnDestroy", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(CameraRecorder)

void CameraRecorder::Configure(RecordingConfiguration configuration)
{
    // The constructors never leave a rate of 0 or less; a default-made
    // configuration still must not divide by zero.
    const int32_t framerate = configuration.framerate > 0 ? configuration.framerate : kDefaultFramerate;
    // Both sides are cast before dividing; in whole numbers 1920 / 1080 would be 1.
    const float frameAspect = static_cast<float>(configuration.width) / static_cast<float>(configuration.height);
    Ref<VeltoEngine::Camera> camera = GetComponent<VeltoEngine::Camera>();
    // Without a camera component the frame's own aspect stands in, and the scale comes out as 1 by
    // 1.
    const float cameraAspect = camera ? camera->get_aspect() : frameAspect;
    // One factor is 1 and the other at least 1, depending on which shape is wider. A 1920 x 1080
    // frame (1.778) with a 4:3 camera (1.333) gives 1.333 by 1; with a camera aspect of 2.0 it
    // gives 1 by 1.125.
    frameScale = frameAspect > cameraAspect ? VeltoEngine::Color(frameAspect / cameraAspect, 1.0f, 0.0f, 0.0f)
                                            : VeltoEngine::Color(1.0f, cameraAspect / frameAspect, 0.0f, 0.0f);
    if (Ref<VeltoEngine::Shader> shader = VeltoEngine::Shader::Find(managed::String::Create(kCameraCopyShader).Get()))
    {
        // Made at run time and owned by this component, which destroys it in OnDestroy.
        blitMaterial = managed::New<VeltoEngine::Material>();
        blitMaterial->Construct(shader.Get());
        blitMaterial->SetColor(managed::String::Create(kCameraCopyScaleProperty).Get(), frameScale);
    }
    else
    {
        LogCameraRecordingError(Messages::kNoCopyShader);
    }
    // The floor of 30 also covers a target rate that is zero or negative. The division that
    // follows drops the remainder: 60 / 30 takes every second frame, 60 / 25 also gives 2, and 30
    // / 60 gives 0, which is raised to 1.
    const int32_t appRate = static_cast<int32_t>(std::max(static_cast<float>(VeltoEngine::Application::get_targetFrameRate()), 30.0f));
    // A configuration faster than the app renders takes every rendered frame
    // rather than none.
    frameInterval = std::max(appRate / framerate, 1);
}

// Advances the clock for each unpaused image, including those that are not recorded, so the time
// of skipped images is contained in the timestamp of the next recorded one.
void CameraRecorder::OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination)
{
    const int64_t now = RecordingFrame::get_CurrentTimestamp();
    const bool paused = IsPausedNow();
    // The clock runs on through a pause, so the paused span is skipped.
    if (!paused)
        recordingTime += lastTime > 0 ? now - lastTime : 0;
    // Updated during a pause as well. For images at times 100, 200 and 300, with the pause set
    // only at 200, the clock gains 0 at the first (lastTime is still -1), nothing at 200, and 100
    // at 300.
    lastTime = now;
    // The choice goes by the engine's frame count, not by a counter kept here: with an interval of
    // 2 the images of even frame counts are taken. The test for a positive interval guards the
    // remainder against division by zero.
    if (VideoRecorder::get_IsRecording() && !paused && frameInterval > 0 && VeltoEngine::Time::get_frameCount() % frameInterval == 0)
    {
        // A null frame means this image is left out of the movie; it still reaches the destination
        // below.
        if (Ref<RecordingFrame> frame = RecorderCore::AcquireFrame())
        {
            // Replaces the timestamp the frame was created with by the clock that leaves pauses
            // out.
            frame->timestamp = recordingTime;
            if (blitMaterial)
                VeltoEngine::Graphics::Blit(source, frame->texture.Get(), blitMaterial.Get(), -1);
            else
                VeltoEngine::Graphics::Blit(source, frame->texture.Get());
            // The copy has to be issued before this call, which hands the texture to the encoder.
            // From here on the recorder side returns the texture to its pool.
            RecorderCore::CommitFrame(frame.Get());
        }
    }
    // Done whether or not the image was recorded. A component that receives this message has to
    // fill the destination itself, or the camera's picture would not be passed on.
    VeltoEngine::Graphics::Blit(source, destination);
}

void CameraRecorder::OnDestroy()
{
    // The material was created by Configure and is not a shared asset, so it would outlive the
    // component if it were not destroyed here. It is null when the copy shader was not found.
    if (Ref<VeltoEngine::Material> material = std::move(blitMaterial))
    {
        blitMaterial = nullptr;
        VeltoEngine::Object::DestroyWithoutDelay(material.Get());
    }
}

void AudioRecorder::Describe(managed::ClassBuilder<AudioRecorder>& d)
{
    using namespace managed;
    // IDisposable matters here: PlatformRecorderB looks for that interface on its audio source
    // when a recording stops, and that call is what takes the tap off the audio object.
    d.Name(kRecordingNamespace, "AudioRecorder", kAppAssembly).Flags(kTypeSealed).Implements<IRecordingAudioSource>().Implements<IDisposable>();
    d.Field("mute", &AudioRecorder::mute, kFieldPublic);
    d.Field("recordingTime", &AudioRecorder::recordingTime, kFieldPrivate);
    d.Field("lastTime", &AudioRecorder::lastTime, kFieldPrivate);
    d.Property<&AudioRecorder::get_SampleRate>("SampleRate");
    d.Property<&AudioRecorder::get_SampleCount>("SampleCount");
    d.Property<&AudioRecorder::get_ChannelCount>("ChannelCount");
    d.Method<&AudioRecorder::OnAudioFilterRead>("OnAudioFilterRead", kMethodPrivate).Params({"data", "channels"});
    d.Method<&AudioRecorder::Dispose>("Dispose", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(AudioRecorder)

int32_t AudioRecorder::get_SampleRate()
{
    // The three format getters ask the mixer at each call and keep nothing. PlatformRecorderB
    // reads them once at the start and goes by those values for the whole recording.
    return GetAudioMixerOutput().OutputSampleRate();
}

int32_t AudioRecorder::get_SampleCount()
{
    return GetAudioMixerOutput().BufferLength();
}

int32_t AudioRecorder::get_ChannelCount()
{
    return GetAudioMixerOutput().SpeakerMode();
}

// Runs on the audio thread, with a clock of its own beside the camera's. The channel count passed
// in is not used; PlatformRecorderB checks the array's length against the format read at the
// start.
void AudioRecorder::OnAudioFilterRead(managed::Array<float>* data, int32_t)
{
    const int64_t now = RecordingFrame::get_CurrentTimestamp();
    if (IsPausedNow())
    {
        // Moves the reference point along without advancing the clock, so the first buffer after
        // the pause adds just the gap since the latest paused one.
        lastTime = now;
    }
    else
    {
        recordingTime += lastTime > 0 ? now - lastTime : 0;
        lastTime = now;
        // Has to come before the muting below, which overwrites this same array with zeros; the
        // other way round the movie would get silence.
        RecorderCore::CommitSamples(data, recordingTime);
    }
    // Outside the pause branch on purpose of effect: a muted source stays silent during a pause
    // too.
    if (mute && data)
        std::fill(data->Data(), data->Data() + data->GetLength(), 0.0f);
}

// Reached through IDisposable when PlatformRecorderB stops recording. It removes the component
// itself, so the tap must not be used afterwards.
void AudioRecorder::Dispose()
{
    // The recorder's tap field must not outlive the tap: a later recording
    // without audio would still report the destroyed one.
    if (CameraRecordingStatics().audioRecorder.Get() == this)
        CameraRecordingStatics().audioRecorder = nullptr;
    VeltoEngine::Object::DestroyWithoutDelay(this);
}

void RegisterCameraRecordingClasses(managed::Image& image)
{
    image.Register<VideoRecorder>();
    image.Register<CameraRecorder>();
    image.Register<AudioRecorder>();
}
} // namespace Recording
