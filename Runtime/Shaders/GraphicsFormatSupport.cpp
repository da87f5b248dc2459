/*
 * Answers format support questions by turning a managed format number into a graphics format and
 * asking the graphics caps. The two narrow queries each test one usage, while the general one also
 * requires that the format maps back to a render texture or texture format when the usage calls
 * for it. All three are handed to the scripting API together through one seam.
 */
#include "Runtime/Shaders/GraphicsFormatSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Misc/ScriptingApiServices.h"

namespace
{
// The usages that render into the format: render, the two below the
// multisample ones and the multisample counts.
constexpr uint32_t kRenderUsageMask = 0x1F98;
constexpr uint32_t kLastCheckedUsage = 12;

bool GraphicsFormatSupportBit(GraphicsFormat format, uint32_t usage, int mode)
{
    return GetGraphicsCaps().IsFormatSupported(format, usage, mode);
}
} // namespace

bool HasRenderTextureFormatSupport(int32_t renderTextureFormat)
{
    const GraphicsFormat format = RenderTextureFormatToGraphicsFormat(static_cast<RenderTextureFormat>(renderTextureFormat)).linear;
    return GraphicsFormatSupportBit(format, kUsageRender, kFormatSupportExact);
}

bool HasTextureFormatSampleSupport(int32_t textureFormat)
{
    const GraphicsFormat format = TextureFormatToGraphicsFormat(static_cast<TextureFormat>(textureFormat)).linear;
    // Float and compressed formats must be supported themselves; a compatible substitute counts
    // only for the rest.
    const bool exact = HasGraphicsFormatFlags(format, kFormatFlagFloat) || IsCompressedGraphicsFormat(format);
    return GraphicsFormatSupportBit(format, kUsageSample, exact ? kFormatSupportExact : kFormatSupportCompatible);
}

bool HasGraphicsFormatUsageSupport(int32_t graphicsFormat, int32_t usage)
{
    const GraphicsFormat format = static_cast<GraphicsFormat>(graphicsFormat);
    if (format == kFormatNone)
        return false;
    const uint32_t bit = static_cast<uint32_t>(usage);
    const bool plain = GraphicsFormatSupportBit(format, bit, kFormatSupportExact);
    // Also keeps the shift below in range: a negative usage turns into a huge unsigned number and
    // leaves here.
    if (bit > kLastCheckedUsage)
        return plain;
    // For usage 8, 0x1F98 >> 8 is 0x1F, whose low bit is set, so the render conditions apply.
    if (((kRenderUsageMask >> bit) & 1u) != 0)
        return plain && GraphicsFormatSupportBit(format, kUsageRender, kFormatSupportExact) &&
               GetRenderTextureFormatOfGraphicsFormat(format) != kRTFormatNone;
    if (bit == kUsageSample || bit == kUsageLinear)
        return plain && GraphicsFormatSupportBit(format, kUsageSample, kFormatSupportExact) &&
               GetTextureFormatOfGraphicsFormat(format) != kTexFormatNone;
    // Reached by usages 2, 5 and 6, which carry no extra condition.
    return plain;
}

void InstallGraphicsFormatSupportQueries()
{
    ScriptingGraphicsCapsQueries queries;
    queries.hasRenderTexture = &HasRenderTextureFormatSupport;
    queries.supportsTextureFormat = &HasTextureFormatSampleSupport;
    queries.isFormatSupported = &HasGraphicsFormatUsageSupport;
    Seam<ScriptingGraphicsCapsQueries>::Install(&queries);
}

void RemoveGraphicsFormatSupportQueries()
{
    Seam<ScriptingGraphicsCapsQueries>::Install(nullptr);
}
