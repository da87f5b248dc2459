/*
 * Ties a component to its game object through one raw pointer, m_GameObject, found by instance id
 * on loading and cleared on destruction. The awake step completes the link before the base class
 * awakes, so later awake code sees an attached component. Name, activity, transform and messages
 * are forwarded to the game object; without one, the queries give an empty, false or null answer.
 */
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_TRANSFER(Component)

void Component::SetGameObjectFromInstanceID(InstanceID instanceID)
{
    Object* object = InstanceIDToObjectIfLoaded(instanceID);
    // An id naming an object that is not a GameObject gives null, just like one not in memory.
    m_GameObject = object != nullptr && object->IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(object) : nullptr;
}

void Component::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    ResolveLoadedGameObject();
    Super::AwakeAfterLoad(mode);
}

void Component::ResolveLoadedGameObject()
{
    // Taken and cleared before anything is resolved, so the id is used at most once, even if
    // resolving leads back here.
    const InstanceID loaded = m_LoadedGameObjectID;
    m_LoadedGameObjectID = kInstanceIDNone;
    if (m_GameObject != nullptr)
        m_GameObject->ResolveLoadedLinks();
    else if (loaded != kInstanceIDNone)
    {
        if (GameObject* gameObject = PPtr<GameObject>::FromInstanceID(loaded).Get())
            gameObject->ResolveLoadedLinks();
    }
}

void Component::PrepareForDestruction()
{
    // A component deleted while still attached leaves its game object's list.
    if (m_GameObject != nullptr)
    {
        int index = m_GameObject->GetComponentIndex(this);
        // A negative index means the list no longer holds this component, and only the pointer is
        // left to clear.
        if (index >= 0 && m_GameObject->IsDestroying())
            m_GameObject->DetachComponentAtIndex(static_cast<size_t>(index));
        else if (index >= 0)
            m_GameObject->RemoveComponentAtIndex(static_cast<size_t>(index));
        // Cleared before the base step, which therefore sees a component without a game object.
        m_GameObject = nullptr;
    }
    EditorExtension::PrepareForDestruction();
}

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : "";
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

void Component::SetEnabled(bool enabled)
{
    (void)enabled;
    ErrorStringObject(
        Format("Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.", GetType()->className)
            .c_str(),
        GetInstanceID());
}

InstanceID Component::GetGameObjectInstanceID() const
{
    return m_GameObject != nullptr ? m_GameObject->GetInstanceID() : kInstanceIDNone;
}

bool Component::IsActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

Transform* Component::GetTransformPtr() const
{
    return m_GameObject != nullptr ? m_GameObject->GetTransformPtr() : nullptr;
}

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}
