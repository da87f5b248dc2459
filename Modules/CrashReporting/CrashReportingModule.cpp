/*
 * Owns the single engine-wide reporter and ties its life to the engine's start and shut-down.
 */
#include "Modules/CrashReporting/CrashReportingModule.h"

#include "Modules/CrashReporting/CrashReporter.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The engine-wide reporter: the one that installs the crash capture.
class EngineCrashReporter : public CrashReporter
{
public:
    EngineCrashReporter() : CrashReporter(true) {}
};

RuntimeStatic<EngineCrashReporter> s_CrashReporter(kMemCrashReporter, kDefaultMemoryAlignment, "CrashReporting", "CrashReporter");

void CreateCrashReporter()
{
    s_CrashReporter.Get();
}

void DestroyCrashReporter()
{
    s_CrashReporter.Destroy();
}
} // namespace

// Asks IsCreated first because Get is also what CreateCrashReporter makes the reporter with; a
// mere lookup must not create one outside the module's lifetime.
CrashReporter* GetCrashReporter()
{
    return s_CrashReporter.IsCreated() ? s_CrashReporter.Get() : nullptr;
}

void RegisterCrashReportingModule(ModuleRegistration& registration)
{
    registration.AfterEngineModuleList(&CreateCrashReporter);
    registration.AtShutdown(&DestroyCrashReporter);
}
