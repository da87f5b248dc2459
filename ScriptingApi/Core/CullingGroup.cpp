/*
 * Describes the culling types to the runtime, releases the native group and passes the engine's
 * visibility records to the script callback. Dispose and Finalize share m_Ptr, where zero means
 * there is nothing left to release: Dispose clears it, so a later Finalize does nothing.
 * SendEvents reads raw records from the engine and invokes the handler once for each until the
 * handler is null.
 */
#include "ScriptingApi/Core/CullingGroup.h"

#include <cstring>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;

// Both calls receive the object and not the native pointer, so m_Ptr is cleared only after they
// return.
InternalCallSlot<void(CullingGroup*)> s_CullingGroupDisposeInternal("VeltoEngine.CullingGroup::DisposeInternal()");
InternalCallSlot<void(CullingGroup*)> s_CullingGroupFinalizerFailure("VeltoEngine.CullingGroup::FinalizerFailure()");
} // namespace

void CullingStateChange::Describe(managed::ClassBuilder<CullingStateChange>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "CullingStateChange", "VeltoEngine.CoreModule.dll");
    d.Field("m_Index", &CullingStateChange::m_Index, kFieldAssembly);
    d.Field("m_PrevState", &CullingStateChange::m_PrevState, kFieldAssembly);
    d.Field("m_ThisState", &CullingStateChange::m_ThisState, kFieldAssembly);
    d.Method<&CullingStateChange::get_index>("get_index");
    d.Method<&CullingStateChange::get_previousState>("get_previousState");
    d.Method<&CullingStateChange::get_currentState>("get_currentState");
}
MANAGED_CLASS_DEFINE(CullingStateChange)

void CullingGroup::Describe(managed::ClassBuilder<CullingGroup>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "CullingGroup", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Field("m_Ptr", &CullingGroup::m_Ptr, kFieldAssembly);
    d.Field("m_OnStateChanged", &CullingGroup::m_OnStateChanged, kFieldPrivate);
    d.Method<&CullingGroup::Dispose>("Dispose");
    d.Method<&CullingGroup::SendEvents>("SendEvents", kMethodPrivate | kMethodStatic).Params({"cullingGroup", "eventsPtr", "count"});
    d.Method<&CullingGroup::get_onStateChanged>("get_onStateChanged");
    d.Method<&CullingGroup::set_onStateChanged>("set_onStateChanged").Params({"value"});
}
MANAGED_CLASS_DEFINE(CullingGroup)

void CullingGroup::Dispose()
{
    s_CullingGroupDisposeInternal(this);
    m_Ptr = 0;
}

void CullingGroup::Finalize()
{
    if (m_Ptr == 0)
        return;
    s_CullingGroupFinalizerFailure(this);
    m_Ptr = 0;
}

void CullingGroup::SendEvents(CullingGroup* group, intptr_t events, int32_t count)
{
    // Tested before the loop, so a null group raises even when count is zero.
    if (group == nullptr)
        managed::RaiseNullReferenceException();
    const unsigned char* records = reinterpret_cast<const unsigned char*>(events);
    for (int32_t i = 0; i < count; ++i)
    {
        // A callback may clear or replace the handler: the next record goes
        // to whatever is set then, and none once it is cleared.
        managed::Ref<StateChanged> handler = group->m_OnStateChanged;
        if (!handler)
            return;
        CullingStateChange change;
        // Copying the bytes puts no alignment demand on the address. With 8-byte records, record 3
        // starts at byte 24, with its index at 24 and its two states at 28 and 29.
        std::memcpy(&change, records + static_cast<size_t>(i) * sizeof(CullingStateChange), sizeof(change));
        handler->Invoke(change);
    }
}
} // namespace VeltoEngine
