#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/Utilities/RuntimeStatic.h"

static RuntimeStatic<GraphicsCaps> s_GraphicsCaps(kMemGfxDevice, 16, "Rendering", "GraphicsCaps");

GraphicsCaps::GraphicsCaps()
{
    for (uint32_t& caps : formatCaps)
        caps = 0x112;
    // The formats that render texture formats 7 and 9 map to.
    formatCaps[142] = 0xFFFFFFFFu;
    formatCaps[143] = 0xFFFFFFFFu;
}

bool GraphicsCaps::IsFormatSupported(GraphicsFormat format, uint32_t usage) const
{
    const int32_t index = static_cast<int32_t>(format);
    if (index < 0 || index >= kGraphicsFormatCount || usage >= 32)
        return false;
    return (formatCaps[index] & (1u << usage)) != 0;
}

GraphicsCaps& GetGraphicsCaps()
{
    return *s_GraphicsCaps;
}
