/*
 * Turns shader blobs into Metal functions and pipeline states and feeds their constants, textures
 * and buffers to the device. CreateGpuProgramMetal parses a blob and compiles its source through
 * GetFunction, which keeps one function per remap key; GetPipelineState caches the pipelines built
 * from a vertex program. ApplyParameters decodes a packed value block and passes constants through
 * WriteConstantValues. The device reaches all this through the table of plain functions filled by
 * InstallMetalGpuPrograms, which must run before that table is used. Tessellation data is gathered
 * in two steps: GetFunction reads the patch layout, and FillVertexDescriptor later adds the
 * strides.
 */
#include "Runtime/GfxDevice/Metal/Programs/GpuProgramMetal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalLibrary.h"
#include "Runtime/GfxDevice/Metal/VertexDeclarationMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

namespace
{
uint32_t ReadWord(const uint8_t* bytes, uint32_t at)
{
    // Copied bytewise because words in a blob or value block need not be aligned to 4 bytes.
    uint32_t value;
    std::memcpy(&value, bytes + at, sizeof(value));
    return value;
}

mtl::Device* CurrentMetalDevice()
{
    GfxDeviceMetal* device = GetMetalGfxDevice();
    return device != nullptr ? device->MetalDevice() : nullptr;
}

// Conversion buffers up to this size stay on the stack.
constexpr size_t kStackConversionBytes = 2000;
} // namespace

GpuProgramMetal::GpuProgramMetal()
{
    // AsGpuProgramMetal relies on this word to tell whether a GpuProgram may be cast to this
    // class.
    m_KindWord = kGpuProgramKindMetal;
}

GpuProgramMetal::~GpuProgramMetal()
{
    m_Functions.clear();
    m_PatchKernel.reset();
    // Only vertex programs hand out cached pipelines through the cache, so only they have lookups
    // to empty before the owned references go.
    if (m_Stage == kStageVertex)
        ClearPipelines();
    Mutex::AutoUnlock lock(m_PipelineMutex);
    m_Pipelines.clear();
}

void GpuProgramMetal::ClearPipelines()
{
    Mutex::AutoUnlock lock(m_PipelineMutex);
    // The cache holds plain pointers while m_Pipelines owns the references, so the cache is
    // emptied first and no entry is left pointing at a released pipeline.
    m_PipelineCache.Clear();
    m_Pipelines.clear();
}

void GpuProgramMetal::StoreSource(const char* entryName, const char* source, size_t length)
{
    // A null source becomes an empty string with length 0, whatever length was passed. The text is
    // kept because GetFunction compiles it again for each new remap key.
    m_Source.assign(source != nullptr ? source : "", source != nullptr ? length : 0);
    m_EntryName = entryName != nullptr ? entryName : "";
}

void GpuProgramMetal::CreateFromPrismalSource(int32_t programType, const char* entryName, const char* source, size_t length)
{
    m_Stage = programType == kGpuProgramTypeMetalVertex ? kStageVertex : kStageFragment;
    StoreSource(entryName, source, length);
    // Compiles the variant without a fragment remap at once, so a source that does not build is
    // flagged at creation and not at the first draw.
    if (GetFunction(kMetalNoFragmentRemap) == nullptr)
        m_Unsupported = 1;
}

bool GpuProgramMetal::CreateFromSource(int32_t stage, const char* source, size_t length, const char* entryName)
{
    m_Stage = stage == kStageVertex ? kStageVertex : kStageFragment;
    StoreSource(entryName, source, length);
    return GetFunction(kMetalNoFragmentRemap) != nullptr;
}

