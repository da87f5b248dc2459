// The first frame editor's project files: the animation written as project
// text and read back from a file or from a text shipped with the app.
#include <string>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorAFiles.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameProjectText.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Application.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::PlayerPrefs;

namespace
{
// The number comes before the suffix here, unlike the pose keys. Saving and loading must share
// this key, as loading stores the sound name that a later save reads.
Ref<String> SoundKey(int32_t appMode)
{
    return managed::Strings::Concat(managed::Strings::ToString(appMode).Get(), String::Create(FramesTexts::kSoundKeySuffix).Get());
}
} // namespace

void FrameEditorA::SaveProjectFile(String* path)
{
    const float started = VeltoEngine::Time::get_realtimeSinceStartup();
    // The stored name counts only while a background clip is present; without one the marker is
    // written, which loading treats as no sound.
    Ref<String> sound = GetFrameNavigationServices().HasBackgroundClip(*this) ? PlayerPrefs::GetString(SoundKey(appMode).Get())
                                                                       : String::Create(FramesTexts::kNoSoundMarker);
    Ref<String> project = WriteProjectText(frameCount, frames.Get(), frameTexts.Get(), sound.Get());
    const core::string utf8 = String::ToUTF8(project.Get());
    // The array is sized in UTF-8 bytes and not in characters: an "é" takes two.
    Ref<managed::Array<uint8_t>> bytes = managed::NewArray<uint8_t>(static_cast<int32_t>(utf8.size()));
    for (size_t i = 0; i < utf8.size(); ++i)
        (*bytes)[static_cast<int32_t>(i)] = static_cast<uint8_t>(utf8[i]);
    WriteAllFileBytes(path, bytes.Get());
    VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(FramesTexts::kProjectSavedLog).Get(),
                                                     managed::Strings::ToString(VeltoEngine::Time::get_realtimeSinceStartup() - started).Get())
                                .Get());
    // Reached only if the write returned, so a failed write skips the closing steps.
    FinishSave();
}

void FrameEditorA::LoadProjectFile(String* path)
{
    Ref<managed::Array<uint8_t>> bytes = ReadAllFileBytes(path);
    // The length is passed along because the file's bytes carry no terminating zero.
    Ref<String> text = String::Create(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->GetLength()));
    LoadProject(text.Get(), false);
}

void FrameEditorA::LoadProjectText(String* text)
{
    LoadProject(text, true);
}

// Both ways of loading meet here. ReadProjectText is given the frames and texts to fill and a
// callback that settles the sound; the header it returns supplies the frame count for the steps
// after it.
void FrameEditorA::LoadProject(String* text, bool builtIn)
{
    const Ref<String> key = SoundKey(appMode);
    const ProjectTextHeader header = ReadProjectText(text, builtIn, frames.Get(), frameTexts.Get(), [&](const ProjectTextHeader& read) {
        const std::string sound = String::ToUTF8(read.sound.Get()).c_str();
        // A sound line that leads out of the app's folders is not taken (nor
        // stored for the next start): the project opens without a sound.
        const bool refused = sound != FramesTexts::kNoSoundMarker &&
                             !SoundNameStaysInAppFolders(sound, {String::ToUTF8(VeltoEngine::Application::get_persistentDataPath().Get()).c_str()});
        if (refused)
            VeltoEngine::Debug::LogWarning(
                String::Create((std::string(FramesTexts::kSoundRefusedLog) + sound + FramesTexts::kSoundRefusedLogEnd).c_str()).Get());
        // An accepted name is stored and played. The marker and a refused name share the other
        // branch, which removes the key, so a sound from the project open before does not linger.
        if (!refused && sound != FramesTexts::kNoSoundMarker)
        {
            PlayerPrefs::SetString(key.Get(), read.sound.Get());
            GetFrameNavigationServices().PlayBackgroundSound(*this, read.sound.Get());
        }
        else
        {
            PlayerPrefs::DeleteKey(key.Get());
            GetFrameNavigationServices().ClearBackgroundClip(*this);
        }
    });
    // Set ahead of FinishProjectLoad, which poses the figure and refreshes the timelines for the
    // new project.
    frameCount = header.frameCount;
    rangeStart = 1;
    FinishProjectLoad();
    if (touchOpened)
        SetSideObjects(false);
}

// Brings the editor in line with frames that have just been replaced: it poses the figure, resets
// undo, ghosts and panels, and then carries out a pending request from a mode switch.
void FrameEditorA::FinishProjectLoad()
{
    const bool reopen = modeSwitchRecord && modeSwitchRecord->openFrame;
    // Without such a request the project opens on frame 1; frame 0 holds the start pose.
    currentFrame = reopen ? modeSwitchRecord->requestedFrame : 1;
    ApplyFrame(currentFrame, false);
    // The ghosts still show the previous project. They are hidden at once, and ghostsDirty below
    // lets LateUpdate place them anew.
    if (ghosts)
        for (const Ref<FrameEditorAGhost>& ghost : *ghosts)
            if (ghost && ghost->figure)
                ghost->figure->SetActive(false);
    // The recorded steps belong to the replaced frames and would put old poses into the new
    // project.
    GetFrameNavigationServices().ClearUndoHistory(*this);
    captureOnLeave = true;
    ghostsDirty = true;
    RefreshTimelines();
    openPanelCount = 0;
    if (blocker)
        RefreshPanelBlocker();
    if (reopen)
    {
        // The request is used up here; left set, it would send the next load to the same frame
        // again.
        modeSwitchRecord->openFrame = false;
        // The call toggles, so it is made just for a closed menu; an open one would be shut by it.
        if (menuPanel && !menuPanel->get_activeSelf())
            ToggleMenuPanel(menuPanel.Get());
        GetEditorService<EditorSceneSwitcher>().ShowPanel(sequenceHost.Get(), 1);
    }
}
} // namespace Frames
