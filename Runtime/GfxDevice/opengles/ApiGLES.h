#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLIncludes.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

// The OpenGL ES layer: the GL entry-point table resolved by name at run time,
// the extension sets, the context levels, and the GL state cache that skips
// redundant GL calls. Everything here runs on the one thread that owns the
// current GL context; nothing is locked.

// Context levels: 1 to 4 OpenGL ES 2.0, 3.0, 3.1, 3.1 AEP; 5 to 12 desktop
// OpenGL 3.2 to 4.5.
enum GLContextLevel : int32_t
{
    kGLContextLevelNone = 0,
    kGLContextLevelES20 = 1,
    kGLContextLevelES30 = 2,
    kGLContextLevelES31 = 3,
    kGLContextLevelES31AEP = 4,
    kGLContextLevelGL32 = 5,
    kGLContextLevelGL33 = 6,
    kGLContextLevelGL40 = 7,
    kGLContextLevelGL41 = 8,
    kGLContextLevelGL42 = 9,
    kGLContextLevelGL43 = 10,
    kGLContextLevelGL44 = 11,
    kGLContextLevelGL45 = 12,
};
inline bool IsGLESLevel(int level)
{
    return level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
}
inline bool IsDesktopGLLevel(int level)
{
    return level >= kGLContextLevelGL32 && level <= kGLContextLevelGL45;
}
inline bool IsGLLevelBetween(int level, int first, int last)
{
    return level >= first && level <= last;
}

struct GLLevelInfo
{
    int32_t major;
    int32_t minor;
    uint32_t shaderCaps; // the level's base shader-capability bits
};
// The row of a level 1 to 12; an all-zero row for any other value.
const GLLevelInfo& GetGLLevelInfo(int level);
// " <OpenGL ES 2.0>" to " <OpenGL 4.5>"; empty for any other value.
const char* GetGLLevelName(int level);

enum GLExtension : int32_t
{
#define GL_EXTENSION_ENTRY(name) k##name,
#define WEBGL_EXTENSION_ENTRY(name)
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#undef GL_EXTENSION_ENTRY
#undef WEBGL_EXTENSION_ENTRY
    kGLExtensionCount
};
enum WebGLExtension : int32_t
{
#define GL_EXTENSION_ENTRY(name)
#define WEBGL_EXTENSION_ENTRY(name) k##name,
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#undef GL_EXTENSION_ENTRY
#undef WEBGL_EXTENSION_ENTRY
    kWebGLExtensionCount
};
static_assert(kGLExtensionCount == 147 && kWebGLExtensionCount == 14);

// The enumeration names as text, "k" included.
const char* GetGLExtensionEnumName(GLExtension extension);
const char* GetWebGLExtensionEnumName(WebGLExtension extension);

// The extensions the driver of the latest GLApi::Init exposes.
struct GLExtensionSet
{
    uint32_t gl[5] = {};
    uint32_t webgl = 0;
};
extern GLExtensionSet gGLExtensions;
bool HasGLExtension(GLExtension extension);
bool HasWebGLExtension(WebGLExtension extension);

// One extension name inside the driver's own strings (nothing is copied).
struct GLNameSlice
{
    const char* text;
    size_t length;
};
typedef dynamic_array<GLNameSlice> GLExtensionNameList;

// A per-context GL object (framebuffer, vertex array): its name and the
// context it was made in. Used in another context it reaches GL as name -1.
constexpr uintptr_t kNoGLContextHandle = 0xDEADDEADDEADDEADull;
struct GLContextObject
{
    GLuint name;
    uintptr_t context;
    bool operator==(const GLContextObject& other) const { return name == other.name && context == other.context; }
    bool operator!=(const GLContextObject& other) const { return !(*this == other); }
};
// The cache's "nothing known" value and the value of a deleted handle.
constexpr GLContextObject kGLContextObjectInitial = {0, static_cast<uintptr_t>(-1)};
constexpr GLContextObject kGLContextObjectUnset = {static_cast<GLuint>(-1), kNoGLContextHandle};

