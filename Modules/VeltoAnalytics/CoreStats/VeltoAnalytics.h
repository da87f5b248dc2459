#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/VeltoAnalytics/CoreStats/AnalyticsCoreStats.h"
#include "Runtime/Misc/ModuleRegistration.h"

// The process-wide analytics service: the lifecycle of AnalyticsCoreStats
// with the engine's hooks, the "analytics" section of the remote
// configuration (whether the service name "analytics" is active) and the
// cloud service settings' analytics switches.
//
// Threads: the main thread; the "analytics" section arrives on the thread
// that delivers the configuration and is kept under its own mutex.
class VeltoAnalytics : public AnalyticsCoreStats
{
public:
    VeltoAnalytics();
    ~VeltoAnalytics() override;

    void InstallHooks() override;
    void RemoveHooks() override;
    // 1 when the analytics settings are off (or absent), 0 when the
    // "analytics" section enables analytics, else 2.
    int32_t GetEnabledState() const;
    bool IsConstructed() const { return m_Constructed; }

protected:
    void OnInitialize() override;

private:
    static void OnAnalyticsSection(void* self, const core::string& name, JsonTransferReader& reader, bool fromServer, bool present);
    bool WantsAnalyticsService() const;

    bool m_OwnHooksInstalled = false;
    bool m_Constructed = false;
    Mutex m_SectionMutex;
    VeltoEngine::Analytics::AnalyticsSectionConfig m_AnalyticsSection;
    std::atomic<bool> m_SectionEnablesAnalytics{true};
};

// Engine initialisation's step (once per process): the session service,
// then the singleton with its hooks.
void CreateVeltoAnalytics();
// Engine clean-up's step: the singleton's hooks, the singleton, then the
// session service.
void DestroyVeltoAnalytics();
// Not a seam: the one process-wide object this module makes itself. Null
// before CreateVeltoAnalytics and after DestroyVeltoAnalytics.
VeltoAnalytics* GetVeltoAnalytics();

// The module's start-up: the service's creation and destruction in the
// engine module "VeltoAnalytics", and the per-frame step
// "EarlyUpdate/AnalyticsCoreStatsUpdate".
void RegisterAnalyticsCoreModule(ModuleRegistration& registration);
