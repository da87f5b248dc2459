// The second frame editor's project files (export and import of the project
// text), the mode switch that visits another mode's guided sequence and comes
// back to the frame the user left, and the commands of the project dialog.
// Main thread only.
#include <ctime>
#include <string>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorAFiles.h"
#include "App/Frames/FrameEditorAServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorBProjectText.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FramePlaybackOps.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/ProjectFilePanel.h"
#include "App/Frames/FrameProjectText.h"
#include "App/Frames/SoundLoader.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/Texture.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using VeltoEngine::PlayerPrefs;
namespace Texts = FrameEditorBProjectTexts;

namespace
{
Ref<String> ProjectText(const std::string& text)
{
    return String::Create(text);
}

// Null becomes empty text. The result is built from a C string, so a zero character inside the
// text would end it early.
std::string ProjectUtf8(const String* text)
{
    return text != nullptr ? String::ToUTF8(text).c_str() : "";
}

// The key is the mode's decimal digits followed by the suffix. Start builds the same key by
// itself, so the two must change together.
Ref<String> SoundKeyOf(int32_t appMode)
{
    return managed::Strings::Concat(managed::Strings::ToString(appMode).Get(), String::Create(FramesTexts::kSoundKeySuffix).Get());
}

ModeSwitchRecord& RecordOf(FrameEditorB& editor)
{
    if (!editor.modeSwitchRecord)
        managed::RaiseNullReferenceException("The frame editor has no mode-switch record.");
    return *editor.modeSwitchRecord;
}

// A dialog object that was never found and one without the component end in the same exception, so
// callers can use the reference untested.
ProjectFilePanel& DialogOf(FrameEditorB& editor)
{
    Ref<ProjectFilePanel> dialog = editor.modeDialog ? editor.modeDialog->GetComponent<ProjectFilePanel>() : Ref<ProjectFilePanel>();
    if (!dialog)
        managed::RaiseNullReferenceException("The mode dialog has no project dialog.");
    return *dialog;
}

// The mode the mode-switch buttons' choice visits; 0 for any other choice.
int32_t VisitedMode(int32_t choice)
{
    return ContentNames::ModeSwitchTargetMode(choice);
}

// The mode is stored before the load because the next scene's Start reads it. If the load is
// refused, LoadSceneOrStay writes this editor's own mode back.
void StoreAppModeAndLoad(FrameEditorB& editor, int32_t mode)
{
    PlayerPrefs::SetInt(String::Create(ContentNames::kAppModeKey).Get(), mode);
    editor.LoadSceneOrStay(String::Create(ContentNames::ModeSceneName(mode)).Get());
}

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The format yields 19 characters plus the closing zero, so 32 bytes are enough.
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    return text;
}

// The sound line of a project: the app mode's sound while the service
// object's source has a clip, otherwise the marker.
void ApplySoundLine(FrameEditorB& editor, String* sound)
{
    const Ref<String> key = SoundKeyOf(editor.appMode);
    GameObject* service = editor.ServiceGameObject();
    const std::string name = ProjectUtf8(sound);
    // A sound line that leads out of the app's folders is not taken: the
    // project opens without a sound.
    const bool refused = name != Texts::kNoSoundMarker &&
                         !SoundNameStaysInAppFolders(name, {ProjectUtf8(VeltoEngine::Application::get_persistentDataPath().Get())});
    if (refused)
        VeltoEngine::Debug::LogWarning(ProjectText(FramesTexts::kSoundRefusedLog + name + FramesTexts::kSoundRefusedLogEnd).Get());
    if (!refused && name != Texts::kNoSoundMarker)
    {
        // Only the name is stored and noted here; no clip is loaded or removed on this path.
        PlayerPrefs::SetString(key.Get(), sound);
        if (Ref<SoundLoader> loader = service->GetComponent<SoundLoader>())
            loader->NoteSoundName(sound);
        return;
    }
    // Reached by the marker and by a refused name. Without the key the next Start notes no sound,
    // and without the clip the next export writes the marker.
    PlayerPrefs::DeleteKey(key.Get());
    GetEditorService<EditorAudioSource>().RemoveClip(service);
}