// Enable-capability indices (the enable table's order).
enum GLCapability : int32_t
{
    kGLCapBlend = 0,
    kGLCapCullFace,
    kGLCapDebugOutput,
    kGLCapDebugOutputSynchronous,
    kGLCapDepthTest,
    kGLCapDither,
    kGLCapFramebufferSRGB,
    kGLCapLineSmooth,
    kGLCapMultisample,
    kGLCapPolygonOffsetFill,
    kGLCapPolygonOffsetLine,
    kGLCapRasterizerDiscard,
    kGLCapSampleAlphaToCoverage,
    kGLCapScissorTest,
    kGLCapStencilTest,
    kGLCapTextureCubeMapSeamless,
    kGLCapProgramPointSize,
    kGLCapDepthClamp,
    kGLCapCount
};

// Per-target buffer slots (the buffer-target table's first six entries) and
// the indexed binding kinds.
enum GLBufferSlot : int32_t
{
    kGLBufferSlotElementArray = 0,
    kGLBufferSlotArray = 1,
    kGLBufferSlotCopyWrite = 2,
    kGLBufferSlotCopyRead = 3,
    kGLBufferSlotDispatchIndirect = 4,
    kGLBufferSlotDrawIndirect = 5,
    kGLBufferSlotCount = 6
};
enum GLIndexedBufferKind : int32_t
{
    kGLIndexedUniform = 0,
    kGLIndexedTransformFeedback,
    kGLIndexedShaderStorage,
    kGLIndexedAtomicCounter,
    kGLIndexedKindCount
};
constexpr int kGLIndexedBindingCounts[kGLIndexedKindCount] = {64, 4, 24, 8};
constexpr int kGLMaxTextureUnits = 32;
constexpr int kGLMaxVertexAttributes = 15;

// Engine enumerations to GL values.
struct GLEnumTables
{
    static const GLenum kPrimitive[6];
    static const GLenum kShaderStage[6];
    static const GLenum kBlendFactor[11];
    static const GLenum kBlendOperation[36];
    static const GLenum kStencilOperation[8];
    static const GLenum kCompare[9];
    static const GLenum kCapability[kGLCapCount];
    static const GLenum kBufferTarget[10];
    static const GLbitfield kBlitMask[4];
    static const GLenum kReadBuffer[11];
};

// A vertex format's GL entry: GL type in the low 32 bits, bit 32 integer,
// bit 33 normalised. Formats 0 to 12.
constexpr int kGLVertexFormatCount = 13;
constexpr uint64_t kGLVertexFormatInteger = 1ull << 32;
constexpr uint64_t kGLVertexFormatNormalized = 1ull << 33;
// Or-ed into SetVertexAttribute's format: an integer format is read as
// unnormalised float values (for shader inputs declared as floats).
constexpr int kGLVertexAttributeAsFloat = 0x100;
// The table for a level (format 1, half float, differs on level 1).
void FillGLVertexFormatTable(int level, uint64_t (&table)[kGLVertexFormatCount]);

// The GL form of a GraphicsFormat: internal format, format and type (format
// and type 0 for compressed formats), and kGLFormatImmutableStorage when the
// texture is allocated with glTexStorage rather than glTexImage.
constexpr uint32_t kGLFormatImmutableStorage = 0x1;
struct GLFormatEntry
{
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t flags;
};
// The table for a level and the caps filled so far.
void FillGLFormatTable(int level, const GraphicsCaps& caps, GLFormatEntry (&table)[kGraphicsFormatCount]);

// Tables that depend on the caps, filled by GLApi::Init.
struct GLTranslationTables
{
    GLenum framebufferTargets[2] = {GL_FRAMEBUFFER, GL_FRAMEBUFFER}; // slot 0 draw, 1 read
    GLenum labelKinds[10] = {};
    uint64_t vertexFormats[kGLVertexFormatCount] = {};
    GLFormatEntry formats[kGraphicsFormatCount] = {};
};

