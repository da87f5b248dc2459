/*
 * Builds one process-wide engine environment for the recording tests and answers device-facing
 * calls, such as screen size, platform code, clock, folders, permission and movie playback, from
 * variables the tests can set or inspect. The native recorder is replaced by a double that logs
 * control and encoding calls as text, queues frames and a finish marker, and hands them back
 * through the registered callbacks when a render event arrives. The fixture's SetUp creates the
 * environment on first use and resets part of the shared state. The frame helpers work only once
 * that environment exists.
 */
#include "App/Media/Recording/Tests/RecordingTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "App/Media/Recording/RecordingKit.h"
#include "App/Media/Recording/RecordingNames.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioModuleClassesForTests.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentAddRules.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/TextRendering/TextRenderingModule.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"
#include "ScriptingApi/UIModule/UIModule.h"

namespace recordingtest
{
namespace
{
int32_t s_ScreenWidth = 1024;
int32_t s_ScreenHeight = 768;
int32_t s_TargetFrameRate = -1;
int32_t s_PlatformCode = 8;
// Null until EnsureRecordingTestEnvironment creates it; EndFrame, PlayerLoopFrame and
// RunDelayedDestroys dereference it unchecked.
DelayedCallManager* s_Calls = nullptr;

int32_t ScreenWidthDouble()
{
    return s_ScreenWidth;
}

int32_t ScreenHeightDouble()
{
    return s_ScreenHeight;
}

int32_t PlatformCodeDouble()
{
    return s_PlatformCode;
}

// This clock moves only when SetRealtimeSinceStartup is called, so a test can step over a wait
// without real time passing.
float s_Realtime = 0.0f;
float RealtimeDouble()
{
    return s_Realtime;
}

int32_t TargetFrameRateDouble()
{
    return s_TargetFrameRate;
}

managed::Ref<managed::String> CacheFolderDouble()
{
    // A sibling of the data folder, so the exit handler in TestDataFolder removes both with their
    // common parent. It is created on each call, so it exists even if a test has deleted it.
    const std::filesystem::path cache = std::filesystem::path(TestDataFolder()).parent_path() / "cache";
    std::filesystem::create_directories(cache);
    return managed::String::Create(cache.string().c_str());
}

managed::Ref<managed::String> DataFolderDouble()
{
    return managed::String::Create(TestDataFolder().c_str());
}

bool s_UserAuthorized = true;
std::vector<std::string> s_PlayedMovies;

// Hands back an empty object at once; the outcome of a request is whatever HasAuthorizationDouble
// then reports, for any kind of authorization.
managed::Ref<managed::Object> RequestAuthorizationDouble(VeltoEngine::UserAuthorization)
{
    return managed::Ref<managed::Object>();
}

bool HasAuthorizationDouble(VeltoEngine::UserAuthorization)
{
    return s_UserAuthorized;
}

// Plays nothing and reports success. Each call becomes one line that tests compare as text:
// control mode 2 with scaling mode 1 ends in " control 2 scaling 1". The modes are written as
// their integer values, so renumbering an enum changes the line.
bool PlayFullScreenMovieDouble(managed::String* path, VeltoEngine::Color* background, VeltoEngine::FullScreenMovieControlMode controlMode,
                               VeltoEngine::FullScreenMovieScalingMode scalingMode)
{
    s_PlayedMovies.push_back(std::string(managed::String::ToUTF8(path).c_str()) + " on " + std::to_string(background->r) + "," +
                             std::to_string(background->g) + "," + std::to_string(background->b) + " control " +
                             std::to_string(static_cast<int32_t>(controlMode)) + " scaling " + std::to_string(static_cast<int32_t>(scalingMode)));
    return true;
}

// "VeltoEngine.dll" stands for the engine's modules merged: here the core
// module, text rendering and the UI module.
ScriptingClass FindRecordingTestClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kTextRenderingModuleAssembly, VeltoEngine::kUIModuleAssembly});
}
} // namespace

const std::string& TestDataFolder()
{
    static const std::string folder = []
    {
        // The process id keeps test processes running at the same time out of each other's files.
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("velto-recording-" + std::to_string(::getpid())) / "data";
        std::filesystem::create_directories(made);
        // The handler rebuilds the path instead of using the static string: it is registered
        // before that string is complete, so at exit the string is destroyed first. It removes the
        // parent of "data", which takes the cache folder along.
        std::atexit([] { std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("velto-recording-" + std::to_string(::getpid()))); });
        return made.string();
    }();
    return folder;
}

