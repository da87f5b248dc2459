#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/UI/Events/EventInterfaces.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/LayoutFitters.h"
#include "ScriptingApi/UI/RawImage.h"

namespace managed
{
class Image;
}

// The recorder library's four example behaviours: a press-and-hold record
// button with a countdown ring, a webcam preview, a webcam recorder built on
// it, and a screen recorder that can add the microphone. The webcam is reached
// through the movie kit's MovieKit::WebcamDevices (LiveSources.h), the
// microphone through MicrophoneServices below. Main thread only.
namespace Recording
{
// What the screen recorder needs of the microphone and of the audio source
// that plays it (the managed Microphone and AudioSource). The default has no
// microphone (nothing records: no clip, position 0) and plays through the
// managed AudioSource when the component is one (anything else has no clip
// and plays nothing).
class MicrophoneServices
{
public:
    virtual ~MicrophoneServices() = default;
    // Records the device (null: the default microphone) into a new clip
    // through the managed microphone; null when nothing records (the audio
    // module knows no such device).
    virtual managed::Ref<managed::Object> Start(managed::String* deviceName, bool loop, int32_t lengthSeconds, int32_t frequency);
    // The recording position in samples; 0 before the first sample.
    virtual int32_t GetPosition(managed::String* deviceName);
    virtual managed::Ref<managed::Object> GetClip(VeltoEngine::Component* source);
    virtual void SetClip(VeltoEngine::Component* source, managed::Object* clip);
    virtual void SetTimeSamples(VeltoEngine::Component* source, int32_t samples);
    virtual void SetLoop(VeltoEngine::Component* source, bool loop);
    virtual void Play(VeltoEngine::Component* source);
    virtual void Stop(VeltoEngine::Component* source);
};
VELTO_SEAM(MicrophoneServices, GetMicrophoneServices, "(tests)")

// On a UI element: a hold of more than kTapSeconds starts a recording
// (onPressed), which ends at the release or after kHoldSeconds (onReleased);
// meanwhile countdownImage fills and buttonImage empties.
class RecordButton final : public VeltoEngine::MonoBehaviour,
                           public VeltoEngine::UIEvents::IPointerDownHandler,
                           public VeltoEngine::UIEvents::IPointerUpHandler
{
    MANAGED_CLASS(RecordButton, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kTapSeconds = 0.2f;
    static constexpr float kHoldSeconds = 10.0f;

    RecordButton() = default;

    void Start();
    // Fill 1 on the button, 0 on the ring (each when present).
    void Reset();
    // Starts the countdown; while one runs, a second press starts none (the
    // running one goes on with the new hold).
    void OnPointerDown(VeltoEngine::UIEvents::PointerEventData* eventData) override;
    void OnPointerUp(VeltoEngine::UIEvents::PointerEventData* eventData) override;
    // The countdown's coroutine ends with the behaviour: the next press
    // starts a new one.
    void OnDisable();
    managed::Ref<managed::IEnumerator> Countdown();

    managed::Ref<VeltoEngine::UI::Image> buttonImage;
    managed::Ref<VeltoEngine::UI::Image> countdownImage;
    managed::Ref<VeltoEngine::Events::VeltoEvent<>> onPressed;
    managed::Ref<VeltoEngine::Events::VeltoEvent<>> onReleased;
    bool pressed = false;
    bool countingDown = false;
};

// Beside a raw image and an aspect-ratio fitter: shows the camera (the first
// front-facing one when asked), turned and mirrored by the preview shader and
// kept in the camera's proportions.
class WebcamPreview final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WebcamPreview, VeltoEngine::MonoBehaviour)

public:
    // The size asked of the camera, and the size a camera reports before its
    // first image.
    static constexpr int32_t kRequestedWidth = 1280;
    static constexpr int32_t kRequestedHeight = 720;
    static constexpr int32_t kSizeBeforeFirstImage = 16;

    WebcamPreview() = default;

    managed::Ref<managed::IEnumerator> Start();

    bool useFrontCamera = false;
    // The camera's texture (the engine's webcam texture); null until it runs.
    managed::Ref<VeltoEngine::Texture> webcamTexture;
    managed::Ref<VeltoEngine::UI::RawImage> rawImage;
    managed::Ref<VeltoEngine::UI::AspectRatioFitter> aspectFitter;
};

// Records the preview's camera through the raw image's material, one frame
// per new camera image; the blend property follows targetBlend.
class WebcamRecorder final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WebcamRecorder, VeltoEngine::MonoBehaviour)

public:
    static constexpr int32_t kFramerate = 30;

    WebcamRecorder() = default;

    void Update();
    void StartRecording();
    void StopRecording();
    void OnRecordingFinished(managed::String* path);

    managed::Ref<VeltoEngine::UI::RawImage> rawImage;
    managed::Ref<WebcamPreview> preview;
    float targetBlend = 0.0f;
};

// Records the main camera at two thirds of the screen, with the microphone
// when recordMicrophone is set.
class ScreenRecorderExample final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ScreenRecorderExample, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kScreenFraction = 0.6666667f;
    static constexpr int32_t kFramerate = 30;
    static constexpr int32_t kMicrophoneSeconds = 60;
    static constexpr int32_t kMicrophoneFrequency = 48000;
    // The real time the start waits for the microphone's first sample.
    static constexpr float kMicrophoneWaitSeconds = 2.0f;

    ScreenRecorderExample() = default;

    // Without the microphone the recording starts at once; with it, once the
    // microphone gave its first sample (polled once per frame), or without
    // audio after kMicrophoneWaitSeconds.
    void StartRecording();
    // Also drops a start still waiting for the microphone.
    void StopRecording();
    void OnRecordingFinished(managed::String* path);
    // A start waiting for the microphone ends with the behaviour's
    // coroutines: the next start begins again.
    void OnDisable();
    managed::Ref<managed::IEnumerator> StartWithMicrophone();

    bool recordMicrophone = false;
    managed::Ref<VeltoEngine::Component> microphoneSource;
    managed::Ref<managed::IEnumerator> pendingStart;
};

void RegisterRecordingExampleClasses(managed::Image& image);
} // namespace Recording
