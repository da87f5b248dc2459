#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/GI/LightmapSettingsData.h"
#include "Runtime/Math/Vector4.h"

class Texture;

// The scene's lightmap settings (manager slot 22): the baked lightmap sets
// with the index ranges each loaded scene owns, the light-probe reference,
// the scene mapping of realtime GI and the record render jobs share
// (lightmaps mode, GI settings, texture-id tables). The settings of the
// active scene publish what the render loops read (LightmapRenderData) and
// answer GetGISettings.
//
// Threads: main thread; jobs hold the shared record through
// AcquireSceneData.
class LightmapSettings : public LevelGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 157;

    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    // Installs the render loops' record and the GI settings source, and
    // hooks the scene-loaded, -unloaded and active-scene-changed callbacks
    // of the loaded scenes' lightmaps; CleanupClass undoes all of it.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override {}
    // Builds the baked texture-id table.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_Data.m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_Data.m_EnlightenSceneMapping; }
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Data.m_Lightmaps; }
    const dynamic_array<SceneLightingRange>& GetLightmapRanges() const { return m_Data.m_LightmapRanges; }
    // The sets replaced (the ranges stay) and the texture ids rebuilt.
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    bool GetUseShadowmask() const { return m_Data.m_UseShadowmask; }
    LightmapSettingsData& GetData() { return m_Data; }
    const LightmapSettingsData& GetData() const { return m_Data; }

    // The shared record held once more for a job (release it with
    // ReleaseSharedLightmapSceneData), and the record as it stands.
    SharedLightmapSceneData* AcquireSceneData() { return m_Data.AcquireSceneData(); }
    const SharedLightmapSceneData& GetSceneData() const { return m_Data.GetSceneData(); }
    // Makes the record private before a change.
    void UnshareSceneData() { m_Data.GetWritableSceneData(); }
    int32_t GetLightmapsMode() const { return GetSceneData().m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode);
    // The GI settings, made private first: free to change.
    GISettings& GetWritableGISettings() { return m_Data.GetWritableSceneData().m_GISettings; }

    // A scene's sets appended with its range (at most 65533 sets in all; more
    // are refused whole with an error), then the texture ids rebuilt.
    void AppendLightmaps(SceneHandle scene, const dynamic_array<LightmapData>& lightmaps);
    // The scene's first range and its sets removed; the remap of the later
    // baked lightmap indices ((-1, 0) when nothing moves).
    uint64_t RemoveSceneLightmaps(SceneHandle scene);
    // After a single-scene load: the mapping's ranges and the lightmap ranges
    // hold one range of the scene covering everything (none when empty).
    void ResetSceneRanges(SceneHandle scene);
    // Takes the other settings' light probes, sets, ranges, scene mapping and
    // realtime texture ids (not the mode, GI settings or shadow-mask flag).
    void CopyLightmapsFrom(const LightmapSettings& other);

    // One entry per system atlas from the realtime GI runtime.
    void SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* ids, size_t count);
    // One entry per set: each texture's id, the black texture's when a
    // reference does not resolve; the any-shadow-mask flag.
    void UpdateLightmapTextureIDs();

    void SetLightProbes(Object* lightProbes);
    Object* GetLightProbes() const;
    // The light-probe object resolves and the scene's lighting data has
    // probes (HasLightProbes), and baked coefficients as well
    // (HasLightProbeSecondSet).
    bool HasLightProbes() const;
    bool HasLightProbeSecondSet() const;

    // "velto_Lightmap_HDR": the first set's colour lightmap decode values
    // (its lightmap format; sRGB only in linear colour space), or those of
    // format 0. "velto_DynamicLightmap_HDR": (1 for output format 22 else 5,
    // 1/2.2 in gamma space else 1, 0, 0).
    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetRealtimeLightmapDecodeValues() const;

    // The texture format of the realtime GI runtime's output textures (22
    // until the runtime sets another at start-up).
    static void SetRealtimeLightmapTextureFormat(int32_t format);

    // Fills the render loops' record from the settings in slot 22 (the
    // defaults without any).
    static void PublishActiveRenderData();

private:
    void Published();

    LightmapSettingsData m_Data;
};

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    m_Data.Transfer(transfer);
}

void RegisterClass_LightmapSettings(const char* moduleName);

// The settings in manager slot 22, or null.
LightmapSettings* GetLightmapSettings();
// The texture's id, or the built-in black texture's for null.
TextureID GetTextureIDOrBlack(Texture* texture);
// Every renderer (terrain: none in this engine) in memory that is not an
// asset.
void CollectSceneRenderers(dynamic_array<Object*>& out);
void CollectSceneTerrains(dynamic_array<Object*>& out);
