/*
 * Moves float samples from one producer to one consumer through a ring addressed by two
 * ever-growing sample counters, and finds the providers by id in a map behind a read-write lock.
 * QueueSampleFrames copies in what fits, then tells the listeners when free space has fallen to
 * the threshold or samples were dropped. ConsumeSampleFrames works off a pending skip, reads, and
 * shapes the edges with fades. The other threads leave the consumer's state alone: ClearQueue and
 * SetPadding store requests in atomics that the next ConsumeSampleFrames picks up.
 */
#include "Modules/Audio/Providers/AudioSampleProvider.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr size_t kProviderFadeFrames = FadeKernels::kFadeFrames;

// The map is made by the first Create and taken away by ReleaseRegistry, so a null pointer means
// an empty registry and has to be tested under the lock before each lookup.
struct ProviderRegistry
{
    ReadWriteSpinLock lock;
    std::map<uint32_t, AudioSampleProvider*>* providers = nullptr;
};

ProviderRegistry& Providers()
{
    static ProviderRegistry registry;
    return registry;
}

std::atomic<uint32_t> s_NextProviderId{0};

// fetch_add returns the value before the addition, so the first id is 1. When the counter wraps,
// 0xFFFFFFFF + 1 gives 0 and the loop draws again, which keeps 0 from being an id. Relaxed order
// is enough because only the uniqueness of the number matters.
uint32_t NextProviderId()
{
    uint32_t id = s_NextProviderId.fetch_add(1, std::memory_order_relaxed) + 1;
    while (id == 0)
        id = s_NextProviderId.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}
} // namespace

AudioSampleProvider::AudioSampleProvider(uint32_t id, uint16_t channels, uint32_t sampleRate)
    : ThreadSharedObject<AudioSampleProvider>(kMemAudio), m_Id(id), m_Channels(channels), m_SampleRate(sampleRate), m_History(channels)
{
    // Counted in samples, not frames: 2 channels at 48000 Hz give 96000 floats. With no channels
    // or a rate of 0 the capacity is 0 and no storage is allocated.
    m_Capacity = size_t(channels) * sampleRate;
    if (m_Capacity > 0)
        m_Storage = static_cast<float*>(VELTO_MALLOC(kMemAudio, m_Capacity * sizeof(float)));
    m_Fade.channels = channels;
    // Starting out as faded out makes the first data ramp up from silence.
    m_Fade.MarkFadedOut();
}

AudioSampleProvider::~AudioSampleProvider()
{
    m_ScriptingObject.Release();
    if (m_Storage != nullptr)
        VELTO_FREE(kMemAudio, m_Storage);
}

// The caller gets only the id; the reference the object is born with belongs to the registry, and
// whoever wants to use the provider has to Acquire it.
uint32_t AudioSampleProvider::Create(uint16_t channels, uint32_t sampleRate)
{
    const uint32_t id = NextProviderId();
    void* memory = VELTO_MALLOC_ALIGNED(kMemAudio, sizeof(AudioSampleProvider), 64);
    auto* provider = new (memory) AudioSampleProvider(id, channels, sampleRate);
    ProviderRegistry& registry = Providers();
    registry.lock.WriteLock();
    if (registry.providers == nullptr)
        registry.providers = new std::map<uint32_t, AudioSampleProvider*>();
    (*registry.providers)[id] = provider;
    registry.lock.WriteUnlock();
    return id;
}

bool AudioSampleProvider::Acquire(uint32_t id, AudioSampleProvider*& ref)
{
    ProviderRegistry& registry = Providers();
    registry.lock.ReadLock();
    AudioSampleProvider* found = nullptr;
    if (registry.providers != nullptr)
        if (auto it = registry.providers->find(id); it != registry.providers->end())
        {
            found = it->second;
            // Counted while the read lock is held: Destroy needs the write lock to unlink the
            // entry, so the registry's own reference still keeps the provider alive here.
            found->AddRef();
        }
    registry.lock.ReadUnlock();
    if (found == nullptr)
        return false;
    // The new reference was taken first, so acquiring the provider that ref already holds cannot
    // bring its count to zero in between.
    if (ref != nullptr)
        ref->Release();
    ref = found;
    return true;
}

bool AudioSampleProvider::Destroy(uint32_t id)
{
    ProviderRegistry& registry = Providers();
    registry.lock.WriteLock();
    AudioSampleProvider* found = nullptr;
    if (registry.providers != nullptr)
        if (auto it = registry.providers->find(id); it != registry.providers->end())
        {
            found = it->second;
            registry.providers->erase(it);
        }
    registry.lock.WriteUnlock();
    // Released outside the lock: the last reference deletes the provider.
    if (found != nullptr)
        found->Release();
    return found != nullptr;
}

