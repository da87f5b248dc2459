/*
 * Decodes a binary blob entry into a SerializedSubProgram. A bounds-checked cursor moves forward
 * through the header, keywords, program code, channels, constant buffers and bindings, and the
 * helpers hand what they read to the subprogram's Add methods. Nothing in the entry gives the
 * position of a section, so each one must be consumed exactly for the next to be read correctly.
 * The version read first decides which optional words are present. A failed read ends the whole
 * parse, and the partly filled subprogram is discarded.
 */
#include <cstring>
#include <memory>
#include <utility>

#include "Runtime/Shaders/SerializedShaderProgram.h"

namespace
{
// Little-endian words and padded strings of a blob entry. Every read checks
// the bytes left first; a failed read leaves the cursor failed for good.
class BlobEntryCursor
{
public:
    // An end before begin is treated as an empty range, which keeps m_End - m_At from going
    // negative and Left from returning a huge size.
    BlobEntryCursor(const uint8_t* begin, const uint8_t* end) : m_At(begin), m_End(end < begin ? begin : end) {}

    size_t Left() const { return static_cast<size_t>(m_End - m_At); }

    bool ReadWord(uint32_t& value)
    {
        if (Left() < 4)
            return false;
        // Put together byte by byte, so neither the host's byte order nor the alignment of m_At
        // matters: bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
        value = static_cast<uint32_t>(m_At[0]) | static_cast<uint32_t>(m_At[1]) << 8 | static_cast<uint32_t>(m_At[2]) << 16 |
                static_cast<uint32_t>(m_At[3]) << 24;
        m_At += 4;
        return true;
    }
    bool ReadInt(int32_t& value)
    {
        uint32_t word = 0;
        if (!ReadWord(word))
            return false;
        value = static_cast<int32_t>(word);
        return true;
    }
    bool Skip(uint64_t bytes)
    {
        if (bytes > Left())
            return false;
        m_At += bytes;
        return true;
    }
    // A byte count, the bytes and their padding to 4 (counted without
    // wrapping).
    bool ReadString(core::string& text)
    {
        uint32_t length = 0;
        if (!ReadWord(length))
            return false;
        // A length of 5 consumes 8 bytes but yields 5 characters; a length of 0 consumes nothing
        // more. Since the padded size is never below the length, the check below covers the copy
        // too.
        const uint64_t padded = (static_cast<uint64_t>(length) + 3u) & ~uint64_t(3);
        if (padded > Left())
            return false;
        text.assign(reinterpret_cast<const char*>(m_At), length);
        m_At += padded;
        return true;
    }
    // A count of records each at least minimumSize bytes long; a count the
    // bytes left cannot hold fails before anything is sized by it.
    bool ReadCount(uint32_t& count, size_t minimumSize)
    {
        // Dividing avoids the overflow that count * minimumSize could have. With 100 bytes left
        // and 28-byte records, 100 / 28 = 3 is the largest count accepted. The minimum size must
        // not be zero.
        return ReadWord(count) && count <= Left() / minimumSize;
    }
    const uint8_t* Position() const { return m_At; }

private:
    const uint8_t* m_At;
    const uint8_t* m_End;
};

// A value record: name, data type, rows, columns, matrix flag, array size, index.
constexpr size_t kBlobValueRecordMinimumSize = 4 + 6 * 4;
// An empty name's length word, three integers and the member count: 20 bytes.
constexpr size_t kBlobStructRecordMinimumSize = 4 + 3 * 4 + 4;
// An empty name's length word, the size and the value count: 12 bytes. The struct count is left
// out because older versions lack it, and a minimum set too high would reject valid entries.
constexpr size_t kBlobConstantBufferMinimumSize = 4 + 4 + 4;
// An empty name's length word and three integers: 16 bytes. The extra word of newer texture
// bindings is not counted, as other kinds do not have it.
constexpr size_t kBlobBindingMinimumSize = 4 + 3 * 4;

// Reads one value record, either a direct value of the buffer, with structName null, or a struct
// member, whose name gets the struct's as prefix: "Light" and "color" become "Light.color".
bool ReadBlobValue(BlobEntryCursor& cursor, SerializedSubProgram& subProgram, const core::string* structName)
{
    core::string name;
    int32_t type = 0, rows = 0, columns = 0, isMatrix = 0, arraySize = 0, index = 0;
    if (!cursor.ReadString(name) || !cursor.ReadInt(type) || !cursor.ReadInt(rows) || !cursor.ReadInt(columns) || !cursor.ReadInt(isMatrix) ||
        !cursor.ReadInt(arraySize) || !cursor.ReadInt(index))
        return false;
    if (structName != nullptr)
    {
        core::string fullName = *structName;
        fullName += ".";
        fullName += name;
        name = std::move(fullName);
    }
    // Matrices pass on the row count and vectors the column count; the other one is read merely to
    // keep the cursor in step.
    if (isMatrix != 0)
        subProgram.AddMatrixParam(std::move(name), index, arraySize, type, rows);
    else
        subProgram.AddVectorParam(std::move(name), index, arraySize, type, columns);
    return true;
}

bool ReadBlobConstantBuffer(BlobEntryCursor& cursor, SerializedSubProgram& subProgram, uint32_t version, uint32_t entryIndex)
{
    core::string name;
    int32_t size = 0;
    uint32_t valueCount = 0;
    if (!cursor.ReadString(name) || !cursor.ReadInt(size))
        return false;
    // Entry 0 holds the values outside any buffer.
    if (entryIndex > 0)
        subProgram.AddConstantBuffer(std::move(name), size);
    // Entry 0 has its name and size read above and dropped. The calls that add values name no
    // buffer, so they must directly follow the AddConstantBuffer call of their own entry.
    if (!cursor.ReadCount(valueCount, kBlobValueRecordMinimumSize))
        return false;
    for (uint32_t i = 0; i < valueCount; ++i)
    {
        if (!ReadBlobValue(cursor, subProgram, nullptr))
            return false;
    }
    // Older entries end after the values. Reading a struct count from them would swallow the first
    // word of whatever follows.
    if (version < kBinarySubProgramStructsVersion)
        return true;
    uint32_t structCount = 0;
    if (!cursor.ReadCount(structCount, kBlobStructRecordMinimumSize))
        return false;
    for (uint32_t i = 0; i < structCount; ++i)
    {
        core::string structName;
        int32_t index = 0, arraySize = 0, structSize = 0;
        uint32_t memberCount = 0;
        if (!cursor.ReadString(structName) || !cursor.ReadInt(index) || !cursor.ReadInt(arraySize) || !cursor.ReadInt(structSize))
            return false;
        // The name is passed without std::move because the members below still need it as their
        // prefix.
        subProgram.AddStructParam(structName, index, arraySize, structSize);
        if (!cursor.ReadCount(memberCount, kBlobValueRecordMinimumSize))
            return false;
        for (uint32_t m = 0; m < memberCount; ++m)
        {
            if (!ReadBlobValue(cursor, subProgram, &structName))
                return false;
        }
    }
    return true;
}

bool ReadBlobBinding(BlobEntryCursor& cursor, SerializedSubProgram& subProgram, uint32_t version)
{
    core::string name;
    int32_t kind = 0, a = 0, b = 0;
    if (!cursor.ReadString(name) || !cursor.ReadInt(kind) || !cursor.ReadInt(a) || !cursor.ReadInt(b))
        return false;
    // The meaning of a and b depends on the kind. All three integers are read before the switch,
    // so an unknown kind can be ignored without losing the position of the next binding.
    switch (kind)
    {
    case 0:
    {
        // Textures come in three layouts. The oldest has no further word and takes the last
        // argument from the low byte of b. The next adds a word c used as a plain true or false.
        // The newest passes b whole and packs two values into c: c = 5 gives true from bit 0 and 2
        // from bits 1 to 7.
        if (version < kBinarySubProgramTextureWordVersion)
        {
            subProgram.AddTextureParam(std::move(name), a, 0, false, b & 0xFF);
            return true;
        }
        int32_t c = 0;
        if (!cursor.ReadInt(c))
            return false;
        if (version < kBinarySubProgramSamplerIndexVersion)
            subProgram.AddTextureParam(std::move(name), a, 0, c != 0, b & 0xFF);
        else
            subProgram.AddTextureParam(std::move(name), a, b, (c & 1) != 0, (c >> 1) & 0x7F);
        return true;
    }
    case 1: subProgram.AddConstantBufferBinding(std::move(name), a); return true;
    case 2: subProgram.AddBufferParam(std::move(name), a); return true;
    case 3: subProgram.AddUAVParam(std::move(name), a, b); return true;
    // This kind passes b ahead of a and leaves its name unused.
    case 4: subProgram.AddSamplerParam(static_cast<uint32_t>(b), a); return true;
    default: return true;
    }
}

bool ReadBlobEntry(BlobEntryCursor& cursor, SerializedSubProgram& subProgram)
{
    uint32_t version = 0;
    // The reads run left to right and stop at the first failure, so their order here is the stored
    // order: version, program type, then 16 bytes that are passed over.
    if (!cursor.ReadWord(version) || version < kBinarySubProgramMinVersion || !cursor.ReadInt(subProgram.m_GpuProgramType) || !cursor.Skip(16))
        return false;

    uint32_t keywordCount = 0;
    if (!cursor.ReadCount(keywordCount, 4))
        return false;
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        core::string keyword;
        if (!cursor.ReadString(keyword))
            return false;
        subProgram.m_KeywordSet.Enable(ShaderKeyword::Create(keyword.c_str(), kShaderKeywordTypeUser));
    }

