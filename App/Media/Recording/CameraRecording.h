#pragma once

#include <cstdint>

#include "App/Media/Recording/RecorderCore.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Texture.h"

// Recording what a camera renders: VideoRecorder starts the recorder core and
// puts a CameraRecorder on the camera, which copies every eligible rendered
// image into a recording frame, and optionally an AudioRecorder beside an
// audio listener or source, which hands the mixed audio on. Time spent paused
// does not appear in the movie.
namespace Recording
{
// What the audio recorder needs of the engine's mixer: its output format,
// read through the managed audio settings. 0 for all three (no audio
// system) means there is no mixed output to record. Tests put doubles in.
class IAudioMixerOutput
{
public:
    virtual ~IAudioMixerOutput() = default;
    virtual int32_t OutputSampleRate();
    // Samples per channel in one mixed buffer.
    virtual int32_t BufferLength();
    // The output speaker mode's channel count.
    virtual int32_t SpeakerMode();
};
// Read on the audio thread too.
VELTO_SEAM_SHARED(IAudioMixerOutput, GetAudioMixerOutput, "(tests)")

class CameraRecorder;
class AudioRecorder;

// The entry of camera recording; main thread.
class VideoRecorder final : public managed::Object
{
    MANAGED_CLASS(VideoRecorder, managed::Object)

public:
    static bool get_IsRecording();
    static bool get_IsPaused();

    // Refused with a logged error for a missing camera or handler, and while
    // a recording runs (the running one keeps going, and gets no second
    // camera). The camera's recorder is added only once the core records.
    static void StartRecording(VeltoEngine::Camera* camera, RecordingConfiguration configuration, RecordingFinishedHandler* handler,
                               IRecordingAudioSource* audioSource);
    // The mixed output heard by the listener goes into the movie; without
    // mixer output the movie has video alone (a warning says so).
    static void StartRecordingWithListener(VeltoEngine::Camera* camera, RecordingConfiguration configuration,
                                           RecordingFinishedHandler* handler, VeltoEngine::Component* audioListener);
    // The same for an audio source component; `mute` silences the source
    // after its samples have been recorded.
    static void StartRecordingWithSource(VeltoEngine::Camera* camera, RecordingConfiguration configuration, RecordingFinishedHandler* handler,
                                         VeltoEngine::Component* audioSource, bool mute);
    static void StopRecording();
    static void PauseRecording();
    static void ResumeRecording();

    static managed::Ref<CameraRecorder> get_CameraRecorder();
    static managed::Ref<AudioRecorder> get_AudioRecorder();

private:
    static managed::Ref<AudioRecorder> AddAudioTap(VeltoEngine::Component* audioComponent);
};

class VideoRecorderStatics final : public managed::Object
{
    MANAGED_CLASS(VideoRecorderStatics, managed::Object)

public:
    managed::Ref<AudioRecorder> audioRecorder;
    // Read on the audio thread without a lock (atomically).
    bool isPaused = false;
    managed::Ref<CameraRecorder> cameraRecorder;
};

// On the recorded camera's game object.
class CameraRecorder final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CameraRecorder, VeltoEngine::MonoBehaviour)

public:
    CameraRecorder() = default;

    void Configure(RecordingConfiguration configuration);
    // The engine's image message after the camera rendered.
    void OnRenderImage(VeltoEngine::RenderTexture* source, VeltoEngine::RenderTexture* destination);
    void OnDestroy();

    int64_t recordingTime = 0;
    int64_t lastTime = -1;
    int32_t frameInterval = 1;
    // Null when the app's data lacks the copy shader: frames are then copied
    // unscaled.
    managed::Ref<VeltoEngine::Material> blitMaterial;
    // The scale the material was given (also without the material).
    VeltoEngine::Color frameScale{1.0f, 1.0f, 0.0f, 0.0f};
};

// Beside an audio listener or source; its audio message runs on the engine's
// audio thread.
class AudioRecorder final : public VeltoEngine::MonoBehaviour, public IRecordingAudioSource, public managed::IDisposable
{
    MANAGED_CLASS(AudioRecorder, VeltoEngine::MonoBehaviour)

public:
    AudioRecorder() = default;

    int32_t get_SampleRate() override;
    int32_t get_SampleCount() override;
    int32_t get_ChannelCount() override;
    // The engine's audio filter message: interleaved samples, changed in place.
    void OnAudioFilterRead(managed::Array<float>* data, int32_t channels);
    void Dispose() override;

    bool mute = false;
    int64_t recordingTime = 0;
    int64_t lastTime = -1;
};

void RegisterCameraRecordingClasses(managed::Image& image);
} // namespace Recording
