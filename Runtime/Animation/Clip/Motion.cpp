/*
 * Delivers a motion's change callbacks and drives its teardown, looping over local copies of the
 * list so that callbacks may change the registrations while they are being called.
 */
#include "Runtime/Animation/Clip/Motion.h"

#include "Runtime/BaseClasses/TypeRegistry.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Motion, Motion::kPersistentTypeID, "")

void MotionChangeCallbacks::Unregister(Callback callback, void* userData)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->callback == callback && it->userData == userData)
        {
            m_Entries.erase(it);
            return;
        }
}

void MotionChangeCallbacks::Notify(int code) const
{
    const std::vector<Entry> entries = m_Entries;
    for (const Entry& entry : entries)
        entry.callback(entry.userData, code);
}

void MotionChangeCallbacks::DetachAll()
{
    // The list is taken and emptied before the first call, so a callback that unregisters itself
    // finds nothing to remove and cannot disturb the loop.
    const std::vector<Entry> entries = std::move(m_Entries);
    m_Entries.clear();
    for (const Entry& entry : entries)
        entry.callback(entry.userData, 1);
}

void Motion::PrepareForDestruction()
{
    m_UserList.UnlinkAll();
    m_ChangeCallbacks.DetachAll();
    NamedObject::PrepareForDestruction();
}
