#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class SpriteAtlas;

// Late binding of sprites to atlases registered at run time, by tag. When no
// registered atlas serves a sprite's tag, managed code is asked for one
// ("RequestAtlas") at the next update; a registered atlas binds the sprites
// waiting for its tag and is announced ("PostRegisteredAtlas").
// Threads: main thread only.
class SpriteAtlasManager
{
public:
    SpriteAtlasManager();

    // Registers a loaded atlas under its tag; binds the pending sprites.
    void Register(InstanceID atlas);
    // The registered atlas for a sprite (the lowest id when several claim
    // it); queues a request and answers null when none does.
    SpriteAtlas* FindAtlasForSprite(InstanceID sprite);
    void QueueAtlasRequest(InstanceID sprite);
    // Once a frame: drops unloaded atlases and dispatches the requests.
    void Update();

    bool IsLateBindingEnabled() const { return m_LateBindingEnabled; }
    void SetLateBindingEnabled(bool enabled) { m_LateBindingEnabled = enabled; }

    // For tests.
    const std::map<core::string, dynamic_array<InstanceID>>& GetRegisteredAtlases() const { return m_RegisteredAtlases; }
    const std::map<core::string, dynamic_array<InstanceID>>& GetPendingSprites() const { return m_PendingSprites; }
    const dynamic_array<core::string>& GetRequestedTags() const { return m_RequestedTags; }
    bool AreRequestsPending() const { return m_RequestsPending; }
    bool NeedsCleanup() const { return m_NeedsCleanup; }
    void Clear();

private:
    void CleanupUnloadedAtlases();
    void DispatchRequests();

    std::map<core::string, dynamic_array<InstanceID>> m_RegisteredAtlases;
    std::map<core::string, dynamic_array<InstanceID>> m_PendingSprites;
    dynamic_array<core::string> m_RequestedTags;
    bool m_RequestsPending = false;
    bool m_NeedsCleanup = false;
    bool m_LateBindingEnabled = true;
};

// The one manager, made on first use.
SpriteAtlasManager& GetSpriteAtlasManager();
// The frame's update when the manager exists (the player loop's
// "EarlyUpdate/SpriteAtlasManagerUpdate").
void UpdateSpriteAtlasManager();
