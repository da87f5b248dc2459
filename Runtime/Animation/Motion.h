#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLinkList.h"

// Callbacks through which holders of a motion (playables) learn that its
// compiled data changed (code 0) or that it is going away (code 1).
class MotionChangeCallbacks
{
public:
    using Callback = void (*)(void* userData, int code);

    void Register(Callback callback, void* userData) { m_Entries.push_back({callback, userData}); }
    // Removes the first registration of the pair; nothing when there is none.
    void Unregister(Callback callback, void* userData);
    // Calls every callback registered when it starts (a copy of the list), in
    // order, with the code.
    void Notify(int code) const;
    // Calls every callback with 1 and unregisters them all.
    void DetachAll();
    size_t GetCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        Callback callback;
        void* userData;
    };
    std::vector<Entry> m_Entries;
};

// The base of everything a state can play (the animation clip): its users
// (controllers, animators) hear its change messages through their link to its
// user list.
class Motion : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Motion, NamedObject)

public:
    static constexpr int32_t kPersistentTypeID = 207;

    Motion(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_UserList(this) {}

    // Leaves every user's list and empties its own, then detaches every
    // change callback (each hears 1).
    void PrepareForDestruction() override;

    // Links the user's list with this motion's user list, both ways.
    void AddUser(ObjectLinkList& userList) { m_UserList.AddList(userList); }
    ObjectLinkList& GetUserList() { return m_UserList; }
    MotionChangeCallbacks& GetChangeCallbacks() { return m_ChangeCallbacks; }

    // Abstract: the clip is the motion there is.
    virtual float GetDuration() const = 0;

private:
    ObjectLinkList m_UserList;
    MotionChangeCallbacks m_ChangeCallbacks;
};

void RegisterClass_Motion(const char* moduleName);