void EnsureRecordingTestEnvironment()
{
    // The static initializer runs the setup exactly once per process, however many tests ask for
    // it. Steps go from runtime to assemblies, native classes, type registry, scripting start,
    // internal calls and finally the managers; a new assembly or class belongs in its own group,
    // ahead of the steps that follow it.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        // The example behaviours' images, raw image and aspect fitter.
        managed::LoadAssembly(VeltoEngine::kTextRenderingModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kUIRegistration);
        // The audio tap's listener and sources.
        managed::LoadAssembly(VeltoEngine::kAudioModuleRegistration);
        managed::LoadAssembly(Recording::kRecordingAssembly);
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoBehaviour, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture2D, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(RenderTexture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Camera, "Core");
        // The example preview's shader and material.
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        EnsureAudioModuleClassesForTests();
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        {
            // The engine's records miss the classes of modules not loaded
            // here.
            ::LogCapture quiet;
            // The capture lives only for this block, so log output from the later steps and from
            // the tests is not swallowed by it.
            StartScriptingForTests(&FindRecordingTestClass);
        }
        MonoBehaviour::InitializeClass();
        InstallScriptComponentAddRules();
        GetMessageHandler().BuildSupportTable();
        Texture::InitializeClass();
        Texture2D::InitializeClass();
        Camera::InitializeClass();
        AudioSource::InitializeClass();
        AudioListener::InitializeClass();
        RegisterEngineNativeCalls();
        // The doubles go in after the engine's own native calls are registered. Each name must
        // match the managed signature text exactly, including parameter types, because calls are
        // bound by that string.
        managed::AddInternalCall("VeltoEngine.Screen::get_width()", &ScreenWidthDouble);
        managed::AddInternalCall("VeltoEngine.Screen::get_height()", &ScreenHeightDouble);
        managed::AddInternalCall("VeltoEngine.Application::get_targetFrameRate()", &TargetFrameRateDouble);
        managed::AddInternalCall("VeltoEngine.Application::get_persistentDataPath()", &DataFolderDouble);
        managed::AddInternalCall("VeltoEngine.Application::get_platform()", &PlatformCodeDouble);
        managed::AddInternalCall("VeltoEngine.Time::get_realtimeSinceStartup()", &RealtimeDouble);
        managed::AddInternalCall("VeltoEngine.Application::get_temporaryCachePath()", &CacheFolderDouble);
        managed::AddInternalCall("VeltoEngine.Application::RequestUserAuthorization(VeltoEngine.UserAuthorization)", &RequestAuthorizationDouble);
        managed::AddInternalCall("VeltoEngine.Application::HasUserAuthorization(VeltoEngine.UserAuthorization)", &HasAuthorizationDouble);
        managed::AddInternalCall("VeltoEngine.Handheld::PlayFullScreenMovie_Bindings_Injected(System.String,VeltoEngine.Color&,"
                                 "VeltoEngine.FullScreenMovieControlMode,VeltoEngine.FullScreenMovieScalingMode)",
                                 &PlayFullScreenMovieDouble);
        // The process's recorder for every test of the executable.
        static Seam<Recording::NativeRecorderEntries>::ScopedOverride recorderEntriesSeam;
        recorderEntriesSeam.Install(&NativeRecorderDouble::Entries());
        SetIsWorldPlaying(true);
        s_Calls = CreateObjectFromCode<DelayedCallManager>();
        // Material properties by name.
        InitializeShaderPropertyNames();
        CreateRenderBufferManager();
        CreateRenderManager();
        return true;
    }();
    (void)ready;
}

// Runs only the last delayed-call step of a frame, for tests that need no behaviour updates or
// time step.
void EndFrame()
{
    s_Calls->Update(DelayedCallManager::kAfterFrameComplete);
}

void SetUserAuthorized(bool authorized)
{
    s_UserAuthorized = authorized;
}

std::vector<std::string>& PlayedMovies()
{
    return s_PlayedMovies;
}

// One whole frame in order: time first, so that behaviours see the new frame's time, then startup
// calls, Update, the delayed calls between the two updates, LateUpdate and the end-of-frame calls.
// Delayed destroys are not part of it; RunDelayedDestroys does those.
void PlayerLoopFrame(TimeManager& time)
{
    time.Update();
    s_Calls->Update(DelayedCallManager::kRunStartupFrame);
    GetBehaviourManager().Update();
    s_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    GetLateBehaviourManager().Update();
    s_Calls->Update(DelayedCallManager::kAfterFrameComplete);
}

