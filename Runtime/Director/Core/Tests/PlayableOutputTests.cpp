/*
 * Checks how an output accepts, hides and drops its source playable, and how a frame pass runs
 * from that source. Two small subclasses count the calls they receive, so a test can tell one
 * visit from two. The pass tests connect playables first, then set the source, then run passes
 * that share one frame record and its id.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableOutput.h"

namespace
{
class TestOutput : public PlayableOutput
{
public:
    explicit TestOutput(int32_t kind = 0) : PlayableOutput(0x1234u, nullptr), m_Kind(kind) {}
    int32_t GetAcceptedPlayableKind() const override { return m_Kind; }
    void Rebind() override { ++rebinds; }
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}
    void OnPrepareFrame(PlayableFrameInfo& frame) override
    {
        ++prepares;
        seenOutput = frame.output;
    }

    int rebinds = 0;
    int prepares = 0;
    PlayableOutput* seenOutput = nullptr;

private:
    int32_t m_Kind;
};

class CountingPlayable : public Playable
{
public:
    explicit CountingPlayable(int32_t kind = 0) : Playable(kind) {}
    void PrepareFrame(PlayableTraversalContext&) override { ++frames; }
    int frames = 0;
};

TEST(PlayableOutputTest, TheSourceMustBeOfTheAcceptedKindOrKindThree)
{
    TestOutput output(0);
    Playable animation(0), foreign(1), any(3);
    EXPECT_EQ(output.GetWeight(), 1.0f);
    EXPECT_EQ(output.GetNameHash(), 0x1234u);
    EXPECT_TRUE(output.SetSourcePlayable(&animation));
    EXPECT_TRUE(output.NeedsRebind());
    // A refused source leaves the old one in place, so the output still points at the kind 0
    // playable.
    EXPECT_FALSE(output.SetSourcePlayable(&foreign));
    EXPECT_EQ(output.GetSourcePlayable(), &animation);
    EXPECT_TRUE(output.SetSourcePlayable(&any));
    EXPECT_EQ(output.GetSourcePlayable(), &any);
    EXPECT_TRUE(output.SetSourcePlayable(nullptr));
    EXPECT_EQ(output.GetSourcePlayable(), nullptr);

    // The accepted sources above left a rebind request; the first call serves and clears it, so
    // the second does nothing.
    output.RebindIfNeeded();
    output.RebindIfNeeded();
    EXPECT_EQ(output.rebinds, 1);
}

TEST(PlayableOutputTest, APendingOrDestroyedSourceIsNoSourceAndIsClearedAsDangling)
{
    TestOutput output;
    Playable pending;
    output.SetSourcePlayable(&pending);
    pending.SetFlag(kPlayableDestroyPending, true);
    EXPECT_EQ(output.GetSourcePlayable(), nullptr);
    // The pending object still exists, so this getter returns it while the plain getter already
    // hides it.
    EXPECT_EQ(output.GetSourcePlayableEvenIfPending(), &pending);

    auto gone = std::make_unique<Playable>();
    output.SetSourcePlayable(gone.get());
    // The object dies while it is still the output's source; the getter must answer null even
    // before ClearDanglingSource runs.
    gone.reset();
    EXPECT_EQ(output.GetSourcePlayableEvenIfPending(), nullptr);
    output.ClearDanglingSource();
    EXPECT_EQ(output.GetSourcePlayableEvenIfPending(), nullptr);
}

TEST(PlayableOutputTest, DestroyingTheContentsInvalidatesTheOutputsHandle)
{
    TestOutput output;
    HPlayableOutput handle = output.GetOutputHandle();
    EXPECT_EQ(handle.Get(), &output);
    output.DestroyContents();
    EXPECT_FALSE(handle.IsValid());
}

TEST(PlayableOutputTest, TwoOutputsOfOneFrameVisitASharedPlayableOnceAndChangedConnectionsAskForARebind)
{
    TestOutput first, second, empty;
    CountingPlayable shared, leaf;
    ConnectPlayables(&leaf, &shared, -1, -1);
    first.SetSourcePlayable(&shared);
    second.SetSourcePlayable(&shared);
    // Uses up the rebind requests made by setting the sources, so a request seen after the passes
    // comes from the walk.
    first.RebindIfNeeded();
    second.RebindIfNeeded();

    PlayableFrameInfo frame;
    frame.frameId = 7;
    frame.deltaTime = 0.5;
    EXPECT_TRUE(RunOutputPass(first, frame, 0));
    EXPECT_TRUE(RunOutputPass(second, frame, 1));
    EXPECT_TRUE(RunOutputPass(empty, frame, 2));
    EXPECT_EQ(shared.frames, 1);
    EXPECT_EQ(leaf.frames, 1);
    // One step of 0.5; a second visit in the same frame would have left 1.0.
    EXPECT_DOUBLE_EQ(shared.GetTime(), 0.5);
    // An output without a source is still prepared, and the frame it receives names that output.
    EXPECT_EQ(empty.prepares, 1);
    EXPECT_EQ(empty.seenOutput, &empty);
    EXPECT_EQ(frame.rootTime, 0.0); // the walk wrote into its own copy
    EXPECT_TRUE(first.NeedsRebind()); // the first walk saw the new connections
    EXPECT_FALSE(second.NeedsRebind());
}

TEST(PlayableOutputTest, AThirdOutputOfAPassthroughSourceWalksInputTwo)
{
    TestOutput output;
    Playable source;
    source.SetFlag(kPlayablePassthrough, true);
    CountingPlayable inputs[3];
    for (CountingPlayable& input : inputs)
        ConnectPlayables(&input, &source, -1, -1);
    output.SetSourcePlayable(&source);
    PlayableFrameInfo frame;
    frame.frameId = 1;
    // The last argument picks the input of a passthrough source: 2 walks inputs[2] and leaves
    // inputs[0] alone.
    RunOutputPass(output, frame, 2);
    EXPECT_EQ(inputs[0].frames, 0);
    EXPECT_EQ(inputs[2].frames, 1);
}
} // namespace
