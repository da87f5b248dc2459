/*
 * Holds the device's capability record and answers questions about format usage, multisampling,
 * texture sizes and minimum GL versions. InitFormatCaps builds the format words from a back end's
 * tables; UpdateRenderPathSupport must follow it, because it reads those words, the shader bits
 * and the render target count before it runs the callbacks. Format queries test one bit of a word
 * and, in compatible mode, walk the fallback chain. CheckGPURequirements judges the record it is
 * given, not the shared one.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StringFormat.h"

static RuntimeStatic<GraphicsCaps> s_GraphicsCaps(kMemGfxDevice, 16, "Rendering", "GraphicsCaps");

// Starts null, so it must be pointed at a section before anything reads through it.
GLCapsSection* gActiveGLCaps = nullptr;

namespace
{
// Bits 1, 4 and 8 are set, so a format with only this default reports neither sampling (bit 0) nor
// rendering (bit 3).
constexpr uint32_t kFormatCapsDefault = 0x112;

bool IsGraphicsFormatInTable(GraphicsFormat format)
{
    const int32_t index = static_cast<int32_t>(format);
    return index >= 0 && index < kGraphicsFormatCount;
}

bool FormatHasUsage(const uint32_t* formatCaps, GraphicsFormat format, uint32_t usage)
{
    // The format is checked before it indexes the array, and the usage before the shift, since
    // shifting a 32-bit value by 32 or more is undefined.
    return IsGraphicsFormatInTable(format) && usage < 32 && (formatCaps[static_cast<int32_t>(format)] & (1u << usage)) != 0;
}

GraphicsFormat FallbackFromFormatTable(GraphicsFormat format)
{
    return GetGraphicsFormatFallback(format);
}
} // namespace

GraphicsCaps::GraphicsCaps()
{
    for (uint32_t& caps : formatCaps)
        caps = kFormatCapsDefault;
    // The formats that render texture formats 7 and 9 map to.
    formatCaps[142] = 0xFFFFFFFFu;
    formatCaps[143] = 0xFFFFFFFFu;
}

bool GraphicsCaps::IsFormatSupported(GraphicsFormat format, uint32_t usage, int mode) const
{
    if (FormatHasUsage(formatCaps, format, usage))
        return true;
    if (mode != kFormatSupportCompatible)
        return false;
    return FindCompatibleFormat(format, usage) != kFormatNone;
}

GraphicsFormat GraphicsCaps::FindCompatibleFormat(GraphicsFormat format, uint32_t usage) const
{
    return FindCompatibleFormatOnChain(formatCaps, format, usage, &FallbackFromFormatTable);
}

GraphicsFormat FindCompatibleFormatOnChain(const uint32_t* formatCaps, GraphicsFormat format, uint32_t usage,
                                           GraphicsFormat (*fallbackOf)(GraphicsFormat))
{
    if (format == kFormatNone || !IsGraphicsFormatInTable(format))
        return kFormatNone;
    if (FormatHasUsage(formatCaps, format, usage))
        return format;
    // If A falls back to B and B to C, and only C has the bit, the first step rejects B and the
    // second returns C.
    GraphicsFormat current = format;
    // Every format is visited at most once on a chain without a cycle.
    for (int step = 0; step < kGraphicsFormatCount; ++step)
    {
        const GraphicsFormat fallback = fallbackOf(current);
        if (fallback == format || fallback == current || !IsGraphicsFormatInTable(fallback))
            return kFormatNone;
        if (FormatHasUsage(formatCaps, fallback, usage))
            return fallback;
        current = fallback;
    }
    // Reached when the chain loops without meeting the start, as in A to B to C to B, where only
    // the step limit ends the walk.
    return kFormatNone;
}

void GraphicsCaps::InitFormatCaps(uint32_t baseBits, const uint8_t (&textureFormatBits)[66],
                                  const bool (&renderTextureFormats)[kRenderTextureFormatCount])
{
    // This assigns rather than ORs, so earlier contents are lost, including the all-ones words the
    // constructor gave formats 142 and 143.
    for (uint32_t& caps : formatCaps)
        caps = baseBits | kFormatCapsDefault;
    // OR-ing lets texture formats that share a graphics format add up their bits, and a pair with
    // kFormatNone on one side changes only the other word.
    const auto orInto = [this](GraphicsFormat format, uint32_t bits) {
        if (format != kFormatNone && IsGraphicsFormatInTable(format))
            formatCaps[static_cast<int32_t>(format)] |= bits;
    };
    for (int textureFormat = 0; textureFormat < 66; ++textureFormat)
    {
        const GraphicsFormatPair pair = TextureFormatToGraphicsFormat(static_cast<TextureFormat>(textureFormat));
        orInto(pair.linear, textureFormatBits[textureFormat]);
        orInto(pair.sRGB, textureFormatBits[textureFormat]);
    }
    for (int renderTextureFormat = 0; renderTextureFormat < kRenderTextureFormatCount; ++renderTextureFormat)
    {
        // A cleared flag only adds nothing: a render bit that came from baseBits or the texture
        // format bytes stays set.
        if (!renderTextureFormats[renderTextureFormat])
            continue;
        const GraphicsFormatPair pair = RenderTextureFormatToGraphicsFormat(static_cast<RenderTextureFormat>(renderTextureFormat));
        orInto(pair.linear, 1u << kUsageRender);
        orInto(pair.sRGB, 1u << kUsageRender);
    }
}

// Only the texts are dropped; the numeric ids and the capability values stay as they were.
void GraphicsCaps::ResetStrings()
{
    rendererString.clear();
    vendorString.clear();
    versionString.clear();
    fixedVersionString.clear();
    driverVersionString.clear();
}

void GraphicsCaps::UpdateRenderPathSupport(int renderer, int physicalMemoryMB)
{
    // The depth render texture format's graphics format.
    constexpr GraphicsFormat kDepthFormat = static_cast<GraphicsFormat>(144);
    if ((shaderCaps & (1u << 7)) != 0 && FormatHasUsage(formatCaps, kDepthFormat, kUsageRender))
    {
        // A memory size of 0 passes, as does 450 and up; 449 fails.
        hasPrePassRenderLoop = physicalMemoryMB == 0 || physicalMemoryMB >= 450;
        // Deferred needs everything pre-pass needs and at least four render targets, so with
        // maxMRTs at 3 only pre-pass can be on.
        hasDeferredRenderLoop = hasPrePassRenderLoop && maxMRTs > 3;
    }
    else
    {
        hasPrePassRenderLoop = false;
        hasDeferredRenderLoop = false;
    }
    // Metal can only take deferred away here, never turn it on.
    if (renderer == kGfxRendererMetal)
        hasDeferredRenderLoop = hasDeferredRenderLoop && metal.hasGPUFamily2;
    deviceRenderer = renderer;
    // The callbacks run last, so a listener that reads the caps finds both render loop flags and
    // deviceRenderer already set.
    GetGlobalCallbacks().graphicsCapsReady.Invoke();
}

GraphicsCaps& GetGraphicsCaps()
{
    return *s_GraphicsCaps;
}

// Entry 0 must stay the single-sample one, because both lookups below fall back to index 0.
static const MultisampleUsageEntry kMultisampleUsageTable[kMultisampleUsageCount] = {
    {kUsageRender, 1}, {kUsageMSAA2x, 2}, {kUsageMSAA4x, 4}, {kUsageMSAA8x, 8}};

const MultisampleUsageEntry& GetMultisampleUsageEntry(int index)
{
    return kMultisampleUsageTable[index >= 0 && index < kMultisampleUsageCount ? index : 0];
}

int GetMultisampleSampleCountIndex(int sampleCount)
{
    // A count of 4 gives index 2; a count of 3 matches no entry and ends at 0.
    for (int index = 0; index < kMultisampleUsageCount; ++index)
        if (kMultisampleUsageTable[index].sampleCount == sampleCount)
            return index;
    return 0;
}

bool HasNPOTSupport(bool full)
{
    const int support = GetGraphicsCaps().npotSupport;
    // A support value of 1 passes only when full is false.
    return full ? support == 2 : support > 0;
}

core::string CheckGPURequirements(const GraphicsCaps& caps, int renderer, int activeColorSpace)
{
    const char* gpu = caps.rendererString.c_str();
    // This test comes before the version checks, so its message wins when both would fail. The
    // null renderer is exempt.
    if (!caps.hasSRGBReadWrite && renderer != kGfxRendererNull && activeColorSpace == 1)
        return Format("Your GPU (%s) or driver doesn't support linear rendering", gpu);

    const int major = caps.gles.glMajorVersion;
    const int minor = caps.gles.glMinorVersion;
    // One number makes versions comparable: 3.1 becomes 31. This keeps the order only while the
    // minor version is below 10.
    const int version = major * 10 + minor;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x)
    {
        switch (caps.gles.contextLevel)
        {
        case 1:
            if (version > 19)
                return core::string();
            return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu, major, minor);
        case 2:
            // Version 0 gets its own message, since there is no version number worth printing.
            if (version == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
            if (version > 29)
                return core::string();
            return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu, major, minor);
        case 3:
        case 4:
            if (version > 30)
                return core::string();
            return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu, major, minor);
        // Level 0 and levels from 5 up pass without a version check.
        default:
            return core::string();
        }
    }
    // 3.1 gives 31 and is refused; 3.2 is the first version to pass.
    if (renderer == kGfxRendererOpenGLCore && version <= 31)
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu, major, minor);
    return core::string();
}
