/*
 * Checks how managed exceptions and stack traces are created, cleaned and logged, and how playable
 * handles are validated. The fixture sets a fixed current directory, because cleaned traces show
 * source paths relative to it. Several tests put stub managed methods into the shared core class
 * record and read the outcome from captured log entries, output strings or a console hook. A stub
 * has to be in the record before the call under test, and TearDown clears the record again.
 */
#include <thread>

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Director/PlayableHandle.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
namespace
{
class ScriptingExceptionsTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // The value handed back is the directory in force before the change, and it is copied into
        // a std::string at once so that TearDown can restore it.
        m_PreviousDirectory = GetFileSystem().SetCurrentDirectory("C:\\proj").c_str();
    }
    void TearDown() override
    {
        GetFileSystem().SetCurrentDirectory(m_PreviousDirectory.c_str());
        ClearCoreScriptingClasses();
    }

    std::string Process(const char* text)
    {
        core::string out;
        ProcessStackTraceText(text, out);
        return out.c_str();
    }

    std::string m_PreviousDirectory;
};

std::string MessageOf(const ScriptingExceptionRef& exception)
{
    return exception ? Utf8(exception->GetMessage().Get()) : "<none>";
}

TEST_F(ScriptingExceptionsTest, StackTraceLinesFollowTheCleaningRules)
{
    // The cases in order: the "at " prefix and the [0x...] offset go, and the path becomes
    // relative with forward slashes; a Debug:Log line with a location is dropped, while another
    // Debug method stays without its location; a Debug:Log line with no location is kept; blank,
    // "in (unmanaged)", bracketed and wrapper lines vanish, as does an unknown file name; and
    // RenderGameViewCameras ends the trace, taking Game.C:D with it.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"at Game.Player:Jump (System.Int32) [0x00012] in C:\\proj\\Assets\\Player.cs:42",
         "Game.Player:Jump (System.Int32) (at Assets/Player.cs:42)\n"},
        {"VeltoEngine.Debug:Log (System.Object) (at C:/x/Debug.cs:1)\nVeltoEngine.Debug:Internal (at C:/x/Debug.cs:2)\n",
         "VeltoEngine.Debug:Internal\n"},
        {"VeltoEngine.Debug:Log (System.Object)\nGame.Player:Jump ()  in C:\\proj\\Assets\\Player.cs:9",
         "VeltoEngine.Debug:Log (System.Object)\nGame.Player:Jump () (at Assets/Player.cs:9)\n"},
        {"  \r\n\tin (unmanaged) foo\n[Game.cs line 3]\n(wrapper managed-to-native) X\nGame.A:B ()  in <filename unknown>:0\n",
         "Game.A:B ()\n"},
        {"Game.A:B ()\nVeltoEditor.EditorGUIUtility:RenderGameViewCameras ()\nGame.C:D ()\n", "Game.A:B ()\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Process(c.text), c.expected) << c.text;
    // A null text returns without touching the output, not even to empty it.
    core::string untouched("kept");
    ProcessStackTraceText(nullptr, untouched);
    EXPECT_EQ(untouched, "kept");
}

TEST_F(ScriptingExceptionsTest, TheProviderAddsNothingWithoutTheCoreRecordsExtraction)
{
    std::string processed, raw, file = "Game.cs";
    // File and line are given, yet not even their suffix reaches the raw trace when the record has
    // no extraction method.
    int32_t line = 12;
    CoreRecordForTests().extractStackTrace = nullptr;
    ProvideScriptingStackTrace("message", &processed, &raw, 0, &file, &line, 0, 0);
    EXPECT_EQ(raw, "");
}

