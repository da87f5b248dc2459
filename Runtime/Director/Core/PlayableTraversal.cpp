/*
 * Walks the tree of playables below an output, deriving each node's weight, speed, delay and play
 * state from its parent before visiting it. TraversePlayables recurses over the live connections;
 * PlayableFlatWalk keeps the same order in an array and replays it as a loop. The topology
 * generation links the two: a flat walk is rebuilt when it has moved since the last build, and
 * when a visit moves it, FinishLive completes the walk recursively. All nodes share one frame
 * record, so the values meant for children are copied out before the first child overwrites them.
 */
#include "Runtime/Director/Core/PlayableTraversal.h"

#include <atomic>
#include <typeinfo>

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableMethodCache.h"

namespace playable_topology
{
std::atomic<uint32_t> g_Generation{0};
}

namespace
{

// The state a node shows under a parent of state `parentState`.
int32_t EffectivePlayState(int32_t parentState, const Playable& playable)
{
    // A remaining delay wins over both playing and paused. Without one, a paused parent pauses the
    // node whatever its stored state. A parent in another state, such as delayed, passes that
    // state down unchanged.
    const bool delayed = playable.GetDelay() > 0.0;
    if (parentState == kPlayablePaused)
        return delayed ? kPlayableDelayed : kPlayablePaused;
    if (parentState == kPlayablePlaying)
        return delayed ? kPlayableDelayed : (playable.GetStoredPlayState() != kPlayablePaused ? kPlayablePlaying : kPlayablePaused);
    return parentState;
}

using ParentValues = PlayableFlatWalk::Values;

// Takes what a node hands to its children out of the shared record, so it must run before any
// child is prepared. The node's delay is scaled by its effective speed and added to the delay
// above: 1 above, speed 2 and 0.5 remaining give 1 + 2 * 0.5 = 2.
ParentValues ValuesBelow(const PlayableFrameInfo& frame, const Playable& playable)
{
    return ParentValues{frame.effectivePlayState, frame.effectiveSpeed, frame.effectiveWeight,
                        frame.effectiveParentDelay + frame.effectiveSpeed * playable.GetDelay()};
}

// The root's share of the frame record, before its visit.
void PrepareRoot(PlayableFrameInfo& frame, const Playable& playable, float weight)
{
    frame.rootTime = playable.GetTime();
    frame.effectiveWeight = frame.weight = weight;
    frame.effectiveParentDelay = 0.0;
    frame.effectiveParentSpeed = 1.0f;
    // With no parent to ask, the state the caller left in the record takes the parent's place.
    // parentPlayState is not written here and stays as the caller set it.
    if (frame.effectivePlayState == kPlayablePaused || frame.effectivePlayState == kPlayablePlaying)
        frame.effectivePlayState = EffectivePlayState(frame.effectivePlayState, playable);
    frame.effectiveSpeed = static_cast<float>(playable.GetSpeed());
}

// A child's share of the frame record, from its parent's values and its input.
void PrepareChild(PlayableFrameInfo& frame, const ParentValues& parent, const PlayableInput& input)
{
    // Weights multiply down the tree: an input of 0.5 under a parent at 0.5 counts for 0.25, while
    // frame.weight keeps the plain 0.5.
    frame.effectiveWeight = parent.weight * input.weight;
    frame.weight = input.weight;
    frame.effectiveParentDelay = parent.delay;
    frame.parentPlayState = parent.playState;
    frame.effectiveParentSpeed = parent.speed;
    frame.effectivePlayState = EffectivePlayState(parent.playState, *input.playable);
    frame.effectiveSpeed = static_cast<float>(parent.speed * input.playable->GetSpeed());
}

// The child context starts as a copy of the parent's, so the delta as the parent's visit left it
// carries down. A connection change seen below comes back through topologyChanged and so reaches
// the root.
void TraverseChild(PlayableVisitor& visitor, PlayableTraversalContext& context, const ParentValues& parent, const PlayableInput& input)
{
    PlayableFrameInfo& frame = *context.frameInfo;
    PlayableTraversalContext child = context;
    child.playable = input.playable;
    child.parent = context.playable;
    child.port = input.port;
    child.weight = input.weight;
    PrepareChild(frame, parent, input);
    TraversePlayables(visitor, child);
    context.topologyChanged |= child.topologyChanged;
}
// The rest of a node's own loop over its inputs from `first` on, as the
// recursive walk runs it.
void TraverseInputsFrom(PlayableVisitor& visitor, PlayableTraversalContext& context, const ParentValues& parent, bool passthrough,
                        int first)
{
    Playable* playable = context.playable;
    if (passthrough)
    {
        const int count = playable->GetInputCount();
        // A passthrough follows a single input, so when the walk resumes past input 0 there is
        // nothing left to do.
        if (first != 0 || count == 0)
            return;
        const int index = (context.port >= 0 && context.port < count) ? context.port : 0;
        const PlayableInput input = playable->GetInput(index);
        if (input.playable != nullptr)
            TraverseChild(visitor, context, parent, input);
        return;
    }
    // The count is read again on each round, because visiting a child may change the ports.
    for (int i = first; i < playable->GetInputCount(); ++i)
    {
        // A copy, since a reference into the input array might not outlive the child's visit.
        const PlayableInput input = playable->GetInput(i);
        if (input.playable != nullptr)
            TraverseChild(visitor, context, parent, input);
    }
}
} // namespace

