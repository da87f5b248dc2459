/*
 * Keeps a controller linked with the objects that use it and with the clips it plays, and tells
 * registered callbacks about changes.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/Motion.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

VELTO_IMPLEMENT_OBJECT_CLASS(RuntimeAnimatorController, RuntimeAnimatorController::kPersistentTypeID, "")

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_UserList(this), m_ClipUsers(this)
{
}

void RuntimeAnimatorController::PrepareForDestruction()
{
    // Sent before the unlinking, since the message travels through the user list and would reach
    // nobody afterwards.
    SendMessageToUsers(kOnDidModifyAnimatorController);
    m_UserList.UnlinkAll();
    m_ClipUsers.UnlinkAll();
    // The list is moved out and the member left empty first, so a callback that registers or
    // unregisters cannot disturb the loop.
    const std::vector<ChangeCallbackEntry> callbacks = std::move(m_ChangeCallbacks);
    m_ChangeCallbacks.clear();
    for (const ChangeCallbackEntry& entry : callbacks)
        entry.callback(entry.userData, 1);
    NamedObject::PrepareForDestruction();
}

// Rebuilds the links from scratch, so clips no longer in use drop out. References that resolve to
// nothing, or to something other than a Motion, are skipped.
void RuntimeAnimatorController::RefreshClipUsers()
{
    const dynamic_array<PPtr<AnimationClip>> clips = CopyAnimationClips();
    m_ClipUsers.UnlinkAll();
    for (const PPtr<AnimationClip>& clip : clips)
    {
        Object* object = PPtrBase::Resolve(clip.GetInstanceID());
        if (object != nullptr && object->IsDerivedFrom(TypeOf<Motion>()))
            static_cast<Motion*>(object)->AddUser(m_ClipUsers);
    }
}

dynamic_array<PPtr<AnimationClip>> RuntimeAnimatorController::CopyAnimationClips()
{
    const dynamic_array<PPtr<AnimationClip>>& clips = GetAnimationClips();
    dynamic_array<PPtr<AnimationClip>> copy(clips.get_memory_label());
    copy.assign(clips.begin(), clips.end());
    return copy;
}

void RuntimeAnimatorController::UnregisterChangeCallback(ChangeCallback callback, void* userData)
{
    for (auto it = m_ChangeCallbacks.begin(); it != m_ChangeCallbacks.end(); ++it)
        if (it->callback == callback && it->userData == userData)
        {
            // Erasing invalidates the iterator, so the search ends here and a second equal
            // registration stays.
            m_ChangeCallbacks.erase(it);
            return;
        }
}

void RuntimeAnimatorController::NotifyChangeCallbacks(int code)
{
    // Iterates over a copy, so an entry removed by an earlier callback is still called in this
    // round.
    const std::vector<ChangeCallbackEntry> callbacks = m_ChangeCallbacks;
    for (const ChangeCallbackEntry& entry : callbacks)
        entry.callback(entry.userData, code);
}
