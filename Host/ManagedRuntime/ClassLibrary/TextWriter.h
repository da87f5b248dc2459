#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"

namespace managed
{
// System.IO.TextWriter. A writer gives Write(char16_t); the other writes go
// through it unless the writer overrides them too (a writer that turns each
// call into one output overrides all three virtual Write forms). WriteLine
// makes one Write(String*) call of the text and the line end ("\n"). A
// derived class that overrides some Write forms adds `using
// TextWriter::Write;` to keep the others.
class TextWriter : public Object, public IDisposable
{
    MANAGED_CLASS(TextWriter, Object)

public:
    virtual void Write(char16_t value) = 0;
    // Null writes nothing.
    virtual void Write(String* value);
    // A null buffer raises System.ArgumentNullException, a range outside it
    // System.ArgumentOutOfRangeException or System.ArgumentException.
    virtual void Write(Array<char16_t>* buffer, int32_t index, int32_t count);
    // The object's text (Strings::ToString); null writes nothing.
    void Write(Object* value);
    template <class A0, class... A> void Write(String* format, const A0& arg0, const A&... args)
    {
        Write(Strings::Format(format, arg0, args...).Get());
    }

    virtual void WriteLine();
    virtual void WriteLine(String* value);
    void WriteLine(Object* value);
    template <class A0, class... A> void WriteLine(String* format, const A0& arg0, const A&... args)
    {
        WriteLine(Strings::Format(format, arg0, args...).Get());
    }

    virtual void Flush() {}
    void Dispose() override { Flush(); }

    // "\n".
    static Ref<String> GetNewLine();

protected:
    TextWriter() = default;

    static void CheckBuffer(Array<char16_t>* buffer, int32_t index, int32_t count);
};

// The class library's standard output until Console.SetOut replaces it: each
// write call becomes one console output of its UTF-8 text (PrintConsole). A
// high surrogate that ends a write waits for the next write, so a pair split
// across calls stays one character.
class ConsoleOutWriter final : public TextWriter
{
    MANAGED_CLASS(ConsoleOutWriter, TextWriter)

public:
    using TextWriter::Write;
    ConsoleOutWriter() = default;

    void Write(char16_t value) override;
    void Write(String* value) override;
    void Write(Array<char16_t>* buffer, int32_t index, int32_t count) override;

private:
    void Output(const char16_t* units, int32_t count);

    char16_t m_PendingHighSurrogate = 0;
};
} // namespace managed
