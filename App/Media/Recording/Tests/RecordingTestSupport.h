#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "App/Media/Recording/NativeRecorderBridge.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Logging/LogHooks.h"

class TimeManager;

// The engine under the recorder: the runtime with the engine's shared and
// core modules and the recorder's classes, the object model with script
// components and render textures, every internal call registered (screen,
// target frame rate and data folder through doubles), a recording graphics
// device whose native texture pointers are the texture ids, and a native
// recorder double that writes down every call. One delayed-call manager
// lives for the whole run: the persistent helper's coroutine stays on it.
namespace recordingtest
{
void EnsureRecordingTestEnvironment();

// The frame-end point of the player loop: the end-of-frame coroutines.
void EndFrame();
// The objects destroyed with a delay of 0 go, as after the frame's update.
void RunDelayedDestroys();

// The data folder Application.persistentDataPath answers: a fresh folder
// of this run, removed at exit.
const std::string& TestDataFolder();
// Application.temporaryCachePath answers the folder "cache" beside it.

void SetScreen(int32_t width, int32_t height, int32_t targetFrameRate);
// What Time.realtimeSinceStartup answers (0 until set).
void SetRealtimeSinceStartup(float seconds);
// What Application.platform answers; 8 (this system) by default.
void SetPlatformCode(int32_t code);
// What Application.HasUserAuthorization answers for any mode (true at each
// test's start); a request answers a finished operation.
void SetUserAuthorized(bool authorized);
// Each full-screen movie asked for, as "<path> on <r>,<g>,<b> control <mode>
// scaling <mode>"; emptied at each test's start.
std::vector<std::string>& PlayedMovies();
// One player-loop frame on the clock of the time manager: time, Start,
// Update, the coroutines, LateUpdate and the frame end.
void PlayerLoopFrame(TimeManager& time);

// Stands for the native video recorder: each entry appends a line to
// Calls(); a start with a size of 0 or less is refused; a render event reports the frames queued so far through the
// frame-encoded callback (in order) and, after the end-of-stream marker, the
// finished path through the finished callback. Safe from any thread.
class NativeRecorderDouble
{
public:
    static NativeRecorderDouble& Get();
    static const Recording::NativeRecorderEntries& Entries();

    void Reset();
    std::vector<std::string> Calls();
    // Render events seen (by event id 108148850).
    int RenderEvents();
    // Whether render events report frames and finish files by themselves.
    void SetAutomatic(bool automatic);
    // The callbacks as the native side calls them.
    void ReportFrameEncoded(intptr_t handle);
    void ReportFinished(const char* path);
    bool HasCallbacks();
    std::string OutputFolder();

    static constexpr const char* kFinishedPath = "/recording-test/data/recording_1.mov";

private:
    static void SetCallbacks(Recording::NativeFrameEncodedCallback frameEncoded, Recording::NativeRecordingFinishedCallback finished,
                             const char* outputFolder);
    static void Start(int32_t width, int32_t height, int32_t framerate, int32_t bitrate, int32_t keyframeInterval, bool audio,
                      int32_t sampleRate, int32_t sampleCount, int32_t channelCount);
    static void Stop();
    static bool IsRecording();
    static void EncodeFrame(intptr_t handle, int64_t timestamp);
    // "encode pixels at <timestamp> first <a,r,g,b of the first pixel>".
    static void EncodeFramePixels(const uint8_t* pixels, int64_t timestamp);
    static void EncodeSamples(const float* samples, int64_t timestamp);
    static Recording::NativeRenderEventFunction GetRenderEventFunction();
    static void RenderEvent(int32_t eventId);
    // "wait for finished files".
    static void WaitForFinishedFiles();

    void Add(std::string line);

    std::mutex m_Lock;
    std::vector<std::string> m_Calls;
    std::vector<intptr_t> m_Queued;
    bool m_Recording = false;
    bool m_Automatic = true;
    int m_RenderEvents = 0;
    int32_t m_SamplesPerBuffer = 0;
    std::string m_Folder;
    Recording::NativeFrameEncodedCallback m_FrameEncoded = nullptr;
    Recording::NativeRecordingFinishedCallback m_Finished = nullptr;
};

// A recording device whose native texture pointer is the texture's id.
class NativePointerGfxDevice final : public RecordingGfxDevice
{
public:
    void* GetNativeTexturePointer(TextureID texture) override { return reinterpret_cast<void*>(static_cast<uintptr_t>(texture.m_ID)); }
};

// The records logged while it lives.
class LogCapture
{
public:
    LogCapture() { RegisterLogCallback(&Record, this); }
    ~LogCapture() { UnregisterLogCallback(&Record, this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> errors;
    std::vector<std::string> messages;

private:
    static void Record(void* userData, const LogRecord& record, LogType type, bool)
    {
        LogCapture& capture = *static_cast<LogCapture*>(userData);
        (type == kLogTypeError || type == kLogTypeException ? capture.errors : capture.messages).push_back(record.message);
    }
};

// The managed exception a call raised, as "Namespace.Class"; empty when it
// raised none.
template <class F> std::string RaisedClass(F&& call)
{
    return managedtest::CatchManagedClass(std::forward<F>(call));
}

class RecordingTest : public ::testing::Test
{
protected:
    void SetUp() override;
};
} // namespace recordingtest
