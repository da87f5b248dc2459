#pragma once

#include "Host/ManagedRuntime/ClassLibrary/TextWriter.h"

namespace managed
{
// System.Console: writes go to Out, which starts as the ConsoleOutWriter (the
// engine console) and which SetOut replaces; any thread may write or replace.
class Console final : public Object
{
    MANAGED_CLASS(Console, Object)

public:
    static Ref<TextWriter> GetOut();
    // A null writer raises System.ArgumentNullException.
    static void SetOut(TextWriter* newOut);

    static void Write(String* value) { GetOut()->Write(value); }
    static void Write(Object* value) { GetOut()->Write(value); }
    static void WriteLine() { GetOut()->WriteLine(); }
    static void WriteLine(String* value) { GetOut()->WriteLine(value); }
    static void WriteLine(Object* value) { GetOut()->WriteLine(value); }
    template <class A0, class... A> static void WriteLine(String* format, const A0& arg0, const A&... args)
    {
        GetOut()->WriteLine(format, arg0, args...);
    }

private:
    Console() = default;
};

// Console's static fields.
class ConsoleStatics final : public Object
{
    MANAGED_CLASS(ConsoleStatics, Object)

public:
    void Initialize();

    Ref<TextWriter> s_Out;
};
} // namespace managed
