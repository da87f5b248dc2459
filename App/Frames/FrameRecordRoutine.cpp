// The video record coroutine of both frame editors: the editing interface
// hidden, the main camera's recording started (900 x 600, 30 frames per
// second, 5,909,760 bit/s, a keyframe every 20 frames) unless one runs
// already, a 0.35 s lead-in, frames 1 to the end of the play range played
// once through the frame stepper, the recording stopped 0.1 s after the end
// and the interface shown again. Each editor's copy comes from one body over
// PlaybackOps<Editor>. Main thread only.
#include "App/Frames/FramePlaybackOps.h"
#include "App/Media/Recording/CameraRecording.h"
#include "App/Media/Recording/RecorderCore.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Frames
{
using managed::Ref;
using managed::String;

namespace playback
{
constexpr EditorRecordingSettings kRecordingSettings{900, 600, 30, 5909760, 20};

template <class E> Ref<managed::IEnumerator> Record(E& e)
{
    using P = PlaybackOps<E>;
    // 1 to 5.
    Log(PlaybackTexts::kRecordStartLog);
    P::SetFigureLayer(e, PlaybackLayer());
    P::KeyToggle(e)->SetActive(false);
    SwitchGroup(P::Group(e), false);
    if (VeltoEngine::GameObject* indicator = P::RecordIndicator(e))
        indicator->SetActive(true);
    P::MenuButton(e, 0)->SetActive(false);
    P::MenuPanel(e)->SetActive(false);
    HideGhosts(e);
    e.SaveCurrentFrame();
    VeltoEngine::GameObject* service = P::ServiceObject(e);
    if (Audio().HasClip(service))
        Audio().Play(service);
    // 6. A recording that runs already is left alone.
    EditorVideoRecorder& recorder = GetEditorService<EditorVideoRecorder>();
    if (!recorder.IsRecording())
        recorder.StartRecording(VeltoEngine::Camera::get_main().Get(), kRecordingSettings, &e);
    // 7 to 9.
    Log(PlaybackTexts::kRecordPlayLog);
    P::Apply(e, 1);
    const bool wasPlaying = P::Playing(e);
    P::Playing(e) = !wasPlaying;
    P::SetEditingVisible(e, wasPlaying);
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.35f);

    // The second step: the stepper plays frames 1 to the range's end once.
    P::SetFirst(e, 1);
    e.currentFrame = e.playFrame = 1;
    e.playStepping = true;
    e.playStepperStarted = false;
    const int32_t recording = ++e.playbackNumber;
    // The end test, at every end of frame. A stop raises the playback number:
    // when a new playback started in the same frame, playing is set again and
    // belongs to it, so the recording ends without touching its state.
    while (recording == e.playbackNumber && P::Playing(e) && !(e.currentFrame >= P::Last(e) && P::PlayOnce(e)))
        co_yield managed::New<VeltoEngine::WaitForEndOfFrame>();
    if (recording != e.playbackNumber && P::Playing(e))
    {
        co_yield managed::New<VeltoEngine::WaitForSeconds>(0.1f);
        recorder.StopRecording();
        if (VeltoEngine::GameObject* indicator = P::RecordIndicator(e))
            indicator->SetActive(false);
        co_return;
    }
    e.playStepping = false;
    P::PlayOnce(e) = false;
    P::Playing(e) = false;
    P::SetEditingVisible(e, true);
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.1f);

    // The last step.
    recorder.StopRecording();
    if (Audio().IsPlaying(service))
        Audio().Stop(service);
    P::SetFigureLayer(e, EditingLayer());
    if (Animators().GetBool(P::MenuButton(e, 1), Text(PlaybackTexts::kMenuOpenParameter).Get()))
        P::MenuButton(e, 0)->SetActive(true);
    if (Animators().GetBool(P::MenuPanelButton(e), Text(PlaybackTexts::kMenuPanelParameter).Get()))
        P::MenuPanel(e)->SetActive(true);
    P::KeyToggle(e)->SetActive(true);
    SwitchGroup(P::Group(e), true);
    if (VeltoEngine::GameObject* indicator = P::RecordIndicator(e))
        indicator->SetActive(false);
}

template <class E> void KeepRecordedPath(E& e, String* path)
{
    e.recordedVideoPath = Ref<String>(path);
    VeltoEngine::Debug::Log(managed::Strings::Concat(Text(PlaybackTexts::kRecordingFinishedLog).Get(), path).Get());
}
} // namespace playback

bool EditorVideoRecorder::IsRecording()
{
    return Recording::VideoRecorder::get_IsRecording();
}

void EditorVideoRecorder::StartRecording(VeltoEngine::Camera* camera, EditorRecordingSettings settings, VeltoEngine::MonoBehaviour* editor)
{
    Ref<Recording::RecordingFinishedHandler> handler;
    if (FrameEditorA* first = dynamic_cast<FrameEditorA*>(editor))
        handler = Recording::RecordingFinishedHandler::Create(first, &FrameEditorA::OnRecordingFinished);
    else if (FrameEditorB* second = dynamic_cast<FrameEditorB*>(editor))
        handler = Recording::RecordingFinishedHandler::Create(second, &FrameEditorB::OnRecordingFinished);
    Recording::VideoRecorder::StartRecording(camera,
                                             Recording::RecordingConfiguration::Make(settings.width, settings.height, settings.framerate,
                                                                                     settings.bitrate, settings.keyframeInterval),
                                             handler.Get(), nullptr);
}

void EditorVideoRecorder::StopRecording()
{
    Recording::VideoRecorder::StopRecording();
}

Ref<managed::IEnumerator> FrameEditorB::RecordRoutine()
{
    return playback::Record(*this);
}

void FrameEditorB::StartRecordCoroutine()
{
    StartCoroutine(RecordRoutine().Get());
}

void FrameEditorB::OnRecordingFinished(String* path)
{
    playback::KeepRecordedPath(*this, path);
}

Ref<managed::IEnumerator> FrameEditorA::VideoRecordRoutine()
{
    return playback::Record(*this);
}

void FrameEditorA::OnRecordingFinished(String* path)
{
    playback::KeepRecordedPath(*this, path);
}
} // namespace Frames
