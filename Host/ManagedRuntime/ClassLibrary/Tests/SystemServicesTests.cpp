/*
 * Exercises the services a managed program expects from its system: console output, culture,
 * environment, stopwatch, events, synchronization contexts and unhandled-exception handlers, and
 * finally audits the described layout of the library's classes. Small managed classes defined here
 * act as observers: two writers take the place of the console's output, and Recorder receives
 * delegate calls. Writers record into static members and console output goes to a global list, so
 * a test clears these before use. Replaced writers, hooks and contexts are process or thread
 * state, and each test puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/AppDomain.h"
#include "Host/ManagedRuntime/ClassLibrary/Console.h"
#include "Host/ManagedRuntime/ClassLibrary/CultureInfo.h"
#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/ClassLibrary/ManualResetEvent.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/ClassLibrary/SynchronizationContext.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
using namespace managed;
using managedtest::CatchManaged;
using managedtest::Text;

// Makes the statics these tests use before the live-object count is taken,
// so that they do not count as left behind.
class SystemServicesTest : public managedtest::ManagedTest
{
protected:
    // A test that touches further statics has to have them made here, ahead of the base's SetUp,
    // or they show up as objects left behind.
    void SetUp() override
    {
        InitializeRuntime();
        GetStatics<ConsoleStatics>();
        GetStatics<CultureInfoStatics>();
        GetStatics<AppDomainStatics>();
        GetStatics<SynchronizationContextStatics>();
        ManagedTest::SetUp();
    }
};

// Records each Write call of every form.
class RecordingWriter final : public TextWriter
{
    // The prefix put before each entry tells which overload was reached, so a test can see how the
    // console splits its output into calls as well as the text itself.
    MANAGED_CLASS(RecordingWriter, TextWriter)

public:
    using TextWriter::Write;
    // Wraps the single code unit in a view of length one, which needs no terminator.
    void Write(char16_t value) override { s_Calls.push_back("char:" + Text(Strings::FromUnits(std::u16string_view(&value, 1)))); }
    void Write(String* value) override { s_Calls.push_back("string:" + Text(Ref<String>(value))); }
    void Write(Array<char16_t>* buffer, int32_t index, int32_t count) override
    {
        // Checked before the pointer arithmetic below, which would otherwise run outside the array
        // on a bad index or count.
        CheckBuffer(buffer, index, count);
        s_Calls.push_back("chars:" + Text(Strings::FromUnits(std::u16string_view(buffer->Data() + index, static_cast<size_t>(count)))));
    }

    // Shared by every instance and not emptied by the constructor; the test clears it after
    // installing the writer.
    static inline std::vector<std::string> s_Calls;
};

void RecordingWriter::Describe(ClassBuilder<RecordingWriter>& d)
{
    d.Name("ManagedTests", "RecordingWriter", managedtest::kTestAssembly);
}
MANAGED_CLASS_DEFINE(RecordingWriter)

// Writes every character through Write(char16_t) alone.
class CharWriter final : public TextWriter
{
    MANAGED_CLASS(CharWriter, TextWriter)

public:
    using TextWriter::Write;
    // Overrides the single-character form and leaves the string and buffer forms to the base
    // class, which must therefore end up here for each character. The cast keeps the low byte, so
    // it suits ASCII text.
    void Write(char16_t value) override { s_Text.push_back(static_cast<char>(value)); }
    static inline std::string s_Text;
};

void CharWriter::Describe(ClassBuilder<CharWriter>& d)
{
    d.Name("ManagedTests", "CharWriter", managedtest::kTestAssembly);
}
MANAGED_CLASS_DEFINE(CharWriter)

std::vector<std::string> g_ConsoleLines;

// Stores each console call as one entry, so the list shows where one write ends and the next
// begins. Text beyond 255 bytes is cut by vsnprintf, which keeps the buffer terminated.
bool CaptureConsole(void*, const char* format, va_list args)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_ConsoleLines.push_back(buffer);
    return true;
}

TEST_F(SystemServicesTest, ConsoleWritesThroughTheReplaceableWriter)
{
    // Kept so that the writer can be put back at the end; the next test expects to find the
    // default one in place.
    Ref<TextWriter> original = Console::GetOut();
    Ref<RecordingWriter> recorder = New<RecordingWriter>();
    Console::SetOut(recorder.Get());
    RecordingWriter::s_Calls.clear();
    Console::WriteLine(String::Create("abc").Get());
    Console::Write(Box(1.5f).Get());
    Console::WriteLine(String::Create("{0}+{1}").Get(), 1, 2);
    Console::WriteLine();
    Ref<Array<char16_t>> chars = NewArray<char16_t>(3);
    (*chars)[0] = u'x';
    (*chars)[1] = u'y';
    (*chars)[2] = u'z';
    // Calls the writer directly: index 1 and count 2 take "yz" out of "xyz".
    recorder->Write(chars.Get(), 1, 2);
    // Each WriteLine arrives as one string with the line break already attached, not as a text
    // followed by a separate break. Boxed values and formatted lines are turned into strings
    // before they reach the writer.
    EXPECT_EQ(RecordingWriter::s_Calls, (std::vector<std::string>{"string:abc\n", "string:1.5", "string:1+2\n", "string:\n", "chars:yz"}));

    Ref<CharWriter> charWriter = New<CharWriter>();
    Console::SetOut(charWriter.Get());
    CharWriter::s_Text.clear();
    Console::WriteLine(String::Create("hi").Get());
    charWriter->Write(chars.Get(), 0, 3);
    EXPECT_EQ(CharWriter::s_Text, "hi\nxyz");
    // 2 + 2 goes past the three characters of the array. The check is made in the inherited buffer
    // form, as CharWriter has none of its own.
    EXPECT_EQ(CatchManaged([&] { charWriter->Write(chars.Get(), 2, 2); }).rfind("System.ArgumentException", 0), 0u);

    EXPECT_EQ(CatchManaged([] { Console::SetOut(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
    Console::SetOut(original.Get());
    EXPECT_EQ(Console::GetOut().Get(), original.Get());
}

TEST_F(SystemServicesTest, DefaultConsoleWriterPrintsEachWriteAsUTF8)
{
    Ref<TextWriter> out = Console::GetOut();
    // An ASSERT, because the checks below have no meaning with another writer in place.
    ASSERT_TRUE(IsInstanceOf<ConsoleOutWriter>(out.Get()));
    g_ConsoleLines.clear();
    SetConsoleHook(CaptureConsole, nullptr);
    Console::WriteLine(String::Create("caf\xc3\xa9").Get());
    // A surrogate pair split over two writes prints as one character.
    out->Write(u'\xD83D');
    // The halves D83D and DE00 combine to U+1F600, four bytes in UTF-8. The first half yields no
    // entry of its own, so the four writes here leave three entries.
    out->Write(u'\xDE00');
    Console::Write(Box(-2).Get());
    // Taken out before the comparison, so that nothing printed afterwards lands in the list.
    SetConsoleHook(nullptr, nullptr);
    EXPECT_EQ(g_ConsoleLines, (std::vector<std::string>{"caf\xc3\xa9\n", "\xF0\x9F\x98\x80", "-2"}));
}

TEST_F(SystemServicesTest, InvariantCultureEnvironmentAndDiagnostics)
{
    Ref<CultureInfo> invariant = CultureInfo::GetInvariantCulture();
    EXPECT_EQ(Text(invariant->GetName()), "");
    // Compares the objects: the current culture is the invariant one itself, not an equal copy.
    EXPECT_EQ(CultureInfo::GetCurrentCulture().Get(), invariant.Get());
    EXPECT_FALSE(invariant->GetFormat(nullptr));

    EXPECT_EQ(Text(Environment::GetNewLine()), "\n");
    const int32_t mainId = Environment::GetCurrentManagedThreadId();
    EXPECT_EQ(Environment::GetCurrentManagedThreadId(), mainId);
    int32_t otherId = 0;
    // This thread asks for its id without a ThreadAttachScope and still gets one. otherId is read
    // after the join, so the two threads do not race for it.
    std::thread other([&] { otherId = Environment::GetCurrentManagedThreadId(); });
    other.join();
    EXPECT_GT(mainId, 0);
    EXPECT_NE(otherId, mainId);
    EXPECT_GT(otherId, 0);

    EXPECT_FALSE(Debugger::IsAttached());
    Ref<Stopwatch> watch = Stopwatch::StartNew();
    EXPECT_TRUE(watch->IsRunning());
    managed::Thread::Sleep(1);
    watch->Stop();
    const int64_t ticks = watch->GetElapsedTicks();
    EXPECT_GE(ticks, 1000000); // slept at least a millisecond
    // Once stopped, the watch stands still: a second reading gives the same count.
    EXPECT_EQ(watch->GetElapsedTicks(), ticks);
    watch->Reset();
    EXPECT_EQ(watch->GetElapsedTicks(), 0);
    // -1 stands for an endless sleep, as the interrupt test of the web requests uses it, which
    // makes -2 the first value refused.
    EXPECT_EQ(CatchManaged([] { managed::Thread::Sleep(-2); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
}

TEST_F(SystemServicesTest, ManualResetEventReleasesWaiters)
{
    Ref<ManualResetEvent> ready = New<ManualResetEvent>();
    Ref<ManualResetEvent> done = New<ManualResetEvent>(false);
    // A zero time-out asks for the state without blocking; it also shows that the default
    // constructor leaves the event unset.
    EXPECT_FALSE(ready->WaitOne(0));
    std::thread worker(
        [&]
        {
            ThreadAttachScope attach;
            ready->WaitOne();
            done->Set();
        });
    // The order against the worker's wait does not matter: the event stays set, so a worker that
    // arrives late passes straight through. Waiting for done then proves that it got past ready.
    ready->Set();
    EXPECT_TRUE(done->WaitOne());
    worker.join();
    EXPECT_TRUE(ready->WaitOne(0)); // stays set
    ready->Reset();
    EXPECT_FALSE(ready->WaitOne(0));
    ready->Dispose();
    EXPECT_EQ(CatchManaged([&] { ready->Set(); }).rfind("System.ObjectDisposedException", 0), 0u);
    EXPECT_EQ(CatchManaged([&] { done->WaitOne(-5); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
}

// Receiver for both kinds of delegate used below. m_Runs adds up the boxed numbers handed to Run
// but counts calls in OnUnhandled, so one recorder serves one purpose at a time.
class Recorder : public Object
{
    MANAGED_CLASS(Recorder, Object)

public:
    void Run(Object* state) { m_Runs += state ? Unbox<int32_t>(state) : 0; }
    void OnUnhandled(Object* sender, UnhandledExceptionEventArgs* args)
    {
        m_Sender = sender;
        m_Exception = args->GetExceptionObject();
        m_Terminating = args->GetIsTerminating();
        ++m_Runs;
    }

    Ref<Object> m_Sender;
    Ref<Object> m_Exception;
    int32_t m_Runs = 0;
    bool m_Terminating = false;
};

// All four fields are described; a field added to the class belongs here as well.
void Recorder::Describe(ClassBuilder<Recorder>& d)
{
    d.Name("ManagedTests", "Recorder", managedtest::kTestAssembly);
    d.Field("m_Sender", &Recorder::m_Sender, kFieldPublic);
    d.Field("m_Exception", &Recorder::m_Exception, kFieldPublic);
    d.Field("m_Runs", &Recorder::m_Runs, kFieldPublic);
    d.Field("m_Terminating", &Recorder::m_Terminating, kFieldPublic);
}
MANAGED_CLASS_DEFINE(Recorder)

TEST_F(SystemServicesTest, SynchronizationContextIsPerThread)
{
    EXPECT_FALSE(SynchronizationContext::GetCurrent());
    Ref<SynchronizationContext> context = New<SynchronizationContext>();
    SynchronizationContext::SetSynchronizationContext(context.Get());
    EXPECT_EQ(SynchronizationContext::GetCurrent().Get(), context.Get());
    // Starts as true, so the check after the join fails if the thread did not write its answer.
    bool otherSawOne = true;
    std::thread other(
        [&]
        {
            ThreadAttachScope attach;
            otherSawOne = static_cast<bool>(SynchronizationContext::GetCurrent());
        });
    other.join();
    EXPECT_FALSE(otherSawOne);

    Ref<Recorder> recorder = New<Recorder>();
    Ref<SendOrPostCallback> callback = SendOrPostCallback::Create(recorder.Get(), &Recorder::Run);
    context->Send(callback.Get(), Box(2).Get());
    context->Post(callback.Get(), Box(3).Get());
    // 2 from Send and 3 from Post. The sum is read without waiting, so the test relies on the
    // plain context having run a posted callback by the time Post returns.
    EXPECT_EQ(recorder->m_Runs, 5);
    Ref<SynchronizationContext> copy = context->CreateCopy();
    EXPECT_NE(copy.Get(), context.Get());
    EXPECT_EQ(CatchManaged([&] { context->Send(nullptr, nullptr); }).rfind("System.NullReferenceException", 0), 0u);

    // The current context belongs to the thread, which lives on after the test, so it is cleared
    // here.
    SynchronizationContext::SetSynchronizationContext(nullptr);
    EXPECT_FALSE(SynchronizationContext::GetCurrent());
}

TEST_F(SystemServicesTest, UnhandledExceptionHandlersAreCalledUntilRemoved)
{
    Ref<AppDomain> domain = AppDomain::GetCurrentDomain();
    EXPECT_EQ(domain.Get(), AppDomain::GetCurrentDomain().Get());
    Ref<Exception> error = CreateException<InvalidOperationException>("lost");
    // The return value tells whether a handler was there to be called: false now, true once one is
    // added.
    EXPECT_FALSE(domain->RaiseUnhandledException(error.Get(), false));

    Ref<Recorder> recorder = New<Recorder>();
    Ref<UnhandledExceptionEventHandler> handler = UnhandledExceptionEventHandler::Create(recorder.Get(), &Recorder::OnUnhandled);
    domain->AddUnhandledException(handler.Get());
    EXPECT_TRUE(domain->RaiseUnhandledException(error.Get(), true));
    EXPECT_EQ(recorder->m_Runs, 1);
    EXPECT_EQ(recorder->m_Sender.Get(), domain.Get());
    EXPECT_EQ(recorder->m_Exception.Get(), error.Get());
    EXPECT_TRUE(recorder->m_Terminating);

    // Removes with a newly created delegate: a handler is recognised by its target and method, not
    // by being the same object.
    domain->RemoveUnhandledException(UnhandledExceptionEventHandler::Create(recorder.Get(), &Recorder::OnUnhandled).Get());
    EXPECT_FALSE(domain->RaiseUnhandledException(error.Get(), false));
    EXPECT_EQ(recorder->m_Runs, 1);
    // Lets go of the domain and the exception that the handler stored.
    recorder->m_Sender = nullptr;
    recorder->m_Exception = nullptr;
}

TEST_F(SystemServicesTest, EveryClassLibraryClassPassesTheLayoutAudit)
{
    size_t audited = 0;
    for (const Class* klass : GetCorlibImage()->GetClasses())
    {
        core::string problems;
        // EXPECT carries on after a failure, so one run reports every class with a wrong layout,
        // along with its own problem text.
        EXPECT_TRUE(AuditClassLayout(klass, &problems)) << problems.c_str();
        ++audited;
    }
    // These holders of statics are named one by one in addition to the image's list, and are not
    // added to the count.
    for (const Class* klass : {ConsoleStatics::StaticClass(), CultureInfoStatics::StaticClass(), AppDomainStatics::StaticClass(),
                               SynchronizationContextStatics::StaticClass()})
    {
        core::string problems;
        EXPECT_TRUE(AuditClassLayout(klass, &problems)) << problems.c_str();
    }
    // Guards against passing for lack of work: an empty or shortened class list would satisfy the
    // loop without testing much.
    EXPECT_GT(audited, 80u);
}
} // namespace
