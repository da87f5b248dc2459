/*
 * Looks up a managed method in the core scripting records and invokes it, with the lookup and its
 * null handling kept in one helper. Notifications without arguments share a second helper, while
 * the focus change and the quit question build their own call because one passes a bool and the
 * other reads one back. The lookup runs again on every call, so nothing here caches a method.
 */
#include "Runtime/Misc/Startup/PlayerManagedCalls.h"

#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"

namespace
{
using CoreMethodMember = ScriptingMethod CoreScriptingClasses::*;

// Null when the records are not filled or the method is missing.
ScriptingMethod FindApplicationMethod(CoreMethodMember member)
{
    CoreScriptingClasses* classes = GetCoreScriptingClassesIfPresent();
    return classes != nullptr ? classes->*member : nullptr;
}

void InvokeApplicationMethod(CoreMethodMember member)
{
    if (ScriptingMethod method = FindApplicationMethod(member))
    {
        ScriptingMethodCall call(method);
        call.Invoke();
    }
}
} // namespace

void CallApplicationFocusChanged(bool focus)
{
    if (ScriptingMethod method = FindApplicationMethod(&CoreScriptingClasses::applicationInvokeFocusChanged))
    {
        ScriptingMethodCall call(method);
        call.AddBool(focus);
        call.Invoke();
    }
}

void CallApplicationLowMemory()
{
    InvokeApplicationMethod(&CoreScriptingClasses::applicationCallLowMemory);
}

bool CallApplicationWantsToQuit()
{
    // Asks for the method itself because a missing one must answer true: without managed code to
    // object, the quit goes ahead.
    ScriptingMethod method = FindApplicationMethod(&CoreScriptingClasses::applicationInternalApplicationWantsToQuit);
    if (method == nullptr)
        return true;
    ScriptingMethodCall call(method);
    return call.InvokeBool();
}

void CallApplicationQuit()
{
    InvokeApplicationMethod(&CoreScriptingClasses::applicationInternalApplicationQuit);
}

void CallApplicationBeforeRender()
{
    InvokeApplicationMethod(&CoreScriptingClasses::applicationInvokeOnBeforeRender);
}