// The shared steps of both imports. A text the reader refuses changes
// nothing: the error and the line are logged and the animation stays.
void ImportProject(FrameEditorB& editor, const std::string& text)
{
    // The current frame 0 and its line go into the read and come back as record 0, so the start
    // pose outlives the import.
    ProjectTextB read = ReadProjectTextB(text, editor.frames->GetItem(0).Get(), editor.frameLines->GetItem(0).Get());
    if (!read.error.empty())
    {
        VeltoEngine::Debug::LogError(ProjectText(std::string(Texts::kImportRefusedLog) + read.error + Texts::kImportLineLog +
                                                 std::to_string(read.errorLine) + Texts::kImportLineEnd)
                                         .Get());
        return;
    }
    for (int32_t flag : read.flags)
        VeltoEngine::Debug::Log(ProjectText(Texts::kFlagReadLog + std::to_string(flag)).Get());
    ApplySoundLine(editor, read.sound.Get());
    // Clearing is possible only now: the read has succeeded, and its own lists still hold record
    // 0.
    editor.frames->Clear();
    editor.frameLines->Clear();
    for (int32_t i = 0; i < read.frames->GetCount(); ++i)
    {
        editor.frames->Add(read.frames->GetItem(i));
        editor.frameLines->Add(read.lines->GetItem(i));
    }
    // The count comes from the header and may be lower than the records loaded: with 5 records (0
    // to 4) it can be anything from 1 to 4.
    editor.frameCount = read.frameCount;
    editor.scrubFirst = 1;
    // This applies a frame out of the lists, so it has to follow the refill.
    editor.OpenRequestedFrame();
    if (editor.touchTaken)
        editor.SetModalFlags(false);
}

// Single-touch commands of the dialog: the common guard, then (unless a
// pending switch skips them) the escape panel, a taken touch and exactly one
// finger; true when the command goes on, with the touch taken.
bool DialogCommandGoesOn(FrameEditorB& editor, bool pendingSkipsChecks)
{
    if (editor.StopsAtCommonGuard())
        return false;
    // The record is looked up only for a command that may skip the checks, so for the others a
    // scene without one raises nothing here.
    if (pendingSkipsChecks && RecordOf(editor).pending)
    {
        editor.touchTaken = true;
        return true;
    }
    return editor.TakesSingleTouch();
}
} // namespace

void FrameEditorB::ExportProject(String* path)
{
    std::string text = std::to_string(frameCount) + "\n" + std::to_string(frames->GetCount()) + "\n";
    const bool hasClip = GetEditorService<EditorAudioSource>().HasClip(ServiceGameObject());
    text += hasClip ? ProjectUtf8(PlayerPrefs::GetString(SoundKeyOf(appMode).Get()).Get()) : std::string(Texts::kNoSoundMarker);
    text += "\n";
    const float started = VeltoEngine::Time::get_realtimeSinceStartup();
    for (int32_t i = 1; i < frames->GetCount(); ++i)
    {
        const Ref<String> cleaned = CleanFrameLine(frameLines->GetItem(i).Get());
        // The cleaned line replaces the one in the list, so the editor's lines change even if the
        // write below fails.
        frameLines->SetItem(i, cleaned);
        text += ProjectUtf8(cleaned.Get());
        text += "\n";
    }
    // A failed write raises, so nothing below runs and switchAfterExport stays set until
    // SaveFailed clears it.
    WriteProjectFileReplacing(path, text);
    VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(Texts::kExportedLog).Get(),
                                                     managed::Strings::ToString(VeltoEngine::Time::get_realtimeSinceStartup() - started).Get())
                                .Get());
    if (!switchAfterExport)
    {
        SetModalFlags(false);
        return;
    }
    switchAfterExport = false;
    // A save that leaves without visiting another mode, as SaveAndLeave starts it, ends in the
    // cleanup that the next Update carries out.
    if (!RecordOf(*this).pending)
    {
        cleanupRequested = true;
        return;
    }
    // A choice that visits no mode gives 0, and the editor then stays in its scene.
    if (const int32_t mode = VisitedMode(modeSwitchChoice))
        StoreAppModeAndLoad(*this, mode);
}

