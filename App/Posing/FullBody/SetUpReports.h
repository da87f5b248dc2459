#pragma once

#include "App/Posing/Kit/IkLog.h"
#include "ScriptingApi/Core/Transform.h"

// The full-body parts' validity checks report a failure through
// `IkLog::ReportToCallback` and give the check's result, false; a text that
// names a bone is composed only while it could still be shown.
namespace Posing::SetUpReports
{
bool Fail(IkLogCallback* warning, const char* text);
// before, the bone's name, after.
bool FailNamingBone(IkLogCallback* warning, const char* before, VeltoEngine::Transform* bone, const char* after);
} // namespace Posing::SetUpReports
