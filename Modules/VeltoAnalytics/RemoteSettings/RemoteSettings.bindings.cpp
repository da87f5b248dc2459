/*
 * Turns the integer handle back into a subscription and deletes it, which also detaches it.
 */
#include "Modules/VeltoAnalytics/RemoteSettings/RemoteSettings.bindings.h"

#include "Modules/VeltoAnalytics/RemoteSettings/RemoteSettingsSubscription.h"

void RemoteConfigSettings_Internal_Destroy(intptr_t settings)
{
    delete reinterpret_cast<VeltoEngine::Analytics::RemoteSettingsSubscription*>(settings);
}
