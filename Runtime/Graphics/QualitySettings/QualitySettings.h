#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

// One quality level: the rendering trade-offs the engine reads of the current
// level. Defaults are the "Very Low" level.
struct QualitySetting
{
    core::string name;
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    int32_t shadowmaskMode = 0;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    bool streamingMipmapsActive = false;
    bool streamingMipmapsAddAllCameras = true;
    float streamingMipmapsMemoryBudget = 512.0f;
    int32_t streamingMipmapsRenderersPerFrame = 512;
    int32_t streamingMipmapsMaxLevelReduction = 2;
    int32_t streamingMipmapsMaxFileIORequests = 1024;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 16;
    bool asyncUploadPersistentBuffer = true;
    float resolutionScalingFixedDPIFactor = 1.0f;

    static const char* GetTypeString() { return "QualitySetting"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Level indices of the six built-in levels.
enum BuiltinQualityLevel
{
    kQualityVeryLow = 0,
    kQualityLow,
    kQualityMedium,
    kQualityHigh,
    kQualityVeryHigh,
    kQualityUltra,
    kBuiltinQualityLevelCount,
};

// The six built-in levels, "Very Low" .. "Ultra".
void CreateBuiltinQualityLevels(QualitySetting (&levels)[kBuiltinQualityLevelCount]);

// What applying a level pushes into managers this build may not have; null
// entries mean the manager does not exist.
struct QualitySettingsServices
{
    // The LOD manager's bias and maximum level.
    void (*applyLODSettings)(float lodBias, int maximumLODLevel) = nullptr;
    // The texture streaming manager: active, budget in bytes, renderers per
    // frame.
    void (*applyStreamingSettings)(bool active, uint64_t memoryBudgetBytes, int renderersPerFrame) = nullptr;
};
VELTO_SEAM(QualitySettingsServices, GetQualitySettingsServices, "VeltoLOD VeltoTextureStreaming")

// Reads the saved quality level ("VeltoGraphicsQuality") from the preference
// store; without a reader installed the default comes back.
using QualityPreferenceReader = int (*)(const char* key, int defaultValue);

struct QualityPreferenceServices
{
    QualityPreferenceReader read = nullptr;
};
VELTO_SEAM(QualityPreferenceServices, GetQualityPreferenceServices, "")

// The project's quality levels and the index of the current one (manager slot
// 11). Most engine code reads the current level on demand; applying a level
// pushes anisotropy, mip skip, LOD and streaming settings and, when asked,
// rebuilds the rendering surface for a new sample count or present interval.
//
// Threads: main thread only.
class QualitySettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 47;

    QualitySettings(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Pushes the current level into the engine; with checkSurfaceChange, a
    // previous level (index outside the list: none) that differs in
    // anti-aliasing or vertical sync rebuilds the rendering surface.
    void ApplySettings(int previousIndex, bool checkSurfaceChange);

    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    void SetCurrentIndexNoApply(int index) { m_CurrentQuality = index; }
    dynamic_array<QualitySetting>& GetLevels() { return m_QualitySettings; }
    const dynamic_array<QualitySetting>& GetLevels() const { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }
    // Negative distances are stored as 0.
    void SetShadowDistance(float distance);

private:
    template <class TransferFunction> void TransferOldVersions(TransferFunction& transfer);

    dynamic_array<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

// The manager in slot 11 when it is a QualitySettings, else null.
QualitySettings* GetQualitySettings();
// The current level's shadow distance (0 without the manager or a level).
float GetCurrentShadowDistance();

void RegisterClass_QualitySettings(const char* moduleName);

template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation");
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    if (transfer.IsStoredVersionAtMost(1))
    {
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(streamingMipmapsActive, "streamingMipmapsActive");
    transfer.Transfer(streamingMipmapsAddAllCameras, "streamingMipmapsAddAllCameras");
    transfer.Align();
    transfer.Transfer(streamingMipmapsMemoryBudget, "streamingMipmapsMemoryBudget");
    transfer.Transfer(streamingMipmapsRenderersPerFrame, "streamingMipmapsRenderersPerFrame");
    transfer.Transfer(streamingMipmapsMaxLevelReduction, "streamingMipmapsMaxLevelReduction");
    transfer.Transfer(streamingMipmapsMaxFileIORequests, "streamingMipmapsMaxFileIORequests");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(asyncUploadPersistentBuffer, "asyncUploadPersistentBuffer");
    transfer.Align();
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
}

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Align();
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    transfer.Align();
    TransferOldVersions(transfer);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    transfer.Align();
}

template <class TransferFunction> void QualitySettings::TransferOldVersions(TransferFunction& transfer)
{
    if (transfer.IsStoredVersionAtMost(4))
    {
        int32_t standaloneDefault = 3;
        int32_t mobileDefault = 2;
        transfer.Transfer(standaloneDefault, "m_DefaultStandaloneQuality");
        transfer.Transfer(mobileDefault, "m_DefaultMobileQuality");
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
        m_CurrentQuality = mobileDefault;
        if (m_QualitySettings.size() == kBuiltinQualityLevelCount)
        {
            const char* const names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
            for (size_t i = 0; i < kBuiltinQualityLevelCount; ++i)
                m_QualitySettings[i].name = names[i];
        }
    }
    if (transfer.IsStoredVersionAtMost(3))
    {
        QualitySetting levels[kBuiltinQualityLevelCount];
        CreateBuiltinQualityLevels(levels);
        const char* const oldNames[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        for (size_t i = 0; i < kBuiltinQualityLevelCount; ++i)
        {
            transfer.Transfer(levels[i], oldNames[i]);
            if (transfer.IsStoredVersionAtMost(2))
                levels[i].shadowProjection = 0;
        }
        m_QualitySettings.clear();
        for (const QualitySetting& level : levels)
            m_QualitySettings.push_back(level);
    }
}
