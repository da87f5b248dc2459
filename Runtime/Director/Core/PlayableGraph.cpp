/*
 * Keeps a graph's playables and outputs in linked lists and evaluates it by running one pass per
 * output. Adopting and forgetting a playable keep the count in step with the list, and the
 * flattened walks size their limit by that count. The evaluating mark stays up for the whole of an
 * evaluation, so a callback that leads back here is refused.
 */
#include "Runtime/Director/Core/PlayableGraph.h"

#include "Runtime/Logging/LogAssert.h"

PlayableGraph::PlayableGraph(const char* name) : m_Name(name != nullptr ? name : "")
{
}

PlayableGraph::~PlayableGraph()
{
    // Playables still linked outlive the graph in no graph.
    while (!m_Playables.empty())
    {
        // Unlinking shortens the list, so each round finds a new front until none is left.
        Playable& playable = m_Playables.front();
        playable.m_Graph = nullptr;
        playable.RemoveFromList();
    }
    m_PlayableCount = 0;
    GetPlayablePools().graphNodes.Release(m_HandleNode);
    m_HandleNode = nullptr;
}

void PlayableGraph::AdoptPlayable(Playable& playable)
{
    m_Playables.push_back(playable);
    ++m_PlayableCount;
    m_Flags |= kGraphTopologyChanged;
    playable.m_Graph = this;
}

void PlayableGraph::ForgetPlayable(Playable& playable)
{
    playable.RemoveFromList();
    --m_PlayableCount;
}

void PlayableGraph::AddOutput(PlayableOutput& output)
{
    m_Outputs.push_back(output);
}

HPlayableGraph PlayableGraph::GetGraphHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = GetPlayablePools().graphNodes.Acquire();
    m_HandleNode->target.store(this, std::memory_order_release);
    return HPlayableGraph{m_HandleNode, m_HandleNode->version.load(std::memory_order_acquire)};
}

void EvaluateGraph(PlayableGraph& graph, PlayableEvaluationKind kind, uint64_t dspPosition, int32_t dspSampleRate, bool inJob,
                   double deltaTime)
{
    if (graph.m_Evaluating != 0)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    graph.m_Evaluating = 1;
    PlayableFrameInfo frame;
    // The counter is not stepped here: evaluated again under the same value, the frame visit finds
    // its playables already visited and skips them.
    frame.frameId = graph.m_FrameCounter;
    frame.deltaTime = deltaTime;
    frame.dspPosition = dspPosition;
    frame.dspSampleRate = dspSampleRate;
    frame.evaluationKind = kind;
    frame.inJob = inJob ? 1 : 0;
    graph.m_LastDeltaTime = deltaTime;
    if (graph.m_Outputs.empty())
        WarningString("PlayableGraph being evaluated with no outputs. Playables will not be updated");
    int port = 0;
    for (PlayableOutput& output : graph.m_Outputs)
    {
        // One record serves all passes, so what an output's OnPrepareFrame writes is still there
        // for the next output.
        const bool allNative = RunOutputPass(output, frame, port++);
        if (!allNative && inJob)
            graph.SetFlag(kGraphJobSafe, false);
    }
    graph.m_Evaluating = 0;
}