mtl::Function* GpuProgramMetal::GetFunction(uint64_t remapKey)
{
    // The returned pointer is borrowed from m_Functions. Failures are not stored, so a key that
    // could not be compiled, for instance because no device existed yet, is tried again on the
    // next call.
    auto found = m_Functions.find(remapKey);
    if (found != m_Functions.end())
        return found->second.get();
    mtl::Device* device = CurrentMetalDevice();
    if (device == nullptr)
        return nullptr;
    mtl::Ref<mtl::Library> library = CompileMetalLibrary(*device, m_Source.data(), m_Source.size(), remapKey);
    if (!library)
        return nullptr;
    mtl::Ref<mtl::Function> function = GetMetalEntryPoint(*library, m_EntryName.c_str());
    if (!function)
        return nullptr;
    mtl::Function* result = function.get();
    m_Functions.emplace(remapKey, std::move(function));
    // Patch data is read from the compiled function itself. This runs again for each further remap
    // key, but the defaults below are already filled in by then and stay the same.
    if (m_Stage == kStageVertex && GetGraphicsCaps().metal.programFlag && result->patchType() != mtl::PatchType::None)
    {
        m_PatchType = static_cast<uint64_t>(result->patchType());
        m_ControlPointsPerPatch = result->patchControlPointCount();
        // A value from the blob header wins. Otherwise the default aims at 32 control points per
        // group: 3 per patch give 10 patches, 4 give 8.
        if (m_PatchesPerThreadGroup == 0)
            m_PatchesPerThreadGroup = m_ControlPointsPerPatch != 0 ? static_cast<int32_t>(32 / m_ControlPointsPerPatch) : 0;
        // Zero means no limit was given and becomes 64. An odd limit is raised to the next even
        // number, so 63 becomes 64 and 64 stays.
        if (m_MaxTessellationFactor == 0)
            m_MaxTessellationFactor = 64;
        else if ((m_MaxTessellationFactor & 1) != 0)
            m_MaxTessellationFactor += 1;
        // The kernel comes from the same library as the vertex function and is looked up by this
        // fixed name. Without it the step function is left unchanged.
        m_PatchKernel = library->newFunction("patchKernel");
        if (m_PatchKernel)
            m_FactorStepFunction = 1;
    }
    return result;
}

mtl::RenderPipelineState* GpuProgramMetal::GetPipelineState(const metal::PipeKey& key, PipelineCreator create)
{
    // The cache's writer lock is held while `create` runs.
    return m_PipelineCache.GetWith(key,
                                   [this, create](const metal::PipeKey& k) -> mtl::RenderPipelineState*
                                   {
                                       mtl::RenderPipelineState* state = create != nullptr ? create(k) : nullptr;
                                       Mutex::AutoUnlock lock(m_PipelineMutex);
                                       // Adopt takes over the reference that the creator returned,
                                       // so the creator must hand over ownership. The list then
                                       // keeps the pipeline alive for as long as the cache can
                                       // return its plain pointer. The mutex covers just the list.
                                       m_Pipelines.push_back(mtl::Ref<mtl::RenderPipelineState>::Adopt(state));
                                       return state;
                                   });
}

void WriteConstantValues(GfxDeviceMetal& device, int record, uint32_t offset, int32_t dataType, const float* numbers, uint32_t count)
{
    // A negative record stands for a constant buffer that was not found; there is nowhere to
    // write, so the call does nothing.
    if (record < 0 || count == 0)
        return;
    // Types 1 and 5 upwards, like 0, take 4 bytes an element, type 2 takes 1, and types 3 and 4
    // take 2. The switch below must write elements of just this width, or the byte count passed on
    // would not match the buffer.
    size_t elementSize = 4;
    if (dataType == 2)
        elementSize = 1;
    else if (dataType == 3 || dataType == 4)
        elementSize = 2;
    const size_t bytes = elementSize * count;
    uint8_t stackBuffer[kStackConversionBytes];
    uint8_t* buffer = stackBuffer;
    // 499 floats need 1996 bytes and stay on the stack; 500 need 2000 and go to temporary memory,
    // which is given back at the end.
    if (bytes >= kStackConversionBytes)
        buffer = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    for (uint32_t i = 0; i < count; ++i)
    {
        const float value = numbers[i];
        switch (dataType)
        {
        case 1:
        {
            // Truncated toward zero; values outside the range saturate.
            const int32_t converted = std::isnan(value) ? 0
                                      : value >= 2147483647.0f ? INT32_MAX
                                      : value <= -2147483648.0f ? INT32_MIN
                                                                 : static_cast<int32_t>(value);
            // The range tests come before the cast because converting an out-of-range float to an
            // integer is undefined in C++. As a float, 2147483647 rounds up to 2147483648, so the
            // test catches every value that does not fit.
            std::memcpy(buffer + 4 * i, &converted, 4);
            break;
        }
        case 2:
            // Any non-zero value counts as true, including negative numbers and NaN.
            buffer[i] = value != 0.0f ? 1 : 0;
            break;
        case 3:
        {
            const uint16_t half = FloatToHalf(value);
            std::memcpy(buffer + 2 * i, &half, 2);
            break;
        }
        case 4:
        {
            const int16_t converted = std::isnan(value) ? 0
                                      : value >= 32767.0f ? INT16_MAX
                                      : value <= -32768.0f ? INT16_MIN
                                                           : static_cast<int16_t>(value);
            // Truncated and saturated like the 32-bit case: 1.9 becomes 1, 40000 becomes 32767 and
            // NaN becomes 0.
            std::memcpy(buffer + 2 * i, &converted, 2);
            break;
        }
        default:
            std::memcpy(buffer + 4 * i, &value, 4);
            break;
        }
    }
    // The loop above wrote each of the `bytes` bytes read here; gcc at -O3
    // cannot see that through the switch on the data type.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    device.ConstantBuffers().WriteConstants(record, offset, buffer, static_cast<uint32_t>(bytes));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    if (buffer != stackBuffer)
        FreeMemory(buffer, kMemTempAlloc, __FILE__, __LINE__);
}

