/*
 * Checks the two ways a shader sub-program is read: the serialized record that goes through
 * Transfer functions, and the binary entry that ParseBinarySubProgram takes apart. The first tests
 * pin the record's bytes, since stored data depends on field order, widths and padding, and read
 * an older layout through its type tree. The later ones build entries word by word with
 * BinarySubProgramWriter and parse them. An entry's version decides which words it holds, so a
 * test has to write exactly the words of the version it names. The last test feeds entries that
 * are cut short or claim more than they hold, which must give null.
 */
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
class SerializedShaderProgramTest : public ShaderRegistriesTest
{
protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        // A function-local static runs its initializer once per process, while SetUp runs for
        // every test; the comma expression only gives the registration call a value to store.
        static const bool converters = (RegisterDefaultSafeReadConverters(), true);
        (void)converters;
    }
};

// A record of one element, to measure an element's bytes in an array.
template <class T> struct OneElement
{
    // Holds one default element, so the written size is 4 bytes of count plus that element with
    // its padding.
    std::vector<T> items{T()};
    static const char* GetTypeString() { return "OneElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { TRANSFER(items); }
};

TEST_F(SerializedShaderProgramTest, DefaultSubProgramHasTheListedBytes)
{
    SerializedSubProgram subProgram;
    // The reserved room is not part of the stream: the arrays have capacity here but are written
    // with a count of 0.
    EXPECT_GE(subProgram.m_VectorParams.capacity(), 8u);
    EXPECT_GE(subProgram.m_MatrixParams.capacity(), 4u);
    EXPECT_GE(subProgram.m_TextureParams.capacity(), 4u);

    ByteWriter expected;
    // Blob index -1, then the empty channel list, its source map and the empty keyword list: 16
    // bytes. The hardware tier 3 and program type 0 take one byte each and are padded to 4, which
    // makes 20.
    expected.Put<uint32_t>(0xFFFFFFFFu).Put<uint32_t>(0).Put<uint32_t>(0).Put<uint32_t>(0);
    expected.Put<uint8_t>(3).Put<uint8_t>(0).Align();
    // One zero count for each of the eight parameter arrays, samplers included, brings the total
    // to 52; the shader requirements word after them makes 56.
    for (int i = 0; i < 8; ++i)
        expected.Put<uint32_t>(0);
    expected.Put<uint32_t>(0);
    EXPECT_EQ(WriteBinary(subProgram), expected.Bytes());
    EXPECT_EQ(expected.Bytes().size(), 56u);
}

TEST_F(SerializedShaderProgramTest, ElementSizesInTheStream)
{
    OneElement<VectorParameter> vectors;
    OneElement<BufferBinding> buffers;
    OneElement<UAVParameter> uavs;
    OneElement<MatrixParameter> matrices;
    OneElement<TextureParameter> textures;
    OneElement<SamplerParameter> samplers;
    // The 4 is the array's count; the rest is one element as stored. A field added to or widened
    // in one of these types shows up here as a changed size.
    EXPECT_EQ(WriteBinary(vectors).size(), 4u + 16u);
    EXPECT_EQ(WriteBinary(buffers).size(), 4u + 8u);
    EXPECT_EQ(WriteBinary(uavs).size(), 4u + 12u);
    EXPECT_EQ(WriteBinary(matrices).size(), 4u + 16u);
    EXPECT_EQ(WriteBinary(textures).size(), 4u + 16u);
    EXPECT_EQ(WriteBinary(samplers).size(), 4u + 8u);
}

TEST_F(SerializedShaderProgramTest, BindChannelsAreSignedBytes)
{
    ParserBindChannels channels;
    channels.m_Channels.push_back(ShaderBindChannel{3, 5});
    channels.m_SourceMap = 8;
    const std::vector<uint8_t> bytes = WriteBinary(channels);
    // Count, one byte each for source and target, two bytes of padding, then the source map: 12
    // bytes.
    ASSERT_EQ(bytes.size(), 4u + 2u + 2u + 4u);
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[5], 5);

    std::vector<uint8_t> stored = bytes;
    // 0xFF tells signed from unsigned: it has to come back as -1, a target that means something
    // different from 255. The source map after the padding must still read as 8.
    stored[5] = 0xFF;
    ParserBindChannels read;
    ReadBinary(stored, read);
    ASSERT_EQ(read.m_Channels.size(), 1u);
    EXPECT_EQ(read.m_Channels[0].source, 3);
    EXPECT_EQ(read.m_Channels[0].target, -1);
    EXPECT_EQ(read.m_SourceMap, 8);

    TypeTree tree;
    BuildTypeTree(channels, tree);
    ParserBindChannels safeRead;
    // The same bytes read by way of a type tree, which goes through other code than the plain read
    // and has to keep the sign as well.
    SafeReadValue(stored, tree, safeRead);
    ASSERT_EQ(safeRead.m_Channels.size(), 1u);
    EXPECT_EQ(safeRead.m_Channels[0].target, -1);
    // The channel list's own node and its "Array" both align.
    const TypeTreeIterator field = tree.Root().FindByPath("m_Channels");
    ASSERT_FALSE(field.IsNull());
    EXPECT_NE(field.MetaFlags() & kAlignBytesFlag, 0u);
    EXPECT_NE(field.FirstChild().MetaFlags() & kAlignBytesFlag, 0u);
}

