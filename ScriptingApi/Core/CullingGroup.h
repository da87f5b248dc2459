#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"

// A culling group as scripts hold it: the native group in m_Ptr, released by
// Dispose (the finalizer reports a group never disposed and releases it), and
// the script's callback for the visibility changes the engine sends.
namespace VeltoEngine
{
// One visibility change: the bounding sphere's index, its previous and its
// current state.
struct CullingStateChange
{
    MANAGED_STRUCT(CullingStateChange)

    int32_t get_index() const { return m_Index; }
    uint8_t get_previousState() const { return m_PrevState; }
    uint8_t get_currentState() const { return m_ThisState; }

    int32_t m_Index = 0;
    uint8_t m_PrevState = 0;
    uint8_t m_ThisState = 0;
};
static_assert(sizeof(CullingStateChange) == 8, "index, two state bytes, two bytes of alignment");

class CullingGroup;
namespace delegate_tags
{
struct CullingStateChangedTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

class CullingGroup final : public managed::Object
{
    MANAGED_CLASS(CullingGroup, managed::Object)

public:
    using StateChanged = managed::DelegateOf<delegate_tags::CullingStateChangedTag, void(CullingStateChange)>;

    void Dispose();
    void Finalize() override;
    // Called by the engine with `count` 8-byte records. A null group raises
    // System.NullReferenceException; each record goes to the callback as it
    // is when its turn comes, and the delivery stops once it is null.
    static void SendEvents(CullingGroup* group, intptr_t events, int32_t count);

    managed::Ref<StateChanged> get_onStateChanged() { return m_OnStateChanged; }
    void set_onStateChanged(StateChanged* value) { m_OnStateChanged = managed::Ref<StateChanged>(value); }

    intptr_t m_Ptr = 0;
    managed::Ref<StateChanged> m_OnStateChanged;
};

template <class R, class... A, class Builder> void delegate_tags::CullingStateChangedTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "StateChanged", "VeltoEngine.CoreModule.dll").template NestedIn<CullingGroup>();
}
} // namespace VeltoEngine
