#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/dynamic_array.h"

class CustomRenderTexture;
class Material;
class RenderTexture;
struct DeviceDepthState;

// The one manager of the custom render textures: their lists and queues,
// and once a frame (the player loop's "PostLateUpdate/UpdateCustomRenderTextures")
// the per-texture step, the initialisation passes and the update passes.
// Textures add themselves to its lists (CustomRenderTexture.h).
//
// Threads: main thread only (the player loop, start-up and clean-up, the
// device's recreated-resources callback).
class CustomRenderTextureManager
{
public:
    // Module start-up and clean-up; Create registers OnResourcesRecreated on
    // the device's recreated-resources list, Destroy unregisters it.
    static void Create();
    static void Destroy();

    // count entries in the update queue, unless the texture updates every
    // frame (update mode 1).
    void QueueUpdate(CustomRenderTexture& texture, int count);
    // Once in the initialisation queue, unless initialisation mode is 1.
    void QueueInitialize(CustomRenderTexture& texture);
    // The frame's work; without force, at most once per frame count.
    void Update(bool force);
    void CreateResources();
    static void OnResourcesRecreated();

    // Membership of the lists (the textures' own registration).
    void AddTexture(CustomRenderTexture& texture);
    void RemoveTexture(CustomRenderTexture& texture);
    // The texture's standing lists after its update or initialisation mode
    // changed.
    void RefreshStandingLists(CustomRenderTexture& texture);
    // Its dependencies are refreshed at the start of the next update.
    void QueueDependencyRefresh(CustomRenderTexture& texture);

    const dynamic_array<CustomRenderTexture*>& GetTextures() const { return m_Textures; }
    const dynamic_array<CustomRenderTexture*>& GetUpdateQueue() const { return m_UpdateQueue; }
    const dynamic_array<CustomRenderTexture*>& GetInitializationQueue() const { return m_InitializationQueue; }
    const dynamic_array<CustomRenderTexture*>& GetStandingUpdates() const { return m_StandingUpdates; }
    const dynamic_array<CustomRenderTexture*>& GetStandingInitializations() const { return m_StandingInitializations; }
    // The manager's copy material, while it lives: the engine's clean-up of
    // all objects may have deleted it before the manager goes.
    Material* GetBlitMaterial() const;

private:
    CustomRenderTextureManager();
    ~CustomRenderTextureManager();

    void RunDependencyRefresh();
    void InitializeList(const dynamic_array<CustomRenderTexture*>& textures);
    void InitializeSlice(CustomRenderTexture& texture, RenderTexture* target, int slice);
    void UpdateList(dynamic_array<CustomRenderTexture*>& textures, bool sort);
    void UpdateSlice(CustomRenderTexture& texture, int slice);
    void SetSliceProperties(Material& material, CustomRenderTexture& texture, int slice) const;

    dynamic_array<CustomRenderTexture*> m_Textures;
    dynamic_array<CustomRenderTexture*> m_InitializationQueue;
    dynamic_array<CustomRenderTexture*> m_StandingInitializations;
    dynamic_array<CustomRenderTexture*> m_StandingUpdates;
    dynamic_array<CustomRenderTexture*> m_UpdateQueue;
    dynamic_array<CustomRenderTexture*> m_DependencyRefresh[2];
    uint8_t m_CurrentRefresh = 0;
    uint8_t m_ResourcesCreated = 0;
    uint8_t m_StandingUpdatesNeedSort = 0;
    InstanceID m_BlitMaterial = kInstanceIDNone;
    const DeviceDepthState* m_DepthState = nullptr;

    FastPropertyName m_Centers;
    FastPropertyName m_SizesAndRotations;
    FastPropertyName m_PrimitiveIDs;
    FastPropertyName m_Parameters;
    FastPropertyName m_Info;
    FastPropertyName m_SelfTexture2D;
    FastPropertyName m_SelfTexture3D;
    FastPropertyName m_SelfTextureCube;

    int32_t m_LastFrame = -1;
};

// Null before start-up and after clean-up.
CustomRenderTextureManager* GetCustomRenderTextureManager();
