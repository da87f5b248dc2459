#include "Modules/CloudServices/VeltoConnectSettings.h"


#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/File/ApplicationFolders.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
constexpr int kVeltoConnectSettingsVersion = 1;
constexpr std::string_view kLegacyUserIdKey = "\"userid\":\"";

// The whole file, or nothing when it cannot be opened.
bool ReadWholeFile(const core::string& path, std::string& contents)
{
    if (!IsFile(path.c_str()))
        return false;
    const uint64_t size = GetFileSizeAtPath(path.c_str());
    contents.resize(static_cast<size_t>(size));
    return size == 0 || ReadFileAtPath(path.c_str(), contents.data(), 0, size);
}
} // namespace

template <class TransferFunction> void CrashReportingSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_EventUrl);
    transfer.Align();
    TRANSFER(m_Enabled);
    transfer.Align();
    TRANSFER(m_LogBufferSize);
    transfer.Align();
}

void CrashReportingSettings::Reset()
{
    m_Enabled = false;
    m_LogBufferSize = kDefaultLogBufferSize;
}

template <class TransferFunction> void VeltoPurchasingSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Enabled);
    TRANSFER(m_TestMode);
    transfer.Align();
}

void VeltoPurchasingSettings::Reset()
{
    m_Enabled = false;
    m_TestMode = false;
}

void VeltoPurchasingSettings::SetEnabled(bool enabled)
{
    SetEnabledValue(enabled);
    if (!enabled)
        return;
    if (VeltoAnalyticsSettings* analytics = GetVeltoAnalyticsSettings(); analytics != nullptr && !analytics->GetEnabled())
        analytics->SetEnabled(true);
}

template <class TransferFunction> void VeltoAnalyticsSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Enabled);
    TRANSFER(m_TestMode);
    TRANSFER(m_InitializeOnStartup);
    transfer.Align();
}

void VeltoAnalyticsSettings::Reset()
{
    m_Enabled = false;
    m_TestMode = false;
    m_InitializeOnStartup = true;
}

void VeltoAnalyticsSettings::SetEnabled(bool enabled)
{
    SetEnabledValue(enabled);
    if (m_Enabled)
        return;
    if (VeltoPurchasingSettings* purchasing = GetVeltoPurchasingSettings(); purchasing != nullptr && purchasing->GetEnabled())
        purchasing->SetEnabled(false);
}

template <class TransferFunction> void VeltoAdsSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Enabled);
    TRANSFER(m_InitializeOnStartup);
    TRANSFER(m_TestMode);
    transfer.Align();
    TRANSFER(m_GameId);
}

void VeltoAdsSettings::Reset()
{
    m_Enabled = false;
    m_InitializeOnStartup = true;
    m_TestMode = false;
    m_GameId.clear();
}

template <class TransferFunction> void PerformanceReportingSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Enabled);
    transfer.Align();
}

void PerformanceReportingSettings::Reset()
{
    m_Enabled = false;
}

VeltoConnectSettings::VeltoConnectSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode, kVeltoConnectSettingsSlot)
{
    m_Services[0] = &m_CrashReportingSettings;
    m_Services[1] = &m_PurchasingSettings;
    m_Services[2] = &m_AnalyticsSettings;
    m_Services[3] = &m_AdsSettings;
    m_Services[4] = &m_PerformanceReportingSettings;
    for (BaseConnectSettings* service : m_Services)
        service->SetOwner(this);
}

VeltoConnectSettings::~VeltoConnectSettings() = default;

void VeltoConnectSettings::Reset()
{
    Super::Reset();
    m_Enabled = false;
    m_TestMode = false;
    m_TestInitMode = 0;
    for (BaseConnectSettings* service : m_Services)
        service->Reset();
}

template <class TransferFunction> void VeltoConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kVeltoConnectSettingsVersion);
    TRANSFER(m_Enabled);
    TRANSFER(m_TestMode);
    transfer.Align();
    TRANSFER(m_EventOldUrl);
    TRANSFER(m_EventUrl);
    TRANSFER(m_ConfigUrl);
    TRANSFER(m_TestInitMode);
    transfer.Align();
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_PurchasingSettings, "VeltoPurchasingSettings");
    transfer.Transfer(m_AnalyticsSettings, "VeltoAnalyticsSettings");
    transfer.Transfer(m_AdsSettings, "VeltoAdsSettings");
    transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(VeltoConnectSettings)
VELTO_IMPLEMENT_OBJECT_JSON_READ(VeltoConnectSettings)

VeltoConnectSettings* GetVeltoConnectSettings()
{
    return GetManagerFromSlotAs<VeltoConnectSettings>(kVeltoConnectSettingsSlot);
}

bool GetVeltoConnectEnabled()
{
    const VeltoConnectSettings* settings = GetVeltoConnectSettings();
    return settings != nullptr && settings->GetEnabled();
}

CrashReportingSettings* GetCrashReportingSettings()
{
    VeltoConnectSettings* settings = GetVeltoConnectSettings();
    return settings != nullptr ? &settings->GetCrashReportingSettings() : nullptr;
}

VeltoAdsSettings* GetVeltoAdsSettings()
{
    VeltoConnectSettings* settings = GetVeltoConnectSettings();
    return settings != nullptr ? &settings->GetAdsSettings() : nullptr;
}

VeltoAnalyticsSettings* GetVeltoAnalyticsSettings()
{
    VeltoConnectSettings* settings = GetVeltoConnectSettings();
    return settings != nullptr ? &settings->GetAnalyticsSettings() : nullptr;
}

VeltoPurchasingSettings* GetVeltoPurchasingSettings()
{
    VeltoConnectSettings* settings = GetVeltoConnectSettings();
    return settings != nullptr ? &settings->GetPurchasingSettings() : nullptr;
}

core::string ReadLegacyAnalyticsUserId(std::string_view persistentDataPath, std::string_view cloudProjectId)
{
    const core::string root = AppendPathName(persistentDataPath, "Velto");
    const core::string project = AppendPathName(root, cloudProjectId);
    std::string contents;
    if (!ReadWholeFile(AppendPathName(AppendPathName(project, "Analytics"), "values"), contents) &&
        !ReadWholeFile(AppendPathName(AppendPathName(AppendPathName(project, "Cloud"), "Analytics"), "values"), contents))
        return core::string();
    const size_t key = contents.find(kLegacyUserIdKey);
    if (key == std::string::npos)
        return core::string();
    const size_t start = key + kLegacyUserIdKey.size();
    const size_t end = contents.find('"', start);
    if (end == std::string::npos)
        return core::string();
    return core::string(contents.substr(start, end - start).c_str());
}

core::string ReadLegacyAnalyticsUserId()
{
    const PlayerSettings* player = GetPlayerSettings();
    const core::string projectId = player != nullptr ? player->GetCloudProjectId() : core::string();
    return ReadLegacyAnalyticsUserId(Application::GetPersistentDataPath(), projectId);
}
