#pragma once

#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;

// What the light manager lists and refreshes of a light: the Light component
// derives from it. A light is listed while it is enabled and active and
// unlinks itself before it goes (the list holds no reference).
class LightListEntry : public ListElement
{
public:
    LightListEntry() = default;
    virtual ~LightListEntry() = default;

    // The light's transform, whose changes the manager tracks; null for none.
    virtual Transform* GetLightTransform() const = 0;
    // Brings the data the light derives from its transform (position,
    // direction and their terms) up to date.
    virtual void RefreshTransformData() {}
    // Refresh of the light's halo and lens flare from the render settings.
    virtual void UpdateHalo() {}
    virtual void UpdateFlare() {}
    // Recomputes the colour the light renders with, with or without linear
    // intensity (the graphics settings' light switches changed).
    virtual void UpdateFinalColor(bool linearIntensity) { (void)linearIntensity; }
};

// Hears lights come, go and change.
class LightManagerListener
{
public:
    virtual ~LightManagerListener() = default;
    virtual void OnLightAdded(LightListEntry& light) = 0;
    virtual void OnLightRemoved(LightListEntry& light) = 0;
    virtual void OnLightChanged(LightListEntry& light) = 0;
};

// The engine-wide list of enabled lights, in the order they were added, and
// the transform-change system "LightManager::kSystemTRS" that tells which of
// them moved. Culling, the render settings and the GI runtime walk the list.
//
// Threads: main thread only.
class LightManager
{
public:
    using LightList = List<LightListEntry>;

    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Creates the manager and registers its change system (translation,
    // rotation and scale); nothing when it exists. Run by the render
    // settings' class initialisation.
    static void Initialize();
    // Frees the manager and unregisters the system.
    static void Cleanup();

    // Appends the light (moving it to the end when listed), marks its
    // transform as interesting to the manager's system and tells the
    // listeners.
    void AddLight(LightListEntry& light);
    // Unlinks the light when listed, clears its transform's interest and
    // tells the listeners (also when it was not listed).
    void RemoveLight(LightListEntry& light);
    void NotifyLightChanged(LightListEntry& light);

    // False for a light that is not listed; otherwise whether its transform
    // has no change pending for the manager's system.
    bool IsLightTransformUpToDate(const LightListEntry& light) const;
    // Refreshes every listed light whose transform changed since the last
    // call, once each.
    void UpdateChangedLights();

    // The names the scene-hierarchy side uses for the same two calls.
    bool HasNoPendingTransformChange(const LightListEntry& light) const { return IsLightTransformUpToDate(light); }
    void ProcessTransformChanges() { UpdateChangedLights(); }

    void AddListener(LightManagerListener* listener);
    void RemoveListener(LightManagerListener* listener);

    LightList& GetAllLights() { return m_Lights; }
    const LightList& GetAllLights() const { return m_Lights; }

    static TransformChangeSystemHandle GetTransformChangeSystem();

private:
    LightList m_Lights;
    dynamic_array<LightManagerListener*> m_Listeners;
};

// The manager, or null outside Initialize .. Cleanup.
LightManager* GetLightManager();
