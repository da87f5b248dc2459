#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Host/GIKit/GIDataObjects.h"

// The kit's runtime: the multithreaded CPU update manager with its systems,
// solution spaces, probe sets, lights and environments, the solve step and
// the interfaces the engine implements (thread group, GPU texture updater).
// The stand-in solves a small radiosity system per GI system (README.md).
namespace Enlighten
{
// A 128-bit kit id (the GUID of a core or a light), compared as two
// unsigned 64-bit words, first word first.
struct GeoGuid
{
    uint64_t a = 0;
    uint64_t b = 0;
    static GeoGuid FromBytes(const uint8_t bytes[16]);
    friend bool operator==(const GeoGuid& l, const GeoGuid& r) { return l.a == r.a && l.b == r.b; }
    friend bool operator!=(const GeoGuid& l, const GeoGuid& r) { return !(l == r); }
    friend bool operator<(const GeoGuid& l, const GeoGuid& r) { return l.a != r.a ? l.a < r.a : l.b < r.b; }
};

// Irradiance output formats of a solution space and of the manager.
constexpr int32_t kIrradianceOutputRgb9e5 = 5;
constexpr int32_t kIrradianceOutputRgbm = 6;
// Format codes an updater answers to: RGB9E5, and four 8-bit channels.
constexpr int32_t kGpuTextureFormatRgb9e5 = 11;
constexpr int32_t kGpuTextureFormatRgba8 = 3;
// RGBM output holds values up to this (the engine decodes with it).
constexpr float kRgbmRange = 5.0f;
// A system's output counts as converged after this many solve steps since
// its last change of input.
constexpr int32_t kConvergedAfterSteps = 16;
// Spherical-harmonic coefficients per colour channel of a probe.
constexpr int32_t kProbeCoefficients = 9;
constexpr int32_t kProbeOutputBytes = 3 * kProbeCoefficients * 4;

// The engine's writer into one system's rectangle of an output texture.
class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() = default;
    virtual void* GetTexturePointer() = 0;
    virtual int32_t GetRowBytes() = 0;
    virtual int32_t GetLockFlags() = 0;
    virtual int32_t GetSliceCount() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Invalidate() = 0;
    virtual void Flush() = 0;
    virtual bool IsFormatCompatible(int32_t formatCode) = 0;
};

// The engine's texture object handed to a solution space; the engine owns
// it (the system releases it).
class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() = default;
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

class CpuUpdateManager;

// Told by a task whether to stop early; optional.
class IStopTest
{
public:
    virtual ~IStopTest() = default;
    virtual bool ShouldStop() = 0;
};

// One worker's task as the kit hands it to the thread group.
struct ThreadTask
{
    CpuUpdateManager* m_Worker = nullptr;
    IStopTest* m_Stop = nullptr;
    int32_t m_WorkerIndex = 0;
};
static_assert(sizeof(ThreadTask) == 24);

// The engine's worker threads.
class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual ~IThreadGroup() = default;
    virtual void CreateThreads() = 0;
    virtual void DestroyThreads() = 0;
    virtual int32_t GetThreadCount() = 0;
    // Runs tasks[i] on worker i for every worker; returns once all ended.
    virtual void RunTasks(ThreadTask* tasks) = 0;
};

// The manager's properties, as the engine fills them.
struct UpdateManagerProperties
{
    void* m_GpuTextureAllocator = nullptr;
    int32_t m_IrradianceOutputFormat = kIrradianceOutputRgb9e5;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 1;
    int32_t m_SolveType = 0;
    int32_t m_MaxProbeSetUpdates = 4;
    void* m_StatsProfile = nullptr;
    IThreadGroup* m_ThreadGroup = nullptr;
    void* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    int32_t m_WorkerThreadAffinity = -1;
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    bool m_UseProbeSetLod = false;
};

