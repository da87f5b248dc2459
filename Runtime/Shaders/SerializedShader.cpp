/*
 * Moves a parsed shader to and from serialized streams, each record handing its fields to a
 * transfer object in stored order. Names inside a pass's programs are pooled: before a write
 * BuildNameIndices fills m_NameIndices and puts numbers into the records, and after a read
 * ResolveNameIndices turns those numbers back into names and keyword sets. Both directions walk
 * the same lists, so a new named list has to be added to both. A pass read without the
 * procedural-instancing field also gets its channel sources converted.
 */
#include "Runtime/Shaders/SerializedShader.h"

#include <vector>

#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// "m_PropInfo": a record holding only "m_Props".
struct SerializedPropertiesField
{
    // A reference to the shader's own list, so elements read through this wrapper land in the
    // shader without a copy.
    std::vector<SerializedProperty>& m_Props;

    static const char* GetTypeString() { return "SerializedProperties"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER_SHADER_RECORD_ARRAY(m_Props); }
};

// Indexed by slot. Entry 0 is null because the transfer loop starts at the vertex slot; these
// strings are the stored field names, so changing one changes the format.
const char* const kSerializedProgramFieldNames[kShaderProgramSlotCount] = {nullptr,    "progVertex", "progFragment",
                                                                          "progGeometry", "progHull", "progDomain"};

// Gives a name its number in the pass's table, numbering it when new.
class PassNameNumbering
{
public:
    // Clearing first drops the numbers of an earlier read or write, so numbering restarts at 0.
    explicit PassNameNumbering(std::map<core::string, int32_t>& table) : m_Table(table) { m_Table.clear(); }

    int32_t Number(const core::string& name)
    {
        // The size is taken before the insertion, so it is the next free number. A known name
        // keeps its entry: "A", "B", "A" give 0, 1, 0.
        const auto [entry, added] = m_Table.emplace(name, static_cast<int32_t>(m_Table.size()));
        (void)added;
        return entry->second;
    }
    template <class Record> void NumberAll(std::vector<Record>& records)
    {
        for (Record& record : records)
            record.m_NameIndex = Number(record.m_Name);
    }

private:
    // The pass's own m_NameIndices, filled in place.
    std::map<core::string, int32_t>& m_Table;
};

// The name of each number of the pass's table.
class PassNameTable
{
public:
    explicit PassNameTable(const std::map<core::string, int32_t>& table)
    {
        // Inverts the map. Should two names carry the same number, emplace keeps the one that
        // comes first in the map's order.
        for (const auto& [name, index] : table)
            m_Names.emplace(index, &name);
    }
    const core::string* Find(int32_t index) const
    {
        const auto found = m_Names.find(index);
        return found != m_Names.end() ? found->second : nullptr;
    }
    template <class Record> void NameAll(std::vector<Record>& records) const
    {
        for (Record& record : records)
            Name(record);
    }
    template <class Record> void Name(Record& record) const
    {
        // -1 is the default of a record that was never numbered; its name stays as it is.
        if (record.m_NameIndex == -1)
            return;
        if (const core::string* name = Find(record.m_NameIndex))
            record.m_Name = *name;
    }

private:
    // Points at the keys inside the source map, so that map has to outlive this object and keep
    // its entries.
    std::map<int32_t, const core::string*> m_Names;
};

void NumberSubProgram(PassNameNumbering& numbering, SerializedSubProgram& subProgram)
{
    // The order of these calls decides which number a new name gets. Parameters and keywords share
    // one table, so a name used by both has one number.
    numbering.NumberAll(subProgram.m_VectorParams);
    numbering.NumberAll(subProgram.m_MatrixParams);
    numbering.NumberAll(subProgram.m_TextureParams);
    numbering.NumberAll(subProgram.m_UAVParams);
    numbering.NumberAll(subProgram.m_ConstantBuffers);
    // The call above numbers the buffers' own names; this loop goes down to their parameters,
    // their structures and the structures' members.
    for (ConstantBuffer& buffer : subProgram.m_ConstantBuffers)
    {
        numbering.NumberAll(buffer.m_VectorParams);
        numbering.NumberAll(buffer.m_MatrixParams);
        numbering.NumberAll(buffer.m_StructParams);
        for (StructParameter& structParam : buffer.m_StructParams)
        {
            numbering.NumberAll(structParam.m_VectorMembers);
            numbering.NumberAll(structParam.m_MatrixMembers);
        }
    }
    numbering.NumberAll(subProgram.m_ConstantBufferBindings);
    numbering.NumberAll(subProgram.m_BufferParams);
    // Indices are appended below, so without this a second write would store the keywords twice.
    subProgram.m_KeywordIndices.clear();
    for (int32_t keyword = 0; keyword < kMaxShaderKeywords; ++keyword)
    {
        // Keywords are stored by name rather than by their runtime number, so that number may
        // differ between the writing and the reading run. The list holds 16-bit indices, unlike
        // the 32-bit ones in the records.
        if (subProgram.m_KeywordSet.IsEnabled(keyword))
            subProgram.m_KeywordIndices.push_back(static_cast<uint16_t>(numbering.Number(core::string(ShaderKeyword::GetName(keyword)))));
    }
}

