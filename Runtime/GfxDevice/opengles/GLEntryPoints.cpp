/*
 * Fills a GLApi with the driver's functions and works out which extensions the driver has.
 * GLApi::Init sets the order: a few bootstrap functions first, then the extension names, the bit
 * set parsed from them, the full function table, the caps and last the translation tables. Later
 * steps read what earlier ones left, partly through the process-wide gActiveGLApi, gActiveGLCaps
 * and gGLExtensions. A lookup goes to an installed resolver if there is one, otherwise to the
 * process's symbols and, for extension functions, to EGL. Most lookups after the first pass fill
 * slots that are still null, so their order is their priority.
 */
#include <cstring>
#include <dlfcn.h>
#include <mutex>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Misc/CommandLine.h"

GLApi* gActiveGLApi = nullptr;
// One set for the whole process: parsing a new list of names replaces it, whichever api the names
// came from.
GLExtensionSet gGLExtensions;

namespace
{
// Each core row of the table expands to +1 and a fallback row to nothing, so the initializer reads
// 0 +1 +1 and so on up to the lone semicolon.
constexpr int kCoreEntryPointCount = 0
#define GL_CORE_ENTRY(name, result, parameters) +1
#define GL_FALLBACK_ENTRY(name, result, parameters)
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"
#undef GL_CORE_ENTRY
#undef GL_FALLBACK_ENTRY
    ;
static_assert(kCoreEntryPointCount == 207, "every context looks up the same 207 functions");

// Written by the tests' fake GL before any GL work; read by every lookup.

void* ProcessSymbolNamespace()
{
    // dlopen with a null name gives the symbols already loaded into the process. call_once lets
    // one thread open it while others wait; the handle is kept for good, and a failed open is not
    // tried again.
    static std::once_flag once;
    static void* handle = nullptr;
    std::call_once(once, [] { handle = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    return handle;
}

// For an extension the driver exposes but whose function the process's
// symbols lack: the EGL loader answers for any "gl" name, so it is only asked
// once the extension is known to be there.
void* LookupGLExtensionProc(const char* name)
{
    if (void* proc = LookupGLProc(name))
        return proc;
    // An installed resolver has the last word: its null means the function is missing, and EGL is
    // not asked.
    if (GetGLProcServices().resolve != nullptr)
        return nullptr;
    typedef void* (*EGLGetProcAddress)(const char*);
    void* loader = dlsym(ProcessSymbolNamespace(), "eglGetProcAddress");
    return loader != nullptr ? reinterpret_cast<EGLGetProcAddress>(loader)(name) : nullptr;
}

template <typename Slot> void SetSlot(Slot& slot, void* proc)
{
    // The cast takes the slot's declared signature as given, since a looked-up symbol carries no
    // type; a null proc empties the slot.
    slot = reinterpret_cast<Slot>(proc);
}
// Looked up only while the slot is null.
template <typename Slot> void FillIfNull(Slot& slot, const char* name, bool extension = true)
{
    // With extension set, EGL is asked as well, so the caller must have tested the extension or
    // level first. Rows without an extension test pass false, because EGL may hand back a pointer
    // for a function the driver does not support.
    if (slot == nullptr)
        SetSlot(slot, extension ? LookupGLExtensionProc(name) : LookupGLProc(name));
}
// Replaces the slot whenever the name is found.
template <typename Slot> void ReplaceIfFound(Slot& slot, const char* name)
{
    if (void* proc = LookupGLProc(name))
        SetSlot(slot, proc);
}

bool Has(GLExtension extension)
{
    return HasGLExtension(extension);
}

// Indexed by context level in the order of kGLLevelNames below, whose versions match the first two
// numbers here. Row 0 is the answer for a level outside 1 to 12; level 7, for example, is {4, 0},
// OpenGL 4.0.
const GLLevelInfo kGLLevelInfos[13] = {
    {0, 0, 0},        {2, 0, 0xE3},     {3, 0, 0xEEB},    {3, 1, 0x10CEEB}, {3, 1, 0x10CEEB},
    {3, 2, 0x1EFF},   {3, 3, 0x1EFF},   {4, 0, 0x1EFF},   {4, 1, 0x133EFF}, {4, 2, 0x133EFF},
    {4, 3, 0x13FEFF}, {4, 4, 0x13FEFF}, {4, 5, 0x13FEFF},
};
const char* const kGLLevelNames[13] = {
    "",           " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
    " <OpenGL 3.2>", " <OpenGL 3.3>", " <OpenGL 4.0>",    " <OpenGL 4.1>",    " <OpenGL 4.2>",
    " <OpenGL 4.3>", " <OpenGL 4.4>", " <OpenGL 4.5>",
};

// The position of a name here is its GLExtension value and its bit in gGLExtensions.gl, so the
// order has to stay that of the enum. The WebGL macro is empty on this pass to leave those rows
// out.
const char* const kGLExtensionEnumNames[kGLExtensionCount] = {
#define GL_EXTENSION_ENTRY(name) "k" #name,
#define WEBGL_EXTENSION_ENTRY(name)
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#undef GL_EXTENSION_ENTRY
#undef WEBGL_EXTENSION_ENTRY
};
const char* const kWebGLExtensionEnumNames[kWebGLExtensionCount] = {
#define GL_EXTENSION_ENTRY(name)
#define WEBGL_EXTENSION_ENTRY(name) "k" #name,
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#undef GL_EXTENSION_ENTRY
#undef WEBGL_EXTENSION_ENTRY
};

// Index of the table name (without its "k") that equals the slice; -1 when
// none does.
int FindExtensionName(const char* const* table, int count, const GLNameSlice& name)
{
    for (int index = 0; index < count; ++index)
    {
        const char* candidate = table[index] + 1;
        // A slice may lie inside a longer string with no terminator of its own, so lengths are
        // compared before bytes. That also keeps GL_EXT_texture_storage from matching a shorter
        // name it begins with.
        if (std::strlen(candidate) == name.length && std::memcmp(candidate, name.text, name.length) == 0)
            return index;
    }
    return -1;
}

bool BeginsWith(const GLNameSlice& name, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return name.length >= length && std::memcmp(name.text, prefix, length) == 0;
}

const char* GLStringOrNull(GLApi& api, GLenum which)
{
    return api.glGetString != nullptr ? reinterpret_cast<const char*>(api.glGetString(which)) : nullptr;
}

int CurrentCapsLevel()
{
    return gActiveGLCaps != nullptr ? gActiveGLCaps->contextLevel : 0;
}

// A level-1 driver, or an ES driver whose renderer is an Adreno 3xx, is read
// through the one GL_EXTENSIONS string.
bool ReadsExtensionString(GLApi& api)
{
    const int level = CurrentCapsLevel();
    if (level == kGLContextLevelES20)
        return true;
    if (!IsGLESLevel(level))
        return false;
    const char* renderer = GLStringOrNull(api, GL_RENDERER);
    // Thirteen characters are compared, up to and including the 3, so a renderer ending in 330
    // matches and one ending in 530 does not.
    return renderer != nullptr && std::strncmp(renderer, "Adreno (TM) 3", 13) == 0;
}
} // namespace

const GLLevelInfo& GetGLLevelInfo(int level)
{
    return kGLLevelInfos[level >= 1 && level <= 12 ? level : 0];
}

const char* GetGLLevelName(int level)
{
    return kGLLevelNames[level >= 1 && level <= 12 ? level : 0];
}

const char* GetGLExtensionEnumName(GLExtension extension)
{
    return extension >= 0 && extension < kGLExtensionCount ? kGLExtensionEnumNames[extension] : "";
}

const char* GetWebGLExtensionEnumName(WebGLExtension extension)
{
    return extension >= 0 && extension < kWebGLExtensionCount ? kWebGLExtensionEnumNames[extension] : "";
}

bool HasGLExtension(GLExtension extension)
{
    if (extension < 0 || extension >= kGLExtensionCount)
        return false;
    // Thirty-two extensions share a word: number 37 is bit 5 of word 1.
    return (gGLExtensions.gl[extension >> 5] & (1u << (extension & 31))) != 0;
}

bool HasWebGLExtension(WebGLExtension extension)
{
    if (extension < 0 || extension >= kWebGLExtensionCount)
        return false;
    // The WebGL names have a single word, so there is room for 32 of them at most.
    return (gGLExtensions.webgl & (1u << extension)) != 0;
}

void* LookupGLProc(const char* name)
{
    if (GetGLProcServices().resolve != nullptr)
        return GetGLProcServices().resolve(name);
    void* process = ProcessSymbolNamespace();
    return process != nullptr ? dlsym(process, name) : nullptr;
}

void LoadGLBootstrapEntryPoints(GLApi& api)
{
    // Enough to read strings and extension names, which must happen before the full load because
    // that load tests extensions. glGetStringi may come back null on an ES 2.0 driver, and its
    // users check for it.
    SetSlot(api.glGetString, LookupGLProc("glGetString"));
    SetSlot(api.glGetIntegerv, LookupGLProc("glGetIntegerv"));
    SetSlot(api.glGetStringi, LookupGLProc("glGetStringi"));
}

namespace
{
void LoadGLDebugEntryPoints(GLApi& api, int level)
{
    const bool es = IsGLESLevel(level);
    // On ES the KHR_debug functions carry a KHR suffix, while desktop GL has them under plain
    // names. Both kinds land in the same slots, so callers need not tell them apart.
    FillIfNull(api.glDebugMessageControl, es ? "glDebugMessageControlKHR" : "glDebugMessageControl", false);
    FillIfNull(api.glDebugMessageCallback, es ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback", false);
    FillIfNull(api.glDebugMessageInsert, es ? "glDebugMessageInsertKHR" : "glDebugMessageInsert", false);
    FillIfNull(api.glObjectLabel, es ? "glObjectLabelKHR" : "glObjectLabel", false);
    FillIfNull(api.glGetObjectLabel, es ? "glGetObjectLabelKHR" : "glGetObjectLabel", false);
    FillIfNull(api.glPushDebugGroup, es ? "glPushDebugGroupKHR" : "glPushDebugGroup", false);
    FillIfNull(api.glPopDebugGroup, es ? "glPopDebugGroupKHR" : "glPopDebugGroup", false);
}

// The rows whose condition is an extension, in the table's order after the
// texture views.
void LoadGLExtensionEntryPoints(GLApi& api, int level)
{
    // A slot that already holds a function keeps it, so a name here counts only where no earlier
    // lookup succeeded. In an else-if pair the first extension decides: when it is present, the
    // second one's name is not tried even if the first lookup fails.
    if (Has(kGL_OES_texture_3D))
    {
        FillIfNull(api.glTexImage3D, "glTexImage3DOES");
        FillIfNull(api.glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (Has(kGL_OES_vertex_array_object))
    {
        FillIfNull(api.glBindVertexArray, "glBindVertexArrayOES");
        FillIfNull(api.glDeleteVertexArrays, "glDeleteVertexArraysOES");
        FillIfNull(api.glGenVertexArrays, "glGenVertexArraysOES");
    }
    if (Has(kGL_EXT_draw_buffers))
        FillIfNull(api.glDrawBuffers, "glDrawBuffersEXT");
    else if (Has(kGL_NV_draw_buffers))
        FillIfNull(api.glDrawBuffers, "glDrawBuffersNV");
    if (Has(kGL_NV_read_buffer))
        FillIfNull(api.glReadBuffer, "glReadBufferNV");
    if (Has(kGL_NV_framebuffer_blit))
        FillIfNull(api.glBlitFramebuffer, "glBlitFramebufferNV");
    // glDiscardFramebufferEXT takes the same target, count and attachment list as
    // glInvalidateFramebuffer, so it can stand in that slot.
    if (Has(kGL_EXT_discard_framebuffer))
        FillIfNull(api.glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (Has(kGL_EXT_map_buffer_range))
    {
        FillIfNull(api.glMapBufferRange, "glMapBufferRangeEXT");
        FillIfNull(api.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        FillIfNull(api.glUnmapBuffer, "glUnmapBufferOES");
        FillIfNull(api.glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (Has(kGL_OES_mapbuffer))
    {
        FillIfNull(api.glMapBufferOES, "glMapBufferOES");
        FillIfNull(api.glUnmapBuffer, "glUnmapBufferOES");
    }
    if (Has(kGL_OES_get_program_binary))
    {
        FillIfNull(api.glGetProgramBinary, "glGetProgramBinaryOES");
        FillIfNull(api.glProgramBinary, "glProgramBinaryOES");
    }
    if (Has(kGL_OES_copy_image))
        FillIfNull(api.glCopyImageSubData, "glCopyImageSubDataOES");
    else if (Has(kGL_EXT_copy_image))
        FillIfNull(api.glCopyImageSubData, "glCopyImageSubDataEXT");
    if (Has(kGL_OES_tessellation_shader))
        FillIfNull(api.glPatchParameteri, "glPatchParameteriOES");
    else if (Has(kGL_EXT_tessellation_shader))
        FillIfNull(api.glPatchParameteri, "glPatchParameteriEXT");
    if (Has(kGL_OES_draw_elements_base_vertex))
    {
        FillIfNull(api.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        FillIfNull(api.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (Has(kGL_EXT_draw_elements_base_vertex))
    {
        FillIfNull(api.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        FillIfNull(api.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (Has(kGL_ARB_sparse_texture))
        FillIfNull(api.glTexPageCommitment, "glTexPageCommitmentARB");
    else if (Has(kGL_EXT_sparse_texture))
        FillIfNull(api.glTexPageCommitment, "glTexPageCommitmentEXT");
    if (Has(kGL_EXT_clip_control))
        FillIfNull(api.glClipControl, "glClipControlEXT");
    if (Has(kGL_EXT_texture_storage))
    {
        FillIfNull(api.glTexStorage2D, "glTexStorage2DEXT");
        FillIfNull(api.glTexStorage3D, "glTexStorage3DEXT");
    }
    if (Has(kGL_KHR_blend_equation_advanced))
        FillIfNull(api.glBlendBarrier, "glBlendBarrierKHR");
    else if (Has(kGL_NV_blend_equation_advanced))
        FillIfNull(api.glBlendBarrier, "glBlendBarrierNV");
    // The bounds are ES 3.0 and ES 3.1 AEP, so desktop levels skip multiview even when they list
    // the extension. The multisampled variant needs both extensions.
    if (IsGLLevelBetween(level, 2, 4) && Has(kGL_OVR_multiview))
    {
        FillIfNull(api.glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR");
        if (Has(kGL_OVR_multiview_multisampled_render_to_texture))
            FillIfNull(api.glFramebufferTextureMultisampleMultiviewOVR, "glFramebufferTextureMultisampleMultiviewOVR");
    }
}
} // namespace

void LoadGLEntryPoints(GLApi& api, int level)
{
// Every slot of the table is written here, with null where nothing is found, so no pointer from an
// earlier context is left behind. It has to come first, as FillIfNull below acts only on null
// slots.
#define GL_CORE_ENTRY(name, result, parameters) SetSlot(api.name, LookupGLProc(#name));
#define GL_FALLBACK_ENTRY(name, result, parameters) api.name = nullptr;
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"
#undef GL_CORE_ENTRY
#undef GL_FALLBACK_ENTRY

    if (Has(kGL_ARB_draw_buffers_blend))
    {
        FillIfNull(api.glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        FillIfNull(api.glBlendEquationi, "glBlendEquationiARB");
        FillIfNull(api.glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    // Overrides even a core function that was found. The EXT version belongs with
    // glFramebufferTexture2DMultisampleEXT, where the driver resolves the samples itself. The IMG,
    // APPLE and NV names below matter only if neither was found.
    ReplaceIfFound(api.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
    FillIfNull(api.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT", false);
    FillIfNull(api.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG", false);
    FillIfNull(api.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG", false);
    FillIfNull(api.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE", false);
    FillIfNull(api.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV", false);
    FillIfNull(api.glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE", false);
    LoadGLDebugEntryPoints(api, level);
    FillIfNull(api.glPushGroupMarkerEXT, "glPushGroupMarkerEXT", false);
    FillIfNull(api.glPopGroupMarkerEXT, "glPopGroupMarkerEXT", false);
    FillIfNull(api.glLabelObjectEXT, "glLabelObjectEXT", false);
    FillIfNull(api.glGetObjectLabelEXT, "glGetObjectLabelEXT", false);
    FillIfNull(api.glGenQueries, "glGenQueriesEXT", false);
    FillIfNull(api.glDeleteQueries, "glDeleteQueriesEXT", false);
    FillIfNull(api.glBeginQuery, "glBeginQueryEXT", false);
    FillIfNull(api.glEndQuery, "glEndQueryEXT", false);
    FillIfNull(api.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", false);
    FillIfNull(api.glGetQueryObjectui64v, "glGetQueryObjectui64vNV", false);
    if (IsGLLevelBetween(level, 3, 4))
        FillIfNull(api.glTexBuffer, "glTexBufferEXT", false);
    else if (IsGLLevelBetween(level, 10, 12))
        FillIfNull(api.glTexBuffer, "glTexBuffer", false);
    // Texture views are core from desktop 4.3, and ARB_texture_view uses the same plain name, so
    // one lookup serves both; the ES extensions have suffixed names.
    if (IsGLLevelBetween(level, 10, 12) || Has(kGL_ARB_texture_view))
        FillIfNull(api.glTextureView, "glTextureView");
    else if (Has(kGL_OES_texture_view))
        FillIfNull(api.glTextureView, "glTextureViewOES");
    else if (Has(kGL_EXT_texture_view))
        FillIfNull(api.glTextureView, "glTextureViewEXT");
    LoadGLExtensionEntryPoints(api, level);
    FillIfNull(api.glTexImage2DMultisample, "glTexImage2DMultisample", false);
    FillIfNull(api.glTexStorage2DMultisample, "glTexStorage2DMultisample", false);
    if (Has(kGL_ARB_direct_state_access))
        FillIfNull(api.glGetTextureParameteriv, "glGetTextureParameteriv");
}

void GatherGLExtensionNames(GLApi& api, GLExtensionNameList& names)
{
    // Init then parses an empty list, which leaves all extension bits off.
    if (HasCommandLineArgument("no-extensions"))
        return;
    if (ReadsExtensionString(api))
    {
        const char* text = GLStringOrNull(api, GL_EXTENSIONS);
        if (text == nullptr)
            return;
        // Splits at spaces without copying: each slice points into the driver's string. For GL_A
        // GL_B the first pass takes 4 characters, steps over the space and goes on at GL_B.
        // Doubled or leading spaces give a length of 0 and add nothing.
        while (*text != '\0')
        {
            const char* end = std::strchr(text, ' ');
            const size_t length = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
            if (length > 0)
                names.push_back(GLNameSlice{text, length});
            text += length;
            if (*text == ' ')
                ++text;
        }
        return;
    }
    if (api.glGetIntegerv == nullptr || api.glGetStringi == nullptr)
        return;
    GLint count = 0;
    api.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    if (count <= 0)
        return;
    names.reserve(names.size() + static_cast<size_t>(count));
    for (GLint index = 0; index < count; ++index)
    {
        const char* name = reinterpret_cast<const char*>(api.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(index)));
        if (name != nullptr)
            names.push_back(GLNameSlice{name, std::strlen(name)});
    }
}

void ClearGLExtensions()
{
    gGLExtensions = GLExtensionSet();
}

void ParseGLExtensions(const GLExtensionNameList& names)
{
    ClearGLExtensions();
    for (const GLNameSlice& name : names)
    {
        // The prefix picks the table: GL_ and GLX_ names go to the GL bits, and a bare name such
        // as OES_texture_float is looked up among the WebGL names. Names in neither table are
        // dropped, and a repeated name sets the same bit again.
        if (BeginsWith(name, "GL_") || BeginsWith(name, "GLX_"))
        {
            const int index = FindExtensionName(kGLExtensionEnumNames, kGLExtensionCount, name);
            if (index >= 0)
                gGLExtensions.gl[index >> 5] |= 1u << (index & 31);
        }
        else
        {
            const int index = FindExtensionName(kWebGLExtensionEnumNames, kWebGLExtensionCount, name);
            if (index >= 0)
                gGLExtensions.webgl |= 1u << index;
        }
    }
}

core::string JoinGLExtensionNames(const GLExtensionNameList& names)
{
    core::string joined;
    if (names.empty())
        return joined;
    joined.reserve(names.size() * 32);
    for (const GLNameSlice& name : names)
    {
        joined += ' ';
        joined.append(name.text, name.length);
    }
    return joined;
}

bool QueryGLExtension(GLApi& api, const char* name)
{
    // Asks the driver itself and not gGLExtensions, so it also answers for names the extension
    // table lacks.
    if (name == nullptr || HasCommandLineArgument("no-extensions"))
        return false;
    const size_t length = std::strlen(name);
    if (length == 0)
        return false;
    if (CurrentCapsLevel() == kGLContextLevelES20)
    {
        const char* text = GLStringOrNull(api, GL_EXTENSIONS);
        // strstr also finds the name inside longer ones. Looking for GL_EXT_texture in
        // GL_EXT_texture_storage, the character after the match is an underscore, so endsName is
        // false and the search goes on one character further.
        for (const char* found = text != nullptr ? std::strstr(text, name) : nullptr; found != nullptr;
             found = std::strstr(found + 1, name))
        {
            const bool startsName = found == text || found[-1] == ' ';
            const bool endsName = found[length] == ' ' || found[length] == '\0';
            if (startsName && endsName)
                return true;
        }
        return false;
    }
    if (api.glGetIntegerv == nullptr || api.glGetStringi == nullptr)
        return false;
    GLint count = 0;
    api.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint index = 0; index < count; ++index)
    {
        const char* candidate = reinterpret_cast<const char*>(api.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(index)));
        if (candidate != nullptr && std::strcmp(candidate, name) == 0)
            return true;
    }
    return false;
}

const char* GetGLString(GLApi& api, int which)
{
    static const GLenum kWhich[3] = {GL_VENDOR, GL_RENDERER, GL_VERSION};
    if (which < 0 || which > 2)
        return "";
    const char* text = GLStringOrNull(api, kWhich[which]);
    return text != nullptr ? text : "";
}

bool GLApi::Init(GLApi& api, GraphicsCaps& caps, int& level)
{
    api.m_ContextHandle = GetCurrentGLContextHandle();
    api.m_Caps = &caps;
    gActiveGLApi = &api;
    gActiveGLCaps = &caps.gles;
    // Set before names are gathered, because the choice between the one extension string and the
    // indexed query reads the level from the active caps.
    caps.gles.contextLevel = level;
    LoadGLBootstrapEntryPoints(api);
    if (api.m_ContextHandle == kNoGLContextHandle)
    {
        ErrorString("OpenGL ES: no GL context is current on this thread");
        return false;
    }
    if (api.glGetString == nullptr || api.glGetIntegerv == nullptr)
    {
        ErrorString("OpenGL ES: the driver has no glGetString or glGetIntegerv");
        return false;
    }

    GLExtensionNameList names(kMemTempAlloc);
    // The order matters: LoadGLEntryPoints tests the extension bits that ParseGLExtensions sets,
    // and InitGLCaps comes after the load with the names still at hand. The slices in names point
    // into driver strings, so the list serves only during Init.
    GatherGLExtensionNames(api, names);
    ParseGLExtensions(names);
    LoadGLEntryPoints(api, level);
    InitGLCaps(api, caps, level, names);

    GLTranslationTables& tables = api.m_Translation;
    const bool separate = caps.gles.hasSeparateReadDrawFramebuffers;
    // Index 0 is the draw target and 1 the read target. Where GL cannot bind them apart both are
    // GL_FRAMEBUFFER, so a bind through either entry sets the one binding.
    tables.framebufferTargets[0] = separate ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    tables.framebufferTargets[1] = separate ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    const bool khr = caps.gles.hasKHRDebug;
    // EXT_debug_label has its own constants for the first five kinds, while KHR_debug uses the
    // plain ones; the last five are the same in both. The position here is the index into
    // labelKinds.
    const GLenum labels[10] = {khr ? GLenum(GL_BUFFER) : GLenum(GL_BUFFER_OBJECT_EXT),
                               khr ? GLenum(GL_SHADER) : GLenum(GL_SHADER_OBJECT_EXT),
                               khr ? GLenum(GL_PROGRAM) : GLenum(GL_PROGRAM_OBJECT_EXT),
                               khr ? GLenum(GL_VERTEX_ARRAY) : GLenum(GL_VERTEX_ARRAY_OBJECT_EXT),
                               khr ? GLenum(GL_QUERY) : GLenum(GL_QUERY_OBJECT_EXT),
                               GL_TRANSFORM_FEEDBACK,
                               GL_SAMPLER,
                               GL_TEXTURE,
                               GL_RENDERBUFFER,
                               GL_FRAMEBUFFER};
    std::memcpy(tables.labelKinds, labels, sizeof(labels));
    FillGLVertexFormatTable(level, tables.vertexFormats);
    FillGLFormatTable(level, caps, tables.formats);
    for (TextureUnit& unit : api.m_TextureUnits)
        unit.target = GL_TEXTURE_2D;
    return true;
}
