/*
 * Gives animation playables their default behaviour, which is to hand evaluation, collecting and
 * finishing on to each animation input in turn. FindAnimationInput is the way down the tree and
 * FindOutputRoot the way up. A new connection raises a flag that lasts until FinishEvaluation,
 * while dirty bindings last until RefreshEvaluationMemory releases and allocates the memory again.
 */
#include "Runtime/Animation/Director/AnimationPlayable.h"

AnimationPlayable::AnimationPlayable(int32_t kind) : Playable(kind), m_Allocator(kMemAnimation) {}

AnimationPlayable::~AnimationPlayable()
{
    // Zero stands for no reference held.
    if (m_AssetReference == 0)
        return;
    if (AnimationAssetReferenceServices& services = GetAnimationAssetReferenceServices(); services.release != nullptr)
        services.release(m_AssetReference);
    m_AssetReference = 0;
}

void AnimationPlayable::Destroy()
{
    // The release comes first, while the virtual call still reaches the derived class; nothing of
    // this object is touched after the base call.
    ReleaseEvaluationMemory();
    Playable::Destroy();
}

bool AnimationPlayable::SetInputConnection(Playable* playable, int inputIndex, int sourcePort)
{
    const bool connected = Playable::SetInputConnection(playable, inputIndex, sourcePort);
    m_ConnectionsChanged = true;
    return connected;
}

// Input weights play no part here and all children write to the same output, so a class that
// blends has to override both passes.
void AnimationPlayable::ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->ProcessMotion(constant, input, output);
}

void AnimationPlayable::ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->ProcessAnimation(constant, input, output);
}

void AnimationPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectAnimationClips(clips);
}

void AnimationPlayable::FinishEvaluation(const AnimationEvalConstant& constant, AnimationEvalState& state)
{
    m_ConnectionsChanged = false;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->FinishEvaluation(constant, state);
}

void AnimationPlayable::CollectAnimationEvents(dynamic_array<AnimationClipEventRange>& events, float weight)
{
    // Weights multiply on the way down: 0.5 here and 0.4 on the input hand 0.2 to the child.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectAnimationEvents(events, weight * GetInput(i).weight);
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectControllerPlayables(playables);
}

void AnimationPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->CollectClipPlayables(playables);
}

void AnimationPlayable::LinkUserList(ObjectLinkList& list)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(*this, i))
            child->LinkUserList(list);
}

// Allocates nothing itself. An override must still call it, or RefreshEvaluationMemory would
// rebuild the playable each time.
void AnimationPlayable::AllocateEvaluationMemory(const AnimationEvalConstant&)
{
    m_MemoryAllocated = true;
    m_BindingsDirty = false;
}

bool AnimationPlayable::HasConnectionsChanged() const
{
    if (m_ConnectionsChanged)
        return true;
    for (int i = 0; i < GetInputCount(); ++i)
        if (const AnimationPlayable* child = FindAnimationInput(*this, i); child != nullptr && child->HasConnectionsChanged())
            return true;
    return false;
}

AnimationPlayable* FindAnimationInput(const Playable& playable, int inputIndex)
{
    const Playable* current = &playable;
    int index = inputIndex;
    // A chain of pass-through playables is finite: a graph is a tree.
    while (index >= 0 && index < current->GetInputCount())
    {
        const PlayableInput& entry = current->GetInput(index);
        if (entry.playable == nullptr)
            return nullptr;
        // Kind 0 is the constructor's default for animation playables, which is what the static
        // cast relies on.
        if (entry.playable->GetKind() == 0)
            return static_cast<AnimationPlayable*>(entry.playable);
        current = entry.playable;
        // The entry's port becomes the input index one level down: an entry on port 1 leads to
        // input 1 of the playable in between. A port past its inputs ends the loop with null.
        index = entry.port;
    }
    return nullptr;
}

Playable* FindOutputRoot(Playable& playable, int32_t kind)
{
    Playable* current = &playable;
    for (;;)
    {
        if (current->GetOutputCount() > 1)
            return nullptr;
        Playable* consumer = current->GetOutputCount() == 1 ? current->GetOutput(0) : nullptr;
        if (consumer == nullptr)
            return current->GetKind() == kind ? current : nullptr;
        // Stops at the last playable before the kind changes; the kind argument is tested only at
        // a top without a consumer.
        if (consumer->GetKind() != current->GetKind())
            return current;
        current = consumer;
    }
}

void MarkBindingsDirty(AnimationPlayable& playable)
{
    playable.m_BindingsDirty = true;
    Playable* root = FindOutputRoot(playable, 0);
    // A playable that is its own root needs no rebind flag, as its dirty flag already says so.
    if (root != nullptr && root != &playable)
        static_cast<AnimationPlayable*>(root)->m_RootNeedsRebind = true;
}

bool ConnectAnimationPlayables(AnimationPlayable* source, AnimationPlayable* destination, int sourcePort, int destinationInput)
{
    const bool connected = ConnectPlayables(source, destination, sourcePort, destinationInput);
    // Has to follow the connection, since SetInputConnection raises the flag this clears.
    if (source != nullptr)
        source->SetConnectionsChanged(false);
    if (destination != nullptr)
        destination->SetConnectionsChanged(false);
    return connected;
}

void RefreshEvaluationMemory(AnimationPlayable& playable, const AnimationEvalConstant& constant)
{
    if (playable.GetBindingsDirty() || !playable.IsMemoryAllocated())
    {
        // Release clears the allocated flag; without it a mixer would keep its old arrays, because
        // it allocates only when that flag is off.
        playable.ReleaseEvaluationMemory();
        playable.AllocateEvaluationMemory(constant);
    }
    // Goes on below even when this playable was up to date, since a child can be dirty on its own.
    for (int i = 0; i < playable.GetInputCount(); ++i)
        if (AnimationPlayable* child = FindAnimationInput(playable, i))
            RefreshEvaluationMemory(*child, constant);
    playable.SetRootNeedsRebind(false);
}
