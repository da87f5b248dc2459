#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Runtime/Serialize/Managed/Tests/Support/ManagedSerializeTestClasses.h"

class AudioClip;

// A managed clip for the engine's script clips: its two entry points record
// each request and fill the samples with a value (value + step x the
// request's number), or raise.
namespace audioclipscripttest
{
constexpr const char* kScriptClipAssembly = "AudioClipTests.dll";

struct ClipRecord
{
    std::mutex lock;
    std::vector<int32_t> reads;
    std::vector<int32_t> positions;
    std::vector<std::thread::id> readThreads;
    float value = 0.25f;
    float step = 0.0f;
    bool raise = false;
    // Reads are counted and not listed (for long runs).
    bool countOnly = false;
    int64_t readCount = 0;
    // Generations of clips already destroyed; a read for one is counted.
    std::vector<int32_t> released;
    int64_t readsAfterRelease = 0;

    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        reads.clear();
        positions.clear();
        readThreads.clear();
        value = 0.25f;
        step = 0.0f;
        raise = false;
        countOnly = false;
        readCount = 0;
        released.clear();
        readsAfterRelease = 0;
    }
};
ClipRecord& Requests();

class ScriptClip : public mstest::EngineObject
{
    MANAGED_CLASS(ScriptClip, mstest::EngineObject)
public:
    void InvokePCMReaderCallback_Internal(managed::Array<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);

    int32_t generation = 0;
};

// The audio classes in the script component's test world, registered once
// for the executable, with the class hooks the engine's start-up runs.
void EnsureAudioScriptTestClasses();
// Loads the test assembly once and points the audio record's clip entry
// points at the test clip's.
void EnsureScriptClipClasses();
// A script clip bound to a new test clip as its managed wrapper.
AudioClip* MakeScriptClip(const char* name, int32_t frames, int16_t channels, int32_t frequency, bool stream, int32_t generation = 0);
} // namespace audioclipscripttest
