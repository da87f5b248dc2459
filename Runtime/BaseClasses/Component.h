#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"

class GameObject;
class MessageIdentifier;
class Transform;

// Why a component is deactivated: its game object (or a parent) became
// inactive, the component is about to be destroyed alone, or its whole game
// object is. Operation 0 keeps the component's scene references.
enum DeactivateOperation : int32_t
{
    kNormalDeactivate = 0,
    kWillDestroySingleComponentDeactivate = 1,
    kWillDestroyGameObjectDeactivate = 2,
};

// A part of a game object. Its name is the game object's name.
class Component : public EditorExtension
{
    VELTO_DECLARE_OBJECT_CLASS(Component, EditorExtension)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // Object operations.
    void PrepareForDestruction() override;
    // A component read from a file first joins its game object.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Component operations, in slot order after those of Object.
    // The mask of the messages the component's scripts implement (one bit per
    // message with kUseScriptInterestMask).
    virtual uint32_t GetSupportedMessages() { return 0; }
    // The game object's combined mask changed.
    virtual void SupportedMessagesDidChange(uint32_t mask) { (void)mask; }
    // The game object (or a parent) became inactive, or the component is about
    // to be destroyed.
    virtual void Deactivate(DeactivateOperation operation) { (void)operation; }
    virtual bool HasEnabledFlag() const { return false; }
    virtual bool GetEnabled() const { return true; }
    // Components without an enabled flag refuse with an error.
    virtual void SetEnabled(bool enabled);
    // The step before the component is destroyed.
    virtual void WillDestroy() {}
    // True once a component that runs destruction messages has begun its
    // WillDestroy: destroying it again is refused.
    virtual bool IsBeingDestroyed() const { return false; }
    // Its game object is being destroyed (after it was deactivated).
    virtual void WillDestroyGameObject() {}

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    InstanceID GetGameObjectInstanceID() const;
    // Active in the hierarchy: false without a game object.
    bool IsActive() const;
    Transform* GetTransformPtr() const;

    // Sends the message to every component of the game object; nothing
    // without one.
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message)
    {
        MessageData none;
        SendMessage(message, none);
    }

    // The first component of the game object whose type lies in T's range.
    template <class T> T* QueryComponent() const;

    // Loading: attaches a component read from a file to its game object (the
    // game object's GameObject::ResolveLoadedLinks); nothing otherwise.
    void ResolveLoadedGameObject();

private:
    friend class GameObject;
    // "m_GameObject" as a PPtr<GameObject>; the address is found again by id
    // when it is read or remapped (null while the game object is not in the
    // registry).
    template <class TransferFunction> void TransferGameObject(TransferFunction& transfer);
    void SetGameObjectFromInstanceID(InstanceID instanceID);

    GameObject* m_GameObject = nullptr;
    // The game object's id as read from a file while it was not in memory.
    InstanceID m_LoadedGameObjectID = kInstanceIDNone;
};

template <class TransferFunction> void Component::TransferGameObject(TransferFunction& transfer)
{
    PPtr<Object> pointer = PPtr<Object>::FromInstanceID(GetGameObjectInstanceID());
    transfer.TransferWithTypeString(pointer, "m_GameObject", "PPtr<GameObject>");
    if constexpr (TransferFunction::kIsReading)
    {
        SetGameObjectFromInstanceID(pointer.GetInstanceID());
        if ((transfer.GetFlags() & kReadWriteFromSerializedFile) != 0)
            m_LoadedGameObjectID = pointer.GetInstanceID();
    }
    else if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        if (transfer.IsWritingBack())
            SetGameObjectFromInstanceID(pointer.GetInstanceID());
    }
}

template <class TransferFunction> void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Copies that rebuild the game object themselves leave the field out.
    if ((transfer.GetFlags() & kIgnoreGameObjectField) == 0)
        TransferGameObject(transfer);
}
