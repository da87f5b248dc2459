#pragma once

#include <cstdint>

class GfxDevice;
struct RenderNode;

// Hands the node's property sheet for one subset to the device: its one
// sheet, or, with a per-subset list, the entry at subsetIndex less the node's
// first subset. Nothing is set when the node has no sheet for the subset
// (none at all, or an index outside its list).
void ApplyCustomPropertiesForSubset(GfxDevice& device, const RenderNode& node, int32_t subsetIndex);