void NameSubProgram(const PassNameTable& table, SerializedSubProgram& subProgram)
{
    table.NameAll(subProgram.m_VectorParams);
    table.NameAll(subProgram.m_MatrixParams);
    table.NameAll(subProgram.m_TextureParams);
    table.NameAll(subProgram.m_UAVParams);
    table.NameAll(subProgram.m_ConstantBuffers);
    for (ConstantBuffer& buffer : subProgram.m_ConstantBuffers)
    {
        table.NameAll(buffer.m_VectorParams);
        table.NameAll(buffer.m_MatrixParams);
        table.NameAll(buffer.m_StructParams);
        for (StructParameter& structParam : buffer.m_StructParams)
        {
            table.NameAll(structParam.m_VectorMembers);
            table.NameAll(structParam.m_MatrixMembers);
        }
    }
    table.NameAll(subProgram.m_ConstantBufferBindings);
    table.NameAll(subProgram.m_BufferParams);
    // Starts from an empty set so that only keywords named by the stored indices end up enabled.
    subProgram.m_KeywordSet = ShaderKeywordSet();
    for (const uint16_t index : subProgram.m_KeywordIndices)
    {
        if (const core::string* name = table.Find(index))
            subProgram.m_KeywordSet.Enable(ShaderKeyword::Find(name->c_str()));
    }
}
} // namespace

template <class TransferFunction> void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_DefaultName);
    TRANSFER(m_TexDim);
}

template <class TransferFunction> void SerializedProperty::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    TRANSFER(m_Description);
    TRANSFER_SHADER_RECORD_ARRAY(m_Attributes);
    TRANSFER(m_Type);
    TRANSFER(m_Flags);
    // The four components are separate fields whose names include the brackets, not one array
    // field.
    transfer.Transfer(m_DefValue[0], "m_DefValue[0]");
    transfer.Transfer(m_DefValue[1], "m_DefValue[1]");
    transfer.Transfer(m_DefValue[2], "m_DefValue[2]");
    transfer.Transfer(m_DefValue[3], "m_DefValue[3]");
    TRANSFER(m_DefTexture);
}

template <class TransferFunction> void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    TRANSFER(from);
    TRANSFER(to);
}

template <class TransferFunction> void SerializedPass::Transfer(TransferFunction& transfer)
{
    // Has to come before the table and the programs are transferred, since both carry the numbers
    // it assigns. Writing therefore modifies the pass.
    if constexpr (TransferFunction::kIsWriting)
        BuildNameIndices();
    TRANSFER(m_NameIndices);
    TRANSFER(m_Type);
    TRANSFER(m_State);
    TRANSFER(m_ProgramMask);
    // The mask is not consulted here: all five stages have a field, even when their program is
    // empty.
    for (int32_t slot = kShaderSlotVertex; slot < kShaderProgramSlotCount; ++slot)
        transfer.Transfer(m_Programs[slot], kSerializedProgramFieldNames[slot]);
    TRANSFER(m_HasInstancingVariant);
    TRANSFER(m_HasProceduralInstancingVariant);
    // Asked directly after the field it concerns; any transfer in between would make the answer
    // about another field.
    const bool storedProceduralInstancing = transfer.DidReadLastField();
    // Pads after the one-byte flags so that the following strings start aligned.
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // A stream without this field predates the present channel numbering, so its absence
        // serves as the version test.
        if (!storedProceduralInstancing)
            UpgradeOlderChannelSources();
    }
    TRANSFER(m_UseName);
    TRANSFER(m_Name);
    TRANSFER(m_TextureName);
    TRANSFER(m_Tags);
    // The table is read early, but the records it names arrive with the programs, so resolving
    // waits until both are in memory.
    if constexpr (TransferFunction::kIsReading)
        ResolveNameIndices();
}

