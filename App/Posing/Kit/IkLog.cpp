/*
 * Passes warnings to the engine log or to a caller's logger, at most one per run through the two
 * Warn methods. Both ask MayShow first and then set a flag in the managed statics, which turns
 * away later calls. ReportToCallback reads the same flag but leaves setting it to others.
 */
#include "App/Posing/Kit/IkLog.h"

#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Object.h"

namespace Posing
{
void IkLog::Describe(managed::ClassBuilder<IkLog>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IkLog", kAppAssembly).Flags(kTypeSealed);
    d.Method<&IkLog::Warn>("Warn", kMethodPublic | kMethodStatic).Params({"message", "context", "logInEditor"});
    d.Method<&IkLog::WarnWithLogger>("WarnWithLogger", kMethodPublic | kMethodStatic).Params({"message", "logger", "logInEditor"});
    d.Property<&IkLog::get_warningShown>("warningShown");
}
MANAGED_CLASS_DEFINE(IkLog)

void IkLogStatics::Describe(managed::ClassBuilder<IkLogStatics>& d)
{
    d.Name(kPosingNamespace, "IkLog/Statics", kAppAssembly);
    d.Field("warningShown", &IkLogStatics::warningShown, managed::kFieldPublic | managed::kFieldStatic);
}
MANAGED_CLASS_DEFINE(IkLogStatics)

bool IkLog::MayShow(bool logInEditor)
{
    // An editor call refused here leaves the flag alone, so the one warning is still available
    // once play starts.
    if (!logInEditor && !VeltoEngine::Application::get_isPlaying())
        return false;
    return !managed::GetStatics<IkLogStatics>()->warningShown;
}

void IkLog::Warn(managed::String* message, VeltoEngine::Object* context, bool logInEditor)
{
    if (!MayShow(logInEditor))
        return;
    VeltoEngine::Debug::LogWarningWithContext(message, context);
    // Set only after a warning has gone out; a call that MayShow refused never gets here.
    managed::GetStatics<IkLogStatics>()->warningShown = true;
}

void IkLog::WarnWithLogger(managed::String* message, IkLogCallback* logger, bool logInEditor)
{
    if (!MayShow(logInEditor))
        return;
    if (logger != nullptr)
        logger->Invoke(message);
    // Set even when logger is null, so such a call also uses up the run's one warning.
    managed::GetStatics<IkLogStatics>()->warningShown = true;
}

bool IkLog::get_warningShown()
{
    return managed::GetStatics<IkLogStatics>()->warningShown;
}

void IkLog::ReportToCallback(IkLogCallback* warning, const char* text)
{
    // Tested before the managed string is created, so a dropped report allocates nothing. Play
    // mode is not considered here.
    if (warning == nullptr || get_warningShown())
        return;
    warning->Invoke(managed::String::Create(text).Get());
}

// Lets one more warning through in the same process, so that one test's warning does not silence
// the next test's.
void testing::ResetWarningShown()
{
    managed::GetStatics<IkLogStatics>()->warningShown = false;
}
} // namespace Posing