TEST_F(ScriptingExceptionsTest, TheProviderCleansTheManagedTraceOfTheLoggingThread)
{
    // Asked through the core record on every call, never looked up by name.
    CoreScriptingClasses& core = CoreRecordForTests();
    core.extractStackTrace = FindScriptingMethodByArgCount(Calls::StaticClass(), "ExtractStackTrace", 0);
    Seam<ScriptingClassLookupServices>::ScopedOverride noLookup(ScriptingClassLookupServices{});
    Calls::s_StackTrace = "at Game.Player:Jump () [0x0001] in C:\\proj\\Assets\\Player.cs:7";

    // The raw trace gets the file and line as a bracketed last line. The cleaned one loses it
    // again, because cleaning drops lines that start with a bracket.
    std::string processed, raw, file = "Game.cs";
    int32_t line = 12;
    ProvideScriptingStackTrace("message", &processed, &raw, 0, &file, &line, 0, 0);
    EXPECT_EQ(raw, std::string(Calls::s_StackTrace) + "\n[Game.cs line 12]");
    EXPECT_EQ(processed, "Game.Player:Jump () (at Assets/Player.cs:7)\n");

    // Both strings are emptied before the next call so that earlier output cannot satisfy the
    // check. With kLogModeNoFileLine the trace comes back without the bracketed line.
    processed.clear();
    raw.clear();
    ProvideScriptingStackTrace("message", &processed, &raw, 0, &file, &line, kLogModeNoFileLine, 0);
    EXPECT_EQ(raw, Calls::s_StackTrace);

    processed.clear();
    raw.clear();
    ProvideScriptingStackTrace("message", &processed, &raw, 0, &file, &line, kLogModeNoStackTrace, 0);
    EXPECT_EQ(raw, "");

    // A new std::thread is not attached to the managed runtime, so no trace is extracted on it.
    // The join has to come before raw is read, since the lambda can write to it by reference.
    std::thread unattached([&] { ProvideScriptingStackTrace("message", &processed, &raw, 0, &file, &line, 0, 0); });
    unattached.join();
    EXPECT_EQ(raw, "");

    core.extractStackTrace = FindScriptingMethodByArgCount(FailingTraceUtility::StaticClass(), "ExtractStackTrace", 0);
    std::string console;
    // The hook captures nothing and reaches the console string through userData.
    SetConsoleHook(
        [](void* userData, const char* format, va_list args)
        {
            char text[256];
            vsnprintf(text, sizeof(text), format, args);
            *static_cast<std::string*>(userData) += text;
            return true;
        },
        &console);
    ProvideScriptingStackTrace("message", &processed, &raw, 0, &file, &line, 0, 0);
    // The hook holds the address of a local string, so it is removed before that string goes out
    // of scope.
    SetConsoleHook(nullptr, nullptr);
    EXPECT_EQ(console, "Failed to extract kovrun stacktrace from Log message\n");
    EXPECT_EQ(raw, "");
    core.extractStackTrace = nullptr;
    EnsureScriptingTestEnvironment();
}

TEST_F(ScriptingExceptionsTest, LoggedExceptionsUseTheManagedExtractionWhenThereIsOne)
{
    CoreScriptingClasses& core = CoreRecordForTests();
    LogCapture log;
    ScriptingExceptionRef exception = CreateInvalidOperationException("went %s", "wrong");
    LogScriptingException(exception.Get(), 5, "Prefix: ", true);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "Prefix: System.InvalidOperationException: went wrong");

    // The record's method now supplies message and trace. The raw trace is kept as extracted, and
    // cleaning adds the closing newline.
    core.extractStringFromExceptionInternal = FindScriptingMethodByArgCount(Calls::StaticClass(), "Extract", 3);
    LogScriptingException(exception.Get(), 5, nullptr, true);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[1].message, "extracted: went wrong");
    EXPECT_EQ(log.entries[1].rawStackTrace, "Game.Player:Jump () (at Assets/Player.cs:3)");
    EXPECT_EQ(log.entries[1].processedStackTrace, "Game.Player:Jump () (at Assets/Player.cs:3)\n");
    EXPECT_EQ(log.entries[1].instanceID, 5);

    // A failure inside extraction gives an empty result and one log record that names the class of
    // the second exception, not of the one being reported.
    core.extractStringFromExceptionInternal = FindScriptingMethodByArgCount(Calls::StaticClass(), "ExtractFails", 3);
    ScriptingExceptionInfo info = ExtractScriptingExceptionInfo(exception.Get());
    EXPECT_EQ(info.message, "");
    EXPECT_EQ(info.file, "");
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[2].message, "Couldn't extract exception string from exception (another exception of class 'ArgumentException' was "
                                      "thrown while processing the stack trace)");
    EXPECT_EQ(log.entries[2].line, 470);
    EXPECT_EQ(log.entries[2].mode, 0x1u);
}

