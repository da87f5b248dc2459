#pragma once

#include <atomic>
#include <cstdint>

#include "Host/ManagedRuntime/New.h"

namespace managed
{

// A class's static fields live in a statics object: a managed class H of its
// own (derived from managed::Object, described like any other class) whose
// fields are the statics and whose optional `void Initialize()` is the static
// constructor. GetStatics<H>() makes it on first use (once, under the
// statics lock: other threads wait, a static constructor that comes back to
// its own class sees the object as it stands), lists it as a root of the
// collector and the live-object walk, and returns it. The runtime releases
// the statics objects at shut-down, the newest first.
//
// When the static constructor raises, the statics object is dropped and the
// exception goes on; the next use tries again.
class StaticsSlot
{
public:
    constexpr StaticsSlot() {}

    Object* Get(Ref<Object> (*create)(), void (*initialize)(Object*))
    {
        if (m_State.load(std::memory_order_acquire) == kReady)
            return m_Object.load(std::memory_order_relaxed);
        return Create(create, initialize);
    }

private:
    friend struct StaticsRoots;
    friend void ReleaseStatics();
    enum : uint32_t
    {
        kEmpty = 0,
        kInitializing = 1,
        kReady = 2,
    };
    Object* Create(Ref<Object> (*create)(), void (*initialize)(Object*));

    std::atomic<Object*> m_Object{nullptr};
    std::atomic<uint32_t> m_State{kEmpty};
};

namespace statics_detail
{
template <class H> Ref<Object> Create()
{
    return New<H>();
}
template <class H> void Initialize(Object* object)
{
    if constexpr (requires(H & h) { h.Initialize(); })
        static_cast<H*>(object)->Initialize();
}
} // namespace statics_detail

template <class H> H* GetStatics()
{
    static StaticsSlot s_Slot;
    return static_cast<H*>(s_Slot.Get(&statics_detail::Create<H>, &statics_detail::Initialize<H>));
}

} // namespace managed