// The sub-program as stored before samplers existed.
struct SubProgramWithoutSamplers
{
    SerializedSubProgram record;
    // Gives the current record's type name, so the tree built from this struct passes for an older
    // layout of the same type.
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(record.m_BlobIndex, "m_BlobIndex");
        transfer.Transfer(record.m_Channels, "m_Channels");
        transfer.Transfer(record.m_KeywordIndices, "m_KeywordIndices");
        // Written from locals and not from the record: 1 and 2 differ from the defaults 3 and 0,
        // so the test can tell that the safe read took them from the stream.
        signed char tier = 1;
        signed char type = 2;
        transfer.Transfer(tier, "m_ShaderHardwareTier");
        transfer.Transfer(type, "m_GpuProgramType");
        transfer.Align();
        transfer.Transfer(record.m_VectorParams, "m_VectorParams");
        transfer.Transfer(record.m_MatrixParams, "m_MatrixParams");
        transfer.Transfer(record.m_TextureParams, "m_TextureParams");
        transfer.Transfer(record.m_BufferParams, "m_BufferParams");
        transfer.Transfer(record.m_ConstantBuffers, "m_ConstantBuffers");
        transfer.Transfer(record.m_ConstantBufferBindings, "m_ConstantBufferBindings");
        transfer.Transfer(record.m_UAVParams, "m_UAVParams");
        transfer.Transfer(record.m_ShaderRequirements, "m_ShaderRequirements");
    }
};

