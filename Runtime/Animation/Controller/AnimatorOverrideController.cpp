/*
 * Presents a base controller with some of its clips swapped, by forwarding most queries to the
 * base and answering clip queries from lazily built caches. BuildCaches derives the sorted
 * original clips and the effective clips from the base and the override table, and
 * BuildClipSetBindings makes the binding set from the effective clips. A message from the base or
 * a linked clip goes through HandleChangeMessage, which drops the caches and then tells this
 * controller's users. AwakeAfterLoad relinks everything, and SetBaseController goes through it
 * too.
 */
#include "Runtime/Animation/Controller/AnimatorOverrideController.h"

#include <algorithm>

#include "Runtime/Animation/Clip/Motion.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

VELTO_IMPLEMENT_OBJECT_CLASS(AnimatorOverrideController, AnimatorOverrideController::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(AnimatorOverrideController)

namespace
{
bool ResolvesToMotion(const PPtr<AnimationClip>& clip)
{
    // False for a reference that resolves to nothing and for an object of a type not derived from
    // Motion; in both cases BuildCaches keeps the original clip.
    Object* object = PPtrBase::Resolve(clip.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom(TypeOf<Motion>());
}

const dynamic_array<PPtr<MonoBehaviour>>& NoBehaviours()
{
    // Static, so the reference handed out stays valid after the call returns.
    static const dynamic_array<PPtr<MonoBehaviour>> none(kMemDynamicArray);
    return none;
}
} // namespace

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(label), m_BaseLink(this), m_OriginalClips(label), m_EffectiveClips(label)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // Hands the binding set back while m_Allocator, a member, still exists.
    ClearCache();
}

void AnimatorOverrideController::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    // One handler serves all three messages. It sends on the same controller message that it
    // listens for, so a change travels up a stack of overrides: clip, controller, first override,
    // second override.
    for (const MessageIdentifier* message : {&kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidDeleteMotion})
        handler.RegisterMessageCallback(TypeOf<AnimatorOverrideController>(), *message, &HandleChangeMessage);
}

void AnimatorOverrideController::HandleChangeMessage(void*, Object& receiver, int32_t, MessageData&)
{
    AnimatorOverrideController& controller = static_cast<AnimatorOverrideController&>(receiver);
    // The caches go first, so a user that asks for clips while handling the notification gets
    // freshly built ones.
    controller.ClearCache();
    controller.NotifyObjectUsers(kOnDidModifyAnimatorController);
}

void AnimatorOverrideController::PrepareForDestruction()
{
    m_BaseLink.Unlink();
    RuntimeAnimatorController::PrepareForDestruction();
}

void AnimatorOverrideController::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    RuntimeAnimatorController::AwakeAfterLoad(mode);
    // Awakening can happen again with a different base, so the single link slot leaves the old
    // base's user list before it joins the new one.
    m_BaseLink.Unlink();
    if (RuntimeAnimatorController* base = GetBaseController())
        base->GetUserList().AddSlot(m_BaseLink);
    // Must precede UpdateClipDependencies, which calls BuildCaches. With m_CachesBuilt still set,
    // the override clips would be compared with the old base's clips.
    ClearCache();
    UpdateClipDependencies();
    NotifyObjectUsers(kOnDidModifyAnimatorController);
}

RuntimeAnimatorController* AnimatorOverrideController::GetBaseController() const
{
    // A base that is this controller would forward to itself without end.
    RuntimeAnimatorController* base = m_Controller.Get();
    return base != this ? base : nullptr;
}

void AnimatorOverrideController::SetBaseController(RuntimeAnimatorController* controller)
{
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    AwakeAfterLoad(kAwakeCreatedFromCode);
}

void AnimatorOverrideController::ClearCache()
{
    if (m_Bindings != nullptr)
    {
        if (ClipSetBindingServices& services = GetClipSetBindingServices(); services.destroyClipSetBindings != nullptr)
            services.destroyClipSetBindings(m_Bindings, m_Allocator);
        m_Bindings = nullptr;
    }
    m_OriginalClips.clear_dealloc();
    m_EffectiveClips.clear_dealloc();
    m_CachesBuilt = false;
}

