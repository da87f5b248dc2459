/*
 * Picks the property sheet that applies to one subset of a node, from either storage form, and
 * hands it to the device, leaving the device untouched when there is none.
 */
#include "Runtime/Camera/RenderNodeQueue/RenderNodeCustomProperties.h"

#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
const ShaderPropertySheet* CustomPropertiesForSubset(const RenderNode& node, int32_t subsetIndex)
{
    if ((node.propertySheetInfo & kRenderNodePropertySheetList) == 0)
        return static_cast<const ShaderPropertySheet*>(node.propertySheets);
    // Subset numbers count across the static batch while the list starts at the node's own first
    // subset: first 5 and subset 6 give entry 1.
    const int32_t entry = subsetIndex - static_cast<int32_t>(node.staticBatchFirstSubMesh);
    if (node.propertySheets == nullptr || entry < 0 || entry >= node.materialCount)
        return nullptr;
    return static_cast<const RenderNodePropertySheet*>(node.propertySheets)[entry].sheet;
}
} // namespace

void ApplyCustomPropertiesForSubset(GfxDevice& device, const RenderNode& node, int32_t subsetIndex)
{
    if (const ShaderPropertySheet* sheet = CustomPropertiesForSubset(node, subsetIndex))
        device.SetShaderProperties(sheet);
}
