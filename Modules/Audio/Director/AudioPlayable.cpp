/*
 * Walks the tree of playables behind an audio output, depth first, and uses that walk to give back
 * kit resources before the kit system closes. Traverse calls the visitor around the inputs of each
 * audio node, and TraverseInput derives a child's record from its parent's, so weights and
 * ancestry build up along the path. ReleaseOutput starts the walk at the output's source and marks
 * the output when it is done. The last two functions link outputs into the audio manager's list
 * and out of it.
 */
#include "Modules/Audio/Director/AudioPlayable.h"

#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"

namespace AudioPlayableTraversal
{
namespace
{
constexpr const char* kPlayablePath = "./Modules/Audio/Public/Director/AudioPlayable";

bool IsAudioNode(const Playable& playable)
{
    return playable.GetKind() == AudioPlayable::kKind;
}

// The position of `consumer` in the input's output list when the input has
// several outputs (the last match), else -1.
int32_t PortTowards(const Playable& input, const Playable* consumer)
{
    int32_t port = -1;
    if (input.GetOutputCount() > 1)
        for (int i = 0; i < input.GetOutputCount(); ++i)
            if (input.GetOutput(i) == consumer)
                port = i;
    return port;
}

void TraverseInput(const Visitor& visitor, Visit& visit, const PlayableInput& input, bool severalInputs)
{
    const bool audio = IsAudioNode(*visit.node);
    Visit child = visit;
    child.node = input.playable;
    child.port = input.playable != nullptr ? PortTowards(*input.playable, visit.node) : -1;
    // Points into the parent's record on the stack, so a callback may follow it during its call
    // but must not keep it.
    child.nearestAudioAncestor = audio ? &visit.node : visit.nearestAudioAncestor;
    // Weights restart below an audio node and multiply through other nodes: an audio node's 0.5
    // input to a plain node, then that node's 0.4 input, gives 0.4 * 0.5 = 0.2.
    child.weight = audio ? input.weight : input.weight * visit.weight;
    // With a single input the parent's accumulated value is scaled instead: 0.5 above and an input
    // weight of 0.8 give 0.4.
    child.accumulatedWeight = severalInputs ? child.weight : visit.accumulatedWeight * input.weight;
    child.severalInputsAbove = audio ? severalInputs : (severalInputs || visit.severalInputsAbove);
    const bool inputPlaying = input.playable != nullptr && input.playable->GetPlayState() == kPlayablePlaying;
    for (bool& playing : child.playing)
        playing = playing && inputPlaying;
    Traverse(visitor, child);
}
} // namespace

void Traverse(const Visitor& visitor, Visit& visit)
{
    if (visit.node == nullptr)
        return;
    Playable& node = *visit.node;
    const bool audio = IsAudioNode(node);
    if (audio && visitor.preVisit != nullptr)
        visitor.preVisit(visit);
    const int count = node.GetInputCount();
    const bool severalInputs = count > 1;
    // A passthrough node feeds only the input its port names; with no such
    // input the walk ends below it.
    if (node.HasFlag(kPlayablePassthrough))
    {
        if (visit.port >= 0 && visit.port < count)
            TraverseInput(visitor, visit, node.GetInput(visit.port), severalInputs);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            TraverseInput(visitor, visit, node.GetInput(i), severalInputs);
    }
    if (audio && visitor.postVisit != nullptr)
        visitor.postVisit(visit);
}

void ReleaseOutput(AudioPlayableOutput& output)
{
    if (Playable* source = output.GetSourcePlayable())
    {
        AudioManager* manager = GetAudioManager();
        Visit root;
        root.system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
        root.node = source;
        root.port = -1;
        root.severalInputsAbove = true;
        Visitor visitor;
        // Nodes prepare on the way down and groups go on the way up, so a node's group is released
        // after those of the inputs walked below it.
        visitor.preVisit = &PrepareNode;
        visitor.postVisit = &ReleaseChannelGroup;
        Traverse(visitor, root);
    }
    output.m_Released = 1;
}

void PrepareNode(Visit& visit)
{
    if (AudioPlayable* playable = dynamic_cast<AudioPlayable*>(visit.node))
        playable->PrepareForKitRelease(visit.system);
}

void ReleaseChannelGroup(Visit& visit)
{
    AudioPlayable* curr = dynamic_cast<AudioPlayable*>(visit.node);
    if (curr == nullptr)
        return;
    const bool owned = curr->m_OwnsChannelGroup[0] != 0 || curr->m_OwnsChannelGroup[1] != 0;
    if (owned && curr->m_ChannelGroup != nullptr && GetAudioManager() != nullptr)
        VELTO_AUDIO_CHECK(kPlayablePath, curr->m_ChannelGroup->Release(), "curr->m_ChannelGroup->release()");
    // Forgetting the group and both owner bytes keeps a node reached along two paths from
    // releasing its group twice.
    curr->m_ChannelGroup = nullptr;
    curr->m_OwnsChannelGroup[0] = 0;
    curr->m_OwnsChannelGroup[1] = 0;
}
} // namespace AudioPlayableTraversal

void AudioManager::AddPlayableOutput(AudioPlayableOutput& output)
{
    // The list links the node embedded in the output, so the output must stay at its address while
    // it is registered.
    m_PlayableOutputs.push_back(output.managerNode);
}

void AudioManager::RemovePlayableOutput(AudioPlayableOutput& output)
{
    output.managerNode.RemoveFromList();
}
