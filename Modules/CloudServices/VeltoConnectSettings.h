#pragma once

#include <cstdint>
#include <string_view>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Utilities/CoreString.h"

class VeltoConnectSettings;

// What every service's settings block holds: its owner and whether the
// service is on. The enable setters are virtual, so that the analytics and
// purchasing blocks can keep each other consistent.
class BaseConnectSettings
{
public:
    BaseConnectSettings() = default;
    BaseConnectSettings(const BaseConnectSettings&) = delete;
    BaseConnectSettings& operator=(const BaseConnectSettings&) = delete;
    virtual ~BaseConnectSettings() = default;

    virtual void SetOwner(VeltoConnectSettings* owner) { m_Owner = owner; }
    // Restores the block's initial values (kept fields aside).
    virtual void Reset() {}
    virtual void Apply() {}
    virtual void SetEnabled(bool enabled) { SetEnabledValue(enabled); }
    virtual void SetEnabledValue(bool enabled)
    {
        if (m_Enabled != enabled)
            m_Enabled = enabled;
    }
    virtual void StoreEnabled(bool enabled) { m_Enabled = enabled; }

    VeltoConnectSettings* GetOwner() const { return m_Owner; }
    bool GetEnabled() const { return m_Enabled; }

protected:
    VeltoConnectSettings* m_Owner = nullptr;
    bool m_Enabled = false;
};

// Crash reporting: its own endpoint (kept by a reset) and the number of log
// messages a report carries.
class CrashReportingSettings : public BaseConnectSettings
{
public:
    static constexpr uint32_t kDefaultLogBufferSize = 10;

    static const char* GetTypeString() { return "CrashReportingSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;

    const core::string& GetEventUrl() const { return m_EventUrl; }
    void SetEventUrl(const core::string& url) { m_EventUrl = url; }
    uint32_t GetLogBufferSize() const { return m_LogBufferSize; }
    void SetLogBufferSize(uint32_t size) { m_LogBufferSize = size; }

private:
    core::string m_EventUrl;
    uint32_t m_LogBufferSize = kDefaultLogBufferSize;
};

// In-app purchasing: turning it on turns analytics on.
class VeltoPurchasingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "VeltoPurchasingSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void SetEnabled(bool enabled) override;

    bool GetTestMode() const { return m_TestMode; }
    void SetTestMode(bool testMode) { m_TestMode = testMode; }

private:
    bool m_TestMode = false;
};

// Analytics: turning it off turns purchasing off.
class VeltoAnalyticsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "VeltoAnalyticsSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void SetEnabled(bool enabled) override;

    bool GetTestMode() const { return m_TestMode; }
    void SetTestMode(bool testMode) { m_TestMode = testMode; }
    bool GetInitializeOnStartup() const { return m_InitializeOnStartup; }
    void SetInitializeOnStartup(bool value) { m_InitializeOnStartup = value; }

private:
    bool m_TestMode = false;
    bool m_InitializeOnStartup = true;
};

class VeltoAdsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "VeltoAdsSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;

    bool GetInitializeOnStartup() const { return m_InitializeOnStartup; }
    void SetInitializeOnStartup(bool value) { m_InitializeOnStartup = value; }
    bool GetTestMode() const { return m_TestMode; }
    void SetTestMode(bool testMode) { m_TestMode = testMode; }
    const core::string& GetGameId() const { return m_GameId; }
    void SetGameId(const core::string& id) { m_GameId = id; }

private:
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_GameId;
};

class PerformanceReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "PerformanceReportingSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
};

// The project's cloud service settings (manager slot 17): whether the cloud
// services are on, test mode, the analytics endpoints (all empty by default,
// so nothing is sent) and the five service blocks. A reset keeps the URLs.
//
// Threads: main thread; other threads read it while it exists.
class VeltoConnectSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(VeltoConnectSettings, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int kPersistentTypeID = 310;
    static constexpr int kServiceCount = 5;

    VeltoConnectSettings(MemLabelId label, ObjectCreationMode mode);
    ~VeltoConnectSettings() override;

    void Reset() override;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetTestMode() const { return m_TestMode; }
    void SetTestMode(bool testMode) { m_TestMode = testMode; }
    const core::string& GetEventOldUrl() const { return m_EventOldUrl; }
    void SetEventOldUrl(const core::string& url) { m_EventOldUrl = url; }
    const core::string& GetEventUrl() const { return m_EventUrl; }
    void SetEventUrl(const core::string& url) { m_EventUrl = url; }
    const core::string& GetConfigUrl() const { return m_ConfigUrl; }
    void SetConfigUrl(const core::string& url) { m_ConfigUrl = url; }
    int32_t GetTestInitMode() const { return m_TestInitMode; }
    void SetTestInitMode(int32_t mode) { m_TestInitMode = mode; }

    CrashReportingSettings& GetCrashReportingSettings() { return m_CrashReportingSettings; }
    VeltoPurchasingSettings& GetPurchasingSettings() { return m_PurchasingSettings; }
    VeltoAnalyticsSettings& GetAnalyticsSettings() { return m_AnalyticsSettings; }
    VeltoAdsSettings& GetAdsSettings() { return m_AdsSettings; }
    PerformanceReportingSettings& GetPerformanceReportingSettings() { return m_PerformanceReportingSettings; }
    // The five blocks in the order above.
    BaseConnectSettings* const* GetServiceSettings() const { return m_Services; }

private:
    CrashReportingSettings m_CrashReportingSettings;
    VeltoPurchasingSettings m_PurchasingSettings;
    VeltoAnalyticsSettings m_AnalyticsSettings;
    VeltoAdsSettings m_AdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;
    BaseConnectSettings* m_Services[kServiceCount] = {};
    bool m_Enabled = false;
    bool m_TestMode = false;
    core::string m_EventOldUrl;
    core::string m_EventUrl;
    core::string m_ConfigUrl;
    int32_t m_TestInitMode = 0;
};

// The settings in manager slot 17; null before the global managers are
// loaded (and in a build without them).
VeltoConnectSettings* GetVeltoConnectSettings();
// Its "m_Enabled"; false without the settings.
bool GetVeltoConnectEnabled();
// Its service blocks; null without the settings.
CrashReportingSettings* GetCrashReportingSettings();
VeltoAdsSettings* GetVeltoAdsSettings();
VeltoAnalyticsSettings* GetVeltoAnalyticsSettings();
VeltoPurchasingSettings* GetVeltoPurchasingSettings();

// The analytics user id that older versions left in their values file:
// "<persistent data path>/Velto/<cloudProjectId>/Analytics/values", else
// ".../Cloud/Analytics/values"; the text between "\"userid\":\"" and the next
// double quote. Empty when neither file can be read, the key is missing or
// its value has no end.
core::string ReadLegacyAnalyticsUserId();
// The same with the two values given (tests, callers that have them).
core::string ReadLegacyAnalyticsUserId(std::string_view persistentDataPath, std::string_view cloudProjectId);
