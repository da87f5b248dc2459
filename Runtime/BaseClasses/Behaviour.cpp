/*
 * Keeps a behaviour's membership in its managers in step with its enabled flag and active state.
 * The added flag makes joining and leaving alternate, so repeated calls change nothing.
 */
#include "Runtime/BaseClasses/Behaviour.h"

#include "Runtime/BaseClasses/GameObject.h"

VELTO_IMPLEMENT_OBJECT_TRANSFER(Behaviour)

void Behaviour::UpdateRegistration()
{
    bool registered = m_Enabled != 0 && IsActive();
    if (registered && m_IsAdded == 0)
    {
        // The flag is set before the virtual call, so a nested update of the registration does not
        // join twice.
        m_IsAdded = 1;
        AddToManager();
    }
    else if (!registered && m_IsAdded != 0)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
}

void Behaviour::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    UpdateRegistration();
}

void Behaviour::SetEnabled(bool enabled)
{
    m_Enabled = enabled ? 1 : 0;
    UpdateRegistration();
}

void Behaviour::Deactivate(DeactivateOperation operation)
{
    // Leaves whatever the enabled flag says, and before the base class does its part.
    if (m_IsAdded != 0)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
    Component::Deactivate(operation);
}

void Behaviour::PrepareForDestruction()
{
    if (m_IsAdded != 0)
    {
        m_IsAdded = 0;
        RemoveFromManager();
    }
    Component::PrepareForDestruction();
}
