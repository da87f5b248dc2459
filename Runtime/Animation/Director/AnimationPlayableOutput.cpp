/*
 * Ties a graph output to an Animator and turns the output's source into the animation playable the
 * Animator evaluates. A change of target, source or port runs the same cycle: leave the target's
 * list, make the change, then let RefreshTarget resolve the source again and rejoin. The cached
 * source playable is refreshed before the Animator is told, so it never sees the old one from
 * here. ResolveStreamBinding stands apart from that cycle and maps a stream handle's hashes to
 * indices in the evaluation constant.
 */
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"

#include <cstring>

#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Director/AnimationEvaluation.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/Evaluation/AnimatorBoundHandles.h"
#include "Runtime/Animation/Evaluation/AnimatorEvaluationServices.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

AnimationPlayableOutput* CreateAnimationPlayableOutput(PlayableGraph& graph, const char* name)
{
    // The name must be a non-null, terminated string; the terminator is not part of the hash.
    const uint32_t hash = ComputeCrc32(name, std::strlen(name));
    AnimationPlayableOutput* output = NewGraphOutput<AnimationPlayableOutput>(hash, &graph);
    graph.AddOutput(*output);
    return output;
}

// Without this the Animator's list would keep a pointer to a destroyed output.
void AnimationPlayableOutput::OnDestroy()
{
    if (m_Target != nullptr)
        m_Target->RemoveOutput(this);
}

ScriptingClass AnimationPlayableOutput::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animationPlayableOutput;
}

// Adds both phase callbacks or neither, so a begin is never registered without its end.
void AnimationPlayableOutput::CollectPhaseCallbacks(dynamic_array<DirectorPhaseCallbackRequest>& list) const
{
    const AnimatorEvaluationServices& services = GetAnimatorEvaluationServices();
    if (services.beginPhase == nullptr || services.endPhase == nullptr)
        return;
    // An output with no target takes the normal update phases. The mode is read here once, so
    // requests already collected keep the phases of the mode at that moment.
    const bool physics = m_Target != nullptr && m_Target->GetUpdateMode() == kAnimatorUpdatePhysics;
    list.push_back({services.beginPhase, physics ? kDirectorFixedUpdate : kDirectorUpdateAnimationBegin});
    list.push_back({services.endPhase, physics ? kDirectorFixedUpdatePostPhysics : kDirectorUpdateAnimationEnd});
}

// The output rejoins the target's list even when the base class rejects the playable; the result
// only reports that rejection.
bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (m_Target != nullptr)
        m_Target->RemoveOutput(this);
    const bool accepted = PlayableOutput::SetSourcePlayable(playable);
    RefreshTarget();
    return accepted;
}

// SetTarget still calls RemoveOutput on the released Animator, so this has to run while that
// object can take calls.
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

// Resolves first, so the Animator finds the new source playable when it handles the binding
// change. The list entry itself stays in place.
void AnimationPlayableOutput::Rebind()
{
    ResolveSourceAnimationPlayable();
    if (m_Target != nullptr)
        m_Target->OnOutputBindingsChanged(this);
}

// Setting the same animator again is not skipped: the output is removed and added once more.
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
    // A source of kind 0 is itself an animation playable and is taken directly; a null source
    // clears the cache. Any other kind is searched from the source port, with a negative port read
    // as 0.
    if (source == nullptr || source->GetKind() == 0)
    {
        m_SourceAnimationPlayable = static_cast<AnimationPlayable*>(source);
        return;
    }
    const int port = GetSourceOutputPort();
    m_SourceAnimationPlayable = FindAnimationInput(*source, port > 0 ? port : 0);
}

namespace
{
// The first entry with both the path hash and the attribute wins.
int32_t FindGenericBinding(const ClipSetList<GenericBinding>& list, const StreamHandleRecord& record)
{
    for (uint64_t i = 0; i < list.count; ++i)
        if (list.data[i].path == record.pathHash && list.data[i].attribute == record.attribute)
            return int32_t(i);
    return -1;
}
} // namespace

void AnimationPlayableOutput::ResolveStreamBinding(StreamHandleRecord& record, const AnimationEvalConstant& constant)
{
    // Reset up front, so each early return below leaves the record unresolved rather than holding
    // indices from an earlier constant.
    record.bindingIndex = -1;
    record.transformIndex = -1;
    if (record.typeID == TypeOf<Transform>()->GetPersistentTypeID())
    {
        const gestalo::Skeleton* skeleton = constant.avatar != nullptr ? constant.avatar->m_AvatarSkeleton.Get() : nullptr;
        if (skeleton == nullptr)
        {
            WarningString(("Could not resolve '" + record.path +
                           "' because the avatar is invalid. Please assign a valid Avatar or create one with AvatarBuilder.")
                              .c_str());
            return;
        }
        for (uint32_t node = 0; node < skeleton->m_Count; ++node)
            if (skeleton->m_ID[node] == record.pathHash)
            {
                record.transformIndex = int32_t(node);
                break;
            }
        if (record.transformIndex < 0)
        {
            WarningString(
                ("Could not resolve '" + record.path + "' because it is not a child Transform in the Animator hierarchy.").c_str());
            return;
        }
        // A node the constant has no channels for stays unbound.
        const AnimationSkeletonChannels* channels =
            uint32_t(record.transformIndex) < constant.skeletonChannelCount ? &constant.skeletonChannels[record.transformIndex] : nullptr;
        // Attributes 2 and 4 share the rotation channel: attribute 4 on node 3 gives
        // transformIndex 3 and the rotation index of skeletonChannels[3]. An unknown attribute
        // warns and keeps the node index but no binding.
        switch (record.attribute)
        {
        case 1:
            record.bindingIndex = channels != nullptr ? channels->position : -1;
            break;
        case 2:
        case 4:
            record.bindingIndex = channels != nullptr ? channels->rotation : -1;
            break;
        case 3:
            record.bindingIndex = channels != nullptr ? channels->scale : -1;
            break;
        default:
            WarningString(("Could not resolve '" + record.path + "' for property " + record.propertyName).c_str());
            break;
        }
        return;
    }
    if (constant.bindings == nullptr)
        return;
    // Bool, int and active-state handles are looked up among the float bindings, while script
    // enums use the integer list. No warning is given here when nothing matches.
    switch (record.bindingKind)
    {
    case kBoundFloat:
    case kBoundBool:
    case kBoundGameObjectActive:
    case kBoundInt:
        record.bindingIndex = FindGenericBinding(constant.bindings->floatBindings, record);
        break;
    case kBoundScriptObjectReference:
        record.bindingIndex = FindGenericBinding(constant.bindings->objectReferenceBindings, record);
        break;
    case kBoundScriptEnum:
        record.bindingIndex = FindGenericBinding(constant.bindings->intBindings, record);
        break;
    default:
        break;
    }
}
