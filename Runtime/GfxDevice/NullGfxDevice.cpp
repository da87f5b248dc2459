/*
 * Generates the null device's methods by expanding the shared operation list, and creates the
 * device itself. Each operation's behaviour and detail are pasted into a macro name that yields
 * either a method returning zero or nothing at all. The header expands the same list with matching
 * macros, so a change to one set must be made in the other.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <new>

#include "Runtime/Allocator/Memory.h"

NullGfxDevice::NullGfxDevice(MemLabelId label) : GfxThreadableDevice(label)
{
    m_Renderer = kGfxRendererNull;
}

// Returning a void expression is legal C++, so this one body also serves operations that return
// nothing.
#define VELTO_GFX_NULL_DEFINE_NONE_(name, returnType, parameters)                                                                          \
    returnType NullGfxDevice::name(VELTO_GFX_TYPES parameters)                                                                            \
    {                                                                                                                                      \
        return GfxZeroValue<returnType>();                                                                                                 \
    }
#define VELTO_GFX_NULL_DEFINE_NONE_RefusedByThreadable(name, returnType, parameters)
// An empty detail pastes to the name ending in an underscore, which defines a body;
// RefusedByThreadable pastes to the empty macro above.
#define VELTO_GFX_NULL_DEFINE_NONE(name, returnType, parameters, detail) VELTO_GFX_NULL_DEFINE_NONE_##detail(name, returnType, parameters)
// These behaviours define nothing here, which leaves the inherited method in place.
#define VELTO_GFX_NULL_DEFINE_BASE(name, returnType, parameters, detail)
#define VELTO_GFX_NULL_DEFINE_NOTHING(name, returnType, parameters, detail)
#define VELTO_GFX_NULL_DEFINE_RETURNS(name, returnType, parameters, detail)
#define VELTO_GFX_NULL_DEFINE_WAITS(name, returnType, parameters, detail)
#define VELTO_GFX_NULL_DEFINE(slot, name, returnType, parameters, behaviour, detail, threaded)                                             \
    VELTO_GFX_NULL_DEFINE_##behaviour(name, returnType, parameters, detail)
VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_NULL_DEFINE)

NullGfxDevice* CreateNullGfxDevice()
{
    // Asks for null when memory runs out, so that the check below can pass the failure to the
    // caller.
    void* memory = AllocateMemory(sizeof(NullGfxDevice), alignof(NullGfxDevice), kMemGfxDevice, kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    NullGfxDevice* device = new (memory) NullGfxDevice(kMemGfxDevice);
    if (!device->IsConstructed())
    {
        // A device that did not construct fully is still destroyed and freed here, so the caller
        // gets either a usable device or null.
        DeleteGfxDevice(device);
        return nullptr;
    }
    return device;
}