// The system parameters, in the engine's order. The stand-in uses the
// indirect output scale (scales the written output) and the bounce scale
// (scales light passed between patches).
struct SystemParameters
{
    int32_t m_Revision = 1;
    float m_IndirectOutputScale = 1.0f;
    float m_BounceScale = 0.9f;
    float m_RuntimeFactor = 1.0f;
    float m_Threshold = 0.0625f;
    float m_Weight = 1.0f;
    int32_t m_Reserved = 0;
    uint8_t m_Flags = 0x3C;
};

// Kit light types.
constexpr int32_t kLightSpot = 0;
constexpr int32_t kLightPoint = 1;
constexpr int32_t kLightDirectional = 2;
constexpr int32_t kLightFalloffEntries = 16;

// The kit's default falloff table: entry i is the attenuation at i / 15 of
// the light's range.
void GetDefaultLightFalloffTable(float table[kLightFalloffEntries]);

// A light as sent; copied into the command. Angles in radians; the
// direction is where the light shines.
struct InputLight
{
    GeoGuid m_Id;
    int32_t m_Type = kLightDirectional;
    float m_Position[3] = {0, 0, 0};
    float m_Direction[3] = {0, 0, 1};
    float m_Colour[4] = {0, 0, 0, 0};
    float m_Range = 0.0f;
    float m_SpotAngle = 0.0f;
    float m_InnerAngle = 0.0f;
    float m_Falloff[kLightFalloffEntries] = {};
};

// The light arriving at a point with a normal (null normal: from every
// side, as at a probe), from one light: colour times attenuation.
void EvaluateLight(const InputLight& light, const float position[3], const float* normal, float out[3]);

// The inputs the manager took, counted as they are applied: light updates
// and removals (of a light it had), environments set and clear requests
// (also of one it did not have), albedo data, full-update requests and
// system parameters.
struct InputCounts
{
    uint32_t lightUpdates = 0;
    uint32_t lightRemovals = 0;
    uint32_t environmentSets = 0;
    uint32_t environmentClears = 0;
    uint32_t albedoUpdates = 0;
    uint32_t fullUpdateRequests = 0;
    uint32_t parameterSets = 0;
};

// One system's solution: its patches' irradiance and radiosity, the output
// it writes through the two updaters.
class SolutionSpace
{
public:
    // Writes the latest solve into both outputs; true when there was a new
    // solve since the last finished update.
    virtual bool UpdateOutput();
    // Marks the latest output as taken.
    virtual void FinishUpdate();
    // Output 0 (irradiance) or 1 (directionality) written at least once.
    virtual bool IsOutputValid(int32_t index) const;
    // kConvergedAfterSteps steps since the last change of input.
    virtual bool IsConverged() const;
    virtual ~SolutionSpace() = default;

    int32_t GetPatchCount() const { return static_cast<int32_t>(m_Irradiance.size() / 3); }
    // The patch's irradiance (3 floats, unscaled) after the last step.
    const float* GetPatchIrradiance(int32_t patch) const { return &m_Irradiance[static_cast<size_t>(patch) * 3]; }
    int32_t GetStepsSinceChange() const { return m_StepsSinceChange.load(); }

private:
    friend class CpuUpdateManager;
    friend class CpuSystem;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Format = kIrradianceOutputRgb9e5;
    IGpuTexture* m_Textures[2] = {nullptr, nullptr};
    std::vector<float> m_Positions;     // 3 per patch
    std::vector<float> m_Normals;       // 3 per patch
    std::vector<float> m_FormFactors;   // patch x patch, row = receiver
    std::vector<int32_t> m_TexelPatch;  // per output texel, -1 none
    std::vector<float> m_Irradiance;    // 3 per patch
    std::vector<float> m_Radiosity;     // 3 per patch
    float m_OutputScale = 1.0f;
    std::atomic<int32_t> m_StepsSinceChange{0};
    bool m_NewSolve = false;
    std::atomic<bool> m_Valid[2] = {false, false};
};

