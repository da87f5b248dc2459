#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Threads/Mutex.h"

namespace audiokit
{
class System;
}
namespace managed
{
template <class T> class Array;
}

// The two managed float arrays through which samples cross between the
// kit's threads and managed code: the read array of script clips' sample
// requests (room for 4096 samples) and the filter array of script filters
// (the kit's block length times its widest channel count). Each array is
// made once per allocation and presented per request with its length set to
// the request, never past its room.
//
// Threads: Reallocate on the main thread; the arrays are used on the kit's
// threads under their locks. Lock order: the filter lock before the read
// lock.
class AudioScriptBuffers
{
public:
    static constexpr int32_t kReadCapacity = 4096;

    explicit AudioScriptBuffers(audiokit::System* system);
    ~AudioScriptBuffers();
    AudioScriptBuffers(const AudioScriptBuffers&) = delete;
    AudioScriptBuffers& operator=(const AudioScriptBuffers&) = delete;

    // New arrays for the kit's current block length and format; nothing
    // without a kit system.
    void Reallocate(audiokit::System* system);

    // The array with its length set to count, under the matching lock held
    // by the caller; null when count is negative or larger than the room.
    managed::Array<float>* GetReadArray(int32_t count);
    managed::Array<float>* GetFilterArray(int32_t count);

    int32_t GetReadCapacity() const { return m_ReadCapacity; }
    int32_t GetFilterCapacity() const { return m_FilterCapacity; }
    Mutex& GetFilterLock() { return m_FilterLock; }
    Mutex& GetReadLock() { return m_ReadLock; }

private:
    ScriptingObjectHandle m_ReadArray;
    int32_t m_ReadCapacity = 0;
    ScriptingObjectHandle m_FilterArray;
    int32_t m_FilterCapacity = 0;
    Mutex m_FilterLock;
    Mutex m_ReadLock;
};
