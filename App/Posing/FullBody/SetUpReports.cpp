/*
 * Passes set-up failure texts to a warning callback and returns false, so that a validity check
 * can report and fail in one return statement.
 */
#include "App/Posing/FullBody/SetUpReports.h"

#include <string>

#include "Host/ManagedRuntime/String.h"

namespace Posing::SetUpReports
{
bool Fail(IkLogCallback* warning, const char* text)
{
    IkLog::ReportToCallback(warning, text);
    return false;
}

bool FailNamingBone(IkLogCallback* warning, const char* before, VeltoEngine::Transform* bone, const char* after)
{
    // The bone's name is read below this line, so a bone is needed just when a text is composed.
    if (warning == nullptr || IkLog::get_warningShown())
        return false;
    const std::string text = before + std::string(managed::String::ToUTF8(bone->get_name().Get()).c_str()) + after;
    IkLog::ReportToCallback(warning, text.c_str());
    return false;
}
} // namespace Posing::SetUpReports
