#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

class GrabPassMap;
class Shader;
class ShaderPassContext;
class ShaderPropertySheet;

namespace Prismal
{
class SubProgram;

// Bits of StateBlockOverride::mask.
enum StateBlockOverrideMask : int32_t
{
    kStateOverrideBlend = 1 << 0,
    kStateOverrideRaster = 1 << 1,
    kStateOverrideDepth = 1 << 2,
    // The stencil block and the reference.
    kStateOverrideStencil = 1 << 3,
};

// Render state a caller (the scripted render path) puts in place of a pass's
// own blocks, block by block as the mask says.
struct StateBlockOverride
{
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    int32_t stencilRef = 0;
    int32_t mask = 0;
};
} // namespace Prismal

// What the device receives on its main-thread road, per stage: the selected
// sub-program (null for an unused stage) and the context's sheet; the
// material's sheet and the built-in values are the call's other arguments.
struct GfxShaderStageEntry
{
    Prismal::SubProgram* subProgram;
    const ShaderPropertySheet* contextProperties;
};

// Installs the device's view of stage entries (their programs and the
// writer of their values) and of property sheets' flat form; the GPU
// program services install it.
void InstallShaderStageDeviceServices();

// The grab passes' two roads, installed by the grab-pass module (it sits on
// render textures, above this one). Without them a grab pass grabs nothing.
struct GrabPassServices
{
    void (*applyPreparedGrabPass)(const FastPropertyName* name, ShaderPassContext& context, GrabPassMap& map) = nullptr;
    void (*grabPassImmediate)(const FastPropertyName* name, ShaderPassContext& context) = nullptr;
};
VELTO_SEAM(GrabPassServices, GetGrabPassServices, "")

// XXH32 (the engine's seed) over the float value of each name, resolved from
// the first sheet, then the second, in list order; 0 for an empty list.
uint32_t ComputeStatePropertyHash(const dynamic_array<int32_t>& names, const ShaderPropertySheet* first, const ShaderPropertySheet* second);

// The built-in time vectors at a time in seconds (negative: the time
// manager's current time): "_Time", "_LastTime", "_SinTime", "_CosTime",
// "_PiTime" and "velto_DeltaTime", whose delta times are held to 0.005..0.2.
// Nothing without a device.
void SetBuiltinTimeValues(float time);