// Walks the block in a fixed order: loose values, one section per constant buffer, textures, then
// buffers. No length is passed, so the block must have been written for these same parameters,
// with all its end markers. Returns the position just behind the last section.
const uint8_t* GpuProgramMetal::ApplyParameters(GfxDeviceMetal& device, const GpuProgramParameters& parameters, const uint8_t* values)
{
    const uint8_t* at = values;
    // Loose values: walked over.
    for (;;)
    {
        // A header word holds the parameter index in its low half and the element count in its
        // high half: 0x00030002 means 3 elements of parameter 2.
        const uint32_t header = ReadWord(at, 0);
        at += 4;
        if ((header & 0xFFFF) == kGpuValueSectionEnd)
            break;
        const uint32_t index = header & 0xFFFF;
        const uint32_t count = header >> 16;
        const dynamic_array<GpuProgramParameters::ValueParameter>& loose = parameters.GetValues();
        if (index >= loose.size())
            break;
        const GpuProgramParameters::ValueParameter& value = loose[index];
        // Matrices take 64 bytes an element, single numbers 4 and all other vectors a full 16,
        // whatever their column count. These sizes must agree with the writer of the block, since
        // the next header is found by them.
        at += count * (value.isMatrix != 0 ? 64u : value.columnCount == 1 ? 4u : 16u);
    }
    for (const GpuProgramParameters::ConstantBuffer& constantBuffer : parameters.GetConstantBuffers())
    {
        // Size in the high half and name in the low half. RegisterConstantBuffers and
        // BuiltinMatrix build the key in the same way, so the three have to change together.
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(constantBuffer.size)) << 32) |
                             static_cast<uint32_t>(constantBuffer.nameID);
        const int record = device.ConstantBuffers().FindConstantBuffer(key);
        for (;;)
        {
            const uint32_t header = ReadWord(at, 0);
            at += 4;
            if ((header & 0xFFFF) == kGpuValueSectionEnd)
                break;
            const uint32_t index = header & 0xFFFF;
            const uint32_t count = header >> 16;
            if (index >= constantBuffer.values.size())
                break;
            const GpuProgramParameters::ValueParameter& value = constantBuffer.values[index];
            // The amount sent and the amount skipped can differ. One two-column vector sends 2
            // numbers, or 8 bytes, but still occupies 16 bytes of the block; a three-column vector
            // sends all 4 numbers of its slot.
            uint32_t numbers = 0;
            uint32_t size = 0;
            if (value.isMatrix != 0)
                numbers = count * 16, size = count * 64;
            else if (value.columnCount == 1)
                numbers = count, size = count * 4;
            else
                numbers = (count * (value.columnCount == 2 ? 2u : 4u)) & 0xFFFEu, size = count * 16;
            if (record >= 0)
            {
                // The numbers may sit unaligned in the block.
                std::vector<float> data(numbers);
                std::memcpy(data.data(), at, std::min<size_t>(numbers * 4u, size));
                // Here the parameter's index is the byte offset inside the constant buffer, unlike
                // the index in the header, which is a position in the values array.
                WriteConstantValues(device, record, static_cast<uint32_t>(value.index), value.type, data.data(), numbers);
            }
            // Done even when the buffer has no record, so that the next header is read from the
            // right place.
            at += size;
        }
    }
    const int32_t textureCount = static_cast<int32_t>(ReadWord(at, 0));
    at += 4;
    if (textureCount > 0)
    {
        std::vector<GfxTextureParam> textures(static_cast<size_t>(textureCount));
        // Copied into a properly aligned array first, because the records may start at any byte of
        // the block.
        std::memcpy(textures.data(), at, textures.size() * sizeof(GfxTextureParam));
        device.SetTextures(static_cast<int>(m_Stage), textureCount, textures.data());
        at += textures.size() * sizeof(GfxTextureParam);
    }
    for (;;)
    {
        const uint32_t position = ReadWord(at, 0);
        at += 4;
        // This marker is compared as a whole word, since positions here carry no count in the
        // upper half.
        if (position == kGpuBufferSectionEnd)
            break;
        const uint32_t id = ReadWord(at, 0);
        at += 4;
        const dynamic_array<GpuProgramParameters::BufferParameter>& buffers = parameters.GetBuffers();
        // Both words have been consumed by now, so skipping an id of 0 or an unknown position does
        // not disturb the pairs that follow.
        if (id != 0 && position < buffers.size())
            device.BindProgramBuffer(static_cast<int>(m_Stage), buffers[position].index, ComputeBufferID(id));
    }
    return at;
}