// A GI system in the kit. The engine may derive from it (through
// CpuUpdateManager::CreateSystem).
class CpuSystem
{
public:
    CpuSystem() = default;
    virtual ~CpuSystem();
    // The solution space's output update; when it reports new output,
    // finishes it. Answers the solution space's result.
    virtual bool UpdateOutput();

    const GeoGuid& GetId() const { return m_Id; }
    // May be set while the manager's workers solve (they see it from their
    // next update on).
    void SetSolutionSpace(SolutionSpace* space) { m_SolutionSpace.store(space); }
    SolutionSpace* GetSolutionSpace() const { return m_SolutionSpace.load(); }
    // -1 solves every update, n > 0 the next n updates, 0 none.
    void SetUpdateCounter(int32_t counter) { m_UpdateCounter.store(counter); }
    int32_t GetUpdateCounter() const { return m_UpdateCounter.load(); }
    // The system's albedo and emissive buffers (GIAlbedoBuffers.h) as last
    // given; null until then.
    const void* GetAlbedoBuffer() const { return m_Albedo; }

private:
    friend class CpuUpdateManager;
    GeoGuid m_Id;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::atomic<SolutionSpace*> m_SolutionSpace{nullptr};
    std::atomic<int32_t> m_UpdateCounter{-1};
    const void* m_Albedo = nullptr;
    const void* m_Emissive = nullptr;
    GeoGuid m_EnvironmentId;
    bool m_HasEnvironment = false;
    bool m_FullUpdate = true;
};

// A probe set in the kit: its probes' positions and the engine's output.
class ProbeSet
{
public:
    const GeoGuid& GetId() const { return m_Id; }
    int32_t GetOutputUpdateCounter() const { return m_OutputCounter.load(); }

private:
    friend class CpuUpdateManager;
    GeoGuid m_Id;
    std::vector<float> m_Positions;  // 3 per probe
    float* m_Output = nullptr;
    GeoGuid m_EnvironmentId;
    bool m_HasEnvironment = false;
    std::atomic<int32_t> m_OutputCounter{0};
    std::atomic<int32_t> m_UpdateCounter{-1};
    bool m_Dirty = true;
};

// A copy of one system's input lighting: the system, the caller's buffer
// (laid out as an albedo buffer of the system's size, CreateAlbedoBuffer)
// and whether it was filled. The stand-in's input lighting is the albedo
// buffer the system was last given, the light its points pass on.
struct CopyInputLightingBufferInfo
{
    GeoGuid systemId;
    void* buffer = nullptr;
    int32_t bufferBytes = 0;
    bool copied = false;
};

// The multithreaded CPU update manager. Without a thread group every
// command and update runs at once on the caller's thread; with one, they go
// in order through the manager's command ring to its dispatch thread, which
// solves the systems and probe sets as pieces spread over the group's
// workers. The calls that answer (allocate, add) act at once under the
// manager's lock.
class CpuUpdateManager
{
public:
    explicit CpuUpdateManager(const UpdateManagerProperties& properties);
    virtual void Release();
    virtual ~CpuUpdateManager();
    virtual void Update();
    // Makes the system object; the engine's manager makes its own kind.
    virtual CpuSystem* CreateSystem();

