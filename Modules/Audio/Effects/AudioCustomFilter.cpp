/*
 * Runs a script's audio callback inside the kit's mixer by way of a custom DSP unit. The script
 * component drives a filter through four slots that pass it around as an untyped pointer, and the
 * filter makes its unit on demand. Main thread and mixer meet in the unit's user data, which
 * outlives the filter's hold on it: the filter pointer there is guarded by a mutex and the enabled
 * flag is atomic. Letting go follows a fixed order: stop the source, clear the pointer, release
 * the unit, and the unit's release callback then frees the user data.
 */
#include "Modules/Audio/Effects/AudioCustomFilter.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Manager/AudioScriptBuffers.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
constexpr const char* kFilterPath = "./Modules/Audio/Public/AudioCustomFilter";

// The unit's kit user data: cleared under its mutex when the filter lets
// its unit go.
struct FilterUserData
{
    AudioCustomFilter* filter;
    Mutex mutex;
    // The behaviour's enabled state as its enable and disable steps last
    // set it: what the kit's thread reads in place of the behaviour itself.
    std::atomic<bool> enabled{false};
};

// Undoes the placement new in CreateDSP, so the destructor is called by hand before the memory
// goes back. Its signature lets it run as a background job too.
void FreeUserData(void* data)
{
    auto* userData = static_cast<FilterUserData*>(data);
    userData->~FilterUserData();
    VELTO_FREE(kMemAudio, userData);
}

audiokit::Result UserDataOf(audiokit::DSPState* state, FilterUserData*& userData)
{
    void* data = nullptr;
    const audiokit::Result result = state->instance->GetUserData(&data);
    userData = static_cast<FilterUserData*>(data);
    return result;
}

void PassThrough(const float* input, float* output, uint32_t length, int channels)
{
    if (input != output && channels > 0)
        std::memcpy(output, input, size_t(length) * size_t(channels) * sizeof(float));
}

// The user data's mutex is held for the whole block, script call included, so a slow script method
// also holds up a Cleanup waiting on the main thread.
audiokit::Result ReadCallback(audiokit::DSPState* state, float* input, float* output, uint32_t length, int inChannels, int)
{
    FilterUserData* userData = nullptr;
    const audiokit::Result found = UserDataOf(state, userData);
    if (found != audiokit::kOk || userData == nullptr)
        return found;
    userData->mutex.Lock();
    AudioCustomFilter* filter = userData->filter;
    MonoBehaviour* behaviour = filter != nullptr ? filter->GetBehaviour() : nullptr;
    AudioManager* manager = GetAudioManager();
    AudioScriptBuffers* present = manager != nullptr ? manager->GetScriptBuffersIfPresent() : nullptr;
    // The acquire load pairs with the release store in SetFilterBypass.
    if (behaviour != nullptr && userData->enabled.load(std::memory_order_acquire) && present != nullptr)
    {
        // The kit's thread has to be attached to the scripting domain before it touches managed
        // objects, so this scope opens ahead of the array, the wrapper and the call.
        ScriptingThreadAttachScope attach(GetScriptingDomain());
        AudioScriptBuffers& buffers = *present;
        // Filters share one managed array, so the lock is held from the copy in, through the
        // script call, to the copy out. Otherwise another unit's block could overwrite the samples
        // in between.
        buffers.GetFilterLock().Lock();
        // Counts samples over all channels: 1024 frames of 2 channels make 2048 floats, or 8192
        // bytes to copy.
        const int32_t count = static_cast<int32_t>(length) * inChannels;
        // A block wider than the array is passed through as it came.
        managed::Array<float>* samples = buffers.GetFilterArray(count);
        if (samples != nullptr)
        {
            std::memcpy(samples->GetData(), input, size_t(count) * sizeof(float));
            ScriptingObjectRef instance = GetOrCreateScriptingWrapper(behaviour);
            ScriptingMethod method = behaviour->GetMethod(kScriptMessageAudioFilterRead);
            if (instance != nullptr && method != nullptr)
            {
                ScriptingMethodCall call(instance.Get(), method);
                call.AddArray(samples);
                call.AddInt(inChannels);
                call.instanceID = behaviour->GetInstanceID();
                ScriptingExceptionRef exception;
                call.Invoke(&exception);
                if (exception == nullptr)
                    std::memcpy(output, samples->GetData(), size_t(count) * sizeof(float));
            }
        }
        else
            PassThrough(input, output, length, inChannels);
        buffers.GetFilterLock().Unlock();
    }
    else
    {
        // No filter or a disabled behaviour while the unit is not bypassed:
        // the block goes on as it came.
        PassThrough(input, output, length, inChannels);
    }
    userData->mutex.Unlock();
    return audiokit::kOk;
}

// Called by the kit when the unit is released, which Cleanup triggers after clearing the filter
// pointer. Frees the user data only; the filter itself belongs to the script component.
audiokit::Result ReleaseCallback(audiokit::DSPState* state)
{
    FilterUserData* userData = nullptr;
    const audiokit::Result found = UserDataOf(state, userData);
    if (found != audiokit::kOk || userData == nullptr)
        return found;
    // Freed off the mixer thread, after any read that still holds it.
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleJob(&FreeUserData, userData);
    else
        FreeUserData(userData);
    return audiokit::kOk;
}