// Reads one of two layouts. With the magic word, a header of 32 bytes (36 from version 2 on) gives
// the offsets and tessellation settings. Without it, the first word is the source offset and the
// entry name starts at byte 4. A program is returned in each case and belongs to the caller; when
// the data is too short or an offset lies outside it, no source has been compiled.
GpuProgramMetal* CreateGpuProgramMetal(int32_t programType, const uint8_t* blob, uint32_t length)
{
    GpuProgramMetal* program = new GpuProgramMetal();
    if (blob == nullptr || length == 0)
        return program;
    // Too short for the header it announces: nothing is read.
    if (length < 4)
        return program;
    uint32_t entryOffset = 4;
    uint32_t version = 0;
    uint32_t sourceOffset = 0;
    uint32_t tessellation[4] = {0, 0, 0, 0};
    uint32_t bufferBase = 0;
    const uint32_t magic = ReadWord(blob, 0);
    if (magic == kMetalProgramMagic)
    {
        if (length < 32)
            return program;
        entryOffset = ReadWord(blob, 4);
        version = ReadWord(blob, 8);
        sourceOffset = ReadWord(blob, 12);
        for (int i = 0; i < 4; ++i)
            tessellation[i] = ReadWord(blob, 16 + 4 * static_cast<uint32_t>(i));
        // The extra word exists only from version 2 on, so the length is tested again before it is
        // read; older headers keep a buffer base of 0.
        if (version >= 2)
        {
            if (length < 36)
                return program;
            bufferBase = ReadWord(blob, 32);
        }
    }
    else
    {
        // In the short layout, a first word of 24 means that the source runs from byte 24 to the
        // end of the data.
        sourceOffset = magic;
    }
    // Checked before the subtractions below, which are unsigned and would wrap to huge lengths for
    // an offset past the end.
    if (sourceOffset >= length || entryOffset >= length)
        return program;
    program->m_Magic = magic;
    program->m_EntryNameOffset = entryOffset;
    program->m_HeaderVersion = version;
    program->m_SourceOffset = sourceOffset;
    program->m_PartitionMode = tessellation[0];
    program->m_Winding = tessellation[1];
    // These header values must be in place before the source is compiled, because GetFunction
    // replaces a zero factor or group size by a default and rounds an odd factor.
    program->m_MaxTessellationFactor = static_cast<int32_t>(tessellation[2]);
    program->m_PatchesPerThreadGroup = static_cast<int32_t>(tessellation[3]);
    program->m_TessellationBufferBase = bufferBase;
    // The entry name ends at its terminator or at the end of the data.
    const char* entry = reinterpret_cast<const char*>(blob + entryOffset);
    const std::string entryName(entry, strnlen(entry, length - entryOffset));
    program->CreateFromPrismalSource(programType, entryName.c_str(), reinterpret_cast<const char*>(blob + sourceOffset),
                                     length - sourceOffset);
    return program;
}

GpuProgramMetal* AsGpuProgramMetal(GpuProgram* program)
{
    // The kind word is compared before the cast, so null and programs of another backend both give
    // null and callers need just one test.
    return program != nullptr && program->m_KindWord == kGpuProgramKindMetal ? static_cast<GpuProgramMetal*>(program) : nullptr;
}

