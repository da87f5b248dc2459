// The image export coroutine of both frame editors: a new folder under the
// persistent data folder (the prefix and the time stamp, or the prefix and
// the first free number), the editing interface hidden, then frame 1, 2, ...
// applied and one screenshot asked of the engine per frame, numbered from 1,
// every 0.092 s; the capture frame rate is never touched. Clearing playing
// (every command's StopPlayback) ends it after the frame in progress. Each
// editor's copy comes from one body over PlaybackOps<Editor>. Main thread
// only.
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "App/Frames/FramePlaybackOps.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/ScreenCapture.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Frames
{
using managed::Ref;
using managed::String;

namespace playback
{
namespace
{
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string FolderPath(const std::string& name)
{
    return String::ToUTF8(VeltoEngine::Application::get_persistentDataPath().Get()).c_str() + std::string(PlaybackTexts::kFolderSeparator) + name;
}
} // namespace

// The local date and time in the default date-time form with its three
// replacements: one file-name element.
std::string ExportTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, PlaybackTexts::kStampFormat, &local);
    std::string stamp = text;
    ReplaceAll(stamp, PlaybackTexts::kStampSlash, PlaybackTexts::kStampSlashReplacement);
    ReplaceAll(stamp, PlaybackTexts::kStampColon, PlaybackTexts::kStampColonReplacement);
    ReplaceAll(stamp, PlaybackTexts::kStampSpace, PlaybackTexts::kStampSpaceReplacement);
    return stamp;
}

bool FolderExists(const std::string& name)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(FolderPath(name), error);
    if (error)
        managed::Raise<managed::IOException>(("Could not look for the folder " + FolderPath(name) + ": " + error.message()).c_str());
    return exists;
}

void CreateFolder(const std::string& name)
{
    std::error_code error;
    std::filesystem::create_directories(FolderPath(name), error);
    if (error)
        managed::Raise<managed::IOException>(("Could not create the folder " + FolderPath(name) + ": " + error.message()).c_str());
}

// `first`, or `base` followed by 1, 2, ... (the first that is free) when a
// folder of that name exists.
std::string FreeFolderName(const std::string& first, const std::string& base)
{
    std::string name = first;
    for (int32_t n = 1; FolderExists(name); ++n)
        name = base + std::to_string(n);
    return name;
}
} // namespace playback

namespace playback
{
template <class E> void ShowInterfaceAgain(E& e)
{
    using P = PlaybackOps<E>;
    P::MenuObject(e)->SetActive(true);
    P::KeyToggle(e)->SetActive(true);
    P::MenuButton(e, 0)->SetActive(true);
    P::ModalOverlay(e)->SetActive(false);
    SwitchGroup(P::Group(e), true);
}

// The export's end: the figure back on the editing layer, the interface,
// the menu objects and the ghosts' refresh back, playing and exportRunning
// clear.
template <class E> void EndExport(E& e)
{
    using P = PlaybackOps<E>;
    P::SetFigureLayer(e, EditingLayer());
    Audio().Stop(e.get_gameObject().Get());
    P::Playing(e) = false;
    e.exportRunning = false;
    ShowInterfaceAgain(e);
    P::SetEditingVisible(e, true);
    e.ghostsDirty = true;
}

template <class E> Ref<managed::IEnumerator> ImageExport(E& e)
{
    using P = PlaybackOps<E>;
    // 1 to 4. The folder. An export whose folder cannot be looked for or
    // made does not start: the failure is logged and what the end restores
    // is back, exportRunning clear among it.
    bool started = true;
    try
    {
        const std::string stamp = ExportTimeStamp();
        Log(PlaybackTexts::kExportStartLog);
        const std::string prefix = e.exportPrefix ? String::ToUTF8(e.exportPrefix.Get()).c_str() : "";
        const std::string folder = FreeFolderName(prefix + stamp, prefix);
        e.exportFolderName = Text(folder.c_str());
        CreateFolder(folder);
    }
    catch (const managed::ManagedException& failure)
    {
        const Ref<managed::Exception> error = failure.GetException();
        if (!managed::As<managed::IOException>(error.Get()))
            throw;
        VeltoEngine::Debug::LogError(managed::Strings::Concat(Text(PlaybackTexts::kExportFailedLog).Get(), error->GetMessage().Get()).Get());
        started = false;
    }
    if (!started)
    {
        EndExport(e);
        co_return;
    }
    e.exportFrameCounter = 0;
    // 5, 6. The interface hidden (the first editor shows its overlay before
    // it switches the group off).
    P::SetFigureLayer(e, PlaybackLayer());
    P::MenuObject(e)->SetActive(false);
    P::KeyToggle(e)->SetActive(false);
    P::MenuButton(e, 0)->SetActive(false);
    if constexpr (P::kSecondEditor)
    {
        SwitchGroup(P::Group(e), false);
        P::ModalOverlay(e)->SetActive(true);
    }
    else
    {
        P::ModalOverlay(e)->SetActive(true);
        SwitchGroup(P::Group(e), false);
    }
    // 7 to 9.
    e.SaveCurrentFrame();
    HideGhosts(e);
    P::Apply(e, 1);
    const bool wasPlaying = P::Playing(e);
    P::Playing(e) = !wasPlaying;
    P::SetEditingVisible(e, wasPlaying);
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.15f);

    // The frame loop.
    for (int32_t n = 1; n <= e.frameCount && P::Playing(e); ++n)
    {
        e.currentFrame = n;
        if (e.frameCount != 1)
        {
            P::Apply(e, n);
            P::AfterExportApply(e);
        }
        ++e.exportFrameCounter;
        const Ref<String> fileName = managed::Strings::Format(Text(PlaybackTexts::kExportFileFormat).Get(), e.exportFolderName,
                                                              e.exportFrameCounter, e.exportFrameRate);
        GetEditorService<EditorScreenCapture>().CaptureScreenshot(fileName.Get(), e.exportSizeMultiplier);
        co_yield managed::New<VeltoEngine::WaitForSeconds>(0.092f);
    }

    EndExport(e);
}
} // namespace playback

void EditorScreenCapture::CaptureScreenshot(String* fileName, int32_t superSize)
{
    VeltoEngine::ScreenCapture::CaptureScreenshot(fileName, superSize);
}

Ref<managed::IEnumerator> FrameEditorB::ImageExportRoutine()
{
    return playback::ImageExport(*this);
}

void FrameEditorB::StartImageExport()
{
    StartCoroutine(ImageExportRoutine().Get());
}

Ref<managed::IEnumerator> FrameEditorA::FrameExportRoutine()
{
    return playback::ImageExport(*this);
}
} // namespace Frames
