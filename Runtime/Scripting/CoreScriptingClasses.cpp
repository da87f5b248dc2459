#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
CoreScriptingClasses s_CoreScriptingClasses;
} // namespace

CoreScriptingClasses& GetCoreScriptingClasses()
{
    return s_CoreScriptingClasses;
}
