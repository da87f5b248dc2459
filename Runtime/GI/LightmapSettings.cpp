/*
 * Holds a scene's lightmap settings and feeds the render loops from the settings in the manager
 * slot. Changes go into the data object; those that affect rendering then call Published, which
 * refreshes the global render record only if the changed object is the active one. The texture-id
 * tables are derived from the lightmap references and must be rebuilt whenever the sets change.
 * The shared scene data is obtained through GetWritableSceneData before a write, so a job holding
 * the record keeps its old values.
 */
#include "Runtime/GI/LightmapSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/GI/LightmapSceneCallbacks.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Image/TextureDecodeValues.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Math/ColorSpace.h"

VELTO_IMPLEMENT_OBJECT_CLASS(LightmapSettings, LightmapSettings::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(LightmapSettings)
VELTO_IMPLEMENT_OBJECT_JSON_READ(LightmapSettings)

namespace
{
constexpr int32_t kRealtimeFormatHalf = 22;

// Shared by all settings objects, not stored per scene.
int32_t s_RealtimeLightmapTextureFormat = kRealtimeFormatHalf;

// What the render loops read, filled from the settings in slot 22.
LightmapRenderData* s_RenderData = nullptr;
// The settings whose values s_RenderData holds (null: the defaults).
const LightmapSettings* s_PublishedSettings = nullptr;

// Looks the settings up on each call, so a change of active scene needs no new installation. The
// reference it hands out belongs to a record already made private.
class LightmapGISettingsSource final : public GISettingsSource
{
public:
    GISettings* GetWritableGISettings() override
    {
        LightmapSettings* settings = GetLightmapSettings();
        return settings != nullptr ? &settings->GetWritableGISettings() : nullptr;
    }
};
LightmapGISettingsSource s_GISettingsSource;

LightmapTextureEntry ToRenderEntry(const LightmapTextureIDs& ids)
{
    LightmapTextureEntry entry;
    entry.colorTexture = static_cast<int32_t>(ids.lightmap.m_ID);
    entry.directionalTexture = static_cast<int32_t>(ids.directional.m_ID);
    entry.shadowMaskTexture = static_cast<int32_t>(ids.shadowMask.m_ID);
    return entry;
}

void FillRenderEntries(dynamic_array<LightmapTextureEntry>& out, const dynamic_array<LightmapTextureIDs>& ids)
{
    out.clear();
    out.reserve(ids.size());
    for (const LightmapTextureIDs& entry : ids)
        out.push_back(ToRenderEntry(entry));
}

// The out flag tells a real texture from the black fallback, which the returned id alone does not
// show.
TextureID ResolveTextureIDOrBlack(const PPtr<Texture2D>& texture, bool& resolved)
{
    Texture2D* object = texture.Get();
    resolved = object != nullptr;
    return GetTextureIDOrBlack(object);
}
} // namespace

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

// Only the settings last published reset the record, so destroying those of another scene leaves
// the active values in place. Without the reset, the render loops would keep reading texture ids
// from destroyed settings.
LightmapSettings::~LightmapSettings()
{
    if (s_PublishedSettings == this)
    {
        s_PublishedSettings = nullptr;
        if (s_RenderData != nullptr)
            *s_RenderData = LightmapRenderData();
    }
}

void LightmapSettings::InitializeClass()
{
    // The record has to exist before the callbacks are registered, because their handlers publish
    // into it.
    s_RenderData = new LightmapRenderData();
    Seam<LightmapRenderData>::Install(s_RenderData);
    Seam<GISettingsSource>::Install(&s_GISettingsSource);
    RegisterLightmapSceneCallbacks();
}

void LightmapSettings::CleanupClass()
{
    // Callbacks go first so that no scene event arrives during the teardown, and the seams are
    // emptied before the record they point to is deleted.
    UnregisterLightmapSceneCallbacks();
    Seam<GISettingsSource>::Install(static_cast<GISettingsSource*>(nullptr));
    Seam<LightmapRenderData>::Install(static_cast<LightmapRenderData*>(nullptr));
    delete s_RenderData;
    s_RenderData = nullptr;
    s_PublishedSettings = nullptr;
}

void LightmapSettings::Reset()
{
    Super::Reset();
    // Restores the GI settings and the shadow-mask flag; lightmap sets, ranges and scene mapping
    // are kept.
    m_Data.Reset();
    Published();
}

void LightmapSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The ids are not serialized, so they are resolved from the references that were just read.
    UpdateLightmapTextureIDs();
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Data.m_Lightmaps = lightmaps;
    UpdateLightmapTextureIDs();
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    m_Data.GetWritableSceneData().m_LightmapsMode = mode;
    Published();
}

