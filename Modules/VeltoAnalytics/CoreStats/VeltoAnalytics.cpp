/*
 * Keeps the one process-wide analytics object and ties it to the engine's hooks, the cloud service
 * settings and the remote configuration. The service name "analytics" is wanted when the settings
 * and the last read "analytics" section both allow it. The section callback stores its answer in
 * an atomic flag, and the constructor and OnInitialize turn flag and settings into the service
 * state.
 */
#include "Modules/VeltoAnalytics/CoreStats/VeltoAnalytics.h"

#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Modules/VeltoAnalytics/CoreStats/AnalyticsSessionService.h"

using namespace VeltoEngine::Analytics;

namespace
{
// Makes a second create, or a destroy without a create, do nothing.
bool s_Created = false;
VeltoAnalytics* s_Analytics = nullptr;
} // namespace

VeltoAnalytics::VeltoAnalytics()
{
    m_Constructed = true;
    SetServiceEnabled("analytics", WantsAnalyticsService());
}

VeltoAnalytics::~VeltoAnalytics()
{
    // May follow an earlier RemoveHooks, as it does in DestroyVeltoAnalytics; m_OwnHooksInstalled
    // keeps the section from being unregistered twice.
    RemoveHooks();
}

bool VeltoAnalytics::WantsAnalyticsService() const
{
    const VeltoAnalyticsSettings* settings = GetVeltoAnalyticsSettings();
    // The section flag starts as true, so until a section has been read the settings alone decide.
    return m_SectionEnablesAnalytics.load() && settings != nullptr && settings->GetEnabled();
}

void VeltoAnalytics::InstallHooks()
{
    AnalyticsCoreStats::InstallHooks();
    if (m_OwnHooksInstalled)
        return;
    m_OwnHooksInstalled = true;
    m_PerFrameUpdateEnabled = true;
    Mutex::AutoUnlock lock(m_ConfigHandler->GetMutex());
    m_ConfigHandler->GetSectionList("analytics").Register(&OnAnalyticsSection, this);
}

void VeltoAnalytics::RemoveHooks()
{
    AnalyticsCoreStats::RemoveHooks();
    if (!m_OwnHooksInstalled)
        return;
    m_OwnHooksInstalled = false;
    m_PerFrameUpdateEnabled = false;
    // The base object holds the handler until it is destroyed itself.
    Mutex::AutoUnlock lock(m_ConfigHandler->GetMutex());
    m_ConfigHandler->GetSectionList("analytics").Unregister(&OnAnalyticsSection, this);
}

void VeltoAnalytics::OnAnalyticsSection(void* self, const core::string& name, JsonTransferReader& reader, bool, bool)
{
    // self is the pointer given to Register, so the object has to unregister before it goes.
    VeltoAnalytics& analytics = *static_cast<VeltoAnalytics*>(self);
    Mutex::AutoUnlock lock(analytics.m_SectionMutex);
    ReadAnalyticsSectionConfig(analytics.m_AnalyticsSection, name.c_str(), reader);
    // This does not switch the service by itself; OnInitialize picks the flag up.
    analytics.m_SectionEnablesAnalytics.store(analytics.m_AnalyticsSection.enabled);
}

void VeltoAnalytics::OnInitialize()
{
    const VeltoAnalyticsSettings* settings = GetVeltoAnalyticsSettings();
    m_AlwaysPostConfigRequest = settings != nullptr && settings->GetInitializeOnStartup();
    // Settings or section may have changed since the constructor ran, so the answer is worked out
    // again before the base class initialises.
    SetServiceEnabled("analytics", WantsAnalyticsService());
    AnalyticsCoreStats::OnInitialize();
}

int32_t VeltoAnalytics::GetEnabledState() const
{
    const VeltoAnalyticsSettings* settings = GetVeltoAnalyticsSettings();
    if (settings == nullptr || !settings->GetEnabled())
        return 1;
    return m_SectionEnablesAnalytics.load() ? 0 : 2;
}

void CreateVeltoAnalytics()
{
    if (s_Created)
        return;
    s_Created = true;
    InitializeAnalyticsSessionService();
    s_Analytics = new VeltoAnalytics();
    s_Analytics->InstallHooks();
}

void DestroyVeltoAnalytics()
{
    if (!s_Created)
        return;
    s_Created = false;
    s_Analytics->RemoveHooks();
    // The hooks are gone by now, so no section callback arrives while the work ends, and the
    // object is still whole.
    s_Analytics->EndServiceWork();
    delete s_Analytics;
    s_Analytics = nullptr;
    CleanupAnalyticsSessionService();
}

VeltoAnalytics* GetVeltoAnalytics()
{
    return s_Analytics;
}

void RegisterAnalyticsCoreModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("VeltoAnalytics", &CreateVeltoAnalytics, &DestroyVeltoAnalytics);
    registration.JoinPlayerLoopSystem("EarlyUpdate/AnalyticsCoreStatsUpdate", &AnalyticsCoreStatsUpdate);
}
