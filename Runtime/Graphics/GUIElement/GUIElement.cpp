/*
 * Queues enabled and disabled elements with one shared registry, which holds them back until its
 * pending changes are applied. Elements reach it by instance id, so it owns none of them.
 */
#include "Runtime/Graphics/GUIElement/GUIElement.h"

#include "Runtime/Allocator/Memory.h"

VELTO_IMPLEMENT_OBJECT_CLASS(GUIElement, GUIElement::kPersistentTypeID, "")

namespace
{
GUIElementRegistry* s_Registry = nullptr;
} // namespace

void GUIElement::AddToManager()
{
    if (s_Registry != nullptr)
        s_Registry->QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (s_Registry != nullptr)
        s_Registry->QueueChange(false, GetInstanceID());
}

void GUIElementRegistry::ApplyPendingChanges()
{
    for (const Change& change : m_Pending)
    {
        // Order decides the result for a repeated id: add then remove leaves it out, remove then
        // add leaves it in.
        if (change.add != 0)
            m_Elements.insert(change.element);
        else
            m_Elements.erase(change.element);
    }
    m_Pending.clear();
}

void CreateGUIElementRegistry()
{
    if (s_Registry == nullptr)
        s_Registry = new (VELTO_MALLOC(kMemDefault, sizeof(GUIElementRegistry))) GUIElementRegistry();
}

void DestroyGUIElementRegistry()
{
    if (s_Registry == nullptr)
        return;
    // Placement new built the registry in raw memory, so the destructor must run by hand before
    // the free.
    s_Registry->~GUIElementRegistry();
    VELTO_FREE(kMemDefault, s_Registry);
    s_Registry = nullptr;
}

GUIElementRegistry* GetGUIElementRegistry()
{
    return s_Registry;
}
