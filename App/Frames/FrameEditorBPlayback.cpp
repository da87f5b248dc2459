// The second frame editor's commands that start long-running work
// (playback, recording, export, inserting and deleting a frame, picking a
// file), the stop of playback every other command relies on, and the
// playback entries of its seams. Main thread only.
#include "App/Frames/FrameEditorAServices.h"
#include "App/Frames/FramePlaybackOps.h"
#include "App/Media/Sharing/FilePicker.h"
#include "Host/ManagedRuntime/New.h"

namespace Frames
{
using managed::Ref;
using managed::String;

namespace playback
{
// The play, record and export commands' shared start: the guard, then
// nothing with fewer than two frames (or, when asked, while a modal panel
// shows).
bool RefusesPlaybackB(FrameEditorB& e, bool modalRefuses)
{
    if (e.playing)
    {
        GetFrameEditorBCommands().StopPlayback(e);
        return true;
    }
    if (e.popupOpen)
    {
        GetFrameEditorBCommands().ClosePopup(e);
        return true;
    }
    return e.frameCount < 2 || (modalRefuses && e.modalOpen);
}

Ref<String> FrameNumberSuffixB(int32_t frame)
{
    return managed::Strings::Concat(Text(PlaybackTexts::kFrameSeparator).Get(), managed::Strings::ToString(frame).Get());
}
} // namespace playback

void FrameEditorBCommands::StopPlayback(FrameEditorB& editor)
{
    editor.StopPlayback();
}

void FrameEditorBCommands::TogglePlayback(FrameEditorB& editor)
{
    editor.TogglePlayback();
}

void FrameEditorB::TogglePlayback()
{
    if (playback::RefusesPlaybackB(*this, false))
        return;
    playOnce = true;
    playback::Audio().Play(ServiceGameObject());
    StartPlayToggle();
}

void FrameEditorB::PlayCommand()
{
    if (playback::RefusesPlaybackB(*this, true))
        return;
    ShowTableMessage(PlaybackTexts::kPlayKey);
    playback::Audio().Play(ServiceGameObject());
    StartPlayToggle();
}

void FrameEditorB::BeginPlayback()
{
    if (playing || popupOpen || busy)
        return;
    busy = true;
    StartPlayToggle();
    busyPlayback = playbackNumber;
}

void FrameEditorB::RecordCommand()
{
    if (playback::RefusesPlaybackB(*this, true))
        return;
    playOnce = true;
    StartRecordCoroutine();
}

void FrameEditorB::StopPlayback()
{
    playback::StopPlaybackSteps(*this);
}

void FrameEditorB::ExportImagesCommand()
{
    if (playback::RefusesPlaybackB(*this, true))
        return;
    // Set before the export's first step, which clears it again when the
    // export cannot start.
    exportRunning = true;
    StartImageExport();
}

void FrameEditorB::DeleteFrameCommand()
{
    if (StopsAtCommonGuard() || busy || modalOpen || (*oneShotFlags)[playback::kDeleteRunningSwitch])
        return;
    busy = true;
    if (frameCount > 1)
        ShowMessage(managed::Strings::Concat(TableText(PlaybackTexts::kDeleteKey).Get(), playback::FrameNumberSuffixB(currentFrame).Get()).Get());
    StartDeleteFrame(currentFrame);
}

void FrameEditorB::InsertFrameCommand()
{
    if (StopsAtCommonGuard() || busy || modalOpen || (*oneShotFlags)[playback::kInsertRunningSwitch])
        return;
    busy = true;
    (*oneShotFlags)[playback::kInsertRunningSwitch] = true;
    if (currentFrame < maxFrames)
        ShowMessage(managed::Strings::Concat(TableText(PlaybackTexts::kInsertKey).Get(), playback::FrameNumberSuffixB(currentFrame + 1).Get()).Get());
    StartInsertFrame(currentFrame);
}

void FrameEditorB::OpenFilePicker(String* kind)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(playback::Text(PlaybackTexts::kPickerLog).Get(), kind).Get());
    pickerKind = Ref<String>(kind);
}

void FrameEditorB::PickFile()
{
    Ref<Sharing::PathArray> types = Sharing::PathArray::Create(1);
    (*types)[0] = pickerKind;
    Sharing::FilePicker::PickFile(Sharing::FilePickedHandler::Create(this, &FrameEditorB::OnFilePicked).Get(), types.Get());
}

void FrameEditorB::OnFilePicked(String* path)
{
    ImportProjectFile(path);
}
} // namespace Frames
