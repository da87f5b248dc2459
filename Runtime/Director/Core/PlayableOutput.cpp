/*
 * Ties an output to its source playable and runs the output's share of a frame. The source is held
 * by handle, so one destroyed in the meantime reads as null. Setting a source only marks the
 * output, and RebindIfNeeded does the work later. RunOutputPass prepares the output, then walks
 * the source's tree through the walk the output keeps.
 */
#include "Runtime/Director/Core/PlayableOutput.h"

#include "Runtime/Scripting/CoreScriptingClasses.h"

PlayableOutput::PlayableOutput(uint32_t nameHash, PlayableGraph* graph) : m_Graph(graph), m_NameHash(nameHash)
{
}

PlayableOutput::~PlayableOutput()
{
    m_UserData.Release();
}

ScriptingClass PlayableOutput::GetScriptingClass() const
{
    return GetCoreScriptingClasses().playableOutput;
}

void PlayableOutput::SetUserData(ScriptingObjectPtr userData)
{
    if (userData == nullptr)
        m_UserData.Release();
    else
        m_UserData.AcquireStrong(userData);
}

bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (playable == nullptr)
    {
        m_Source = HPlayable{};
        return true;
    }
    if (playable->GetKind() != 3 && playable->GetKind() != GetAcceptedPlayableKind())
        return false;
    m_NeedsRebind = 1;
    m_Source = playable->GetPlayableHandle();
    return true;
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    Playable* source = m_Source.Get();
    if (source == nullptr || source->HasFlag(kPlayableDestroyPending))
        return nullptr;
    return source;
}

void PlayableOutput::ClearDanglingSource()
{
    if (GetSourcePlayable() == nullptr)
        SetSourcePlayable(nullptr);
}

void PlayableOutput::RebindIfNeeded()
{
    if (m_NeedsRebind == 0)
        return;
    Rebind();
    // Lowered after the call, so a mark raised while Rebind runs does not cause a second one.
    m_NeedsRebind = 0;
}

HPlayableOutput PlayableOutput::GetOutputHandle()
{
    if (m_HandleNode == nullptr)
        m_HandleNode = GetPlayablePools().outputNodes.Acquire();
    m_HandleNode->target.store(this, std::memory_order_release);
    return HPlayableOutput{m_HandleNode, m_HandleNode->version.load(std::memory_order_acquire)};
}

void PlayableOutput::DestroyContents()
{
    OnDestroy();
    GetPlayablePools().outputNodes.Release(m_HandleNode);
    // A later GetOutputHandle would then take a new node instead of reusing the released one.
    m_HandleNode = nullptr;
    m_UserData.Release();
}

bool RunOutputPass(PlayableOutput& output, PlayableFrameInfo& frameInfo, int port)
{
    frameInfo.output = &output;
    // Read before OnPrepareFrame, so a source set by that call is first walked in the next pass.
    Playable* source = output.GetSourcePlayable();
    output.OnPrepareFrame(frameInfo);
    if (source == nullptr)
        return true;
    // The walk writes into its own copy, shared down the whole tree.
    PlayableFrameInfo frame = frameInfo;
    PlayableVisitor visitor;
    visitor.visit = &VisitPlayableForFrame;
    visitor.allNative = 1;
    PlayableTraversalContext root;
    root.frameInfo = &frame;
    root.playable = source;
    root.port = port;
    root.delta = frame.deltaTime;
    // The walk starts at full weight; the output's own weight is not multiplied in.
    root.weight = 1.0f;
    output.GetWalk().Traverse(visitor, root);
    if (root.topologyChanged != 0)
        output.SetNeedsRebind();
    return visitor.allNative != 0;
}
