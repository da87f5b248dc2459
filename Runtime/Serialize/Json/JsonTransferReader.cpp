/*
 * Parses a JSON text into a document once and then answers requests for fields by name. BeginField
 * finds the member and pushes a frame with its flags; a ReadValue overload then converts the node
 * at m_Current, whatever its JSON type, to the type asked for. The frame also caches the version
 * stored in that object. Text that can't be parsed turns into a null root, in which no field is
 * found. Mismatched types are converted or defaulted, so reading a value never fails outright.
 */
#include "Runtime/Serialize/Json/JsonTransferReader.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Runtime/Utilities/NumberParsing.h"

namespace
{
// Truncates toward zero into 32 bits: 0 below 0 and for NaN, the maximum at
// or above 2^32.
uint32_t JsonReadU32(double value)
{
    // Written as a negated comparison because NaN fails every comparison and so ends up here too.
    if (!(value >= 0.0))
        return 0;
    // Converting a double outside the range of the target type is undefined in C++, so such values
    // are caught before the cast.
    if (value >= 4294967296.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

// Points into the document without copying, and takes the length from the node, so a NUL inside
// the string doesn't cut it short.
std::string_view JsonReadStringView(const JsonValue& node)
{
    return std::string_view(node.GetString(), node.GetStringLength());
}

// Optional sign, digits, optional '.' and digits; no exponent, no blanks.
float JsonReadParseDecimal(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    // Steps over either sign, but only '-' sets the flag.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Sums in double and narrows once at the end. "-12.5" builds 1, 12, then 12 + 5 * 0.1 = 12.5
    // and returns -12.5. Reading stops at the first other character, so "1e3" gives 1 and "abc"
    // gives 0.
    double result = 0.0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        result = result * 10.0 + (text[i] - '0');
    if (i < text.size() && text[i] == '.')
    {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale *= 0.1)
            result += (text[i] - '0') * scale;
    }
    return static_cast<float>(negative ? -result : result);
}

// Only the text is folded, and only A to Z, so word must be given in lower case.
bool JsonReadEqualsIgnoringCase(std::string_view text, const char* word)
{
    const size_t length = std::strlen(word);
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// Numbers that aren't 32-bit integers take the unsigned route: 5.9 gives 5, -1.5 gives 0, and
// 3000000000 wraps to -1294967296. Booleans, null, arrays and objects give 0.
int32_t JsonReadSigned32(const JsonValue& node)
{
    if (node.IsInt())
        return node.GetInt();
    if (node.IsNumber())
        return static_cast<int32_t>(JsonReadU32(node.GetDouble()));
    if (node.IsString())
        return StringToInt(JsonReadStringView(node));
    return 0;
}

// A negative number isn't an unsigned integer and is clamped, so -1 gives 0.
uint32_t JsonReadUnsigned32(const JsonValue& node, FieldMetaFlags meta)
{
    if (node.IsUint())
        return node.GetUint();
    if (node.IsNumber())
        return JsonReadU32(node.GetDouble());
    if (node.IsString())
    {
        const std::string_view text = JsonReadStringView(node);
        // The words count only for fields flagged as booleans; for others the string goes straight
        // to the integer parser.
        if ((meta & kTreatIntegerValueAsBoolean) != 0)
        {
            if (JsonReadEqualsIgnoringCase(text, "true"))
                return 1;
            if (JsonReadEqualsIgnoringCase(text, "false"))
                return 0;
        }
        return static_cast<uint32_t>(StringToInt(text));
    }
    return 0;
}

// Sixteen hexadecimal digits, least significant byte first; anything else
// leaves the value.
void JsonReadHex64(const JsonValue& node, uint64_t& value)
{
    if (!node.IsString() || node.GetStringLength() != 16)
        return;
    // Decoded into a local first, so that a bad digit can't leave value half changed.
    uint8_t bytes[8];
    if (!HexStringToBytes(JsonReadStringView(node), 8, bytes))
        return;
    // Starting at the last byte puts bytes[0] lowest on any host: "ff01" followed by twelve zeros
    // gives 0x01FF, or 511.
    uint64_t result = 0;
    for (int i = 7; i >= 0; --i)
        result = (result << 8) | bytes[i];
    value = result;
}
} // namespace

// The document allocates from m_Pool by address, so the pool has to be constructed before it and
// destroyed after it.
JsonTransferReader::JsonTransferReader(const char* text, TransferFlags flags)
    : m_Flags(flags), m_DeclaredVersion(1), m_TypeName(nullptr), m_DidRead(false), m_Current(nullptr), m_Frames(kMemTempAlloc),
      m_Renamings(nullptr), m_Pool(kJsonPoolChunkSize), m_Document(&m_Pool)
{
    Parse(nullptr, text);
}

JsonTransferReader::JsonTransferReader(char* text, TransferFlags flags, bool inPlace)
    : m_Flags(flags), m_DeclaredVersion(1), m_TypeName(nullptr), m_DidRead(false), m_Current(nullptr), m_Frames(kMemTempAlloc),
      m_Renamings(nullptr), m_Pool(kJsonPoolChunkSize), m_Document(&m_Pool)
{
    // In place, the parser rewrites the caller's buffer and its strings point there, so the buffer
    // must outlive the reader. Otherwise the text is left untouched.
    Parse(inPlace ? text : nullptr, text);
}

// The first pointer selects parsing in place; the second tells whether there is any text at all.
void JsonTransferReader::Parse(char* text, const char* constText)
{
    m_Frames.reserve(64);
    // The root frame must exist before any field is read, since BeginField and GetStoredVersion
    // both use the last frame. Its -1 means that the version hasn't been looked up yet.
    m_Frames.push_back(JsonReadFrame{-1, kNoFieldMetaFlags});
    if (text != nullptr)
        m_Document.ParseInsitu<kJsonParseFlags>(text);
    else if (constText != nullptr)
        m_Document.Parse<kJsonParseFlags>(constText);
    if (constText == nullptr || m_Document.HasParseError())
        m_Document.SetNull();
    m_Current = &m_Document;
}

// A linear scan in which the first match wins: {"a":1,"a":2} gives 1 for "a". Comparing lengths
// first keeps "x" from matching "x2".
const JsonValue* JsonTransferReader::FindChild(const char* name) const
{
    if (m_Current == nullptr || !m_Current->IsObject())
        return nullptr;
    const size_t length = std::strlen(name);
    for (auto it = m_Current->MemberBegin(); it != m_Current->MemberEnd(); ++it)
    {
        if (it->name.GetStringLength() == length && std::memcmp(it->name.GetString(), name, length) == 0)
            return &it->value;
    }
    return nullptr;
}

// The present name wins over old ones, and the reader's own renamings over the global ones. Old
// names are listed per type, so without a type name none are tried.
const JsonValue* JsonTransferReader::FindChildOrRenamed(const char* name) const
{
    if (const JsonValue* found = FindChild(name))
        return found;
    if (m_TypeName == nullptr)
        return nullptr;
    for (const FieldRenamingTable* table : {m_Renamings, static_cast<const FieldRenamingTable*>(&GetGlobalFieldRenamingTable())})
    {
        if (const FieldRenamingTable::OldNameSet* oldNames = FindFieldRenamings(table, m_TypeName, name))
            for (const char* oldName : *oldNames)
                if (const JsonValue* found = FindChild(oldName))
                    return found;
    }
    return nullptr;
}

// Pushes a frame only when it returns a member, so only then is there one to pop. A member holding
// JSON null still counts as found.
const JsonValue* JsonTransferReader::BeginField(const char* name, FieldMetaFlags metaFlags)
{
    // Cleared before the early returns, so a skipped or missing field can't be reported as read
    // because of the one before it.
    m_DidRead = false;
    if ((metaFlags & kSkippableField) != 0 && (m_Flags & kSkipSkippableFields) != 0)
        return nullptr;
    if (m_Current == nullptr || !m_Current->IsObject())
        return nullptr;
    const JsonValue* member = FindChildOrRenamed(name);
    // Flags of the enclosing field are added in, so a hex-string flag on an outer field also
    // reaches the integers inside it.
    if (member != nullptr)
        m_Frames.push_back(JsonReadFrame{-1, metaFlags | m_Frames.back().metaFlags});
    return member;
}

// Looks in m_Current but caches in the last frame, so the two must belong to the same object when
// this is called. No stored version means 1; a boolean, null, array or object there means 0.
int32_t JsonTransferReader::GetStoredVersion()
{
    JsonReadFrame& frame = m_Frames.back();
    if (frame.storedVersion != -1)
        return frame.storedVersion;
    const JsonValue* member = FindChild("serializedVersion");
    int32_t version = 1;
    if (member != nullptr)
    {
        if (member->IsInt())
            version = member->GetInt();
        else if (member->IsNumber())
            version = static_cast<int32_t>(JsonReadU32(member->GetDouble()));
        else if (member->IsString())
            version = StringToInt(JsonReadStringView(*member));
        else
            version = 0;
    }
    frame.storedVersion = version;
    return version;
}

void JsonTransferReader::LogUnexpectedNode()
{
    ErrorString("Unexpected node type.");
}

void JsonTransferReader::ReadValue(int32_t& value)
{
    value = JsonReadSigned32(*m_Current);
}

// Narrowing keeps the low 16 bits: 70000 becomes 4464.
void JsonTransferReader::ReadValue(int16_t& value)
{
    value = static_cast<int16_t>(JsonReadSigned32(*m_Current));
}

// Keeps the low 8 bits, so 200 becomes -56.
void JsonTransferReader::ReadValue(int8_t& value)
{
    value = static_cast<int8_t>(JsonReadSigned32(*m_Current));
}

void JsonTransferReader::ReadValue(uint32_t& value)
{
    value = JsonReadUnsigned32(*m_Current, GetMetaFlags());
}

void JsonTransferReader::ReadValue(uint16_t& value)
{
    value = static_cast<uint16_t>(JsonReadUnsigned32(*m_Current, GetMetaFlags()));
}

// Without the boolean flag, JSON true gives 0, the same as false.
void JsonTransferReader::ReadValue(uint8_t& value)
{
    if (m_Current->IsBool())
        value = (GetMetaFlags() & kTreatIntegerValueAsBoolean) != 0 && m_Current->GetBool() ? 1 : 0;
    else
        value = static_cast<uint8_t>(JsonReadUnsigned32(*m_Current, GetMetaFlags()));
}

// Unlike the 32-bit reads, this leaves value alone for null, booleans, arrays and objects, and for
// a malformed hex string. Numbers that aren't 64-bit integers are clamped to 0..4294967295, so
// -2.5 gives 0.
void JsonTransferReader::ReadValue(int64_t& value)
{
    const JsonValue& node = *m_Current;
    if ((GetMetaFlags() & kTransferAsHexString) != 0)
    {
        uint64_t bits = static_cast<uint64_t>(value);
        JsonReadHex64(node, bits);
        value = static_cast<int64_t>(bits);
    }
    else if (node.IsInt64())
        value = node.GetInt64();
    else if (node.IsNumber())
        value = JsonReadU32(node.GetDouble());
    else if (node.IsString())
        value = StringToInt64(JsonReadStringView(node));
}

// A negative number isn't a uint64 and goes through the clamp, so -5 gives 0.
void JsonTransferReader::ReadValue(uint64_t& value)
{
    const JsonValue& node = *m_Current;
    if ((GetMetaFlags() & kTransferAsHexString) != 0)
        JsonReadHex64(node, value);
    else if (node.IsUint64())
        value = node.GetUint64();
    else if (node.IsNumber())
        value = JsonReadU32(node.GetDouble());
    else if (node.IsString())
        value = static_cast<uint64_t>(StringToInt64(JsonReadStringView(node)));
}

// Bare NaN and Infinity arrive as numbers because of the parse flags; the same words in quotes are
// strings and give 0.
void JsonTransferReader::ReadValue(float& value)
{
    if (m_Current->IsNumber())
        value = static_cast<float>(m_Current->GetDouble());
    else if (m_Current->IsString())
        value = JsonReadParseDecimal(JsonReadStringView(*m_Current));
    else
        value = 0.0f;
}

// A quoted number passes through the float parser, so it has only float precision; an unquoted one
// keeps all of its double.
void JsonTransferReader::ReadValue(double& value)
{
    if (m_Current->IsNumber())
        value = m_Current->GetDouble();
    else if (m_Current->IsString())
        value = JsonReadParseDecimal(JsonReadStringView(*m_Current));
    else
        value = 0.0;
}

// Any number but zero is true, 0.5 included. Of the strings only "true", in any case, is true, so
// "1" in quotes is false.
void JsonTransferReader::ReadValue(bool& value)
{
    if (m_Current->IsNumber())
        value = m_Current->GetDouble() != 0.0;
    else if (m_Current->IsString())
        value = JsonReadEqualsIgnoringCase(JsonReadStringView(*m_Current), "true");
    else
        value = m_Current->IsTrue();
}

void JsonTransferReader::ReadValue(core::string& value)
{
    const JsonValue& node = *m_Current;
    // Enough for the longest 64-bit integer, which takes 20 characters and the NUL.
    char text[32];
    // Integer types are tried before the general number, so 7 becomes "7" while 1.5 becomes
    // "1.500000". Null, arrays and objects give an empty string.
    if (node.IsString())
        value.assign(node.GetString());
    else if (node.IsBool())
        value.assign(node.GetBool() ? "true" : "false");
    else if (node.IsInt())
        value.assign(text, static_cast<size_t>(std::snprintf(text, sizeof(text), "%i", node.GetInt())));
    else if (node.IsUint())
        value.assign(text, static_cast<size_t>(std::snprintf(text, sizeof(text), "%u", node.GetUint())));
    else if (node.IsInt64())
        value.assign(text, static_cast<size_t>(std::snprintf(text, sizeof(text), "%lli", static_cast<long long>(node.GetInt64()))));
    else if (node.IsUint64())
        value.assign(text,
                     static_cast<size_t>(std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(node.GetUint64()))));
    else if (node.IsNumber())
    {
        // "%f" of a large double is long; a buffer of the right size is asked for first.
        const int length = std::snprintf(nullptr, 0, "%f", node.GetDouble());
        // The extra element is for the NUL that snprintf writes; the assignment below leaves it
        // out.
        dynamic_array<char> buffer(static_cast<size_t>(length) + 1, kMemTempAlloc);
        std::snprintf(buffer.data(), buffer.size(), "%f", node.GetDouble());
        value.assign(buffer.data(), static_cast<size_t>(length));
    }
    else
        value.assign("", 0);
}