    uint32_t codeLength = 0;
    // The length is checked against the bytes left before the copy. The padding is handled
    // separately below, so code that ends flush with the entry is still copied.
    if (!cursor.ReadWord(codeLength) || codeLength > cursor.Left())
        return false;
    subProgram.m_ProgramCode.assign(cursor.Position(), cursor.Position() + codeLength);
    // Padding past the end leaves no bytes, so the next read fails.
    const uint64_t paddedCode = (static_cast<uint64_t>(codeLength) + 3u) & ~uint64_t(3);
    cursor.Skip(paddedCode <= cursor.Left() ? paddedCode : cursor.Left());

    uint32_t sourceMask = 0;
    uint32_t bindCount = 0;
    // The minimum of 8 bytes is one source and target pair of 4-byte integers.
    if (!cursor.ReadWord(sourceMask) || !cursor.ReadCount(bindCount, 8))
        return false;
    // At most one channel a pair; the count is bounded by the bytes left.
    subProgram.m_Channels.m_Channels.reserve(bindCount);
    for (uint32_t i = 0; i < bindCount; ++i)
    {
        int32_t source = 0, target = 0;
        if (!cursor.ReadInt(source) || !cursor.ReadInt(target))
            return false;
        subProgram.m_Channels.Bind(source, target);
    }
    // Combined with OR, so bits already set in the map are kept.
    subProgram.m_Channels.m_SourceMap |= static_cast<int32_t>(sourceMask);

