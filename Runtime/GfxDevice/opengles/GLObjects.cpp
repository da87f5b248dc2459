/*
 * Puts a context into a known starting state, copies between framebuffers, and creates, checks,
 * labels and deletes shaders and programs. ResetState must run with the context current before the
 * cached setters can be relied on, because it is where cache and context are made to agree.
 * Shaders and programs go through create, then check, then delete. The check and delete methods
 * take the handle by reference and overwrite it with -1 once the object is gone, so a stale handle
 * is recognised later.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Forces every state it covers into GL and into the cache together. While m_CacheValid is false
// the cached setters issue their GL call even if the record already matches, so the flag must go
// down before the first setter and come back up only after the last.
void GLApi::ResetState(GLContextObject defaultFramebuffer, GLContextObject defaultVertexArray)
{
    const GraphicsCaps& caps = *m_Caps;
    const GLCapsSection& gl = caps.gles;
    const int level = gl.contextLevel;
    m_ContextHandle = GetCurrentGLContextHandle();
    m_OwnerThread = GetCurrentThreadID();
    m_CacheValid = false;
    ++m_VertexInputStamp;
    ++m_IndexedBindingStamp;
    m_EnabledCaps = 0;
    m_StencilStateSet = false;
    m_StencilCleared = false;

    for (GLCapability cap : {kGLCapDepthTest, kGLCapBlend, kGLCapSampleAlphaToCoverage, kGLCapStencilTest,
                             kGLCapPolygonOffsetFill, kGLCapScissorTest})
        DisableCap(cap);
    EnableCap(kGLCapDither);
    if (IsDesktopGLLevel(level) && caps.hasMultiSample)
        EnableCap(kGLCapMultisample);
    if (gl.hasSeamlessCubemaps)
        EnableCap(kGLCapTextureCubeMapSeamless);
    if (gl.hasProgramPointSize)
        EnableCap(kGLCapProgramPointSize);
    // The device's projections give clip depth 0..w; without this the depth
    // range would still map -1..1, and only the upper half of the depth
    // buffer's values would ever be written.
    if (gl.hasClipControl)
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);

    // The depth test stays enabled with a function that accepts everything and writes turned off.
    // Depth writes only happen in GL while the test is enabled, so a later change of mask or
    // function is enough to get them.
    glDepthMask(GL_FALSE);
    EnableCap(kGLCapDepthTest);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
    {
        glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF);
        glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    glStencilMask(0xFF);

    SetCullMode(2);
    glFrontFace(GL_CW);
    if (gl.hasPolygonMode)
        SetWireframe(false);
    SetClipDistances(0);

    // -1 stands for an unknown sampler. Units that are not bound below keep it, so their first
    // BindSampler after the reset reaches GL.
    for (TextureUnit& unit : m_TextureUnits)
        unit.sampler = static_cast<GLuint>(-1);
    if (gl.hasSamplerObjects && glBindSampler != nullptr)
    {
        const int units = std::min(caps.maxTexUnits, kGLMaxTextureUnits);
        for (int unit = 0; unit < units; ++unit)
            BindSampler(unit, 0);
    }

    // Slots that are not bound below keep -1 as well, which stops a later BindBuffer from being
    // skipped on a leftover record.
    for (int slot = 0; slot < kGLBufferSlotCount; ++slot)
        m_BufferBindings[slot] = static_cast<GLuint>(-1);
    BindBuffer(kGLBufferSlotArray, 0);
    BindBuffer(kGLBufferSlotElementArray, 0);
    if (gl.hasDrawIndirect)
        BindBuffer(kGLBufferSlotDrawIndirect, 0);
    if (gl.hasCopyBuffer)
    {
        BindBuffer(kGLBufferSlotCopyRead, 0);
        BindBuffer(kGLBufferSlotCopyWrite, 0);
    }
    const bool compute = (caps.shaderCaps & 0x4000) != 0;
    const int indexedCounts[kGLIndexedKindCount] = {
        gl.hasUniformBuffers ? gl.maxUniformBufferBindings : 0,
        gl.maxTransformFeedbackBuffers,
        compute ? gl.maxShaderStorageBufferBindings : 0,
        compute ? gl.maxAtomicCounterBufferBindings : 0,
    };
    // The indexed binding points lie behind the plain slots in m_BufferBindings, one run for each
    // kind. BindBufferBase computes the same layout, so the two must change together.
    int first = kGLBufferSlotCount;
    for (int kind = 0; kind < kGLIndexedKindCount; ++kind)
    {
        const int count = std::min(indexedCounts[kind], kGLIndexedBindingCounts[kind]);
        for (int point = 0; point < count; ++point)
        {
            m_BufferBindings[first + point] = static_cast<GLuint>(-1);
            BindBufferBase(static_cast<GLIndexedBufferKind>(kind), point, 0);
        }
        // The step is the full table size of the kind, not the clamped count. If a kind reserves
        // 16 entries and the device offers 12, the next kind still starts 16 further on.
        first += kGLIndexedBindingCounts[kind];
    }
    m_PatchVertices = -1;
    if (compute)
        BindBuffer(kGLBufferSlotDispatchIndirect, 0);

    m_CurrentProgram = 0;
    m_ProgramUsesPatches = false;
    glUseProgram(0);

    // The loop counts down so that unit 0 is the active one when it ends.
    m_ActiveTextureUnit = -1;
    for (int unit = std::min(caps.maxTexUnits, kGLMaxTextureUnits) - 1; unit >= 0; --unit)
    {
        m_TextureUnits[unit].name = 0;
        BindTextureOnUnit(unit, 0, GL_TEXTURE_2D);
    }

    if (IsGLLevelBetween(level, 2, 12))
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // With an alignment of 1, rows are taken as tightly packed. Under GL's default of 4, a row of
    // 5 bytes would be stepped over as 8.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // BindFramebuffer compares with its records without looking at m_CacheValid, so they have to
    // be overwritten here for the two binds to go through.
    m_Framebuffers[0] = m_Framebuffers[1] = kGLContextObjectUnset;
    BindFramebuffer(0, defaultFramebuffer);
    BindFramebuffer(1, GLContextObject{0, m_ContextHandle});

    m_DefaultVertexArray = defaultVertexArray;
    if (gl.usesVertexArrayObjects)
    {
        m_VertexArray = kGLContextObjectUnset;
        BindVertexArray(defaultVertexArray);
    }

    const int attributes = std::min(gl.maxVertexAttribs, kGLMaxVertexAttributes);
    for (int location = 0; location < attributes; ++location)
        DisableVertexAttribute(location);
    // From here on the setters may skip calls. The stamps were already raised at the start and are
    // raised again, so a stamp taken during the reset does not match either.
    m_CacheValid = true;
    ++m_VertexInputStamp;
    ++m_IndexedBindingStamp;
}

// Copies a rectangle and then restores both framebuffer bindings. The intermediate is used only
// for a multisampled source that must also be scaled on a device without scaled resolves. It then
// has to cover the source rectangle at its original coordinates.
void GLApi::BlitFramebuffer(GLContextObject source, int readAttachment, GLContextObject destination,
                            GLContextObject intermediate, const int sourceOrigin[2], const int sourceSize[2],
                            const int destinationOrigin[2], const int destinationSize[2], int maskIndex)
{
    const GLContextObject previousDraw = m_Framebuffers[0];
    const GLContextObject previousRead = m_Framebuffers[1];
    ForgetClearedStencil();
    // GL_SAMPLES describes the framebuffer bound for drawing, so the source is put in slot 0 just
    // for this query.
    BindFramebuffer(0, source);
    const GLint samples = GetInteger(GL_SAMPLES);
    const bool sameSize = sourceSize[0] == destinationSize[0] && sourceSize[1] == destinationSize[1];
    // Equal sizes need no filtering. A scaled copy uses the scaled resolve filter for a
    // multisampled source and linear filtering for any other.
    const GLenum filter = sameSize ? GL_NEAREST : samples > 1 ? GL_SCALED_RESOLVE_NICEST_EXT : GL_LINEAR;
    const GLint previousReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    if (readAttachment != 1 && glReadBuffer != nullptr)
    {
        // A readAttachment of 1 leaves the read buffer alone. Source name 0 has no colour
        // attachments, so it takes a fixed table entry.
        const int index = source.name == 0 ? 2 : std::clamp(readAttachment, 0, 10);
        glReadBuffer(GLEnumTables::kReadBuffer[index]);
    }
    const GLbitfield mask = GLEnumTables::kBlitMask[std::clamp(maskIndex, 0, 3)];
    const int sx0 = sourceOrigin[0], sy0 = sourceOrigin[1];
    const int sx1 = sx0 + sourceSize[0], sy1 = sy0 + sourceSize[1];
    const int dx0 = destinationOrigin[0], dy0 = destinationOrigin[1];
    const int dx1 = dx0 + destinationSize[0], dy1 = dy0 + destinationSize[1];
    if (sameSize || m_Caps->gles.hasScaledBlit || samples <= 1)
    {
        BindFramebuffer(0, destination);
        glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
    }
    else
    {
        // Resolving and scaling are split. With 4 samples and 1920x1080 going to 960x540, the
        // first blit resolves at 1920x1080 into the intermediate and the second shrinks that
        // result linearly.
        BindFramebuffer(0, intermediate);
        glBlitFramebuffer(sx0, sy0, sx1, sy1, sx0, sy0, sx1, sy1, mask, GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, GL_LINEAR);
    }
    BindFramebuffer(1, previousRead);
    if (readAttachment != 1 && glReadBuffer != nullptr)
        glReadBuffer(static_cast<GLenum>(previousReadBuffer));
    BindFramebuffer(0, previousDraw);
}

// Source and destination sizes are equal here, so BlitFramebuffer takes its single-blit path and
// the unset intermediate is never bound.
void GLApi::BlitFramebufferIfSupported(GLContextObject source, int readAttachment, GLContextObject destination, int width,
                                       int height, int maskIndex)
{
    if (!m_Caps->gles.hasFramebufferBlit)
        return;
    const int origin[2] = {0, 0};
    const int size[2] = {width, height};
    BlitFramebuffer(source, readAttachment, destination, kGLContextObjectUnset, origin, size, origin, size, maskIndex);
}

// Returns 0 for a stage outside 0 to 5 or a null source. The compile result is not read here;
// CheckShader does that.
GLuint GLApi::CreateShader(int stage, const char* source)
{
    if (stage < 0 || stage >= 6 || source == nullptr)
        return 0;
    const GLuint shader = glCreateShader(GLEnumTables::kShaderStage[stage]);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

bool GLApi::CheckShader(GLuint& shader)
{
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminator, so a length of 1 means an empty log.
    if (length > 1)
    {
        dynamic_array<char> log(static_cast<size_t>(length) + 1, kMemTempAlloc);
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        log[static_cast<size_t>(length)] = '\0';
        PrintConsole("%s\n", log.data());
    }
    else
        ErrorString("GLSL compilation failed, no infolog provided");
    glDeleteShader(shader);
    shader = static_cast<GLuint>(-1);
    return false;
}

// Zero and -1 are ignored, so deleting the same handle twice is harmless. GL keeps a shader that
// is still attached to a program until it is detached.
void GLApi::DeleteShader(GLuint& shader)
{
    if (shader == 0 || shader == static_cast<GLuint>(-1))
        return;
    glDeleteShader(shader);
    shader = static_cast<GLuint>(-1);
}

// A zero shader means the stage is absent. The program is returned unlinked, unlike the one from
// CreateComputeProgram, so LinkProgram has to follow before CheckProgram.
GLuint GLApi::CreateProgram(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment)
{
    const GLuint program = glCreateProgram();
    for (GLuint shader : {vertex, hull, domain, geometry, fragment})
        if (shader != 0)
            glAttachShader(program, shader);
    return program;
}

GLuint GLApi::CreateComputeProgram(GLuint shader)
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    return program;
}

void GLApi::LinkProgram(GLuint program)
{
    glLinkProgram(program);
}

bool GLApi::CheckProgram(GLuint& program)
{
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 1)
    {
        dynamic_array<char> log(static_cast<size_t>(length) + 1, kMemTempAlloc);
        glGetProgramInfoLog(program, length, nullptr, log.data());
        log[static_cast<size_t>(length)] = '\0';
        ErrorString(Format("-------- GLSL link error: %s\n\n", log.data()).c_str());
    }
    else
        ErrorString("-------- GLSL link failed, no info log provided.");
    DeleteProgram(program);
    // DeleteProgram returns early for 0 and leaves it unchanged, so the failure value is written
    // here for that case too.
    program = static_cast<GLuint>(-1);
    return false;
}

void GLApi::DeleteProgram(GLuint& program)
{
    if (program == 0 || program == static_cast<GLuint>(-1))
        return;
    // GL may hand out a deleted name again. If m_CurrentProgram kept it, UseProgram would take a
    // new program of that name for the bound one and skip the call.
    if (program == m_CurrentProgram)
    {
        m_CurrentProgram = 0;
        glUseProgram(0);
    }
    glDeleteProgram(program);
    program = static_cast<GLuint>(-1);
}

void GLApi::DetachShaders(GLuint program, GLuint first, GLuint second, GLuint third, GLuint fourth)
{
    for (GLuint shader : {first, second, third, fourth})
        if (shader != 0)
            glDetachShader(program, shader);
}

void GLApi::SetObjectLabel(int kind, GLuint name, const char* text)
{
    if (!m_Caps->gles.hasDebugLabel || kind < 0 || kind >= 10 || text == nullptr)
        return;
    const GLenum type = m_Translation.labelKinds[kind];
    // Both calls take a null-terminated text here, but they ask for it differently: the KHR form
    // with length -1, the EXT form with length 0.
    if (m_Caps->gles.hasKHRDebug && glObjectLabel != nullptr)
        glObjectLabel(type, name, -1, text);
    else if (glLabelObjectEXT != nullptr)
        glLabelObjectEXT(type, name, 0, text);
}

// The buffer is not touched when labels are unsupported or an argument is rejected, so a caller
// that reads it regardless should terminate it first.
void GLApi::GetObjectLabel(int kind, GLuint name, int capacity, char* buffer)
{
    if (!m_Caps->gles.hasDebugLabel || kind < 0 || kind >= 10 || buffer == nullptr || capacity <= 0)
        return;
    const GLenum type = m_Translation.labelKinds[kind];
    if (m_Caps->gles.hasKHRDebug && glGetObjectLabel != nullptr)
        glGetObjectLabel(type, name, capacity, nullptr, buffer);
    else if (glGetObjectLabelEXT != nullptr)
        glGetObjectLabelEXT(type, name, capacity, nullptr, buffer);
}

void GLApi::InsertDebugMessage(const char* text)
{
    if (!m_Caps->gles.hasKHRDebug || glDebugMessageInsert == nullptr || text == nullptr)
        return;
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, text);
}
