/*
 * Turns the device's feature-set answers, its name and the OS version into the flags, limits and
 * format table of a GraphicsCaps record. InitMetalCaps asks for four feature sets once, derives
 * most conditional fields from them, and hands two of the answers to InitMetalFormatCaps for the
 * format table. Several fields are computed from fields set a few lines earlier, so the order of
 * the assignments matters.
 */
#include "Runtime/GfxDevice/Metal/MetalCaps.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Lowers the case of the name but not of the word, so the word must be passed in lower case. The
// cast to unsigned char is needed because tolower is undefined for most negative values.
bool NameContains(const std::string& name, const char* word)
{
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

void InitMetalFormatCaps(GraphicsCaps& caps, mtl::Device& device, bool fam2v1, bool fam3v2)
{
    // Each supported sample count adds its own bit; a device with 2 and 4 samples but not 8 ends
    // with 0x600.
    uint32_t sampleBits = 0;
    if (device.supportsTextureSampleCount(2))
        sampleBits |= 0x200;
    if (device.supportsTextureSampleCount(4))
        sampleBits |= 0x400;
    if (device.supportsTextureSampleCount(8))
        sampleBits |= 0x800;
    uint8_t textures[66] = {};
    // Both ends are included, and indexes that no range covers keep the 0 from the initializer.
    const auto textureRange = [&textures](int first, int last, bool value)
    {
        for (int format = first; format <= last; ++format)
            textures[format] = value ? 1 : 0;
    };
    textureRange(1, 9, true);
    textureRange(13, 22, true);
    textureRange(30, 34, true);
    textureRange(41, 47, true);
    textureRange(62, 63, true);
    textureRange(48, 59, fam2v1);
    bool renders[kRenderTextureFormatCount] = {};
    const auto renderRange = [&renders](int first, int last, bool value)
    {
        for (int format = first; format <= last; ++format)
            renders[format] = value;
    };
    renderRange(0, 6, true);
    renderRange(8, 8, true);
    renderRange(10, 19, true);
    renderRange(22, 25, true);
    renderRange(28, 28, true);
    renderRange(26, 27, fam3v2);
    // With sampleBits 0x600 the first argument is 0x710. The edits that follow adjust single
    // entries and must stay after this call.
    caps.InitFormatCaps(0x110 | sampleBits, textures, renders);
    uint32_t* usage = caps.formatCaps;
    for (int format : {32, 41, 42, 44})
        usage[format] &= ~0x10u;
    // The mask takes out the three sample bits collected above together with 0x10 and 0x1000; a
    // 0x100 bit stays.
    usage[52] &= ~0x1E10u;
    for (int format : {92, 93, 94})
        usage[format] |= 0x9u;
    // These entries are assigned, not merged, so whatever they held before is lost; sampleBits
    // 0x600 gives 0x719.
    for (int format : {0, 142, 143, 144, 145})
        usage[format] = sampleBits | 0x119u;
    // Runs last because the edits above can set bit 0x8, which this test reads; done earlier, it
    // would miss those formats.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        if ((usage[format] & 0x8u) != 0 && (GetGraphicsFormatFlags(static_cast<GraphicsFormat>(format)) & 0x10u) != 0)
            usage[format] |= 0x80u;
}
} // namespace