TEST_F(SerializedShaderProgramTest, FullRecordRoundTripsAndMissingSamplersAreKept)
{
    SerializedSubProgram full;
    full.m_BlobIndex = 7;
    full.m_ShaderHardwareTier = -2;
    full.m_GpuProgramType = 4;
    full.m_Channels.Bind(3, 5);
    full.m_KeywordIndices.push_back(9);
    // The order of the calls matters. "M" comes after "Globals" and lands in that buffer, and
    // "S.v" comes after structure "S" and becomes its member, as the counts checked below show.
    full.AddVectorParam("_Color", 0, 0, 0, 4);
    full.AddConstantBuffer("Globals", 64);
    full.AddStructParam("S", 16, 2, 32);
    full.AddMatrixParam("M", 0, 0, 0, 4);
    full.AddVectorParam("S.v", 0, 0, 0, 4);
    full.AddTextureParam("_MainTex", 1, 2, true, 5);
    full.AddUAVParam("u", 1, 2);
    full.AddSamplerParam(17, 3);
    full.m_ShaderRequirements = 0x33;
    const std::vector<uint8_t> bytes = WriteBinary(full);
    SerializedSubProgram read;
    ReadBinary(bytes, read);
    // Comparing the bytes of the second write covers every stored field without comparing fields
    // one by one. A member that is never written would not show up here.
    EXPECT_EQ(WriteBinary(read), bytes);
    EXPECT_EQ(read.m_ShaderHardwareTier, -2);
    ASSERT_EQ(read.m_ConstantBuffers.size(), 1u);
    ASSERT_EQ(read.m_ConstantBuffers[0].m_StructParams.size(), 1u);
    EXPECT_EQ(read.m_ConstantBuffers[0].m_StructParams[0].m_VectorMembers.size(), 1u);
    EXPECT_EQ(read.m_ConstantBuffers[0].m_MatrixParams.size(), 1u);

    SubProgramWithoutSamplers old;
    const std::vector<uint8_t> oldBytes = WriteBinary(old);
    TypeTree oldTree;
    BuildTypeTree(old, oldTree);
    SerializedSubProgram safeRead;
    // Put in before the read: the old layout has no samplers, so the safe read must leave this one
    // as it is and not empty the array.
    safeRead.AddSamplerParam(5, 6);
    SafeReadValue(oldBytes, oldTree, safeRead);
    ASSERT_EQ(safeRead.m_Samplers.size(), 1u);
    EXPECT_EQ(safeRead.m_Samplers[0].sampler, 5u);
    EXPECT_EQ(safeRead.m_ShaderHardwareTier, 1);
    EXPECT_EQ(safeRead.m_GpuProgramType, 2);
}

// An entry with the given version, no keywords, four code bytes, no
// bindings, and the items after the bind pairs appended by the caller.
BinarySubProgramWriter EntryStart(uint32_t version, uint32_t programType = 4)
{
    BinarySubProgramWriter entry;
    entry.Header(version, programType).Word(0).Word(4).Bytes("code", 4).Word(0).Word(0);
    return entry;
}

// The parser hands over a new object or null on failure; the unique_ptr takes ownership, so
// failing checks do not leak it.
std::unique_ptr<SerializedSubProgram> Parse(const std::vector<uint8_t>& bytes)
{
    return std::unique_ptr<SerializedSubProgram>(ParseBinarySubProgram(bytes.data(), bytes.data() + bytes.size()));
}

TEST_F(SerializedShaderProgramTest, ParseChecksTheVersion)
{
    // The two versions are neighbours on either side of the oldest accepted one: the lower gives
    // null and type 0, the upper parses and reports type 9.
    for (const uint32_t version : {0xC044F31u, 0xC044F32u})
    {
        BinarySubProgramWriter entry = EntryStart(version, 9);
        entry.Word(0).Word(0);
        const std::vector<uint8_t>& bytes = entry.Data();
        EXPECT_EQ(Parse(bytes) != nullptr, version == 0xC044F32u);
        EXPECT_EQ(GetBinarySubProgramType(bytes.data(), bytes.data() + bytes.size()), version == 0xC044F32u ? 9u : 0u);
        // Seven bytes are one short of the two 32-bit words for version and type, so the answer is
        // 0 even for the accepted version.
        EXPECT_EQ(GetBinarySubProgramType(bytes.data(), bytes.data() + 7), 0u);
    }
}

