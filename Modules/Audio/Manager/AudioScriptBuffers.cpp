#include "Modules/Audio/Manager/AudioScriptBuffers.h"

#include <algorithm>
#include <cstring>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/Array.h"

namespace
{
// Presents the array with count elements: its length field is what managed
// code reads, the room behind it stays the capacity.
managed::Array<float>* Present(const ScriptingObjectHandle& handle, int32_t capacity, int32_t count)
{
    auto* array = static_cast<managed::Array<float>*>(static_cast<managed::ArrayBase*>(handle.GetStrongObject()));
    if (array == nullptr || count < 0 || count > capacity)
        return nullptr;
    if (array->GetLength() != count)
        std::memcpy(reinterpret_cast<uint8_t*>(array) + managed::ArrayBase::kLengthOffset, &count, sizeof(count));
    return array;
}

// The array given back its whole length before the holder lets it go.
void Restore(ScriptingObjectHandle& handle, int32_t capacity)
{
    Present(handle, capacity, capacity);
}

void Allocate(ScriptingObjectHandle& handle, int32_t& capacity, int32_t count)
{
    Restore(handle, capacity);
    managed::Ref<managed::Array<float>> array = managed::Array<float>::Create(count);
    handle.AcquireStrong(array.Get());
    capacity = count;
}
} // namespace

AudioScriptBuffers::AudioScriptBuffers(audiokit::System* system)
{
    Reallocate(system);
}

AudioScriptBuffers::~AudioScriptBuffers()
{
    Restore(m_FilterArray, m_FilterCapacity);
    m_FilterArray.Release();
    Restore(m_ReadArray, m_ReadCapacity);
    m_ReadArray.Release();
}

void AudioScriptBuffers::Reallocate(audiokit::System* system)
{
    if (system == nullptr)
        return;
    // The kit is asked before the locks are taken: its mixer holds its own
    // lock while a script filter waits for the filter lock.
    uint32_t length = 0;
    int count = 0;
    system->GetDSPBufferSize(&length, &count);
    int rate = 0, outputChannels = 0, maxInputChannels = 0, resampler = 0, bits = 0;
    audiokit::SampleFormat format{};
    system->GetSoftwareFormat(&rate, &format, &outputChannels, &maxInputChannels, &resampler, &bits);
    m_FilterLock.Lock();
    m_ReadLock.Lock();
    Allocate(m_ReadArray, m_ReadCapacity, kReadCapacity);
    Allocate(m_FilterArray, m_FilterCapacity, static_cast<int32_t>(length) * std::max(outputChannels, maxInputChannels));
    m_ReadLock.Unlock();
    m_FilterLock.Unlock();
}

managed::Array<float>* AudioScriptBuffers::GetReadArray(int32_t count)
{
    return Present(m_ReadArray, m_ReadCapacity, count);
}

managed::Array<float>* AudioScriptBuffers::GetFilterArray(int32_t count)
{
    return Present(m_FilterArray, m_FilterCapacity, count);
}
