/*
 * Holds what the controllers share: links to the clips they listen to, a list of users, and plain
 * function callbacks for changes. LinkClipDependencies rebuilds the clip links as a whole, and
 * PrepareForDestruction tells users and callbacks before the object goes.
 */
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"

#include <algorithm>

#include "Runtime/Animation/Clip/Motion.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

VELTO_IMPLEMENT_OBJECT_CLASS(RuntimeAnimatorController, RuntimeAnimatorController::kPersistentTypeID, "")

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_UserList(this), m_ClipUsers(this)
{
}

void RuntimeAnimatorController::PrepareForDestruction()
{
    // Has to come before the unlinking below, after which no user would be left to hear it.
    NotifyObjectUsers(kOnDidModifyAnimatorController);
    m_ClipUsers.UnlinkAll();
    m_UserList.UnlinkAll();
    // Moved to a local list, so a callback that registers or unregisters does not disturb the
    // loop.
    const std::vector<ChangeCallbackEntry> callbacks = std::move(m_ChangeCallbacks);
    m_ChangeCallbacks.clear();
    for (const ChangeCallbackEntry& entry : callbacks)
        entry.callback(entry.userData, 1);
    NamedObject::PrepareForDestruction();
}

void RuntimeAnimatorController::LinkClipDependencies(const dynamic_array<PPtr<AnimationClip>>& clips)
{
    // Old links go first, so each call replaces the set of linked clips.
    m_ClipUsers.UnlinkAll();
    std::vector<InstanceID> linked;
    for (const PPtr<AnimationClip>& clip : clips)
    {
        // A clip listed twice would deliver each of its messages twice.
        if (std::find(linked.begin(), linked.end(), clip.GetInstanceID()) != linked.end())
            continue;
        Object* object = PPtrBase::Resolve(clip.GetInstanceID());
        if (object == nullptr || !object->IsDerivedFrom(TypeOf<Motion>()))
            continue;
        linked.push_back(clip.GetInstanceID());
        static_cast<Motion*>(object)->AddObjectUser(m_ClipUsers);
    }
}

void RuntimeAnimatorController::UnregisterChangeCallback(ChangeCallback callback, void* userData)
{
    for (auto it = m_ChangeCallbacks.begin(); it != m_ChangeCallbacks.end(); ++it)
        if (it->callback == callback && it->userData == userData)
        {
            m_ChangeCallbacks.erase(it);
            // Removes one entry per call; a pair registered twice stays registered once.
            return;
        }
}

void RuntimeAnimatorController::NotifyChangeCallbacks(int code)
{
    // Iterates over a copy because a callback may change the list. An entry removed during the
    // round is still called in it.
    const std::vector<ChangeCallbackEntry> callbacks = m_ChangeCallbacks;
    for (const ChangeCallbackEntry& entry : callbacks)
        entry.callback(entry.userData, code);
}
