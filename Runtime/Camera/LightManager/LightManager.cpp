/*
 * Keeps the enabled lights in one list and refreshes those whose transforms changed. Adding a
 * light also registers it as the listener of its transform under one change system, and
 * UpdateChangedLights later gets the light back from the dispatch and refreshes it directly. The
 * manager and the system handle are file-level state that Initialize sets up and Cleanup takes
 * down together. While the handle is invalid, lights can still be listed, but no changes are
 * tracked.
 */
#include "Runtime/Camera/LightManager/LightManager.h"

#include <algorithm>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Transform/Transform.h"

namespace
{
LightManager* s_LightManager = nullptr;
// Doubles as a bit index into 64-bit change masks, so it is checked against the invalid value
// before each shift.
TransformChangeSystemHandle s_LightTransformSystem = kInvalidTransformChangeSystem;

void SetLightTransformInterest(LightListEntry& light, bool interested)
{
    Transform* transform = light.GetLightTransform();
    if (transform == nullptr || s_LightTransformSystem == kInvalidTransformChangeSystem)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // The pointer stored here comes back as void* in UpdateChangedLights, which casts it to
    // LightListEntry*. It must therefore be stored as exactly that type, not as a derived one.
    if (interested)
        dispatch.SetSystemListener(transform->GetTransformAccess(), s_LightTransformSystem, static_cast<void*>(&light));
    else
        dispatch.SetSystemInterested(transform->GetTransformAccess(), s_LightTransformSystem, false);
}
} // namespace

LightManager::LightManager() : m_Listeners(kMemDynamicArray) {}

LightManager::~LightManager() = default;

void LightManager::Initialize()
{
    if (s_LightManager != nullptr)
        return;
    s_LightManager = new LightManager();
    s_LightTransformSystem = GetTransformChangeDispatch().RegisterSystem("LightManager::kSystemTRS", kTransformChangeTRS);
}

void LightManager::Cleanup()
{
    delete s_LightManager;
    s_LightManager = nullptr;
    // The handle goes in by address and reads as invalid afterwards, which lets a later Initialize
    // start afresh and makes a second Cleanup harmless.
    if (s_LightTransformSystem != kInvalidTransformChangeSystem)
        GetTransformChangeDispatch().UnregisterSystem(&s_LightTransformSystem);
}

TransformChangeSystemHandle LightManager::GetTransformChangeSystem()
{
    return s_LightTransformSystem;
}

void LightManager::AddLight(LightListEntry& light)
{
    m_Lights.push_back(light);
    SetLightTransformInterest(light, true);
    // Listeners run after the list and the interest are set, so they see the light as listed. They
    // must not add or remove listeners from the callback, as this loop walks the live array.
    for (LightManagerListener* listener : m_Listeners)
        listener->OnLightAdded(light);
}

void LightManager::RemoveLight(LightListEntry& light)
{
    light.RemoveFromList();
    SetLightTransformInterest(light, false);
    for (LightManagerListener* listener : m_Listeners)
        listener->OnLightRemoved(light);
}

void LightManager::NotifyLightChanged(LightListEntry& light)
{
    for (LightManagerListener* listener : m_Listeners)
        listener->OnLightChanged(light);
}

bool LightManager::IsLightTransformUpToDate(const LightListEntry& light) const
{
    if (!light.IsInList())
        return false;
    Transform* transform = light.GetLightTransform();
    if (transform == nullptr || s_LightTransformSystem == kInvalidTransformChangeSystem)
        return true;
    const TransformAccess access = transform->GetTransformAccess();
    // With handle 3 the mask is 8: a systemChanged value of 12 means a change is pending, a value
    // of 4 does not.
    return (access.hierarchy->systemChanged[access.index] & (1ull << s_LightTransformSystem)) == 0;
}

void LightManager::UpdateChangedLights()
{
    if (s_LightTransformSystem == kInvalidTransformChangeSystem)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<void*> registered(kMemTempAlloc);
    // Fills two parallel arrays and takes the pending marks off, so a second call without new
    // movement finds nothing.
    if (GetTransformChangeDispatch().GetChangedListeners(1ull << s_LightTransformSystem, s_LightTransformSystem, changed, registered) == 0)
        return;
    // A listed light is its transform's listener; each refreshes only its own
    // data, so the walk's order serves.
    dynamic_array<Transform*> unregistered(kMemTempAlloc);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        // A null entry means interest was set without a listener, so only the transform is known
        // and its lights must be searched for.
        if (registered[i] != nullptr)
            static_cast<LightListEntry*>(registered[i])->RefreshTransformData();
        else
            unregistered.push_back(changed[i].hierarchy->mainThreadOnlyTransformPointers[changed[i].index]);
    }
    if (unregistered.empty())
        return;
    // Interest set by other means: the listed lights of those transforms.
    std::sort(unregistered.begin(), unregistered.end());
    for (LightListEntry& light : m_Lights)
    {
        Transform* transform = light.GetLightTransform();
        if (transform != nullptr && std::binary_search(unregistered.begin(), unregistered.end(), transform))
            light.RefreshTransformData();
    }
}

void LightManager::AddListener(LightManagerListener* listener)
{
    // Null and repeated listeners are dropped, so a listener hears each event once.
    if (listener != nullptr && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void LightManager::RemoveListener(LightManagerListener* listener)
{
    auto found = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (found != m_Listeners.end())
        m_Listeners.erase(found);
}

LightManager* GetLightManager()
{
    return s_LightManager;
}
