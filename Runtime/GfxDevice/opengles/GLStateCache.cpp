/*
 * Issues binding, state, draw and clear calls to GL while recording what was last set, so that
 * repeated settings cost no GL call. Most setters compare with the record, skip when the cache is
 * valid and nothing changed, and otherwise update record and GL together. State changed in GL
 * behind these records leads to wrongly skipped calls until the next reset. Framebuffers and
 * vertex arrays carry the context they were made in, because such names mean nothing in another
 * context. Draws rely on the program, buffers and attributes set beforehand. The record of a
 * cleared stencil is dropped whenever something may change it.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A primitive outside 0 to 5 is drawn as triangles.
GLenum PrimitiveMode(int primitive)
{
    return primitive >= 0 && primitive < 6 ? GLEnumTables::kPrimitive[primitive] : GL_TRIANGLES;
}

// With a buffer bound, GL reads its pointer parameters as byte offsets into that buffer, so the
// number is passed in pointer form and never dereferenced here.
const void* OffsetPointer(uint64_t offset)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}
} // namespace

// Keeps the address of the caps, not a copy, so values filled in later are seen by the checks in
// this class.
GLApi::GLApi() : m_Caps(&GetGraphicsCaps()), m_OwnerThread(GetCurrentThreadID()) {}

// Without a platform callback this yields kNoGLContextHandle, the value SetContextHandle refuses.
uintptr_t GetCurrentGLContextHandle()
{
    GLPlatformServices& services = GetGLPlatformServices();
    return services.currentNativeContext != nullptr ? services.currentNativeContext() : kNoGLContextHandle;
}

// Name 0 is valid in any context. An object from another context becomes -1, because its number
// could belong to an unrelated object in the current one.
GLuint GLApi::ContextName(GLContextObject object) const
{
    if (object.name == 0)
        return 0;
    return object.context == m_ContextHandle ? object.name : static_cast<GLuint>(-1);
}

// Sets GL and the record without comparing. Each capability owns one bit of m_EnabledCaps, so its
// enum value must stay below 32.
void GLApi::EnableCapAlways(GLCapability cap, bool enable)
{
    const GLenum value = GLEnumTables::kCapability[cap];
    if (enable)
    {
        m_EnabledCaps |= 1u << cap;
        glEnable(value);
    }
    else
    {
        m_EnabledCaps &= ~(1u << cap);
        glDisable(value);
    }
}

void GLApi::EnableCap(GLCapability cap)
{
    if (m_CacheValid && IsCapEnabled(cap))
        return;
    EnableCapAlways(cap, true);
}

void GLApi::DisableCap(GLCapability cap)
{
    if (m_CacheValid && !IsCapEnabled(cap))
        return;
    EnableCapAlways(cap, false);
}

void GLApi::UseProgram(GLuint program, bool usesPatches)
{
    // Stored before the early return, so the flag follows the latest call even if the program is
    // already bound. DrawArrays and DrawElements choose GL_PATCHES from it.
    m_ProgramUsesPatches = usesPatches;
    if (m_CacheValid && m_CurrentProgram == program)
        return;
    m_CurrentProgram = program;
    glUseProgram(program);
}

void GLApi::SetPatchVertices(int count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    if (glPatchParameteri != nullptr)
        glPatchParameteri(GL_PATCH_VERTICES, count);
}

// Mode 0 turns culling off, 1 culls front faces and 2 back faces; other values are ignored. Going
// 2, 0, 2 sets the face again on the last step, since the record then holds 0.
void GLApi::SetCullMode(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    if (m_CacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    if (mode == 0)
    {
        DisableCap(kGLCapCullFace);
        return;
    }
    glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
    EnableCap(kGLCapCullFace);
}

void GLApi::SetWireframe(bool on)
{
    if (!m_Caps->gles.hasPolygonMode || glPolygonMode == nullptr)
        return;
    if (m_CacheValid && m_Wireframe == on)
        return;
    m_Wireframe = on;
    // GL has separate polygon offset switches for filled and line rasterisation, so the line one
    // is switched together with the mode.
    if (on)
        EnableCap(kGLCapPolygonOffsetLine);
    else
        DisableCap(kGLCapPolygonOffsetLine);
    glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
}

void GLApi::SetClipDistances(uint32_t mask)
{
    if (!m_Caps->gles.hasClipDistance)
        return;
    // Only differing bits reach GL. Going from 0b0011 to 0b0110 gives 0b0101: distance 0 is
    // disabled, 2 is enabled and 1 is left alone. Without a valid cache all eight are set.
    const uint32_t changed = m_CacheValid ? (mask ^ m_ClipDistanceMask) : 0xFFu;
    for (int bit = 0; bit < 8; ++bit)
    {
        if ((changed & (1u << bit)) == 0)
            continue;
        if (mask & (1u << bit))
            glEnable(GL_CLIP_DISTANCE0 + bit);
        else
            glDisable(GL_CLIP_DISTANCE0 + bit);
    }
    m_ClipDistanceMask = mask;
}

namespace
{
// Whether a draw under the state can change a stencil value: the test on,
// some bits writable and an operation other than keep (0) on either face.
bool WritesStencil(const GfxStencilState& state)
{
    if (!state.stencilEnable || state.writeMask == 0)
        return false;
    // The fail operations count too, since they can change the stencil value even where the pixel
    // itself is rejected.
    for (uint8_t operation : {state.stencilPassOpFront, state.stencilFailOpFront, state.stencilZFailOpFront, state.stencilPassOpBack,
                              state.stencilFailOpBack, state.stencilZFailOpBack})
        if (operation != 0)
            return true;
    return false;
}
} // namespace

void GLApi::SetStencilState(const GfxStencilState& state, int reference)
{
    // Has to come before the early return: setting the same writing state again still announces
    // draws that may change the stencil.
    if (WritesStencil(state))
        ForgetClearedStencil();
    // The comparison is bytewise, so differing padding would at worst cause a redundant update.
    // m_StencilStateSet keeps the first call after a reset from matching an old record.
    if (m_CacheValid && m_StencilStateSet && m_StencilReference == reference &&
        std::memcmp(&m_StencilState, &state, sizeof(state)) == 0)
        return;
    m_StencilState = state;
    m_StencilReference = reference;
    m_StencilStateSet = true;
    if (state.stencilEnable)
        EnableCap(kGLCapStencilTest);
    else
        DisableCap(kGLCapStencilTest);
    const GLDepthStencilState converted = ConvertDepthStencilState(GfxDepthState{}, state);
    glStencilFuncSeparate(GL_FRONT, converted.front[0], reference, state.readMask);
    // The converted arrays hold function, pass, fail and depth fail, while GL expects fail, depth
    // fail and pass; hence the indices 2, 3, 1.
    glStencilOpSeparate(GL_FRONT, converted.front[2], converted.front[3], converted.front[1]);
    glStencilFuncSeparate(GL_BACK, converted.back[0], reference, state.readMask);
    glStencilOpSeparate(GL_BACK, converted.back[2], converted.back[3], converted.back[1]);
    // Applies to both faces. GL also applies this mask to stencil clears, so it affects a later
    // Clear.
    glStencilMask(state.writeMask);
}

// Slot 0 is the draw binding and slot 1 the read binding. Name 0 counts as already bound whichever
// context it is tagged with. The check does not consult m_CacheValid, so forcing a bind means
// overwriting the record first.
void GLApi::BindFramebuffer(int slot, GLContextObject framebuffer)
{
    slot &= 1;
    const GLenum target = m_Translation.framebufferTargets[slot];
    if (m_Framebuffers[slot] == framebuffer || (framebuffer.name == 0 && m_Framebuffers[slot].name == 0))
        return;
    ForgetClearedStencil();
    glBindFramebuffer(target, ContextName(framebuffer));
    m_Framebuffers[slot] = framebuffer;
    // GL_FRAMEBUFFER binds for drawing and reading at once, so the other slot's record has to
    // follow.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[slot ^ 1] = framebuffer;
}

bool GLApi::SetContextHandle(uintptr_t handle)
{
    if (handle == kNoGLContextHandle)
        return false;
    m_ContextHandle = handle;
    return true;
}

// Tags the name with the current handle, which ContextName compares on each later use.
GLContextObject GLApi::GenFramebuffer()
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return GLContextObject{name, m_ContextHandle};
}

void GLApi::DeleteFramebuffer(GLContextObject& framebuffer, GLContextObject replacement)
{
    if (framebuffer.name == 0 || framebuffer == kGLContextObjectUnset)
        return;
    ForgetClearedStencil();
    // A replacement equal to the framebuffer being deleted would bind a dying name again, so name
    // 0 is used instead.
    const GLContextObject rebind = replacement == framebuffer ? GLContextObject{0, m_ContextHandle} : replacement;
    for (int slot = 0; slot < 2; ++slot)
        if (m_Framebuffers[slot] == framebuffer)
            BindFramebuffer(slot, rebind);
    // For a framebuffer of another context this is -1, a name GL silently ignores, so an object of
    // the current context with the same number is not deleted.
    const GLuint name = ContextName(framebuffer);
    glDeleteFramebuffers(1, &name);
    framebuffer = kGLContextObjectUnset;
}

// Without vertex array support the name stays 0, which ContextName passes through as 0.
GLContextObject GLApi::GenVertexArray()
{
    GLuint name = 0;
    if (glGenVertexArrays != nullptr)
        glGenVertexArrays(1, &name);
    return GLContextObject{name, m_ContextHandle};
}

void GLApi::BindVertexArray(GLContextObject vertexArray)
{
    if (m_CacheValid && m_VertexArray == vertexArray)
        return;
    if (m_CacheValid && vertexArray.name == 0 && m_VertexArray.name == 0)
        return;
    m_VertexArray = vertexArray;
    // Attribute settings belong to the vertex array object, so a switch counts as a change of
    // vertex input.
    ++m_VertexInputStamp;
    if (glBindVertexArray != nullptr)
        glBindVertexArray(ContextName(vertexArray));
}

bool GLApi::IsVertexArray(GLContextObject vertexArray)
{
    return glIsVertexArray != nullptr && glIsVertexArray(ContextName(vertexArray)) == GL_TRUE;
}

void GLApi::BindBufferBase(GLIndexedBufferKind kind, int point, GLuint buffer)
{
    if (kind < 0 || kind >= kGLIndexedKindCount || point < 0 || point >= kGLIndexedBindingCounts[kind])
        return;
    // Skips the plain slots and the runs of all earlier kinds. Kind 2, point 3 lands at
    // kGLBufferSlotCount plus the counts of kinds 0 and 1 plus 3.
    int index = kGLBufferSlotCount + point;
    for (int previous = 0; previous < kind; ++previous)
        index += kGLIndexedBindingCounts[previous];
    if (m_CacheValid && m_BufferBindings[index] == buffer)
        return;
    m_BufferBindings[index] = buffer;
    ++m_IndexedBindingStamp;
    glBindBufferBase(GLEnumTables::kBufferTarget[6 + kind], static_cast<GLuint>(point), buffer);
}

// The slot is not range checked and must be below kGLBufferSlotCount.
void GLApi::BindBuffer(GLBufferSlot slot, GLuint buffer)
{
    if (m_CacheValid && m_BufferBindings[slot] == buffer)
        return;
    m_BufferBindings[slot] = buffer;
    glBindBuffer(GLEnumTables::kBufferTarget[slot], buffer);
}

// The element array binding is part of the bound vertex array object. The flag is raised even when
// BindBuffer finds nothing to change.
void GLApi::BindElementArrayBuffer(GLuint buffer)
{
    BindBuffer(kGLBufferSlotElementArray, buffer);
    vertexDeclarationNeedsRebind = true;
}

// The unit is not checked here. BindTexture ignores calls while the recorded unit is out of range,
// and BindTextureOnUnit checks before it gets here.
void GLApi::SetActiveTextureUnit(int unit)
{
    if (m_CacheValid && m_ActiveTextureUnit == unit)
        return;
    m_ActiveTextureUnit = unit;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

void GLApi::BindTexture(GLuint name, GLenum target)
{
    if (m_ActiveTextureUnit < 0 || m_ActiveTextureUnit >= kGLMaxTextureUnits)
        return;
    TextureUnit& unit = m_TextureUnits[m_ActiveTextureUnit];
    // A unit has one record for name and target together. Binding 2D texture 5, cube map 7 and
    // then 5 again reaches GL three times.
    if (m_CacheValid && unit.name == name && unit.target == target)
        return;
    unit.name = name;
    unit.target = target;
    glBindTexture(target, name);
}

void GLApi::BindTextureOnUnit(int unit, GLuint name, GLenum target)
{
    if (unit < 0 || unit >= kGLMaxTextureUnits)
        return;
    SetActiveTextureUnit(unit);
    BindTexture(name, target);
}

// Binds 0 to the recorded target of each unit that holds the name, then makes the earlier unit
// active again. A record left with a deleted name would make BindTexture skip a new texture that
// received the same name.
void GLApi::UnbindTextureEverywhere(GLuint name)
{
    const int previous = m_ActiveTextureUnit;
    const int units = std::min(m_Caps->maxTexUnits, kGLMaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
        if (m_TextureUnits[unit].name == name)
            BindTextureOnUnit(unit, 0, m_TextureUnits[unit].target);
    if (previous >= 0)
        SetActiveTextureUnit(previous);
}

// glBindSampler takes the unit as an argument, so the active texture unit does not change.
void GLApi::BindSampler(int unit, GLuint sampler)
{
    if (unit < 0 || unit >= kGLMaxTextureUnits)
        return;
    if (m_CacheValid && m_TextureUnits[unit].sampler == sampler)
        return;
    m_TextureUnits[unit].sampler = sampler;
    if (glBindSampler != nullptr)
        glBindSampler(static_cast<GLuint>(unit), sampler);
}

void GLApi::DisableVertexAttribute(int location)
{
    if (location < 0 || location >= kGLMaxVertexAttributes)
        return;
    if (m_CacheValid && (m_EnabledAttributes & (1u << location)) == 0)
        return;
    m_EnabledAttributes &= ~(1u << location);
    // The record is cleared too, so old pointer settings are not taken for current ones when the
    // attribute is enabled again.
    m_VertexAttributes[location] = GLVertexAttributeRecord();
    ++m_VertexInputStamp;
    glDisableVertexAttribArray(static_cast<GLuint>(location));
}

// A nonzero stride sources the attribute from the buffer. Stride 0, which GL itself would read as
// tightly packed, here means one constant value for all vertices.
void GLApi::SetVertexAttribute(int location, GLuint buffer, int format, int count, int stride, uint64_t offset)
{
    const bool asFloat = (format & kGLVertexAttributeAsFloat) != 0;
    const int baseFormat = format & ~kGLVertexAttributeAsFloat;
    if (location < 0 || location >= kGLMaxVertexAttributes || baseFormat < 0 || baseFormat >= kGLVertexFormatCount)
        return;
    if (stride != 0)
    {
        if (!m_CacheValid || (m_EnabledAttributes & (1u << location)) == 0)
        {
            m_EnabledAttributes |= 1u << location;
            ++m_VertexInputStamp;
            glEnableVertexAttribArray(static_cast<GLuint>(location));
        }
    }
    else
        DisableVertexAttribute(location);
    GLVertexAttributeRecord& record = m_VertexAttributes[location];
    if (m_CacheValid && record.buffer == buffer && record.format == format && record.count == count &&
        record.stride == stride && record.offset == offset)
        return;
    record.buffer = buffer;
    record.format = static_cast<uint16_t>(format);
    record.count = static_cast<uint8_t>(count);
    record.stride = stride;
    record.offset = offset;
    ++m_VertexInputStamp;
    // glVertexAttribPointer captures whichever buffer is bound to the array slot at that moment,
    // so this bind must come first.
    BindBuffer(kGLBufferSlotArray, buffer);
    if (stride != 0)
    {
        // The low 32 bits of an entry are the GL type and the flags sit outside them. Integer
        // formats stay integers in the shader unless the caller asked for floats, in which case GL
        // converts them.
        const uint64_t entry = m_Translation.vertexFormats[baseFormat];
        const GLenum type = static_cast<GLenum>(entry & 0xFFFFFFFFu);
        if ((entry & kGLVertexFormatInteger) && !asFloat && glVertexAttribIPointer != nullptr)
            glVertexAttribIPointer(static_cast<GLuint>(location), count, type, stride, OffsetPointer(offset));
        else
            glVertexAttribPointer(static_cast<GLuint>(location), count, type,
                                  (entry & kGLVertexFormatNormalized) ? GL_TRUE : GL_FALSE, stride, OffsetPointer(offset));
        return;
    }
    static const GLfloat kConstants[6][4] = {{0, 0, -1, 0}, {1, 0, 0, -1}, {0, 0, 1, 0},
                                             {1, 0, 0, 1},  {1, 1, 1, 1},  {0, 0, 0, 0}};
    // For a constant the offset selects a row and is not a buffer position. Base format 2 with
    // offset 8 gives choice 4, which is {1, 1, 1, 1}; an offset not listed gives all zeros.
    int choice;
    if (baseFormat == 0)
        choice = offset == 0 ? 0 : 1;
    else
        choice = offset == 0 ? 2 : offset == 4 ? 3 : offset == 8 ? 4 : 5;
    glVertexAttrib4fv(static_cast<GLuint>(location), kConstants[choice]);
}

// Patches override the given primitive when the program uses them. Without instancing support a
// single copy is drawn, whatever the instance count.
void GLApi::DrawArrays(int primitive, int first, int count, int instances)
{
    const GLenum mode = m_ProgramUsesPatches ? GL_PATCHES : PrimitiveMode(primitive);
    if (instances > 1 && IsInstancingSupported() && glDrawArraysInstanced != nullptr)
        glDrawArraysInstanced(mode, first, count, instances);
    else
        glDrawArrays(mode, first, count);
}

void GLApi::DrawElements(int primitive, uint64_t byteOffset, int indexCount, int baseVertex, int instances, int indexSize)
{
    // The draw is dropped with a warning, since reading 32-bit indices as 16-bit ones would give
    // wrong vertices.
    if (indexSize == 4 && !m_Caps->has32BitIndexBuffer)
    {
        WarningString("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call");
        return;
    }
    const GLenum mode = m_ProgramUsesPatches ? GL_PATCHES : PrimitiveMode(primitive);
    const GLenum type = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const bool instanced = instances > 1 && IsInstancingSupported();
    const void* offset = OffsetPointer(byteOffset);
    // A base vertex of 0 has no effect, so it takes the plain calls below.
    if (baseVertex != 0 && m_Caps->gles.hasBaseVertexDraws)
    {
        if (instanced && glDrawElementsInstancedBaseVertex != nullptr)
            glDrawElementsInstancedBaseVertex(mode, indexCount, type, offset, instances, baseVertex);
        else if (glDrawElementsBaseVertex != nullptr)
            glDrawElementsBaseVertex(mode, indexCount, type, offset, baseVertex);
        return;
    }
    if (instanced && glDrawElementsInstanced != nullptr)
        glDrawElementsInstanced(mode, indexCount, type, offset, instances);
    else
        glDrawElements(mode, indexCount, type, offset);
}

// GL accepts only points, lines or triangles as the capture mode, so the primitive has to map to
// one of these. The program and the capture buffers must be bound already.
void GLApi::DrawTransformFeedback(int primitive, int vertexCount)
{
    const GLenum mode = PrimitiveMode(primitive);
    glBeginTransformFeedback(mode);
    glDrawArrays(mode, 0, vertexCount);
    glEndTransformFeedback();
}

void GLApi::DrawArraysIndirect(int primitive, GLuint argumentBuffer, uint64_t offset)
{
    BindBuffer(kGLBufferSlotDrawIndirect, argumentBuffer);
    glDrawArraysIndirect(PrimitiveMode(primitive), OffsetPointer(offset));
}

// The offset locates the draw arguments in argumentBuffer, not the indices, which come from the
// bound element array buffer.
void GLApi::DrawElementsIndirect(int primitive, GLuint argumentBuffer, uint64_t offset, int indexSize)
{
    BindBuffer(kGLBufferSlotDrawIndirect, argumentBuffer);
    glDrawElementsIndirect(PrimitiveMode(primitive), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           OffsetPointer(offset));
}

void GLApi::DispatchCompute(int x, int y, int z)
{
    glDispatchCompute(static_cast<GLuint>(x), static_cast<GLuint>(y), static_cast<GLuint>(z));
}

// The group counts are read from the buffer at this byte offset, which GL requires to be a
// multiple of 4.
void GLApi::DispatchComputeIndirect(GLuint argumentBuffer, uint64_t offset)
{
    BindBuffer(kGLBufferSlotDispatchIndirect, argumentBuffer);
    glDispatchComputeIndirect(static_cast<GLintptr>(offset));
}

// The colour is read only when the colour bit is set. An alpha-only clear narrows the colour mask,
// which glClear obeys, and afterwards opens all channels instead of restoring an earlier mask.
void GLApi::Clear(GLbitfield bits, const float color[4], bool alphaOnly, int stencil, float depth)
{
    if (bits == 0)
        return;
    if (alphaOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (bits & GL_COLOR_BUFFER_BIT)
        glClearColor(color[0], color[1], color[2], color[3]);
    if (bits & GL_DEPTH_BUFFER_BIT)
    {
        // Depths are given near 0, far 1; reversed depth stores them mirrored.
        if (m_Caps->usesReverseZ)
            depth = 1.0f - depth;
        if (m_Caps->gles.hasClearDepthf || glClearDepth == nullptr)
            glClearDepthf(depth);
        else
            glClearDepth(depth);
    }
    if (bits & GL_STENCIL_BUFFER_BIT)
    {
        // Drops the note of a cleared stencil, so NoteStencilClearedWhole has to be called after
        // Clear, not before.
        ForgetClearedStencil();
        glClearStencil(stencil);
    }
    glClear(bits);
    if (alphaOnly)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// The note holds only if the current stencil state is known and cannot write. Otherwise the next
// draw could change the stencil without SetStencilState being called to drop the note.
void GLApi::NoteStencilClearedWhole(int value)
{
    m_StencilCleared = m_CacheValid && m_StencilStateSet && !WritesStencil(m_StencilState);
    m_StencilClearedValue = value;
}

// Mode 0 only submits the queued commands, mode 1 also waits until they are done, and other values
// do nothing.
void GLApi::FlushOrFinish(int mode)
{
    if (mode == 0)
        glFlush();
    else if (mode == 1)
        glFinish();
}

void GLApi::SetDrawBuffers(int count, const GLenum* buffers)
{
    if (count <= 0 || buffers == nullptr)
        return;
    // OpenGL ES has only the list form, so it is used there even for one buffer. On desktop a
    // single buffer goes through glDrawBuffer when that is available.
    if ((count > 1 || IsGLESLevel(m_Caps->gles.contextLevel) || glDrawBuffer == nullptr) && glDrawBuffers != nullptr)
        glDrawBuffers(count, buffers);
    else if (glDrawBuffer != nullptr)
        glDrawBuffer(buffers[0]);
}

GLint GLApi::GetInteger(GLenum pname)
{
    // GL leaves the value untouched when it rejects the query, so the result is then 0.
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

// The queries describe the framebuffer bound at the time, so the default one must be bound before
// the call. Sample and coverage fields keep their initial values where the caps lack support.
GLApi::DefaultFramebufferBits GLApi::QueryDefaultFramebufferBits()
{
    DefaultFramebufferBits bits;
    glGetIntegerv(GL_RED_BITS, &bits.red);
    glGetIntegerv(GL_GREEN_BITS, &bits.green);
    glGetIntegerv(GL_BLUE_BITS, &bits.blue);
    glGetIntegerv(GL_ALPHA_BITS, &bits.alpha);
    glGetIntegerv(GL_DEPTH_BITS, &bits.depth);
    glGetIntegerv(GL_STENCIL_BITS, &bits.stencil);
    if (m_Caps->hasMultiSample)
    {
        glGetIntegerv(GL_SAMPLES, &bits.samples);
        glGetIntegerv(GL_SAMPLE_BUFFERS, &bits.sampleBuffers);
    }
    if (m_Caps->gles.hasCoverageSample)
    {
        glGetIntegerv(GL_COVERAGE_SAMPLES_NV, &bits.coverageSamples);
        glGetIntegerv(GL_COVERAGE_BUFFERS_NV, &bits.coverageBuffers);
    }
    return bits;
}
