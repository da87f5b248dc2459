#pragma once

#include <cstdint>

#include "Runtime/Director/Core/PlayableOutput.h"

class Animator;
class AnimationPlayable;
class PlayableGraph;
struct AnimationEvalConstant;
struct StreamHandleRecord;

// The output through which a playable graph drives an Animator: it keeps its
// entry in the target's output list current whenever target, source playable
// or source port change, and caches the first animation playable its source
// leads to.
class AnimationPlayableOutput final : public PlayableOutput
{
public:
    AnimationPlayableOutput(uint32_t nameHash, PlayableGraph* graph) : PlayableOutput(nameHash, graph) {}

    void OnDestroy() override;
    ScriptingClass GetScriptingClass() const override;
    int32_t GetAcceptedPlayableKind() const override { return 0; }
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>& list) const override;
    bool SetSourcePlayable(Playable* playable) override;
    void OnObjectReleased(void* object) override;
    void SetSourceOutputPort(int port) override;
    void Rebind() override;

    Animator* GetTarget() const { return m_Target; }
    void SetTarget(Animator* animator);
    AnimationPlayable* GetSourceAnimationPlayable() const { return m_SourceAnimationPlayable; }
    void RefreshTarget();
    void ResolveSourceAnimationPlayable();
    // Fills the record's binding and transform indices from the constant's
    // skeleton (transform handles) or its float, object-reference and
    // integer bindings; both stay -1 when it does not resolve.
    static void ResolveStreamBinding(StreamHandleRecord& record, const AnimationEvalConstant& constant);

private:
    Animator* m_Target = nullptr;
    AnimationPlayable* m_SourceAnimationPlayable = nullptr;
};

// Makes an output named by the CRC-32 of `name`, appended to the graph's
// outputs; the graph destroys it.
AnimationPlayableOutput* CreateAnimationPlayableOutput(PlayableGraph& graph, const char* name);
