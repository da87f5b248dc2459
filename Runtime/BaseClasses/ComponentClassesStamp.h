#pragma once

#include <atomic>
#include <cstdint>

// The stamp every game object's query memo is checked against. It moves when
// what a scripting class matches may change on any game object: a script
// component's class, the scripting manager in its slot, or the manager's
// tables between classes and engine types. Read on the main thread's query
// path; moved from any thread (a loading thread gives a component its
// script).
namespace gameobject_detail
{
extern std::atomic<uint64_t> g_ComponentClassesStamp;
}
inline uint64_t GetComponentClassesStamp()
{
    return gameobject_detail::g_ComponentClassesStamp.load(std::memory_order_acquire);
}
void ChangeComponentClassesStamp();
