/*
 * Turns a serialized shader variant into a runtime SubProgram. Create drops variants that the
 * hardware tier, the requirements or the program type rule out, prefers the record parsed from the
 * binary blob when there is one, maps vertex inputs and has FillParameters build the parameter
 * block. CreateGpuProgram makes the device program from the kept code and that block; Create
 * itself asks for it on one renderer only. Device creation may replace the parameters and the
 * channel mask and add to the pass's property names, so all three can still change after Create
 * returns.
 */
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{

// Renderer ids of devices without a back end in this build, which the rules
// below still tell apart.
constexpr int32_t kRendererStereoChecked[] = {2, 13, 16};
// On this renderer Create asks for the device program at once, so that an unsupported one can drop
// the variant there.
constexpr int32_t kRendererEagerPrograms = 13;
constexpr int32_t kRendererChannelMaskFromBindings[] = {2, 14, 18, 23};
// Parameter counts and array sizes travel in 16 bits of the value buffer.
constexpr int32_t kMaxParameterCount = 0xFFFF;
// Lowest vertex target expected for program types 23 to 25. Locations are stored relative to it,
// so target 15 becomes location 2.
constexpr int32_t kVertexAttributeMinimum = 13;
// Most bytes one draw's values of a variant may take.
constexpr int32_t kMaxValueBufferBytes = 16 * 1024 * 1024;

template <size_t N> bool IsOneOf(int32_t value, const int32_t (&list)[N])
{
    for (int32_t entry : list)
        if (entry == value)
            return true;
    return false;
}

// Tries the shader's name string, then the object name, then a placeholder. The result is never
// null or empty, so it can go straight into a %s.
const char* SubProgramShaderName(Shader* shader)
{
    if (shader == nullptr)
        return "<unknown shader>";
    if (!shader->GetNameString().empty())
        return shader->GetNameString().c_str();
    const char* objectName = shader->NamedObject::GetName();
    return objectName != nullptr && objectName[0] != '\0' ? objectName : "<unknown shader>";
}

int32_t SubProgramShaderInstanceID(Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

void SubProgramWarning(const core::string& message, Shader* shader)
{
    EmitLog(message.c_str(), kLogModeScriptingWarning, "", 0, SubProgramShaderInstanceID(shader));
}

// The list's length and each entry's m_ArraySize must both fit: 0 and 65535 pass, -1 and 65536
// fail.
template <class List> bool ArraySizesInRange(const List& list)
{
    if (list.size() > static_cast<size_t>(kMaxParameterCount))
        return false;
    for (const auto& entry : list)
        if (entry.m_ArraySize < 0 || entry.m_ArraySize > kMaxParameterCount)
            return false;
    return true;
}

template <class List> bool CountInRange(const List& list)
{
    return list.size() <= static_cast<size_t>(kMaxParameterCount);
}

// Array sizes and list lengths come from asset data and are packed into 16
// bits when values are uploaded.
bool ParameterCountsInRange(const SerializedSubProgram& record)
{
    if (!ArraySizesInRange(record.m_VectorParams) || !ArraySizesInRange(record.m_MatrixParams) || !CountInRange(record.m_TextureParams) ||
        !CountInRange(record.m_UAVParams) || !CountInRange(record.m_BufferParams) || !CountInRange(record.m_ConstantBuffers) ||
        !CountInRange(record.m_Samplers))
        return false;
    // A constant buffer has lists of its own, and each of its structs has two more. All of them
    // end up as counted parameters, so the check has to reach the innermost members.
    for (const ConstantBuffer& buffer : record.m_ConstantBuffers)
    {
        if (!ArraySizesInRange(buffer.m_VectorParams) || !ArraySizesInRange(buffer.m_MatrixParams) || !ArraySizesInRange(buffer.m_StructParams))
            return false;
        for (const StructParameter& structure : buffer.m_StructParams)
            if (!ArraySizesInRange(structure.m_VectorMembers) || !ArraySizesInRange(structure.m_MatrixMembers))
                return false;
    }
    return true;
}

// Returns the registered size of the well-known buffer with this name id and sets name to match.
// With no match it returns -1 and leaves name as it was.
int32_t StereoBufferExpectedSize(int32_t nameID, const char*& name)
{
    // Entry i here goes with entry i of kNames, and the loop bound of 4 covers both. Adding a
    // buffer means changing all three.
    static const WellKnownConstantBuffer kChecked[] = {kStereoGlobalsConstantBuffer, kStereoEyeIndexConstantBuffer, kStereoEyeIndicesConstantBuffer,
                                                       kDrawCallInfoConstantBuffer};
    static const char* const kNames[] = {"VeltoStereoGlobals", "VeltoStereoEyeIndex", "VeltoStereoEyeIndices", "VeltoDrawCallInfo"};
    for (size_t i = 0; i < 4; ++i)
    {
        const ConstantBufferNameAndSize& buffer = GetWellKnownConstantBuffer(kChecked[i]);
        // The test against -1 keeps a well-known buffer that has no name id from matching a lookup
        // that also carries -1.
        if (buffer.nameID != -1 && buffer.nameID == nameID)
        {
            name = kNames[i];
            return buffer.size;
        }
    }
    return -1;
}

// The instancing prefix is tested first and wins on every renderer, before any size is compared.
// The size passed in is already rounded up to 16 bytes, so a 20-byte buffer is compared as 32. A
// mismatch only warns and makes the buffer plain; it does not reject the variant.
int32_t ConstantBufferKind(const ConstantBuffer& source, int32_t nameID, int32_t size, int32_t renderer, Shader* shader)
{
    if (std::string_view(source.m_Name).starts_with("VeltoInstancing"))
        return kGpuConstantBufferInstancing;
    if (!IsOneOf(renderer, kRendererStereoChecked))
        return kGpuConstantBufferPlain;
    const char* name = nullptr;
    const int32_t expected = StereoBufferExpectedSize(nameID, name);
    if (expected < 0)
        return kGpuConstantBufferPlain;
    if (expected == size)
        return kGpuConstantBufferWellKnown;
    SubProgramWarning(Format("Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo rendering may not work.", name, expected,
                             size, SubProgramShaderName(shader)),
                      shader);
    return kGpuConstantBufferPlain;
}
} // namespace

bool CheckGpuProgramTypeUsable(int32_t programType, Shader*)
{
    return !ShouldSkipGpuProgramType(programType);
}

namespace Prismal
{
// The parameter block belongs to this object and the destructor releases it. The pass's name list
// is only borrowed: CreateGpuProgram appends to it later, so it must still exist then.
SubProgram::SubProgram(const char* shaderName, int32_t programType, const dynamic_array<uint8_t>& code, dynamic_array<int32_t>* passPropertyNames,
                       const ShaderKeywordSet& keywords)
    : m_Parameters(new GpuProgramParameters()),
      m_Keywords(keywords),
      m_GpuProgramType(programType),
      m_Code(code),
      m_Name(shaderName != nullptr ? shaderName : ""),
      m_PassPropertyNames(passPropertyNames)
{
    // -1 marks a vertex input without a location. Create overwrites only the inputs that its
    // channels bind.
    for (int32_t& location : m_VertexInputLocations)
        location = -1;
}

SubProgram::~SubProgram()
{
    if (m_GpuProgram != nullptr)
    {
        // Programs go back through the device that made them. With no device left, the object is
        // deleted directly.
        if (HasGfxDevice())
            GetGfxDevice().DestroyGpuProgram(m_GpuProgram);
        else
            delete m_GpuProgram;
        m_GpuProgram = nullptr;
    }
    // The threaded client's render thread may still read the block for
    // commands recorded before: the client deletes it after them.
    if (HasGfxDevice() && GetGfxDevice().IsClient() && GetGfxDeviceServices().releaseGpuProgramParameters != nullptr)
        GetGfxDevice().DestroyGpuProgramParameters(m_Parameters);
    else
        delete m_Parameters;
}

// Undoes Create's aligned allocation and placement new by hand. A plain delete would return the
// memory to the wrong allocator. Null is accepted.
void DeleteSubProgram(SubProgram* subProgram)
{
    if (subProgram == nullptr)
        return;
    subProgram->~SubProgram();
    VELTO_FREE(kMemShader, subProgram);
}

// Returns null when the variant is not usable on this device or breaks a limit. A non-null result
// must be released with DeleteSubProgram.
SubProgram* SubProgram::Create(const SerializedSubProgram& record, dynamic_array<int32_t>* passPropertyNames, Shader* shader)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Tiers up to 2 must equal the active tier, while a higher value fits every device. A record
    // for tier 1 is dropped when tier 2 is active, but one marked 3 passes.
    if (record.m_ShaderHardwareTier <= 2 && record.m_ShaderHardwareTier != caps.activeTier)
        return nullptr;
    // Every required bit must be among the device's. Requirements 6 against capabilities 2 leave
    // 2, which is not 6, so the variant is dropped.
    if ((record.m_ShaderRequirements & static_cast<int32_t>(caps.shaderCaps)) != record.m_ShaderRequirements)
        return nullptr;

    if (record.m_BlobIndex != kNoShaderBlobIndex)
    {
        // Type 0 passes here because the blob carries its own type, which is tested below.
        if (record.m_GpuProgramType != 0 && !CheckGpuProgramTypeUsable(record.m_GpuProgramType, shader))
            return nullptr;
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        if (shader != nullptr && shader->GetProgramDataEntry(record.m_BlobIndex, bytes, size))
        {
            // The type is read ahead of the full parse, so an unusable variant is dropped without
            // parsing it.
            const uint32_t type = GetBinarySubProgramType(bytes, bytes + size);
            if (type == 0 || !CheckGpuProgramTypeUsable(static_cast<int32_t>(type), shader))
                return nullptr;
            if (SerializedSubProgram* parsed = ParseBinarySubProgram(bytes, bytes + size))
            {
                // Only the source maps are compared. When they differ, the outer record's map and
                // channel list replace the blob's together, so the two stay consistent; when they
                // agree, the blob's channels stay.
                if (parsed->m_Channels.m_SourceMap != record.m_Channels.m_SourceMap)
                {
                    parsed->m_Channels.m_SourceMap = record.m_Channels.m_SourceMap;
                    parsed->m_Channels.m_Channels = record.m_Channels.m_Channels;
                }
                // The parsed record goes through every check from the top. It is deleted right
                // afterwards, so the result must not keep pointers into it.
                SubProgram* result = Create(*parsed, passPropertyNames, shader);
                delete parsed;
                return result;
            }
            // A failed parse is not final: after the warning, the variant is built from the outer
            // record's own code and lists. The same holds when the blob is not found.
            SubProgramWarning(Format("Failed to load GpuProgram from binary shader data in '%s'.", SubProgramShaderName(shader)), shader);
        }
        else if (GetBackendGfxRenderer() != kGfxRendererNull)
        {
            SubProgramWarning(Format("Failed to find expected binary shader data in '%s'.", SubProgramShaderName(shader)), shader);
        }
    }
    if (!CheckGpuProgramTypeUsable(record.m_GpuProgramType, shader))
        return nullptr;
    // Tested before anything is allocated, so a rejected record needs no cleanup.
    if (!ParameterCountsInRange(record))
    {
        LogMessageOnce(Format("Shader '%s' has a variant whose parameter array sizes or counts exceed %d; the variant is skipped.",
                              SubProgramShaderName(shader), kMaxParameterCount)
                           .c_str(),
                       kLogModeScriptingWarning, SubProgramShaderInstanceID(shader));
        return nullptr;
    }

    void* memory = VELTO_MALLOC_ALIGNED(kMemShader, sizeof(SubProgram), alignof(SubProgram));
    SubProgram* subProgram = new (memory) SubProgram(shader != nullptr ? shader->GetName() : "", record.m_GpuProgramType, record.m_ProgramCode,
                                                     passPropertyNames, record.m_KeywordSet);
    const int32_t renderer = GetCurrentGfxRenderer();
    if (renderer == kRendererEagerPrograms)
    {
        subProgram->EnsureGpuProgram();
        // A null program is let through. Only one that exists and reports no support drops the
        // variant.
        if (subProgram->m_GpuProgram != nullptr && !subProgram->m_GpuProgram->IsSupported())
        {
            DeleteSubProgram(subProgram);
            return nullptr;
        }
    }

    const int32_t type = record.m_GpuProgramType;
    if ((type == 23 || type == 24 || type == 25) && !record.m_Channels.m_Channels.empty())
    {
        // The base starts at 13 and drops to the lowest target found, with a warning for each new
        // low. Targets 10 and 12 give base 10 and locations 0 and 2, with one warning if 10 comes
        // first. Targets 14 and 15 keep base 13 and give 1 and 2.
        int32_t minimum = kVertexAttributeMinimum;
        for (const ShaderBindChannel& channel : record.m_Channels.m_Channels)
        {
            if (channel.target < minimum)
            {
                SubProgramWarning(Format("Encountered vertex attr %d (expecting minimum to be %d). Assuming old AssetBundle and renumbering shader "
                                         "input bindings.",
                                         channel.target, kVertexAttributeMinimum),
                                  shader);
                minimum = channel.target;
            }
        }
        for (const ShaderBindChannel& channel : record.m_Channels.m_Channels)
        {
            // Source and targets come from asset data: a source outside the
            // table, or a target more than 15 past the lowest (the distance
            // taken wide: the two may lie the whole integer range apart),
            // binds nothing.
            // docs/decisions/runtime-shaders.md#mended-a-sub-programs-vertex-targets
            const int64_t location = static_cast<int64_t>(channel.target) - minimum;
            if (channel.source < 0 || channel.source >= kGpuProgramVertexInputCount || location < 0 || location > 15)
                continue;
            // When two channels share a source, the later one wins.
            subProgram->m_VertexInputLocations[channel.source] = static_cast<int32_t>(location);
        }
    }

    // A mask that is already set is kept. Otherwise the listed renderers ask the channels for the
    // map, and the others take the stored one.
    if (subProgram->m_SourceChannelMask == -1)
    {
        if (IsOneOf(renderer, kRendererChannelMaskFromBindings))
            subProgram->m_SourceChannelMask = static_cast<int32_t>(record.m_Channels.GetSourceMap());
        else
            subProgram->m_SourceChannelMask = static_cast<int32_t>(record.m_Channels.m_SourceMap);
    }

    // The object may already own a device program here, so it is discarded through
    // DeleteSubProgram, whose destructor call releases that too.
    if (!subProgram->FillParameters(record, shader))
    {
        DeleteSubProgram(subProgram);
        return nullptr;
    }
    return subProgram;
}

// Fills the block from the record's lists and checks it against device limits and the upload cap.
// On false the reason has been passed to the log and the block is only partly filled, so the
// caller must discard the SubProgram.
bool SubProgram::FillParameters(const SerializedSubProgram& record, Shader* shader)
{
    GpuProgramParameters& parameters = *m_Parameters;
    dynamic_array<int32_t>* names = m_PassPropertyNames;
    // The two -1 arguments mean no constant buffer and no struct. The calls below pass indices i
    // and j there to place values inside one.
    AddValueParameters(parameters, record.m_MatrixParams, record.m_VectorParams, -1, -1, names);

    const int32_t renderer = GetCurrentGfxRenderer();
    std::vector<GpuProgramParameters::ConstantBuffer>& buffers = parameters.GetConstantBuffers();
    if (!record.m_ConstantBuffers.empty())
    {
        // Sized up front and in the record's order, so index i names the same buffer in both lists
        // and exists before values are added to it.
        buffers.resize(record.m_ConstantBuffers.size());
        for (size_t i = 0; i < record.m_ConstantBuffers.size(); ++i)
        {
            const ConstantBuffer& source = record.m_ConstantBuffers[i];
            GpuProgramParameters::ConstantBuffer& buffer = buffers[i];
            buffer.nameID = ShaderPropertyIdFromName(source.m_Name.c_str());
            // Rounds up to a multiple of 16: 20 + 15 is 35, and clearing the low four bits gives
            // 32. A size of 32 stays 32. The unsigned sum avoids signed overflow.
            buffer.size = static_cast<int32_t>((static_cast<uint32_t>(source.m_Size) + 15u) & ~15u);
            // Stays -1 when no binding carries this buffer's name. With duplicate names, the first
            // binding counts.
            buffer.bindIndex = -1;
            for (const BufferBinding& binding : record.m_ConstantBufferBindings)
            {
                if (std::string_view(binding.m_Name) == std::string_view(source.m_Name))
                {
                    buffer.bindIndex = binding.m_Index;
                    break;
                }
            }
            buffer.kind = ConstantBufferKind(source, buffer.nameID, buffer.size, renderer, shader);
            // The key holds the size in the upper 32 bits and the name id in the lower, so one
            // name with two sizes gives two keys. Size 32 and id 5 give 0x2000000005. Casting the
            // id to unsigned first keeps a negative one from spilling into the size half.
            if (GetConstantBufferServices().registerBuffer != nullptr)
                GetConstantBufferServices().registerBuffer((static_cast<uint64_t>(static_cast<uint32_t>(buffer.size)) << 32) |
                                                           static_cast<uint32_t>(buffer.nameID));
            AddValueParameters(parameters, source.m_MatrixParams, source.m_VectorParams, static_cast<int32_t>(i), -1, names);

            // The structs must exist before their members are added, because AddValueParameters
            // reaches them by the indices i and j.
            buffers[i].structs.resize(source.m_StructParams.size());
            for (size_t j = 0; j < source.m_StructParams.size(); ++j)
            {
                const StructParameter& structure = source.m_StructParams[j];
                GpuProgramParameters::StructParameter& target = buffers[i].structs[j];
                target.nameID = ShaderPropertyIdFromName(structure.m_Name.c_str());
                target.index = structure.m_Index;
                target.elementSize = structure.m_StructSize;
                target.arraySize = structure.m_ArraySize;
                target.members.reserve(structure.m_VectorMembers.size() + structure.m_MatrixMembers.size());
                AddValueParameters(parameters, structure.m_MatrixMembers, structure.m_VectorMembers, static_cast<int32_t>(i),
                                   static_cast<int32_t>(j), names);
            }
        }
    }

    const GraphicsCaps& caps = GetGraphicsCaps();
    for (const TextureParameter& texture : record.m_TextureParams)
        parameters.AddTextureParam(texture.m_Name.c_str(), texture.m_Index, texture.m_SamplerIndex, texture.m_MultiSampled, texture.m_Dim, names);
    // Tested on the block's own list once every texture has been passed in. A count equal to the
    // limit still passes.
    if (static_cast<int64_t>(parameters.GetTextures().size()) > caps.maxTexUnits)
    {
        LogMessageOnce(Format("Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics device.",
                              SubProgramShaderName(shader), static_cast<int>(parameters.GetTextures().size()), caps.maxTexUnits)
                           .c_str(),
                       kLogModeScriptingWarning, SubProgramShaderInstanceID(shader));
        return false;
    }
    for (const UAVParameter& uav : record.m_UAVParams)
        parameters.AddUAVParam(uav.m_Name.c_str(), uav.m_Index, uav.m_OriginalIndex, names);
    if (static_cast<int64_t>(parameters.GetUAVs().size()) > caps.maxRandomWriteTargets)
    {
        LogMessageOnce(Format("Shader '%s' uses %d random write textures, more than the %d supported by the current graphics device.",
                              SubProgramShaderName(shader), static_cast<int>(parameters.GetUAVs().size()), caps.maxRandomWriteTargets)
                           .c_str(),
                       kLogModeScriptingWarning, SubProgramShaderInstanceID(shader));
        return false;
    }
    dynamic_array<GpuProgramParameters::SamplerEntry>& samplers = parameters.GetSamplers();
    // Left uninitialized because the loop below writes every entry.
    samplers.resize_uninitialized(record.m_Samplers.size());
    for (size_t k = 0; k < record.m_Samplers.size(); ++k)
        samplers[k] = {record.m_Samplers[k].bindPoint, record.m_Samplers[k].sampler};
    for (const BufferBinding& buffer : record.m_BufferParams)
        parameters.AddBufferParam(buffer.m_Name.c_str(), buffer.m_Index, names, -1, -1);
    // Comes after all the lists are filled, so that the size covers them. An estimate of exactly
    // 16777216 bytes still passes the test below.
    parameters.ComputeValueBufferSize();
    if (parameters.GetValueBufferSizeEstimate() > kMaxValueBufferBytes)
    {
        LogMessageOnce(Format("Shader '%s' has a variant whose values take %d bytes or more, more than the %d a draw may upload; the variant is "
                              "skipped.",
                              SubProgramShaderName(shader), parameters.GetValueBufferSizeEstimate(), kMaxValueBufferBytes)
                           .c_str(),
                       kLogModeScriptingWarning, SubProgramShaderInstanceID(shader));
        return false;
    }
    return true;
}

// Hands the device a creation record and takes back what it changed there. Once a program exists
// the call does nothing. If the device returns null, or there is no device, the code and name are
// kept, so a later call can try again.
void SubProgram::CreateGpuProgram()
{
    if (m_GpuProgram != nullptr)
        return;
    GpuProgramCreationRecord record;
    // The device works on a copy, so m_Parameters stays as it is until the outcome is known.
    record.parameters = *m_Parameters;
    record.keywords = m_Keywords;
    record.sourceChannelMask = m_SourceChannelMask;
    std::memcpy(record.vertexInputLocations, m_VertexInputLocations, sizeof(m_VertexInputLocations));
    // Property ids are gathered on the side, so those of a discarded program never reach the
    // pass's list.
    dynamic_array<int32_t> collected(kMemTempAlloc);
    record.propertyNames = &collected;
    record.handledByExtension = AnyShaderCompilerExtensionHasProgramType(static_cast<uint32_t>(m_GpuProgramType));
    // Borrowed from m_Name, which must not change until the device call returns.
    record.shaderName = m_Name.c_str();

    GpuProgram* program = nullptr;
    if (HasGfxDevice())
        program = GetGfxDevice().CreateGpuProgram(m_GpuProgramType, m_Code.data(), static_cast<uint32_t>(m_Code.size()), &record);
    if (program != nullptr)
    {
        if (program->IsSupported())
            GetGfxDevice().SetGpuProgramName(program, m_Name.c_str());
        std::memcpy(program->m_VertexInputLocations, m_VertexInputLocations, sizeof(m_VertexInputLocations));
    }

    // The pointer was null on entry, so a value here was set while the device call ran. That
    // program stays, and the new one is destroyed along with its parameters and collected ids.
    if (m_GpuProgram != nullptr)
    {
        if (program != nullptr)
            GetGfxDevice().DestroyGpuProgram(program);
        delete record.outParameters;
        return;
    }
    m_GpuProgram = program;
    if (m_PassPropertyNames != nullptr)
        for (int32_t id : collected)
            m_PassPropertyNames->push_back(id);
    // The contents are copied into the existing block instead of swapping pointers, so anyone
    // holding m_Parameters still has a valid address. The record's block is then freed here.
    if (record.outParameters != nullptr)
    {
        *m_Parameters = *record.outParameters;
        delete record.outParameters;
    }
    // -1 means unset, so it must not overwrite a known mask.
    if (record.sourceChannelMask != -1)
        m_SourceChannelMask = record.sourceChannelMask;
    if (m_GpuProgram != nullptr)
    {
        // Both serve only to create the program, so the bytecode's memory is given back once one
        // exists.
        m_Code.clear_dealloc();
        m_Name = "";
    }
}
} // namespace Prismal
