// The descriptions of the module's classes and the assembly's registration.

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/VeltoAnalytics/VeltoAnalyticsModule.h"

namespace VeltoEngine
{
namespace
{
// The assembly's classes; a new class joins at the end.
void RegisterVeltoAnalyticsModuleClasses(managed::Image&) {}
} // namespace

const managed::AssemblyRegistration kVeltoAnalyticsModuleRegistration = {kVeltoAnalyticsModuleAssembly,
                                                                          &RegisterVeltoAnalyticsModuleClasses};
} // namespace VeltoEngine
