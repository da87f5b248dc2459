#pragma once

#include <cstdint>

#include "Host/Metal/Metal.h"

struct GraphicsCaps;

// What the Metal capabilities are read from besides the device: the OS
// version value (major x 10000 + minor x 100 + patch), the video memory
// estimate and the active colour gamut.
struct MetalCapsInputs
{
    uint32_t osVersion = 0;
    float videoMemoryMB = 0;
    int colorGamut = 0;
};

// Fills the capability record from the device's probes. Prints
// "Initializing Metal device caps: <name>\n" first; reads
// "VELTO_METAL_SPLITTING_CB_COMMITS" (when set, its number decides command
// buffer splitting and "Metal command buffer splitting enabled: %d" is
// printed) and fills the format table.
void InitMetalCaps(GraphicsCaps& caps, mtl::Device& device, const MetalCapsInputs& inputs);
