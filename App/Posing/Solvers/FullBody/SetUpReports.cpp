/*
 * Turns a failure text into a managed string for the warning callback and yields false, so that a
 * check can return the call's result directly.
 */
#include "App/Posing/Solvers/FullBody/SetUpReports.h"

#include <string>

#include "Host/ManagedRuntime/String.h"

namespace Posing::SetUpReports
{
bool Fail(IkLogCallback* warning, const char* text)
{
    if (warning != nullptr && !IkLog::get_warningShown())
        warning->Invoke(managed::String::Create(text).Get());
    return false;
}

bool FailNamingBone(IkLogCallback* warning, const char* before, VeltoEngine::Transform* bone, const char* after)
{
    if (warning == nullptr || IkLog::get_warningShown())
        return false;
    // The bone is read for its name only here, so it must exist whenever a warning will be sent.
    const std::string text = before + std::string(managed::String::ToUTF8(bone->get_name().Get()).c_str()) + after;
    warning->Invoke(managed::String::Create(text).Get());
    return false;
}
} // namespace Posing::SetUpReports