namespace
{
GpuProgram* MakeMetalProgram(int32_t programType, const uint8_t* code, uint32_t codeSize, GpuProgramCreationRecord&)
{
    return CreateGpuProgramMetal(programType, code, codeSize);
}

mtl::Function* ProgramFunction(GpuProgram* program, uint64_t remapKey)
{
    GpuProgramMetal* metal = AsGpuProgramMetal(program);
    mtl::Function* function = metal != nullptr ? metal->GetFunction(remapKey) : nullptr;
    // The program keeps its own reference; this extra one belongs to the caller, who has to
    // release it.
    if (function != nullptr)
        function->retain();
    return function;
}

const char* ProgramName(GpuProgram* program)
{
    GpuProgramMetal* metal = AsGpuProgramMetal(program);
    // An unnamed program is reported as null, the same as one of another backend, not as an empty
    // string.
    return metal != nullptr && !metal->Name().empty() ? metal->Name().c_str() : nullptr;
}

mtl::RenderPipelineState* CachedPipeline(GpuProgram* vertexProgram, const metal::PipeKey& key,
                                         mtl::RenderPipelineState* (*create)(const metal::PipeKey&))
{
    GpuProgramMetal* metal = AsGpuProgramMetal(vertexProgram);
    if (metal == nullptr)
    {
        // Not a program with a cache: the caller keeps nothing.
        mtl::Ref<mtl::RenderPipelineState> state = mtl::Ref<mtl::RenderPipelineState>::Adopt(create(key));
        return nullptr;
    }
    return metal->GetPipelineState(key, create);
}

// Lays the attributes of one kind (control-point or patch data) one after
// another in a layout at `bufferIndex`: each at its size rounded up to a
// power of two, aligned to that size; the stride is the total rounded up to
// the largest size (0 without attributes).
uint32_t LayOutPatchAttributes(const std::vector<mtl::FunctionAttribute>& attributes, bool controlPointData, uint32_t bufferIndex,
                               mtl::VertexStepFunction step, mtl::VertexDescriptor& descriptor)
{
    uint32_t offset = 0, largest = 0;
    for (const mtl::FunctionAttribute& attribute : attributes)
    {
        if ((controlPointData ? attribute.isPatchControlPointData : attribute.isPatchData) == false)
            continue;
        const uint32_t size = GetMetalDataTypeSize(attribute.attributeType);
        if (size == 0 || attribute.attributeIndex >= descriptor.attributes.size())
            continue;
        // Rounds up to a multiple of the attribute's size. Sizes 4, 16 and 8 land at offsets 0, 16
        // and 32 and end at 40; with 16 as the largest, the stride becomes 48.
        offset = (offset + size - 1) / size * size;
        descriptor.attributes[attribute.attributeIndex] = {GetMetalVertexFormatForDataType(attribute.attributeType), offset, bufferIndex};
        offset += size;
        largest = std::max(largest, size);
    }
    // Without a usable attribute the layout entry is left alone, and the 0 returned becomes the
    // stride kept in the program.
    if (largest == 0 || bufferIndex >= descriptor.layouts.size())
        return 0;
    const uint32_t stride = (offset + largest - 1) / largest * largest;
    descriptor.layouts[bufferIndex] = {stride, step, 1};
    return stride;
}

// Without a declaration, the function's own attributes read one constant
// 16-byte value at buffer 0; a post-tessellation function reads the patch
// kernel's outputs (control-point data at the first vertex buffer index,
// patch data at the next, their strides kept for the draw); otherwise the
// declaration's channels that the vertex program reads, at the program's
// attribute locations, with one layout per used stream.
void FillVertexDescriptor(const metal::PipeKey& key, mtl::VertexDescriptor& descriptor)
{
    GpuProgram* vertex = key.vertexProgram;
    if (vertex == nullptr)
        return;
    // Tessellation is tested together with the missing declaration because both cases take the
    // inputs from the function's own reflection, which first needs the function compiled.
    if (key.tessellation != 0 || key.vertexDeclaration == nullptr)
    {
        GpuProgramMetal* program = AsGpuProgramMetal(vertex);
        mtl::Function* function = program != nullptr ? program->GetFunction(kMetalNoFragmentRemap) : nullptr;
        if (function == nullptr)
            return;
        if (key.tessellation != 0)
        {
            const std::vector<mtl::FunctionAttribute>& attributes = function->stageInputAttributes();
            const uint32_t first = key.firstVertexBufferIndex;
            // Stored on the program as a side effect of building the descriptor; TessellationInfo
            // reports these strides, so it has to be asked after this has run.
            program->m_ControlPointStride =
                LayOutPatchAttributes(attributes, true, first, mtl::VertexStepFunction::PerPatchControlPoint, descriptor);
            program->m_PatchStride = LayOutPatchAttributes(attributes, false, first + 1, mtl::VertexStepFunction::PerPatch, descriptor);
            return;
        }
        bool any = false;
        for (const mtl::FunctionAttribute& attribute : function->vertexAttributes())
        {
            const mtl::VertexFormat format = GetMetalVertexFormatForDataType(attribute.attributeType);
            if (attribute.attributeIndex >= descriptor.attributes.size() || format == mtl::VertexFormat::Invalid)
                continue;
            descriptor.attributes[attribute.attributeIndex] = {format, 0, 0};
            any = true;
        }
        // Metal wants a step rate of 0 with the constant step function: all vertices then read the
        // same 16 bytes. With no usable attribute the layout stays untouched.
        if (any)
            descriptor.layouts[0] = {16, mtl::VertexStepFunction::Constant, 0};
        return;
    }
    const VertexChannelsInfo& channels = key.vertexDeclaration->GetChannels();
    bool streamUsed[4] = {false, false, false, false};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        // Channels the vertex program does not read are left out, so the descriptor names only
        // what the shader consumes.
        if ((static_cast<uint32_t>(vertex->m_SourceChannelMask) & (1u << channel)) == 0)
            continue;
        const ChannelInfo& info = channels.channels[channel];
        if (info.dimension == 0 || info.stream >= 4)
            continue;
        const int location = vertex->m_VertexInputLocations[channel];
        if (location < 0 || location >= static_cast<int>(descriptor.attributes.size()))
            continue;
        mtl::VertexAttribute& attribute = descriptor.attributes[static_cast<size_t>(location)];
        attribute.format = GetMetalVertexFormat(info);
        attribute.offset = info.offset;
        // Vertex streams sit behind the program's other buffers: with a first index of 3, stream 1
        // is read from buffer 4.
        attribute.bufferIndex = static_cast<uint32_t>(key.firstVertexBufferIndex) + info.stream;
        streamUsed[info.stream] = true;
    }
    for (uint32_t stream = 0; stream < 4; ++stream)
    {
        if (!streamUsed[stream] || key.streamStrides[stream] == 255)
            continue;
        const size_t index = static_cast<size_t>(key.firstVertexBufferIndex) + stream;
        if (index >= descriptor.layouts.size())
            continue;
        mtl::VertexBufferLayout& layout = descriptor.layouts[index];
        const uint32_t stride = key.streamStrides[stream];
        // A stride of 0 means the stream has one value for all vertices. It is described as a
        // 16-byte constant with step rate 0, since the data does not advance.
        layout.stride = stride != 0 ? stride : 16;
        layout.stepFunction = stride != 0 ? mtl::VertexStepFunction::PerVertex : mtl::VertexStepFunction::Constant;
        layout.stepRate = stride != 0 ? 1 : 0;
    }
}
void RegisterConstantBuffers(GfxDeviceMetal& device, GpuProgramParameters* parameters, int stage)
{
    if (parameters == nullptr)
        return;
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters->GetConstantBuffers())
    {
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(buffer.size)) << 32) | static_cast<uint32_t>(buffer.nameID);
        // Per-instance buffers take the per-draw block.
        device.ConstantBuffers().RegisterConstantBuffer(key, static_cast<uint32_t>(std::max(buffer.size, 0)),
                                                        buffer.kind == kGpuConstantBufferInstancing, stage, buffer.bindIndex);
    }
}

