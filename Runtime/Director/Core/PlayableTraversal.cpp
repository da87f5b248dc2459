#include "Runtime/Director/Core/PlayableTraversal.h"

#include "Runtime/Director/Core/Playable.h"

namespace
{
// The state a node shows under a parent of state `parentState`.
int32_t EffectivePlayState(int32_t parentState, const Playable& playable)
{
    const bool delayed = playable.GetDelay() > 0.0;
    if (parentState == kPlayablePaused)
        return delayed ? kPlayableDelayed : kPlayablePaused;
    if (parentState == kPlayablePlaying)
        return delayed ? kPlayableDelayed : (playable.GetStoredPlayState() != kPlayablePaused ? kPlayablePlaying : kPlayablePaused);
    return parentState;
}

struct ParentValues
{
    int32_t playState;
    float speed;
    float weight;
    double delay;
};

void TraverseChild(PlayableVisitor& visitor, PlayableTraversalContext& context, const ParentValues& parent, const PlayableInput& input)
{
    PlayableFrameInfo& frame = *context.frameInfo;
    PlayableTraversalContext child = context;
    child.playable = input.playable;
    child.parent = context.playable;
    child.port = input.port;
    child.weight = input.weight;
    frame.effectiveWeight = parent.weight * input.weight;
    frame.weight = input.weight;
    frame.effectiveParentDelay = parent.delay;
    frame.parentPlayState = parent.playState;
    frame.effectiveParentSpeed = parent.speed;
    frame.effectivePlayState = EffectivePlayState(parent.playState, *input.playable);
    frame.effectiveSpeed = static_cast<float>(parent.speed * input.playable->GetSpeed());
    TraversePlayables(visitor, child);
    context.topologyChanged |= child.topologyChanged;
}
} // namespace

void TraversePlayables(PlayableVisitor& visitor, PlayableTraversalContext& context)
{
    Playable* playable = context.playable;
    if (playable == nullptr)
        return;
    PlayableFrameInfo& frame = *context.frameInfo;
    if (context.parent == nullptr)
    {
        visitor.allNative = 1;
        frame.rootTime = playable->GetTime();
        frame.effectiveWeight = frame.weight = context.weight;
        frame.effectiveParentDelay = 0.0;
        frame.effectiveParentSpeed = 1.0f;
        if (frame.effectivePlayState == kPlayablePaused || frame.effectivePlayState == kPlayablePlaying)
            frame.effectivePlayState = EffectivePlayState(frame.effectivePlayState, *playable);
        frame.effectiveSpeed = static_cast<float>(playable->GetSpeed());
    }

    visitor.allNative &= playable->IsNative() ? 1 : 0;
    if (visitor.allNative == 0 && frame.inJob != 0)
        return;

    const bool passthrough = playable->HasFlag(kPlayablePassthrough);
    if (!visitor.visit(context) && !passthrough)
        return;

    const ParentValues parent{frame.effectivePlayState, frame.effectiveSpeed, frame.effectiveWeight,
                              frame.effectiveParentDelay + frame.effectiveSpeed * playable->GetDelay()};
    if (passthrough)
    {
        const int count = playable->GetInputCount();
        if (count == 0)
            return;
        const int index = (context.port >= 0 && context.port < count) ? context.port : 0;
        const PlayableInput input = playable->GetInput(index);
        if (input.playable != nullptr)
            TraverseChild(visitor, context, parent, input);
        return;
    }
    for (int i = 0; i < playable->GetInputCount(); ++i)
    {
        const PlayableInput input = playable->GetInput(i);
        if (input.playable != nullptr)
            TraverseChild(visitor, context, parent, input);
    }
}

bool VisitPlayableForFrame(PlayableTraversalContext& context)
{
    Playable& playable = *context.playable;
    PlayableFrameInfo& frame = *context.frameInfo;
    if (frame.frameId == playable.GetLastVisitedFrame())
        return false;
    playable.SetLastVisitedFrame(frame.frameId);

    if (frame.evaluationKind != kPlayableEvaluateFrame)
    {
        playable.NotifyPlayState(context);
        return true;
    }
    if (frame.parentPlayState == kPlayablePlaying && playable.GetDelay() > 0.0)
    {
        context.delta = ConsumeDelay(playable, context.delta, frame.effectiveParentSpeed);
        if (playable.GetDelay() == 0.0)
            frame.effectivePlayState = frame.parentPlayState;
    }
    if (frame.parentPlayState == kPlayableDelayed || playable.GetDelay() > 0.0)
    {
        playable.NotifyPlayState(context);
        if (playable.GetLeadTime() >= playable.GetDelay())
            playable.PrepareData(context);
    }
    else if (frame.effectivePlayState == kPlayablePlaying)
    {
        playable.AdvanceTime(context.delta * frame.effectiveSpeed);
        if (context.parent == nullptr)
            frame.rootTime = playable.GetTime();
        playable.NotifyPlayState(context);
        playable.PrepareFrame(context);
    }
    else
    {
        playable.NotifyPlayState(context);
    }
    if (playable.HasFlag(kPlayableConnectionsChanged))
    {
        context.topologyChanged = 1;
        playable.SetFlag(kPlayableConnectionsChanged, false);
    }
    return true;
}
