#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/CoreString.h"

// Usage bits of a graphics format (bit number = usage value).
enum GraphicsFormatUsage : uint32_t
{
    kUsageSample = 0,
    kUsageLinear = 1,
    kUsageRender = 3,
    kUsageLoadStore = 8,
    kUsageMSAA2x = 9,
    kUsageMSAA4x = 10,
    kUsageMSAA8x = 11,
};

// Shader requirement bits of 2D texture arrays and cube-map arrays in the
// caps' shader bits.
constexpr uint32_t kShaderCaps2DArrays = 1u << 10;
constexpr uint32_t kShaderCapsCubeArrays = 1u << 13;

// How IsFormatSupported answers: the format itself, or a compatible fallback
// is good enough too. Any other value reads as exact.
enum GraphicsFormatSupportMode : int
{
    kFormatSupportExact = 0,
    kFormatSupportCompatible = 1,
};

// The OpenGL ES device's own part of the caps (the GL code reaches it through
// gActiveGLCaps). The OpenGL ES device fills it and adds its further fields;
// the requirement check and the instancing read the ones here.
struct GLCapsSection
{
    // 1 ES 2.0, 2 ES 3.0, 3 and 4 ES 3.1, 5 and above desktop.
    int32_t contextLevel = 0;
    bool forceClamped = false;
    int32_t glMajorVersion = 0;
    int32_t glMinorVersion = 0;
    bool isVideoCore = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isNVIDIA = false;
    bool isPowerVR = false;
    bool isAMD = false;
    bool isVivante = false;
    // 128 on Adreno GPUs, -1 for no limit.
    int32_t adrenoInstancingLimit = 0;
    static constexpr int kMaxShaderProgramKinds = 10;
    int32_t shaderProgramKinds[kMaxShaderProgramKinds] = {};
    int32_t shaderProgramKindCount = 0;

