/*
 * Small graphs built on the stack check how animation playables find their inputs and output
 * roots, pass dirty and changed flags upward, multiply event weights and refresh their memory. Two
 * helper playables support this: one counts calls before forwarding them to the base class, the
 * other stands in for a playable that is not an animation one. The last tests cover the release of
 * an asset reference and the life cycle of an evaluation state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"

namespace
{
// Records the calls it receives and the weights handed to it.
class RecordingPlayable : public AnimationPlayable
{
public:
    void CollectAnimationEvents(dynamic_array<AnimationClipEventRange>& events, float weight) override
    {
        weights.push_back(weight);
        // Forwarding to the base keeps the normal behaviour, so the recording does not alter what
        // the graph does.
        AnimationPlayable::CollectAnimationEvents(events, weight);
    }
    void AllocateEvaluationMemory(const AnimationEvalConstant& constant) override
    {
        ++allocations;
        AnimationPlayable::AllocateEvaluationMemory(constant);
    }
    void ReleaseEvaluationMemory() override
    {
        ++releases;
        AnimationPlayable::ReleaseEvaluationMemory();
    }
    std::vector<float> weights;
    int allocations = 0;
    int releases = 0;
};

// A playable of another kind that passes an input through.
class PassThroughPlayable : public Playable
{
public:
    PassThroughPlayable() : Playable(3) {}
};

TEST(AnimationPlayableTest, FindsAnInputThroughAPassThroughPlayableAndNothingPastItsInputs)
{
    AnimationPlayable top, leaf, other;
    PassThroughPlayable pass;
    ASSERT_TRUE(ConnectPlayables(&other, &pass, 0, -1));
    ASSERT_TRUE(pass.SetOutputCount(1));
    pass.SetInputCount(2);
    // The explicit index puts leaf at input 1, beside other at input 0, so a walk that picked the
    // wrong input would return leaf.
    ASSERT_TRUE(ConnectPlayables(&leaf, &pass, 0, 1));
    ASSERT_TRUE(ConnectPlayables(&pass, &top, 0, -1));

    // top's input 0 is the pass-through playable at port 0: its input 0.
    EXPECT_EQ(FindAnimationInput(top, 0), &other);
    // top has one input, so index 1 is just past the end; that and a negative index both give
    // null.
    EXPECT_EQ(FindAnimationInput(top, 1), nullptr);
    EXPECT_EQ(FindAnimationInput(top, -1), nullptr);

    // A port past the pass-through playable's inputs ends the walk.
    AnimationPlayable farTop, farLeaf;
    PassThroughPlayable shortPass;
    ASSERT_TRUE(shortPass.SetOutputCount(6));
    ASSERT_TRUE(ConnectPlayables(&farLeaf, &shortPass, 0, -1));
    // Port 5 is the last of six outputs, but shortPass has only input 0. The walk looks for the
    // input with the port's number, 5, and finds none.
    ASSERT_TRUE(ConnectPlayables(&shortPass, &farTop, 5, -1));
    EXPECT_EQ(FindAnimationInput(farTop, 0), nullptr);
}

TEST(AnimationPlayableTest, BelowATwoPortConsumerThereIsNoRootAndOnlyThePlayableIsMarked)
{
    AnimationPlayable leaf, splitter;
    // With two output ports there is no single way up, so the search for a root gives null and no
    // playable above the leaf is flagged.
    ASSERT_TRUE(splitter.SetOutputCount(2));
    ASSERT_TRUE(ConnectPlayables(&leaf, &splitter, 0, -1));
    EXPECT_EQ(FindOutputRoot(leaf, 0), nullptr);
    MarkBindingsDirty(leaf);
    EXPECT_TRUE(leaf.GetBindingsDirty());
    EXPECT_FALSE(leaf.GetRootNeedsRebind());
    EXPECT_FALSE(splitter.GetRootNeedsRebind());
    EXPECT_FALSE(splitter.GetBindingsDirty());
}

TEST(AnimationPlayableTest, TheRootOfASingleConsumerChainLearnsOfADirtyPlayableBelowIt)
{
    AnimationPlayable leaf, mixer, root;
    ASSERT_TRUE(ConnectPlayables(&leaf, &mixer, 0, -1));
    ASSERT_TRUE(ConnectPlayables(&mixer, &root, 0, -1));
    EXPECT_EQ(FindOutputRoot(leaf, 0), &root);
    // Nothing is connected at port 1, so there is no root to find from it.
    EXPECT_EQ(FindOutputRoot(leaf, 1), nullptr);
    MarkBindingsDirty(leaf);
    EXPECT_TRUE(root.GetRootNeedsRebind());
    // Only the top of the chain gets the request; the mixer between is left alone.
    EXPECT_FALSE(mixer.GetRootNeedsRebind());

    // A consumer of another kind ends the chain below it.
    AnimationPlayable lone;
    PassThroughPlayable other;
    ASSERT_TRUE(ConnectPlayables(&lone, &other, 0, -1));
    // The consumer is not an animation playable, so lone is its own root. Marking it dirty then
    // raises no rebind request, unlike in the chain above.
    EXPECT_EQ(FindOutputRoot(lone, 0), &lone);
    MarkBindingsDirty(lone);
    EXPECT_FALSE(lone.GetRootNeedsRebind());
}

TEST(AnimationPlayableTest, OwnerConnectionsDoNotCountAsChangesUntilTheGraphConnects)
{
    AnimationPlayable source, owner, other;
    // This connect call leaves the changed flag clear, whereas the plain ConnectPlayables below
    // sets it.
    ASSERT_TRUE(ConnectAnimationPlayables(&source, &owner, 0, -1));
    EXPECT_FALSE(owner.HasConnectionsChanged());

    ASSERT_TRUE(ConnectPlayables(&other, &source, 0, -1));
    EXPECT_TRUE(source.HasConnectionsChanged());
    // The new input is on source, yet owner one level up must report the change as well.
    EXPECT_TRUE(owner.HasConnectionsChanged());

    AnimationEvalConstant constant;
    AnimationEvalState state;
    // Finishing at the top clears the flag for the whole chain, source included.
    owner.FinishEvaluation(constant, state);
    EXPECT_FALSE(owner.HasConnectionsChanged());
    EXPECT_FALSE(source.HasConnectionsChanged());
}

TEST(AnimationPlayableTest, EventWeightsMultiplyAlongThePath)
{
    AnimationPlayable top, middle;
    RecordingPlayable leaf;
    ASSERT_TRUE(ConnectPlayables(&leaf, &middle, 0, -1));
    ASSERT_TRUE(ConnectPlayables(&middle, &top, 0, -1));
    middle.SetInputWeight(0, 0.5f);
    top.SetInputWeight(0, 0.5f);
    dynamic_array<AnimationClipEventRange> events;
    // The leaf should get 1.0 * 0.5 * 0.5 = 0.25; a leaf given only its nearest weight would
    // record 0.5.
    top.CollectAnimationEvents(events, 1.0f);
    ASSERT_EQ(leaf.weights.size(), 1u);
    EXPECT_FLOAT_EQ(leaf.weights[0], 0.25f);
}

TEST(AnimationPlayableTest, RefreshReallocatesOnlyWhatIsDirtyOrMissingAndClearsTheRebindRequest)
{
    RecordingPlayable root, leaf;
    ASSERT_TRUE(ConnectPlayables(&leaf, &root, 0, -1));
    AnimationEvalConstant constant;
    // Neither playable has memory yet, so the first refresh allocates once for each.
    RefreshEvaluationMemory(root, constant);
    EXPECT_EQ(root.allocations, 1);
    EXPECT_EQ(leaf.allocations, 1);
    EXPECT_TRUE(leaf.IsMemoryAllocated());

    MarkBindingsDirty(leaf);
    EXPECT_TRUE(root.GetRootNeedsRebind());
    RefreshEvaluationMemory(root, constant);
    // The root was asked to rebind but its own bindings are not dirty, so it keeps its memory and
    // only leaf allocates again.
    EXPECT_EQ(root.allocations, 1);
    EXPECT_EQ(leaf.allocations, 2);
    // Two releases are expected although only one earlier allocation existed, so the count
    // includes a call that had nothing to give back.
    EXPECT_EQ(leaf.releases, 2);
    EXPECT_FALSE(leaf.GetBindingsDirty());
    EXPECT_FALSE(root.GetRootNeedsRebind());

    leaf.Destroy();
    EXPECT_FALSE(leaf.IsMemoryAllocated());
}

// The release callback receives just an id, so the record has to live outside the test body.
std::vector<int32_t> g_Released;
void RecordRelease(int32_t id)
{
    g_Released.push_back(id);
}

TEST(AnimationPlayableTest, TheDestructorGivesBackItsAssetReference)
{
    AnimationAssetReferenceServices services;
    services.release = &RecordRelease;
    // The guard lives until the end of the test, so the override is in place when both playables
    // below are destroyed.
    Seam<AnimationAssetReferenceServices>::ScopedOverride guard(services);
    g_Released.clear();
    {
        AnimationPlayable holder;
        holder.SetAssetReference(42);
        // This one holds no reference, so its destructor must add nothing to the list.
        AnimationPlayable none;
    }
    // The braces make a list with the single element 42, not 42 zeros.
    EXPECT_EQ(g_Released, std::vector<int32_t>{42});
}

TEST(AnimationPlayableTest, AStateForAHumanoidLayoutCarriesItsPosesAndIsFreedWhole)
{
    gestalo::memory::HeapAllocator allocator(kMemAnimation);
    gestalo::ValueArrayConstant* layout = gestalo::CreateValueArrayConstant(gestalo::kFloatValue, 3, allocator);
    struct Case
    {
        bool isHuman;
        bool noSecondPose;
        bool hasPose;
        bool hasSecondPose;
    };
    for (const Case& c : {Case{false, false, false, false}, Case{true, false, true, true}, Case{true, true, true, false}})
    {
        AnimationEvalState* state = CreateAnimationEvalState(layout, c.isHuman, c.noSecondPose, allocator);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->values->m_FloatCount, 3u);
        EXPECT_EQ(state->valueMask->m_FloatCount, 3u);
        EXPECT_FALSE(state->motionPresent);
        // A fresh motion has w equal to 1, as an identity rotation does.
        EXPECT_EQ(state->motion->deltaRotation.w, 1.0f);
        EXPECT_EQ(state->humanPose != nullptr, c.hasPose);
        EXPECT_EQ(state->secondHumanPose != nullptr, c.hasSecondPose);
        if (state->humanPose != nullptr)
        {
            // The pose must start on a 16-byte boundary.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(state->humanPose) % 16, 0u);
        }

        state->values->m_FloatValues[1] = 2.5f;
        state->valueMask->m_FloatValues[1] = true;
        state->motionPresent = true;
        // Both states come from the same layout and flags, so their arrays and poses match in size
        // for the copy.
        AnimationEvalState* copy = CreateAnimationEvalState(layout, c.isHuman, c.noSecondPose, allocator);
        CopyAnimationEvalState(*state, *copy);
        EXPECT_EQ(copy->values->m_FloatValues[1], 2.5f);
        EXPECT_TRUE(copy->valueMask->m_FloatValues[1]);
        EXPECT_TRUE(copy->motionPresent);
        // The copy has just taken over motionPresent as true, so the reset is seen to clear it.
        ResetAnimationEvalStateMotion(*copy);
        EXPECT_FALSE(copy->motionPresent);
        DestroyAnimationEvalState(copy, allocator);
        DestroyAnimationEvalState(state, allocator);
    }
    // Destroying a null state is allowed and does nothing.
    DestroyAnimationEvalState(nullptr, allocator);
    // The inner array is a separate allocation reached through the layout, so it must be freed
    // first.
    allocator.Deallocate(layout->m_ValueArray.Get());
    allocator.Deallocate(layout);
}
} // namespace
