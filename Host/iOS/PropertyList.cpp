/*
 * Converts between XML property list text and a tree of Values. Reading is a recursive descent:
 * Parse checks the plist wrapper, ReadValue picks a reader by tag, and the array and dictionary
 * readers call ReadValue again for their contents. All of them share one position in the text,
 * which moves forward only, and one error reason. Writing walks the tree the same way and appends
 * to a single output string. The file helper at the end adds loading, logging and the demand that
 * the root be a dictionary.
 */
#include "Host/iOS/PropertyList.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Host/iOS/HostFiles.h"
#include "Host/iOS/SystemLog.h"

namespace ios
{

namespace
{

// One reader serves one parse. It keeps a reference to the text, which must outlive it, and its
// methods return false on failure with the position left where reading stopped.
class PlistReader
{
public:
    explicit PlistReader(const std::string& text) : m_Text(text) {}

    // On false, result may already hold part of the tree, because containers are stored in it
    // before their contents are read. Callers should use it only on true.
    bool Parse(Value* result, std::string* error)
    {
        SkipMisc();
        std::string tag;
        bool selfClosing = false;
        if (!ReadTag(&tag, &selfClosing) || tag != "plist" || selfClosing)
            return Fail(error, "expected <plist>");
        if (!ReadValue(result, 0))
            return Fail(error, m_Error);
        SkipMisc();
        if (!ExpectClose("plist"))
            return Fail(error, "expected </plist>");
        SkipMisc();
        // Only white space, comments and the like may follow the closing tag, so a second root or
        // stray text is refused.
        if (m_Position != m_Text.size())
            return Fail(error, "text after </plist>");
        return true;
    }

private:
    // Bounds the recursion, so deeply nested input ends in an error and not in stack exhaustion.
    // The root has depth 0; a value at depth 64 is still read and one at 65 is refused.
    static constexpr int kMaxDepth = 64;

    bool Fail(std::string* error, const std::string& reason)
    {
        // The offset is where the reader stopped, which can lie past the cause: ReadTag has
        // already moved beyond the tag when it refuses attributes.
        if (error != nullptr)
            *error = reason + " at offset " + std::to_string(m_Position);
        return false;
    }

    bool Error(const char* reason)
    {
        // The first reason wins, since it comes from the innermost reader. For a key with
        // attributes, "attributes are not supported" is kept when ReadDictionary then reports
        // "expected <key>".
        if (m_Error.empty())
            m_Error = reason;
        return false;
    }

    void SkipSpace()
    {
        while (m_Position < m_Text.size() && std::strchr(" \t\r\n", m_Text[m_Position]) != nullptr)
            ++m_Position;
    }

    // The position does not pass the end of the text, as compare requires; at the end itself this
    // answers false.
    bool StartsWith(const char* prefix) const { return m_Text.compare(m_Position, std::strlen(prefix), prefix) == 0; }

    // White space, comments, the XML declaration and the DOCTYPE.
    void SkipMisc()
    {
        for (;;)
        {
            SkipSpace();
            const char* end = nullptr;
            if (StartsWith("<!--"))
                end = "-->";
            else if (StartsWith("<?"))
                end = "?>";
            else if (StartsWith("<!DOCTYPE"))
                end = ">";
            else
                return;
            const size_t found = m_Text.find(end, m_Position);
            // An unterminated comment or declaration swallows the rest of the text, and the caller
            // then fails on the missing element or closing tag.
            m_Position = found == std::string::npos ? m_Text.size() : found + std::strlen(end);
        }
    }

    // Reads "<name ...>" or "<name/>"; attributes are allowed on <plist> only.
    bool ReadTag(std::string* name, bool* selfClosing)
    {
        if (m_Position >= m_Text.size() || m_Text[m_Position] != '<' || StartsWith("</"))
            return Error("expected an element");
        const size_t close = m_Text.find('>', m_Position);
        if (close == std::string::npos)
            return Error("unterminated tag");
        // What lies between the brackets: "true/" for a self-closed true, which loses its slash
        // below and leaves the name "true".
        std::string inside = m_Text.substr(m_Position + 1, close - m_Position - 1);
        m_Position = close + 1;
        *selfClosing = !inside.empty() && inside.back() == '/';
        if (*selfClosing)
            inside.pop_back();
        const size_t space = inside.find_first_of(" \t\r\n");
        *name = inside.substr(0, space);
        if (space != std::string::npos && *name != "plist")
            return Error("attributes are not supported");
        return true;
    }

    bool ExpectClose(const char* name)
    {
        // The closing tag has to match exactly, without white space before its bracket.
        const std::string expected = std::string("</") + name + ">";
        if (!StartsWith(expected.c_str()))
            return Error("expected a closing tag");
        m_Position += expected.size();
        return true;
    }