struct GLVertexAttributeRecord
{
    GLuint buffer = 0;
    uint16_t format = 0;
    uint8_t count = 0;
    int32_t stride = -1;
    uint64_t offset = 0;
};

// The converted state objects.
struct GLBlendState
{
    GfxBlendState description;
    struct Target
    {
        uint16_t srcFactor, dstFactor, srcAlphaFactor, dstAlphaFactor;
        uint16_t colorEquation, alphaEquation;
        uint16_t operationKind; // 0 ordinary, 1 min/max, 2 advanced, 3 both
    } targets[8];
    bool blendingActive;
};
struct GLDepthStencilState
{
    GfxDepthState depth;
    GfxStencilState stencil;
    GLenum depthFunc;
    GLenum front[4]; // function, pass, fail, depth-fail
    GLenum back[4];
};

class GLApi
{
public:
    GLApi();

    // The entry points: one nullable slot per function of the table.
#define GL_CORE_ENTRY(name, result, parameters) result(GL_APIENTRY* name) parameters = nullptr;
#define GL_FALLBACK_ENTRY(name, result, parameters) result(GL_APIENTRY* name) parameters = nullptr;
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"
#undef GL_CORE_ENTRY
#undef GL_FALLBACK_ENTRY

    // Binds the object to the context current on the calling thread:
    // context handle, entry points for the requested level, extensions, caps
    // (which may lower the level, written back), translation tables. False,
    // with nothing filled past the bootstrap, when no context is current or
    // the driver lacks glGetString or glGetIntegerv.
    static bool Init(GLApi& api, GraphicsCaps& caps, int& level);

    // Puts GL and the cache into one known state (see the README); the
    // context entry's default framebuffer and vertex array come from the
    // device's context table.
    void ResetState(GLContextObject defaultFramebuffer, GLContextObject defaultVertexArray);

    // State switches.
    void EnableCap(GLCapability cap);
    void DisableCap(GLCapability cap);
    bool IsCapEnabled(GLCapability cap) const { return (m_EnabledCaps & (1u << cap)) != 0; }
    void UseProgram(GLuint program, bool usesPatches = false);
    GLuint GetCurrentProgram() const { return m_CurrentProgram; }
    void SetPatchVertices(int count);
    void SetCullMode(int mode);
    void SetWireframe(bool on);
    void SetClipDistances(uint32_t mask);
    void SetStencilState(const GfxStencilState& state, int reference);
    static GLBlendState ConvertBlendState(const GfxBlendState& description);
    static GLDepthStencilState ConvertDepthStencilState(const GfxDepthState& depth, const GfxStencilState& stencil);

    // Bindings.
    void BindFramebuffer(int slot, GLContextObject framebuffer);
    GLContextObject GetBoundFramebuffer(int slot) const { return m_Framebuffers[slot & 1]; }
    uintptr_t GetContextHandle() const { return m_ContextHandle; }
    bool SetContextHandle(uintptr_t handle);
    GLContextObject GenFramebuffer();
    void DeleteFramebuffer(GLContextObject& framebuffer, GLContextObject replacement);
    GLContextObject GenVertexArray();
    void BindVertexArray(GLContextObject vertexArray);
    bool IsVertexArray(GLContextObject vertexArray);
    void BindBufferBase(GLIndexedBufferKind kind, int point, GLuint buffer);
    void BindBuffer(GLBufferSlot slot, GLuint buffer);
    void BindElementArrayBuffer(GLuint buffer);
    void SetActiveTextureUnit(int unit);
    void BindTexture(GLuint name, GLenum target);
    void BindTextureOnUnit(int unit, GLuint name, GLenum target);
    void UnbindTextureEverywhere(GLuint name);
    void BindSampler(int unit, GLuint sampler);
    void SetVertexAttribute(int location, GLuint buffer, int format, int count, int stride, uint64_t offset);
    void DisableVertexAttribute(int location);
    // DisableVertexAttribute for every location whose bit is set; with a
    // valid cache only those still enabled are visited.
    void DisableVertexAttributes(uint32_t locations)
    {
        if (m_CacheValid)
            locations &= m_EnabledAttributes;
        for (; locations != 0; locations &= locations - 1)
            DisableVertexAttribute(__builtin_ctz(locations));
    }
    // Set by BindElementArrayBuffer; the device's vertex-input code clears it
    // when it has rebound its vertex declaration.
    bool vertexDeclarationNeedsRebind = false;
    // Grows with every change of the cached vertex-input state (an attribute
    // enabled, disabled or pointed elsewhere, the vertex array bound, the
    // cache reset) and so with every GL call that changes it: while it
    // stays, repeating the binds that left it would make no GL call.
    uint64_t GetVertexInputStamp() const { return m_VertexInputStamp; }
    // The same for the cached indexed buffer bindings (uniform, transform
    // feedback, storage and atomic-counter points).
    uint64_t GetIndexedBindingStamp() const { return m_IndexedBindingStamp; }