void NotePlayableTopologyChanged()
{
    // Ports change and playables end on the main thread, away from the walks;
    // a plain store keeps the making and freeing of playables free of a
    // locked add. Two racing notes would still move the count past every walk
    // flattened before either.
    playable_topology::g_Generation.store(playable_topology::g_Generation.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void TraversePlayables(PlayableVisitor& visitor, PlayableTraversalContext& context)
{
    Playable* playable = context.playable;
    if (playable == nullptr)
        return;
    PlayableFrameInfo& frame = *context.frameInfo;
    if (context.parent == nullptr)
    {
        // Raised only at the root; below it the flag can only drop.
        visitor.allNative = 1;
        PrepareRoot(frame, *playable, context.weight);
    }

    visitor.allNative &= playable->IsNative() ? 1 : 0;
    // Tested before the visit, so a job does not visit a non-native playable. Once the flag is
    // down, the remaining siblings return here as well, which ends the walk.
    if (visitor.allNative == 0 && frame.inJob != 0)
        return;

    const bool passthrough = playable->HasFlag(kPlayablePassthrough);
    // A passthrough is followed even when its visit answers false. Reached a second time in a
    // frame through another port, it can still lead to a different input.
    if (!visitor.visit(context) && !passthrough)
        return;

    // Read after the visit, which may have changed the effective state or used up the delay.
    const ParentValues parent = ValuesBelow(frame, *playable);
    if (passthrough)
    {
        const int count = playable->GetInputCount();
        if (count == 0)
            return;
        // The output port picks the input. A port outside the range falls back to input 0, as port
        // 5 does with two inputs.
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

namespace
{
// The per-frame visit; with kPlain the playable is known to be exactly a
// Playable, so its overridable steps are called directly.
template <bool kPlain>
bool VisitForFrame(PlayableTraversalContext& context)
{
    Playable& playable = *context.playable;
    PlayableFrameInfo& frame = *context.frameInfo;
    // A playable reached by several paths is visited once per frame id, on the first path.
    // Answering false also keeps its subtree from being entered again, unless it is a passthrough.
    if (frame.frameId == playable.GetLastVisitedFrame())
        return false;
    playable.SetLastVisitedFrame(frame.frameId);

    // Other evaluation kinds report the play state but leave clocks and delays as they are.
    if (frame.evaluationKind != kPlayableEvaluateFrame)
    {
        playable.NotifyPlayState(context);
        return true;
    }
    if (frame.parentPlayState == kPlayablePlaying && playable.GetDelay() > 0.0)
    {
        // The delta ConsumeDelay returns replaces the context's, so the clock step below and the
        // children use it. A delay that ends here gives the node its parent's playing state at
        // once, and it takes the playing branch in this same frame.
        context.delta = ConsumeDelay(playable, context.delta, frame.effectiveParentSpeed);
        if (playable.GetDelay() == 0.0)
            frame.effectivePlayState = frame.parentPlayState;
    }
    if (frame.parentPlayState == kPlayableDelayed || playable.GetDelay() > 0.0)
    {
        playable.NotifyPlayState(context);
        // A waiting node does not step its clock, but may prepare its data ahead of time. With a
        // lead time of 1, nothing happens at 1.5 remaining, and PrepareData runs from 1 downwards.
        // Under a delayed parent the node's own delay may be 0, and then a lead time of 0 is
        // enough.
        if (playable.GetLeadTime() >= playable.GetDelay())
        {
            if (kPlain)
                playable.Playable::PrepareData(context);
            else
                playable.PrepareData(context);
        }
    }
    else if (frame.effectivePlayState == kPlayablePlaying)
    {
        if (kPlain)
        {
            // The clock moves before the notification and PrepareFrame, so both see the new time.
            playable.StepClock(context.delta * frame.effectiveSpeed);
            if (context.parent == nullptr)
                frame.rootTime = playable.GetTime();
            if (!playable.IsPlayStateNotified(frame.effectivePlayState))
                playable.NotifyPlayState(context);
            if (PlayableMethodIdCalls(playable.GetMethodId()))
                playable.Playable::PrepareFrame(context);
        }
        else
        {
            playable.AdvanceTime(context.delta * frame.effectiveSpeed);
            // PrepareRoot stored the time from before this step; the record is brought up to date
            // for the callbacks and the nodes below.
            if (context.parent == nullptr)
                frame.rootTime = playable.GetTime();
            playable.NotifyPlayState(context);
            playable.PrepareFrame(context);
        }
    }
    else
    {
        playable.NotifyPlayState(context);
    }
    if (playable.HasFlag(kPlayableConnectionsChanged))
    {
        context.topologyChanged = 1;
        // Lowered once reported, so the same change is not reported again in the next frame.
        playable.SetFlag(kPlayableConnectionsChanged, false);
    }
    return true;
}
} // namespace

bool VisitPlayableForFrame(PlayableTraversalContext& context)
{
    return VisitForFrame<false>(context);
}

// Flattens the tree below the source in visiting order, a parent ahead of its subtree. Each
// entry's end is the index just past its subtree. For a root with inputs A and B, where A has
// input C, the entries are root, A, C, B with ends 4, 3, 3, 4, so skipping A means going on at 3.
void PlayableFlatWalk::Build(Playable* source, int port)
{
    ++m_BuildCount;
    m_Built = 1;
    m_Source = source;
    m_Port = port;
    m_Generation = GetPlayableTopologyGeneration();
    m_Entries.clear();
    PlayableWalkEntry root;
    root.playable = source;
    root.passthrough = source->HasFlag(kPlayablePassthrough) ? 1 : 0;
    root.plain = typeid(*source) == typeid(Playable) ? 1 : 0;
    m_Entries.push_back(root);
    const PlayableGraph* graph = source->GetGraph();
    // A playable reached by several paths gets an entry for each, so entries can outnumber
    // playables. The limit bounds that growth: 10 playables allow 104 entries, and a source in no
    // graph allows 68.
    const int limit = 4 * (graph != nullptr ? graph->GetPlayableCount() : 1) + 64;
    // On failure the entries may be incomplete, so Traverse does not use them and recurses instead
    // until the next build.
    m_Usable = Append(0, port, limit) ? 1 : 0;
    m_HasShortVisits = 0;
    for (const PlayableWalkEntry& entry : m_Entries)
        m_HasShortVisits |= entry.shortVisit;
    // Left uninitialized because a node's slot is written before its children read it; a leaf's
    // slot is not read.
    m_Frames.resize_uninitialized(m_Entries.size());
}

// Appends the chosen inputs of an entry, each followed by its own subtree. False means a cycle or
// too many entries and ends the whole build. Entries are addressed by index throughout, since a
// push may move the array.
bool PlayableFlatWalk::Append(int entry, int port, int limit)
{
    Playable* playable = m_Entries[entry].playable;
    const int count = playable->GetInputCount();
    int first = 0;
    int last = count;
    if (m_Entries[entry].passthrough != 0)
    {
        first = (port >= 0 && port < count) ? port : 0;
        // With no inputs the range must be empty, as first is then 0 and input 0 does not exist.
        last = count == 0 ? 0 : first + 1;
    }
    for (int i = first; i < last; ++i)
    {
        const PlayableInput& input = playable->GetInput(i);
        if (input.playable == nullptr)
            continue;
        // Only the path up to the root is searched. The same playable on two separate branches is
        // allowed; on its own path it would be a cycle and the recursion would not end.
        for (int up = entry; up >= 0; up = m_Entries[up].parentEntry)
            if (m_Entries[up].playable == input.playable)
                return false;
        if (static_cast<int>(m_Entries.size()) >= limit)
            return false;
        PlayableWalkEntry child;
        child.playable = input.playable;
        child.parentEntry = entry;
        child.inputIndex = i;
        child.port = input.port;
        // Keeping the address lets a weight changed between frames show without a rebuild. It also
        // means that whatever moves or resizes an input array must move the topology generation.
        child.input = &input;
        child.passthrough = input.playable->HasFlag(kPlayablePassthrough) ? 1 : 0;
        child.plain = typeid(*input.playable) == typeid(Playable) ? 1 : 0;
        // Passthroughs are left out because they must be followed even when already visited, while
        // a short visit skips the subtree then.
        child.shortVisit = child.plain != 0 && child.passthrough == 0 ? 1 : 0;
        const int index = static_cast<int>(m_Entries.size());
        m_Entries.push_back(child);
        if (!Append(index, input.port, limit))
            return false;
    }
    // Known only now that all descendants have been appended.
    m_Entries[entry].end = static_cast<int32_t>(m_Entries.size());
    return true;
}

void PlayableFlatWalk::Traverse(PlayableVisitor& visitor, PlayableTraversalContext& root)
{
    m_LastRanFlat = 0;
    Playable* source = root.playable;
    if (source == nullptr)
        return;
    // Besides a new source or port, any topology change since the build forces a new one, since
    // entries hold raw pointers to playables and inputs.
    if (m_Built == 0 || m_Source != source || m_Port != root.port || m_Generation != GetPlayableTopologyGeneration())
        Build(source, root.port);
    // Entry 0 is prepared as a root, so a context that has a parent must take the recursive walk.
    if (m_Usable == 0 || root.parent != nullptr)
    {
        TraversePlayables(visitor, root);
        return;
    }
    m_LastRanFlat = 1;
    const uint32_t generation = m_Generation;
    PlayableFrameInfo& frame = *root.frameInfo;
    visitor.allNative = 1;
    PrepareRoot(frame, *source, root.weight);
    // The frame visit of exactly-Playable nodes runs without virtual calls.
    const bool frameVisit = visitor.visit == &VisitPlayableForFrame;
    const bool plainRoot = frameVisit && m_Entries[0].plain != 0;
    visitor.allNative &= (plainRoot ? source->Playable::IsNative() : source->IsNative()) ? 1 : 0;
    if (visitor.allNative == 0 && frame.inJob != 0)
        return;
    bool descend = (plainRoot ? VisitForFrame<true>(root) : visitor.visit(root)) || m_Entries[0].passthrough != 0;
    // A visit can run callbacks that change connections. From then on the stored inputs may be
    // stale, so the rest is walked from the live connections.
    if (GetPlayableTopologyGeneration() != generation)
    {
        FinishLive(visitor, root, 0, descend, nullptr);
        return;
    }
    if (!descend)
        return;
    // Taken after the visit, which may have spent part of the delta on a delay.
    m_Frames[0].delta = root.delta;
    m_Frames[0].values = ValuesBelow(frame, *source);
    // Worked out once here for children running at speed 1, which step by exactly this amount.
    m_Frames[0].step = root.delta * m_Frames[0].values.speed;

    // Short visits step clocks, which other evaluation kinds must not do.
    const bool fastFrames = frameVisit && frame.evaluationKind == kPlayableEvaluateFrame;
    const uint64_t frameId = frame.frameId;
    const PlayableWalkEntry* entries = m_Entries.data();
    Frame* frames = m_Frames.data();
    const int count = static_cast<int>(m_Entries.size());
    // The full visits' context, its frame record and reserved word set once.
    PlayableTraversalContext context;
    context.frameInfo = &frame;
    context.reserved = root.reserved;
    if (!fastFrames || m_HasShortVisits == 0)
    {
        // VisitEntry answers the next index, so skipping a subtree is just a larger step.
        // kStopWalk must be no smaller than count for this loop to end.
        for (int e = 1; e < count;)
            e = VisitEntry(visitor, root, context, e, frameVisit, generation);
        return;
    }
    for (int e = 1; e < count;)
    {
        const PlayableWalkEntry& entry = entries[e];
        const Frame& up = frames[entry.parentEntry];
        Playable& playable = *entry.playable;
        // A native Playable playing under a playing parent, with no delay and
        // already told its state: the frame visit only steps its clock, and
        // the frame record, which every later visit rewrites first, is left.
        if (entry.shortVisit != 0 && up.values.playState == kPlayablePlaying && playable.GetMethodId() == kPlayableNoMethodId &&
            playable.GetDelay() == 0.0 && playable.GetStoredPlayState() != kPlayablePaused && playable.IsPlayStateNotified(kPlayablePlaying))
        {
            // Already visited by another path this frame: skip the subtree, as the full visit does
            // by answering false.
            if (playable.GetLastVisitedFrame() == frameId)
            {
                e = entry.end;
                continue;
            }
            playable.SetLastVisitedFrame(frameId);
            // With a speed of 1 the effective speed is the parent's, exactly,
            // and so is the clock step, worked out once at the parent: the
            // step then waits on no conversions.
            float speed;
            double step;
            if (playable.GetSpeed() == 1.0)
            {
                speed = up.values.speed;
                step = up.step;
            }
            else
            {
                speed = static_cast<float>(up.values.speed * playable.GetSpeed());
                step = up.delta * speed;
            }
            playable.StepClock(step);
            if (playable.HasFlag(kPlayableConnectionsChanged))
            {
                // Written straight to the root, as a short visit has no context of its own.
                root.topologyChanged = 1;
                playable.SetFlag(kPlayableConnectionsChanged, false);
            }
            // A leaf hands nothing down.
            if (entry.end != e + 1)
            {
                const float weight = entry.input->weight;
                Frame& here = frames[e];
                here.delta = up.delta;
                here.weight = weight;
                // The same values ValuesBelow would take from the record, which a short visit does
                // not fill in.
                here.values = ParentValues{kPlayablePlaying, speed, up.values.weight * weight, up.values.delay + speed * playable.GetDelay()};
                here.step = step;
            }
            // The generation is not compared after a short visit, so nothing added to this path
            // may change connections.
            ++e;
            continue;
        }
        e = VisitEntryApart(visitor, root, context, e, frameVisit, generation);
    }
}

// Does for one entry what TraverseChild and TraversePlayables do for one child, but answers where
// to go on instead of recursing: e + 1 to descend, the entry's end to skip its subtree, or
// kStopWalk to end the walk.
[[gnu::always_inline]] inline int PlayableFlatWalk::VisitEntry(PlayableVisitor& visitor, PlayableTraversalContext& root, PlayableTraversalContext& context,
                                                   int e, bool frameVisit, uint32_t generation)
{
    const PlayableWalkEntry& entry = m_Entries[e];
    const Frame& up = m_Frames[entry.parentEntry];
    const PlayableInput& input = *entry.input;
    PlayableFrameInfo& frame = *root.frameInfo;
    context.playable = entry.playable;
    context.parent = m_Entries[entry.parentEntry].playable;
    context.port = input.port;
    context.delta = up.delta;
    context.weight = input.weight;
    // The context is reused from entry to entry, so an earlier change must not show up again; the
    // root gathers them below.
    context.topologyChanged = 0;
    PrepareChild(frame, up.values, input);
    bool visited;
    if (entry.plain != 0 && frameVisit)
    {
        visitor.allNative &= entry.playable->Playable::IsNative() ? 1 : 0;
        // Stopping outright gives the recursive result, where each later node would return before
        // its visit.
        if (visitor.allNative == 0 && frame.inJob != 0)
            return kStopWalk;
        visited = VisitForFrame<true>(context);
    }
    else
    {
        visitor.allNative &= entry.playable->IsNative() ? 1 : 0;
        if (visitor.allNative == 0 && frame.inJob != 0)
            return kStopWalk;
        visited = visitor.visit(context);
    }
    const bool descend = visited || entry.passthrough != 0;
    root.topologyChanged |= context.topologyChanged;
    // Checked before going on to any stored input, because the visit may have made those pointers
    // stale.
    if (GetPlayableTopologyGeneration() != generation)
    {
        FinishLive(visitor, root, e, descend, &context);
        return kStopWalk;
    }
    if (!descend)
        return entry.end;
    // A leaf has no children to read its slot, so the copy is skipped.
    if (entry.end != e + 1)
    {
        Frame& here = m_Frames[e];
        here.delta = context.delta;
        here.weight = context.weight;
        here.values = ValuesBelow(frame, *entry.playable);
        here.step = here.delta * here.values.speed;
    }
    return e + 1;
}

// Apart from the loop of short visits, so that they keep their values in
// registers.
[[gnu::noinline]] int PlayableFlatWalk::VisitEntryApart(PlayableVisitor& visitor, PlayableTraversalContext& root,
                                                        PlayableTraversalContext& context, int e, bool frameVisit, uint32_t generation)
{
    return VisitEntry(visitor, root, context, e, frameVisit, generation);
}

// Completes an interrupted walk in the recursive order. Say the root has inputs A and B, A has C
// and D, and the visit of C changed connections: C's inputs come first, then A's from input 1,
// which is D, then the root's from input 1, which is B.
void PlayableFlatWalk::FinishLive(PlayableVisitor& visitor, PlayableTraversalContext& root, int entry, bool descend,
                                  PlayableTraversalContext* visited)
{
    // The visited node's own inputs, then each ancestor's inputs after the one
    // leading here, read from the connections as they are now.
    PlayableTraversalContext& context = entry == 0 ? root : *visited;
    if (descend)
    {
        // The record still holds the visited node's values, as nothing has been prepared since.
        // Taking them after the climb below would read another node's.
        const ParentValues values = ValuesBelow(*context.frameInfo, *context.playable);
        TraverseInputsFrom(visitor, context, values, m_Entries[entry].passthrough != 0, 0);
        root.topologyChanged |= context.topologyChanged;
    }
    // Of the stored entries, only indices, flags and the path's playables are used here; inputs
    // are fetched anew.
    for (int child = entry; child > 0; child = m_Entries[child].parentEntry)
    {
        const int parent = m_Entries[child].parentEntry;
        if (parent == 0)
        {
            // The root's context is still as its visit left it and needs no rebuilding.
            TraverseInputsFrom(visitor, root, m_Frames[0].values, m_Entries[0].passthrough != 0, m_Entries[child].inputIndex + 1);
            continue;
        }
        // The ancestor's context as its own visit left it.
        const PlayableWalkEntry& up = m_Entries[parent];
        PlayableTraversalContext ancestor;
        ancestor.frameInfo = root.frameInfo;
        ancestor.playable = up.playable;
        ancestor.parent = m_Entries[up.parentEntry].playable;
        ancestor.port = up.port;
        ancestor.reserved = root.reserved;
        // An ancestor had children to visit, so its slot was filled when the walk went down
        // through it.
        ancestor.delta = m_Frames[parent].delta;
        ancestor.weight = m_Frames[parent].weight;
        TraverseInputsFrom(visitor, ancestor, m_Frames[parent].values, up.passthrough != 0, m_Entries[child].inputIndex + 1);
        root.topologyChanged |= ancestor.topologyChanged;
    }
}