void AudioSampleProvider::ReleaseRegistry()
{
    ProviderRegistry& registry = Providers();
    registry.lock.WriteLock();
    // The map is detached under the lock and emptied outside it, so a provider's destructor never
    // runs with the registry locked. Providers that are still held elsewhere outlive the map.
    std::map<uint32_t, AudioSampleProvider*>* providers = registry.providers;
    registry.providers = nullptr;
    registry.lock.WriteUnlock();
    if (providers == nullptr)
        return;
    for (auto& entry : *providers)
        entry.second->Release();
    delete providers;
}

// Handle and domain change under one lock, so NotifyManaged never pairs a new handle with an old
// domain.
void AudioSampleProvider::SetScriptingObject(ScriptingObjectPtr object)
{
    SimpleLock::AutoLock lock(m_ScriptingLock);
    m_ScriptingObject.Release();
    m_Domain = nullptr;
    if (object == nullptr)
        return;
    m_ScriptingObject.AcquireWeak(object);
    m_Domain = GetScriptingDomain();
}

bool AudioSampleProvider::HasScriptingObject() const
{
    SimpleLock::AutoLock lock(m_ScriptingLock);
    return m_ScriptingObject.HasTarget();
}

void AudioSampleProvider::SetFramesAvailableCallback(FramesCallback callback, void* userData)
{
    m_FramesAvailable = callback;
    m_FramesAvailableData = userData;
}

void AudioSampleProvider::SetOverflowCallback(FramesCallback callback, void* userData)
{
    m_Overflow = callback;
    m_OverflowData = userData;
}

uint32_t AudioSampleProvider::GetQueuedFrames() const
{
    if (m_Channels == 0)
        return 0;
    // Both counters run in samples and are never reduced to ring positions: write 1000 and read
    // 400 with 2 channels are 300 frames.
    const uint64_t queued = m_WritePosition.load(std::memory_order_acquire) - m_ReadPosition.load(std::memory_order_acquire);
    return static_cast<uint32_t>(queued / m_Channels);
}

// Copies in at most two pieces, up to the end of the ring and on from its start. With capacity 8,
// read 4, write 6 and count 5 there is room for 6; writing starts at index 6, puts 2 samples there
// and the other 3 at index 0. Counts and capacity are multiples of the channel count, so frames
// are never split.
size_t AudioSampleProvider::RingWrite(const float* samples, size_t count)
{
    const uint64_t write = m_WritePosition.load(std::memory_order_relaxed);
    const uint64_t read = m_ReadPosition.load(std::memory_order_acquire);
    const size_t room = static_cast<size_t>(m_Capacity + read - write);
    const size_t written = std::min(count, room);
    // The substitute divisor 1 avoids a division by zero for a ring without capacity, where
    // nothing is written anyway.
    const size_t at = static_cast<size_t>(write % (m_Capacity > 0 ? m_Capacity : 1));
    const size_t first = std::min(written, m_Capacity - at);
    if (written > 0)
    {
        std::memcpy(m_Storage + at, samples, first * sizeof(float));
        std::memcpy(m_Storage, samples + first, (written - first) * sizeof(float));
    }
    // Stored with release order after the copies, so a consumer that sees the new counter also
    // sees the samples.
    m_WritePosition.store(write + written, std::memory_order_release);
    return written;
}

size_t AudioSampleProvider::RingRead(float* output, size_t count)
{
    const uint64_t read = m_ReadPosition.load(std::memory_order_relaxed);
    const uint64_t write = m_WritePosition.load(std::memory_order_acquire);
    const size_t taken = std::min(count, static_cast<size_t>(write - read));
    const size_t at = static_cast<size_t>(read % (m_Capacity > 0 ? m_Capacity : 1));
    const size_t first = std::min(taken, m_Capacity - at);
    if (taken > 0)
    {
        std::memcpy(output, m_Storage + at, first * sizeof(float));
        std::memcpy(output + first, m_Storage, (taken - first) * sizeof(float));
    }
    // Moving the counter gives the space back to the producer, so it must follow the copies out of
    // the ring.
    m_ReadPosition.store(read + taken, std::memory_order_release);
    return taken;
}

size_t AudioSampleProvider::RingSkip(size_t count)
{
    const uint64_t read = m_ReadPosition.load(std::memory_order_relaxed);
    const uint64_t write = m_WritePosition.load(std::memory_order_acquire);
    const size_t skipped = std::min(count, static_cast<size_t>(write - read));
    m_ReadPosition.store(read + skipped, std::memory_order_release);
    return skipped;
}

