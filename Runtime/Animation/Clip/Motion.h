#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLinkList.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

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

    // The queries state machines ask of a motion (the clip answers them).
    virtual float GetAverageDuration() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsHumanMotion() const = 0;
    virtual bool IsLooping() const = 0;
    // The clips the motion plays (a clip: itself), as instance ids.
    virtual dynamic_array<int32_t> CollectAnimationClips() const = 0;
    virtual bool IsLegacy() const = 0;
    // Links the user's list with this motion's user list, both ways.
    virtual void AddObjectUser(ObjectLinkList& userList) { m_UserList.AddList(userList); }

    // Sends the message to every user, last to first.
    void NotifyObjectUsers(const MessageIdentifier& message) { m_UserList.SendMessage(message); }
    ObjectLinkList& GetUserList() { return m_UserList; }
    MotionChangeCallbacks& GetChangeCallbacks() { return m_ChangeCallbacks; }

private:
    ObjectLinkList m_UserList;
    MotionChangeCallbacks m_ChangeCallbacks;
};

void RegisterClass_Motion(const char* moduleName);
