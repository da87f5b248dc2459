#pragma once

#include <cstdint>

#include "Runtime/Shaders/ShaderPropertyNames.h"

class ModuleRegistration;

// Fills the cameras' billboard services: each camera's render set-up sets the
// billboard keyword in its pass context and the billboard vectors in the
// device's built-in values (without a device, the keyword only); shadow maps
// save them, set them for each shadow view and put them back after the map
// (with a device only).
void RegisterBillboardModule(ModuleRegistration& registration);

struct StaticVertexFormatHandle;
struct VertexChannelsInfo;

// The names billboard shaders read, interned at static initialisation in this
// order; the first three are built-in vectors.
struct BillboardPropertyNames
{
    FastPropertyName tangent;
    FastPropertyName normal;
    FastPropertyName cameraParams;
    FastPropertyName info;
    FastPropertyName size;
    FastPropertyName imageTexCoords;
};
const BillboardPropertyNames& GetBillboardPropertyNames();

// The billboard vertex layout: position, the first texture coordinate and the
// second with four components (channel mask 49), in default formats, and its
// shared format (resolved while graphics run).
VertexChannelsInfo BuildBillboardVertexChannels();
const StaticVertexFormatHandle* GetBillboardVertexFormat();
