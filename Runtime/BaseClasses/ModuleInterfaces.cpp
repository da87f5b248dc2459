/*
 * Defines, for each module interface in the slot list, one atomic pointer with a getter and a
 * setter, through which a module's implementation is published and looked up.
 */
#include "Runtime/BaseClasses/ModuleInterfaces.h"

#include <atomic>

// The pointer's name is pasted from the getter's, so getter names must differ from one another.
// constinit requires initialisation at compile time, so a getter called from another file's static
// initialiser reads null or a pointer already set. The release store pairs with the acquire load:
// a thread that sees the pointer also sees what was written to the object before it was set. The
// setter stores the bare pointer and doesn't delete the previous one.
#define VELTO_MODULE_INTERFACE_DEFINE(Interface, getter, setter)                                                                           \
    namespace                                                                                                                              \
    {                                                                                                                                      \
    constinit std::atomic<Interface*> s_##getter{nullptr};                                                                                 \
    }                                                                                                                                      \
    Interface* getter()                                                                                                                    \
    {                                                                                                                                      \
        return s_##getter.load(std::memory_order_acquire);                                                                                 \
    }                                                                                                                                      \
    void setter(Interface* moduleInterface)                                                                                                \
    {                                                                                                                                      \
        s_##getter.store(moduleInterface, std::memory_order_release);                                                                      \
    }
// Expands the definition once per entry of the list, so a new interface is added there.
VELTO_MODULE_INTERFACE_SLOTS(VELTO_MODULE_INTERFACE_DEFINE)
#undef VELTO_MODULE_INTERFACE_DEFINE