void ApplyValues(GfxDeviceMetal& device, GpuProgram* program, GpuProgramParameters* parameters, const uint8_t* values)
{
    GpuProgramMetal* metal = AsGpuProgramMetal(program);
    if (metal != nullptr && parameters != nullptr && values != nullptr)
        metal->ApplyParameters(device, *parameters, values);
}

void ApplyProperties(GfxDeviceMetal& device, GpuProgram* program, GpuProgramParameters* parameters, const ShaderPropertySheet* sheet)
{
    GpuProgramMetal* metal = AsGpuProgramMetal(program);
    if (metal == nullptr || parameters == nullptr || sheet == nullptr)
        return;
    // The scratch array belongs to the device and is reused between calls, so it has to be emptied
    // first; otherwise ApplyParameters would start on the values of the previous sheet.
    dynamic_array<uint8_t>& buffer = device.GetShaderPropertyScratch();
    buffer.clear();
    parameters->WriteSheetValues(*sheet, buffer);
    metal->ApplyParameters(device, *parameters, buffer.data());
}

int32_t BuiltinMatrix(GpuProgramParameters* parameters, int slot, uint64_t* bufferKey)
{
    // Gives the matrix's byte offset in its constant buffer and, when asked, the key of that
    // buffer. A missing parameter set or a slot outside the table gives -1 and leaves the key
    // unwritten.
    if (parameters == nullptr || slot < 0 || slot >= kGpuPerDrawMatrixCount)
        return -1;
    const GpuProgramParameters::PerDrawMatrixSlot& matrix = parameters->GetPerDrawMatrix(slot);
    if (bufferKey != nullptr)
        *bufferKey = (static_cast<uint64_t>(static_cast<uint32_t>(matrix.bufferSize)) << 32) | static_cast<uint32_t>(matrix.bufferNameID);
    return matrix.offset;
}