    // Character data up to the next '<', entities decoded.
    bool ReadText(std::string* text)
    {
        text->clear();
        // Running out of text is no error here; the ExpectClose that callers make next reports it.
        // White space is kept as part of the text.
        while (m_Position < m_Text.size() && m_Text[m_Position] != '<')
        {
            const char c = m_Text[m_Position];
            if (c != '&')
            {
                text->push_back(c);
                ++m_Position;
                continue;
            }
            const size_t semicolon = m_Text.find(';', m_Position);
            if (semicolon == std::string::npos)
                return Error("unterminated entity");
            const std::string entity = m_Text.substr(m_Position + 1, semicolon - m_Position - 1);
            m_Position = semicolon + 1;
            if (!AppendEntity(entity, text))
                return Error("unknown entity");
        }
        return true;
    }

    // Takes the entity without its ampersand and semicolon. Besides the five named ones it reads
    // decimal and hexadecimal character references: "#65" and "#x41" both append "A".
    static bool AppendEntity(const std::string& entity, std::string* text)
    {
        static const struct
        {
            const char* name;
            char value;
        } kEntities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& known : kEntities)
        {
            if (entity == known.name)
            {
                text->push_back(known.value);
                return true;
            }
        }
        if (entity.size() < 2 || entity[0] != '#')
            return false;
        const bool hex = entity[1] == 'x';
        char* end = nullptr;
        errno = 0;
        const unsigned long code = std::strtoul(entity.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
        // Refuses trailing characters, overflow, surrogates and codes above the Unicode range. A
        // reference without digits, such as "#x", converts to 0 and is refused with it.
        if (errno != 0 || *end != '\0' || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        AppendUtf8(static_cast<uint32_t>(code), text);
        return true;
    }

    // Expects a code that AppendEntity has already checked. The leading byte tells the length and
    // each further byte carries six bits: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
    static void AppendUtf8(uint32_t code, std::string* text)
    {
        if (code < 0x80)
        {
            text->push_back(static_cast<char>(code));
        }
        else if (code < 0x800)
        {
            text->push_back(static_cast<char>(0xC0 | (code >> 6)));
            text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            text->push_back(static_cast<char>(0xE0 | (code >> 12)));
            text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            text->push_back(static_cast<char>(0xF0 | (code >> 18)));
            text->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            text->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text->push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    bool ReadScalar(const std::string& tag, bool selfClosing, Value* result)
    {
        std::string text;
        // A self-closed element leaves the text empty, which is a valid string but is refused
        // below for a number.
        if (!selfClosing && (!ReadText(&text) || !ExpectClose(tag.c_str())))
            return false;
        if (tag == "string")
        {
            *result = Value(text);
            return true;
        }
        char* end = nullptr;
        errno = 0;
        if (tag == "integer")
        {
            const long long number = std::strtoll(text.c_str(), &end, 10);
            // The number must reach the end of the text, so "12a" fails, and errno catches values
            // outside the 64-bit range.
            if (text.empty() || errno != 0 || *end != '\0')
                return Error("bad <integer>");
            *result = Value(static_cast<int64_t>(number));
            return true;
        }
        const double number = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0')
            return Error("bad <real>");
        *result = Value(number);
        return true;
    }

    bool ReadDictionary(bool selfClosing, int depth, Value* result)
    {
        Ref<Dictionary> dictionary = MakeRef<Dictionary>();
        *result = Value(dictionary);
        if (selfClosing)
            return true;
        for (;;)
        {
            SkipMisc();
            // Tested before a key is read, so an empty dictionary passes, while a key without a
            // value fails in ReadValue, which finds a closing tag where an element should start.
            if (StartsWith("</"))
                return ExpectClose("dict");
            std::string tag;
            bool keySelfClosing = false;
            if (!ReadTag(&tag, &keySelfClosing) || tag != "key" || keySelfClosing)
                return Error("expected <key>");
            std::string key;
            if (!ReadText(&key) || !ExpectClose("key"))
                return false;
            Value value;
            SkipMisc();
            if (!ReadValue(&value, depth + 1))
                return false;
            dictionary->Set(key, std::move(value));
        }
    }

    bool ReadArray(bool selfClosing, int depth, Value* result)
    {
        Ref<Array> array = MakeRef<Array>();
        *result = Value(array);
        if (selfClosing)
            return true;
        for (;;)
        {
            SkipMisc();
            // The loop ends here or on a failed ReadValue; at the end of the text ReadTag finds no
            // element, so truncated input cannot loop forever.
            if (StartsWith("</"))
                return ExpectClose("array");
            Value value;
            if (!ReadValue(&value, depth + 1))
                return false;
            array->Add(std::move(value));
        }
    }

    // Reads one element, whatever its type, and leaves the position just after its closing tag.
    // Depth counts the containers around the value.
    bool ReadValue(Value* result, int depth)
    {
        if (depth > kMaxDepth)
            return Error("nested too deeply");
        SkipMisc();
        std::string tag;
        bool selfClosing = false;
        if (!ReadTag(&tag, &selfClosing))
            return false;
        if (tag == "true" || tag == "false")
        {
            // Both the self-closed form and an empty pair of tags are accepted; anything between
            // the pair makes ExpectClose fail.
            if (!selfClosing && !ExpectClose(tag.c_str()))
                return false;
            *result = Value(tag == "true");
            return true;
        }
        if (tag == "string" || tag == "integer" || tag == "real")
            return ReadScalar(tag, selfClosing, result);
        if (tag == "dict")
            return ReadDictionary(selfClosing, depth, result);
        if (tag == "array")
            return ReadArray(selfClosing, depth, result);
        return Error("unsupported element");
    }

    const std::string& m_Text;
    size_t m_Position = 0;
    std::string m_Error;
};

// Escapes what would be taken for markup in character data. Quotes may stay as they are, because
// the text goes between tags and not into attributes. ReadText decodes the result back.
void AppendEscaped(const std::string& text, std::string* out)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            *out += "&amp;";
            break;
        case '<':
            *out += "&lt;";
            break;
        case '>':
            *out += "&gt;";
            break;
        default:
            out->push_back(c);
        }
    }
}

// Appends the value as complete lines, indented by one tab per depth. Keys and the values below
// them sit one level deeper than their dictionary, and the closing tag returns to the dictionary's
// own indent.
void WritePlistValue(const Value& value, int depth, std::string* out)
{
    const std::string indent(static_cast<size_t>(depth), '\t');
    *out += indent;
    switch (value.GetKind())
    {
    case Value::Kind::kBool:
        *out += value.AsBool() ? "<true/>\n" : "<false/>\n";
        return;
    case Value::Kind::kInteger:
        *out += "<integer>" + std::to_string(value.AsInteger()) + "</integer>\n";
        return;
    case Value::Kind::kReal:
    {
        char buffer[64];
        // Seventeen significant digits are enough for a finite double to read back unchanged; 0.1
        // is written as 0.10000000000000001.
        std::snprintf(buffer, sizeof(buffer), "%.17g", value.AsReal());
        *out += std::string("<real>") + buffer + "</real>\n";
        return;
    }
    case Value::Kind::kString:
        *out += "<string>";
        AppendEscaped(value.AsString(), out);
        *out += "</string>\n";
        return;
    // The remaining kinds are told apart below by which container pointer is set.
    default:
        break;
    }
    if (const Dictionary* dictionary = value.AsDictionary())
    {
        *out += "<dict>\n";
        for (const auto& entry : dictionary->Entries())
        {
            *out += indent + "\t<key>";
            AppendEscaped(entry.first, out);
            *out += "</key>\n";
            WritePlistValue(entry.second, depth + 1, out);
        }
        *out += indent + "</dict>\n";
        return;
    }
    if (const Array* array = value.AsArray())
    {
        *out += "<array>\n";
        for (const Value& element : array->Values())
            WritePlistValue(element, depth + 1, out);
        *out += indent + "</array>\n";
        return;
    }
    // Nulls and objects that are neither arrays nor dictionaries have no form here.
    *out += "<string></string>\n";
}

} // namespace

bool ParsePropertyList(const std::string& text, Value* result, std::string* error)
{
    PlistReader reader(text);
    return reader.Parse(result, error);
}

std::string WritePropertyList(const Value& root)
{
    // The root is written at depth 0, so it has no indent inside the plist element.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    WritePlistValue(root, 0, &out);
    out += "</plist>\n";
    return out;
}

Ref<Dictionary> ReadPropertyListDictionary(const std::string& path)
{
    std::string text;
    // An unreadable file gives null without a log line from here; a file that is read but does not
    // fit is logged below.
    if (!ReadWholeFile(path, &text))
        return nullptr;
    Value root;
    std::string error;
    if (!ParsePropertyList(text, &root, &error) || root.AsDictionary() == nullptr)
    {
        // An empty error means that parsing succeeded and only the kind of the root was wrong.
        Log("%s is not a property list with a dictionary: %s", path.c_str(), error.empty() ? "the root is not <dict>" : error.c_str());
        return nullptr;
    }
    // The new reference is taken before root is destroyed, so the dictionary outlives the Value
    // that held it.
    return Ref<Dictionary>(root.AsDictionary());
}

} // namespace ios
