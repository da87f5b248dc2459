/*
 * Turns draw requests into calls on the GL wrapper m_Api. Draws with a vertex declaration go
 * through BindDeclarationInputs, which compares the request with a remembered set of inputs and
 * rebinds only when something differs; null-geometry draws bind no vertex inputs. Indirect draws
 * first look up their argument buffer and return without drawing when it has no GL data. Each path
 * runs SetBuiltinPerDrawConstants before its GL draw, and pending barriers are issued there, so
 * barrier bits have to be set ahead of it.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/Logging/LogAssert.h"

// The device's draws: vertex declarations and the binding of vertex inputs,
// buffer draws (direct and with arguments in a GPU buffer), null-geometry
// draws, and the stereo draw-buffer and depth-stencil discard operations.
// Every draw binds its inputs, prepares its constants, draws, marks the
// buffers it used and ends with the after-draw step.

namespace
{
// Gives 0, GL's name for no buffer, both for a null pointer and for a buffer that has no data
// buffer.
GLuint GLNameOfBuffer(GfxBuffer* buffer)
{
    DataBufferGLES* data = buffer != nullptr ? static_cast<BufferGLES*>(buffer)->GetDataBuffer() : nullptr;
    return data != nullptr ? data->name : 0;
}

void MarkBufferUsed(GfxBuffer* buffer)
{
    if (DataBufferGLES* data = buffer != nullptr ? static_cast<BufferGLES*>(buffer)->GetDataBuffer() : nullptr)
        data->MarkUsed();
}

// A stride of 4 means 32-bit indices; any other stride, and a null buffer, counts as 16-bit.
int IndexSizeOf(GfxBuffer* buffer)
{
    return buffer != nullptr && buffer->GetDesc().stride == 4 ? 4 : 2;
}

// Four zero fields stand for a channel the mesh lacks. A channel at stream 0, offset 0 and format
// 0 still counts as present through its non-zero dimension.
bool IsChannelDescriptorPresent(const ChannelInfo& channel)
{
    return channel.stream != 0 || channel.offset != 0 || channel.format != 0 || channel.dimension != 0;
}

const char kTopologyMismatchText[] = "The given primitive topology does not match with the topology expected by the geometry shader";
} // namespace

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations.GetVertexDecl(channels);
}

// Gives each channel in the mask the next attribute location, so locations follow from the mask
// alone: mask 0b1011 puts channels 0, 1 and 3 at locations 0, 1 and 2. Returns true only if the
// binding came entirely from the arguments, which is what lets the caller remember it. A null
// channel array leaves the attributes untouched.
bool GfxDeviceGLES::BindVertexInputs(uint32_t channelMask, const ChannelInfo* channels, const VertexStreamSource* streams, int streamCount,
                                     int firstVertex, uint32_t defaultVertexCount)
{
    if (channels == nullptr)
        return false;
    const int maxAttributes = m_Api.GetCaps().gles.maxVertexAttribs;
    bool fromArguments = true;
    uint32_t bound = 0;
    int location = 0;
    for (int channel = 0; channel < kShaderChannelCount && (channelMask >> channel) != 0; ++channel)
    {
        if (((channelMask >> channel) & 1u) == 0)
            continue;
        const ChannelInfo& descriptor = channels[channel];
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
        // Streams below streamCount are the caller's. The index streamCount itself stands for the
        // default colour stream, and a higher one is treated as absent.
        if (IsChannelDescriptorPresent(descriptor) && descriptor.stream <= streamCount)
        {
            if (descriptor.stream == streamCount)
            {
                // The default buffer is not among the arguments, so a memo keyed on them could not
                // notice it changing. This holds even when the count is 0 and no buffer is
                // fetched.
                fromArguments = false;
                if (defaultVertexCount != 0)
                    buffer = GetDefaultVertexStream(kGfxDefaultStreamColor, defaultVertexCount, stride);
            }
            else if (streams != nullptr)
            {
                buffer = streams[descriptor.stream].buffer;
                stride = streams[descriptor.stream].stride;
            }
        }
        if (buffer != nullptr)
        {
            if (location < maxAttributes)
            {
                // The first vertex is folded into the byte offset: offset 12, stride 32 and first
                // vertex 100 give 3212. The product is formed in 64 bits, and a negative first
                // vertex counts as 0.
                const uint64_t offset = descriptor.offset + static_cast<uint64_t>(std::max(firstVertex, 0)) * stride;
                m_Api.SetVertexAttribute(location, GLNameOfBuffer(buffer), descriptor.format, descriptor.dimension & 0xF,
                                         static_cast<int>(stride), offset);
                bound |= 1u << location;
            }
            else
            {
                fromArguments = false;
                PrintConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", location, maxAttributes);
            }
        }
        // Advances for a channel without a buffer too; otherwise a mesh lacking one channel would
        // shift all later ones to the wrong locations.
        ++location;
    }
    // Locations 1 up to the device's count (at most 32) that nothing bound.
    const int limit = std::min(maxAttributes, 32);
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. With 16 attributes this
    // is 0xFFFF, and if locations 0 to 2 were bound, 0xFFF8 gets disabled. Location 0 is masked
    // out and stays as it is.
    const uint32_t below = limit >= 32 ? ~0u : limit > 0 ? (1u << limit) - 1u : 0u;
    m_Api.DisableVertexAttributes(below & ~1u & ~bound);
    m_Api.vertexDeclarationNeedsRebind = false;
    return fromArguments;
}

void GfxDeviceGLES::BindDeclarationInputs(const VertexDeclaration* vertexDecl, uint32_t channelMask, const VertexStreamSource* streams,
                                          int streamCount, int firstVertex, uint32_t defaultVertexCount)
{
    const VertexInputMemo& memo = m_VertexInputMemo;
    // defaultVertexCount is not compared because a binding that involves the default stream is
    // never remembered. Buffers are compared by GL name, so one whose data buffer now has another
    // name does not match.
    bool same = memo.valid && memo.stamp == m_Api.GetVertexInputStamp() && memo.declaration == vertexDecl->GetSerial() &&
                memo.channelMask == channelMask && memo.streamCount == streamCount && memo.firstVertex == firstVertex &&
                memo.maxAttributes == m_Api.GetCaps().gles.maxVertexAttribs && m_Api.IsCacheValid() && streams != nullptr;
    // The stream counts are already known to be equal here, and a valid memo holds at most
    // kStreams of them, so the loop stays inside the memo's arrays.
    for (int i = 0; same && i < streamCount; ++i)
        same = memo.streamNames[i] == GLNameOfBuffer(streams[i].buffer) && memo.streamStrides[i] == streams[i].stride;
    if (same)
    {
        // Every attribute is as these inputs set it and no other is enabled.
        m_Api.vertexDeclarationNeedsRebind = false;
        return;
    }
    BindAndRememberDeclarationInputs(vertexDecl, channelMask, streams, streamCount, firstVertex, defaultVertexCount);
}

void GfxDeviceGLES::BindAndRememberDeclarationInputs(const VertexDeclaration* vertexDecl, uint32_t channelMask, const VertexStreamSource* streams,
                                                     int streamCount, int firstVertex, uint32_t defaultVertexCount)
{
    const ChannelInfo* channels = static_cast<const VertexDeclarationGLES*>(vertexDecl)->GetChannelDescriptors();
    // Taken before the binding, so that comparing it afterwards shows whether the binding changed
    // anything. When new inputs move the stamp, the first draw leaves the memo invalid, the second
    // identical one fills it and the third can skip the binding.
    const uint64_t stamp = m_Api.GetVertexInputStamp();
    const bool fromArguments = BindVertexInputs(channelMask, channels, streams, streamCount, firstVertex, defaultVertexCount);
    // Kept only after a binding that changed nothing: the cache then is
    // what these inputs make of it, so until the stamp moves repeating them
    // makes no GL call.
    VertexInputMemo& memo = m_VertexInputMemo;
    memo.valid = fromArguments && streams != nullptr && streamCount >= 0 && streamCount <= VertexInputMemo::kStreams && m_Api.IsCacheValid() &&
                 m_Api.GetVertexInputStamp() == stamp;
    if (!memo.valid)
        return;
    memo.stamp = stamp;
    memo.declaration = vertexDecl->GetSerial();
    memo.channelMask = channelMask;
    memo.streamCount = streamCount;
    memo.firstVertex = firstVertex;
    memo.maxAttributes = m_Api.GetCaps().gles.maxVertexAttribs;
    for (int i = 0; i < streamCount; ++i)
    {
        memo.streamNames[i] = GLNameOfBuffer(streams[i].buffer);
        memo.streamStrides[i] = streams[i].stride;
    }
}

// A mask of 0, for no program or no hook, makes BindVertexInputs bind nothing and disable the
// locations above 0.
uint32_t GfxDeviceGLES::ActiveProgramChannelMask() const
{
    const GLProgramServices& hooks = GetGLProgramServices();
    return m_State.activeProgram != nullptr && hooks.vertexChannelMask != nullptr ? hooks.vertexChannelMask(m_State.activeProgram) : 0u;
}

// A negative expected topology means there is nothing to compare. A mismatch is only logged; the
// caller still draws.
void GfxDeviceGLES::CheckGeometryTopology(int topology)
{
    const GLProgramServices& hooks = GetGLProgramServices();
    if (m_State.activeProgram == nullptr || hooks.geometryInputTopology == nullptr)
        return;
    const int expected = hooks.geometryInputTopology(m_State.activeProgram);
    if (expected >= 0 && expected != topology)
        LogErrorOnce(kTopologyMismatchText);
}

// Messages are compared by content but kept as the pointers passed in, so the text must live as
// long as the list, as a constant string does.
void GfxDeviceGLES::LogErrorOnce(const char* message)
{
    for (const char* logged : m_LoggedOnce)
        if (std::strcmp(logged, message) == 0)
            return;
    m_LoggedOnce.push_back(message);
    ErrorString(message);
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexStride, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* vertexDecl)
{
    if (vertexDecl == nullptr)
        return;
    if (m_Api.GetCaps().gles.hasBaseVertexDraws)
    {
        // The default colour stream must be long enough for the largest range, since one binding
        // serves them all: ranges of 24, 100 and 36 vertices ask for 100.
        uint32_t largest = 0;
        for (int i = 0; i < rangeCount && ranges != nullptr; ++i)
            largest = std::max(largest, static_cast<uint32_t>(std::max(ranges[i].vertexCount, 0)));
        BindDeclarationInputs(vertexDecl, ActiveProgramChannelMask(), streams, streamCount, 0, largest);
    }
    SetBuiltinPerDrawConstants();
    StereoDrawArguments arguments;
    arguments.indexBuffer = indexBuffer;
    arguments.indexStride = indexStride;
    arguments.streams = streams;
    arguments.streamCount = streamCount;
    arguments.ranges = ranges;
    arguments.rangeCount = rangeCount;
    arguments.vertexDecl = vertexDecl;
    m_StereoState.Draw(arguments);
    MarkBufferUsed(indexBuffer);
    m_ConstantBuffers.MarkUsed();
    for (int i = 0; i < streamCount && streams != nullptr; ++i)
        MarkBufferUsed(streams[i].buffer);
    SetStereoBuiltins();
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, VertexDeclaration* vertexDecl,
                                        int topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    if (vertexDecl == nullptr || !argsBuffer.IsValid())
        return;
    BufferGLES* arguments = FindComputeBuffer(argsBuffer);
    if (arguments == nullptr || arguments->GetDataBuffer() == nullptr)
        return;
    // Must come before SetBuiltinPerDrawConstants, which ends by issuing the pending barriers;
    // bits set after it would come too late for this draw.
    SetRelevantBarriers(DeviceStateRecordGLES::kIndirectDrawBarrierBits);
    // The vertex count is in the GPU buffer and unknown here, so 0 is passed and a channel on the
    // default stream gets no buffer.
    BindDeclarationInputs(vertexDecl, ActiveProgramChannelMask(), streams, streamCount, 0, 0);
    SetBuiltinPerDrawConstants();
    CheckGeometryTopology(topology);
    const GLuint argumentName = arguments->GetDataBuffer()->name;
    if (indexBuffer != nullptr)
    {
        m_Api.BindElementArrayBuffer(GLNameOfBuffer(indexBuffer));
        m_Api.DrawElementsIndirect(topology, argumentName, argsOffset, IndexSizeOf(indexBuffer));
        MarkBufferUsed(indexBuffer);
    }
    else
        m_Api.DrawArraysIndirect(topology, argumentName, argsOffset);
    m_ConstantBuffers.MarkUsed();
    for (int i = 0; i < streamCount && streams != nullptr; ++i)
        MarkBufferUsed(streams[i].buffer);
    SetStereoBuiltins();
}

void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    SetBuiltinPerDrawConstants();
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex)
{
    CheckOrReturn(indexBuffer != nullptr, "DrawIndexedNullGeometry needs an index buffer");
    SetBuiltinPerDrawConstants();
    const int indexSize = IndexSizeOf(indexBuffer);
    m_Api.BindElementArrayBuffer(GLNameOfBuffer(indexBuffer));
    // GL takes the start as a byte offset: first index 6 becomes 12 with 16-bit indices and 24
    // with 32-bit ones. A negative first index counts as 0.
    m_Api.DrawElements(topology, static_cast<uint64_t>(std::max(firstIndex, 0)) * indexSize, indexCount, 0, instanceCount, indexSize);
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    BufferGLES* arguments = argsBuffer.IsValid() ? FindComputeBuffer(argsBuffer) : nullptr;
    if (arguments == nullptr || arguments->GetDataBuffer() == nullptr)
        return;
    SetRelevantBarriers(DeviceStateRecordGLES::kIndirectDrawBarrierBits);
    SetBuiltinPerDrawConstants();
    m_Api.DrawArraysIndirect(topology, arguments->GetDataBuffer()->name, argsOffset);
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    BufferGLES* arguments = argsBuffer.IsValid() ? FindComputeBuffer(argsBuffer) : nullptr;
    if (arguments == nullptr || arguments->GetDataBuffer() == nullptr || indexBuffer == nullptr)
        return;
    SetRelevantBarriers(DeviceStateRecordGLES::kIndirectDrawBarrierBits);
    SetBuiltinPerDrawConstants();
    m_Api.BindElementArrayBuffer(GLNameOfBuffer(indexBuffer));
    m_Api.DrawElementsIndirect(topology, arguments->GetDataBuffer()->name, argsOffset, IndexSizeOf(indexBuffer));
}

// Selects one eye's back buffer as the single draw buffer: left for 0, right for any other value.
// GL accepts these names only while the default framebuffer is bound for drawing.
void GfxDeviceGLES::DiscardBackBuffer(int rightEye)
{
    const GLenum buffer = rightEye != 0 ? GL_BACK_RIGHT : GL_BACK_LEFT;
    m_Api.SetDrawBuffers(1, &buffer);
}

void GfxDeviceGLES::ResolveBackBuffer(int)
{
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->InvalidatePassAttachments(0, true);
}