void SetRealtimeSinceStartup(float seconds)
{
    s_Realtime = seconds;
}

void SetPlatformCode(int32_t code)
{
    s_PlatformCode = code;
}

void RunDelayedDestroys()
{
    s_Calls->Update(DelayedCallManager::kDestroyObjectMode);
}

void SetScreen(int32_t width, int32_t height, int32_t targetFrameRate)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
    s_TargetFrameRate = targetFrameRate;
}

NativeRecorderDouble& NativeRecorderDouble::Get()
{
    // Allocated once and never deleted, so entries called while the process shuts down still find
    // a live object.
    static NativeRecorderDouble* recorder = new NativeRecorderDouble();
    return *recorder;
}

const Recording::NativeRecorderEntries& NativeRecorderDouble::Entries()
{
    // Filled by position, so the order here must follow the order of the members in
    // NativeRecorderEntries.
    static const Recording::NativeRecorderEntries entries = {&SetCallbacks,      &Start,         &Stop, &IsRecording, &EncodeFrame,
                                                             &EncodeFramePixels, &EncodeSamples, &GetRenderEventFunction,
                                                             &WaitForFinishedFiles};
    return entries;
}

// Clears the log, queue and counters and turns automatic replies back on. The callbacks, output
// folder and samples per buffer are kept, so HasCallbacks can stay true from an earlier test.
void NativeRecorderDouble::Reset()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Calls.clear();
    m_Queued.clear();
    m_Recording = false;
    m_Automatic = true;
    m_RenderEvents = 0;
}

// Returns a copy taken under the lock, so the caller can walk it while further calls are being
// logged.
std::vector<std::string> NativeRecorderDouble::Calls()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Calls;
}

int NativeRecorderDouble::RenderEvents()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_RenderEvents;
}

// With automatic off, render events are still counted but the queue is left alone, and the test
// replies itself through ReportFrameEncoded and ReportFinished. Anything queued meanwhile is
// delivered by the first render event after it is turned on again.
void NativeRecorderDouble::SetAutomatic(bool automatic)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Automatic = automatic;
}

bool NativeRecorderDouble::HasCallbacks()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_FrameEncoded != nullptr && m_Finished != nullptr;
}

std::string NativeRecorderDouble::OutputFolder()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Folder;
}

// The pointer is copied under the lock and called after its release, because the callback may call
// back into the recorder and the mutex is not recursive. Callbacks must have been set before;
// HasCallbacks tells.
void NativeRecorderDouble::ReportFrameEncoded(intptr_t handle)
{
    Recording::NativeFrameEncodedCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        callback = m_FrameEncoded;
    }
    callback(handle);
}

void NativeRecorderDouble::ReportFinished(const char* path)
{
    Recording::NativeRecordingFinishedCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        callback = m_Finished;
    }
    callback(path);
}

// Takes the lock itself, so callers must not hold it; the entries below therefore log first and
// lock afterwards.
void NativeRecorderDouble::Add(std::string line)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Calls.push_back(std::move(line));
}

void NativeRecorderDouble::SetCallbacks(Recording::NativeFrameEncodedCallback frameEncoded,
                                        Recording::NativeRecordingFinishedCallback finished, const char* outputFolder)
{
    NativeRecorderDouble& self = Get();
    std::lock_guard<std::mutex> lock(self.m_Lock);
    self.m_FrameEncoded = frameEncoded;
    self.m_Finished = finished;
    // A std::string cannot be built from a null pointer, so a null folder is stored as visible
    // text that a test can check for.
    self.m_Folder = outputFolder != nullptr ? outputFolder : "(null)";
}

void NativeRecorderDouble::Start(int32_t width, int32_t height, int32_t framerate, int32_t bitrate, int32_t keyframeInterval, bool audio,
                                 int32_t sampleRate, int32_t sampleCount, int32_t channelCount)
{
    NativeRecorderDouble& self = Get();
    self.Add("start " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(framerate) + " fps " +
             std::to_string(bitrate) + " bit/s key " + std::to_string(keyframeInterval) + (audio ? " audio " : " no audio ") +
             std::to_string(sampleRate) + " " + std::to_string(sampleCount) + " " + std::to_string(channelCount));
    std::lock_guard<std::mutex> lock(self.m_Lock);
    // The call is already logged at this point, so a refused start still shows in Calls. A second
    // start or a zero size changes no state.
    if (self.m_Recording || width <= 0 || height <= 0)
        return;
    // Total floats in one buffer across channels: 1024 samples with 2 channels give 2048, which is
    // how many EncodeSamples reads.
    self.m_SamplesPerBuffer = sampleCount * channelCount;
    self.m_Recording = true;
}