template <class TransferFunction> void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    TRANSFER_SHADER_RECORD_ARRAY(m_Passes);
    TRANSFER(m_Tags);
    TRANSFER(m_LOD);
}

template <class TransferFunction> void SerializedShader::Transfer(TransferFunction& transfer)
{
    // Adds the extra "m_PropInfo" level of the stored layout while m_Props itself stays a direct
    // member of the shader.
    SerializedPropertiesField propInfo{m_Props};
    transfer.Transfer(propInfo, "m_PropInfo");
    TRANSFER_SHADER_RECORD_ARRAY(m_SubShaders);
    TRANSFER(m_Name);
    TRANSFER(m_CustomEditorName);
    TRANSFER(m_FallbackName);
    TRANSFER_SHADER_RECORD_ARRAY(m_Dependencies);
    TRANSFER(m_DisableNoSubshadersMessage);
    transfer.Align();
}

void SerializedPass::BuildNameIndices()
{
    PassNameNumbering numbering(m_NameIndices);
    for (int32_t slot = 0; slot < kShaderProgramSlotCount; ++slot)
    {
        // A program is numbered only if its mask bit is set; code that fills a slot has to set the
        // bit before writing. With mask 6, slots 1 and 2 are visited.
        if ((m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& subProgram : m_Programs[slot].m_SubPrograms)
            NumberSubProgram(numbering, subProgram);
    }
}

void SerializedPass::ResolveNameIndices()
{
    const PassNameTable table(m_NameIndices);
    // Goes through all slots without looking at the mask; an empty slot has no sub-programs to
    // name.
    for (SerializedProgram& program : m_Programs)
    {
        for (SerializedSubProgram& subProgram : program.m_SubPrograms)
            NameSubProgram(table, subProgram);
    }
}

void SerializedPass::UpgradeOlderChannelSources()
{
    for (SerializedProgram& program : m_Programs)
    {
        for (SerializedSubProgram& subProgram : program.m_SubPrograms)
        {
            const uint32_t old = static_cast<uint32_t>(subProgram.m_Channels.m_SourceMap);
            // Bits 0 and 1 stay, bit 2 is dropped, and bits 3 and up move one place higher: 0xB
            // (bits 0, 1, 3) becomes 0x13 (bits 0, 1, 4). Working unsigned keeps the shift clear
            // of the sign bit.
            subProgram.m_Channels.m_SourceMap = static_cast<int32_t>((old & 3u) | ((old & ~7u) << 1));
            for (ShaderBindChannel& channel : subProgram.m_Channels.m_Channels)
            {
                // Tested before the general case, which would otherwise turn 7 into 8. Sources 0
                // and 1 stay, 3 becomes 4. The conversion is not repeatable: a second run would
                // shift the sources again.
                if (channel.source == 7)
                    channel.source = 2;
                else if (channel.source >= 2)
                    ++channel.source;
            }
        }
    }
}

// The Transfer bodies are in this source file, so other files can link only against the four
// transfer types listed here. A further type needs its own line.
#define VELTO_INSTANTIATE_SERIALIZED_SHADER_TRANSFERS(Record)                                                                              \
    template void Record::Transfer(TypeTreeBuilder&);                                                                                      \
    template void Record::Transfer(StreamBinaryWriter&);                                                                                   \
    template void Record::Transfer(StreamBinaryReader&);                                                                                   \
    template void Record::Transfer(SafeReader&);

// A new record with a Transfer body above has to be added to this list.
VELTO_INSTANTIATE_SERIALIZED_SHADER_TRANSFERS(SerializedTextureProperty)
VELTO_INSTANTIATE_SERIALIZED_SHADER_TRANSFERS(SerializedProperty)
VELTO_INSTANTIATE_SERIALIZED_SHADER_TRANSFERS(SerializedShaderDependency)
VELTO_INSTANTIATE_SERIALIZED_SHADER_TRANSFERS(SerializedPass)
VELTO_INSTANTIATE_SERIALIZED_SHADER_TRANSFERS(SerializedSubShader)
VELTO_INSTANTIATE_SERIALIZED_SHADER_TRANSFERS(SerializedShader)

#undef VELTO_INSTANTIATE_SERIALIZED_SHADER_TRANSFERS
