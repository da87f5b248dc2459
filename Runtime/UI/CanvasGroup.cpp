/*
 * Announces to the hierarchy below whatever may alter a group's effect: a new alpha, loading, and
 * being enabled or disabled.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasRegistration.h"

VELTO_IMPLEMENT_OBJECT_CLASS(CanvasGroup, 225, "UI")
VELTO_IMPLEMENT_OBJECT_TRANSFER(CanvasGroup)

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (GetEnabled())
        AnnounceChange();
}

void CanvasGroup::AnnounceChange()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // The message carries no data, so receivers have to read the group's state themselves.
    MessageData none;
    SendMessageToHierarchy(gameObject->GetTransform(), kOnCanvasGroupChanged, none);
}

void CanvasGroup::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    const uint32_t both = kAwakeLoadedFromDisk | kAwakeCreatedFromCode;
    // Only a mode with both flags set stays silent; either flag alone still announces.
    if ((mode & both) != both)
        AnnounceChange();
}

void CanvasGroup::CheckConsistency()
{
    // Loaded values bypass SetAlpha, so the range is enforced here too.
    m_Alpha = std::clamp(m_Alpha, 0.0f, 1.0f);
}

void CanvasGroup::AddToManager()
{
    AnnounceChange();
}

void CanvasGroup::RemoveFromManager()
{
    AnnounceChange();
}
