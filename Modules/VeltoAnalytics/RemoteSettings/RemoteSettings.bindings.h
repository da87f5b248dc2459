#pragma once

#include <cstdint>

// The internal call of the managed VeltoEngine.RemoteConfigSettings:
// destroys the native configuration object (a remote-settings subscription,
// detached first).
void RemoteConfigSettings_Internal_Destroy(intptr_t settings);