void FrameEditorB::SaveFailed(String* message)
{
    // The flag is remembered before it is cleared, because only a save made for a switch may
    // withdraw the pending mark; an ordinary failed save leaves the record alone.
    const bool wasSwitching = switchAfterExport;
    switchAfterExport = false;
    if (wasSwitching && modeSwitchRecord)
        modeSwitchRecord->pending = false;
    SetModalFlags(false);
    if (messageLabel)
        ShowMessage(message);
}

void FrameEditorB::ImportProjectText(String* content)
{
    ImportProject(*this, ProjectUtf8(content));
}

void FrameEditorB::ImportProjectFile(String* path)
{
    VeltoEngine::Debug::Log(ProjectText(std::string(Texts::kImportingLog) + ProjectUtf8(path) + Texts::kImportingAtLog + LocalTimeText()).Get());
    Ref<managed::Array<uint8_t>> bytes;
    // Only the file read is guarded. A file that cannot be read is logged and the animation stays;
    // an exception from the import itself goes on to the caller.
    try
    {
        bytes = ReadAllFileBytes(path);
    }
    catch (const managed::ManagedException& failure)
    {
        const Ref<managed::Exception> error = failure.GetException();
        VeltoEngine::Debug::LogError(
            ProjectText(std::string(Texts::kImportRefusedLog) + (error ? ProjectUtf8(error->GetMessage().Get()) : std::string())).Get());
        return;
    }
    // The length is passed explicitly, so a zero byte in the file does not cut the text short.
    ImportProject(*this, std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->GetLength())));
}

void FrameEditorB::OpenModeSwitch(int32_t choice)
{
    playback::Require(modeSwitchPanel.Get(), "The mode-switch panel is missing.")->SetActive(true);
    modeSwitchChoice = choice;
    ModeSwitchRecord& record = RecordOf(*this);
    record.pending = true;
    // This is the mode to come back to. It is read now because the export that follows overwrites
    // the stored mode with the visited one.
    record.targetMode = PlayerPrefs::GetInt(String::Create(ContentNames::kAppModeKey).Get(), 0);
    record.requestedFrame = currentFrame;
    switchAfterExport = true;
    // The pose on screen goes into the lists first, otherwise the autosave would miss the latest
    // edits. The record and flag above must also be set before the save, since ExportProject
    // decides by them.
    StoreFrame(currentFrame);
    DialogOf(*this).SaveAutosave();
}

void FrameEditorB::LoadPendingModeScene()
{
    ModeSwitchRecord& record = RecordOf(*this);
    // The record moves from its first stage to its second: pending ends, and openFrame tells
    // PerFrameChecks to import the switch file and OpenRequestedFrame to open the remembered
    // frame.
    record.pending = false;
    record.openFrame = true;
    if (ContentNames::ModeSceneName(record.targetMode) != nullptr)
        StoreAppModeAndLoad(*this, record.targetMode);
}

