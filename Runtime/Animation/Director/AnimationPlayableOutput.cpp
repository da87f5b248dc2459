#include "Runtime/Animation/Director/AnimationPlayableOutput.h"

#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorEvaluationServices.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Utilities/Crc32.h"

AnimationPlayableOutput* CreateAnimationPlayableOutput(PlayableGraph& graph, const char* name)
{
    const uint32_t hash = ComputeCrc32(name, std::strlen(name));
    AnimationPlayableOutput* output = NewGraphOutput<AnimationPlayableOutput>(hash, &graph);
    graph.AddOutput(*output);
    return output;
}

void AnimationPlayableOutput::OnDestroy()
{
    if (m_Target != nullptr)
        m_Target->RemoveOutput(this);
}

void AnimationPlayableOutput::CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>& list) const
{
    const AnimatorEvaluationServices& services = GetAnimatorEvaluationServices();
    if (services.beginPhase == nullptr || services.endPhase == nullptr)
        return;
    const bool physics = m_Target != nullptr && m_Target->GetUpdateMode() == kAnimatorUpdatePhysics;
    list.push_back({services.beginPhase, physics ? kDirectorFixedUpdate : kDirectorUpdateAnimationBegin});
    list.push_back({services.endPhase, physics ? kDirectorFixedUpdatePostPhysics : kDirectorUpdateAnimationEnd});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (m_Target != nullptr)
        m_Target->RemoveOutput(this);
    const bool accepted = PlayableOutput::SetSourcePlayable(playable);
    RefreshTarget();
    return accepted;
}

void AnimationPlayableOutput::OnObjectReleased(void* object)
{
    if (object != nullptr && object == m_Target)
        SetTarget(nullptr);
}

void AnimationPlayableOutput::SetSourceOutputPort(int port)
{
    if (m_Target != nullptr)
        m_Target->RemoveOutput(this);
    PlayableOutput::SetSourceOutputPort(port);
    RefreshTarget();
}

void AnimationPlayableOutput::Rebind()
{
    ResolveSourceAnimationPlayable();
    if (m_Target != nullptr)
        m_Target->OnOutputBindingsChanged(this);
}

void AnimationPlayableOutput::SetTarget(Animator* animator)
{
    if (m_Target != nullptr)
        m_Target->RemoveOutput(this);
    m_Target = animator;
    RefreshTarget();
}

void AnimationPlayableOutput::RefreshTarget()
{
    ResolveSourceAnimationPlayable();
    if (m_Target != nullptr)
        m_Target->AddOutput(this);
}

void AnimationPlayableOutput::ResolveSourceAnimationPlayable()
{
    Playable* source = GetSourcePlayable();
    if (source == nullptr || source->GetKind() == 0)
    {
        m_SourceAnimationPlayable = static_cast<AnimationPlayable*>(source);
        return;
    }
    const int port = GetSourceOutputPort();
    m_SourceAnimationPlayable = FindAnimationInput(*source, port > 0 ? port : 0);
}