void AudioSampleProvider::NotifyManaged(ScriptingMethod method, uint32_t frames)
{
    if (method == nullptr)
        return;
    // This first look spares the thread attachment when there is no counterpart. The domain is
    // copied out so that the attachment happens without the lock held.
    ScriptingDomain domain = nullptr;
    {
        SimpleLock::AutoLock lock(m_ScriptingLock);
        if (!m_ScriptingObject.HasTarget())
            return;
        domain = m_Domain;
    }
    ScriptingThreadAttachScope attach(domain);
    ScriptingObjectRef object;
    {
        // Resolved while the handle cannot be freed (and its slot reused);
        // the reference then keeps the object for the call.
        SimpleLock::AutoLock lock(m_ScriptingLock);
        object = GetScriptingObjectFromHandle(m_ScriptingObject);
    }
    // A collected counterpart (or one let go meanwhile) is skipped.
    if (object == nullptr)
        return;
    ScriptingMethodCall call(object.Get(), method);
    call.AddInt(static_cast<int32_t>(frames));
    ScriptingExceptionRef exception;
    call.Invoke(&exception);
}

uint32_t AudioSampleProvider::QueueSampleFrames(const float* samples, uint32_t frames)
{
    if (samples == nullptr || !m_Producing.load(std::memory_order_relaxed) || m_Channels == 0)
        return 0;
    const size_t offered = size_t(frames) * m_Channels;
    if (offered == 0)
        return 0;
    const uint64_t read = m_ReadPosition.load(std::memory_order_acquire);
    const uint64_t write = m_WritePosition.load(std::memory_order_relaxed);
    const uint32_t freeBefore = static_cast<uint32_t>((m_Capacity + read - write) / m_Channels);
    const size_t written = RingWrite(samples, offered);
    const uint32_t queued = static_cast<uint32_t>(written / m_Channels);

    const uint32_t threshold = m_FreeFrameThreshold.load(std::memory_order_relaxed);
    const uint32_t after = freeBefore - queued;
    // Notifies once per crossing. With threshold 1000, free space going from 1200 to 900 notifies;
    // the next write starts at 900 and stays quiet. If the threshold is then raised to 1500, the
    // last notified value 1000 is below it and the next write notifies again.
    const bool notify = freeBefore > threshold ? after <= threshold : (m_LastNotifiedThreshold < threshold && after <= threshold);
    const AudioScriptingClasses* classes = GetAudioScriptingClassesIfPresent();
    if (notify)
    {
        m_LastNotifiedThreshold = threshold;
        // Frames that are due to be skipped do not count as queued. The consumer advances the read
        // counter before it lowers the pending skip, so the difference can be briefly negative and
        // is clamped to 0.
        int64_t count = int64_t(GetQueuedFrames()) - m_PendingSkip.load(std::memory_order_acquire);
        if (count < 0)
            count = 0;
        // While the consumer is not faded out, the reported count is one fade length lower: 1000
        // queued with 200 to skip gives 800, reported as 736.
        if (!m_FadedOut.load(std::memory_order_acquire))
            count = count > int64_t(kProviderFadeFrames) ? count - int64_t(kProviderFadeFrames) : 0;
        if (m_FramesAvailable != nullptr)
            m_FramesAvailable(m_FramesAvailableData, m_Id, static_cast<uint32_t>(count));
        if (m_ManagedEvents.load(std::memory_order_relaxed) && classes != nullptr)
            NotifyManaged(classes->audioSampleProviderInvokeSampleFramesAvailable, static_cast<uint32_t>(count));
    }
    if (written < offered)
    {
        // What gets lost is the end of the offered samples; frames already in the ring are not
        // overwritten.
        const uint32_t dropped = static_cast<uint32_t>((offered - written) / m_Channels);
        if (m_Overflow != nullptr)
            m_Overflow(m_OverflowData, m_Id, dropped);
        if (classes != nullptr)
            NotifyManaged(classes->audioSampleProviderInvokeSampleFramesOverflow, dropped);
        WarningString(Format("AudioSampleProvider buffer overflow. %u sample frames discarded.", dropped).c_str());
    }
    return queued;
}

