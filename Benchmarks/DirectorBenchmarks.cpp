#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Director/Core/DirectorManager.h"

// Playable graphs: one evaluation of a two-level mixing tree (a root of 8
// inputs with 8 leaves each, 73 native playables) through the graph's output,
// beside a plain recursive walk over the same tree in plain nodes doing the
// same work per node (the once-per-frame test, effective weight and speed,
// the clamped clock step); and the making and freeing of one playable with
// its pooled records, beside new and delete of a plain node with two
// reserved vectors. The counters give each time and the ratio graph / plain
// (the evaluation's per frame, each side timed over 16 frames in a row, so
// that the clock reads stay out of both); the evaluation's also the nodes
// each side visited in its last frame and the sum of their clocks, which must
// agree.
// Goals: at most 2.0 for the evaluation, at most 1.5 for the making.

namespace
{
constexpr int kInputs = 8;
constexpr int kLeaves = 8;
constexpr double kDelta = 1.0 / 60.0;
constexpr int kFramesPerTiming = 16;

class BenchmarkOutput : public PlayableOutput
{
public:
    explicit BenchmarkOutput(PlayableGraph& graph) : PlayableOutput(0, &graph) { graph.AddOutput(*this); }
    int32_t GetAcceptedPlayableKind() const override { return 0; }
    void Rebind() override {}
    void CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>&) const override {}
};

// What a hand-written tree would hold per node.
struct PlainNode
{
    std::vector<PlainNode*> inputs;
    std::vector<float> weights;
    uint64_t lastFrame = ~uint64_t(0);
    double time = 0.0;
    double duration = 1e300;
    double speed = 1.0;
    float effectiveWeight = 0.0f;
};

void PlainVisit(PlainNode& node, uint64_t frame, double delta, float weight, double speed)
{
    if (node.lastFrame == frame)
        return;
    node.lastFrame = frame;
    const double effectiveSpeed = speed * node.speed;
    node.effectiveWeight = weight;
    const double next = node.time + delta * effectiveSpeed;
    node.time = next < node.duration ? next : node.duration;
    for (size_t i = 0; i < node.inputs.size(); ++i)
        PlainVisit(*node.inputs[i], frame, delta, weight * node.weights[i], effectiveSpeed);
}

void BM_DirectorGraphEvaluationBesidePlainWalk(benchmark::State& state)
{
    DirectorManager manager;
    PlayableGraph* graph = manager.CreateGraph("Benchmark");
    Playable* root = NewGraphPlayable<Playable>(*graph, manager);
    for (int i = 0; i < kInputs; ++i)
    {
        Playable* mixer = NewGraphPlayable<Playable>(*graph, manager);
        ConnectPlayables(mixer, root, -1, -1);
        root->SetInputWeight(i, 1.0f / kInputs);
        for (int j = 0; j < kLeaves; ++j)
        {
            Playable* leaf = NewGraphPlayable<Playable>(*graph, manager);
            ConnectPlayables(leaf, mixer, -1, -1);
            mixer->SetInputWeight(j, 1.0f / kLeaves);
        }
    }
    NewGraphOutput<BenchmarkOutput>(*graph)->SetSourcePlayable(root);

    std::vector<std::unique_ptr<PlainNode>> nodes;
    nodes.push_back(std::make_unique<PlainNode>());
    PlainNode* plainRoot = nodes.back().get();
    for (int i = 0; i < kInputs; ++i)
    {
        nodes.push_back(std::make_unique<PlainNode>());
        PlainNode* mixer = nodes.back().get();
        plainRoot->inputs.push_back(mixer);
        plainRoot->weights.push_back(1.0f / kInputs);
        for (int j = 0; j < kLeaves; ++j)
        {
            nodes.push_back(std::make_unique<PlainNode>());
            mixer->inputs.push_back(nodes.back().get());
            mixer->weights.push_back(1.0f / kLeaves);
        }
    }

    double graphSeconds = 0.0;
    double plainSeconds = 0.0;
    uint64_t frame = 0;
    for (auto _ : state)
    {
        // A clock read costs about a tenth of one side's frame: each side
        // runs a run of frames between two reads.
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerTiming; ++f)
        {
            graph->StepFrameCounter();
            EvaluateGraph(*graph, kPlayableEvaluateFrame, 0, 0, false, kDelta);
            benchmark::DoNotOptimize(root->GetTime());
            benchmark::ClobberMemory();
        }
        const auto middle = std::chrono::steady_clock::now();
        for (int f = 0; f < kFramesPerTiming; ++f)
        {
            PlainVisit(*plainRoot, ++frame, kDelta, 1.0f, 1.0);
            benchmark::DoNotOptimize(plainRoot->time);
            benchmark::ClobberMemory();
        }
        const auto end = std::chrono::steady_clock::now();
        graphSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    // Both sides must have visited every node in the last frame and stepped
    // every clock by the same time.
    int graphVisited = 0;
    double graphClocks = 0.0;
    for (Playable& playable : graph->GetPlayables())
    {
        graphVisited += playable.GetLastVisitedFrame() == graph->GetFrameCounter() ? 1 : 0;
        graphClocks += playable.GetTime();
    }
    int plainVisited = 0;
    double plainClocks = 0.0;
    for (const std::unique_ptr<PlainNode>& node : nodes)
    {
        plainVisited += node->lastFrame == frame ? 1 : 0;
        plainClocks += node->time;
    }
    if (graphVisited != plainVisited || graphVisited != static_cast<int>(nodes.size()) || graphClocks != plainClocks)
        state.SkipWithError("The graph and the plain walk did not do the same work");
    const double frames = static_cast<double>(state.iterations()) * kFramesPerTiming;
    state.counters["graph_nodes_visited"] = graphVisited;
    state.counters["plain_nodes_visited"] = plainVisited;
    state.counters["graph_clock_sum"] = graphClocks;
    state.counters["plain_clock_sum"] = plainClocks;
    state.counters["graph_us"] = graphSeconds * 1e6 / frames;
    state.counters["plain_us"] = plainSeconds * 1e6 / frames;
    state.counters["ratio"] = plainSeconds > 0.0 ? graphSeconds / plainSeconds : 0.0;
    manager.DestroyGraph(graph->GetGraphHandle());
    manager.FlushCommands();
}

void BM_PlayableMakeAndFreeBesideNewDelete(benchmark::State& state)
{
    // Warm the pools: steady state takes every record from a free list.
    {
        Playable warm;
        GetPlayablePools().connections.Refill();
    }
    double playableSeconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        void* memory = VELTO_MALLOC_ALIGNED(kMemDirector, sizeof(Playable), 16);
        Playable* playable = new (memory) Playable();
        benchmark::DoNotOptimize(playable);
        playable->~Playable();
        FreeMemory(playable, kMemDirector);
        benchmark::ClobberMemory();
        const auto middle = std::chrono::steady_clock::now();
        PlainNode* node = new PlainNode();
        node->inputs.reserve(4);
        node->weights.reserve(4);
        benchmark::DoNotOptimize(node);
        delete node;
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        playableSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["playable_ns"] = playableSeconds * 1e9 / iterations;
    state.counters["plain_ns"] = plainSeconds * 1e9 / iterations;
    state.counters["ratio"] = plainSeconds > 0.0 ? playableSeconds / plainSeconds : 0.0;
}
} // namespace

BENCHMARK(BM_DirectorGraphEvaluationBesidePlainWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayableMakeAndFreeBesideNewDelete)->Unit(benchmark::kNanosecond);