    // Buffer objects. Uploads bind the buffer to one fixed upload target (the
    // given target index only with usesBufferOwnTargetForUploads), so the
    // array and element-array bindings of draws stay as they are.
    GLenum BindForUpload(GLuint name, int targetIndex);
    GLuint CreateBuffer(int targetIndex, uint64_t size, const void* data, GLenum usage);
    // Unbinds the name from every cached binding that holds it first.
    void DeleteBuffer(GLuint& name);
    void BufferData(GLuint name, int targetIndex, uint64_t size, const void* data, GLenum usage);
    void BufferSubData(GLuint name, int targetIndex, uint64_t offset, uint64_t size, const void* data);
    void* MapBufferRange(GLuint name, int targetIndex, uint64_t offset, uint64_t length, GLbitfield access);
    void UnmapBuffer(GLuint name, int targetIndex);
    void FlushMappedRange(GLuint name, int targetIndex, uint64_t offset, uint64_t length);
    void CopyBufferSubData(GLuint source, GLuint destination, uint64_t sourceOffset, uint64_t destinationOffset,
                           uint64_t size);
    void ClearBuffer(GLuint name, int targetIndex, uint64_t offset, uint64_t length);
    // The cached name of a per-target slot (0..5) or of an indexed point.
    GLuint GetBoundBuffer(GLBufferSlot slot) const { return m_BufferBindings[slot]; }
    GLuint GetBoundBufferBase(GLIndexedBufferKind kind, int point) const;

    // Draws and commands.
    void DrawArrays(int primitive, int first, int count, int instances);
    void DrawElements(int primitive, uint64_t byteOffset, int indexCount, int baseVertex, int instances, int indexSize);
    void DrawTransformFeedback(int primitive, int vertexCount);
    void DrawArraysIndirect(int primitive, GLuint argumentBuffer, uint64_t offset);
    void DrawElementsIndirect(int primitive, GLuint argumentBuffer, uint64_t offset, int indexSize);
    void DispatchCompute(int x, int y, int z);
    void DispatchComputeIndirect(GLuint argumentBuffer, uint64_t offset);
    void Clear(GLbitfield bits, const float color[4], bool alphaOnly, int stencil, float depth);
    // What the bound draw framebuffer's stencil is known to hold: one value
    // over all of it, noted after a clear of all of it while no draw can
    // write stencil, and forgotten on any change of the framebuffers bound,
    // of the attachments or renderbuffers, a stencil state that writes, a blit,
    // an invalidation or a reset of the cached state. A stencil clear to the
    // value it holds changes nothing.
    void NoteStencilClearedWhole(int value);
    bool StencilHolds(int value) const { return m_StencilCleared && m_StencilClearedValue == value; }
    void ForgetClearedStencil() { m_StencilCleared = false; }
    void FlushOrFinish(int mode);
    void BlitFramebuffer(GLContextObject source, int readAttachment, GLContextObject destination, GLContextObject intermediate,
                         const int sourceOrigin[2], const int sourceSize[2], const int destinationOrigin[2],
                         const int destinationSize[2], int maskIndex);
    void BlitFramebufferIfSupported(GLContextObject source, int readAttachment, GLContextObject destination, int width,
                                    int height, int maskIndex);
    void SetDrawBuffers(int count, const GLenum* buffers);
    GLint GetInteger(GLenum pname);
    struct DefaultFramebufferBits
    {
        GLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
        GLint samples = 0, sampleBuffers = 0, coverageSamples = 0, coverageBuffers = 0;
    };
    DefaultFramebufferBits QueryDefaultFramebufferBits();

