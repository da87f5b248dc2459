/*
 * Keeps the list of quality levels valid and pushes the current one into textures, LOD and texture
 * streaming. Loaded or reset levels live in one array with an index beside it; the consistency
 * check repairs both, and waking after load lets a saved preference replace the index before
 * applying. The index can be set without a check, so code here clamps it before indexing the
 * array.
 */
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture.h"

VELTO_IMPLEMENT_OBJECT_CLASS(QualitySettings, QualitySettings::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_JSON_READ(QualitySettings)
VELTO_IMPLEMENT_OBJECT_TRANSFER(QualitySettings)

namespace
{

template <class T> T ClampQuality(T value, T low, T high)
{
    return value < low ? low : value > high ? high : value;
}

// Returns 0 for an empty list as well, so callers must rule that out before indexing. With 6
// levels, 9 becomes 5 and -2 becomes 0.
int ClampLevelIndex(int index, size_t count)
{
    if (count == 0 || index < 0)
        return 0;
    return index >= static_cast<int>(count) ? static_cast<int>(count) - 1 : index;
}

// Forces one level's fields into the ranges the engine accepts, changing them in place. Values
// already in range are kept, so running it again changes nothing.
void CheckLevelConsistency(QualitySetting& level)
{
    if (level.pixelLightCount < 0)
        level.pixelLightCount = 0;
    level.shadows = ClampQuality(level.shadows, 0, 2);
    level.shadowResolution = ClampQuality(level.shadowResolution, 0, 3);
    level.shadowProjection = ClampQuality(level.shadowProjection, 0, 1);
    level.shadowCascades = ClampQuality(level.shadowCascades, 1, 4);
    // The clamp lets 3 through; lowering it leaves 1, 2 or 4 cascades.
    if (level.shadowCascades == 3)
        level.shadowCascades = 2;
    // Rounds down to 0, 2, 4 or 8 samples: 1 or a negative count gives 0, 3 gives 2, 6 gives 4 and
    // 16 gives 8.
    if (level.antiAliasing <= 1)
        level.antiAliasing = 0;
    else if (level.antiAliasing <= 3)
        level.antiAliasing = 2;
    else if (level.antiAliasing <= 7)
        level.antiAliasing = 4;
    else
        level.antiAliasing = 8;
    if (level.shadowDistance < 0.0f)
        level.shadowDistance = 0.0f;
    if (level.shadowNearPlaneOffset < 0.0f)
        level.shadowNearPlaneOffset = 0.0f;
    level.blendWeights = ClampQuality(level.blendWeights, 1, 4);
    // As with the cascades, 3 drops to 2, so that 1, 2 or 4 remain.
    if (level.blendWeights == 3)
        level.blendWeights = 2;
    level.textureQuality = ClampQuality(level.textureQuality, 0, 10);
    level.anisotropicTextures = ClampQuality(level.anisotropicTextures, 0, 2);
    level.vSyncCount = ClampQuality(level.vSyncCount, 0, 4);
    // Also catches NaN, which compares false either way.
    if (!(level.lodBias > 0.01f))
        level.lodBias = 0.01f;
    level.maximumLODLevel = ClampQuality(level.maximumLODLevel, 0, 7);
    level.streamingMipmapsMaxLevelReduction = ClampQuality(level.streamingMipmapsMaxLevelReduction, 1, 7);
    if (level.streamingMipmapsRenderersPerFrame < 1)
        level.streamingMipmapsRenderersPerFrame = 1;
    if (level.streamingMipmapsMaxFileIORequests < 1)
        level.streamingMipmapsMaxFileIORequests = 1;
}

// The rendering surface is rebuilt with the new sample count and present
// interval.
void RequestSurfaceRecreation()
{
    if (ScreenManager* screen = GetScreenManager())
        screen->ReapplyResolution();
}
} // namespace

void CreateBuiltinQualityLevels(QualitySetting (&levels)[kBuiltinQualityLevelCount])
{
    // The rows below are initialized by position, so a new or moved member needs the same change
    // in each row.
    struct Column
    {
        const char* name;
        int32_t pixelLights, shadows, shadowResolution, cascades;
        float shadowDistance;
        int32_t shadowmask, blendWeights, textureQuality, aniso, antiAliasing;
        bool softParticles, softVegetation, reflectionProbes, billboards;
        int32_t vSync;
        float lodBias;
        int32_t raycastBudget;
    };
    static const Column columns[kBuiltinQualityLevelCount] = {
        {"Very Low", 0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, false, false, false, false, 0, 0.3f, 4},
        {"Low", 0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, false, false, false, false, 0, 0.4f, 16},
        {"Medium", 1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, false, false, false, false, 1, 0.7f, 64},
        {"High", 2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, false, true, true, true, 1, 1.0f, 256},
        {"Very High", 3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, true, true, true, true, 1, 1.5f, 1024},
        {"Ultra", 4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, true, true, true, true, 1, 2.0f, 4096},
    };
    for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
    {
        const Column& c = columns[i];
        QualitySetting& level = levels[i];
        // Resets whatever the caller's array held; settings without a column, such as
        // shadowProjection and the streaming and upload values, keep the struct's defaults.
        level = QualitySetting();
        level.name = c.name;
        level.pixelLightCount = c.pixelLights;
        level.shadows = c.shadows;
        level.shadowResolution = c.shadowResolution;
        level.shadowCascades = c.cascades;
        level.shadowDistance = c.shadowDistance;
        level.shadowmaskMode = c.shadowmask;
        level.blendWeights = c.blendWeights;
        level.textureQuality = c.textureQuality;
        level.anisotropicTextures = c.aniso;
        level.antiAliasing = c.antiAliasing;
        level.softParticles = c.softParticles;
        level.softVegetation = c.softVegetation;
        level.realtimeReflectionProbes = c.reflectionProbes;
        level.billboardsFaceCameraPosition = c.billboards;
        level.vSyncCount = c.vSync;
        level.lodBias = c.lodBias;
        level.particleRaycastBudget = c.raycastBudget;
    }
}

QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode, kQualitySettingsSlot), m_QualitySettings(label)
{
}

