#pragma once

#include <cstdint>

#include "Host/AudioKit/AudioKit.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/Utilities/LinkedList.h"

// An audio node of a playable graph (kind 1). It may own a kit channel group,
// which it must give back before the kit system goes.
class AudioPlayable : public Playable
{
public:
    static constexpr int32_t kKind = 1;
    AudioPlayable() : Playable(kKind) {}

    // Before the kit system it made its resources on is released; nothing in
    // the base.
    virtual void PrepareForKitRelease(audiokit::System* system) { (void)system; }

    audiokit::ChannelGroup* m_ChannelGroup = nullptr;
    // Either byte set: the node made the group and releases it.
    uint8_t m_OwnsChannelGroup[2] = {0, 0};
};

// An output of a playable graph fed by an audio node, registered with the
// audio manager while it lives so that the kit's close reaches its tree.
class AudioPlayableOutput : public PlayableOutput
{
public:
    explicit AudioPlayableOutput(PlayableGraph* graph, uint32_t nameHash = 0) : PlayableOutput(nameHash, graph) {}

    int32_t GetAcceptedPlayableKind() const override { return AudioPlayable::kKind; }
    void Rebind() override {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}

    bool IsReleased() const { return m_Released != 0; }

    ListNode<AudioPlayableOutput> managerNode{this};
    // Set once the kit close walked the output's tree.
    uint8_t m_Released = 0;
};

// The walk over an audio output's tree: for every node reached, the weight
// along its path and its nearest audio ancestor, and callbacks before and
// after the inputs of each audio node. Main thread only.
namespace AudioPlayableTraversal
{
// One node on the current path; each child gets a copy of its parent's.
struct Visit
{
    uint64_t reserved = 0;
    audiokit::System* system = nullptr;
    Playable* node = nullptr;
    // The node field of the closest audio ancestor's record (null above the
    // first audio node).
    Playable* const* nearestAudioAncestor = nullptr;
    // Which of the node's outputs leads back to the parent when it has
    // several; -1 otherwise.
    int32_t port = -1;
    float weight = 1.0f;
    float accumulatedWeight = 1.0f;
    bool severalInputsAbove = true;
    // Cleared below any node that is not playing.
    bool playing[2] = {false, false};
    uint64_t spare[2] = {0, 0};
};

struct Visitor
{
    void (*preVisit)(Visit& visit) = nullptr;
    void (*postVisit)(Visit& visit) = nullptr;
};

void Traverse(const Visitor& visitor, Visit& visit);
// Walks the output's source tree with PrepareNode and ReleaseChannelGroup
// and marks the output released; an output without source is only marked.
void ReleaseOutput(AudioPlayableOutput& output);
// The node's PrepareForKitRelease with the record's kit system.
void PrepareNode(Visit& visit);
// Releases the node's owned group (while the audio manager exists) and
// forgets it.
void ReleaseChannelGroup(Visit& visit);
} // namespace AudioPlayableTraversal