    // Shaders and programs. Names in/out become -1 once deleted.
    GLuint CreateShader(int stage, const char* source);
    bool CheckShader(GLuint& shader);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment);
    GLuint CreateComputeProgram(GLuint shader);
    void LinkProgram(GLuint program);
    bool CheckProgram(GLuint& program);
    void DeleteProgram(GLuint& program);
    void DetachShaders(GLuint program, GLuint first, GLuint second, GLuint third, GLuint fourth);

    // Labels and markers.
    void SetObjectLabel(int kind, GLuint name, const char* text);
    void GetObjectLabel(int kind, GLuint name, int capacity, char* buffer);
    void InsertDebugMessage(const char* text);

    const GLTranslationTables& Translation() const { return m_Translation; }
    bool IsCacheValid() const { return m_CacheValid; }
    ThreadId GetOwnerThread() const { return m_OwnerThread; }
    const GLVertexAttributeRecord& GetVertexAttribute(int location) const { return m_VertexAttributes[location]; }
    GLuint GetBoundTexture(int unit) const { return m_TextureUnits[unit].name; }
    int GetActiveTextureUnit() const { return m_ActiveTextureUnit; }
    const GraphicsCaps& GetCaps() const { return *m_Caps; }

    // Renderbuffers in the format table's internal format; names in/out
    // become -1 once deleted.
    GLuint CreateRenderbuffer(int samples, GraphicsFormat format, int width, int height);
    void DeleteRenderbuffer(GLuint& name);
    GLenum GetBoundTextureTarget(int unit) const { return m_TextureUnits[unit].target; }

private:
    GLuint ContextName(GLContextObject object) const;
    void EnableCapAlways(GLCapability cap, bool enable);

    // The cached state (initial values as in the constructor).
    GLuint m_CurrentProgram = 0;
    bool m_ProgramUsesPatches = false;
    GLContextObject m_Framebuffers[2] = {kGLContextObjectInitial, kGLContextObjectInitial};
    GLuint m_BufferBindings[kGLBufferSlotCount + 64 + 4 + 24 + 8] = {};
    int m_PatchVertices = 0;
    GLContextObject m_VertexArray = kGLContextObjectInitial;
    GLContextObject m_DefaultVertexArray = kGLContextObjectInitial;
    GLVertexAttributeRecord m_VertexAttributes[kGLMaxVertexAttributes];
    uint32_t m_EnabledAttributes = 0;
    uint64_t m_VertexInputStamp = 0;
    uint64_t m_IndexedBindingStamp = 0;
    int m_CullMode = 0;
    bool m_Wireframe = false;
    uint32_t m_ClipDistanceMask = 0;
    GfxStencilState m_StencilState = {};
    int m_StencilReference = -1;
    bool m_StencilStateSet = false;
    bool m_StencilCleared = false;
    int m_StencilClearedValue = 0;
    uint32_t m_EnabledCaps = 0;
    int m_ActiveTextureUnit = 0;
    struct TextureUnit
    {
        GLuint name = 0;
        GLenum target = 0;
        GLuint sampler = 0;
    } m_TextureUnits[kGLMaxTextureUnits];

    // The caps of the latest Init (the process's caps until then).
    GraphicsCaps* m_Caps;
    GLTranslationTables m_Translation;
    uintptr_t m_ContextHandle = kNoGLContextHandle;
    ThreadId m_OwnerThread = kInvalidThreadId;
    bool m_CacheValid = false;
};