// The script component's slots.
void* CreateFilterFor(MonoBehaviour& behaviour)
{
    // The filter array is made here, on the main thread, before the mixer
    // asks for it (a read without it passes the block through).
    if (AudioManager* manager = GetAudioManager(); manager != nullptr && !manager->IsAudioDisabled())
        manager->GetScriptBuffers();
    return new AudioCustomFilter(&behaviour);
}

// The slots hand back the exact pointer CreateFilterFor returned as void*, which is what makes
// these static casts valid.
void* FilterDSP(void* filter)
{
    return static_cast<AudioCustomFilter*>(filter)->GetDSP();
}

// Goes through GetDSP, so it makes the unit when there is none and does nothing when none can be
// made.
void SetFilterBypass(void* filter, bool bypass)
{
    if (audiokit::DSP* dsp = static_cast<AudioCustomFilter*>(filter)->GetDSP())
    {
        void* data = nullptr;
        // The flag is stored before the bypass changes. When the filter is switched on, the first
        // block the kit reads already finds it enabled; when it is switched off, blocks read
        // before the bypass takes hold pass through.
        if (dsp->GetUserData(&data) == audiokit::kOk && data != nullptr)
            static_cast<FilterUserData*>(data)->enabled.store(!bypass, std::memory_order_release);
        dsp->SetBypass(bypass);
    }
}

void ReleaseFilter(void* filter)
{
    delete static_cast<AudioCustomFilter*>(filter);
}
} // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* behaviour) : m_Behaviour(behaviour)
{
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::CreateDSP()
{
    AudioManager* manager = GetAudioManager();
    // Leaves m_DSP null when there is no kit system to use, so the next GetDSP tries again.
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (m_DSP == nullptr)
    {
        void* memory = VELTO_MALLOC_ALIGNED(kMemAudio, sizeof(FilterUserData), 8);
        // A new unit has had no enable or disable step of its own, so the flag starts from the
        // behaviour's present state.
        auto* userData = new (memory) FilterUserData{this, {}, {m_Behaviour != nullptr && m_Behaviour->GetEnabled()}};
        audiokit::DSPDescription description{};
        description.read = &ReadCallback;
        description.release = &ReleaseCallback;
        description.userData = userData;
        const audiokit::Result result = manager->GetFMODSystem()->CreateDSP(&description, &m_DSP);
        if (result != audiokit::kOk || m_DSP == nullptr)
        {
            ReportKitError(kFilterPath, 134, "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)", result);
            m_DSP = nullptr;
            // No unit took the user data over, so it is freed here and not through the release
            // callback.
            FreeUserData(userData);
            return;
        }
        // The kit hands the description's user data to the callbacks' state;
        // the unit's own user data is what the callbacks read.
        m_DSP->SetUserData(userData);
        m_DSP->SetBypass(true);
    }
    m_Domain = GetScriptingDomain();
}

// The user data is cast without a check of its type, hence the limit to filters' units. The mutex
// covers just the read of the pointer: the caller relies on filters being destroyed on the main
// thread for as long as it uses the result.
AudioCustomFilter* AudioCustomFilter::FromDSP(audiokit::DSP* dsp)
{
    void* data = nullptr;
    if (dsp == nullptr || dsp->GetUserData(&data) != audiokit::kOk || data == nullptr)
        return nullptr;
    auto* userData = static_cast<FilterUserData*>(data);
    userData->mutex.Lock();
    AudioCustomFilter* filter = userData->filter;
    userData->mutex.Unlock();
    return filter;
}

// Can still return null, for instance with audio disabled. After a Cleanup it makes a fresh unit,
// which starts bypassed again.
audiokit::DSP* AudioCustomFilter::GetDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

// Does nothing to the unit when there is none, so the destructor may run it again after an
// explicit call.
void AudioCustomFilter::Cleanup()
{
    if (m_DSP != nullptr)
    {
        // The source must stop first, while the unit it plays still exists.
        if (m_PlayingSource != nullptr)
            m_PlayingSource->Stop(true);
        void* data = nullptr;
        if (m_DSP->GetUserData(&data) == audiokit::kOk && data != nullptr)
        {
            auto* userData = static_cast<FilterUserData*>(data);
            userData->mutex.Lock();
            userData->filter = nullptr;
            userData->mutex.Unlock();
        }
        // Releasing the unit leads to ReleaseCallback, which frees the user data, so nothing below
        // may use that pointer. A failed release is reported and the unit is forgotten all the
        // same.
        if (const audiokit::Result result = m_DSP->Release(); result != audiokit::kOk)
            ReportKitError(kFilterPath, 165, "m_DSP->release()", result);
        m_DSP = nullptr;
    }
    m_Domain = nullptr;
}

// The pointer createAudioFilter returns is the handle for the other three slots, and
// releaseAudioFilter ends its life by deleting the filter.
void InstallAudioFilterSlots()
{
    ScriptComponentModules& modules = GetScriptComponentModules();
    modules.createAudioFilter = &CreateFilterFor;
    modules.audioFilterDSP = &FilterDSP;
    modules.setAudioFilterBypass = &SetFilterBypass;
    modules.releaseAudioFilter = &ReleaseFilter;
}
