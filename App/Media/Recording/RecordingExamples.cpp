/*
 * Provides example components around the recorder: a hold-to-record button, a webcam preview,
 * recorders for the webcam image and for the screen, and the microphone calls the screen recorder
 * uses. The preview opens a camera and publishes its texture; the webcam recorder watches that
 * texture in Update and copies new images into frames it acquires from and commits to
 * RecorderCore. The screen recorder passes the main camera to VideoRecorder, waiting first for the
 * microphone's first sample when sound is wanted. Both recorders finish in ShowRecording. The
 * button, the preview and the microphone start run as coroutines, so fields such as countingDown
 * and pendingStart carry their state across frames and must be cleared when a coroutine may have
 * been cut off.
 */
#include "App/Media/Recording/RecordingExamples.h"

#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Recording/CameraRecording.h"
#include "App/Media/Recording/RecorderCore.h"
#include "App/Media/Recording/RecordingNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Audio/WebCamClasses.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Graphics.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/SystemInfo.h"

namespace Recording
{
namespace
{
using managed::Ref;
using managed::String;

// Camera and microphone together.
constexpr auto kCameraAndMicrophone = static_cast<VeltoEngine::UserAuthorization>(3);
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

Ref<String> Text(const char* utf8)
{
    return String::Create(utf8);
}

// Compares exact angles: 0 and 180 keep width and height as they are, 90 and 270 exchange them.
// Values outside that range, such as -90 or 450, do not count as a quarter turn.
bool IsQuarterTurn(int32_t degrees)
{
    return degrees == 90 || degrees == 270;
}

// The images are optional, so a button without one of them still works.
void SetFill(VeltoEngine::UI::Image* image, float amount)
{
    if (image != nullptr)
        image->set_fillAmount(amount);
}

// Both examples' finished handler: the path is logged and played full screen.
void ShowRecording(String* path)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(Text(Messages::kExampleRecordingSaved).Get(), path).Get());
    // The prefix is joined directly to the path with no separator added, so it has to bring
    // whatever must stand between them.
    VeltoEngine::Handheld::PlayFullScreenMovie(managed::Strings::Concat(Text(kFullScreenMoviePrefix).Get(), path).Get(),
                                               VeltoEngine::Color(0.0f, 0.0f, 0.0f, 1.0f), static_cast<VeltoEngine::FullScreenMovieControlMode>(0),
                                               static_cast<VeltoEngine::FullScreenMovieScalingMode>(1));
}
} // namespace

Ref<managed::Object> MicrophoneServices::Start(String* deviceName, bool loop, int32_t lengthSeconds, int32_t frequency)
{
    // A device the audio module does not know (none at all, or no audio
    // system) records nothing: no clip.
    try
    {
        return Ref<managed::Object>(VeltoEngine::Microphone::Start(deviceName, loop, lengthSeconds, frequency));
    }
    catch (const managed::ManagedException& e)
    {
        // Matches ArgumentException and types derived from it; every other managed exception goes
        // on to the caller unchanged.
        if (dynamic_cast<managed::ArgumentException*>(e.GetException().Get()) == nullptr)
            throw;
        return {};
    }
}

int32_t MicrophoneServices::GetPosition(String* deviceName)
{
    return VeltoEngine::Microphone::GetPosition(deviceName);
}

namespace
{
// The microphone's source when it is an audio source; null otherwise.
Ref<VeltoEngine::AudioSource> AsAudioSource(VeltoEngine::Component* source)
{
    return managed::As<VeltoEngine::AudioSource>(source);
}
} // namespace

Ref<managed::Object> MicrophoneServices::GetClip(VeltoEngine::Component* source)
{
    const Ref<VeltoEngine::AudioSource> audio = AsAudioSource(source);
    // Empty both for a source without a clip and for a component that is no audio source, so
    // callers cannot tell the two apart.
    return audio ? Ref<managed::Object>(audio->get_clip()) : Ref<managed::Object>();
}