uint16_t FirstVertexBufferIndex(GpuProgramParameters* parameters)
{
    if (parameters == nullptr)
        return 0;
    // Vertex streams follow the program's own buffers in Metal's shared index space: 2 buffers and
    // 3 constant buffers put the first stream at index 5.
    return static_cast<uint16_t>(parameters->GetBuffers().size() + parameters->GetConstantBuffers().size());
}

bool IsTessellated(GpuProgram* vertexProgram)
{
    GpuProgramMetal* metal = AsGpuProgramMetal(vertexProgram);
    // The patch type is filled in by GetFunction, so the answer depends on the vertex function
    // having been compiled.
    return metal != nullptr && metal->m_PatchType != 0;
}
bool TessellationInfo(GpuProgram* vertexProgram, MetalTessellationInfo* info)
{
    GpuProgramMetal* metal = AsGpuProgramMetal(vertexProgram);
    if (metal == nullptr || info == nullptr || metal->m_PatchType == 0)
        return false;
    // The kernel pointer is borrowed and no reference is added, unlike the function returned by
    // ProgramFunction. On the false paths above, the record is left as it was.
    info->patchKernel = metal->GetPatchKernel();
    info->controlPointsPerPatch = metal->m_ControlPointsPerPatch;
    info->factorStepFunction = metal->m_FactorStepFunction;
    info->patchType = metal->m_PatchType;
    info->controlPointStride = metal->m_ControlPointStride;
    info->patchStride = metal->m_PatchStride;
    info->patchesPerThreadGroup = metal->m_PatchesPerThreadGroup;
    info->bufferBase = metal->m_TessellationBufferBase;
    info->partitionMode = metal->m_PartitionMode;
    info->winding = metal->m_Winding;
    info->maxFactor = metal->m_MaxTessellationFactor;
    return true;
}
void SetProgramName(GpuProgram* program, const char* name)
{
    GpuProgramMetal* metal = AsGpuProgramMetal(program);
    // A program without a stage has not been given any source, so it keeps no name.
    if (metal == nullptr || metal->GetStage() == GpuProgramMetal::kStageNone || name == nullptr)
        return;
    metal->SetName(name);
    // The label is given to the patch kernel alone, and only where the device supports function
    // labels.
    if (GetGraphicsCaps().metal.hasFunctionLabels && metal->GetPatchKernel() != nullptr)
        metal->GetPatchKernel()->setLabel(name);
}
uint32_t PropertyNameId(const char* name)
{
    // Before the names exist no buffer is known by name.
    const int id = name != nullptr ? ShaderPropertyIdFromName(name) : -1;
    // Ids of 0 and below are folded into 0, which therefore stands for an unknown name.
    return id > 0 ? static_cast<uint32_t>(id) : 0;
}
// The attribute numbers 0 and 3 and the order of the two matrices are repeated by hand in
// MakeClearPrograms; a change here needs the same change there.
const char kClearSource[] = "#include <metal_stdlib>\n"
                            "using namespace metal;\n"
                            "struct ClearInput { float4 position [[attribute(0)]]; float4 color [[attribute(3)]]; };\n"
                            "struct ClearVertex { float4 position [[position]]; float4 color; };\n"
                            "struct VGlobals { float4x4 velto_ObjectToWorld; float4x4 velto_MatrixVP; };\n"
                            "vertex ClearVertex mtlClearVertexShader(ClearInput in [[stage_in]], constant VGlobals& globals [[buffer(0)]])\n"
                            "{\n"
                            "    ClearVertex out;\n"
                            "    out.position = globals.velto_MatrixVP * (globals.velto_ObjectToWorld * in.position);\n"
                            "    out.color = in.color;\n"
                            "    return out;\n"
                            "}\n"
                            "fragment half4 mtlClearFragmentShader(ClearVertex in [[stage_in]]) { return half4(in.color); }\n";