TEST_F(SerializedShaderProgramTest, ParseReadsKeywordsCodeAndChannels)
{
    BinarySubProgramWriter entry;
    entry.Header(kBinarySubProgramMinVersion, 5).Word(2).String("FOG_LINEAR").String("MY_KEYWORD");
    entry.Word(5).Bytes("hello", 5);
    // Three bind pairs follow the starting source map 0x100: 0 to 0, 1 to 0 and 3 to -1. Just the
    // pair 1 to 0 ends up in the channel list, yet all three sources set their bit: 0x100 | 0x1 |
    // 0x2 | 0x8 = 0x10B.
    entry.Word(0x100).Word(3).Int(0).Int(0).Int(1).Int(0).Int(3).Int(-1);
    // The extra word lies past the end of the entry and must not make the parse fail.
    entry.Word(0).Word(0).Word(0xDEADBEEF);
    const std::unique_ptr<SerializedSubProgram> parsed = Parse(entry.Data());
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->m_GpuProgramType, 5);
    EXPECT_TRUE(parsed->m_KeywordSet.IsEnabled(ShaderKeyword::Find("FOG_LINEAR")));
    EXPECT_TRUE(parsed->m_KeywordSet.IsEnabled(ShaderKeyword::Find("MY_KEYWORD")));
    EXPECT_EQ(parsed->m_KeywordSet.Count(), 2);
    // The code is stored padded to a multiple of 4, but the parsed code has the stated length of 5
    // without the padding.
    EXPECT_EQ(std::string(parsed->m_ProgramCode.begin(), parsed->m_ProgramCode.end()), "hello");
    ASSERT_EQ(parsed->m_Channels.m_Channels.size(), 1u);
    EXPECT_EQ(parsed->m_Channels.m_Channels[0].source, 1);
    EXPECT_EQ(parsed->m_Channels.m_Channels[0].target, 0);
    EXPECT_EQ(parsed->m_Channels.m_SourceMap, 0x100 | 0x1 | 0x2 | 0x8);
}

TEST_F(SerializedShaderProgramTest, ParsePlacesValuesAndStructures)
{
    // Neighbouring versions again: from the upper one on, each constant buffer is followed by a
    // count of structures. Writing that word for the lower version, or leaving it out for the
    // upper, would shift everything read after it.
    for (const uint32_t version : {0xC05BF6Fu, 0xC05BF70u})
    {
        const bool structs = version >= kBinarySubProgramStructsVersion;
        BinarySubProgramWriter entry = EntryStart(version);
        entry.Word(3);
        // Entry 0: its values are the sub-program's own; its structure is dropped.
        entry.String("$Globals").Int(999).Word(2).Value("_Own", 0, 1, 4, false, 0, 0).Value("S.m", 0, 1, 4, false, 0, 16);
        if (structs)
            entry.Word(1).String("Dropped").Int(0).Int(1).Int(16).Word(1).Value("x", 0, 1, 4, false, 0, 0);
        // Structure "S" is written as offset 16, array size 2 and structure size 32, then its
        // members. In the older version the buffer ends after "M", so no structure is expected
        // there.
        entry.String("CB1").Int(64).Word(1).Value("M", 0, 4, 4, true, 0, 0);
        if (structs)
            entry.Word(1).String("S").Int(16).Int(2).Int(32).Word(2).Value("v", 0, 1, 4, false, 0, 0).Value("mm", 0, 4, 4, true, 0, 4);
        // A dotted name after the structure: member m of S when S exists.
        entry.String("CB2").Int(32).Word(2).Value("T.m", 0, 1, 4, false, 0, 0).Value("Plain", 0, 1, 2, false, 3, 16);
        if (structs)
            entry.Word(0);
        entry.Word(0);
        const std::unique_ptr<SerializedSubProgram> parsed = Parse(entry.Data());
        ASSERT_NE(parsed, nullptr) << std::hex << version;
        // The dropped structure's member stays, under its full name.
        ASSERT_EQ(parsed->m_VectorParams.size(), structs ? 3u : 2u);
        EXPECT_EQ(std::string_view(parsed->m_VectorParams[0].m_Name), "_Own");
        EXPECT_EQ(std::string_view(parsed->m_VectorParams[1].m_Name), "S.m");
        if (structs)
        {
            EXPECT_EQ(std::string_view(parsed->m_VectorParams[2].m_Name), "Dropped.x");
        }
        // Three buffers were written but two are recorded, because entry 0 gives its values to the
        // sub-program; "CB1" is therefore at index 0.
        ASSERT_EQ(parsed->m_ConstantBuffers.size(), 2u);
        const ConstantBuffer& cb1 = parsed->m_ConstantBuffers[0];
        EXPECT_EQ(std::string_view(cb1.m_Name), "CB1");
        EXPECT_EQ(cb1.m_Size, 64);
        ASSERT_EQ(cb1.m_MatrixParams.size(), 1u);
        EXPECT_EQ(cb1.m_MatrixParams[0].m_RowCount, 4);
        ASSERT_EQ(cb1.m_StructParams.size(), structs ? 1u : 0u);
        if (structs)
        {
            const StructParameter& s = cb1.m_StructParams[0];
            EXPECT_EQ(s.m_StructSize, 32);
            ASSERT_EQ(s.m_VectorMembers.size(), 1u);
            EXPECT_EQ(std::string_view(s.m_VectorMembers[0].m_Name), "v");
            ASSERT_EQ(s.m_MatrixMembers.size(), 1u);
            EXPECT_EQ(std::string_view(s.m_MatrixMembers[0].m_Name), "mm");
        }
        const ConstantBuffer& cb2 = parsed->m_ConstantBuffers[1];
        ASSERT_EQ(cb2.m_VectorParams.size(), 2u);
        // No structure "T" was recorded, so the value stays an ordinary one of the buffer and
        // keeps its dotted name.
        EXPECT_EQ(std::string_view(cb2.m_VectorParams[0].m_Name), "T.m");
        EXPECT_EQ(cb2.m_VectorParams[1].m_Dim, 2);
        EXPECT_EQ(cb2.m_VectorParams[1].m_ArraySize, 3);
        EXPECT_EQ(cb2.m_VectorParams[1].m_Index, 16);
    }
}

