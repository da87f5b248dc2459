/*
 * Matches sprites to atlases by tag and asks managed code for the tags that have none. A lookup
 * that finds no loaded atlas leaves the sprite waiting under its tags; Update later sends the
 * requests, and Register binds the sprites that waited for the new atlas's tag. The tables hold
 * instance ids, not pointers, so an object can be unloaded while its id is still listed.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"

#include <algorithm>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Utilities/BraceFormat.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<SpriteAtlasManager> s_SpriteAtlasManager(kMemSpriteAtlas, 16, "Managers", "SpriteAtlasManager");

template <class T> void SortAndDropDuplicates(dynamic_array<T>& values)
{
    // std::unique removes only neighbouring equals, so the sort must come first: 7, 3, 7 becomes
    // 3, 7, 7 and then 3, 7.
    std::stable_sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

bool IsLoadedAtlas(InstanceID id)
{
    return PPtr<SpriteAtlas>::FromInstanceID(id).Get() != nullptr;
}
} // namespace

SpriteAtlasManager& GetSpriteAtlasManager()
{
    return *s_SpriteAtlasManager;
}

void UpdateSpriteAtlasManager()
{
    // The check keeps the frame update from creating a manager that nothing has used yet.
    if (s_SpriteAtlasManager.IsCreated())
        s_SpriteAtlasManager->Update();
}

SpriteAtlasManager::SpriteAtlasManager() : m_RequestedTags(kMemSpriteAtlas) {}

void SpriteAtlasManager::Clear()
{
    m_RegisteredAtlases.clear();
    m_PendingSprites.clear();
    m_RequestedTags.clear();
    m_RequestsPending = false;
    m_NeedsCleanup = false;
    m_LateBindingEnabled = true;
}

SpriteAtlas* SpriteAtlasManager::FindAtlasForSprite(InstanceID spriteID)
{
    Sprite* sprite = PPtr<Sprite>::FromInstanceID(spriteID).Get();
    if (sprite == nullptr)
        return nullptr;
    dynamic_array<InstanceID> candidates(kMemTempAlloc);
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        const auto entry = m_RegisteredAtlases.find(tag);
        if (entry == m_RegisteredAtlases.end())
            continue;
        for (InstanceID atlas : entry->second)
        {
            // An unloaded id is only flagged here; the table is pruned at the next Update.
            if (IsLoadedAtlas(atlas))
                candidates.push_back(atlas);
            else
                m_NeedsCleanup = true;
        }
    }
    // Sorting puts the lowest id first. A sprite that lists one tag twice reaches the same atlas
    // twice, and without the drop that would count as several matches and warn.
    SortAndDropDuplicates(candidates);
    if (candidates.empty())
    {
        QueueAtlasRequest(spriteID);
        return nullptr;
    }
    SpriteAtlas* first = PPtr<SpriteAtlas>::FromInstanceID(candidates[0]).Get();
    if (candidates.size() > 1)
    {
        core::string tags;
        for (InstanceID atlas : candidates)
        {
            tags += PPtr<SpriteAtlas>::FromInstanceID(atlas)->GetTag();
            tags += ",";
        }
        WarningString(FormatPlaceholders("Sprite {0} matches more than one atlases ({1}). Default to first atlas.", sprite->GetName(), tags).c_str());
    }
    return first;
}

void SpriteAtlasManager::Register(InstanceID atlasID)
{
    SpriteAtlas* atlas = PPtr<SpriteAtlas>::FromInstanceID(atlasID).Get();
    if (atlas == nullptr)
        return;
    const core::string tag = atlas->GetTag();
    auto entry = m_RegisteredAtlases.find(tag);
    if (entry == m_RegisteredAtlases.end())
    {
        dynamic_array<InstanceID> ids(kMemSpriteAtlas);
        ids.push_back(atlasID);
        m_RegisteredAtlases.emplace(tag, std::move(ids));
    }
    else
    {
        entry->second.push_back(atlasID);
        // Registering an atlas again under the same tag leaves one id, but the binding and the
        // announcement below still run.
        SortAndDropDuplicates(entry->second);
    }

    const auto pending = m_PendingSprites.find(tag);
    if (pending != m_PendingSprites.end())
    {
        // Binding may queue requests of its own; work on a copy.
        const dynamic_array<InstanceID> sprites(pending->second, kMemTempAlloc);
        // Erased before the loop, so a sprite queued during binding opens a new entry instead of
        // being erased with the old one.
        m_PendingSprites.erase(pending);
        // Sprites unloaded while waiting are skipped. A sprite with several tags stays pending
        // under the others.
        for (InstanceID spriteID : sprites)
            if (Sprite* sprite = PPtr<Sprite>::FromInstanceID(spriteID).Get())
                sprite->SetAtlas(atlasID);
    }

    InvokeSpriteAtlasPostRegisteredAtlas(atlas);
}

void SpriteAtlasManager::QueueAtlasRequest(InstanceID spriteID)
{
    if (!m_LateBindingEnabled)
        return;
    Sprite* sprite = PPtr<Sprite>::FromInstanceID(spriteID).Get();
    if (sprite == nullptr)
        return;
    for (const core::string& tag : sprite->GetAtlasTags())
    {
        auto entry = m_PendingSprites.find(tag);
        if (entry != m_PendingSprites.end())
        {
            // The first sprite waiting for a tag raised the request; later ones only join the
            // list.
            entry->second.push_back(spriteID);
            continue;
        }
        dynamic_array<InstanceID> ids(kMemSpriteAtlas);
        ids.push_back(spriteID);
        m_PendingSprites.emplace(tag, std::move(ids));
        if (!std::binary_search(m_RequestedTags.begin(), m_RequestedTags.end(), tag))
            m_RequestedTags.push_back(core::string(tag, kMemSpriteAtlas));
        m_RequestsPending = true;
    }
}

void SpriteAtlasManager::Update()
{
    // Only a lookup that met an unloaded atlas sets this flag, so other frames skip the scan.
    if (m_NeedsCleanup)
    {
        CleanupUnloadedAtlases();
        m_NeedsCleanup = false;
    }
    if (m_RequestsPending)
        DispatchRequests();
}

void SpriteAtlasManager::CleanupUnloadedAtlases()
{
    for (auto entry = m_RegisteredAtlases.begin(); entry != m_RegisteredAtlases.end();)
    {
        dynamic_array<InstanceID>& ids = entry->second;
        ids.erase(std::remove_if(ids.begin(), ids.end(), [](InstanceID id) { return !IsLoadedAtlas(id); }), ids.end());
        // A tag whose last id went is removed too; erase returns the next entry, which is why the
        // loop header does not advance.
        if (ids.empty())
            entry = m_RegisteredAtlases.erase(entry);
        else
            ++entry;
    }
}

void SpriteAtlasManager::DispatchRequests()
{
    SortAndDropDuplicates(m_RequestedTags);
    bool finished = true;
    // A listener may queue requests while it runs; the list is read by index.
    for (size_t i = 0; i < m_RequestedTags.size(); ++i)
    {
        // A copy, because a listener that queues requests can grow the list and move its strings.
        const core::string tag = m_RequestedTags[i];
        bool raised = false;
        const bool listened = InvokeSpriteAtlasRequestAtlas(tag.c_str(), &raised);
        if (raised)
        {
            // With a listener the whole list is dropped, including tags not yet asked for; without
            // one it is kept.
            if (listened)
                m_RequestedTags.clear();
            finished = false;
            break;
        }
        if (!listened)
        {
            WarningString(FormatPlaceholders("SpriteAtlasManager.atlasRequested wasn't listened to while {0} requested.", tag).c_str());
            finished = false;
            break;
        }
    }
    if (finished)
        m_RequestedTags.clear();
    // Cleared even when the loop stopped early, so an unheard request does not warn again each
    // frame. Kept tags are asked for again once a newly queued tag sets the flag.
    m_RequestsPending = false;
}