void NativeRecorderDouble::Stop()
{
    NativeRecorderDouble& self = Get();
    self.Add("stop");
    std::lock_guard<std::mutex> lock(self.m_Lock);
    // The marker -1 goes behind the frames already queued, so the finish is reported after them.
    // Frames 7 and 9 followed by a stop leave 7, 9, -1. Stopping while idle is logged but queues
    // nothing.
    if (self.m_Recording)
        self.m_Queued.push_back(-1);
    self.m_Recording = false;
}

bool NativeRecorderDouble::IsRecording()
{
    NativeRecorderDouble& self = Get();
    std::lock_guard<std::mutex> lock(self.m_Lock);
    return self.m_Recording;
}

// Only logs: no handle is queued, so pixel frames get no encoded callback. A buffer that is not
// null must hold at least four bytes.
void NativeRecorderDouble::EncodeFramePixels(const uint8_t* pixels, int64_t timestamp)
{
    Get().Add("encode pixels at " + std::to_string(timestamp) + (pixels != nullptr ? " first " + std::to_string(pixels[0]) + "," +
                                                                                         std::to_string(pixels[1]) + "," + std::to_string(pixels[2]) +
                                                                                         "," + std::to_string(pixels[3])
                                                                                   : " null"));
}

void NativeRecorderDouble::EncodeFrame(intptr_t handle, int64_t timestamp)
{
    NativeRecorderDouble& self = Get();
    self.Add("frame " + std::to_string(handle) + " at " + std::to_string(timestamp));
    std::lock_guard<std::mutex> lock(self.m_Lock);
    // Queued whether or not a recording is running. The value -1 is reserved for the finish marker
    // and cannot serve as a handle.
    self.m_Queued.push_back(handle);
}

void NativeRecorderDouble::EncodeSamples(const float* samples, int64_t timestamp)
{
    NativeRecorderDouble& self = Get();
    int32_t count;
    {
        std::lock_guard<std::mutex> lock(self.m_Lock);
        // Copied under the lock so that the samples are read without holding it; Add below needs
        // the lock again.
        count = self.m_SamplesPerBuffer;
    }
    // Reads what the native side would copy, so an over-read shows.
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        sum += samples[i];
    // The cast drops the fraction, which keeps the line free of float formatting: four samples of
    // 0.25 log as sum 1, three as sum 0.
    self.Add("samples " + std::to_string(count) + " sum " + std::to_string(static_cast<int>(sum)) + " at " + std::to_string(timestamp));
}

void NativeRecorderDouble::WaitForFinishedFiles()
{
    Get().Add("wait for finished files");
}

Recording::NativeRenderEventFunction NativeRecorderDouble::GetRenderEventFunction()
{
    return &RenderEvent;
}

void NativeRecorderDouble::RenderEvent(int32_t eventId)
{
    NativeRecorderDouble& self = Get();
    std::vector<intptr_t> queued;
    {
        std::lock_guard<std::mutex> lock(self.m_Lock);
        // Other event ids are neither counted nor answered.
        if (eventId != Recording::kNativeRecorderRenderEventId)
            return;
        ++self.m_RenderEvents;
        if (!self.m_Automatic)
            return;
        // Taking the whole queue at once means each entry is delivered a single time, and a frame
        // queued from inside a callback waits for the next render event. The lock ends with this
        // block because the report methods below take it again.
        queued.swap(self.m_Queued);
    }
    for (intptr_t handle : queued)
    {
        if (handle == -1)
            self.ReportFinished(kFinishedPath);
        else
            self.ReportFrameEncoded(handle);
    }
}

// Runs before each test. The recorder double, the platform code and the clock keep their values
// here, so a test that depends on them sets them itself.
void RecordingTest::SetUp()
{
    EnsureRecordingTestEnvironment();
    // Static because SetGfxDevice is given its address, which has to stay valid after SetUp
    // returns.
    static NativePointerGfxDevice device;
    SetGfxDevice(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Sets every capability bit of every format, so format checks do not depend on the machine
    // running the tests.
    for (uint32_t& bits : caps.formatCaps)
        bits = 0xFFFFFFFFu;
    caps.maxRenderTextureSize = 4096;
    caps.npotSupport = 2;
    caps.npotRTSupport = 2;
    InstallGraphicsFormatSupportQueries();
    SetScreen(1024, 768, -1);
    s_UserAuthorized = true;
    s_PlayedMovies.clear();
}
} // namespace recordingtest
