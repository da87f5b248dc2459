#pragma once

#include "Host/ManagedRuntime/Runtime.h"

// "VeltoEngine.UI.dll": the UI toolkit, namespaces VeltoEngine.UI and
// VeltoEngine.UIEvents, on the core, text rendering and UI modules. Its
// event side sits below its graphics and layout, which derive from it.
// UI.h includes it.
namespace VeltoEngine
{
inline constexpr const char* kUIAssembly = "VeltoEngine.UI.dll";
inline constexpr const char* kUINamespace = "VeltoEngine.UI";
inline constexpr const char* kUIEventsNamespace = "VeltoEngine.UIEvents";
extern const managed::AssemblyRegistration kUIRegistration;
} // namespace VeltoEngine