void LightmapSettings::AppendLightmaps(SceneHandle scene, const dynamic_array<LightmapData>& lightmaps)
{
    // An empty or refused append changes no sets and needs neither a rebuild nor a publish.
    if (AppendSceneLightmaps(m_Data.m_Lightmaps, m_Data.m_LightmapRanges, scene, lightmaps))
        UpdateLightmapTextureIDs();
}

uint64_t LightmapSettings::RemoveSceneLightmaps(SceneHandle scene)
{
    // Leaves early to spare the rebuild when the scene owns no sets.
    if (FindSceneLightingRange(m_Data.m_LightmapRanges, scene) < 0)
        return kNoLightingIndexRemap;
    // The qualifier is needed because this member hides the free function of the same name.
    const uint64_t remap = ::RemoveSceneLightmaps(m_Data.m_Lightmaps, m_Data.m_LightmapRanges, scene);
    UpdateLightmapTextureIDs();
    return remap;
}

// Drops the old lightmap ranges and claims the existing sets for the scene: 5 sets give the range
// {scene, 0, 5, 0, 0}.
void LightmapSettings::ResetSceneRanges(SceneHandle scene)
{
    ResetSceneMappingRanges(m_Data.m_EnlightenSceneMapping, scene);
    m_Data.m_LightmapRanges.clear();
    if (!m_Data.m_Lightmaps.empty())
        AppendSceneLightingRange(m_Data.m_LightmapRanges, scene, 0, static_cast<int32_t>(m_Data.m_Lightmaps.size()), 0, 0);
}

void LightmapSettings::CopyLightmapsFrom(const LightmapSettings& other)
{
    // Copying from itself must stop here, since SetRealtimeLightmapTextureIDs clears the very
    // table it would then read from.
    if (&other == this)
        return;
    m_Data.m_LightProbes = other.m_Data.m_LightProbes;
    m_Data.m_Lightmaps = other.m_Data.m_Lightmaps;
    m_Data.m_LightmapRanges = other.m_Data.m_LightmapRanges;
    m_Data.m_EnlightenSceneMapping = other.m_Data.m_EnlightenSceneMapping;
    // The baked ids are resolved again from the copied references, which also refreshes
    // anyShadowMask. The realtime ids have no such references here and are copied as they are.
    UpdateLightmapTextureIDs();
    const dynamic_array<LightmapTextureIDs>& realtime = other.GetSceneData().realtimeTextureIDs;
    SetRealtimeLightmapTextureIDs(realtime.data(), realtime.size());
}

// Replaces the whole table; a null pointer or a count of 0 leaves it empty.
void LightmapSettings::SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* ids, size_t count)
{
    SharedLightmapSceneData& record = m_Data.GetWritableSceneData();
    record.realtimeTextureIDs.clear();
    if (ids != nullptr && count > 0)
        record.realtimeTextureIDs.assign(ids, ids + count);
    Published();
}

void LightmapSettings::UpdateLightmapTextureIDs()
{
    SharedLightmapSceneData& record = m_Data.GetWritableSceneData();
    record.bakedTextureIDs.clear();
    // Entry i belongs to lightmap set i, so a renderer's baked index is valid for both arrays.
    // Unresolved references still take their entry, filled with the black texture.
    record.bakedTextureIDs.resize_initialized(m_Data.m_Lightmaps.size());
    record.anyShadowMask = false;
    for (size_t i = 0; i < m_Data.m_Lightmaps.size(); ++i)
    {
        const LightmapData& set = m_Data.m_Lightmaps[i];
        LightmapTextureIDs& ids = record.bakedTextureIDs[i];
        bool resolved = false;
        ids.lightmap = ResolveTextureIDOrBlack(set.m_Lightmap, resolved);
        ids.directional = ResolveTextureIDOrBlack(set.m_DirLightmap, resolved);
        // Kept apart from the flag above, whose value is not used: only a shadow mask that really
        // resolves may set anyShadowMask.
        bool shadowMask = false;
        ids.shadowMask = ResolveTextureIDOrBlack(set.m_ShadowMask, shadowMask);
        if (shadowMask)
            record.anyShadowMask = true;
    }
    Published();
}