// The GLApi bound last, and the GL section of the caps of the latest Init.
extern GLApi* gActiveGLApi;

// Address of the GL function of that name in the process (or in the installed
// resolver, see GLProcServices), null when there is none.
void* LookupGLProc(const char* name);
// Replaces the process's symbols as the source of GL functions (the fake GL
// of the tests); null restores them.
typedef void* (*GLProcResolver)(const char* name);

struct GLProcServices
{
    GLProcResolver resolve = nullptr;
};
VELTO_SEAM(GLProcServices, GetGLProcServices, "(tests)")

void LoadGLBootstrapEntryPoints(GLApi& api);
void LoadGLEntryPoints(GLApi& api, int level);
void GatherGLExtensionNames(GLApi& api, GLExtensionNameList& names);
void ParseGLExtensions(const GLExtensionNameList& names);
void ClearGLExtensions();
core::string JoinGLExtensionNames(const GLExtensionNameList& names);
bool QueryGLExtension(GLApi& api, const char* name);
// glGetString of GL_VENDOR, GL_RENDERER, GL_VERSION for 0, 1, 2; an empty
// text when the driver answers null or which is out of range.
const char* GetGLString(GLApi& api, int which);

// Fills the caps from the context (called by GLApi::Init).
void InitGLCaps(GLApi& api, GraphicsCaps& caps, int& level, const GLExtensionNameList& names);
bool GLCapsHasFramebufferInvalidate(int level, bool clamped);
bool GLCapsMultisampledRenderToTexture(bool clamped);
bool GLCapsTextureStorage(const GraphicsCaps& caps, int level, bool clamped);
bool GLCapsMultipleRenderTargets(int level);
bool GLCapsTimerQuery(bool clamped);
// The usage word of every GraphicsFormat (step 8 of InitGLCaps): read once the
// level, clamping, extensions, vendor flags and shader bits are final.
void FillGLFormatUsage(GraphicsCaps& caps, int level, bool clamped);

// Drains the GL error queue, reporting each error (at most eleven) with the
// caller's file and line; true when no error was pending.
bool CheckGLErrors(GLApi& api, const char* context, const char* file, int line);
void ReportGLError(const char* context, const char* errorText, const char* file, int line);
// The report text of a GL error code.
const char* GetGLErrorText(GLenum code);
#define GLES_CHECK_ERRORS(api, context) CheckGLErrors((api), (context), __FILE__, __LINE__)

// What the layer needs of the platform below the device, installed by the
// platform layer (tests install their own). Each null entry has the fallback
// stated beside it.
struct GLPlatformServices
{
    // The native GL context current on the calling thread, or
    // kNoGLContextHandle. Null: no context is ever current.
    uintptr_t (*currentNativeContext)() = nullptr;
    // The device generation number. Null: 0.
    int (*deviceGeneration)() = nullptr;
    // The default video memory in MB. Null: the caps keep their value.
    int (*defaultVideoMemoryMB)() = nullptr;

    // What the device needs of the platform's contexts.
    // Makes the master context of API 2 or 3 and makes it current; true when
    // one exists. Null: true when a context is current.
    bool (*createMasterContext)(int api) = nullptr;
    // Null: nothing (the current context stays).
    bool (*makeMasterContextCurrent)() = nullptr;
    void (*clearCurrentContext)() = nullptr;
    // True when answered; lost tells whether the context was lost and made
    // again. Null: answered, never lost.
    bool (*queryContextLost)(bool* lost) = nullptr;
    // Records the device's frame statistics and presents the frame. Null:
    // nothing is presented (false).
    bool (*presentFrame)() = nullptr;
    // Releases what the platform keeps of the device's GL objects. Null:
    // nothing.
    void (*releasePlatformState)() = nullptr;
};
VELTO_SEAM(GLPlatformServices, GetGLPlatformServices, "")
uintptr_t GetCurrentGLContextHandle();
