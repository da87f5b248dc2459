#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramPatchList.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;

// Constant-buffer kinds.
enum GpuConstantBufferKind : int32_t
{
    kGpuConstantBufferPlain = 0,
    // Per-instance data, filled by the instancing fills.
    kGpuConstantBufferInstancing = 1,
    // A built-in buffer with the engine's expected size.
    kGpuConstantBufferWellKnown = 2,
};

// The per-draw matrices, in the order of the device's per-draw matrix table.
constexpr int32_t kGpuPerDrawMatrixCount = 6;

// Terminators of the value buffer.
constexpr uint32_t kGpuValueSectionEnd = 0xFFFFu;
constexpr uint32_t kGpuBufferSectionEnd = 0xFFFFFFFFu;

// Every input a variant's compiled code reads and where the back end puts it.
// Filled once while the sub-program is made, finished by
// ComputeValueBufferSize, read-only afterwards. Upload writes the values of
// one draw into a flat buffer:
//   value sections (loose values, then one per constant buffer): per value a
//     header word (declared count << 16 | position in its sorted list) and the
//     elements (4 bytes a float, 16 a vector, 64 a matrix), then 0xFFFF; a
//     constant buffer of kind 1 or 2 is the single word 0xFFFF;
//   textures: a count word, then 16-byte entries {unit, sampler, multisampled,
//     texture id};
//   buffers: {position in the buffer list, handle} pairs, then 0xFFFFFFFF;
//   samplers: a count word, then the 8-byte sampler entries.
class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t nameID;
        // Byte offset in its buffer.
        int32_t index;
        // 0: not an array.
        int32_t arraySize;
        int32_t type;
        uint8_t rowCount;
        uint8_t columnCount;
        uint8_t isMatrix;
    };
    struct TextureParameter
    {
        int32_t nameID;
        int32_t index;
        int32_t samplerIndex;
        int32_t multisampled;
        int32_t dimension;
    };
    struct UAVParameter
    {
        int32_t nameID;
        int32_t index;
        int32_t secondIndex;
    };
    struct BufferParameter
    {
        int32_t nameID;
        int32_t index;
        int32_t secondIndex;
        int32_t thirdIndex;
    };
    struct SamplerEntry
    {
        int32_t bindPoint;
        uint32_t sampler;
    };
    struct StructMember
    {
        int32_t nameID;
        int32_t index;
        int32_t type;
        uint8_t rowCount;
        uint8_t columnCount;
    };
    struct StructParameter
    {
        int32_t nameID = 0;
        int32_t index = 0;
        int32_t elementSize = 0;
        int32_t arraySize = 0;
        dynamic_array<StructMember> members{kMemDynamicArray};
    };
    struct ConstantBuffer
    {
        int32_t nameID = 0;
        dynamic_array<ValueParameter> values{kMemDynamicArray};
        std::vector<StructParameter> structs;
        int32_t size = 0;
        int32_t bindIndex = -1;
        int32_t kind = kGpuConstantBufferPlain;
        uint32_t floatCount = 0;
        uint32_t vectorCount = 0;
        uint32_t matrixCount = 0;
    };
    struct PerDrawMatrixSlot
    {
        // -1: the program does not use the matrix.
        int32_t offset = -1;
        int16_t rowCount = 0;
        int16_t columnCount = 0;
        int32_t bufferNameID = 0;
        int32_t bufferSize = 0;
        uint8_t flag = 0;
    };

    GpuProgramParameters();

    // Adders. Each interns the name and appends the id to propertyIds (when
    // given) unless it is a built-in id. A structure index joins the member to
    // that structure of that constant buffer; a constant-buffer index of -1
    // adds a loose value. The six per-draw matrices also fill their slot;
    // object-to-world and world-to-object add nothing else.
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension, int32_t constantBuffer,
                        int32_t structIndex, dynamic_array<int32_t>* propertyIds);
    // matrixFlags: 1 a plain matrix, 3 one held as an array of vec4 (its
    // per-draw slot gets the vec4-array flag).
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount, int32_t columnCount,
                        int32_t constantBuffer, int32_t structIndex, dynamic_array<int32_t>* propertyIds, uint8_t matrixFlags = 1);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multisampled, int32_t dimension,
                         dynamic_array<int32_t>* propertyIds);
    void AddUAVParam(const char* name, int32_t index, int32_t secondIndex, dynamic_array<int32_t>* propertyIds);
    void AddBufferParam(const char* name, int32_t index, dynamic_array<int32_t>* propertyIds, int32_t secondIndex = -1, int32_t thirdIndex = -1);

    // Sorts every value list (rows, columns, non-matrix first), counts the
    // groups and stores the size estimate of a value buffer (at most INT32_MAX).
    void ComputeValueBufferSize();

    // Appends one draw's values, resolved from the local sheet, the global
    // sheet and the device's built-in values (either sheet may be null).
    // With a patch list, records the positions of values that did not come
    // from the local sheet (positions plus baseOffset). The flag tells
    // whether a texture fell back to a default.
    void WriteValues(const ShaderPropertySheet* local, const ShaderPropertySheet* global, dynamic_array<uint8_t>& buffer, uint64_t baseOffset,
                     GpuProgramPatchList* patches, bool* missingTexture) const;
    // The same layout from one sheet only, for hashing a pass's values: what
    // the sheet lacks is left out.
    void WriteSheetValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& buffer) const;

    uint32_t GetFloatCount() const { return m_FloatCount; }
    uint32_t GetVectorCount() const { return m_VectorCount; }
    uint32_t GetMatrixCount() const { return m_MatrixCount; }
    int32_t GetValueBufferSizeEstimate() const { return m_ValueBufferSize; }
    const dynamic_array<ValueParameter>& GetValues() const { return m_Values; }
    const std::vector<TextureParameter>& GetTextures() const { return m_Textures; }
    const std::vector<UAVParameter>& GetUAVs() const { return m_UAVs; }
    const dynamic_array<BufferParameter>& GetBuffers() const { return m_Buffers; }
    const dynamic_array<SamplerEntry>& GetSamplers() const { return m_Samplers; }
    dynamic_array<SamplerEntry>& GetSamplers() { return m_Samplers; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    std::vector<ConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    const PerDrawMatrixSlot& GetPerDrawMatrix(int32_t slot) const { return m_PerDrawMatrices[slot]; }

private:
    void AddValue(int32_t nameID, const ValueParameter& value, int32_t constantBuffer, int32_t structIndex);

    uint32_t m_FloatCount = 0;
    uint32_t m_VectorCount = 0;
    uint32_t m_MatrixCount = 0;
    int32_t m_ValueBufferSize = 0;
    dynamic_array<ValueParameter> m_Values{kMemDynamicArray};
    std::vector<TextureParameter> m_Textures;
    std::vector<UAVParameter> m_UAVs;
    dynamic_array<BufferParameter> m_Buffers{kMemDynamicArray};
    dynamic_array<SamplerEntry> m_Samplers{kMemDynamicArray};
    std::vector<ConstantBuffer> m_ConstantBuffers;
    // Kept for the back ends; copied and destroyed with the record.
    dynamic_array<uint64_t> m_FurtherEntries{kMemDynamicArray};
    std::vector<int32_t> m_FurtherList;
    PerDrawMatrixSlot m_PerDrawMatrices[kGpuPerDrawMatrixCount];
};

// Back-end helpers: read one section at the position, hand a non-empty one to
// the device (SetTextures / SetTextureSamplers for the stage) and answer the
// position behind it.
const uint8_t* ApplyTextureSection(const uint8_t* position, int32_t shaderStage);
const uint8_t* ApplySamplerSection(const uint8_t* position, int32_t shaderStage);
