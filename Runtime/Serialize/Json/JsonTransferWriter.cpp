/*
 * Grows a JSON tree member by member and turns it into text as a separate last step. WriteMember
 * in the header calls BeginMember, runs the caller's writing on a local value, then calls
 * EndMember to move that value into its parent. m_Current points at the value being filled and the
 * top of m_MetaFlags holds the flags in force there, so both must be back in the parent's state
 * when a member ends.
 */
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

#include <cmath>
#include <cstdio>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

JsonTransferWriter::JsonTransferWriter(TransferFlags flags, const char* text)
    : m_Flags(flags), m_Pool(kJsonPoolChunkSize), m_Document(&m_Pool), m_Current(&m_Document), m_MetaFlags(kMemTempAlloc)
{
    // The base entry lets back() be called before any member is open.
    m_MetaFlags.push_back(kNoFieldMetaFlags);
    if (text != nullptr)
        m_Document.Parse<kJsonParseFlags>(text);
    if (text == nullptr || m_Document.HasParseError() || !m_Document.IsObject())
        m_Document.SetObject();
}

bool JsonTransferWriter::BeginMember(FieldMetaFlags metaFlags)
{
    // A refused member pushes nothing, because WriteMember then returns without calling EndMember,
    // which does the pop.
    if ((metaFlags & kSkippableField) != 0 && (m_Flags & kSkipSkippableFields) != 0)
        return false;
    m_MetaFlags.push_back(metaFlags | m_MetaFlags.back());
    return true;
}

void JsonTransferWriter::EndMember(JsonValue& parent, const char* name, JsonValue& member)
{
    AppendToParent(parent, name, member);
    m_MetaFlags.pop_back();
    // The member is a local of WriteMember, so m_Current must leave it before that function
    // returns.
    m_Current = &parent;
}

void JsonTransferWriter::AppendToParent(JsonValue& parent, const char* name, JsonValue& value)
{
    // AddMember and PushBack move the value and leave the caller's one null. The name is copied
    // into the allocator first, so the caller's text may be temporary.
    if (parent.IsObject())
        parent.AddMember(JsonValue(name, GetAllocator()), value, GetAllocator());
    else if (parent.IsArray())
        parent.PushBack(value, GetAllocator());
    else
        ErrorString("Unexpected node type.");
}

void JsonTransferWriter::SetVersion(int version)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", version);
    JsonValue value(text, GetAllocator());
    AppendToParent(*m_Current, "serializedVersion", value);
}

void JsonTransferWriter::SetStringValue(const char* text)
{
    m_Current->SetString(text, GetAllocator());
}

void JsonTransferWriter::WriteValue(uint8_t value)
{
    if ((m_MetaFlags.back() & kTreatIntegerValueAsBoolean) != 0)
        m_Current->SetBool(value != 0);
    else
        m_Current->SetUint(value);
}

void JsonTransferWriter::WriteHex64(uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    char text[16];
    for (int i = 0; i < 8; ++i)
    {
        // Low byte first, but high digit first within a byte: 1 gives 0100000000000000 and 0xAB
        // gives ab00000000000000.
        const unsigned byte = static_cast<unsigned>(value >> (i * 8)) & 0xFFu;
        text[i * 2] = kDigits[byte >> 4];
        text[i * 2 + 1] = kDigits[byte & 0xFu];
    }
    m_Current->SetString(text, 16, GetAllocator());
}

void JsonTransferWriter::WriteValue(int64_t value)
{
    if ((m_MetaFlags.back() & kTransferAsHexString) != 0)
        WriteHex64(static_cast<uint64_t>(value));
    else
        m_Current->SetInt64(value);
}

void JsonTransferWriter::WriteValue(uint64_t value)
{
    if ((m_MetaFlags.back() & kTransferAsHexString) != 0)
        WriteHex64(value);
    else
        m_Current->SetUint64(value);
}

void JsonTransferWriter::WriteValue(const core::string& value)
{
    // The explicit length keeps zero characters inside the string, where SetStringValue stops at
    // the first one.
    m_Current->SetString(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), GetAllocator());
}

namespace
{
// The library's pretty writer ignores write flags, so non-finite numbers are
// written here as the same literals the compact writer gives them.
class JsonPrettyTextWriter : public rapidjson::PrettyWriter<rapidjson::StringBuffer>
{
public:
    explicit JsonPrettyTextWriter(rapidjson::StringBuffer& buffer) : rapidjson::PrettyWriter<rapidjson::StringBuffer>(buffer) {}
    // Accept is a template on the handler's type, so this version is picked by hiding the base
    // one; neither needs to be virtual.
    bool Double(double value)
    {
        if (std::isnan(value))
            return RawValue("NaN", 3, rapidjson::kNumberType);
        if (std::isinf(value))
            return value > 0 ? RawValue("Infinity", 8, rapidjson::kNumberType) : RawValue("-Infinity", 9, rapidjson::kNumberType);
        return rapidjson::PrettyWriter<rapidjson::StringBuffer>::Double(value);
    }
};
} // namespace

void JsonTransferWriter::OutputToString(core::string& output, int prettyFlags) const
{
    rapidjson::StringBuffer buffer;
    if ((prettyFlags & 1) != 0)
    {
        JsonPrettyTextWriter writer(buffer);
        writer.SetIndent(' ', 4);
        m_Document.Accept(writer);
    }
    else
    {
        // Without the flag, Double fails on a non-finite number and Accept stops there, which
        // would cut the text short.
        rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                          rapidjson::kWriteNanAndInfFlag>
            writer(buffer);
        m_Document.Accept(writer);
    }
    output.assign(buffer.GetString(), buffer.GetSize());
}
