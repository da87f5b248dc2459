/*
 * Funnels text from the various write forms into a few virtual calls and, for the console, into
 * UTF-8 output. In the base class a string or buffer write breaks down into Write(char16_t) calls,
 * while WriteLine first joins its text and line end and then makes a single string write.
 * ConsoleOutWriter replaces the three virtual forms so that they meet in Output, which converts a
 * whole call at once. Output also carries one trailing high surrogate from call to call, so the
 * order of writes matters to its result.
 */
#include "Host/ManagedRuntime/ClassLibrary/TextWriter.h"

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Runtime/Logging/LogAssert.h"

namespace managed
{
void TextWriter::Describe(ClassBuilder<TextWriter>& d)
{
    d.Name("System.IO", "TextWriter", kCorlibFileName).Serializable().Implements<IDisposable>();
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    // Write and WriteLine are overloaded, so the signature in the template argument selects which
    // one is registered; Flush and Dispose need none.
    d.Method<void(char16_t), &TextWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(String*), &TextWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(Array<char16_t>*, int32_t, int32_t), &TextWriter::Write>("Write", kVirtual)
        .Params({"buffer", "index", "count"});
    d.Method<void(Object*), &TextWriter::Write>("Write", kVirtual).Params({"value"});
    d.Method<void(), &TextWriter::WriteLine>("WriteLine", kVirtual);
    d.Method<void(String*), &TextWriter::WriteLine>("WriteLine", kVirtual).Params({"value"});
    d.Method<void(Object*), &TextWriter::WriteLine>("WriteLine", kVirtual).Params({"value"});
    d.Method<&TextWriter::Flush>("Flush", kVirtual);
    d.Method<&TextWriter::Dispose>("Dispose", kVirtual);
    d.Property<&TextWriter::GetNewLine>("NewLine");
}
MANAGED_CLASS_DEFINE(TextWriter)

Ref<String> TextWriter::GetNewLine()
{
    return String::Create("\n");
}

void TextWriter::CheckBuffer(Array<char16_t>* buffer, int32_t index, int32_t count)
{
    if (!buffer)
        RaiseArgumentNullException("buffer");
    if (index < 0)
        RaiseArgumentOutOfRangeException("index", "Non-negative number required.");
    if (count < 0)
        RaiseArgumentOutOfRangeException("count", "Non-negative number required.");
    // Subtracting keeps the test free of overflow, which index + count could hit; both are known
    // to be non-negative here. With length 10, index 8 and count 3, 2 < 3 raises, while index 10
    // with count 0 passes.
    if (buffer->GetLength() - index < count)
        RaiseArgumentException("Offset and length were out of bounds for the array or count is greater than the number of elements from "
                               "index to the end of the source collection.");
}

void TextWriter::Write(String* value)
{
    for (char16_t unit : Strings::View(value))
        Write(unit);
}

void TextWriter::Write(Array<char16_t>* buffer, int32_t index, int32_t count)
{
    CheckBuffer(buffer, index, count);
    for (int32_t i = 0; i < count; ++i)
        Write(buffer->Data()[index + i]);
}

void TextWriter::Write(Object* value)
{
    if (value)
        Write(Strings::ToString(value).Get());
}

void TextWriter::WriteLine()
{
    Write(GetNewLine().Get());
}

void TextWriter::WriteLine(String* value)
{
    Ref<String> newLine = GetNewLine();
    // Joined before writing so that a writer which turns each call into one output keeps the text
    // and its line end together.
    Write(Strings::Concat(value, newLine.Get()).Get());
}

void TextWriter::WriteLine(Object* value)
{
    WriteLine(Strings::ToString(value).Get());
}

void ConsoleOutWriter::Describe(ClassBuilder<ConsoleOutWriter>& d)
{
    d.Name("System.IO", "ConsoleOutWriter", kCorlibFileName).Flags(kTypeSealed);
    d.Field("m_PendingHighSurrogate", &ConsoleOutWriter::m_PendingHighSurrogate, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(ConsoleOutWriter)

void ConsoleOutWriter::Output(const char16_t* units, int32_t count)
{
    dynamic_array<char16_t> text(kMemTempAlloc);
    if (m_PendingHighSurrogate != 0)
        text.push_back(m_PendingHighSurrogate);
    // The held unit now sits at the front of text; leaving it set would print it again on the next
    // call.
    m_PendingHighSurrogate = 0;
    text.insert(text.end(), units, units + count);
    // A high surrogate cannot be encoded without its partner. If a write ends in 0xD83D, that unit
    // is kept back, and a next write starting with 0xDE00 completes U+1F600. An empty write in
    // between just holds the unit again.
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
    {
        m_PendingHighSurrogate = text.back();
        text.pop_back();
    }
    if (text.empty())
        return;
    core::string utf8(kMemTempAlloc);
    // Three bytes per unit is the worst case: a single unit needs at most 3 and a surrogate pair
    // needs 4 for its two. The second resize trims to the length actually written.
    utf8.resize(text.size() * 3);
    utf8.resize(ConvertStringUnitsToUTF8(text.data(), text.size(), utf8.data()));
    // The text goes through "%s" so that percent signs in it are not read as format directives.
    PrintConsole("%s", utf8.c_str());
}

void ConsoleOutWriter::Write(char16_t value)
{
    Output(&value, 1);
}

void ConsoleOutWriter::Write(String* value)
{
    if (value)
        Output(value->GetChars(), value->GetLength());
}

void ConsoleOutWriter::Write(Array<char16_t>* buffer, int32_t index, int32_t count)
{
    CheckBuffer(buffer, index, count);
    Output(buffer->Data() + index, count);
}
} // namespace managed