    // The rest is the GL layer's own (Runtime/GfxDevice/opengles, InitGLCaps).
    int32_t esVersionFromString = 0;
    int32_t maxVertexAttribs = 0;
    int32_t maxSamples = 1;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    int32_t maxShaderStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t minPooledBufferSize = 64;
    int32_t instancingArraySize = 2;
    int32_t bufferUploadTarget = 1; // buffer target index uploads bind to
    uint32_t drawFramebufferTarget = 0x8D40; // GL_FRAMEBUFFER
    bool isAMDVega = false;
    bool isLegacyES2GPU = false;
    bool isLegacyAdrenoES2 = false;
    bool isES = false;
    bool hasVertexTextureFetch = false;
    bool hasUniformBuffers = false;
    bool hasKHRDebug = false;
    bool hasDebugLabel = false;
    bool hasDepthNonlinear = false;
    bool hasCoverageSample = false;
    bool hasDrawIndirect = false;
    bool hasBaseVertexDraws = false;
    // Buffers stay mapped while draws read them, so geometry chunks can be
    // appended instead of written into orphaned storage.
    bool hasPersistentBuffers = false;
    bool hasRenderToMipLevels = false;
    bool hasTextureBaseLevel = false;
    bool hasTextureMaxLevel = false;
    bool hasSRGBDecode = false;
    bool hasTextureViews = false;
    bool hasTextureStorage = false;
    bool hasTextureStorageOnES2 = false;
    bool hasTextureBuffers = false;
    bool hasTextureSwizzle = false;
    bool hasRGTextures = false;
    bool hasDirectStateAccess = false;
    bool hasSeamlessCubemaps = false;
    bool hasSamplerObjects = false;
    bool hasInternalFormatQuery = false;
    bool hasPackedDepthStencil = false;
    bool hasFramebufferInvalidate = false;
    bool hasFramebufferBlit = false;
    bool hasSeparateReadDrawFramebuffers = false;
    bool hasScaledBlit = false;
    bool hasMultipleRenderTargets = false;
    bool hasDepth24 = false;
    bool hasShaderPrecisionQuery = false;
    bool hasClearDepthf = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasCopyBuffer = false;
    bool usesVertexArrayObjects = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    bool hasShaderTextureLod = false;
    bool hasFenceSync = false;
    bool hasMultiview = false;
    bool noImmutableStorageForS3TC = false;
    bool usesBufferOwnTargetForUploads = false;
    bool hasProgramPointSize = false;
    bool hasPolygonMode = false;
    bool hasDisjointTimerQuery = false;
    bool hasClipDistance = false;
    bool hasDepthClamp = false;
    // glClipControl (lower-left origin, 0..1 depth) is set on every context:
    // the depth buffer holds the device's 0..w clip depth as it stands.
    bool hasClipControl = false;
    bool hasLevel3Features = false;
    bool hasMultisampleTextures = false;
    // Capabilities of the GL Parts that the record has no field for.
    bool hasMultisampledRenderToTexture = false;
    bool hasMultiviewMultisample = false;
    bool hasMultiviewRendering = false;
    int32_t hasSparseTextures = 0;
    bool hasTimerQuery = false;
    bool isAboveES2 = false;
    bool hasSRGBTextures = false;
    bool has3DAndArrayTextures = false;
    bool hasShadowSamplers = false;
    bool hasRenderTargetArrayIndexFromVertexShader = false;
    bool hasDepthStencilTextures = false;
    bool hasES2Level = false;
    bool isDesktopGL = false;
    bool isRecentDeviceGeneration = false;
    int32_t singleChannelTextureFormat = 63;
    bool programBinaryCache = false; // always off: no program binary file is written or read
    // Program-interface queries (glGetProgramResource*): ES 3.1 and desktop 4.3 up.
    bool hasProgramInterfaceQuery = false;
    // GLSL driver workarounds the program builder reads; no driver rule sets
    // them yet. Texts: define VELTO_ADRENO_ES3, define
    // VELTO_GLSL_STRIP_TRANSPOSE, switch VELTO_DYNAMIC_INDEX_ES2 on. Programs:
    // no second link attempt, shaders stay attached after linking (all, or
    // only the hull shader), no binary cache for geometry or tessellation
    // programs, the cube-LOD recompile of fragment shaders, uniform arrays
    // without a "[0]" name accepted.
    bool glslAdrenoES3Define = false;
    bool glslStripTransposes = false;
    bool glslES2DynamicIndexing = false;
    bool noProgramLinkRetry = false;
    bool keepShadersAttached = false;
    bool keepHullShaderAttached = false;
    bool noProgramCacheWithGeometry = false;
    bool noProgramCacheWithTessellation = false;
    bool hasBuggyCubeLodExtension = false;
    bool allowsUnnamedUniformArrays = false;
    // Framebuffer rules of the OpenGL ES device that no driver rule sets yet:
    // load actions invalidate even without a tiled GPU, depth and stencil are
    // invalidated through the one depth-stencil attachment, the back buffer
    // is cleared before it is presented.
    bool forceFramebufferInvalidation = false;
    bool invalidateDepthStencilTogether = false;
    bool clearBeforePresent = false;
    // A glFinish before the first upload of a frame into an existing texture
    // (no driver rule sets it yet).
    bool finishBeforeFirstUpload = false;
};

// The Metal device's own part of the caps.
struct MetalCapsSection
{
    bool hasStoreAndMultisampleResolve = false;
    bool hasDeferredStoreActions = false;
    bool needsMSAAFlagReset = false;
    bool hasMSAADepthResolve = false;
    bool hasIndirectDraw = false;
    bool hasComputePipelineDescriptor = false;
    bool programFlag = false; // read by the Metal GPU programs
    bool swapFrontBackStencil = false;
    bool hasSetBufferOffset = false;
    bool hasTextureViews = false;
    bool hasFunctionLabels = false;
    bool isOS10OrLater = false;
    bool osAndFamilyFlag = false;
    bool isAMDGPU = false;
    bool isAppleGPU = false;
    bool isIntelGPU = false;
    bool isNVidiaGPU = false;
    bool hasGPUFamily2 = false;
    bool splitCommandBufferCommits = false;
};