void MicrophoneServices::SetClip(VeltoEngine::Component* source, managed::Object* clip)
{
    const Ref<VeltoEngine::AudioSource> audio = AsAudioSource(source);
    if (!audio)
        return;
    // Only a clip or nothing: another object leaves the source as it is.
    const Ref<VeltoEngine::AudioClip> audioClip = managed::As<VeltoEngine::AudioClip>(clip);
    // A null clip clears the source. For an object of another type the cast gives null while clip
    // itself is not null, and nothing is set.
    if (clip == nullptr || audioClip)
        audio->set_clip(audioClip.Get());
}

void MicrophoneServices::SetTimeSamples(VeltoEngine::Component* source, int32_t samples)
{
    if (const Ref<VeltoEngine::AudioSource> audio = AsAudioSource(source))
        audio->set_timeSamples(samples);
}

void MicrophoneServices::SetLoop(VeltoEngine::Component* source, bool loop)
{
    if (const Ref<VeltoEngine::AudioSource> audio = AsAudioSource(source))
        audio->set_loop(loop);
}

void MicrophoneServices::Play(VeltoEngine::Component* source)
{
    if (const Ref<VeltoEngine::AudioSource> audio = AsAudioSource(source))
        audio->PlayImmediately();
}

void MicrophoneServices::Stop(VeltoEngine::Component* source)
{
    if (const Ref<VeltoEngine::AudioSource> audio = AsAudioSource(source))
        audio->Stop();
}

