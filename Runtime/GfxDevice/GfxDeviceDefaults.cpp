/*
 * Turns the device operation table into member function definitions of GfxDevice. For each row,
 * VELTO_GFX_DEFINE_DEFAULT pastes the behaviour word onto VELTO_GFX_DEFAULT_ and so picks the
 * macro that writes the body. A new behaviour word in the table needs a macro of the matching name
 * here, or the expansion does not compile.
 */
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"

// The base behaviour of every operation that does nothing, answers a constant,
// or waits for the module that will give it work: generated from the table.

#define VELTO_GFX_DEFAULT_NONE(name, returnType, parameters, detail)
// Like NONE this expands to nothing, so such a row gets no definition here.
#define VELTO_GFX_DEFAULT_BASE(name, returnType, parameters, detail)
// The body holds just a compile-time check: a row with a non-void return type stops the build
// instead of yielding a function that returns no value.
#define VELTO_GFX_DEFAULT_NOTHING(name, returnType, parameters, detail)                                                                    \
    returnType GfxDevice::name(VELTO_GFX_TYPES parameters)                                                                                \
    {                                                                                                                                      \
        static_assert(std::is_void_v<returnType>, #name " does nothing, so it answers nothing");                                        \
    }
// The detail column is pasted in as an expression, so it is evaluated at each call and inside a
// member function.
#define VELTO_GFX_DEFAULT_RETURNS(name, returnType, parameters, detail)                                                                    \
    returnType GfxDevice::name(VELTO_GFX_TYPES parameters)                                                                                \
    {                                                                                                                                      \
        return detail;                                                                                                                     \
    }
#define VELTO_GFX_DEFAULT_WAITS(name, returnType, parameters, detail)                                                                      \
    returnType GfxDevice::name(VELTO_GFX_TYPES parameters)                                                                                \
    {                                                                                                                                      \
        return GfxZeroValue<returnType>();                                                                                                 \
    }
// The slot and threaded columns are accepted to match the table's row shape but play no part here.
#define VELTO_GFX_DEFINE_DEFAULT(slot, name, returnType, parameters, behaviour, detail, threaded)                                          \
    VELTO_GFX_DEFAULT_##behaviour(name, returnType, parameters, detail)

VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_DEFINE_DEFAULT)