// What the active device can do: one record, filled by the back end while the
// device is created and read without locks afterwards (only activeTier
// changes later, through the device).
struct GraphicsCaps
{
    GraphicsCaps();

    core::string rendererString;
    core::string vendorString;
    core::string versionString;
    core::string fixedVersionString;
    core::string driverVersionString;
    int32_t vendorID = 0;
    int32_t rendererID = 0;
    // The device's renderer (GfxDeviceRenderer) as the caps were made final
    // for it (UpdateRenderPathSupport).
    int32_t deviceRenderer = 0;
    uint32_t shaderCaps = 0; // shader requirement bits the device meets
    int32_t activeTier = 2;
    float videoMemoryMB = 16.0f;
    bool usesOpenGLConventions = false;
    bool usesReverseZ = false;
    int32_t reservedCount = 0;
    int32_t maxAnisoLevel = 1;
    int32_t maxTexUnits = 8;
    int32_t maxConstantBufferSize = 0;
    int32_t maxTextureSize = 256;
    // Texture contents change through the texture's own pixel copy, uploaded
    // whole, instead of sub-rectangle uploads.
    bool updatesTexturesThroughPixelCopy = false;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxTextureArraySlices = 1;
    int32_t maxMRTs = 1;
    int32_t maxRandomWriteTargets = 0;
    // How many grab passes the device serves; grab passes need one at least.
    int32_t maxGrabPasses = 1;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = true;
    bool hasMipMaxLevel = false;
    bool hasStereoRendering = false;
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    bool reservedFlag = false;
    bool hasMultiSample2DArray = false;
    bool hasMultiSampleAutoResolve2DArray = false;
    bool hasMemorylessRenderTargets = false;
    bool hasMemorylessMultiSample = false;
    bool hasIndependentBlend = false;
    bool hasBlendMinMax = true;
    bool hasBlendLogicOps = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool has32BitIndexBuffer = true;
    bool reportedFeatureFlag = false;
    bool hasRenderTargetMipmaps = true;
    bool reservedFlag2 = true;
    uint32_t formatCaps[kGraphicsFormatCount];
    // [0] default LDR format (sRGB in linear colour space), [1] without sRGB,
    // [2] default HDR format, [3..5] further defaults.
    int32_t defaultFormats[6] = {4, 8, 48, 92, 90, 141};
    bool hasMirrorOnceWrap = true;
    bool hasColorShadowCubemap = false;
    int32_t attenuationTextureFormat = -1;
    bool hasNativeQuad = false;
    bool has3DTextures = false;
    bool hasNativeShadowCubemap = false;
    int32_t npotSupport = 0;
    int32_t npotRTSupport = 0;
    bool roundRestrictedNPOT = false;
    bool hasSRGBReadWrite = false;
    bool hasWideColor = false;
    bool hasPartialViewportClear = true;
    bool hasRenderToCubemap = true;
    bool hasRenderTo3DTexture = false;
    bool hasShadows = true;
    bool reportShadowSupport = true;
    bool hasStereoInstancing = false;
    bool hasNativeDepthTexture = false;
    bool hasStencilInDepthTexture = false;
    bool hasNativeShadowMap = true;
    bool hasTiledGPU = false;
    bool hasTiledGPUBinning = false;
    bool hasFragmentHighPrecision = true;
    bool reservedFlag3 = true;
    // 0x1 GPU skinning, 0x4 packed vertex channels can be skinned, 0x10
    // vertex streams as compute buffers, 0x40 GPU blend shapes.
    uint32_t gpuSkinningCaps = 0;
    int32_t reportedLimits[13] = {};
    uint32_t bufferCaps = 0; // bit 0: the back end keeps its own dynamic buffers
    bool disableSubTextureUpload = false;
    bool forceDepthClear = false;
    bool needsPostCreateInit = false;
    bool reservedMetalFlag = false;
    bool hasMipStreaming = false;
    bool hasDynamicResolution = false;
    bool reservedMetalFlag2 = false;
    bool hasNativeRenderPass = false;
    bool hasPrePassRenderLoop = false;
    bool hasDeferredRenderLoop = false;
    int32_t singlePassStereoSupport = 0;
    int32_t reportedCapsValue = 0;
    uint32_t copyTextureSupport = 0;
    bool noShadowCascades = false;
    bool glDeviceFlags[2] = {};
    bool noDeviceClear = false;
    bool renderLoopFlags[2] = {};
    float skyboxEpsilonScale = 1.0f;
    // A camera clearing to its skybox clears the colour too.
    bool clearColorUnderSkybox = false;
    GLCapsSection gles;
    MetalCapsSection metal;
    // Per vertex format (Float .. SInt32): bit k-1 set when k components are
    // supported. Every count until the back end says otherwise.
    uint8_t vertexFormatDimensions[13] = {0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF};

