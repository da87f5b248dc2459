#pragma once

#include <cstdint>

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class PlayableGraph;
using HPlayableGraph = DirectorHandle<PlayableGraph>;

enum GraphTimeMode : int32_t
{
    kGraphTimeDSPClock = 0,
    kGraphTimeGameTime = 1,
    kGraphTimeUnscaledGameTime = 2,
    kGraphTimeManual = 3,
};

enum DirectorPhase : int32_t
{
    kDirectorFixedUpdate = 0,
    kDirectorFixedUpdatePostPhysics = 1,
    kDirectorUpdate = 2,
    kDirectorUpdateAnimationBegin = 3,
    kDirectorUpdateAnimationEnd = 4,
    kDirectorLateUpdate = 5,
    kDirectorRenderImage = 6,
    kDirectorPhaseCount = 7,
};

enum PlayableGraphFlags : uint8_t
{
    kGraphPlaying = 1u << 0,
    kGraphJobSafe = 1u << 2,
    kGraphTopologyChanged = 1u << 3,
};

// A set of playables and outputs evaluated together. Playables and outputs
// sit in the graph's two lists; the graph itself in one of the director's.
class PlayableGraph : public ListElement
{
public:
    static constexpr uint64_t kInitialFrameCounter = 0xDEADBEEFu;

    explicit PlayableGraph(const char* name = nullptr);
    // Returns the handle node, invalidating every handle still held; the
    // playables still linked are left in no graph.
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    // Links the playable into this graph and counts it.
    void AdoptPlayable(Playable& playable);
    // Unlinks a playable being destroyed and uncounts it.
    void ForgetPlayable(Playable& playable);
    // Links the output last into the output list.
    void AddOutput(PlayableOutput& output);
    HPlayableGraph GetGraphHandle();

    bool HasFlag(uint8_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint8_t flag, bool on) { m_Flags = on ? uint8_t(m_Flags | flag) : uint8_t(m_Flags & ~flag); }
    void MarkTopologyChanged() { m_Flags |= kGraphTopologyChanged; }

    GraphTimeMode GetTimeMode() const { return m_TimeMode; }
    DirectorPhase GetUpdatePhase() const { return m_UpdatePhase; }
    uint64_t GetFrameCounter() const { return m_FrameCounter; }
    void StepFrameCounter() { ++m_FrameCounter; }
    int GetPlayableCount() const { return m_PlayableCount; }
    double GetLastDeltaTime() const { return m_LastDeltaTime; }
    const core::string& GetName() const { return m_Name; }
    List<PlayableOutput>& GetOutputs() { return m_Outputs; }
    List<Playable>& GetPlayables() { return m_Playables; }

    // The manager changes the time mode, phase and pending list through its
    // own operations, which keep the command queue in step.
    void SetTimeModeField(GraphTimeMode mode) { m_TimeMode = mode; }
    void SetUpdatePhaseField(DirectorPhase phase) { m_UpdatePhase = phase; }
    dynamic_array<HPlayable>& GetPendingDestroy() { return m_PendingDestroy; }

private:
    friend void EvaluateGraph(PlayableGraph&, PlayableEvaluationKind, uint64_t, int32_t, bool, double);

    DirectorHandleNode* m_HandleNode = nullptr;
    GraphTimeMode m_TimeMode = kGraphTimeDSPClock;
    uint64_t m_FrameCounter = kInitialFrameCounter;
    DirectorPhase m_UpdatePhase = kDirectorUpdate;
    int32_t m_PlayableCount = 0;
    double m_LastDeltaTime = 0.0;
    List<Playable> m_Playables;
    dynamic_array<HPlayable> m_PendingDestroy;
    List<PlayableOutput> m_Outputs;
    uint8_t m_Flags = kGraphJobSafe | kGraphTopologyChanged;
    uint8_t m_Evaluating = 0;
    core::string m_Name;
};

// Runs one pass per output, in list order, with a frame record of the graph's
// frame counter. A graph already being evaluated refuses with an error; a
// graph without outputs warns. A pass run as a job that met a non-native
// playable clears the graph's job-safe flag.
void EvaluateGraph(PlayableGraph& graph, PlayableEvaluationKind kind, uint64_t dspPosition, int32_t dspSampleRate, bool inJob,
                   double deltaTime);
