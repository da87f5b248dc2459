#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/ParserBindChannels.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The compiled variants of a shader pass's stages in the serialized shader
// form, with their parameter records. A parameter's m_Name is never stored:
// m_NameIndex refers to the pass's name table, which the pass resolves after
// reading and rebuilds before writing. Every record's Transfer is instantiated
// for the type-tree build, the binary writer, the binary reader and the
// type-converting reader.

// A standard-vector field of the shader records. Read from a stream, it ends
// with capacity equal to its count: a loaded shader keeps no slack in the
// many small lists of its passes.
template <class TransferFunction, class T> void TransferShaderRecordArray(TransferFunction& transfer, std::vector<T>& array, const char* name)
{
    transfer.Transfer(array, name);
    if constexpr (TransferFunction::kIsReading)
    {
        if (array.capacity() != array.size())
            array.shrink_to_fit();
    }
}
#define TRANSFER_SHADER_RECORD_ARRAY(x) TransferShaderRecordArray(transfer, x, #x)

struct VectorParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_Dim = 0;

    static const char* GetTypeString() { return "VectorParameter"; }
    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct MatrixParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_ArraySize = 0;
    int32_t m_Type = 0;
    int8_t m_RowCount = 0;

    static const char* GetTypeString() { return "MatrixParameter"; }
    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct TextureParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_SamplerIndex = -1;
    bool m_MultiSampled = false;
    int32_t m_Dim = 0;

    static const char* GetTypeString() { return "TextureParameter"; }
    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct BufferBinding
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;

    static const char* GetTypeString() { return "BufferBinding"; }
    static constexpr size_t kSerializedMinimumSize = 8;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct UAVParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_OriginalIndex = -1;

    static const char* GetTypeString() { return "UAVParameter"; }
    static constexpr size_t kSerializedMinimumSize = 12;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A structure (array) inside a constant buffer; members are named relative to it.
struct StructParameter
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_ArraySize = 0;
    int32_t m_StructSize = 0;
    std::vector<VectorParameter> m_VectorMembers;
    std::vector<MatrixParameter> m_MatrixMembers;

    static const char* GetTypeString() { return "StructParameter"; }
    static constexpr size_t kSerializedMinimumSize = 28;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Note: matrices come before vectors here, unlike in the sub-program and the
// structure.
struct ConstantBuffer
{
    core::string m_Name;
    int32_t m_NameIndex = -1;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<StructParameter> m_StructParams;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ConstantBuffer"; }
    static constexpr size_t kSerializedMinimumSize = 20;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SamplerParameter
{
    uint32_t sampler = 0;
    int32_t bindPoint = -1;

    static const char* GetTypeString() { return "SamplerParameter"; }
    static constexpr size_t kSerializedMinimumSize = 8;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

constexpr uint32_t kNoShaderBlobIndex = 0xFFFFFFFFu;

// One compiled variant of a stage (serialized version 2).
struct SerializedSubProgram
{
    // Tiers 0 to 2; anything above means every tier.
    int32_t m_ShaderHardwareTier = 3;
    int32_t m_GpuProgramType = 0;
    int32_t m_ShaderRequirements = 0;
    // Never stored: only a parsed blob entry fills it.
    dynamic_array<uint8_t> m_ProgramCode{kMemDynamicArray};
    uint32_t m_BlobIndex = kNoShaderBlobIndex;
    ParserBindChannels m_Channels;
    dynamic_array<uint16_t> m_KeywordIndices{kMemShader};
    // Never stored: resolved from m_KeywordIndices after a pass is read.
    ShaderKeywordSet m_KeywordSet;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<UAVParameter> m_UAVParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;
    std::vector<SamplerParameter> m_Samplers;

    // Typical variants fill their lists without reallocating.
    SerializedSubProgram();

    static const char* GetTypeString() { return "SerializedSubProgram"; }
    static constexpr size_t kSerializedMinimumSize = 56;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The adders of the blob entry parse. A value or matrix whose name is
    // "S.m" joins structure S of the last constant buffer as member m when
    // there is one; otherwise it goes, under its full name, to the last
    // constant buffer, or to the sub-program itself before any buffer.
    void AddConstantBuffer(core::string name, int32_t size);
    // The name by value: a caller that passes its own string moves it into
    // the record instead of copying it twice.
    void AddVectorParam(core::string name, int32_t index, int32_t arraySize, int32_t type, int32_t dim);
    void AddMatrixParam(core::string name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    // Nothing without a constant buffer.
    void AddStructParam(core::string name, int32_t index, int32_t arraySize, int32_t structSize);
    void AddTextureParam(core::string name, int32_t index, int32_t samplerIndex, bool multiSampled, int32_t dim);
    void AddConstantBufferBinding(core::string name, int32_t index);
    void AddBufferParam(core::string name, int32_t index);
    void AddUAVParam(core::string name, int32_t index, int32_t originalIndex);
    void AddSamplerParam(uint32_t sampler, int32_t bindPoint);
};

// The structure of the last constant buffer that a dotted name belongs to,
// with the name cut to the member's; null (name unchanged) when the name has
// no '.', there is no buffer or the buffer has no such structure.
StructParameter* FindStructParamForMember(core::string& name, SerializedSubProgram& subProgram);

// The variants of one stage.
struct SerializedProgram
{
    std::vector<SerializedSubProgram> m_SubPrograms;

    static const char* GetTypeString() { return "SerializedProgram"; }
    static constexpr size_t kSerializedMinimumSize = 4;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Blob entry versions: the oldest readable one, the first with structures in
// constant buffers, the first with a fourth texture word, the first with
// sampler indices and multisampling packed into that word.
constexpr uint32_t kBinarySubProgramMinVersion = 0xC044F32u;
constexpr uint32_t kBinarySubProgramStructsVersion = 0xC05BF70u;
constexpr uint32_t kBinarySubProgramTextureWordVersion = 0xC05D2BCu;
constexpr uint32_t kBinarySubProgramSamplerIndexVersion = 0xC0741A6u;

// The GPU program type of a blob entry without parsing the rest; 0 when the
// entry is too short or too old.
uint32_t GetBinarySubProgramType(const uint8_t* begin, const uint8_t* end);

// A new record from a blob entry (owned by the caller; delete it), or null
// when the entry cannot be read. Counts in the entry are checked against the
// bytes left before anything is sized by them.
SerializedSubProgram* ParseBinarySubProgram(const uint8_t* begin, const uint8_t* end);