void RecordButton::Describe(managed::ClassBuilder<RecordButton>& d)
{
    using namespace managed;
    constexpr uint32_t kHandler = kMethodPublic | kMethodVirtual;
    d.Name(kRecordingNamespace, "RecordButton", kAppAssembly)
        .Flags(kTypeSealed)
        .Implements<VeltoEngine::UIEvents::IPointerDownHandler>()
        .Implements<VeltoEngine::UIEvents::IPointerUpHandler>();
    d.Field("buttonImage", &RecordButton::buttonImage, kFieldPublic);
    d.Field("countdownImage", &RecordButton::countdownImage, kFieldPublic);
    d.Field("onPressed", &RecordButton::onPressed, kFieldPublic);
    d.Field("onReleased", &RecordButton::onReleased, kFieldPublic);
    d.Field("pressed", &RecordButton::pressed, kFieldPrivate);
    d.Field("countingDown", &RecordButton::countingDown, kFieldPrivate);
    d.Method<&RecordButton::Start>("Start", kMethodPrivate);
    d.Method<&RecordButton::Reset>("Reset", kMethodPrivate);
    d.Method<&RecordButton::OnPointerDown>("OnPointerDown", kHandler).Params({"eventData"});
    d.Method<&RecordButton::OnPointerUp>("OnPointerUp", kHandler).Params({"eventData"});
    d.Method<&RecordButton::OnDisable>("OnDisable", kMethodPrivate);
    d.Method<&RecordButton::Countdown>("Countdown", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(RecordButton)

void RecordButton::Start()
{
    Reset();
}

// Restores the idle look, a full button and an empty countdown ring. Countdown uses it again at
// the end of every hold it completes.
void RecordButton::Reset()
{
    SetFill(buttonImage.Get(), 1.0f);
    SetFill(countdownImage.Get(), 0.0f);
}

void RecordButton::OnPointerDown(VeltoEngine::UIEvents::PointerEventData*)
{
    // A second countdown would raise a second pair of events for one hold.
    if (countingDown)
    {
        // Takes back a release the running countdown has not noticed yet: letting go and pressing
        // again within the tap time counts as one hold.
        pressed = true;
        return;
    }
    StartCoroutine(Countdown().Get());
}

void RecordButton::OnPointerUp(VeltoEngine::UIEvents::PointerEventData*)
{
    // Only lowers the flag. Countdown sees it when it next resumes and raises onReleased from
    // there, so the event can come a little after the finger lifts.
    pressed = false;
}

void RecordButton::OnDisable()
{
    // A countdown cut off midway never reaches its own clearing of countingDown, and OnPointerDown
    // would then take its early return for good. If the coroutine does go on, the lowered pressed
    // flag ends it.
    countingDown = false;
    pressed = false;
}

Ref<managed::IEnumerator> RecordButton::Countdown()
{
    // Set before the first wait, so that a second press during the wait finds the countdown
    // running.
    countingDown = true;
    pressed = true;
    co_yield managed::New<VeltoEngine::WaitForSeconds>(kTapSeconds);
    // Looks at the flag only once the tap time is over; a tap therefore raises neither event and
    // leaves the images unchanged.
    if (!pressed)
    {
        // A tap, not a hold.
        countingDown = false;
        co_return;
    }
    if (onPressed)
        onPressed->Invoke();
    // Taken after the tap time, so the longest hold lasts kTapSeconds plus kHoldSeconds from the
    // press.
    const float start = VeltoEngine::Time::get_time();
    while (pressed)
    {
        // If kHoldSeconds were 10, then 2.5 seconds in the ratio would be 0.25, filling the ring
        // to a quarter and leaving the button at 0.75.
        const float ratio = (VeltoEngine::Time::get_time() - start) / kHoldSeconds;
        // The time limit ends the hold even with the finger still down, and onReleased follows as
        // it does for a real release.
        if (ratio >= 1.0f)
            break;
        SetFill(countdownImage.Get(), ratio);
        SetFill(buttonImage.Get(), 1.0f - ratio);
        // An empty object waits for the next frame.
        co_yield Ref<managed::Object>();
    }
    // Cleared before onReleased is invoked, so the button already accepts a new press while the
    // handler runs, and still does if the handler raises.
    countingDown = false;
    Reset();
    if (onReleased)
        onReleased->Invoke();
}

void WebcamPreview::Describe(managed::ClassBuilder<WebcamPreview>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "WebcamPreview", kAppAssembly).Flags(kTypeSealed);
    d.Field("useFrontCamera", &WebcamPreview::useFrontCamera, kFieldPublic);
    d.Field("webcamTexture", &WebcamPreview::webcamTexture, kFieldPublic);
    d.Field("rawImage", &WebcamPreview::rawImage, kFieldPrivate);
    d.Field("aspectFitter", &WebcamPreview::aspectFitter, kFieldPrivate);
    d.Method<&WebcamPreview::Start>("Start", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(WebcamPreview)

Ref<managed::IEnumerator> WebcamPreview::Start()
{
    // Both components are optional; each is tested before its use below.
    rawImage = GetComponent<VeltoEngine::UI::RawImage>();
    aspectFitter = GetComponent<VeltoEngine::UI::AspectRatioFitter>();
    co_yield VeltoEngine::Application::RequestUserAuthorization(kCameraAndMicrophone);
    // The wait above only says that the request has ended, not how, so the outcome is asked for
    // separately.
    if (!VeltoEngine::Application::HasUserAuthorization(kCameraAndMicrophone))
    {
        VeltoEngine::Debug::LogWarning(Text(Messages::kPreviewNoPermission).Get());
        co_return;
    }
    MovieKit::WebcamDevices& webcams = MovieKit::GetWebcamDevices();
    const std::vector<MovieKit::WebcamDevices::Device> devices = webcams.Devices();
    if (devices.empty())
    {
        VeltoEngine::Debug::LogWarning(Text(Messages::kPreviewNoCamera).Get());
        co_return;
    }
    // Stays null when no front camera is wanted and also when none is found. Create then gets no
    // name, so a missing front camera alone does not end the preview.
    Ref<String> deviceName;
    if (useFrontCamera)
        for (const MovieKit::WebcamDevices::Device& device : devices)
            if (device.isFrontFacing)
            {
                deviceName = device.name;
                break;
            }
    Ref<managed::Object> camera = webcams.Create(deviceName.Get(), kRequestedWidth, kRequestedHeight, 0);
    // From here on WebcamRecorder sees the texture, even though no image has arrived yet. An
    // object that is no texture is treated like a missing camera.
    webcamTexture = managed::As<VeltoEngine::Texture>(camera.Get());
    if (!webcamTexture)
    {
        VeltoEngine::Debug::LogWarning(Text(Messages::kPreviewNoCamera).Get());
        co_return;
    }
    webcams.Play(camera.Get());
    // The size holds a placeholder until the first image. Rotation, mirroring and aspect are read
    // only after both dimensions have changed, as values taken earlier could be wrong.
    while (webcams.Width(camera.Get()) == kSizeBeforeFirstImage || webcams.Height(camera.Get()) == kSizeBeforeFirstImage)
        co_yield Ref<managed::Object>();

    const int32_t rotation = webcams.VideoRotationAngle(camera.Get());
    if (rawImage)
    {
        rawImage->set_texture(webcamTexture.Get());
        // Without the shader the image keeps its former material and still shows the camera, but
        // uncorrected for rotation and mirroring.
        if (Ref<VeltoEngine::Shader> shader = VeltoEngine::Shader::Find(Text(kWebcamPreviewShader).Get()))
        {
            Ref<VeltoEngine::Material> material = managed::New<VeltoEngine::Material>();
            material->Construct(shader.Get());
            // The shader property takes radians: 90 degrees become about 1.5708.
            material->SetFloat(Text(kWebcamRotationProperty).Get(), static_cast<float>(rotation) * kDegreesToRadians);
            material->SetFloat(Text(kWebcamMirrorProperty).Get(), webcams.VideoVerticallyMirrored(camera.Get()) ? -1.0f : 1.0f);
            // A material made for this image alone. WebcamRecorder later finds it through the
            // image and animates its blend property if it has one.
            rawImage->set_material(material.Get());
        }
        else
        {
            VeltoEngine::Debug::LogError(Text(Messages::kPreviewNoShader).Get());
        }
    }
    if (aspectFitter)
    {
        const float width = static_cast<float>(webcams.Width(camera.Get()));
        const float height = static_cast<float>(webcams.Height(camera.Get()));
        aspectFitter->set_aspectMode(static_cast<VeltoEngine::UI::AspectRatioFitter::AspectMode>(2));
        // A 1280 by 720 image turned by 90 degrees gives 720 / 1280 = 0.5625; unturned it gives
        // about 1.78.
        aspectFitter->set_aspectRatio(IsQuarterTurn(rotation) ? height / width : width / height);
    }
}

void WebcamRecorder::Describe(managed::ClassBuilder<WebcamRecorder>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "WebcamRecorder", kAppAssembly).Flags(kTypeSealed);
    d.Field("rawImage", &WebcamRecorder::rawImage, kFieldPublic);
    d.Field("preview", &WebcamRecorder::preview, kFieldPublic);
    d.Field("targetBlend", &WebcamRecorder::targetBlend, kFieldPrivate);
    d.Method<&WebcamRecorder::Update>("Update", kMethodPrivate);
    d.Method<&WebcamRecorder::StartRecording>("StartRecording");
    d.Method<&WebcamRecorder::StopRecording>("StopRecording");
    d.Method<&WebcamRecorder::OnRecordingFinished>("OnRecordingFinished", kMethodPrivate).Params({"path"});
}
MANAGED_CLASS_DEFINE(WebcamRecorder)

void WebcamRecorder::Update()
{
    // Nothing to do until the preview has opened its camera.
    if (!preview || !preview->webcamTexture)
        return;
    VeltoEngine::Texture* webcam = preview->webcamTexture.Get();
    Ref<VeltoEngine::Material> material;
    if (rawImage && rawImage->get_texture().Get() == webcam)
    {
        // Only the preview's own material has the blend; the UI's shared
        // default material is neither changed nor used for the copy.
        const Ref<String> blend = Text(kWebcamBlendProperty);
        Ref<VeltoEngine::Material> shown = rawImage->get_material();
        if (shown && shown->HasProperty(blend.Get()))
        {
            material = shown;
            // Moves a share of the remaining distance each frame, so the blend slows as it nears
            // the target. With frames of 0.02 seconds the share is 0.06: from 0 towards 1 the
            // values are 0.06, then 0.1164. This runs outside recordings too, which lets the
            // effect fade out after a stop.
            material->SetFloat(blend.Get(), VeltoEngine::Mathf::Lerp(material->GetFloat(blend.Get()), targetBlend,
                                                                     3.0f * VeltoEngine::Time::get_deltaTime()));
        }
    }
    // Waiting for a new camera image avoids committing the same picture twice when Update runs
    // more often than the camera delivers.
    if (!RecorderCore::get_IsRecording() || !MovieKit::GetWebcamDevices().DidUpdateThisFrame(webcam))
        return;
    Ref<RecordingFrame> frame = RecorderCore::AcquireFrame();
    if (!frame)
        return;
    // Copying through the preview's material puts its rotation, mirroring and current blend into
    // the video; without it the raw camera image is recorded.
    if (material)
        VeltoEngine::Graphics::Blit(webcam, frame->texture.Get(), material.Get());
    else
        VeltoEngine::Graphics::Blit(webcam, frame->texture.Get());
    // Hands over the texture, so the copy must be finished before this call.
    RecorderCore::CommitFrame(frame.Get());
}

void WebcamRecorder::StartRecording()
{
    // Only sets the goal; Update moves the blend towards it.
    targetBlend = 1.0f;
    int32_t width = 0;
    int32_t height = 0;
    if (preview && preview->webcamTexture)
    {
        MovieKit::WebcamDevices& webcams = MovieKit::GetWebcamDevices();
        managed::Object* webcam = preview->webcamTexture.Get();
        width = webcams.Width(webcam);
        height = webcams.Height(webcam);
        // The recorded size must match the turned picture: a 1280 by 720 camera at 90 degrees is
        // recorded as 720 by 1280.
        if (IsQuarterTurn(webcams.VideoRotationAngle(webcam)))
            std::swap(width, height);
    }
    // No audio source, so the video is silent. Bit rate and key frame interval come from the
    // screen configuration.
    RecorderCore::StartRecording(RecordingConfiguration::Make(width, height, kFramerate),
                                 RecordingFinishedHandler::Create(this, &WebcamRecorder::OnRecordingFinished).Get(), nullptr);
}

void WebcamRecorder::StopRecording()
{
    targetBlend = 0.0f;
    RecorderCore::StopRecording();
}

void WebcamRecorder::OnRecordingFinished(String* path)
{
    ShowRecording(path);
}

void ScreenRecorderExample::Describe(managed::ClassBuilder<ScreenRecorderExample>& d)
{
    using namespace managed;
    d.Name(kRecordingNamespace, "ScreenRecorderExample", kAppAssembly).Flags(kTypeSealed);
    d.Field("recordMicrophone", &ScreenRecorderExample::recordMicrophone, kFieldPublic);
    d.Field("microphoneSource", &ScreenRecorderExample::microphoneSource, kFieldPublic);
    d.Field("pendingStart", &ScreenRecorderExample::pendingStart, kFieldPrivate);
    d.Method<&ScreenRecorderExample::StartRecording>("StartRecording");
    d.Method<&ScreenRecorderExample::StopRecording>("StopRecording");
    d.Method<&ScreenRecorderExample::OnRecordingFinished>("OnRecordingFinished", kMethodPrivate).Params({"path"});
    d.Method<&ScreenRecorderExample::OnDisable>("OnDisable", kMethodPrivate);
    d.Method<&ScreenRecorderExample::StartWithMicrophone>("StartWithMicrophone", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ScreenRecorderExample)

namespace
{
RecordingConfiguration TwoThirdsOfTheScreen()
{
    // The cast cuts off the fraction: at two thirds, 1000 pixels become 666 and 1001 become 667,
    // so odd sizes can occur.
    const auto part = [](int32_t size) { return static_cast<int32_t>(static_cast<float>(size) * ScreenRecorderExample::kScreenFraction); };
    return RecordingConfiguration::Make(part(VeltoEngine::Screen::get_width()), part(VeltoEngine::Screen::get_height()),
                                        ScreenRecorderExample::kFramerate);
}
} // namespace

void ScreenRecorderExample::StartRecording()
{
    // A start still waiting for the microphone makes further calls do nothing, without a log
    // entry.
    if (pendingStart)
        return;
    if (recordMicrophone)
    {
        // Stored before the coroutine is started: with a clip already on the source it reaches its
        // end without waiting and clears the field, and a later assignment would leave it set for
        // good.
        pendingStart = StartWithMicrophone();
        StartCoroutine(pendingStart.Get());
        return;
    }
    VideoRecorder::StartRecording(VeltoEngine::Camera::get_main().Get(), TwoThirdsOfTheScreen(),
                                  RecordingFinishedHandler::Create(this, &ScreenRecorderExample::OnRecordingFinished).Get(), nullptr);
}

Ref<managed::IEnumerator> ScreenRecorderExample::StartWithMicrophone()
{
    MicrophoneServices& microphone = GetMicrophoneServices();
    VeltoEngine::Component* source = microphoneSource.Get();
    // The size is fixed before the wait, so a screen turned meanwhile does not change the
    // recording.
    const RecordingConfiguration configuration = TwoThirdsOfTheScreen();
    const Ref<RecordingFinishedHandler> handler = RecordingFinishedHandler::Create(this, &ScreenRecorderExample::OnRecordingFinished);
    // A source that already has a clip skips both the microphone start and the wait for its first
    // sample.
    if (source != nullptr && !microphone.GetClip(source))
    {
        // If no clip comes back, the source's clip is set to null and the position is expected to
        // stay at 0, which leads to the deadline below.
        microphone.SetClip(source, microphone.Start(nullptr, true, kMicrophoneSeconds, kMicrophoneFrequency).Get());
        // Never an endless wait: without a device or permission no sample
        // comes, and the recording starts without audio.
        const float deadline = VeltoEngine::Time::get_realtimeSinceStartup() + kMicrophoneWaitSeconds;
        // The deadline uses real time, so a paused or slowed game clock does not stretch the wait.
        while (microphone.GetPosition(nullptr) <= 0)
        {
            if (VeltoEngine::Time::get_realtimeSinceStartup() >= deadline)
            {
                // Cleared before the recording starts, so an exception from that call cannot leave
                // later starts blocked.
                pendingStart = nullptr;
                VeltoEngine::Debug::LogWarning(Text(Messages::kMicrophoneNoSample).Get());
                VideoRecorder::StartRecording(VeltoEngine::Camera::get_main().Get(), configuration, handler.Get(), nullptr);
                co_return;
            }
            co_yield Ref<managed::Object>();
        }
    }
    pendingStart = nullptr;
    if (source != nullptr)
    {
        // Playback begins where the microphone is writing now. Starting at 0 would play older
        // sound and let the audio trail behind the picture by that much; at 48000 samples a
        // second, a position of 4800 is a tenth of a second.
        microphone.SetTimeSamples(source, microphone.GetPosition(nullptr));
        // The microphone writes into its clip in a loop, so playback has to wrap around as well or
        // it would end with the clip.
        microphone.SetLoop(source, true);
        microphone.Play(source);
    }
    // A missing source is refused there, with its error.
    VideoRecorder::StartRecordingWithSource(VeltoEngine::Camera::get_main().Get(), configuration, handler.Get(), source, true);
}

void ScreenRecorderExample::StopRecording()
{
    if (pendingStart)
    {
        // A stop during the wait must also end the coroutine, or the recording would begin after
        // the user had stopped it.
        StopCoroutineByEnumerator(pendingStart.Get());
        pendingStart = nullptr;
    }
    if (recordMicrophone && microphoneSource)
        GetMicrophoneServices().Stop(microphoneSource.Get());
    VideoRecorder::StopRecording();
}

void ScreenRecorderExample::OnRecordingFinished(String* path)
{
    ShowRecording(path);
}

void ScreenRecorderExample::OnDisable()
{
    // A coroutine cut off by disabling cannot clear this itself, and StartRecording would then
    // return at its first test every time.
    pendingStart = nullptr;
}

void RegisterRecordingExampleClasses(managed::Image& image)
{
    image.Register<RecordButton>();
    image.Register<WebcamPreview>();
    image.Register<WebcamRecorder>();
    image.Register<ScreenRecorderExample>();
}
} // namespace Recording
