#pragma once

#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.VeltoAnalyticsModule.dll": how managed code hears about the
// analytics session and the remote configuration. Every notification is a
// static hook the engine calls by name; a hook raises its managed event when
// the event has subscribers.
namespace VeltoEngine
{
inline constexpr const char* kVeltoAnalyticsModuleAssembly = "VeltoEngine.VeltoAnalyticsModule.dll";
extern const managed::AssemblyRegistration kVeltoAnalyticsModuleRegistration;
} // namespace VeltoEngine
