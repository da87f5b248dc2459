/*
 * Expands the core class list into lookup rows, pairs them with the core assembly's name, and
 * defines the core record from that description.
 */
#include "Runtime/Scripting/CoreScriptingClasses.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"

namespace
{
#define VELTO_CORE_SCRIPTING_CLASS_ENTRY(member, kind, nameSpace, className, methodName) \
    {kScriptingRecord##kind, nameSpace, className, methodName},
// The count below comes from this array, so a new list row needs no other edit here.
const ScriptingClassRecordEntry kCoreScriptingClassesEntries[] = {VELTO_CORE_SCRIPTING_CLASSES(VELTO_CORE_SCRIPTING_CLASS_ENTRY)};
#undef VELTO_CORE_SCRIPTING_CLASS_ENTRY

const ScriptingClassRecordDescription kCoreScriptingClasses = {"VeltoEngine.CoreModule.dll", kCoreScriptingClassesEntries,
                                                               sizeof(kCoreScriptingClassesEntries) / sizeof(kCoreScriptingClassesEntries[0])};
} // namespace

DEFINE_SCRIPTING_CLASS_RECORD(CoreScriptingClasses, kCoreScriptingClasses)