// Replaces the whole list with the built-in levels and selects the last one, index 5.
void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    QualitySetting levels[kBuiltinQualityLevelCount];
    CreateBuiltinQualityLevels(levels);
    m_QualitySettings.clear();
    for (const QualitySetting& level : levels)
        m_QualitySettings.push_back(level);
    m_CurrentQuality = kQualityUltra;
}

void QualitySettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // An empty list gets a single level, the built-in "High". It sits at index 0, so the clamp at
    // the end turns a stored index of 3 into 0.
    if (m_QualitySettings.empty())
    {
        QualitySetting levels[kBuiltinQualityLevelCount];
        CreateBuiltinQualityLevels(levels);
        m_QualitySettings.push_back(levels[kQualityHigh]);
    }
    for (QualitySetting& level : m_QualitySettings)
        CheckLevelConsistency(level);
    m_CurrentQuality = ClampLevelIndex(m_CurrentQuality, m_QualitySettings.size());
}

void QualitySettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeAfterLoad(mode);
    // The loaded index serves as the default, so it survives when the preference store has no
    // saved value.
    if (GetQualityPreferenceServices().read != nullptr)
        m_CurrentQuality = GetQualityPreferenceServices().read("VeltoGraphicsQuality", m_CurrentQuality);
    // Clamped after the preference is read, since the saved number may come from a longer list of
    // levels.
    m_CurrentQuality = ClampLevelIndex(m_CurrentQuality, m_QualitySettings.size());
    // No previous level is given and no surface check is asked for, so loading does not rebuild
    // the surface.
    ApplySettings(-1, false);
}

void QualitySettings::ApplySettings(int previousIndex, bool checkSurfaceChange)
{
    if (m_QualitySettings.empty())
        return;
    // SetCurrentIndexNoApply stores its argument unchecked and GetCurrent indexes without a clamp,
    // so the corrected index is written back here.
    m_CurrentQuality = ClampLevelIndex(m_CurrentQuality, m_QualitySettings.size());
    const QualitySetting& level = m_QualitySettings[m_CurrentQuality];
    Texture::SetAnisotropicFilteringMode(level.anisotropicTextures, false);
    Texture::SetGlobalMipSkip(level.textureQuality, true);

    const QualitySettingsServices& services = GetQualitySettingsServices();
    if (services.applyLODSettings != nullptr)
    {
        int maximumLODLevel = level.maximumLODLevel;
        // While the world plays, the stripped level acts as a lower bound: a level asking for 0
        // with 2 stripped applies 2. Otherwise the level's own value is passed on.
        if (IsWorldPlaying() && maximumLODLevel < m_StrippedMaximumLODLevel)
            maximumLODLevel = m_StrippedMaximumLODLevel;
        services.applyLODSettings(level.lodBias, maximumLODLevel);
    }
    if (services.applyStreamingSettings != nullptr)
    {
        // The budget is in megabytes and is raised to 0 first, because converting a negative
        // floating-point value to an unsigned integer is undefined. 512 becomes 536870912 bytes.
        const float budget = level.streamingMipmapsMemoryBudget < 0.0f ? 0.0f : level.streamingMipmapsMemoryBudget;
        services.applyStreamingSettings(level.streamingMipmapsActive, static_cast<uint64_t>(static_cast<double>(budget) * 1024.0 * 1024.0),
                                        level.streamingMipmapsRenderersPerFrame);
    }

    // Callers pass -1 for "no previous level": an index outside the list
    // compares with nothing.
    if (!checkSurfaceChange || previousIndex < 0 || previousIndex >= static_cast<int>(m_QualitySettings.size()))
        return;
    // The caller must have switched m_CurrentQuality already; if previousIndex is still the
    // current index, the level is compared with itself and nothing is rebuilt.
    const QualitySetting& previous = m_QualitySettings[previousIndex];
    if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
        RequestSurfaceRecreation();
}

// Writes into the current level's entry, so the distance stays with that level when another is
// selected. Nothing is pushed from here; readers such as GetCurrentShadowDistance see it on their
// next call.
void QualitySettings::SetShadowDistance(float distance)
{
    if (m_QualitySettings.empty())
        return;
    m_QualitySettings[ClampLevelIndex(m_CurrentQuality, m_QualitySettings.size())].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

QualitySettings* GetQualitySettings()
{
    return GetManagerFromSlotAs<QualitySettings>(kQualitySettingsSlot);
}

float GetCurrentShadowDistance()
{
    const QualitySettings* settings = GetQualitySettings();
    if (settings == nullptr || settings->GetLevels().empty())
        return 0.0f;
    // Clamps a local copy of the index only, leaving the manager's stored index as it was.
    return settings->GetLevels()[ClampLevelIndex(settings->GetCurrentIndex(), settings->GetLevels().size())].shadowDistance;
}
