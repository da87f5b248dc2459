/*
 * Turns a dictionary of preference values into tagged JSON text and back. Writing recurses through
 * the values and streams them into a rapidjson writer. Reading works the other way round: the
 * parser reports events to a handler, which keeps a stack of open containers and passes a finished
 * value down to the frame below it. The two directions share the format name, the version and the
 * one-letter kind tags, so a change to one has to be matched in the other. Writing does not check
 * depth, so a value has to be measured with the nesting function before it gets that far.
 */
#include "Host/iOS/UserDefaultsFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Host/iOS/Assertion.h"

// The JSON library's own checks of how it is called: the stand-in's
// assertion, checked where assertions are (no NDEBUG) and compiled out
// elsewhere, as the engine's are.
#ifndef RAPIDJSON_ASSERT
#if !defined(NDEBUG)
#define RAPIDJSON_ASSERT(x) \
    ((x) ? (void)0 : ::ios::AssertionHandler::Fail(__func__, __FILE__, __LINE__, "JSON library misuse (" #x ")"))
#else
// The operand of sizeof is compiled but not evaluated, so the condition still has to be valid code
// yet costs nothing at run time. The macro has to be defined ahead of the rapidjson headers, which
// supply their own when they find none.
#define RAPIDJSON_ASSERT(x) ((void)sizeof(!(x)))
#endif
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace ios
{

namespace
{
const char kDefaultsFormatName[] = "velto-user-defaults";
constexpr int kDefaultsFormatVersion = 1;

using DefaultsJsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Serves for values and for member names, since rapidjson writes a name as a string in name
// position. The explicit length keeps a text with a zero byte inside from being cut short there.
void WriteDefaultsText(DefaultsJsonWriter& writer, const std::string& text)
{
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void WriteDefaultsReal(DefaultsJsonWriter& writer, double value)
{
    // JSON has no number for NaN or the infinities, so they go out as words that the handler's
    // String accepts under the tag "r".
    if (std::isnan(value))
        writer.String("nan");
    else if (std::isinf(value))
        writer.String(value > 0 ? "inf" : "-inf");
    else
    {
        // The shortest form of a double takes at most 24 characters, so the conversion fits; the
        // two bytes held back are for the ".0" added below. For example 3.0 converts to "3" and
        // leaves as "3.0", while 0.5 and 1e+22 stay as they are.
        char buffer[40];
        const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer) - 2, value);
        size_t length = static_cast<size_t>(result.ptr - buffer);
        // "1" and "-0" would read back as integers; a fraction keeps them reals.
        if (std::memchr(buffer, '.', length) == nullptr && std::memchr(buffer, 'e', length) == nullptr)
        {
            buffer[length++] = '.';
            buffer[length++] = '0';
        }
        // RawValue copies the characters as given, so rapidjson's own number formatting does not
        // touch the digits.
        writer.RawValue(buffer, length, rapidjson::kNumberType);
    }
}

void WriteDefaultsValue(DefaultsJsonWriter& writer, const Value& value)
{
    writer.StartObject();
    switch (value.GetKind())
    {
    case Value::Kind::kBool:
        writer.Key("b");
        writer.Bool(value.AsBool());
        break;
    case Value::Kind::kInteger:
        writer.Key("i");
        writer.Int64(value.AsInteger());
        break;
    case Value::Kind::kReal:
        writer.Key("r");
        WriteDefaultsReal(writer, value.AsReal());
        break;
    case Value::Kind::kString:
        writer.Key("s");
        WriteDefaultsText(writer, value.AsString());
        break;
    case Value::Kind::kObject:
        if (const Array* array = value.AsArray())
        {
            writer.Key("a");
            writer.StartArray();
            for (const Value& element : array->Values())
                WriteDefaultsValue(writer, element);
            writer.EndArray();
        }
        else if (const Dictionary* dictionary = value.AsDictionary())
        {
            writer.Key("d");
            writer.StartObject();
            for (const auto& entry : dictionary->Entries())
            {
                WriteDefaultsText(writer, entry.first);
                WriteDefaultsValue(writer, entry.second);
            }
            writer.EndObject();
        }
        break;
    case Value::Kind::kNull:
        break;
    }
    writer.EndObject();
}

// Builds the entries from the reader's events. Every container open while
// reading is one frame; a tagged value's frame waits for its one member.
class DefaultsReadHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DefaultsReadHandler>
{
public:
    // Well-formed JSON is not enough: "{}" parses without error but has neither format, version
    // nor entries, and is turned down here.
    bool Complete() const { return m_Stack.empty() && m_SawFormat && m_SawVersion && m_Entries; }
    // Moves the result out, so it can be taken once, after Complete has been asked.
    Ref<Dictionary> TakeEntries() { return std::move(m_Entries); }
    const std::string& Problem() const { return m_Problem; }

    // What an object means depends on the frame it opens in. Reading {"entries":{"k":{"d":{}}}}
    // pushes a root, an entries, a tagged and a dictionary frame in that order, and the closing
    // braces pop them in reverse.
    bool StartObject()
    {
        if (m_Stack.empty())
        {
            // The stack is empty both before the root opens and after it closes; the flag tells
            // the two apart.
            if (m_SawRoot)
                return Fail("more than one root");
            m_SawRoot = true;
            m_Stack.push_back(Frame(Frame::kRoot));
            return true;
        }
        Frame& top = m_Stack.back();
        switch (top.type)
        {
        case Frame::kRoot:
            if (top.key != "entries")
                return Fail("unexpected object");
            m_Stack.push_back(Frame(Frame::kEntries));
            // Pushing may move the frames in memory, which leaves `top` dangling, so the new frame
            // is reached through back().
            m_Stack.back().dictionary = MakeRef<Dictionary>();
            return true;
        case Frame::kEntries:
        case Frame::kDictionary:
        case Frame::kArray:
            m_Stack.push_back(Frame(Frame::kTagged));
            return true;
        case Frame::kTagged:
            if (top.tag != 'd' || top.hasValue)
                return Fail("unexpected object");
            // Only arrays and dictionaries count, not the entries object or the tag wrappers. With
            // the limit at 32, the 32nd container inside an entry opens and the 33rd ends the
            // parse.
            if (++m_Nesting > kUserDefaultsMaxNesting)
                return Fail("nested too deep");
            m_Stack.push_back(Frame(Frame::kDictionary));
            m_Stack.back().dictionary = MakeRef<Dictionary>();
            return true;
        }
        return false;
    }

    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        // The reader reports a name only inside an open object, so there is a frame on the stack.
        Frame& top = m_Stack.back();
        if (top.type == Frame::kTagged)
        {
            // A tag already set means a second member, as in {"i":1,"s":"x"}. The zero test is
            // needed because strchr also finds the terminating zero of its list, so a name made of
            // one zero byte would otherwise pass as a kind.
            if (top.tag != 0 || length != 1 || text[0] == 0 || std::strchr("irbsad", text[0]) == nullptr)
                return Fail("a value without its kind");
            top.tag = text[0];
            return true;
        }
        // The name waits in the frame until its value is finished, and Deliver then stores the
        // value under it.
        top.key.assign(text, length);
        return true;
    }

    bool EndObject(rapidjson::SizeType)
    {
        // The frame leaves the stack before its value is delivered, so that back() in Deliver is
        // the enclosing frame.
        Frame frame = std::move(m_Stack.back());
        m_Stack.pop_back();
        switch (frame.type)
        {
        case Frame::kRoot:
            return true;
        case Frame::kEntries:
            // The entries go straight to the handler's result, not through Deliver, which is why
            // Deliver refuses a root frame.
            m_Entries = std::move(frame.dictionary);
            return true;
        case Frame::kDictionary:
            --m_Nesting;
            return Deliver(Value(frame.dictionary));
        case Frame::kTagged:
            if (!frame.hasValue)
                return Fail("a value without its kind");
            return Deliver(std::move(frame.value));
        // Arrays close through EndArray, so well-formed JSON does not bring an array frame here.
        case Frame::kArray:
            break;
        }
        return false;
    }

    bool StartArray()
    {
        // An array is accepted only as the first value of a member tagged "a"; a bare array as
        // root or as an entry is refused.
        if (m_Stack.empty() || m_Stack.back().type != Frame::kTagged || m_Stack.back().tag != 'a' || m_Stack.back().hasValue)
            return Fail("unexpected array");
        if (++m_Nesting > kUserDefaultsMaxNesting)
            return Fail("nested too deep");
        m_Stack.push_back(Frame(Frame::kArray));
        m_Stack.back().array = MakeRef<Array>();
        return true;
    }

    bool EndArray(rapidjson::SizeType)
    {
        Frame frame = std::move(m_Stack.back());
        m_Stack.pop_back();
        // Undoes the count made in StartArray, so sibling containers do not add up; only those
        // open at the same time do.
        --m_Nesting;
        return Deliver(Value(frame.array));
    }

    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        if (m_Stack.empty())
            return Fail("unexpected text");
        Frame& top = m_Stack.back();
        if (top.type == Frame::kRoot)
        {
            if (top.key != "format" || std::string(text, length) != kDefaultsFormatName)
                return Fail("another format");
            m_SawFormat = true;
            return true;
        }
        if (top.type != Frame::kTagged || top.hasValue)
            return Fail("unexpected text");
        if (top.tag == 's')
            return SetTagged(Value(std::string(text, length)));
        // Only the three words the writer uses are accepted for a real; other text falls through
        // to the failure below.
        if (top.tag == 'r')
        {
            const std::string word(text, length);
            if (word == "nan")
                return SetTagged(Value(std::nan("")));
            if (word == "inf")
                return SetTagged(Value(HUGE_VAL));
            if (word == "-inf")
                return SetTagged(Value(-HUGE_VAL));
        }
        return Fail("a value of the wrong type");
    }

    // Receives the number's characters because the parse keeps numbers as strings. Converting them
    // here, by tag, gives integers their full 64 bits and keeps them from passing through a
    // double.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        if (m_Stack.empty())
            return Fail("unexpected number");
        Frame& top = m_Stack.back();
        const char* end = text + length;
        if (top.type == Frame::kRoot)
        {
            int version = 0;
            const std::from_chars_result result = std::from_chars(text, end, version);
            // The end check demands that the whole number was consumed: "1.0" stops at the point
            // and is refused, although its value is 1.
            if (top.key != "version" || result.ec != std::errc() || result.ptr != end || version != kDefaultsFormatVersion)
                return Fail("another version");
            m_SawVersion = true;
            return true;
        }
        if (top.type != Frame::kTagged || top.hasValue)
            return Fail("unexpected number");
        if (top.tag == 'i')
        {
            int64_t integer = 0;
            const std::from_chars_result result = std::from_chars(text, end, integer);
            // Catches both 9223372036854775808, one past the largest int64, and 1.5, where the
            // conversion stops at the point.
            if (result.ec != std::errc() || result.ptr != end)
                return Fail("an integer out of range");
            return SetTagged(Value(integer));
        }
        if (top.tag == 'r')
        {
            double real = 0;
            const std::from_chars_result result = std::from_chars(text, end, real);
            // A number too large for a double, such as 1e400, fails here and does not become
            // infinity.
            if (result.ec != std::errc() || result.ptr != end)
                return Fail("a real out of range");
            return SetTagged(Value(real));
        }
        return Fail("a value of the wrong type");
    }

    bool Bool(bool value)
    {
        if (m_Stack.empty() || m_Stack.back().type != Frame::kTagged || m_Stack.back().tag != 'b' || m_Stack.back().hasValue)
            return Fail("a value of the wrong type");
        return SetTagged(Value(value));
    }

    // Null and anything the reader reports past the cases above.
    bool Default() { return Fail("a value of the wrong type"); }

private:
    // One open container. The key serves root, entries and dictionary frames; the tag, flag and
    // value serve tagged frames; the array and dictionary references hold the container being
    // filled.
    struct Frame
    {
        enum Type
        {
            kRoot,
            kEntries,
            kTagged,
            kArray,
            kDictionary,
        };
        explicit Frame(Type frameType) : type(frameType) {}
        Type type;
        std::string key;
        // Zero until Key has read the member name, which is how a second name is noticed.
        char tag = 0;
        bool hasValue = false;
        Value value;
        Ref<Array> array;
        Ref<Dictionary> dictionary;
    };

    // Returning false makes the reader stop. The first problem is kept, since it is the one
    // nearest the cause.
    bool Fail(const char* problem)
    {
        if (m_Problem.empty())
            m_Problem = problem;
        return false;
    }

    // Callers have already established that the top frame is a tagged one. The flag is separate
    // from the value so that a second value can be recognised whatever the first one was.
    bool SetTagged(Value value)
    {
        Frame& top = m_Stack.back();
        if (top.tag == 0)
            return Fail("a value without its kind");
        top.value = std::move(value);
        top.hasValue = true;
        return true;
    }

    // Hands a finished value to the frame that holds it.
    bool Deliver(Value value)
    {
        if (m_Stack.empty())
            return Fail("unexpected value");
        Frame& top = m_Stack.back();
        switch (top.type)
        {
        case Frame::kEntries:
        case Frame::kDictionary:
            top.dictionary->Set(top.key, std::move(value));
            return true;
        case Frame::kArray:
            top.array->Add(std::move(value));
            return true;
        case Frame::kTagged:
            return SetTagged(std::move(value));
        case Frame::kRoot:
            break;
        }
        return Fail("unexpected value");
    }

    std::vector<Frame> m_Stack;
    // Arrays and dictionaries open at the moment, not the size of the stack, which also holds the
    // root, entries and tagged frames.
    int m_Nesting = 0;
    bool m_SawRoot = false;
    bool m_SawFormat = false;
    bool m_SawVersion = false;
    // Stays null until the entries object has closed, so Complete cannot accept a half-read one.
    Ref<Dictionary> m_Entries;
    std::string m_Problem;
};
} // namespace

