/*
 * Transfers the compiled variants of a stage with their parameter records, and provides the adders
 * that build a variant up. Records are stored with the number of their name only, so a record
 * filled by an adder keeps m_NameIndex at -1 until its pass numbers it. The adders depend on call
 * order: AddConstantBuffer opens a buffer, AddStructParam puts structures into the last one, and
 * the vector and matrix adders then choose between structure, buffer and sub-program. Field order
 * in the Transfer bodies is the stored layout.
 */
#include "Runtime/Shaders/SerializedShaderProgram.h"

#include <utility>

#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// An int32 stored as its low byte, read back sign-extended.
template <class TransferFunction> void TransferInt32AsSInt8(TransferFunction& transfer, int32_t& value, const char* name)
{
    // Values from -128 to 127 survive the round trip; -1 is stored as 0xFF and comes back as -1,
    // while 200 (0xC8) would come back as -56.
    ShaderBindChannel::TransferAsSInt8(transfer, value, name);
}
} // namespace

template <class TransferFunction> void VectorParameter::Transfer(TransferFunction& transfer)
{
    // The name itself is left out; after a read m_Name stays empty until the pass resolves this
    // number.
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
    TRANSFER(m_ArraySize);
    TransferInt32AsSInt8(transfer, m_Type, "m_Type");
    TRANSFER(m_Dim);
    // Three int32 fields and two single bytes make 14 bytes, padded to the 16 given as
    // kSerializedMinimumSize.
    transfer.Align();
}

template <class TransferFunction> void MatrixParameter::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
    TRANSFER(m_ArraySize);
    TransferInt32AsSInt8(transfer, m_Type, "m_Type");
    TRANSFER(m_RowCount);
    transfer.Align();
}

template <class TransferFunction> void TextureParameter::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
    TRANSFER(m_SamplerIndex);
    TRANSFER(m_MultiSampled);
    TransferInt32AsSInt8(transfer, m_Dim, "m_Dim");
    // The bool and the narrowed m_Dim take one byte each, so this record is padded from 14 to 16
    // bytes as well.
    transfer.Align();
}

template <class TransferFunction> void BufferBinding::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
}

template <class TransferFunction> void UAVParameter::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
    TRANSFER(m_OriginalIndex);
}

template <class TransferFunction> void StructParameter::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    TRANSFER(m_Index);
    TRANSFER(m_ArraySize);
    TRANSFER(m_StructSize);
    // Members carry name numbers of their own, from the same pass table as the structure's name.
    TRANSFER_SHADER_RECORD_ARRAY(m_VectorMembers);
    TRANSFER_SHADER_RECORD_ARRAY(m_MatrixMembers);
}

template <class TransferFunction> void ConstantBuffer::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_NameIndex);
    // Swapping the matrix and vector lists would make binary data already written load its
    // matrices as vectors, as both records have the same stored size.
    TRANSFER_SHADER_RECORD_ARRAY(m_MatrixParams);
    TRANSFER_SHADER_RECORD_ARRAY(m_VectorParams);
    TRANSFER_SHADER_RECORD_ARRAY(m_StructParams);
    TRANSFER(m_Size);
}

template <class TransferFunction> void SamplerParameter::Transfer(TransferFunction& transfer)
{
    TRANSFER(sampler);
    TRANSFER(bindPoint);
}

SerializedSubProgram::SerializedSubProgram()
{
    // Room for variants built through the adders. A stream read gives the slack back: three
    // vectors read into the reserved eight no longer match the capacity, so the array transfer
    // asks the list to shrink.
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

template <class TransferFunction> void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // The stored order differs from the order of the members, so follow this list and not the
    // declaration when working out the layout.
    TRANSFER(m_BlobIndex);
    TRANSFER(m_Channels);
    // Holds numbers of the pass's name table, so they mean nothing until the pass has rebuilt it
    // for a write or resolved it after a read.
    TRANSFER(m_KeywordIndices);
    TransferInt32AsSInt8(transfer, m_ShaderHardwareTier, "m_ShaderHardwareTier");
    TransferInt32AsSInt8(transfer, m_GpuProgramType, "m_GpuProgramType");
    // Pads after the two single-byte fields before the lists begin.
    transfer.Align();
    TRANSFER_SHADER_RECORD_ARRAY(m_VectorParams);
    TRANSFER_SHADER_RECORD_ARRAY(m_MatrixParams);
    TRANSFER_SHADER_RECORD_ARRAY(m_TextureParams);
    TRANSFER_SHADER_RECORD_ARRAY(m_BufferParams);
    TRANSFER_SHADER_RECORD_ARRAY(m_ConstantBuffers);
    TRANSFER_SHADER_RECORD_ARRAY(m_ConstantBufferBindings);
    TRANSFER_SHADER_RECORD_ARRAY(m_UAVParams);
    TRANSFER_SHADER_RECORD_ARRAY(m_Samplers);
    TRANSFER(m_ShaderRequirements);
}

template <class TransferFunction> void SerializedProgram::Transfer(TransferFunction& transfer)
{
    TRANSFER_SHADER_RECORD_ARRAY(m_SubPrograms);
}

// The Transfer bodies are not in the header, so code elsewhere, such as the pass that transfers
// its SerializedProgram slots, links against these instantiations.
#define VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(Record)                                                                                 \
    template void Record::Transfer(TypeTreeBuilder&);                                                                                      \
    template void Record::Transfer(StreamBinaryWriter&);                                                                                   \
    template void Record::Transfer(StreamBinaryReader&);                                                                                   \
    template void Record::Transfer(SafeReader&);

// Each record nested in another needs its own entry here too, and so does any new one.
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(VectorParameter)
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(MatrixParameter)
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(TextureParameter)
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(BufferBinding)
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(UAVParameter)
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(StructParameter)
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(ConstantBuffer)
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(SamplerParameter)
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(SerializedSubProgram)
VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS(SerializedProgram)

