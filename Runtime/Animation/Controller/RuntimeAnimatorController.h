#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLinkList.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class MonoBehaviour;
class MessageIdentifier;
namespace gestalo
{
struct ControllerConstant;
}
// The binding set through which animators bind the values of a controller's
// clips; built and read by the clip bindings (ClipSetBindingServices).
struct ClipSetBindings;

// One entry of an override controller's table: the clip of the base
// controller and the clip played in its place (when it resolves).
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_OriginalClip);
        TRANSFER(m_OverrideClip);
    }
};

// The state a range of state machine behaviours belongs to.
struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    static const char* GetTypeString() { return "StateKey"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StateID);
        TRANSFER(m_LayerIndex);
    }
};

// Entries m_StartIndex .. m_StartIndex + m_Count - 1 of the behaviour indices.
struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StartIndex);
        TRANSFER(m_Count);
    }
};

// A map of state ranges kept as pairs in stored order (stored as a "map").
struct StateMachineBehaviourRanges : std::vector<std::pair<StateKey, StateRange>>
{
};

template <>
struct ContainerTransferTraits<StateMachineBehaviourRanges> : ContainerTransferTraits<std::vector<std::pair<StateKey, StateRange>>>
{
    using Container = StateMachineBehaviourRanges;
    static size_t Size(const Container& c) { return c.size(); }
    static void ResizeForRead(Container& c, size_t count) { c.resize(count); }
    static std::pair<StateKey, StateRange>* Data(Container& c) { return c.data(); }
    template <class F> static void ForEach(Container& c, F&& f)
    {
        for (auto& element : c)
            f(element);
    }
};
template <> struct SerializeTraits<StateMachineBehaviourRanges> : ContainerSerializeTraits<StateMachineBehaviourRanges, &kMapTypeName>
{
};

// Which behaviours of the controller belong to which state.
struct StateMachineBehaviourVectorDescription
{
    StateMachineBehaviourRanges m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{kMemDynamicArray};

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StateMachineBehaviourRanges);
        TRANSFER(m_StateMachineBehaviourIndices);
        transfer.Align();
    }
};

// The base of the controller assets an animator plays: their users (animators,
// override controllers) and change callbacks, their links to the clips they
// use, and the operations through which animators and playables read them.
class RuntimeAnimatorController : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)

public:
    static constexpr int32_t kPersistentTypeID = 93;
    using ChangeCallback = void (*)(void* userData, int code);

    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);

    // Tells the users "OnDidModifyAnimatorController", leaves every user and
    // clip link, then calls every change callback with 1 and drops them.
    void PrepareForDestruction() override;

    // The operations animators and playables read a controller through, in
    // their order. The flag is for derived controllers that build on demand.
    virtual const gestalo::ControllerConstant* GetControllerConstant(bool flag) = 0;
    virtual const ClipSetBindings* GetClipSetBindings() = 0;
    // One clip per clip slot of the state machine (duplicates possible).
    virtual const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() = 0;
    // The text behind a name hash, empty when unknown.
    virtual core::string StringFromID(int32_t id) const = 0;
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    // The override table of an override controller; null here.
    virtual const dynamic_array<AnimationClipOverride>* GetOverrideClips() const { return nullptr; }
    // Links the controller with each clip of GetDependencyClips that resolves
    // to a motion, once each (after leaving every clip it was linked with),
    // so that the clips' change messages reach it.
    virtual void UpdateClipDependencies() { LinkClipDependencies(GetDependencyClips()); }
    // The clips the controller depends on directly, as a new array.
    virtual dynamic_array<PPtr<AnimationClip>> GetDependencyClips() = 0;

    ObjectLinkList& GetUserList() { return m_UserList; }
    void NotifyObjectUsers(const MessageIdentifier& message) { m_UserList.SendMessage(message); }
    void RegisterChangeCallback(ChangeCallback callback, void* userData) { m_ChangeCallbacks.push_back({callback, userData}); }
    void UnregisterChangeCallback(ChangeCallback callback, void* userData);
    // Calls every callback registered when it starts with the code.
    void NotifyChangeCallbacks(int code);

protected:
    void LinkClipDependencies(const dynamic_array<PPtr<AnimationClip>>& clips);

private:
    struct ChangeCallbackEntry
    {
        ChangeCallback callback;
        void* userData;
    };
    ObjectLinkList m_UserList;
    ObjectLinkList m_ClipUsers;
    std::vector<ChangeCallbackEntry> m_ChangeCallbacks;
};

void RegisterClass_RuntimeAnimatorController(const char* moduleName);