    // Whether the format has the usage bit; in mode 1 a compatible fallback
    // that has it counts too. A format outside 0..146 has no usage.
    bool IsFormatSupported(GraphicsFormat format, uint32_t usage, int mode = kFormatSupportExact) const;
    // The format itself or the first format on its fallback chain with the
    // usage bit; kFormatNone when there is none.
    GraphicsFormat FindCompatibleFormat(GraphicsFormat format, uint32_t usage) const;
    // A back end's format table: every word the base bits | 0x112, then the
    // usage byte of each texture format OR-ed into both formats of its pair,
    // then the render bit for each flagged render-texture format (and its
    // sRGB partner).
    void InitFormatCaps(uint32_t baseBits, const uint8_t (&textureFormatBits)[66], const bool (&renderTextureFormats)[kRenderTextureFormatCount]);
    void ResetStrings();
    // Sets hasPrePassRenderLoop and hasDeferredRenderLoop for the device's
    // renderer, then runs the caps-ready callbacks.
    void UpdateRenderPathSupport(int renderer, int physicalMemoryMB);
};

GraphicsCaps& GetGraphicsCaps();

// The multisample usages by sample count: (sample usage, 1), (2x, 2), (4x, 4),
// (8x, 8).
struct MultisampleUsageEntry
{
    GraphicsFormatUsage usage;
    int sampleCount;
};
constexpr int kMultisampleUsageCount = 4;
// The entry at an index; an index outside 0..3 answers entry 0.
const MultisampleUsageEntry& GetMultisampleUsageEntry(int index);
// The index of the entry of a sample count; 0 for a count other than 1, 2, 4
// or 8.
int GetMultisampleSampleCountIndex(int sampleCount);

// Whether the device takes textures whose sizes are not powers of two: with
// full set, only full support counts; otherwise restricted support does too.
bool HasNPOTSupport(bool full);
// The OpenGL ES section of the caps, as the GL code reaches it.
extern GLCapsSection* gActiveGLCaps;

// The fallback walk of FindCompatibleFormat over any table of usage words and
// fallbacks. It stops with kFormatNone when the chain comes back to the start,
// names itself or runs longer than there are formats (a cycle that misses the
// start).
GraphicsFormat FindCompatibleFormatOnChain(const uint32_t* formatCaps, GraphicsFormat format, uint32_t usage,
                                           GraphicsFormat (*fallbackOf)(GraphicsFormat));

// Empty when the device can run the project; else why not. The renderer is
// the created device's, the colour space the project's (1 linear).
core::string CheckGPURequirements(const GraphicsCaps& caps, int renderer, int activeColorSpace);