bool FrameEditorB::LoadSceneOrStay(String* scene)
{
    // When the load is accepted nothing else is touched. The rest of the method undoes the
    // preparations for leaving, so that the user can go on working here.
    if (GetEditorSceneLoader().LoadScene(scene))
        return true;
    if (busyObject)
        busyObject->SetActive(false);
    if (modeSwitchPanel)
        modeSwitchPanel->SetActive(false);
    if (modeSwitchRecord)
        modeSwitchRecord->Cancel();
    switchAfterExport = false;
    // The caller may already have stored the target mode. The range test keeps a value outside the
    // known modes, such as the default 0, from being written.
    if (appMode >= ContentNames::kFirstAppMode && appMode <= ContentNames::kLastAppMode)
        PlayerPrefs::SetInt(String::Create(ContentNames::kAppModeKey).Get(), appMode);
    SetModalFlags(false);
    if (!captureTexture)
    {
        captureTexture = managed::New<VeltoEngine::Texture2D>();
        // This must match the size Start uses. Multiplying before dividing keeps the integer
        // result: a 1920 by 1080 screen gives 1056 by 918.
        captureTexture->ConstructWithFormat(VeltoEngine::Screen::get_width() * 11 / 20, VeltoEngine::Screen::get_height() * 17 / 20,
                                            VeltoEngine::TextureFormat::RGB24, false);
    }
    // Update's cleanup empties this list. A list that still has entries is not loaded a second
    // time.
    if (thumbnails && thumbnails->GetCount() == 0)
        StartLibraryLoad();
    ShowMessage(managed::Strings::Concat(TableText(FrameEditorATexts::kSceneRefusedKey).Get(), scene).Get());
    return false;
}

void FrameEditorB::OpenRequestedFrame()
{
    // The answer is kept in a local because openFrame is cleared further down, and each import
    // without it opens at frame 1.
    const bool returning = modeSwitchRecord && modeSwitchRecord->openFrame;
    currentFrame = returning ? modeSwitchRecord->requestedFrame : 1;
    ApplyFrame(currentFrame);
    playback::HideGhosts(*this);
    GetEditorService<EditorUndoManager>().Clear(ServiceGameObject());
    poseDirty = true;
    // The onion skin is not redrawn here; the next PerFrameChecks sees this flag and does it.
    ghostsDirty = true;
    RefreshTimelines();
    openPanelCount = 0;
    UpdateBlocker();
    if (!returning)
        return;
    // Cleared only once the project is open, so a later import does not jump to the old frame
    // again.
    modeSwitchRecord->openFrame = false;
    ToggleModalPanel(requestedFramePanel.Get());
    GetEditorService<EditorSceneSwitcher>().ShowPanel(helpOverlay ? helpOverlay->get_gameObject().Get() : nullptr, 1);
}

void FrameEditorB::ToggleProjectList()
{
    if (DialogCommandGoesOn(*this, true))
        DialogOf(*this).ToggleProjectList();
}

void FrameEditorB::OpenSaveDialog(GameObject* panel)
{
    if (!DialogCommandGoesOn(*this, false))
        return;
    StoreFrame(currentFrame);
    inputLockB = true;
    DialogOf(*this).OpenEntryPanel(panel);
}

void FrameEditorB::SaveAndLeave()
{
    if (!DialogCommandGoesOn(*this, false))
        return;
    PrefsStore::TrySetInt(String::Create(Texts::kLeaveFlagKey).Get(), true);
    StoreFrame(currentFrame);
    // With no switch pending, this flag leads ExportProject to request the cleanup instead of just
    // releasing the modal flags.
    switchAfterExport = true;
    DialogOf(*this).SaveAutosave();
}

void FrameEditorB::HandFramesToReceiver()
{
    StoreFrame(currentFrame);
    frameListReceiver = GameObject::FindWithTag(String::Create(Texts::kReceiverTag).Get());
    // The receiver gets only the list, so the frame count travels in record 0.
    frames->GetItem(0)->frameCount = frameCount;
    // The list is new but its entries are the same snapshot objects, so a change to a record shows
    // in both lists.
    Ref<SnapshotList> copy = managed::New<SnapshotList>();
    for (int32_t i = 0; i < frames->GetCount(); ++i)
        copy->Add(frames->GetItem(i));
    GetFrameNavigationServices().HandOverFrames(playback::Require(frameListReceiver.Get(), "The frame-list receiver is missing."), copy.Get());
}
} // namespace Frames