#undef VELTO_INSTANTIATE_SHADER_PROGRAM_TRANSFERS

StructParameter* FindStructParamForMember(core::string& name, SerializedSubProgram& subProgram)
{
    // Without a structure to join the name is not searched at all.
    if (subProgram.m_ConstantBuffers.empty() || subProgram.m_ConstantBuffers.back().m_StructParams.empty())
        return nullptr;
    // Splits at the first dot only: "a.b.c" looks for structure "a" and leaves "b.c" as the
    // member.
    const size_t dot = name.find('.');
    if (dot == core::string::npos)
        return nullptr;
    // A view into the name's own buffer, valid only until the name is reassigned below.
    const std::string_view structName(name.data(), dot);
    // Only the last buffer is searched, and the first structure with a matching name wins.
    for (StructParameter& structParam : subProgram.m_ConstantBuffers.back().m_StructParams)
    {
        if (std::string_view(structParam.m_Name) == structName)
        {
            // The tail is built as a separate string before it replaces the name it is copied
            // from. "Light.color" has its dot at 5 and size 11, so 11 - 5 - 1 = 5 characters
            // remain: "color". The returned pointer lasts until the buffer's structure list or the
            // buffer list grows.
            name = core::string(name.data() + dot + 1, name.size() - dot - 1);
            return &structParam;
        }
    }
    return nullptr;
}

void SerializedSubProgram::AddConstantBuffer(core::string name, int32_t size)
{
    // From here on this is the last buffer, the target of later structures, vectors and matrices;
    // earlier buffers get no more through the adders.
    ConstantBuffer& buffer = m_ConstantBuffers.emplace_back();
    buffer.m_Name = std::move(name);
    buffer.m_Size = size;
}

void SerializedSubProgram::AddVectorParam(core::string name, int32_t index, int32_t arraySize, int32_t type, int32_t dim)
{
    std::vector<VectorParameter>* list = &m_VectorParams;
    // Runs before the name is moved because a match shortens it. With structure "Light" in the
    // last buffer, "Light.color" is stored as "color" in its members, while "Fog.color" keeps its
    // full name and goes to the buffer's vectors. A structure therefore has to be added before its
    // members.
    if (StructParameter* structParam = FindStructParamForMember(name, *this))
        list = &structParam->m_VectorMembers;
    else if (!m_ConstantBuffers.empty())
        list = &m_ConstantBuffers.back().m_VectorParams;
    VectorParameter& param = list->emplace_back();
    param.m_Name = std::move(name);
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    // Narrowed to the 8 bits of the record's field, so the value has to lie within -128 to 127.
    param.m_Dim = static_cast<int8_t>(dim);
}

void SerializedSubProgram::AddMatrixParam(core::string name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount)
{
    std::vector<MatrixParameter>* list = &m_MatrixParams;
    // The same choice as for vectors, made among the matrix lists; here too the name may be cut
    // before it is moved.
    if (StructParameter* structParam = FindStructParamForMember(name, *this))
        list = &structParam->m_MatrixMembers;
    else if (!m_ConstantBuffers.empty())
        list = &m_ConstantBuffers.back().m_MatrixParams;
    MatrixParameter& param = list->emplace_back();
    param.m_Name = std::move(name);
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_Type = type;
    param.m_RowCount = static_cast<int8_t>(rowCount);
}

void SerializedSubProgram::AddStructParam(core::string name, int32_t index, int32_t arraySize, int32_t structSize)
{
    // The structure is dropped here, so its dotted members added later find no match and land in
    // the sub-program's own lists under their full names.
    if (m_ConstantBuffers.empty())
        return;
    StructParameter& param = m_ConstantBuffers.back().m_StructParams.emplace_back();
    param.m_Name = std::move(name);
    param.m_Index = index;
    param.m_ArraySize = arraySize;
    param.m_StructSize = structSize;
}

void SerializedSubProgram::AddTextureParam(core::string name, int32_t index, int32_t samplerIndex, bool multiSampled, int32_t dim)
{
    // Textures belong to the sub-program even when a constant buffer is open.
    TextureParameter& param = m_TextureParams.emplace_back();
    param.m_Name = std::move(name);
    param.m_Index = index;
    param.m_SamplerIndex = samplerIndex;
    param.m_MultiSampled = multiSampled;
    // Kept as 32 bits in memory but stored as one signed byte.
    param.m_Dim = dim;
}

void SerializedSubProgram::AddConstantBufferBinding(core::string name, int32_t index)
{
    // Records a name and its index only; it does not open a buffer, so later parameters still go
    // to the one AddConstantBuffer added last.
    BufferBinding& binding = m_ConstantBufferBindings.emplace_back();
    binding.m_Name = std::move(name);
    binding.m_Index = index;
}

void SerializedSubProgram::AddBufferParam(core::string name, int32_t index)
{
    // The same record type as a constant buffer binding, kept apart by the list it is in.
    BufferBinding& binding = m_BufferParams.emplace_back();
    binding.m_Name = std::move(name);
    binding.m_Index = index;
}

void SerializedSubProgram::AddUAVParam(core::string name, int32_t index, int32_t originalIndex)
{
    UAVParameter& param = m_UAVParams.emplace_back();
    param.m_Name = std::move(name);
    param.m_Index = index;
    param.m_OriginalIndex = originalIndex;
}

void SerializedSubProgram::AddSamplerParam(uint32_t sampler, int32_t bindPoint)
{
    // A sampler has no name, so the pass's numbering and resolving pass over this list.
    m_Samplers.push_back(SamplerParameter{sampler, bindPoint});
}