// Stores the instance id, or the none id for null. Nothing is published, as the render record
// takes no probe data from here.
void LightmapSettings::SetLightProbes(Object* lightProbes)
{
    m_Data.m_LightProbes.SetInstanceID(lightProbes != nullptr ? lightProbes->GetInstanceID() : kInstanceIDNone);
}

Object* LightmapSettings::GetLightProbes() const
{
    return m_Data.m_LightProbes.Get();
}

bool LightmapSettings::HasLightProbes() const
{
    const LightingData* data = GetLightingData();
    return GetLightProbes() != nullptr && data != nullptr && data->probes.GetProbeCount() > 0;
}

// Asks for baked coefficients without looking at the probe count, so it is not simply a stricter
// HasLightProbes.
bool LightmapSettings::HasLightProbeSecondSet() const
{
    const LightingData* data = GetLightingData();
    return GetLightProbes() != nullptr && data != nullptr && !data->bakedCoefficients.empty();
}

// The first set stands for all of them, so one decode value serves the whole array. Without sets,
// or when its colour texture does not resolve, format 0 is used.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    Texture2D* lightmap = m_Data.m_Lightmaps.empty() ? nullptr : m_Data.m_Lightmaps[0].m_Lightmap.Get();
    if (lightmap == nullptr)
        return GetTextureDecodeValues(0, false);
    const bool linear = GetActiveColorSpace() == kLinearColorSpace && lightmap->GetStoredColorSpace() == 1;
    return GetTextureDecodeValues(lightmap->GetLightmapFormat(), linear);
}

// Format 22 in gamma space gives about (1, 0.4545, 0, 0); another format in linear space gives (5,
// 1, 0, 0).
Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    const float multiplier = s_RealtimeLightmapTextureFormat == kRealtimeFormatHalf ? 1.0f : 5.0f;
    const float exponent = GetActiveColorSpace() == kGammaColorSpace ? 1.0f / 2.2f : 1.0f;
    return Vector4f(multiplier, exponent, 0.0f, 0.0f);
}

void LightmapSettings::SetRealtimeLightmapTextureFormat(int32_t format)
{
    s_RealtimeLightmapTextureFormat = format;
    // The multiplier in the render record depends on the format, so it is computed anew at once.
    PublishActiveRenderData();
}

// Settings of a scene that is not active may change freely without overwriting what the render
// loops read.
void LightmapSettings::Published()
{
    if (GetLightmapSettings() == this)
        PublishActiveRenderData();
}

void LightmapSettings::PublishActiveRenderData()
{
    // There is no record before InitializeClass or after CleanupClass, and publishing then does
    // nothing.
    if (s_RenderData == nullptr)
        return;
    LightmapRenderData& data = *s_RenderData;
    const LightmapSettings* settings = GetLightmapSettings();
    // Noted before the null branch, so the destructor never compares against settings that have
    // since been replaced by the defaults.
    s_PublishedSettings = settings;
    if (settings == nullptr)
    {
        data = LightmapRenderData();
        return;
    }
    const SharedLightmapSceneData& record = settings->GetSceneData();
    FillRenderEntries(data.staticLightmaps, record.bakedTextureIDs);
    FillRenderEntries(data.dynamicLightmaps, record.realtimeTextureIDs);
    data.mode1 = record.legacyMode;
    data.mode2 = record.m_LightmapsMode;
    data.lightmapDecodeValues = settings->GetLightmapDecodeValues();
    data.dynamicLightmapDecodeValues = settings->GetRealtimeLightmapDecodeValues();
    // Copied by value: a change made through GetWritableGISettings shows here at the next publish.
    data.realtimeGIWeight = record.m_GISettings.runtimeFactor;
}

LightmapSettings* GetLightmapSettings()
{
    return GetManagerFromSlotAs<LightmapSettings>(kLightmapSettingsSlot);
}

TextureID GetTextureIDOrBlack(Texture* texture)
{
    if (texture != nullptr)
        return texture->GetTextureID();
    return TextureID(static_cast<uint32_t>(GetBuiltinBlackTextureID()));
}

// Adds to the list without clearing it, so the unload handler can gather renderers and terrains in
// one array.
void CollectSceneRenderers(dynamic_array<Object*>& out)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Renderer>(), found);
    out.reserve(out.size() + found.size());
    for (Object* object : found)
        if (object != nullptr && !object->IsPersistent())
            out.push_back(object);
}

void CollectSceneTerrains(dynamic_array<Object*>& out)
{
    // No terrain component in this engine (the terrain interface is absent).
    (void)out;
}