// Builds the pair of programs and parameter sets used for clears. On success the caller owns all
// four objects and returns them through DestroyClearPrograms; on failure the output pointers are
// not written.
bool MakeClearPrograms(GpuProgram** vertex, GpuProgram** fragment, GpuProgramParameters** vertexParameters,
                       GpuProgramParameters** fragmentParameters)
{
    GpuProgramMetal* clearVertex = new GpuProgramMetal();
    GpuProgramMetal* clearFragment = new GpuProgramMetal();
    // The size less one leaves out the terminating zero, which is not part of the source. The
    // fragment program is compiled only if the vertex program succeeded.
    const bool made = clearVertex->CreateFromSource(GpuProgramMetal::kStageVertex, kClearSource, sizeof(kClearSource) - 1, "mtlClearVertexShader") &&
                      clearFragment->CreateFromSource(GpuProgramMetal::kStageFragment, kClearSource, sizeof(kClearSource) - 1,
                                                      "mtlClearFragmentShader");
    if (!made)
    {
        delete clearVertex;
        delete clearFragment;
        return false;
    }
    clearVertex->SetName("Hidden/InternalClearMetal");
    clearFragment->SetName("Hidden/InternalClearMetal");
    // Position and colour, at attributes 0 and 3.
    clearVertex->m_SourceChannelMask = 9;
    // Channel 0 goes to attribute 0 and channel 3 to attribute 3; their bits, 1 and 8, make up the
    // mask of 9. FillVertexDescriptor would skip a channel missing from that mask.
    clearVertex->m_VertexInputLocations[0] = 0;
    clearVertex->m_VertexInputLocations[3] = 3;
    GpuProgramParameters* clearVertexParameters = new GpuProgramParameters();
    GpuProgramParameters::ConstantBuffer globals;
    globals.nameID = static_cast<int32_t>(PropertyNameId("VGlobals"));
    // Two float4x4 matrices of 64 bytes each, which is also why the second one is added at offset
    // 64 below.
    globals.size = 128;
    globals.bindIndex = 0;
    clearVertexParameters->GetConstantBuffers().push_back(globals);
    clearVertexParameters->AddMatrixParam("velto_ObjectToWorld", 0, 0, 0, 4, 4, 0, -1, nullptr);
    clearVertexParameters->AddMatrixParam("velto_MatrixVP", 64, 0, 0, 4, 4, 0, -1, nullptr);
    clearVertexParameters->ComputeValueBufferSize();
    GpuProgramParameters* clearFragmentParameters = new GpuProgramParameters();
    // The fragment shader reads no constants, yet it gets a parameter set of its own so that both
    // programs can be handled alike.
    clearFragmentParameters->ComputeValueBufferSize();
    *vertex = clearVertex;
    *fragment = clearFragment;
    *vertexParameters = clearVertexParameters;
    *fragmentParameters = clearFragmentParameters;
    return true;
}

void DestroyClearPrograms(GpuProgram* vertex, GpuProgram* fragment, GpuProgramParameters* vertexParameters,
                          GpuProgramParameters* fragmentParameters)
{
    // Null pointers are accepted, since deleting null does nothing.
    delete vertex;
    delete fragment;
    delete vertexParameters;
    delete fragmentParameters;
}
} // namespace

void InstallMetalGpuPrograms()
{
    // Programs for the Metal backend are made through this factory, while the table below serves
    // device code that works with plain GpuProgram pointers. Running this twice stores the same
    // pointers again.
    SetGpuProgramFactory(kGpuProgramBackendMetal, &MakeMetalProgram);
    MetalGpuProgramServices& services = GetMetalGpuProgramServices();
    services.function = &ProgramFunction;
    services.name = &ProgramName;
    services.fillVertexDescriptor = &FillVertexDescriptor;
    services.cachedPipeline = &CachedPipeline;
    services.registerConstantBuffers = &RegisterConstantBuffers;
    services.applyValues = &ApplyValues;
    services.applyProperties = &ApplyProperties;
    services.builtinMatrix = &BuiltinMatrix;
    services.firstVertexBufferIndex = &FirstVertexBufferIndex;
    services.isTessellated = &IsTessellated;
    services.tessellationInfo = &TessellationInfo;
    services.setName = &SetProgramName;
    services.propertyNameId = &PropertyNameId;
    services.makeClearPrograms = &MakeClearPrograms;
    services.destroyClearPrograms = &DestroyClearPrograms;
}
