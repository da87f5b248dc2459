/*
 * Ties the VeltoConnectSettings class to the module name "VeltoConnect", both for direct class
 * registration and for a ModuleRegistration that collects the module's parts.
 */
#include "Modules/CloudServices/CloudServicesModule.h"

#include "Modules/CloudServices/VeltoConnectSettings.h"

VELTO_IMPLEMENT_OBJECT_CLASS(VeltoConnectSettings, VeltoConnectSettings::kPersistentTypeID, "")

void RegisterCloudServicesClasses()
{
    RegisterClass_VeltoConnectSettings("VeltoConnect");
}

void RegisterCloudServicesModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("VeltoConnect", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(VeltoConnectSettings));
}
