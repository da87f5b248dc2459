#pragma once

#include <atomic>
#include <cstdint>

// The real-time GI runtime's input light falloff table: 16 falloff values
// sampled at fixed normalised distances. The runtime owns one shared instance
// (one reference) and every light's GI record holds one more; the holder that
// drops the last deletes it.
//
// Threads: the count changes atomically; the values are filled once, before
// the table is shared.
class VeltoInputLightFalloffTable
{
public:
    static constexpr int kEntryCount = 16;

    VeltoInputLightFalloffTable();
    // Frees the 16 values ("GI") and clears the pointer.
    virtual void ReleaseStorage();
    virtual ~VeltoInputLightFalloffTable();
    VeltoInputLightFalloffTable(const VeltoInputLightFalloffTable&) = delete;
    VeltoInputLightFalloffTable& operator=(const VeltoInputLightFalloffTable&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Null once the storage is released.
    float* GetValues() { return m_Values; }
    const float* GetValues() const { return m_Values; }

private:
    std::atomic<int> m_RefCount{1};
    float* m_Values = nullptr;
};

// Entries 0 and 1 are 0; 2 to 14 the engine's attenuation at the table's
// fixed distances; 15 stays at 1. Called by the GI runtime once it exists.
void FillLightFalloffTable(VeltoInputLightFalloffTable& table);
