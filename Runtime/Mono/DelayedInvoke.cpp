/*
 * Queues script methods by name on the delayed-call manager and forwards them when they fall due.
 * Every entry uses ForwardDelayedInvoke as its callback, and cancelling and querying find entries
 * by that address plus the component's instance id, with the name compared if one is given. The
 * name travels as the entry's user data: copied on queueing, compared by InvokeNameMatches and
 * released by FreeInvokeName. A due call reaches script code through the installed caller.
 */
#include "Runtime/Mono/DelayedInvoke.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
ScriptMethodByNameCaller s_ScriptMethodByNameCaller = nullptr;

// The copy lets the caller's string go away before the delay ends. The extra byte holds the
// terminator: "Fire" takes 5 bytes.
char* CopyInvokeName(const char* methodName)
{
    if (methodName == nullptr)
        return nullptr;
    const size_t size = std::strlen(methodName) + 1;
    char* copy = static_cast<char*>(VELTO_MALLOC(kMemMonoBehaviour, size));
    std::memcpy(copy, methodName, size);
    return copy;
}

// Must use the same memory label as CopyInvokeName. A null name was never allocated, so it is
// skipped.
void FreeInvokeName(void* userData)
{
    if (userData != nullptr)
        VELTO_FREE(kMemMonoBehaviour, userData);
}

// A null name matches only another null name; strcmp must not be given either.
bool InvokeNameMatches(void* entryName, void* givenName)
{
    if (entryName == nullptr || givenName == nullptr)
        return entryName == givenName;
    return std::strcmp(static_cast<const char*>(entryName), static_cast<const char*>(givenName)) == 0;
}

// Shared by every invocation; answers 1 whether or not it called, the
// manager decides about repeating.
int ForwardDelayedInvoke(Object* component, void* userData)
{
    // The managed instance is looked up when the call falls due, not when it is queued; if it is
    // gone by then, nothing is called.
    ScriptingObjectRef instance = GetScriptingObjectFromHandle(component->GetScriptingObjectHandle());
    if (instance && s_ScriptMethodByNameCaller != nullptr)
        s_ScriptMethodByNameCaller(*component, instance.Get(), static_cast<const char*>(userData));
    return 1;
}

// Used for every invocation, so one can fall due in either the fixed or the dynamic phase.
constexpr int32_t kDelayedInvokeMode = DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate;
} // namespace

void InvokeDelayed(Object& component, const char* methodName, float delay, float repeatRate)
{
    // Checked before the name is copied, because without a manager nothing would take ownership of
    // the copy and free it.
    DelayedCallManager* manager = GetDelayedCallManager();
    if (manager == nullptr)
        return;
    manager->CallDelayed(&ForwardDelayedInvoke, component.GetInstanceID(), CopyInvokeName(methodName), &FreeInvokeName, kDelayedInvokeMode,
                         delay, repeatRate);
}

void CancelInvoke(Object& component, const char* methodName)
{
    // The const_cast only fits the manager's untyped parameter; InvokeNameMatches just reads the
    // name.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCallDelayed(component.GetInstanceID(), &ForwardDelayedInvoke, &InvokeNameMatches, const_cast<char*>(methodName));
}

void CancelAllInvokes(Object& component)
{
    // With no matcher the name plays no part. The callback address still limits this to
    // invocations, leaving the component's other delayed calls queued.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCallDelayed(component.GetInstanceID(), &ForwardDelayedInvoke, nullptr, nullptr);
}

bool IsInvoking(const Object& component, const char* methodName)
{
    const DelayedCallManager* manager = GetDelayedCallManager();
    return manager != nullptr &&
           manager->HasDelayedCall(component.GetInstanceID(), &ForwardDelayedInvoke, &InvokeNameMatches, const_cast<char*>(methodName));
}

bool IsInvokingAny(const Object& component)
{
    const DelayedCallManager* manager = GetDelayedCallManager();
    return manager != nullptr && manager->HasDelayedCall(component.GetInstanceID(), &ForwardDelayedInvoke, nullptr, nullptr);
}

void SetScriptMethodByNameCaller(ScriptMethodByNameCaller caller)
{
    s_ScriptMethodByNameCaller = caller;
}