    // Null for a workspace without a valid output size.
    CpuSystem* AllocateSystem(const InputWorkspace* workspace, const void* visibility, int32_t updateFlag);
    // False for null or an id already added; a refused system is destroyed.
    bool AddSystem(CpuSystem* system);
    // Removes and destroys the system (not its solution space).
    void RemoveSystem(const GeoGuid& id);
    // Null for a core whose size or patch data is invalid, a texture whose
    // updater refuses the format ("SetGpuTexture: incompatible texture
    // format" logged) or an unknown format.
    SolutionSpace* AllocateSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance, IGpuTexture* directionality, int32_t format);
    void ReleaseSolutionSpaces(SolutionSpace** spaces, int32_t count);
    // Null unless the core has probes, positions (x, y, z, w each) for all,
    // 9 coefficients and an output of at least probes x 108 bytes.
    ProbeSet* AllocateProbeSet(const RadProbeSetCore* core, const void* reserved, const float* positionsXyzw, int32_t positionCount,
                               int32_t coefficients, void* output, int32_t outputBytes);
    // False for null or an id already added (the set stays the caller's).
    bool AddProbeSet(ProbeSet* probeSet);
    // Destroys a probe set that was not added.
    void ReleaseProbeSet(ProbeSet* probeSet);
    void RemoveProbeSet(const GeoGuid& id);
    void RemoveLight(const GeoGuid& id);
    // 6 faces (+X, -X, +Y, -Y, +Z, -Z) of resolution x resolution RGBA floats.
    bool SetEnvironment(const GeoGuid& id, int32_t resolution, const float* faces);
    void ClearEnvironment(const GeoGuid& id);
    void MarkAllSystemsForFullUpdate();
    void SetAllUpdateCounters(int32_t counter);
    void SetSystemParameters(const SystemParameters& parameters);

    // Commands: copied into the ring and run in order.
    void EnqueueUpdateLight(const InputLight& light);
    void EnqueueSetEnvironmentId(const GeoGuid& target, const GeoGuid& environmentId);
    void EnqueueSetAlbedoData(const GeoGuid& system, const void* albedo, const void* emissive);
    // Copies the system's input lighting into the info's buffer when the
    // system has some of the buffer's size (`copied`); the info must live
    // until the command ran (Flush).
    void EnqueueCopyInputLightingBuffer(CopyInputLightingBufferInfo* info);

    // True while queued commands or an update still run.
    bool IsBusy();
    // Returns once every queued command has run.
    void Flush();
    // Runs what is queued and stops the dispatch thread; later commands run
    // at once.
    void Stop();

    // The thread group's workers call this: runs the next piece of the
    // current update; false when none is left.
    bool RunNextPiece(int32_t workerIndex);

    uint64_t GetUpdateCount() const { return m_UpdateCount.load(); }
    InputCounts GetInputCounts();
    CpuSystem* FindSystem(const GeoGuid& id);
    ProbeSet* FindProbeSet(const GeoGuid& id);

private:
    struct Environment
    {
        GeoGuid id;
        float faces[6][3];
    };
    struct Piece
    {
        CpuSystem* system;
        ProbeSet* probeSet;
    };
    void Submit(std::function<void()> command);
    void DispatchMain();
    void RunUpdate();
    void SolveSystem(CpuSystem& system);
    void SolveProbeSet(ProbeSet& probeSet);
    void DirectLight(const float position[3], const float* normal, const Environment* environment, float out[3]) const;
    const Environment* FindEnvironment(bool has, const GeoGuid& id) const;
    void InputsChanged();

    UpdateManagerProperties m_Properties;
    std::mutex m_StateMutex;
    std::vector<CpuSystem*> m_Systems;
    std::vector<ProbeSet*> m_ProbeSets;
    std::vector<InputLight> m_Lights;
    std::vector<Environment> m_Environments;
    SystemParameters m_Parameters;
    InputCounts m_Counts;

    std::vector<Piece> m_Pieces;
    std::atomic<size_t> m_NextPiece{0};

    std::mutex m_QueueMutex;
    std::condition_variable m_QueueSignal;
    std::deque<std::function<void()>> m_Queue;
    size_t m_Running = 0;
    bool m_Quit = false;
    std::thread m_Dispatch;
    std::atomic<uint64_t> m_UpdateCount{0};
};

// The kit's object helpers: objects in the installed allocator's memory.
template <typename T, typename... Args>
T* GeoNew(const char* text, Args&&... args);
void GeoDeleteMemory(void* memory, const char* text);
} // namespace Enlighten

#include "Host/GIKit/GeoMemory.h"

template <typename T, typename... Args>
T* Enlighten::GeoNew(const char* text, Args&&... args)
{
    void* memory = GEO_ALIGNED_MALLOC(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), text);
    return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}