std::string WriteUserDefaultsText(const Dictionary& entries)
{
    rapidjson::StringBuffer buffer;
    DefaultsJsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("format");
    writer.String(kDefaultsFormatName);
    writer.Key("version");
    writer.Int(kDefaultsFormatVersion);
    writer.Key("entries");
    writer.StartObject();
    for (const auto& entry : entries.Entries())
    {
        WriteDefaultsText(writer, entry.first);
        WriteDefaultsValue(writer, entry.second);
    }
    writer.EndObject();
    writer.EndObject();
    std::string text(buffer.GetString(), buffer.GetSize());
    // The newline counts as white space in JSON, so the reader skips it after the root.
    text.push_back('\n');
    return text;
}

Ref<Dictionary> ReadUserDefaultsText(const char* text, size_t size, std::string* reason)
{
    DefaultsReadHandler handler;
    // The stream is bounded by the size, so the text needs no terminating zero.
    rapidjson::MemoryStream stream(text, size);
    rapidjson::Reader reader;
    // The iterative parse keeps its state on the heap, so a deeply nested file cannot exhaust the
    // call stack before the handler refuses it. The second flag is what routes numbers to
    // RawNumber.
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(stream, handler);
    if (!result || !handler.Complete())
    {
        if (reason != nullptr)
        {
            // The handler's reason comes first: when it stopped the parse, the reader's own error
            // says only that parsing was terminated.
            if (!handler.Problem().empty())
                *reason = handler.Problem();
            else if (!result)
                *reason = rapidjson::GetParseError_En(result.Code());
            else
                *reason = "not a preferences file";
        }
        return nullptr;
    }
    return handler.TakeEntries();
}

// A scalar gives 0, an array of numbers 1, an array holding that array 2. With the default limit
// of 33, a value nested 40 deep gives 33, which is already enough to show that it exceeds the 32
// allowed.
int UserDefaultsNestingDepth(const Value& value, int limit)
{
    if (limit <= 0)
        return 0;
    int deepest = 0;
    if (const Array* array = value.AsArray())
    {
        for (const Value& element : array->Values())
            deepest = std::max(deepest, UserDefaultsNestingDepth(element, limit - 1));
        return deepest + 1;
    }
    if (const Dictionary* dictionary = value.AsDictionary())
    {
        for (const auto& entry : dictionary->Entries())
            deepest = std::max(deepest, UserDefaultsNestingDepth(entry.second, limit - 1));
        return deepest + 1;
    }
    return 0;
}

} // namespace ios