// Names past the strings' inline capacity live on the heap, where a name
// handed on to its record must arrive whole, and a structure's name must
// still be there for each of its members after the structure is recorded.
TEST_F(SerializedShaderProgramTest, ParseKeepsEveryNameLongerThanTheInlineTextWhole)
{
    BinarySubProgramWriter entry = EntryStart(kBinarySubProgramSamplerIndexVersion);
    entry.Word(2);
    entry.String("$GlobalsOfTheLongNames").Int(0).Word(1).Value("_OwnValueWithALongName", 0, 1, 4, false, 0, 0).Word(0);
    entry.String("PerDrawBufferWithALongName").Int(256).Word(2);
    entry.Value("velto_ObjectToWorldMatrix", 0, 4, 4, true, 0, 0).Value("velto_WorldSpaceLightVector", 0, 1, 4, false, 0, 64);
    entry.Word(1).String("LightRecordStructure").Int(80).Int(2).Int(32).Word(2);
    // Members of a recorded structure keep their short names, unlike those of the dropped one,
    // which get the structure's name in front.
    entry.Value("colourOfTheLightRecord", 0, 1, 4, false, 0, 0).Value("matrixOfTheLightRecord", 0, 4, 4, true, 0, 16);
    entry.Word(4);
    // In this version the word after the index is the sampler, 3, and the last word packs the
    // dimension with the multisampled bit: 4 = 2 * 2 + 0.
    entry.String("_MainTextureWithALongName").Int(0).Int(2).Int(3).Int(4);
    // The buffer's own name is used again for its binding; both records have to end up with the
    // whole text.
    entry.String("PerDrawBufferWithALongName").Int(1).Int(4).Int(0);
    entry.String("_StructuredBufferWithALongName").Int(2).Int(6).Int(0);
    entry.String("_WritableImageWithALongName").Int(3).Int(1).Int(2);
    const std::unique_ptr<SerializedSubProgram> parsed = Parse(entry.Data());
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(parsed->m_VectorParams.size(), 1u);
    EXPECT_EQ(std::string_view(parsed->m_VectorParams[0].m_Name), "_OwnValueWithALongName");
    ASSERT_EQ(parsed->m_ConstantBuffers.size(), 1u);
    const ConstantBuffer& buffer = parsed->m_ConstantBuffers[0];
    EXPECT_EQ(std::string_view(buffer.m_Name), "PerDrawBufferWithALongName");
    ASSERT_EQ(buffer.m_MatrixParams.size(), 1u);
    EXPECT_EQ(std::string_view(buffer.m_MatrixParams[0].m_Name), "velto_ObjectToWorldMatrix");
    ASSERT_EQ(buffer.m_VectorParams.size(), 1u);
    EXPECT_EQ(std::string_view(buffer.m_VectorParams[0].m_Name), "velto_WorldSpaceLightVector");
    ASSERT_EQ(buffer.m_StructParams.size(), 1u);
    const StructParameter& light = buffer.m_StructParams[0];
    EXPECT_EQ(std::string_view(light.m_Name), "LightRecordStructure");
    ASSERT_EQ(light.m_VectorMembers.size(), 1u);
    EXPECT_EQ(std::string_view(light.m_VectorMembers[0].m_Name), "colourOfTheLightRecord");
    ASSERT_EQ(light.m_MatrixMembers.size(), 1u);
    EXPECT_EQ(std::string_view(light.m_MatrixMembers[0].m_Name), "matrixOfTheLightRecord");
    ASSERT_EQ(parsed->m_TextureParams.size(), 1u);
    EXPECT_EQ(std::string_view(parsed->m_TextureParams[0].m_Name), "_MainTextureWithALongName");
    ASSERT_EQ(parsed->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(std::string_view(parsed->m_ConstantBufferBindings[0].m_Name), "PerDrawBufferWithALongName");
    ASSERT_EQ(parsed->m_BufferParams.size(), 1u);
    EXPECT_EQ(std::string_view(parsed->m_BufferParams[0].m_Name), "_StructuredBufferWithALongName");
    ASSERT_EQ(parsed->m_UAVParams.size(), 1u);
    EXPECT_EQ(std::string_view(parsed->m_UAVParams[0].m_Name), "_WritableImageWithALongName");
}

TEST_F(SerializedShaderProgramTest, ParseReadsTheThreeTextureFormsAndSkipsUnknownKinds)
{
    struct Case
    {
        uint32_t version;
        bool fourthWord;
        int32_t index, sampler, dim;
        bool multiSampled;
    };
    // The first form has no fourth word: 3 is the dimension. The second adds a word that only
    // tells multisampling, so 5 gives true and the dimension stays 3. In the last form 3 is the
    // sampler and 5 = 2 * 2 + 1 packs dimension 2 and the multisampled bit. The second and third
    // rows are the first and last versions of the middle form.
    const Case cases[] = {
        {0xC05D2BBu, false, 2, 0, 3, false},
        {0xC05D2BCu, true, 2, 0, 3, true},
        {0xC0741A5u, true, 2, 0, 3, true},
        {0xC0741A6u, true, 2, 3, 2, true},
    };
    for (const Case& c : cases)
    {
        BinarySubProgramWriter entry = EntryStart(c.version);
        entry.Word(0).Word(7);
        entry.String("_MainTex").Int(0).Int(2).Int(3);
        // If the parser expected this word in the wrong version, it would take the length of the
        // next name for it, or the 5 for a name's length.
        if (c.fourthWord)
            entry.Int(5);
        // Kinds 7 and 9 are unknown. Their two words still have to be consumed, or the parameters
        // after "odd" would be read from the wrong place; "tail" checks the same at the end of the
        // list.
        entry.String("odd").Int(7).Int(1).Int(1);
        entry.String("cb").Int(1).Int(4).Int(0);
        entry.String("buf").Int(2).Int(6).Int(0);
        entry.String("uav").Int(3).Int(1).Int(2);
        // The bind point, 8, is stored before the sampler value, 77, the reverse of the argument
        // order in AddSamplerParam.
        entry.String("smp").Int(4).Int(8).Int(77);
        entry.String("tail").Int(9).Int(0).Int(0);
        const std::unique_ptr<SerializedSubProgram> parsed = Parse(entry.Data());
        ASSERT_NE(parsed, nullptr) << std::hex << c.version;
        ASSERT_EQ(parsed->m_TextureParams.size(), 1u);
        const TextureParameter& texture = parsed->m_TextureParams[0];
        EXPECT_EQ(texture.m_Index, c.index);
        EXPECT_EQ(texture.m_SamplerIndex, c.sampler);
        EXPECT_EQ(texture.m_Dim, c.dim);
        EXPECT_EQ(texture.m_MultiSampled, c.multiSampled);
        ASSERT_EQ(parsed->m_ConstantBufferBindings.size(), 1u);
        EXPECT_EQ(parsed->m_ConstantBufferBindings[0].m_Index, 4);
        ASSERT_EQ(parsed->m_BufferParams.size(), 1u);
        EXPECT_EQ(parsed->m_BufferParams[0].m_Index, 6);
        ASSERT_EQ(parsed->m_UAVParams.size(), 1u);
        EXPECT_EQ(parsed->m_UAVParams[0].m_OriginalIndex, 2);
        ASSERT_EQ(parsed->m_Samplers.size(), 1u);
        EXPECT_EQ(parsed->m_Samplers[0].sampler, 77u);
        EXPECT_EQ(parsed->m_Samplers[0].bindPoint, 8);
    }
}

TEST_F(SerializedShaderProgramTest, ParseFailsOnShortOrHostileEntries)
{
    // Code length equal to the bytes left, not a multiple of 4.
    BinarySubProgramWriter shortCode;
    shortCode.Header(kBinarySubProgramMinVersion, 4).Word(0).Word(3);
    // The bytes are inserted directly so that no padding is added: 3 rounds up to 4, one byte past
    // the end.
    shortCode.Data().insert(shortCode.Data().end(), {'a', 'b', 'c'});
    EXPECT_EQ(Parse(shortCode.Data()), nullptr);

    // Counts that the bytes left cannot hold fail before anything is sized.
    BinarySubProgramWriter keywords;
    keywords.Header(kBinarySubProgramMinVersion, 4).Word(0x7FFFFFFF);
    EXPECT_EQ(Parse(keywords.Data()), nullptr);
    BinarySubProgramWriter buffers = EntryStart(kBinarySubProgramMinVersion);
    buffers.Word(0xFFFFFFFFu);
    EXPECT_EQ(Parse(buffers.Data()), nullptr);
    BinarySubProgramWriter values = EntryStart(kBinarySubProgramMinVersion);
    // 0x40000000 values of 4 bytes or more each would wrap to a small number in 32-bit arithmetic:
    // 0x40000000 * 4 is 0 there. The check on the count has to hold up against that.
    values.Word(1).String("cb").Int(0).Word(0x40000000u);
    EXPECT_EQ(Parse(values.Data()), nullptr);
    BinarySubProgramWriter code;
    // A length this close to the top of 32 bits can wrap when it is added to a position, and it is
    // already a multiple of 4, so rounding does not change it.
    code.Header(kBinarySubProgramMinVersion, 4).Word(0).Word(0xFFFFFFF0u);
    EXPECT_EQ(Parse(code.Data()), nullptr);
    // A string whose padding passes the end.
    BinarySubProgramWriter padding;
    // One keyword of length 5 is stored as 8 bytes, but just 5 are there.
    padding.Header(kBinarySubProgramMinVersion, 4).Word(1).Word(5);
    padding.Data().insert(padding.Data().end(), {'A', 'B', 'C', 'D', 'E'});
    EXPECT_EQ(Parse(padding.Data()), nullptr);
    // Every truncation of a valid entry fails.
    BinarySubProgramWriter full = EntryStart(kBinarySubProgramStructsVersion);
    // The texture has no fourth word, as this version is older than the one that added it.
    full.Word(1).String("g").Int(0).Word(1).Value("v", 0, 1, 4, false, 0, 0).Word(0).Word(1).String("t").Int(0).Int(0).Int(2);
    // The whole entry has to parse first; otherwise the failures below would prove nothing about
    // the cuts.
    ASSERT_NE(Parse(full.Data()), nullptr);
    // Starts at 0, the empty entry, and stops one byte short of the full size: no word at the end
    // is optional, so even the longest cut must give null.
    for (size_t size = 0; size < full.Data().size(); ++size)
    {
        // A copy of just that many bytes, so that what lies past the cut is not there to be read
        // by mistake.
        const std::vector<uint8_t> cut(full.Data().begin(), full.Data().begin() + static_cast<ptrdiff_t>(size));
        EXPECT_EQ(Parse(cut), nullptr) << size;
    }
}
} // namespace
