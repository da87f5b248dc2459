/*
 * Twelve graphs are evaluated one after another to record expected output, then evaluated again as
 * parallel jobs for three rounds, and each round must match bit for bit. The graphs share two
 * clips, the default values and one set of bindings through a single constant, while each has its
 * own playables, evaluation state, mask and result list. The shared objects are created before the
 * graphs and freed after the graphs are gone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Jobs/Jobs.h"

using namespace gestalo;

namespace playable_stress
{
constexpr int kGraphs = 12;
constexpr int kFrames = 200;

// Makes four position curves, Bone0 to Bone3, with nine keys each from 0 to 1 second. At scale 1,
// key 4 of Bone2 has time 0.5, y 4 and z 2. At scale -2 its y is -8 but z stays 2, so only x and y
// depend on the blend weights.
AnimationClip* MakeClip(float scale)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    for (int b = 0; b < 4; ++b)
    {
        AnimationCurveVector3 curve;
        for (int k = 0; k <= 8; ++k)
        {
            KeyframeVector3 key;
            key.time = 0.125f * float(k);
            key.value = Vector3f(scale * std::sin(key.time + float(b)), scale * float(k), float(b));
            curve.AddKey(key);
        }
        // One added character names the bone, which works for indices 0 to 9.
        core::string path = "Bone";
        path += char('0' + b);
        clip->AddPositionCurve(curve, path);
    }
    AnimationClipSettings settings;
    // Sampling runs to about 3.43 seconds (frame 199 of graph 11), well past the last key at 1
    // second, so the clip has to loop.
    settings.m_LoopTime = true;
    clip->SetAnimationClipSettings(settings);
    clip->GenerateMuscleClip();
    return clip;
}

// One animator's graph: a layer mixer over a two-leaf blend tree, with its
// own output state; every graph shares the two clips and the clip set.
struct Graph
{
    // The constant is kept by reference and must outlive the graph. Everything is connected before
    // the refresh, so the walk from the layer mixer reaches the tree and both leaves.
    Graph(AnimationClip* a, AnimationClip* b, const AnimationEvalConstant& constant, int index) : constant(constant), index(index)
    {
        for (AnimationClip* clip : {a, b})
        {
            // Leaves live on the heap so that the pointers given to the tree stay valid when the
            // vector grows.
            leaves.push_back(std::make_unique<AnimationClipPlayable>());
            leaves.back()->SetClip(clip);
            ConnectPlayables(leaves.back().get(), &tree, 0, -1);
        }
        ConnectPlayables(&tree, &layers, 0, -1);
        layers.SetInputWeight(0, 1.0f);
        RefreshEvaluationMemory(layers, constant);
        state = CreateAnimationEvalState(constant.valueLayout, false, false, allocator);
        mask = CreateValueArrayMask(constant.valueLayout, allocator);
        ValueArrayMaskSetAll(*mask, true);
        input.valueMask = mask;
        output.state = state;
    }
    // The body runs before the members are destroyed, so the allocator is still alive to take back
    // the state and mask.
    ~Graph()
    {
        DestroyAnimationEvalState(state, allocator);
        DestroyValueArrayMask(mask, allocator);
    }

    // Every frame's positions, bit for bit.
    void Run()
    {
        // Each graph runs four times in the test; without this, later rounds would append to the
        // earlier results.
        results.clear();
        for (int f = 0; f < kFrames; ++f)
        {
            // The weight stays within 0 and 1, and the two inputs sum to 1. Graph 0 starts at 0.5
            // for both; the index shifts the phase so graphs differ on the same frame.
            const float w = 0.5f + 0.5f * std::sin(0.1f * float(f + index));
            tree.SetInputWeight(0, w);
            tree.SetInputWeight(1, 1.0f - w);
            // For example, graph 3 on frame 60 samples both leaves at 1.03 seconds.
            for (auto& leaf : leaves)
                leaf->SetTime(double(f) / 60.0 + 0.01 * index);
            layers.ProcessMotion(constant, input, output);
            layers.ProcessAnimation(constant, input, output);
            for (uint32_t v = 0; v < state->values->m_PositionCount; ++v)
            {
                // Comparing raw words tells 0.0 from -0.0 and lets a NaN equal itself, which float
                // comparison would not.
                uint32_t words[3];
                std::memcpy(words, &state->values->m_PositionValues[v], sizeof(words));
                results.insert(results.end(), words, words + 3);
            }
        }
    }
    // The job index selects one graph, so no two jobs of a round write to the same state or
    // results.
    static void RunJob(void* userData, unsigned i) { (*static_cast<std::vector<std::unique_ptr<Graph>>*>(userData))[i]->Run(); }

    const AnimationEvalConstant& constant;
    int index;
    memory::HeapAllocator allocator{kMemAnimation};
    // Members are destroyed in reverse order, so the layer mixer goes first, then the tree, then
    // the leaves that feed it.
    std::vector<std::unique_ptr<AnimationClipPlayable>> leaves;
    AnimationBlendTreePlayable tree;
    AnimationLayerMixerPlayable layers;
    AnimationEvalState* state = nullptr;
    ValueArrayMask* mask = nullptr;
    AnimationEvalInput input;
    AnimationEvalOutput output;
    std::vector<uint32_t> results;
};

// Twelve graphs over shared clips and one clip set, one job each, give the
// results of a run of the same graphs one after another on this thread.
TEST(AnimationPlayableStress, ParallelGraphsOverSharedClipsMatchASerialRun)
{
    EnsureAnimationClassesForTests();
    InitializeMuscleCurveTable();
    AnimationClip* a = MakeClip(1.0f);
    AnimationClip* b = MakeClip(-2.0f);
    memory::HeapAllocator allocator(kMemAnimation);
    dynamic_array<Object*> clips(kMemTempAlloc);
    clips.push_back(a);
    clips.push_back(b);
    ClipSetBindings* bindings = CreateClipSetBindingsForClips(clips, allocator);
    ValueArray* defaults = CreateValueArray(bindings->clipSet->m_Values, allocator);
    AnimationEvalConstant constant;
    constant.valueLayout = bindings->clipSet->m_Values;
    constant.defaultValues = defaults;
    constant.bindings = bindings;
    {
        // The enclosing block ends the graphs' lives before the defaults, bindings and clips they
        // use are freed.
        std::vector<std::unique_ptr<Graph>> graphs;
        for (int i = 0; i < kGraphs; ++i)
            graphs.push_back(std::make_unique<Graph>(a, b, constant, i));
        std::vector<std::vector<uint32_t>> expected;
        for (auto& graph : graphs)
        {
            graph->Run();
            // A copy is needed because the next Run overwrites the graph's own list.
            expected.push_back(graph->results);
        }
        CreateJobQueues(4);
        // Later rounds reuse the same graphs, so state left over from an earlier evaluation would
        // show up as a mismatch.
        for (int round = 0; round < 3; ++round)
        {
            JobFence fence;
            ScheduleJobForEach(fence, &Graph::RunJob, &graphs, kGraphs, nullptr);
            // The results may be read only once the fence has been waited on.
            SyncFence(fence);
            for (int i = 0; i < kGraphs; ++i)
                ASSERT_EQ(graphs[i]->results, expected[i]) << "graph " << i << " round " << round;
        }
        ShutdownJobQueues();
        DestroyJobQueues();
    }
    allocator.Deallocate(defaults);
    DestroyClipSetBindings(bindings, allocator);
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
}
} // namespace playable_stress
