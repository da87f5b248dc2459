#pragma once

#include <cstdint>
#include <deque>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Culling/ReflectionProbeTables.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;

// A pair of render textures a real-time probe renders and filters with; in
// use from the probe's first render stage to its finish, then free for the
// next probe whose key is equal.
struct ReflectionProbePoolEntry
{
    Hash128 key;
    bool free = false;
    RenderTexture* first = nullptr;
    RenderTexture* second = nullptr;
    // The textures' ids: the pool destroys only a texture that still lives
    // (the engine's shut-down may have destroyed every object first).
    InstanceID firstID = kInstanceIDNone;
    InstanceID secondID = kInstanceIDNone;
    bool ownsTextures = true;
};

// Stages of a queued probe render.
enum ReflectionProbeStage : uint32_t
{
    kProbeStageRenderFaces = 0,
    kProbeStageConvolve = 1,
    kProbeStageFinish = 2,
    kProbeStageComplete = 3,
};

struct ReflectionProbeQueueItem
{
    ReflectionProbe* probe = nullptr;
    uint32_t faceMask = 63;
    uint32_t stage = kProbeStageRenderFaces;
};

// The one manager of the enabled reflection probes: their list in enabling
// order, the staged rendering of real-time probes over frames (one
// time-sliced item per frame, complete renders at once), the pool of
// render-texture pairs, the hidden "Reflection Probes Camera", and the bounds
// and data tables culling and the render loops read (published as the
// culling module's ReflectionProbeTables).
//
// Threads: main thread; the tables are rebuilt under their mutex.
class ReflectionProbes : public ReflectionProbeTables
{
public:
    ReflectionProbes();
    ~ReflectionProbes() override;

    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    bool IsListed(const ReflectionProbe& probe) const;
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // Queues a stage for a listed probe; refused with the recursive-rendering
    // warning while the queues are processed.
    void ScheduleProbeUpdate(uint32_t stage, ReflectionProbe& probe, uint32_t faceMask);
    // The frame's work: every-frame probes scheduled, the tables rebuilt, the
    // queues processed; whether a finish ran.
    bool Update();
    void RebuildProbeData();
    void FillProbeData(ReflectionProbe& probe, int index);
    bool ProcessQueues();
    void ExecuteItem(const ReflectionProbeQueueItem& item);

    void SetDefaultReflection(InstanceID texture, float intensity);
    InstanceID GetDefaultReflectionTexture() const { return m_DefaultReflection.GetInstanceID(); }
    float GetDefaultReflectionIntensity() const { return m_DefaultIntensity; }
    Vector4f GetDefaultHDRDecodeValues() const;
    // The 31 values of a renderer's reflection data for "no probe".
    const float* GetDefaultReflectionData() const { return defaultReflection; }

    // The hidden camera, made on first use.
    Camera& GetRenderCamera();
    ReflectionProbePoolEntry* AcquirePoolEntry(ReflectionProbe& probe);
    void ReleasePoolEntry(ReflectionProbe& probe);
    // Frees every free entry; with destroyTextures its textures too.
    void ReleasePool(bool destroyTextures);
    const dynamic_array<ReflectionProbePoolEntry*>& GetPool() const { return m_Pool; }
    Hash128 ComputePoolKey(const ReflectionProbe& probe) const;

    size_t GetImmediateQueueSize() const { return m_ImmediateQueue.size(); }
    size_t GetTimeSlicedQueueSize() const { return m_TimeSlicedQueue.size(); }
    bool IsSchedulingAllowed() const { return m_SchedulingAllowed; }
    // Forgets the cached quality flag (read again on the next queue pass).
    void InvalidateQualityFlag() { m_CachedQualityFlag = -1; }

    static bool UseMipmappedRealtimeTextures();

private:
    void RenderFaces(ReflectionProbe& probe, uint32_t faceMask);
    void ConvolveFaces(ReflectionProbe& probe, uint32_t faceMask, int mode);
    void FinishProbe(ReflectionProbe& probe);
    void CopyToProbeTexture(ReflectionProbe& probe, ReflectionProbePoolEntry& entry);
    void RebuildDefaultReflectionData();
    void RemoveFromQueues(ReflectionProbe& probe);

    PPtr<Texture> m_DefaultReflection;
    float m_DefaultIntensity = 1.0f;
    PPtr<Camera> m_RenderCamera;
    dynamic_array<ReflectionProbe*> m_Probes{kMemDynamicArray};
    int m_CachedQualityFlag = -1;
    dynamic_array<ReflectionProbePoolEntry*> m_Pool{kMemRenderer};
    dynamic_array<ReflectionProbeQueueItem> m_ImmediateQueue{kMemRenderer};
    std::deque<ReflectionProbeQueueItem> m_TimeSlicedQueue;
    bool m_SchedulingAllowed = true;
};

// The manager, null before start-up and after shut-down.
ReflectionProbes* GetReflectionProbesPtr();
ReflectionProbes& GetReflectionProbes();
void CreateReflectionProbes();
void DestroyReflectionProbes();

// The 64-bit value a graphics device puts first into the pool keys.
uint64_t GetGfxDevicePoolKeyValue();
