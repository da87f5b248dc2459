#pragma once

#include <cstdint>

class Playable;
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