uint32_t AudioSampleProvider::ConsumeSampleFrames(float* output, size_t samples)
{
    if (output == nullptr || m_Channels == 0 || samples < m_Channels)
        return 0;
    const size_t channels = m_Channels;
    // Rounded down to whole frames: 1025 samples with 2 channels become 1024.
    const size_t wanted = samples / channels * channels;
    const size_t fadeSamples = kProviderFadeFrames * channels;
    // The exchange takes the request and clears it in one step, so each padding change acts once,
    // on the consumer's own thread.
    if (m_ForceFadedOut.exchange(false, std::memory_order_acq_rel))
        m_Fade.MarkFadedOut();
    // At speed 1 no history is kept.
    m_History.Clear();
    const bool padding = m_Padding.load(std::memory_order_relaxed);
    const bool consuming = m_Consuming.load(std::memory_order_relaxed);

    size_t end = 0;
    const uint64_t available = m_WritePosition.load(std::memory_order_acquire) - m_ReadPosition.load(std::memory_order_relaxed);
    if (available > 0)
    {
        size_t at = 0;
        const int32_t skip = m_PendingSkip.load(std::memory_order_acquire);
        if (skip > 0)
        {
            size_t readFrames = 0;
            if (!m_Fade.fadedOut)
            {
                // Up to 64 of the frames to be dropped are still played as a fade-out, and the
                // rest are skipped. A skip of 1000 plays 64 and drops 936; newer data then follows
                // in the same block with a fade-in.
                const size_t count = std::min(std::min<size_t>(kProviderFadeFrames, size_t(skip)) * channels, wanted);
                const size_t read = RingRead(output, count);
                FadeKernels::Ramp(output, output, read, m_Channels, 1.0f, 0.0f);
                m_Fade.MarkFadedOut();
                readFrames = read / channels;
                at = read;
            }
            const size_t skipped = RingSkip((size_t(skip) - readFrames) * channels) / channels;
            m_PendingSkip.fetch_sub(static_cast<int32_t>(readFrames + skipped), std::memory_order_acq_rel);
        }
        else if (consuming && m_Fade.fadedOut)
        {
            const size_t silence = std::min(fadeSamples, wanted);
            std::memset(output, 0, silence * sizeof(float));
            at = silence;
        }
        size_t read = 0;
        // With consuming off nothing is read and this stays true, so the branch below marks the
        // fade state and pads the block while the ring keeps its data.
        bool dry = true;
        if (consuming)
        {
            read = RingRead(output + at, wanted - at);
            // A ring emptied exactly at the end of the block counts as dry too: the fade-out has
            // to be applied now, since samples already handed out cannot be ramped later.
            dry = m_WritePosition.load(std::memory_order_acquire) == m_ReadPosition.load(std::memory_order_relaxed);
        }
        if (read > 0 && m_Fade.fadedOut)
        {
            FadeKernels::RampMirrored(output + at, output + at, std::min(read, fadeSamples), m_Channels, 0.0f, 1.0f);
            m_Fade.fadedOut = 0;
        }
        end = at + read;
        if (read < wanted - at || dry)
        {
            // The ramp covers the last samples read, at most one fade length. A read shorter than
            // that can carry both the fade-in and the fade-out.
            const size_t tail = std::min(read, fadeSamples);
            FadeKernels::Ramp(output + end - tail, output + end - tail, tail, m_Channels, 1.0f, 0.0f);
            m_Fade.MarkFadedOut();
            if (read < wanted - at && padding)
            {
                std::memset(output + end, 0, (wanted - end) * sizeof(float));
                end = wanted;
            }
        }
    }
    else if (padding)
    {
        std::memset(output, 0, wanted * sizeof(float));
        end = wanted;
    }
    // The producer cannot read m_Fade, so it gets this copy for its frame count.
    m_FadedOut.store(m_Fade.fadedOut != 0, std::memory_order_release);
    return static_cast<uint32_t>(end / channels);
}

// Only records how many frames to drop, because the read counter belongs to the consumer. The new
// count replaces the old one instead of adding to it, as frames still pending are part of the
// queue: 300 pending among 500 queued becomes 500. If the exchange fails, the queue is measured
// again.
void AudioSampleProvider::ClearQueue()
{
    if (m_Channels == 0)
        return;
    int32_t expected = m_PendingSkip.load(std::memory_order_acquire);
    for (;;)
    {
        const int32_t frames = static_cast<int32_t>(GetQueuedFrames());
        if (m_PendingSkip.compare_exchange_weak(expected, frames, std::memory_order_acq_rel))
            return;
    }
}

void AudioSampleProvider::SetPadding(bool padding)
{
    if (m_Padding.exchange(padding, std::memory_order_relaxed) != padding)
        m_ForceFadedOut.store(true, std::memory_order_release);
}
