#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Modules/Audio/Providers/SampleChunkQueue.h"
#include "Runtime/Allocator/SharedObject.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Threads/SimpleLock.h"

// A queue of interleaved float sample frames from a producer outside the
// kit (a decoder thread) to a consumer inside its mixer, one second long.
// Providers are shared by id through a process-wide registry that keeps
// the reference they were made with until Destroy. The consumer gets 64-frame fades
// where data starts and stops, optional silence padding, and drops what
// was queued before a ClearQueue.
//
// Threads: one producer thread and one consumer thread at a time, without
// locks (each owns one ring counter); listeners are called on the
// producer's thread; settings on the main thread.
class AudioSampleProvider : public ThreadSharedObject<AudioSampleProvider>
{
public:
    using FramesCallback = void (*)(void* userData, uint32_t id, uint32_t frames);

    // A new provider registered under a new id (never 0).
    static uint32_t Create(uint16_t channels, uint32_t sampleRate);
    // On success ref holds the provider (counted; the one it held before is
    // released); otherwise ref is left alone.
    static bool Acquire(uint32_t id, AudioSampleProvider*& ref);
    // The provider leaves the registry (Acquire no longer finds it) and the
    // registry's reference goes: it is deleted when its last holder lets
    // go. False for an id the registry does not hold.
    static bool Destroy(uint32_t id);
    // Lets the registry's storage and references go (the audio module's
    // shut-down).
    static void ReleaseRegistry();

    // The managed counterpart, held weakly with the current domain; null
    // forgets it.
    void SetScriptingObject(ScriptingObjectPtr object);
    bool HasScriptingObject() const;
    // Producer side: the frames queued (what did not fit is dropped and
    // reported).
    uint32_t QueueSampleFrames(const float* samples, uint32_t frames);
    // Consumer side: fills output (samples floats, whole frames) and answers
    // the frames written, silence included.
    uint32_t ConsumeSampleFrames(float* output, size_t samples);
    // The consumer drops what is queued now, fading out first.
    void ClearQueue();
    void SetPadding(bool padding);
    void SetConsuming(bool consuming) { m_Consuming.store(consuming, std::memory_order_relaxed); }
    void SetProducing(bool producing) { m_Producing.store(producing, std::memory_order_relaxed); }
    void SetFreeFrameThreshold(uint32_t frames) { m_FreeFrameThreshold.store(frames, std::memory_order_relaxed); }
    void SetManagedEventsEnabled(bool enabled) { m_ManagedEvents.store(enabled, std::memory_order_relaxed); }
    void SetFramesAvailableCallback(FramesCallback callback, void* userData);
    void SetOverflowCallback(FramesCallback callback, void* userData);

    uint32_t GetId() const { return m_Id; }
    uint16_t GetChannelCount() const { return m_Channels; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    // Frames queued and not consumed yet.
    uint32_t GetQueuedFrames() const;
    uint32_t GetCapacityFrames() const { return m_Channels > 0 ? static_cast<uint32_t>(m_Capacity / m_Channels) : 0; }

    AudioSampleProvider(uint32_t id, uint16_t channels, uint32_t sampleRate);
    virtual ~AudioSampleProvider();

private:
    size_t RingWrite(const float* samples, size_t count);
    size_t RingRead(float* output, size_t count);
    size_t RingSkip(size_t count);
    void NotifyManaged(ScriptingMethod method, uint32_t frames);

    uint32_t m_Id;
    uint16_t m_Channels;
    uint32_t m_SampleRate;
    // The managed counterpart changes on the main thread while the producer
    // notifies it: the lock covers the handle and the domain, and the
    // producer calls out holding a counted reference, not the lock.
    mutable SimpleLock m_ScriptingLock;
    ScriptingObjectHandle m_ScriptingObject;
    ScriptingDomain m_Domain = nullptr;
    std::atomic<uint32_t> m_FreeFrameThreshold{0};
    uint32_t m_LastNotifiedThreshold = 0;
    std::atomic<bool> m_ManagedEvents{false};
    FramesCallback m_FramesAvailable = nullptr;
    void* m_FramesAvailableData = nullptr;
    FramesCallback m_Overflow = nullptr;
    void* m_OverflowData = nullptr;
    std::atomic<int32_t> m_PendingSkip{0};
    std::atomic<uint64_t> m_ReadPosition{0};
    std::atomic<uint64_t> m_WritePosition{0};
    float* m_Storage = nullptr;
    size_t m_Capacity = 0;
    std::atomic<bool> m_Padding{false};
    // The consumer's fade state; the producer reads the faded-out flag's
    // copy, and a padding change asks the consumer to fade out.
    FadeState m_Fade;
    std::atomic<bool> m_FadedOut{true};
    std::atomic<bool> m_ForceFadedOut{false};
    SampleChunkQueue m_History;
    std::atomic<bool> m_Producing{true};
    std::atomic<bool> m_Consuming{true};
};
