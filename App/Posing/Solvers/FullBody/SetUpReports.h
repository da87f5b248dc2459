#pragma once

#include "App/Posing/Kit/IkLog.h"
#include "ScriptingApi/Core/Transform.h"

// How the full-body parts' validity checks report a failure: the text goes
// to the warning callback the check was given (none: the check is silent),
// composed only while no kit warning was shown, since the one-warning rule
// would drop it anyway. Each returns false, the check's result.
namespace Posing::SetUpReports
{
bool Fail(IkLogCallback* warning, const char* text);
// before, the bone's name, after.
bool FailNamingBone(IkLogCallback* warning, const char* before, VeltoEngine::Transform* bone, const char* after);
} // namespace Posing::SetUpReports