void AnimatorOverrideController::BuildCaches()
{
    if (m_CachesBuilt)
        return;
    // Set before the base is looked up, so the empty lists of a controller without a base also
    // count as built until ClearCache runs.
    m_CachesBuilt = true;
    RuntimeAnimatorController* base = GetBaseController();
    if (base == nullptr)
        return;
    const dynamic_array<PPtr<AnimationClip>>& clips = base->GetAnimationClips();
    m_OriginalClips.assign(clips.begin(), clips.end());
    std::sort(m_OriginalClips.begin(), m_OriginalClips.end(),
              [](const PPtr<AnimationClip>& a, const PPtr<AnimationClip>& b) { return a.GetInstanceID() < b.GetInstanceID(); });
    // Erasing neighbours is enough because the list is sorted: instance IDs 7, 3, 7 become 3, 7, 7
    // and then 3, 7. The effective list below is copied from the base instead and keeps its order
    // and repeats.
    m_OriginalClips.erase(std::unique(m_OriginalClips.begin(), m_OriginalClips.end()), m_OriginalClips.end());
    m_EffectiveClips.assign(clips.begin(), clips.end());
    // Example: with base clips 7, 3, 7 and a table of 7 to 9, 7 to 5 and 3 to 4, where 4 does not
    // resolve, the effective clips are 9, 3, 9.
    for (PPtr<AnimationClip>& clip : m_EffectiveClips)
        for (const AnimationClipOverride& entry : m_Clips)
            if (entry.m_OriginalClip == clip)
            {
                if (ResolvesToMotion(entry.m_OverrideClip))
                    clip = entry.m_OverrideClip;
                // Stops at the first match, resolved or not. Without it a replaced clip would be
                // compared with the later entries, and a table of 7 to 9 and 9 to 2 would turn 7
                // into 2.
                break;
            }
}

const gestalo::ControllerConstant* AnimatorOverrideController::GetControllerConstant(bool flag)
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetControllerConstant(flag) : nullptr;
}

const ClipSetBindings* AnimatorOverrideController::GetClipSetBindings()
{
    // The set has its own null check, apart from m_CachesBuilt. While the service is absent it
    // stays null, and each call tries again.
    if (m_Bindings == nullptr)
        BuildClipSetBindings();
    return m_Bindings;
}

void AnimatorOverrideController::BuildClipSetBindings()
{
    if (GetBaseController() == nullptr)
    {
        m_Clips.clear_dealloc();
        ClearCache();
        return;
    }
    ClipSetBindingServices& services = GetClipSetBindingServices();
    // An existing set is kept, so ClearCache has to run before a new one can replace it.
    if (m_Bindings != nullptr || services.createClipSetBindings == nullptr)
        return;
    dynamic_array<Object*> clips(kMemTempAlloc);
    for (const PPtr<AnimationClip>& clip : GetAnimationClips())
        clips.push_back(PPtrBase::Resolve(clip.GetInstanceID()));
    m_Bindings = services.createClipSetBindings(clips, m_Allocator);
}

const dynamic_array<PPtr<AnimationClip>>& AnimatorOverrideController::GetAnimationClips()
{
    // The reference points into a cache that ClearCache empties, so callers should fetch it again
    // after a change message.
    BuildCaches();
    return m_EffectiveClips;
}

core::string AnimatorOverrideController::StringFromID(int32_t id) const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->StringFromID(id) : core::string();
}

const dynamic_array<PPtr<MonoBehaviour>>& AnimatorOverrideController::GetStateMachineBehaviours() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetStateMachineBehaviours() : NoBehaviours();
}

const StateMachineBehaviourVectorDescription& AnimatorOverrideController::GetStateMachineBehaviourVectorDescription() const
{
    static const StateMachineBehaviourVectorDescription none;
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetStateMachineBehaviourVectorDescription() : none;
}

bool AnimatorOverrideController::GetMultiThreadedStateMachine() const
{
    RuntimeAnimatorController* base = GetBaseController();
    // Without a base the answer is true, the same as the default of AnimatorController.
    return base == nullptr || base->GetMultiThreadedStateMachine();
}

dynamic_array<PPtr<AnimationClip>> AnimatorOverrideController::GetDependencyClips()
{
    BuildCaches();
    // Override clips are appended without a check for repeats: originals 3, 7 with a table of 7 to
    // 9 and 3 to 9 give 3, 7, 9, 9.
    dynamic_array<PPtr<AnimationClip>> clips(m_OriginalClips, GetMemoryLabel());
    for (const AnimationClipOverride& entry : m_Clips)
        if (!entry.m_OverrideClip.IsNull())
            clips.push_back(entry.m_OverrideClip);
    return clips;
}

void AnimatorOverrideController::UpdateClipDependencies()
{
    BuildCaches();
    dynamic_array<PPtr<AnimationClip>> own(kMemTempAlloc);
    for (const AnimationClipOverride& entry : m_Clips)
    {
        // Relies on BuildCaches having sorted m_OriginalClips by instance ID, the order compared
        // here. With originals 3, 7 and a table of 3 to 7 and 7 to 9, only 9 is linked.
        const bool ofTheBase = std::binary_search(m_OriginalClips.begin(), m_OriginalClips.end(), entry.m_OverrideClip,
                                                  [](const PPtr<AnimationClip>& x, const PPtr<AnimationClip>& y)
                                                  { return x.GetInstanceID() < y.GetInstanceID(); });
        if (!entry.m_OverrideClip.IsNull() && !ofTheBase)
            own.push_back(entry.m_OverrideClip);
    }
    // Replaces the earlier links; repeated and unresolved clips in own are filtered out there.
    LinkClipDependencies(own);
}
