/*
 * Turns engine compute calls into OpenGL ES calls, resolving opaque handles and buffer ids to GL
 * objects and creating buffer storage on first use. Binding a resource compares its last write
 * stamp with the barriers recorded so far and collects the barriers still needed; a dispatch
 * issues them just before it runs, while data transfers and counter copies issue theirs at once.
 * Resources therefore have to be bound before the dispatch that uses them. Append counters share
 * one GL buffer split into 4-byte slots, and a buffer's count moves between its own counter buffer
 * and a slot as slots change hands.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/ComputeKernelResources.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// The device's compute operations: programs and their uniforms, constant
// buffers, buffers, images, the shared append-counter buffer, random-write
// targets, dispatches and the memory-barrier bookkeeping that draws share.

struct ComputeProgramGLES
{
    // GL name of the linked program. CreateComputeProgram stores it, and DestroyComputeProgram
    // deletes it together with this record.
    GLuint program;
};

namespace
{
// BindCounter addresses this buffer in 4-byte steps, so 1024 bytes hold 256 counters;
// kSharedCounterSlotCount must not exceed that.
constexpr int kComputeSharedCounterBytes = 1024;
constexpr int kComputeUniformBufferTarget = 6;
constexpr int kComputeAtomicCounterTarget = 9;
// Tested against a buffer's target flags in BindComputeBuffer, where it adds the command barrier
// for buffers that may supply dispatch arguments.
constexpr uint32_t kComputeIndirectArgumentsKind = 0x100;

// The handle is the record's address, so a null handle gives a null record and callers test the
// result instead of the handle.
ComputeProgramGLES* AsComputeProgramGLES(ComputeProgramHandle program)
{
    return reinterpret_cast<ComputeProgramGLES*>(program);
}

// A constant-buffer handle is a map key widened to pointer size, not an address, and must not be
// dereferenced. A null handle gives 0, which stands for no buffer.
uint32_t ComputeConstantBufferIDOf(ConstantBufferHandle buffer)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
}

// The counter descriptor's halves: binding point (low) and byte offset (high).
int32_t CounterBindingPoint(uint64_t counter)
{
    // The signed cast makes 0xFFFFFFFF read as -1. The all-ones descriptor that
    // UpdateComputeResources passes when it has no counter data thus gives -1 in both halves, and
    // BindComputeBuffer skips the counter.
    return static_cast<int32_t>(static_cast<uint32_t>(counter & 0xFFFFFFFFu));
}
int32_t CounterOffset(uint64_t counter)
{
    // For the descriptor 0x0000000800000001 this gives byte offset 8 with binding point 1, and
    // BindCounter then uses slot 8 / 4 = 2.
    return static_cast<int32_t>(static_cast<uint32_t>(counter >> 32));
}

// The linear format a texture view reads sRGB storage through; 0 when the
// storage is not sRGB.
GLenum LinearViewFormat(GLenum internalFormat)
{
    // Image units do not accept sRGB formats, so BindImage binds such storage through a view in
    // the matching linear format.
    if (internalFormat == GL_SRGB8)
        return GL_RGB8;
    if (internalFormat == GL_SRGB8_ALPHA8)
        return GL_RGBA8;
    return 0;
}

// The texture-buffer format of a buffer by its element stride.
GraphicsFormat TextureBufferFormat(uint32_t stride)
{
    switch (stride)
    {
    case 8:
        return kFormatRG32_SFloat;
    case 12:
        return kFormatRGB32_SFloat;
    case 16:
        return kFormatRGBA32_SFloat;
    // Strides without a case of their own are read as single floats, so an element of 20 bytes
    // spans five texels.
    default:
        return kFormatR32_SFloat;
    }
}

// glProgramUniform for one uniform by base type and shape.
void SetProgramUniformValue(GLApi& api, GLuint program, const ComputeShaderUniform& uniform, int count, const void* data)
{
    const GLint location = uniform.location;
    const GLfloat* floats = static_cast<const GLfloat*>(data);
    // Only float uniforms with both dimensions above 1 take the matrix path; a 1x4 or 4x1 float
    // uniform is set as a vector below.
    if (uniform.baseType == 0 && uniform.rows > 1 && uniform.columns > 1)
    {
        using MatrixSetter = void(GL_APIENTRY*)(GLuint, GLint, GLsizei, GLboolean, const GLfloat*);
        // [columns - 2][rows - 2]
        const MatrixSetter setters[3][3] = {{api.glProgramUniformMatrix2fv, api.glProgramUniformMatrix2x3fv, api.glProgramUniformMatrix2x4fv},
                                            {api.glProgramUniformMatrix3x2fv, api.glProgramUniformMatrix3fv, api.glProgramUniformMatrix3x4fv},
                                            {api.glProgramUniformMatrix4x2fv, api.glProgramUniformMatrix4x3fv, api.glProgramUniformMatrix4fv}};
        // Has to come before the lookup, since a dimension above 4 would index past the 3x3 table.
        if (uniform.columns > 4 || uniform.rows > 4)
            return;
        // GL names matrices columns first: 4 columns and 3 rows pick setters[2][1], which is
        // glProgramUniformMatrix4x3fv.
        const MatrixSetter setter = setters[uniform.columns - 2][uniform.rows - 2];
        // An entry point may be null, in which case the uniform keeps its previous value.
        if (setter != nullptr)
            setter(program, location, count, GL_FALSE, floats);
        return;
    }
    // The larger dimension is the component count, so 1x3 and 3x1 both give index 2, the
    // three-component setter. The clamp keeps the index within 0 to 3 even when both dimensions
    // are 0.
    const int components = std::clamp(std::max(uniform.rows, uniform.columns), 1, 4) - 1;
    if (uniform.baseType == 0)
    {
        using Setter = void(GL_APIENTRY*)(GLuint, GLint, GLsizei, const GLfloat*);
        const Setter setters[4] = {api.glProgramUniform1fv, api.glProgramUniform2fv, api.glProgramUniform3fv, api.glProgramUniform4fv};
        if (setters[components] != nullptr)
            setters[components](program, location, count, floats);
    }
    else if (uniform.baseType == 1)
    {
        using Setter = void(GL_APIENTRY*)(GLuint, GLint, GLsizei, const GLint*);
        const Setter setters[4] = {api.glProgramUniform1iv, api.glProgramUniform2iv, api.glProgramUniform3iv, api.glProgramUniform4iv};
        if (setters[components] != nullptr)
            setters[components](program, location, count, static_cast<const GLint*>(data));
    }
    else
    {
        using Setter = void(GL_APIENTRY*)(GLuint, GLint, GLsizei, const GLuint*);
        // Base types other than 0 and 1 all end up here and are sent as unsigned integers.
        const Setter setters[4] = {api.glProgramUniform1uiv, api.glProgramUniform2uiv, api.glProgramUniform3uiv, api.glProgramUniform4uiv};
        if (setters[components] != nullptr)
            setters[components](program, location, count, static_cast<const GLuint*>(data));
    }
}

// Buffer data operations copy [offset, offset + size) of the buffer; a range
// outside it is refused with the operation's name rather than read or
// written past the storage.
bool ComputeDataRangeFits(const char* operation, uint64_t size, uint64_t offset, uint64_t total)
{
    // Testing the offset first keeps total - offset from wrapping, and offset + size is never
    // formed because it could overflow. With total 64 and offset 48, a size of 16 fits and 32 is
    // refused; size 0 at offset 64 fits too.
    if (offset <= total && size <= total - offset)
        return true;
    ErrorString(Format("%s: %llu bytes at offset %llu do not fit the buffer of %llu bytes", operation, static_cast<unsigned long long>(size),
                       static_cast<unsigned long long>(offset), static_cast<unsigned long long>(total))
                    .c_str());
    return false;
}
} // namespace

// Program creation, constant-buffer creation and both dispatches check this. Without the
// capability the creators hand out null handles and the dispatches do nothing.
bool GfxDeviceGLES::HasCompute() const
{
    return (m_Api.GetCaps().shaderCaps & 0x4000) != 0;
}

// The registry the compute buffers report to.

void GfxDeviceGLES::ComputeRegistry::SetComputeBuffer(ComputeBufferID id, BufferGLES* buffer)
{
    // Id 0 means no buffer and is not stored. The map holds a plain pointer and does not own the
    // buffer, so the entry has to be removed before the buffer goes away.
    if (id.m_ID != 0)
        m_Device.m_ComputeBuffers[id.m_ID] = buffer;
}

// Also empties the random-write targets that name this id, so a buffer that later receives the
// same id is not picked up through a stale target.
void GfxDeviceGLES::ComputeRegistry::RemoveComputeBuffer(ComputeBufferID id)
{
    m_Device.m_ComputeBuffers.erase(id.m_ID);
    for (RandomWriteTarget& target : m_Device.m_RandomWriteTargets)
        if (target.buffer == id)
            target.buffer = ComputeBufferID();
}

void GfxDeviceGLES::ComputeRegistry::ReleaseCounterSlot(int slot, BufferGLES* buffer)
{
    // The slot may have passed to another buffer in BindCounter, so it is cleared only while this
    // buffer still holds it. The count in the slot is not copied back.
    if (slot >= 0 && slot < kSharedCounterSlotCount && m_Device.m_CounterSlots[slot] == buffer)
        m_Device.m_CounterSlots[slot] = nullptr;
}

// Returns null for an id that is not registered; callers treat that as nothing to bind or
// dispatch.
BufferGLES* GfxDeviceGLES::LookupComputeBuffer(ComputeBufferID id) const
{
    const auto found = m_ComputeBuffers.find(id.m_ID);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

// Only drops references: no GL object is deleted and nothing returns to the pool, unlike
// ReleaseComputeObjects. With the name back at 0, the next BindCounter creates a new zeroed shared
// buffer.
void GfxDeviceGLES::ForgetComputeObjects()
{
    m_ComputeConstantBuffers.clear();
    m_SharedCounterBuffer = 0;
    std::fill(std::begin(m_CounterSlots), std::end(m_CounterSlots), nullptr);
}

void GfxDeviceGLES::ReleaseComputeObjects()
{
    // The registry is uninstalled only if it is this device's own, so one installed by someone
    // else stays in place.
    if (&GetGLComputeBufferRegistry() == &m_ComputeRegistry)
        Seam<GLComputeBufferRegistry>::Install(nullptr);
    GLBufferPool& pool = GetBufferPool();
    // These buffers came from the pool and go back to it; this has to happen before the map that
    // holds the pointers is cleared.
    for (auto& entry : m_ComputeConstantBuffers)
        pool.Release(entry.second);
    m_ComputeConstantBuffers.clear();
    if (m_SharedCounterBuffer != 0)
        m_Api.DeleteBuffer(m_SharedCounterBuffer);
    m_SharedCounterBuffer = 0;
    std::fill(std::begin(m_CounterSlots), std::end(m_CounterSlots), nullptr);
}

// Programs.

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, uint64_t codeSize, const char* name)
{
    if (!HasCompute() || code == nullptr || codeSize == 0)
        return nullptr;
    // The text ends at its terminator or at the code size.
    const size_t length = strnlen(reinterpret_cast<const char*>(code), static_cast<size_t>(codeSize));
    const core::string source(reinterpret_cast<const char*>(code), length);
    GLuint shader = m_Api.CreateShader(5, source.c_str());
    if (!m_Api.CheckShader(shader))
        return nullptr;
    GLuint program = m_Api.CreateComputeProgram(shader);
    // Starting from GL_FALSE makes a status query that writes nothing count as a failed link.
    GLint linked = GL_FALSE;
    m_Api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Deleted before the result is examined, so the success and failure paths both drop the
    // shader. A linked program no longer needs it.
    m_Api.DeleteShader(shader);
    if (linked != GL_TRUE)
    {
        ErrorString("ERROR: Unable to link compute shader!");
        m_Api.DeleteProgram(program);
        return nullptr;
    }
    if (name != nullptr && m_Api.GetCaps().gles.hasDebugLabel)
        m_Api.SetObjectLabel(2, program, name);
    // The record is built in raw memory and DestroyComputeProgram frees it without running a
    // destructor, so the struct has to stay trivially destructible.
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(ComputeProgramGLES), alignof(ComputeProgramGLES));
    ComputeProgramGLES* record = new (memory) ComputeProgramGLES{program};
    return reinterpret_cast<ComputeProgramHandle>(record);
}

// Takes the handle by reference and nulls it, so a second call with the same variable returns
// early. Other copies of the handle are left dangling.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ComputeProgramGLES* record = AsComputeProgramGLES(program);
    if (record == nullptr)
        return;
    m_Api.DeleteProgram(record->program);
    VELTO_FREE(kMemGfxDevice, record);
    program = nullptr;
}

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel* kernel,
                                                   ComputeShaderConstantBuffers* constantBuffers, ComputeShaderUniforms* uniforms, bool updateOnly)
{
    ComputeProgramGLES* record = AsComputeProgramGLES(program);
    if (record == nullptr || kernel == nullptr)
        return;
    // The reflection work is delegated to an installable hook; with no hook set, the kernel,
    // constant buffers and uniforms stay as the caller passed them.
    const GLProgramServices& hooks = GetGLProgramServices();
    if (hooks.resolveComputeResources != nullptr)
        hooks.resolveComputeResources(m_Api, record->program, kernel, constantBuffers, uniforms, updateOnly);
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, const ComputeShaderUniform* uniform, uint32_t byteCount, const void* data)
{
    ComputeProgramGLES* record = AsComputeProgramGLES(program);
    if (record == nullptr || uniform == nullptr || data == nullptr)
        return;
    // An array size of 0 marks a plain uniform and counts as one element.
    const int count = std::max(uniform->arraySize, 1);
    // Counted in 4-byte components: a 4x4 matrix array of length 2 expects 4 * 4 * 2 = 32, which
    // matches a byteCount of 128.
    const int expected = uniform->rows * uniform->columns * count;
    const int given = static_cast<int>(byteCount / 4);
    if (given > expected)
        WarningString(Format("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being discarded.",
                             given, expected)
                          .c_str());
    else if (given < expected)
    {
        // Too little data is refused because GL would read past its end. Too much is harmless,
        // since the GL call reads only as many elements as count says.
        ErrorString(Format("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.", given, expected)
                        .c_str());
        return;
    }
    SetProgramUniformValue(m_Api, record->program, *uniform, count, data);
}

// Constant buffers.

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    if (outBuffers == nullptr || sizes == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Cleared before the capability check, so each output is null rather than uninitialised
        // when compute is absent.
        outBuffers[i] = nullptr;
        if (!HasCompute())
            continue;
        // Constant buffers draw their ids from the same allocator as compute buffers, so
        // DestroyComputeConstantBuffers has to give them back with FreeComputeBufferID.
        const uint32_t id = NextComputeBufferID().m_ID;
        DataBufferGLES* buffer = GetBufferPool().Acquire(sizes[i], kGLBufferConstant, false);
        buffer->EnsureStorage(sizes[i]);
        m_ComputeConstantBuffers[id] = buffer;
        outBuffers[i] = reinterpret_cast<ConstantBufferHandle>(static_cast<uintptr_t>(id));
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers)
{
    if (buffers == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t id = ComputeConstantBufferIDOf(buffers[i]);
        // Null handles are skipped, and handles are nulled once destroyed, so the same array can
        // be passed again.
        if (id == 0)
            continue;
        const auto found = m_ComputeConstantBuffers.find(id);
        if (found != m_ComputeConstantBuffers.end())
        {
            GetBufferPool().Release(found->second);
            m_ComputeConstantBuffers.erase(found);
        }
        // Runs even when the map has no entry, for example after ForgetComputeObjects emptied it.
        // Freeing the id after the erase keeps a reused id from finding the old buffer.
        FreeComputeBufferID(ComputeBufferID(id));
        buffers[i] = nullptr;
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask, uint64_t dataSize,
                                                 const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindIndices)
{
    if (buffers == nullptr || sizes == nullptr || offsets == nullptr || bindIndices == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // A negative index skips the upload as well as the bind, so changed values for that buffer
        // are not sent by this call.
        if (bindIndices[i] < 0)
            continue;
        const auto found = m_ComputeConstantBuffers.find(ComputeConstantBufferIDOf(buffers[i]));
        if (found == m_ComputeConstantBuffers.end())
            continue;
        // A reference into the map, so that a replacement buffer acquired below is also what later
        // calls find.
        DataBufferGLES*& buffer = found->second;
        // The mask has 32 bits and a shift by 32 or more is undefined, hence the check on i first.
        // A clean buffer skips the upload but is still bound.
        if (i < 32 && (dirtyMask & (1u << i)) != 0)
        {
            // Widened to 64 bits so the sum cannot wrap. Offset 16 with size 32 needs 48 bytes; if
            // dataSize is 40, the error is logged and this buffer is neither uploaded nor bound.
            if (data == nullptr || static_cast<uint64_t>(offsets[i]) + sizes[i] > dataSize)
            {
                ErrorString(Format("Compute constant buffer %i: %u bytes at offset %u lie outside the %llu bytes of values", i, sizes[i], offsets[i],
                                   static_cast<unsigned long long>(dataSize))
                                .c_str());
                continue;
            }
            // Overwriting a buffer the GPU may still be reading would disturb earlier work, so it
            // is swapped for another from the pool. A buffer that is too small is swapped the same
            // way.
            if (buffer->InFlight() || buffer->size < sizes[i])
            {
                GetBufferPool().Release(buffer);
                buffer = GetBufferPool().Acquire(sizes[i], kGLBufferConstant, false);
            }
            buffer->Upload(0, sizes[i], data + offsets[i]);
        }
        // Reads the name after any swap, so the binding refers to the buffer that received the
        // data.
        m_Api.BindBufferBase(kGLIndexedUniform, bindIndices[i], buffer->name);
        buffer->MarkUsed();
    }
}

// Buffers, images and counters.

bool GfxDeviceGLES::EnsureComputeStorage(BufferGLES& buffer)
{
    // Update with no data is asked to create the data buffer; the pointer is fetched and tested
    // again because that may not have produced one.
    if (buffer.GetDataBuffer() == nullptr)
        buffer.Update(nullptr);
    DataBufferGLES* data = buffer.GetDataBuffer();
    if (data == nullptr)
        return false;
    data->EnsureStorage(buffer.GetBufferSize());
    // A GL name of 0 counts as failure, so callers that get true can use the name directly.
    return data->name != 0;
}

void GfxDeviceGLES::BindImage(TextureID texture, int unit, int mipLevel)
{
    if (texture.m_ID == 0)
        return;
    TextureRecordGLES* record = GetTextureRecord(texture);
    if (record == nullptr || record->glName == 0 || m_Api.glBindImageTexture == nullptr)
        return;
    GLuint name = record->glName;
    GLenum format = GetGLFormat(static_cast<GraphicsFormat>(record->format)).internalFormat;
    if (const GLenum linear = LinearViewFormat(format))
    {
        // Without texture views there is no linear way into sRGB storage, so the image unit is
        // left as it was.
        if (!m_Api.GetCaps().gles.hasTextureViews || m_Api.glTextureView == nullptr)
            return;
        // The view is created on the first such bind and kept in secondName; later binds reuse it.
        if (record->secondName == 0)
        {
            const GLuint view = GenTexture();
            const GLuint layers = record->target == GL_TEXTURE_CUBE_MAP ? 6 : (record->target == GL_TEXTURE_2D ? 1 : record->depth);
            m_Api.glTextureView(view, record->target, record->glName, linear, 0, record->mipCount, 0, layers);
            record->secondName = view;
        }
        name = record->secondName;
        format = linear;
    }
    // The barrier test has to precede the new stamp, or this bind would take its own write for an
    // earlier one.
    AddBarrierIfWritten(*record, kGLBarrierShaderImageAccess);
    // The image is bound for reading and writing, so each bind counts as a write. With
    // barrierCounter at 7 the stamp becomes 8, ahead of barriers recorded up to 7.
    record->lastWrite = m_State.barrierCounter + 1;
    // A layered binding exposes every layer or face to the shader, and GL then ignores the layer
    // argument of 0.
    const GLboolean layered = record->target != GL_TEXTURE_2D ? GL_TRUE : GL_FALSE;
    m_Api.glBindImageTexture(static_cast<GLuint>(unit), name, mipLevel, layered, 0, GL_READ_WRITE, format);
}

// The two top bits of binding select the form. With both clear it is a storage-buffer index; with
// bit 31 set, a sampled texture buffer whose unit is in the low 16 bits; with only bit 30 set, an
// image unit in the low 30 bits. So 3 is storage buffer 3, 0x80000002 is texture unit 2 and
// 0x40000001 is image unit 1.
void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, int32_t binding, uint64_t counter, bool markUsed, bool markWritten)
{
    BufferGLES* buffer = LookupComputeBuffer(id);
    if (buffer == nullptr || buffer->GetComputeRecord() == nullptr || !EnsureComputeStorage(*buffer))
        return;
    GLComputeBufferRecord& record = *buffer->GetComputeRecord();
    DataBufferGLES* data = buffer->GetDataBuffer();
    const uint32_t form = static_cast<uint32_t>(binding);
    // This value means no binding point; the barriers, stamps and counter below are still handled.
    // It has bit 30 set, so without this test it would be taken for an image unit.
    if (binding != 0x7FFFFFFF)
    {
        if ((form & 0xC0000000u) == 0)
            m_Api.BindBufferBase(kGLIndexedShaderStorage, binding, data->name);
        else if (m_Api.GetCaps().gles.hasTextureBuffers)
        {
            // One wrapper texture per buffer serves both the sampled and the image form and is
            // reused by later binds.
            if (record.textureBufferTexture.m_ID == 0)
            {
                const TextureID texture = CreateTextureID();
                TextureRecordGLES* wrapper = GetOrCreateTextureRecord(texture);
                if (wrapper != nullptr)
                {
                    wrapper->target = GL_TEXTURE_BUFFER;
                    wrapper->format = TextureBufferFormat(buffer->GetDesc().stride);
                    wrapper->glName = GenTexture();
                    SetTextureBuffer(wrapper->glName, static_cast<GraphicsFormat>(wrapper->format), data->name);
                    // Stored only once the wrapper is set up, so a failed record creation is tried
                    // again on the next bind.
                    record.textureBufferTexture = texture;
                }
            }
            const TextureRecordGLES* wrapper = GetTextureRecord(record.textureBufferTexture);
            if (wrapper != nullptr && (form & 0x80000000u) != 0)
            {
                m_State.BindTextureAndSampler(m_Api, wrapper->glName, GL_TEXTURE_BUFFER, static_cast<int>(form & 0xFFFFu), -1);
                AddBarrierIfWrittenAfter(record.lastWriteStamp, kGLBarrierTextureFetch);
            }
            else if (wrapper != nullptr && m_Api.glBindImageTexture != nullptr)
                m_Api.glBindImageTexture(form & 0x3FFFFFFFu, wrapper->glName, 0, GL_FALSE, 0, GL_READ_WRITE,
                                         GetGLFormat(static_cast<GraphicsFormat>(wrapper->format)).internalFormat);
        }
    }
    // Requested before lastWriteStamp is renewed below, so the test sees earlier writes and not
    // the one this bind announces.
    AddBarrierIfWrittenAfter(record.lastWriteStamp, kGLBarrierShaderStorage);
    if ((buffer->GetDesc().target & kComputeIndirectArgumentsKind) != 0)
        AddBarrierIfWrittenAfter(record.lastWriteStamp, kGLBarrierCommand);
    if (markUsed)
        data->MarkUsed();
    if (markWritten)
    {
        record.lastWriteStamp = static_cast<uint32_t>(m_State.barrierCounter + 1);
        data->MarkWritten();
    }
    const int32_t bindingPoint = CounterBindingPoint(counter);
    const int32_t offset = CounterOffset(counter);
    // A negative half means the buffer has no counter to bind here. This also guarantees
    // BindCounter a non-negative slot.
    if (bindingPoint >= 0 && offset >= 0)
        BindCounter(*buffer, bindingPoint, offset);
}

// Gives the buffer the slot at offset / 4 in the shared counter buffer. On a change of holder, the
// old holder's count is saved to its own counter buffer before the new one is copied in. The
// caller must have checked that the buffer has a compute record.
void GfxDeviceGLES::BindCounter(BufferGLES& buffer, int bindingPoint, int offset)
{
    GLComputeBufferRecord& record = *buffer.GetComputeRecord();
    DataBufferGLES* own = buffer.GetCounterBuffer();
    const int slot = offset / 4;
    if (own == nullptr || slot >= kSharedCounterSlotCount)
        return;
    // The copies below read or write these 4 bytes, so the storage has to exist first.
    own->EnsureStorage(4);
    if (m_SharedCounterBuffer == 0)
    {
        const uint8_t zeros[kComputeSharedCounterBytes] = {};
        m_SharedCounterBuffer = m_Api.CreateBuffer(kComputeAtomicCounterTarget, kComputeSharedCounterBytes, zeros, GL_DYNAMIC_DRAW);
    }
    const uint64_t slotOffset = static_cast<uint64_t>(slot) * 4;
    BufferGLES* holder = m_CounterSlots[slot];
    // A buffer that already holds the slot needs no copy, and its barrier can wait for the
    // dispatch. A change of holder copies right away, so the barriers in this branch are issued at
    // once.
    if (holder != &buffer)
    {
        // The slot's holder keeps its value in its own counter buffer.
        if (holder != nullptr && holder->GetComputeRecord() != nullptr && holder->GetCounterBuffer() != nullptr)
        {
            GLComputeBufferRecord& held = *holder->GetComputeRecord();
            if (held.counterWriteStamp > m_State.lastBarrier[kGLBarrierAtomicCounter])
                IssueMemoryBarrierNow(kGLBarrierAtomicCounter);
            holder->GetCounterBuffer()->EnsureStorage(4);
            // Has to run before the slot is overwritten, or the old holder's count would be lost.
            m_Api.CopyBufferSubData(m_SharedCounterBuffer, holder->GetCounterBuffer()->name, slotOffset, 0, 4);
            // -1 records that the current count is in the holder's own counter buffer, which is
            // where its next bind copies it from.
            held.sharedCounterSlot = -1;
        }
        if (record.counterWriteStamp > m_State.lastBarrier[kGLBarrierAtomicCounter])
            IssueMemoryBarrierNow(kGLBarrierAtomicCounter);
        // Shader increments reach only the shared buffer, so a buffer that moves between slots is
        // copied from its old slot; its own counter buffer may hold an older count.
        if (record.sharedCounterSlot >= 0 && record.sharedCounterSlot < kSharedCounterSlotCount)
        {
            m_Api.CopyBufferSubData(m_SharedCounterBuffer, m_SharedCounterBuffer, static_cast<uint64_t>(record.sharedCounterSlot) * 4, slotOffset, 4);
            if (m_CounterSlots[record.sharedCounterSlot] == &buffer)
                m_CounterSlots[record.sharedCounterSlot] = nullptr;
        }
        else
            m_Api.CopyBufferSubData(own->name, m_SharedCounterBuffer, 0, slotOffset, 4);
        m_CounterSlots[slot] = &buffer;
        record.sharedCounterSlot = slot;
    }
    else
        AddBarrierIfWrittenAfter(record.counterWriteStamp, kGLBarrierAtomicCounter);
    // Each bind is treated as a counter write, and the stamp is renewed after the tests above have
    // used the old one.
    record.counterWriteStamp = static_cast<uint32_t>(m_State.barrierCounter + 1);
    record.counterBindingPoint = bindingPoint;
    record.counterOffset = static_cast<uint32_t>(offset);
    // The whole shared buffer is bound; the offset declared in the shader selects the slot.
    m_Api.BindBufferBase(kGLIndexedAtomicCounter, bindingPoint, m_SharedCounterBuffer);
}

void GfxDeviceGLES::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    for (int i = 0; i < bindings.textureCount; ++i)
    {
        const TextureID texture = bindings.textureIDs[i];
        if (texture.m_ID == 0)
            continue;
        const TextureRecordGLES* record = GetTextureRecord(texture);
        if (record == nullptr)
            continue;
        AddBarrierIfWritten(*record, kGLBarrierTextureFetch);
        // -1 means no sampler is chosen, and it stays that way when no entry matches the texture's
        // sampler binding.
        int samplerKey = -1;
        const int samplerBinding = bindings.textureSamplers != nullptr ? bindings.textureSamplers[i] : -1;
        // The loop does not stop at a match, so the last matching entry wins. Masking with
        // kSamplerKeyCount - 1 gives a valid key only while that count is a power of two.
        for (int s = 0; s < bindings.samplerCount && samplerBinding >= 0; ++s)
            if (bindings.samplerBindings[s] == samplerBinding)
                samplerKey = static_cast<int>(bindings.samplerStates[s] & (DeviceStateRecordGLES::kSamplerKeyCount - 1));
        m_State.BindTextureAndSampler(m_Api, record->glName, record->target, bindings.textureBindings[i], samplerKey);
    }
    for (int i = 0; i < bindings.bufferCount; ++i)
        BindComputeBuffer(bindings.bufferIDs[i], bindings.bufferBindings[i],
                          bindings.bufferCounterData != nullptr ? bindings.bufferCounterData[i] : ~uint64_t(0), true, false);
    for (int i = 0; i < bindings.randomWriteCount; ++i)
    {
        // Here bit 31 marks a texture: 0x80000003 binds image unit 3. Values without it go to
        // BindComputeBuffer, which can then select a storage buffer or an image but not the
        // sampled form.
        const uint32_t binding = bindings.randomWriteBindings[i];
        if ((binding & 0x80000000u) != 0)
            BindImage(bindings.randomWriteTextureIDs[i], static_cast<int>(binding & 0x7FFFFFFFu),
                      bindings.randomWriteMipLevels != nullptr ? bindings.randomWriteMipLevels[i] : 0);
        else
            BindComputeBuffer(bindings.randomWriteBufferIDs[i], static_cast<int32_t>(binding),
                              bindings.randomWriteCounterData != nullptr ? bindings.randomWriteCounterData[i] : ~uint64_t(0), false, true);
    }
}

// Dispatches.

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, uint32_t threadGroupsX, uint32_t threadGroupsY, uint32_t threadGroupsZ)
{
    ComputeProgramGLES* record = AsComputeProgramGLES(program);
    if (record == nullptr || !HasCompute())
        return;
    // Expects UpdateComputeResources to have run first, since binding is what collects the
    // barriers this dispatch needs.
    m_Api.UseProgram(record->program);
    SetRelevantBarriers(kGLBarrierKindsForDispatch);
    // Has to come before the dispatch, because a memory barrier only makes earlier writes visible
    // to commands issued after it.
    IssuePendingBarriers();
    m_Api.DispatchCompute(static_cast<int>(threadGroupsX), static_cast<int>(threadGroupsY), static_cast<int>(threadGroupsZ));
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    ComputeProgramGLES* record = AsComputeProgramGLES(program);
    BufferGLES* arguments = LookupComputeBuffer(argsBuffer);
    if (record == nullptr || !HasCompute() || arguments == nullptr || !EnsureComputeStorage(*arguments))
        return;
    // An earlier dispatch may have written the group counts, and the GPU would otherwise fetch
    // stale arguments.
    if (arguments->GetComputeRecord() != nullptr)
        AddBarrierIfWrittenAfter(arguments->GetComputeRecord()->lastWriteStamp, kGLBarrierCommand);
    m_Api.UseProgram(record->program);
    // The command kind is added to the usual dispatch set so that the argument barrier requested
    // above counts as relevant.
    SetRelevantBarriers(kGLBarrierKindsForDispatch | kGLBarrierKindBits[kGLBarrierCommand]);
    IssuePendingBarriers();
    // The offset is in bytes, and GL requires it to be a multiple of 4.
    m_Api.DispatchComputeIndirect(arguments->GetDataBuffer()->name, argsOffset);
}

// Buffer data.

void GfxDeviceGLES::SetComputeBufferData(GfxBuffer* target, const void* data, uint64_t size, uint64_t offset)
{
    BufferGLES* buffer = static_cast<BufferGLES*>(target);
    if (buffer == nullptr || data == nullptr)
        return;
    const uint64_t total = buffer->GetBufferSize();
    // Size 0 means the rest of the buffer: offset 64 in a buffer of 256 bytes gives 192. An offset
    // past the end leaves size 0 and is refused by the range check.
    if (size == 0)
        size = offset < total ? total - offset : 0;
    if (!ComputeDataRangeFits("SetComputeBufferData", size, offset, total))
        return;
    GLComputeBufferRecord* record = buffer->GetComputeRecord();
    // Issued at once instead of being left pending, because the upload follows here and not at the
    // next dispatch.
    if (record != nullptr && record->lastWriteStamp > m_State.lastBarrier[kGLBarrierBufferUpdate])
        IssueMemoryBarrierNow(kGLBarrierBufferUpdate);
    if (!EnsureComputeStorage(*buffer))
        return;
    buffer->GetDataBuffer()->Upload(offset, size, data);
    // The stamp is the counter itself, not counter + 1 as for shader writes; the upload is noted
    // in the pending bits below.
    if (record != nullptr)
        record->lastWriteStamp = static_cast<uint32_t>(m_State.barrierCounter);
    m_State.pendingBarriers |= kGLBarrierKindBits[kGLBarrierBufferUpdate];
}

void GfxDeviceGLES::GetComputeBufferData(GfxBuffer* target, void* destination, uint64_t size, uint64_t offset)
{
    BufferGLES* buffer = static_cast<BufferGLES*>(target);
    // Unlike in SetComputeBufferData, size 0 reads nothing here.
    if (buffer == nullptr || destination == nullptr || size == 0)
        return;
    const uint64_t total = buffer->GetBufferSize();
    if (!ComputeDataRangeFits("GetComputeBufferData", size, offset, total))
        return;
    GLComputeBufferRecord* record = buffer->GetComputeRecord();
    // Shader writes have to be made visible before mapping, or the copy could return older
    // contents.
    if (record != nullptr && record->lastWriteStamp > m_State.lastBarrier[kGLBarrierBufferUpdate])
        IssueMemoryBarrierNow(kGLBarrierBufferUpdate);
    if (!EnsureComputeStorage(*buffer))
        return;
    DataBufferGLES* data = buffer->GetDataBuffer();
    const void* mapped = data->Map(offset, size, GL_MAP_READ_BIT);
    // On failure the destination is left untouched and the error is the only sign, as nothing is
    // returned.
    if (mapped == nullptr)
    {
        ErrorString("GetComputeBufferData: the buffer could not be mapped for reading; nothing was copied");
        return;
    }
    std::memcpy(destination, mapped, static_cast<size_t>(size));
    data->Unmap();
}

void GfxDeviceGLES::SetComputeBufferCounterValue(GfxBuffer* target, uint32_t value)
{
    BufferGLES* buffer = static_cast<BufferGLES*>(target);
    if (buffer == nullptr || buffer->GetCounterBuffer() == nullptr)
        return;
    // The value goes to the buffer's own counter buffer, and also to its shared slot if it holds
    // one. Without the second write, the next dispatch would go on from the old count.
    buffer->GetCounterBuffer()->Upload(0, 4, &value);
    const GLComputeBufferRecord* record = buffer->GetComputeRecord();
    if (record != nullptr && record->sharedCounterSlot >= 0 && record->sharedCounterSlot < kSharedCounterSlotCount &&
        m_CounterSlots[record->sharedCounterSlot] == buffer && m_SharedCounterBuffer != 0)
        m_Api.BufferSubData(m_SharedCounterBuffer, kComputeAtomicCounterTarget, static_cast<uint64_t>(record->sharedCounterSlot) * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(GfxBuffer* sourceBuffer, GfxBuffer* destinationBuffer, uint32_t destinationOffset)
{
    BufferGLES* source = static_cast<BufferGLES*>(sourceBuffer);
    BufferGLES* destination = static_cast<BufferGLES*>(destinationBuffer);
    if (source == nullptr || destination == nullptr || source->GetCounterBuffer() == nullptr || source->GetComputeRecord() == nullptr ||
        m_SharedCounterBuffer == 0)
        return;
    // Widened so that an offset near the 32-bit limit cannot wrap. In a destination of 16 bytes,
    // offset 12 is accepted and 13 is refused.
    if (static_cast<uint64_t>(destinationOffset) + 4 > destination->GetBufferSize())
    {
        ErrorString(Format("CopyComputeBufferCount: offset %u does not leave 4 bytes in the destination", destinationOffset).c_str());
        return;
    }
    if (!EnsureComputeStorage(*destination))
        return;
    const GLComputeBufferRecord& counter = *source->GetComputeRecord();
    // The copy runs immediately, so pending counter increments, and below it earlier writes to the
    // destination, need their barriers now.
    if (counter.counterWriteStamp > m_State.lastBarrier[kGLBarrierAtomicCounter])
        IssueMemoryBarrierNow(kGLBarrierAtomicCounter);
    if (destination->GetComputeRecord() != nullptr && destination->GetComputeRecord()->lastWriteStamp > m_State.lastBarrier[kGLBarrierBufferUpdate])
        IssueMemoryBarrierNow(kGLBarrierBufferUpdate);
    // Decides where the current count lives: in the shared slot while the source holds it,
    // otherwise in its own counter buffer. A holder of slot 3 is read at byte 12 of the shared
    // buffer.
    const bool inSharedSlot = counter.sharedCounterSlot >= 0 && counter.sharedCounterSlot < kSharedCounterSlotCount &&
                              m_CounterSlots[counter.sharedCounterSlot] == source;
    source->GetCounterBuffer()->EnsureStorage(4);
    const GLuint from = inSharedSlot ? m_SharedCounterBuffer : source->GetCounterBuffer()->name;
    const uint64_t fromOffset = inSharedSlot ? static_cast<uint64_t>(counter.sharedCounterSlot) * 4 : 0;
    m_Api.CopyBufferSubData(from, destination->GetDataBuffer()->name, fromOffset, destinationOffset, 4);
}

void GfxDeviceGLES::CopyBuffer(GfxBuffer* sourceBuffer, GfxBuffer* destinationBuffer)
{
    BufferGLES* source = static_cast<BufferGLES*>(sourceBuffer);
    BufferGLES* destination = static_cast<BufferGLES*>(destinationBuffer);
    if (source == nullptr || destination == nullptr || source->GetDataBuffer() == nullptr || destination->GetDataBuffer() == nullptr)
        return;
    DataBufferGLES* from = source->GetDataBuffer();
    DataBufferGLES* to = destination->GetDataBuffer();
    // Copies only between buffers of equal size whose storage already exists; otherwise it returns
    // silently and allocates nothing.
    if (!from->storageAllocated || !to->storageAllocated || source->GetBufferSize() != destination->GetBufferSize())
        return;
    m_Api.CopyBufferSubData(from->name, to->name, 0, 0, source->GetBufferSize());
}

// Random-write targets.

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kRandomWriteSlotCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // Replaces the whole target, so a slot holds either a texture or a buffer and a buffer set
    // earlier is dropped.
    m_RandomWriteTargets[index] = RandomWriteTarget{texture, ComputeBufferID()};
    // Tracks the highest index used, so that ClearRandomWriteTargets can stop there. An empty id
    // raises it as well.
    m_HighestRandomWriteTarget = std::max(m_HighestRandomWriteTarget, index);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kRandomWriteSlotCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The empty texture id drops a texture set earlier in this slot.
    m_RandomWriteTargets[index] = RandomWriteTarget{TextureID(), buffer};
    m_HighestRandomWriteTarget = std::max(m_HighestRandomWriteTarget, index);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    // Slots above the highest index have not been set since the last clear. At -1 the loop does
    // not run.
    for (int i = 0; i <= m_HighestRandomWriteTarget; ++i)
        m_RandomWriteTargets[i] = RandomWriteTarget{};
    m_HighestRandomWriteTarget = -1;
}

// Stays true from the first set call until ClearRandomWriteTargets, even if RemoveComputeBuffer
// has emptied the targets in between.
bool GfxDeviceGLES::HasRandomWriteTargets()
{
    return m_HighestRandomWriteTarget != -1;
}