TEST_F(ScriptingExceptionsTest, CreateFormsMakeTheirClassesWithFormattedMessages)
{
    const struct
    {
        ScriptingExceptionRef exception;
        const char* className;
        const char* message;
    } cases[] = {
        {CreateManagedException("System", "NotSupportedException", "n=%d", 3), "NotSupportedException", "n=3"},
        {CreateArgumentException("a %s", "b"), "ArgumentException", "a b"},
        {CreateNullReferenceException("x"), "NullReferenceException", "x"},
        {CreateInvalidOperationException("y"), "InvalidOperationException", "y"},
        {CreateIndexOutOfRangeException("z"), "IndexOutOfRangeException", "z"},
        {CreateEmptyNullReferenceException(), "NullReferenceException", ""},
        {CreateEngineException("engine %d", 1), "Exception", "engine 1"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(c.exception) << c.className;
        EXPECT_STREQ(GetScriptingClassName(c.exception->GetClass()), c.className);
        EXPECT_EQ(MessageOf(c.exception), c.message);
    }
    ScriptingExceptionRef argumentNull = CreateArgumentNullException("value");
    EXPECT_STREQ(GetScriptingClassName(argumentNull->GetClass()), "ArgumentNullException");
}

TEST_F(ScriptingExceptionsTest, LongMessagesAreCutAtAWholeCharacterWithinTheBuffer)
{
    const std::string ascii(6000, 'a');
    // The longest message is 5119 bytes, so 881 of the 6000 are lost.
    EXPECT_EQ(MessageOf(CreateArgumentException("%s", ascii.c_str())).size(), 5119u);

    // 5118 ASCII bytes and a two-byte character would end one byte past the
    // cut: the character goes whole.
    const std::string split = std::string(5118, 'a') + "\xc3\xa9" + "tail";
    const std::string message = MessageOf(CreateArgumentException("%s", split.c_str()));
    EXPECT_EQ(message, std::string(5118, 'a'));

    // 5116 + 4 is 5120, one byte too many, so the four-byte character is dropped whole instead of
    // being split.
    const std::string fourByte = std::string(5116, 'a') + "\xf0\x9f\x98\x80";
    EXPECT_EQ(MessageOf(CreateArgumentException("%s", fourByte.c_str())), std::string(5116, 'a'));
    // 5115 + 4 is exactly 5119, so the character stays and only the b is lost. The b is a literal
    // of its own because it is a hex digit and would otherwise join the \x80 escape.
    const std::string fits = std::string(5115, 'a') + "\xf0\x9f\x98\x80" + "b";
    EXPECT_EQ(MessageOf(CreateArgumentException("%s", fits.c_str())), std::string(5115, 'a') + "\xf0\x9f\x98\x80");
}

TEST_F(ScriptingExceptionsTest, UnsupportedEnumMessagesNameTypeFieldAndClass)
{
    // An int field serves here: the formatter puts the field's type into the text and does not
    // insist that it is an enum.
    ScriptingField field = GetScriptingFieldByName(Fragile::StaticClass(), "m_Constructed");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(FormatUnsupportedEnumMessage(field), "Unsupported enum type 'System.Int32' used for field 'm_Constructed' in class 'Fragile'");
}

TEST_F(ScriptingExceptionsTest, RaiseFormsThrowManagedExceptions)
{
    try
    {
        RaiseEmptyNullReferenceException();
    }
    catch (const managed::ManagedException& e)
    {
        EXPECT_STREQ(GetScriptingClassName(e.GetException()->GetClass()), "NullReferenceException");
        EXPECT_EQ(MessageOf(e.GetException()), "");
    }
    EXPECT_THROW(RaiseSystemException("InvalidOperationException", "%d", 1), managed::ManagedException);
    EXPECT_THROW(RaiseEngineException("e"), managed::ManagedException);
}

TEST_F(ScriptingExceptionsTest, PlayableHandlesPassWhenAliveOrNullAndFailWithTheirTexts)
{
    // A node two releases on: handles of version 4 (and 5, bit 0 aside) match it.
    DirectorHandleNode node;
    node.version.store(4);
    ScriptingExceptionRef exception;
    EXPECT_TRUE(ValidatePlayableHandle(PlayableHandle{&node, 4}, &exception));
    EXPECT_TRUE(ValidatePlayableHandle(PlayableHandle{&node, 5}, &exception));
    EXPECT_TRUE(ValidatePlayableHandle(PlayableHandle{}, &exception));
    EXPECT_FALSE(exception);

    // 6 differs from the node's 4 in bit 1, which is not ignored, so the handle no longer matches.
    EXPECT_FALSE(ValidatePlayableHandle(PlayableHandle{&node, 6}, &exception));
    EXPECT_EQ(MessageOf(exception), "The Playable is invalid. It has either been Disposed or was never created.");
    EXPECT_STREQ(GetScriptingClassName(exception->GetClass()), "ArgumentException");
    // A null node with a nonzero version is not the null handle and fails. A null exception
    // pointer is allowed when the caller wants only the answer.
    EXPECT_FALSE(ValidatePlayableHandle(PlayableHandle{nullptr, 2}, nullptr));

    exception = nullptr;
    // Unlike the check above, this one refuses the null handle, with its own text and class.
    EXPECT_FALSE(ValidateNonNullPlayableHandle(PlayableHandle{}, &exception));
    EXPECT_EQ(MessageOf(exception), "The Playable is null.");
    EXPECT_STREQ(GetScriptingClassName(exception->GetClass()), "ArgumentNullException");
    EXPECT_TRUE(ValidateNonNullPlayableHandle(PlayableHandle{&node, 4}, nullptr));
}
} // namespace
} // namespace scriptingtest
