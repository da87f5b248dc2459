/*
 * Manages the life of a controller constant and of the clip binding set built beside it in one
 * chained allocator. A read fills the members and may drop the constant through CheckReadConstant;
 * AwakeAfterLoad then links the clips and builds the binding set. ClearController undoes this in a
 * fixed order, because the set has to go back to its service before the allocator is reset. Change
 * and delete messages from clips are passed on to the controller's own users.
 */
#include "Runtime/Animation/Controller/AnimatorController.h"

#include "Runtime/Animation/Data/ControllerConstantCheck.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(AnimatorController, AnimatorController::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(AnimatorController)

namespace
{
void OnClipChanged(void*, Object& receiver, int32_t, MessageData&)
{
    static_cast<AnimatorController&>(receiver).NotifyObjectUsers(kOnDidModifyAnimatorController);
}
} // namespace

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(kBlobBlockSize, label)
{
}

AnimatorController::~AnimatorController()
{
    DestroyClipSetBindings();
}

void AnimatorController::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<AnimatorController>(), kOnDidModifyMotion, &OnClipChanged);
    handler.RegisterMessageCallback(TypeOf<AnimatorController>(), kOnDidDeleteMotion, &OnClipChanged);
}

void AnimatorController::DestroyClipSetBindings()
{
    // Clearing the pointer at the end makes a second call harmless, so the destructor can call
    // this after ClearController has already done so.
    if (m_ClipSetBindings == nullptr)
        return;
    if (ClipSetBindingServices& services = GetClipSetBindingServices(); services.destroyClipSetBindings != nullptr)
        services.destroyClipSetBindings(m_ClipSetBindings, m_Allocator);
    m_ClipSetBindings = nullptr;
}

void AnimatorController::ClearController()
{
    // Runs while the constant and the lists still exist. On destruction a callback that stays
    // registered hears 0 here and then 1 from the base class.
    NotifyChangeCallbacks(0);
    DestroyClipSetBindings();
    m_Controller = nullptr;
    m_TOS.clear();
    m_Allocator.Reset();
    m_AnimationClips.clear_dealloc();
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear_dealloc();
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::PrepareForDestruction()
{
    ClearController();
    RuntimeAnimatorController::PrepareForDestruction();
}

void AnimatorController::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    RuntimeAnimatorController::AwakeAfterLoad(mode);
    if (m_ClipSetBindings != nullptr || m_Controller == nullptr)
        return;
    // Comes before the service check, so clip changes are heard even when no binding set can be
    // built.
    UpdateClipDependencies();
    ClipSetBindingServices& services = GetClipSetBindingServices();
    if (services.createClipSetBindings == nullptr)
        return;
    dynamic_array<Object*> clips(kMemTempAlloc);
    // Pushes one entry for each listed clip, unresolved ones included, so positions in clips match
    // those in the clip list.
    for (const PPtr<AnimationClip>& clip : GetAnimationClips())
        clips.push_back(PPtrBase::Resolve(clip.GetInstanceID()));
    m_ClipSetBindings = services.createClipSetBindings(clips, m_Allocator);
}

const gestalo::ControllerConstant* AnimatorController::GetControllerConstant(bool)
{
    return m_Controller;
}

const dynamic_array<PPtr<AnimationClip>>& AnimatorController::GetAnimationClips()
{
    GetControllerConstant(true);
    return m_AnimationClips;
}

dynamic_array<PPtr<AnimationClip>> AnimatorController::GetDependencyClips()
{
    const dynamic_array<PPtr<AnimationClip>>& clips = GetAnimationClips();
    return dynamic_array<PPtr<AnimationClip>>(clips, clips.get_memory_label());
}

core::string AnimatorController::LookupTOS(uint32_t id) const
{
    const auto it = m_TOS.find(id);
    return it != m_TOS.end() ? it->second : core::string();
}

void AnimatorController::SetControllerConstant(gestalo::ControllerConstant* constant, uint32_t size)
{
    // Only stores the pointer. A constant set earlier keeps its memory until the allocator lets go
    // of its blocks.
    m_Controller = constant;
    m_ControllerSize = size;
}

void AnimatorController::CheckReadConstant()
{
    if (m_Controller == nullptr)
        return;
    if (const char* reason = gestalo::CheckControllerConstant(*m_Controller, static_cast<uint32_t>(m_AnimationClips.size())))
    {
        // With the pointer null, a following AwakeAfterLoad returns before it links clips or
        // builds bindings.
        m_Controller = nullptr;
        ErrorStringObject(Format("The animator controller '%s' is damaged and is not used: it holds %s.", GetName(), reason).c_str(),
                          GetInstanceID());
    }
}
