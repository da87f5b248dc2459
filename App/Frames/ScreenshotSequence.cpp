/*
 * Update acts as a small state machine over shotNumber and running: the armed value prepares a
 * folder and takes shot 1, a running sequence adds one to the stored number, and in any other
 * state nothing happens. Both cases that go on share the tail, which stores the number, formats
 * the file name and hands it to the scene's screen capture service. The PNG coroutine stands apart
 * from this state and reads the screen itself.
 */
#include "App/Frames/ScreenshotSequence.h"

#include <string>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorAFiles.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/FramePlaybackOps.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Core/Texture.h"

namespace Frames
{
using managed::Ref;
using managed::String;
namespace SequenceTexts = PlaybackTexts;

namespace
{
void LogRate(const char* text, int32_t rate)
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(text).Get(), managed::Strings::ToString(rate).Get()).Get());
}
} // namespace

void ScreenshotSequence::Describe(managed::ClassBuilder<ScreenshotSequence>& d)
{
    using namespace managed;
    d.Name(kFramesNamespace, "ScreenshotSequence", kAppAssembly).Flags(kTypeSealed);
    d.Field("folderName", &ScreenshotSequence::folderName, kFieldPublic);
    d.Field("frameRate", &ScreenshotSequence::frameRate, kFieldPublic);
    d.Field("sizeMultiplier", &ScreenshotSequence::sizeMultiplier, kFieldPublic);
    d.Field("outputFolder", &ScreenshotSequence::outputFolder, kFieldPublic);
    d.Field("running", &ScreenshotSequence::running, kFieldPublic);
    d.Field("shotNumber", &ScreenshotSequence::shotNumber, kFieldPublic);
    d.Method<&ScreenshotSequence::Update>("Update", kMethodPrivate);
    d.Method<&ScreenshotSequence::CaptureScreenshotPng>("CaptureScreenshotPng");
}
MANAGED_CLASS_DEFINE(ScreenshotSequence)

ScreenshotSequence::ScreenshotSequence()
{
    folderName = String::Create(SequenceTexts::kSequenceFolder);
    outputFolder = String::Create("");
}

void ScreenshotSequence::Update()
{
    int32_t shot = 0;
    // This test comes before the one on running, so setting -1 during a recording starts again at
    // shot 1 in another folder.
    if (shotNumber == -1)
    {
        // Armed: a fresh folder, the capture frame rate fixed.
        const std::string base = folderName ? String::ToUTF8(folderName.Get()).c_str() : "";
        std::string name = base;
        // The number is added to the base and not to the last name tried: with "Shots" and
        // "Shots1" present the result is "Shots2", not "Shots12".
        for (int32_t n = 1; playback::FolderExists(name); ++n)
            name = base + std::to_string(n);
        outputFolder = String::Create(name.c_str());
        LogRate(SequenceTexts::kCaptureRateBeforeLog, VeltoEngine::Time::get_captureFramerate());
        VeltoEngine::Time::set_captureFramerate(frameRate);
        LogRate(SequenceTexts::kCaptureRateAfterLog, VeltoEngine::Time::get_captureFramerate());
        playback::CreateFolder(name);
        // Update never clears this flag. If other code clears it after shot 7, captures pause, and
        // setting it again continues with shot 8.
        running = true;
        shot = 1;
    }
    else if (running)
        shot = shotNumber + 1;
    else
        return;
    // Storing the number also overwrites the arming value, so the folder is chosen once per
    // recording and not on every frame.
    shotNumber = shot;
    // The current frameRate is passed for each shot, while the engine's capture rate is set only
    // on arming; changing the field during a recording leaves the engine's rate as it was.
    const Ref<String> fileName = managed::Strings::Format(String::Create(SequenceTexts::kSequenceFileFormat).Get(), outputFolder, shot, frameRate);
    GetEditorService<EditorScreenCapture>().CaptureScreenshot(fileName.Get(), sizeMultiplier);
}

Ref<managed::IEnumerator> ScreenshotSequence::CaptureScreenshotPng()
{
    Ref<VeltoEngine::Texture2D> texture = managed::New<VeltoEngine::Texture2D>();
    texture->Construct(VeltoEngine::Screen::get_width(), VeltoEngine::Screen::get_height());
    // The pixels can be read only once the frame has been fully rendered; without this wait the
    // read could catch an unfinished image.
    co_yield managed::New<VeltoEngine::WaitForEndOfFrame>();
    const float width = static_cast<float>(VeltoEngine::Screen::get_width());
    const float height = static_cast<float>(VeltoEngine::Screen::get_height());
    texture->ReadPixels(VeltoEngine::Rect(0.0f, 0.0f, width, height), 0, 0);
    texture->Apply();
    const Ref<managed::Array<uint8_t>> png = VeltoEngine::ImageConversion::EncodeToPNG(texture.Get());
    // The path is the data folder, the separator and the object's name. No extension is added, and
    // a second run under the same object name gives the same path.
    const Ref<String> path = managed::Strings::Concat(VeltoEngine::Application::get_persistentDataPath().Get(),
                                                      String::Create(SequenceTexts::kFolderSeparator).Get(), get_gameObject()->get_name().Get());
    WriteAllFileBytes(path.Get(), png.Get());
}
} // namespace Frames
