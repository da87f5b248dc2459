#pragma once

#include <cstdint>

#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Director/AnimationEvaluation.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
namespace gestalo
{
struct ClipValueSums;
}
class AnimationClipPlayable;
class AnimationPlayable;
class ObjectLinkList;

// What an animation playable needs of the engine's asset reference storage:
// giving back the reference it holds when it goes. The engine's
// initialisation installs the storage's release.
struct AnimationAssetReferenceServices
{
    void (*release)(int32_t id) = nullptr;
};
VELTO_SEAM(AnimationAssetReferenceServices, GetAnimationAssetReferenceServices, "")

// The base of every playable that produces animation. Adds to Playable the
// allocator of its evaluation memory, the bytes that drive rebinding and the
// two evaluation passes: ProcessMotion (root motion) and ProcessAnimation
// (values and pose), each handed down the tree of animation inputs. The
// passes run on job threads, one evaluation of a tree at a time; memory is
// allocated and released on the main thread at bind time, or by the
// evaluation job through RefreshEvaluationMemory.
class AnimationPlayable : public Playable
{
public:
    explicit AnimationPlayable(int32_t kind = 0);
    ~AnimationPlayable() override;

    void PrepareFrame(PlayableTraversalContext&) override {}
    void Destroy() override;
    bool SetInputConnection(Playable* playable, int inputIndex, int sourcePort) override;

    virtual void BindEvaluationContext(const AnimationEvalConstant& constant) { AllocateEvaluationMemory(constant); }
    virtual void ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);
    virtual void ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input, AnimationEvalOutput& output);
    // The animation pass added by weight straight into a mixer's sums (the
    // touched mask in sums.valueMask, the weight sums in weights), the same
    // to the bit as ProcessAnimation into the scratch followed by the
    // mixer's accumulate; the motion pass, if it has not run, still runs
    // into the scratch. For a generic layout and a write mask that lets
    // every slot through. False when the playable cannot: the caller then
    // runs ProcessAnimation.
    virtual bool AccumulateAnimation(const AnimationEvalConstant&, const AnimationEvalInput&, AnimationEvalOutput&, AnimationEvalState&,
                                     gestalo::ValueArrayWeights&, float)
    {
        return false;
    }
    // The same pass for a mixer that adds all its inputs in one pass over
    // the slots (AccumulateClipValuesInOnePass): whether AccumulateAnimation
    // would add this playable's values into the sums, with nothing changed;
    // then, where it would, the motion pass as AccumulateAnimation runs it
    // and what the one pass reads in its stead.
    virtual bool CanAccumulateAnimationInOnePass(const AnimationEvalConstant&, const AnimationEvalInput&, const AnimationEvalState&) const
    {
        return false;
    }
    virtual void PrepareAccumulationInOnePass(const AnimationEvalConstant&, const AnimationEvalInput&, AnimationEvalOutput&, float,
                                              gestalo::ClipValueSums&)
    {
    }
    virtual void CollectAnimationClips(dynamic_array<AnimationClip*>& clips);
    virtual void FinishEvaluation(const AnimationEvalConstant& constant, AnimationEvalState& state);
    virtual void CollectAnimationEvents(dynamic_array<AnimationClipEventRange>& events, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables);
    virtual void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables);
    virtual void LinkUserList(ObjectLinkList& list);
    virtual void AllocateEvaluationMemory(const AnimationEvalConstant& constant);
    virtual void ReleaseEvaluationMemory() { m_MemoryAllocated = false; }
    // Over the whole animation subtree.
    virtual bool HasConnectionsChanged() const;
    virtual void SetEventWeight(float) {}

    bool GetConnectionsChanged() const { return m_ConnectionsChanged; }
    void SetConnectionsChanged(bool value) { m_ConnectionsChanged = value; }
    bool GetStateChanged() const { return m_StateChanged; }
    void SetStateChanged(bool value) { m_StateChanged = value; }
    bool GetBindingsDirty() const { return m_BindingsDirty; }
    bool GetRootNeedsRebind() const { return m_RootNeedsRebind; }
    void SetRootNeedsRebind(bool value) { m_RootNeedsRebind = value; }
    bool IsMemoryAllocated() const { return m_MemoryAllocated; }
    int32_t GetAssetReference() const { return m_AssetReference; }
    // Takes over one reference of the storage, given back by the destructor.
    void SetAssetReference(int32_t id) { m_AssetReference = id; }
    gestalo::memory::HeapAllocator& GetAllocator() { return m_Allocator; }

protected:
    gestalo::memory::HeapAllocator m_Allocator;
    bool m_ConnectionsChanged = false;
    bool m_StateChanged = false;
    bool m_BindingsDirty = false;
    bool m_RootNeedsRebind = false;
    bool m_MemoryAllocated = false;
    int32_t m_AssetReference = 0;

    friend void MarkBindingsDirty(AnimationPlayable& playable);
};

// The animation playable at input i, looking through playables of other
// kinds (each passes on its input at the entry's port); null past the inputs
// or at an empty entry.
AnimationPlayable* FindAnimationInput(const Playable& playable, int inputIndex);
// The top of the chain of single consumers above the playable: null when a
// playable on the way has more than one output port, or when the top has no
// consumer and is not of the kind; a consumer of another kind ends the walk
// below it.
Playable* FindOutputRoot(Playable& playable, int32_t kind);
// The playable must be reallocated; the root of its output chain learns that
// something below it needs a rebind.
void MarkBindingsDirty(AnimationPlayable& playable);
// ConnectPlayables for a tree a playable builds for itself: such connections
// do not count as changes.
bool ConnectAnimationPlayables(AnimationPlayable* source, AnimationPlayable* destination, int sourcePort, int destinationInput);
// Reallocates the playable when its bindings are dirty or it has no memory,
// then does the same below it; the playable's rebind request is then met.
void RefreshEvaluationMemory(AnimationPlayable& playable, const AnimationEvalConstant& constant);
