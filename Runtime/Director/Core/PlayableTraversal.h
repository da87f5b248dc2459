#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

class Playable;
struct PlayableInput;
class PlayableOutput;

enum PlayableEvaluationKind : int32_t
{
    kPlayableEvaluateFrame = 0,
    kPlayableGraphStart = 1,
    kPlayableGraphStop = 2,
    kPlayableEvaluateNow = 3,
    kPlayableGraphDestroy = 4,
};

// One output's evaluation, copied once per output and shared down its tree.
struct PlayableFrameInfo
{
    uint64_t frameId = 0;
    double deltaTime = 0.0;
    double rootTime = 0.0;
    float rootWeight = 1.0f;
    uint64_t dspPosition = 0;
    int32_t dspSampleRate = 0;
    int64_t playerData = 0;
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    double effectiveParentDelay = 0.0;
    float effectiveParentSpeed = 1.0f;
    int32_t parentPlayState = 1;
    float effectiveSpeed = 1.0f;
    int32_t effectivePlayState = 1;
    PlayableEvaluationKind evaluationKind = kPlayableEvaluateFrame;
    int32_t inJob = 0;
    PlayableOutput* output = nullptr;
};

// One visited node of a traversal; lives on the traversal's stack.
struct PlayableTraversalContext
{
    PlayableFrameInfo* frameInfo = nullptr;
    Playable* playable = nullptr;
    Playable* parent = nullptr;
    int32_t port = 0;
    uint64_t reserved = 0;
    double delta = 0.0;
    float weight = 1.0f;
    uint8_t topologyChanged = 0;
};

struct PlayableVisitor
{
    // Answers whether to descend into the node's inputs.
    bool (*visit)(PlayableTraversalContext& context) = nullptr;
    uint8_t allNative = 1;
};

// Walks the tree below context.playable: each node's effective play state,
// speed, weight and delay come from its parent's; a passthrough node descends
// only into the input its requested port names. A traversal running as a job
// stops at the first non-native node.
void TraversePlayables(PlayableVisitor& visitor, PlayableTraversalContext& context);
// The per-frame visit: once per frame id, consumes delays, advances playing
// clocks, notifies play-state changes and prepares the frame.
bool VisitPlayableForFrame(PlayableTraversalContext& context);

// Counts every change of any playable's ports (connections, input and output
// counts, the passthrough flag) and every playable's end: a walk flattened at
// one count stays the tree's shape while the count holds.
// Read inline: the per-frame passes check it before each cached look-up.
namespace playable_topology
{
extern std::atomic<uint32_t> g_Generation;
}
inline uint32_t GetPlayableTopologyGeneration()
{
    return playable_topology::g_Generation.load(std::memory_order_relaxed);
}
void NotePlayableTopologyChanged();

// One node of a flattened walk, in the order the recursive walk visits it:
// the input of its parent's that feeds it and one past its subtree's last
// entry.
struct PlayableWalkEntry
{
    Playable* playable = nullptr;
    int32_t parentEntry = -1;
    int32_t inputIndex = -1;
    int32_t end = 0;
    // The input's port as the walk was flattened, for a walk finished on the
    // live connections.
    int32_t port = 0;
    // The parent's input record; its ports array moves only with a topology
    // change.
    const PlayableInput* input = nullptr;
    uint8_t passthrough = 0;
    // Exactly a Playable, no derived class.
    uint8_t plain = 0;
    // Plain and not passthrough: a frame visit may take its short form.
    uint8_t shortVisit = 0;
};

// The walk below one output's source, flattened into a pre-ordered node array
// and rebuilt only when the source, its port or the topology count changes.
// It visits the nodes in the recursive walk's order with its values; a visit
// that changes the topology finishes the walk on the live connections, as
// the recursive walk would. A tree it cannot flatten (a cycle, or more
// entries than four per playable of the graph and 64) is walked recursively.
class PlayableFlatWalk
{
public:
    void Traverse(PlayableVisitor& visitor, PlayableTraversalContext& root);

    // For tests: whether the last traversal ran over the flattened array and
    // how many times it was built.
    bool LastRanFlat() const { return m_LastRanFlat != 0; }
    int GetBuildCount() const { return m_BuildCount; }
    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }

    struct Values
    {
        int32_t playState;
        float speed;
        float weight;
        double delay;
    };
    // What a visited node hands its inputs: its delta after the visit, its
    // values and its input's weight.
    struct Frame
    {
        double delta;
        Values values;
        float weight;
        // delta * values.speed: the clock step of an input whose own speed
        // is 1.
        double step;
    };

private:
    void Build(Playable* source, int port);
    bool Append(int entry, int port, int limit);
    void FinishLive(PlayableVisitor& visitor, PlayableTraversalContext& root, int entry, bool descend, PlayableTraversalContext* visited);
    // The full visit of entry e in the walk's context: answers the next
    // entry, or kStopWalk when the walk ended (a non-native node in a job,
    // or a topology change that the live connections finished).
    int VisitEntry(PlayableVisitor& visitor, PlayableTraversalContext& root, PlayableTraversalContext& context, int e, bool frameVisit,
                   uint32_t generation);
    int VisitEntryApart(PlayableVisitor& visitor, PlayableTraversalContext& root, PlayableTraversalContext& context, int e, bool frameVisit,
                        uint32_t generation);
    static constexpr int kStopWalk = 0x7fffffff;

    dynamic_array<PlayableWalkEntry> m_Entries;
    dynamic_array<Frame> m_Frames;
    Playable* m_Source = nullptr;
    int32_t m_Port = 0;
    uint32_t m_Generation = 0;
    int32_t m_BuildCount = 0;
    uint8_t m_Built = 0;
    uint8_t m_Usable = 0;
    uint8_t m_LastRanFlat = 0;
    // Whether any entry may take the short frame visit.
    uint8_t m_HasShortVisits = 0;
};
