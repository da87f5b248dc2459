/*
 * Describes Console and the holder of its static field to the runtime, and controls access to the
 * current writer. GetOut and SetOut both fetch ConsoleStatics first and then touch `s_Out` only
 * under a WorldLock, so a read and a replacement cannot overlap. Initialize puts the starting
 * writer in place.
 */
#include "Host/ManagedRuntime/ClassLibrary/Console.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Thread.h"

namespace managed
{
void Console::Describe(ClassBuilder<Console>& d)
{
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("System", "Console", kCorlibFileName).Flags(kTypeAbstract | kTypeSealed);
    // Listed as a field of Console, though its storage is in ConsoleStatics.
    d.StaticField("s_Out", &ConsoleStatics::s_Out, kFieldPrivate);
    d.Property<&Console::GetOut>("Out");
    d.Method<&Console::SetOut>("SetOut", kStatic).Params({"newOut"});
    // The explicit signature picks one of the overloads; the bare member name would be ambiguous.
    d.Method<void(String*), &Console::Write>("Write", kStatic).Params({"value"});
    d.Method<void(Object*), &Console::Write>("Write", kStatic).Params({"value"});
    d.Method<void(), &Console::WriteLine>("WriteLine", kStatic);
    d.Method<void(String*), &Console::WriteLine>("WriteLine", kStatic).Params({"value"});
    d.Method<void(Object*), &Console::WriteLine>("WriteLine", kStatic).Params({"value"});
}
MANAGED_CLASS_DEFINE(Console)

void ConsoleStatics::Describe(ClassBuilder<ConsoleStatics>& d)
{
    d.Name("System", "Console/Statics", kCorlibFileName);
    d.Field("s_Out", &ConsoleStatics::s_Out, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(ConsoleStatics)

void ConsoleStatics::Initialize()
{
    s_Out = New<ConsoleOutWriter>();
}

Ref<TextWriter> Console::GetOut()
{
    ConsoleStatics* statics = GetStatics<ConsoleStatics>();
    // Another thread may replace the writer meanwhile.
    WorldLock lock;
    // The returned Ref is built before `lock` is destroyed, so the read is still covered.
    return statics->s_Out;
}

void Console::SetOut(TextWriter* newOut)
{
    if (!newOut)
        RaiseArgumentNullException("newOut");
    ConsoleStatics* statics = GetStatics<ConsoleStatics>();
    // Declared outside the locked block, so the reference to the old writer is dropped only after
    // the lock is released.
    Ref<TextWriter> previous;
    {
        WorldLock lock;
        previous = statics->s_Out;
        statics->s_Out = newOut;
    }
}
} // namespace managed