void InitMetalCaps(GraphicsCaps& caps, mtl::Device& device, const MetalCapsInputs& inputs)
{
    const std::string& name = device.deviceName();
    PrintConsole("Initializing Metal device caps: %s\n", name.c_str());
    const bool fam1v3 = device.supportsFeatureSet(mtl::FeatureSet::iOS_GPUFamily1_v3);
    const bool fam2v1 = device.supportsFeatureSet(mtl::FeatureSet::iOS_GPUFamily2_v1);
    const bool fam3v1 = device.supportsFeatureSet(mtl::FeatureSet::iOS_GPUFamily3_v1);
    const bool fam3v2 = device.supportsFeatureSet(mtl::FeatureSet::iOS_GPUFamily3_v2);
    const uint32_t os = inputs.osVersion;
    MetalCapsSection& metal = caps.metal;

    caps.rendererString = name.c_str();
    caps.vendorString = "Apple";
    caps.driverVersionString = caps.fixedVersionString = caps.versionString = "Metal";
    metal.isAMDGPU = NameContains(name, "amd");
    metal.isAppleGPU = NameContains(name, "apple");
    metal.isIntelGPU = NameContains(name, "intel");
    metal.isNVidiaGPU = NameContains(name, "nvidia");
    caps.vendorID = caps.rendererID = 0;
    // The optional bits are absent from the base value: with both feature sets the result is
    // 0x0013CEFB.
    caps.shaderCaps = 0x0010CEEBu | (fam2v1 ? 0x10u : 0u) | (fam3v2 ? 0x30000u : 0u);
    caps.activeTier = 1;
    caps.videoMemoryMB = inputs.videoMemoryMB;
    caps.usesReverseZ = true;
    caps.reservedCount = 1;
    caps.maxAnisoLevel = 16;
    caps.maxTexUnits = 31;
    caps.maxConstantBufferSize = 65536;
    // Reads isIntelGPU, so the name tests must come first. The limit 101303 is version 10.13.3,
    // which is still refused.
    caps.has32BitIndexBuffer = !(metal.isIntelGPU && os <= 101303);
    // The smaller size needs family 1 v3 without family 3 v1; a device that reports neither gets
    // 16384.
    const int32_t maxSize = fam1v3 && !fam3v1 ? 8192 : 16384;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = maxSize;
    caps.maxTextureArraySlices = 2048;
    caps.maxMRTs = fam2v1 ? 8 : 4;
    caps.maxRandomWriteTargets = 8;
    caps.hasAnisoFilter = caps.hasMipMaxLevel = caps.hasMultiSample = caps.hasIndependentBlend = true;
    caps.hasWideColor = fam3v2;
    // Gamut 3 alone is not enough: without hasWideColor, set just above, formats 4 and 8 are used.
    const bool wide = inputs.colorGamut == 3 && caps.hasWideColor;
    caps.defaultFormats[0] = wide ? 83 : 4;
    caps.defaultFormats[1] = wide ? 84 : 8;
    caps.defaultFormats[2] = 48;
    caps.hasMirrorOnceWrap = false;
    caps.has3DTextures = caps.hasSRGBReadWrite = caps.hasNativeDepthTexture = caps.hasStencilInDepthTexture = true;
    caps.hasTiledGPU = true;
    caps.npotSupport = caps.npotRTSupport = 2;
    caps.gpuSkinningCaps = 113;
    const int32_t limits[13] = {15, 10, 8, 8, 8, 10, 10, 8, 8, 10, 10, 15, 15};
    for (int i = 0; i < 13; ++i)
        caps.reportedLimits[i] = limits[i];
    caps.bufferCaps = 7;
    metal.hasStoreAndMultisampleResolve = metal.hasDeferredStoreActions = fam3v2;
    metal.hasMSAADepthResolve = metal.hasIndirectDraw = fam3v1;
    metal.needsMSAAFlagReset = !fam3v2 && !fam3v1;
    // Versions count as major x 10000, so "above 99999" means 10.0.0 or later, and the next test
    // means 9.0.0 or later.
    caps.hasMemorylessRenderTargets = os > 99999;
    metal.hasComputePipelineDescriptor = os > 89999;
    // Combines two results from the lines above, so both must already be set.
    caps.hasMemorylessMultiSample = caps.hasMemorylessRenderTargets && metal.hasStoreAndMultisampleResolve;
    metal.isOS10OrLater = os > 99999;
    metal.osAndFamilyFlag = metal.isOS10OrLater && fam1v3;
    metal.programFlag = fam3v2;
    metal.hasGPUFamily2 = fam2v1;
    caps.reportedFeatureFlag = caps.hasPartialViewportClear = caps.reservedFlag3 = caps.noShadowCascades = false;
    caps.hasNativeShadowCubemap = caps.hasRenderTo3DTexture = caps.hasTiledGPUBinning = true;
    caps.reservedMetalFlag = caps.hasMipStreaming = caps.hasDynamicResolution = true;
    caps.reservedMetalFlag2 = caps.hasNativeRenderPass = true;
    caps.singlePassStereoSupport = 1;
    caps.copyTextureSupport = 31;
    metal.swapFrontBackStencil = os < 80100;
    metal.hasSetBufferOffset = device.profile().hasSetBufferOffset;
    metal.hasTextureViews = device.profile().textureViews;
    metal.hasFunctionLabels = true;
    InitMetalFormatCaps(caps, device, fam2v1, fam3v2);
    metal.splitCommandBufferCommits = false;
    if (const char* splitting = std::getenv("VELTO_METAL_SPLITTING_CB_COMMITS"))
    {
        // atoi gives 0 for text without a leading number, so a value such as "yes" turns splitting
        // off; the message is printed either way.
        metal.splitCommandBufferCommits = std::atoi(splitting) != 0;
        PrintConsole("Metal command buffer splitting enabled: %d", metal.splitCommandBufferCommits ? 1 : 0);
    }
}
