#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

// The device of runs without graphics (renderer 4) and of tests: every
// operation that a device must provide answers nothing, zero, null or false;
// the others keep the base behaviour.
class NullGfxDevice : public GfxThreadableDevice
{
public:
    explicit NullGfxDevice(MemLabelId label = kMemGfxDevice);

#define VELTO_GFX_NULL_DECLARE_NONE_(name, returnType, parameters) returnType name(VELTO_GFX_TYPES parameters) override;
#define VELTO_GFX_NULL_DECLARE_NONE_RefusedByThreadable(name, returnType, parameters)
#define VELTO_GFX_NULL_DECLARE_NONE(name, returnType, parameters, detail) VELTO_GFX_NULL_DECLARE_NONE_##detail(name, returnType, parameters)
#define VELTO_GFX_NULL_DECLARE_BASE(name, returnType, parameters, detail)
#define VELTO_GFX_NULL_DECLARE_NOTHING(name, returnType, parameters, detail)
#define VELTO_GFX_NULL_DECLARE_RETURNS(name, returnType, parameters, detail)
#define VELTO_GFX_NULL_DECLARE_WAITS(name, returnType, parameters, detail)
#define VELTO_GFX_NULL_DECLARE(slot, name, returnType, parameters, behaviour, detail, threaded)                                            \
    VELTO_GFX_NULL_DECLARE_##behaviour(name, returnType, parameters, detail)
    VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_NULL_DECLARE)
};

// A null device made under the "GfxDevice" label (free it with DeleteGfxDevice),
// or null when it cannot be made.
NullGfxDevice* CreateNullGfxDevice();
