/*
 * Creates, fills, maps, copies and deletes buffer objects while keeping m_BufferBindings in step
 * with what GL has bound. Uploads and mappings go through BindForUpload, which chooses the target
 * and returns the enum that the following GL call must use. DeleteBuffer is the counterpart: it
 * removes the name from every record that could still hold it, because GL may hand the same name
 * out again.
 */
#include <cstring>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
// The indexed points follow the plain slots in one array, kind after kind. Point 2 of the second
// kind is therefore at kGLBufferSlotCount + kGLIndexedBindingCounts[0] + 2.
int GLIndexedBindingIndex(GLIndexedBufferKind kind, int point)
{
    int index = kGLBufferSlotCount + point;
    for (int previous = 0; previous < kind; ++previous)
        index += kGLIndexedBindingCounts[previous];
    return index;
}
} // namespace

GLuint GLApi::GetBoundBufferBase(GLIndexedBufferKind kind, int point) const
{
    // An out-of-range kind or point answers 0, the same as a point with nothing bound.
    if (kind < 0 || kind >= kGLIndexedKindCount || point < 0 || point >= kGLIndexedBindingCounts[kind])
        return 0;
    return m_BufferBindings[GLIndexedBindingIndex(kind, point)];
}

GLenum GLApi::BindForUpload(GLuint name, int targetIndex)
{
    const GLCapsSection& gl = m_Caps->gles;
    // Either the buffer's own target or one shared upload slot for all buffers, as the caps
    // decide. A slot outside the table falls back to the array slot.
    int slot = gl.usesBufferOwnTargetForUploads ? targetIndex : gl.bufferUploadTarget;
    if (slot < 0 || slot >= kGLBufferSlotCount)
        slot = kGLBufferSlotArray;
    BindBuffer(static_cast<GLBufferSlot>(slot), name);
    return GLEnumTables::kBufferTarget[slot];
}

GLuint GLApi::CreateBuffer(int targetIndex, uint64_t size, const void* data, GLenum usage)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    const GLenum target = BindForUpload(name, targetIndex);
    // With null data GL allocates the storage and leaves its contents undefined.
    glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
    return name;
}

void GLApi::DeleteBuffer(GLuint& name)
{
    // The caller's name is set to -1 at the end, so deleting it a second time stops here.
    if (name == 0 || name == static_cast<GLuint>(-1))
        return;
    const GLCapsSection& gl = m_Caps->gles;
    auto unbindSlot = [&](GLBufferSlot slot) {
        if (m_BufferBindings[slot] != name)
            return;
        m_BufferBindings[slot] = 0;
        glBindBuffer(GLEnumTables::kBufferTarget[slot], 0);
    };
    unbindSlot(kGLBufferSlotArray);
    // Tested before unbindSlot, which clears the match. The element buffer is part of the vertex
    // array's state, so the declaration has to be bound again.
    if (m_BufferBindings[kGLBufferSlotElementArray] == name)
    {
        unbindSlot(kGLBufferSlotElementArray);
        vertexDeclarationNeedsRebind = true;
    }
    // Targets the context lacks are left alone, since binding to them is a GL error.
    if (gl.hasCopyBuffer)
    {
        unbindSlot(kGLBufferSlotCopyRead);
        unbindSlot(kGLBufferSlotCopyWrite);
    }
    if ((m_Caps->shaderCaps & 0x4000) != 0)
        unbindSlot(kGLBufferSlotDispatchIndirect);
    if (gl.hasDrawIndirect)
        unbindSlot(kGLBufferSlotDrawIndirect);
    for (int kind = 0; kind < kGLIndexedKindCount; ++kind)
        for (int point = 0; point < kGLIndexedBindingCounts[kind]; ++point)
        {
            GLuint& bound = m_BufferBindings[GLIndexedBindingIndex(static_cast<GLIndexedBufferKind>(kind), point)];
            if (bound != name)
                continue;
            bound = 0;
            ++m_IndexedBindingStamp;
            // The targets of the indexed kinds start at entry 6 of the table.
            glBindBufferBase(GLEnumTables::kBufferTarget[6 + kind], static_cast<GLuint>(point), 0);
        }
    // GL detaches the buffer from the bound vertex array's attributes too, so
    // the records naming it no longer hold: a buffer made later may get the
    // same name, and an attribute pointed at it with the same layout must
    // still reach GL.
    for (GLVertexAttributeRecord& record : m_VertexAttributes)
        if (record.buffer == name)
        {
            record.buffer = 0;
            // No real layout has a stride of -1, so the record cannot match one.
            record.stride = -1;
            ++m_VertexInputStamp;
        }
    glDeleteBuffers(1, &name);
    name = static_cast<GLuint>(-1);
}

void GLApi::BufferData(GLuint name, int targetIndex, uint64_t size, const void* data, GLenum usage)
{
    glBufferData(BindForUpload(name, targetIndex), static_cast<GLsizeiptr>(size), data, usage);
}

void GLApi::BufferSubData(GLuint name, int targetIndex, uint64_t offset, uint64_t size, const void* data)
{
    glBufferSubData(BindForUpload(name, targetIndex), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
}

void* GLApi::MapBufferRange(GLuint name, int targetIndex, uint64_t offset, uint64_t length, GLbitfield access)
{
    return glMapBufferRange(BindForUpload(name, targetIndex), static_cast<GLintptr>(offset),
                            static_cast<GLsizeiptr>(length), access);
}

void GLApi::UnmapBuffer(GLuint name, int targetIndex)
{
    // Bound again because other buffers may have used the target since the mapping.
    glUnmapBuffer(BindForUpload(name, targetIndex));
}

void GLApi::FlushMappedRange(GLuint name, int targetIndex, uint64_t offset, uint64_t length)
{
    // GL counts this offset from the start of the mapped range, not from the start of the buffer.
    glFlushMappedBufferRange(BindForUpload(name, targetIndex), static_cast<GLintptr>(offset),
                             static_cast<GLsizeiptr>(length));
}

void GLApi::CopyBufferSubData(GLuint source, GLuint destination, uint64_t sourceOffset, uint64_t destinationOffset,
                              uint64_t size)
{
    BindForUpload(destination, kGLBufferSlotCopyWrite);
    BindBuffer(kGLBufferSlotCopyRead, source);
    glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sourceOffset),
                        static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size));
}

void GLApi::ClearBuffer(GLuint name, int targetIndex, uint64_t offset, uint64_t length)
{
    // The whole range is overwritten, so its old contents may be discarded instead of being waited
    // for or copied.
    void* mapped = MapBufferRange(name, targetIndex, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped != nullptr)
        std::memset(mapped, 0, static_cast<size_t>(length));
    UnmapBuffer(name, targetIndex);
}