    uint32_t bufferCount = 0;
    if (!cursor.ReadCount(bufferCount, kBlobConstantBufferMinimumSize))
        return false;
    for (uint32_t i = 0; i < bufferCount; ++i)
    {
        if (!ReadBlobConstantBuffer(cursor, subProgram, version, i))
            return false;
    }

    uint32_t bindingCount = 0;
    if (!cursor.ReadCount(bindingCount, kBlobBindingMinimumSize))
        return false;
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        if (!ReadBlobBinding(cursor, subProgram, version))
            return false;
    }
    // Bytes remaining after the last binding are not looked at and do not make the entry fail.
    return true;
}
} // namespace

uint32_t GetBinarySubProgramType(const uint8_t* begin, const uint8_t* end)
{
    // Reads just the first two words, so the type can be had without parsing the entry. A result
    // of 0 also stands for an entry that is too short or too old, so it cannot be told apart from
    // a stored 0.
    BlobEntryCursor cursor(begin, end);
    uint32_t version = 0;
    uint32_t type = 0;
    if (!cursor.ReadWord(version) || version < kBinarySubProgramMinVersion || !cursor.ReadWord(type))
        return 0;
    return type;
}

SerializedSubProgram* ParseBinarySubProgram(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end == nullptr)
        return nullptr;
    BlobEntryCursor cursor(begin, end);
    // Held by unique_ptr so that a failed parse frees the partly filled object. On success release
    // hands it to the caller, who then owns it and must delete it.
    std::unique_ptr<SerializedSubProgram> subProgram(new SerializedSubProgram());
    if (!ReadBlobEntry(cursor, *subProgram))
        return nullptr;
    return subProgram.release();
}
