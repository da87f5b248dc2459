/*
 * Fills and empties the engine's table of class-library handles around the life of a scripting
 * domain. Most slots come from two lists that pair a member pointer with the names to look up; the
 * rest are derived in the fill function. Filling runs the registered callbacks, then the lookups,
 * then the proxy loading. Clearing starts with the proxies and zeroes the table last, so whatever
 * runs before that still finds the handles in place.
 */
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include <cstring>

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/CallbackArray.h"

namespace
{
// Clearing the table does not empty these two lists, so one registration serves every later domain
// load and unload.
CallbackArray<void()> s_DomainFillCallbacks;
CallbackArray<void()> s_DomainClearCallbacks;

struct CommonClassEntry
{
    // A pointer to member, applied to whichever table is being filled, so adding a class takes a
    // row and no extra code.
    ScriptingClass CommonScriptingClasses::*slot;
    const char* nameSpace;
    const char* name;
};

// In the order they are filled.
const CommonClassEntry kCommonClassEntries[] = {
    {&CommonScriptingClasses::iEnumerator, "System.Collections", "IEnumerator"},
    {&CommonScriptingClasses::systemObject, "System", "Object"},
    {&CommonScriptingClasses::systemType, "System", "Type"},
    {&CommonScriptingClasses::valueType, "System", "ValueType"},
    {&CommonScriptingClasses::attribute, "System", "Attribute"},
    {&CommonScriptingClasses::string, "System", "String"},
    {&CommonScriptingClasses::int32, "System", "Int32"},
    {&CommonScriptingClasses::floatSingle, "System", "Single"},
    {&CommonScriptingClasses::floatDouble, "System", "Double"},
    {&CommonScriptingClasses::sByte, "System", "SByte"},
    {&CommonScriptingClasses::byteClass, "System", "Byte"},
    {&CommonScriptingClasses::charClass, "System", "Char"},
    {&CommonScriptingClasses::intPtr, "System", "IntPtr"},
    {&CommonScriptingClasses::uInt16, "System", "UInt16"},
    {&CommonScriptingClasses::uInt32, "System", "UInt32"},
    {&CommonScriptingClasses::uInt64, "System", "UInt64"},
    {&CommonScriptingClasses::int16, "System", "Int16"},
    {&CommonScriptingClasses::int64, "System", "Int64"},
    {&CommonScriptingClasses::boolean, "System", "Boolean"},
    {&CommonScriptingClasses::multicastDelegate, "System", "MulticastDelegate"},
    {&CommonScriptingClasses::attributeUsageAttribute, "System", "AttributeUsageAttribute"},
    {&CommonScriptingClasses::hashtable, "System.Collections", "Hashtable"},
    {&CommonScriptingClasses::arrayList, "System.Collections", "ArrayList"},
    {&CommonScriptingClasses::iList, "System.Collections", "IList"},
    {&CommonScriptingClasses::iDictionary, "System.Collections", "IDictionary"},
    {&CommonScriptingClasses::dateTime, "System", "DateTime"},
    {&CommonScriptingClasses::fixedBufferAttribute, "System.Runtime.CompilerServices", "FixedBufferAttribute"},
};

struct CommonMethodEntry
{
    ScriptingMethod CommonScriptingClasses::*slot;
    const char* nameSpace;
    const char* className;
    const char* methodName;
};

// A property getter is looked up under its method name, hence get_Current for Current.
const CommonMethodEntry kCommonMethodEntries[] = {
    {&CommonScriptingClasses::iEnumeratorMoveNext, "System.Collections", "IEnumerator", "MoveNext"},
    {&CommonScriptingClasses::iEnumeratorCurrent, "System.Collections", "IEnumerator", "get_Current"},
    {&CommonScriptingClasses::iDisposableDispose, "System", "IDisposable", "Dispose"},
};
} // namespace

void FillCommonScriptingClasses(CommonScriptingClasses& table)
{
    // Runs before any slot is written, so a fill callback must not rely on this table.
    s_DomainFillCallbacks.Invoke();
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // Without the core classes, or without their object class, the image stays null and no lookup
    // is made on a null class.
    ScriptingClass engineObject = core ? core->object : nullptr;
    table.engineImage = engineObject ? GetScriptingClassImage(engineObject) : nullptr;
    for (const CommonClassEntry& entry : kCommonClassEntries)
        table.*entry.slot = FindCorlibClass(entry.nameSpace, entry.name);
    for (const CommonMethodEntry& entry : kCommonMethodEntries)
        table.*entry.slot = FindCorlibMethod(entry.nameSpace, entry.className, entry.methodName);
    // The class list covers 27 of the 33 slots and the method list 3. The image, this class and
    // the array class below are set individually.
    table.enumClass = FindCorlibClass("System", "Enum");
    // Built from a slot filled by the loop above, so it has to come after it; if Single was not
    // found, the array class is null too.
    table.floatSingleArray = table.floatSingle ? GetScriptingArrayClass(table.floatSingle, 1) : nullptr;
    // Comes last so that the proxies load against a complete table. The pointer is null until a
    // registry installs it.
    if (const ScriptingDomainCallback loadAll = GetScriptingClassProxyServices().loadAll)
        loadAll();
}

void ClearCommonScriptingClasses(CommonScriptingClasses& table)
{
    if (const ScriptingDomainCallback unloadAll = GetScriptingClassProxyServices().unloadAll)
        unloadAll();
    s_DomainClearCallbacks.Invoke();
    // Zeroing the bytes makes every slot null, which works only while the struct holds nothing but
    // plain handles.
    std::memset(static_cast<void*>(&table), 0, sizeof(table));
}

// The two functions are checked separately and either may be null. Registering (f, null) and then
// (f, c) leaves one fill and one clear callback. Nothing is called here, so a cache registered
// after a load must fill itself that first time.
void RegisterDomainReloadCallbacks(ScriptingDomainCallback fill, ScriptingDomainCallback clear)
{
    if (fill != nullptr && !s_DomainFillCallbacks.IsRegistered(fill))
        s_DomainFillCallbacks.Register(fill);
    if (clear != nullptr && !s_DomainClearCallbacks.IsRegistered(clear))
        s_DomainClearCallbacks.Register(clear);
}

uint32_t GetDomainReloadFillCallbackCount()
{
    return s_DomainFillCallbacks.GetCount();
}

uint32_t GetDomainReloadClearCallbackCount()
{
    return s_DomainClearCallbacks.GetCount();
}
