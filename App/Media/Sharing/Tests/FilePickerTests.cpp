#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "App/Media/Recording/Tests/RecordingTestSupport.h"
#include "App/Media/Sharing/FilePicker.h"
#include "App/Media/Sharing/NativeSharingBridge.h"
#include "Host/Share/DocumentPicker.h"
#include "Host/Share/ShareBridge.h"
#include "Host/Share/SharingObjectNames.h"
#include "Runtime/Mono/ScriptComponent/ScriptMessageQueue.h"
#include "ScriptingApi/Core/Object.h"

namespace recordingtest
{
namespace pickertests
{
namespace fs = std::filesystem;
using managed::Ref;
using Sharing::FilePicker;
using Sharing::FilePickerCallbackHelper;
using Strings = std::vector<std::string>;

// Stands for the native picker: writes down each call; busy as set.
struct PickerDouble
{
    // The entries are plain function pointers with no context argument, so the double's state has
    // to be static, and SetUp resets it before each test.
    static Strings calls;
    // What the native side answers when the helper asks whether the picker is still open. Setting
    // it to 0 does not end an operation by itself: FilePicker stays busy until a due check in
    // Update reads it.
    static int32_t busy;
    static int32_t canPickMultiple;

    // Joins the texts with commas, so {"a", "b", null} with count 2 gives "a,b". It also reads the
    // element after the last one, so the caller's array must hold count + 1 pointers.
    static std::string Join(const char* const* texts, int32_t count)
    {
        std::string joined;
        for (int32_t i = 0; i < count; ++i)
            joined.append(i > 0 ? "," : "").append(texts[i]);
        // A list without its closing null gets a suffix that no expected text contains, so the
        // ordinary comparison of calls fails for it.
        return texts[count] == nullptr ? joined : joined + " (not null-ended)";
    }
    static void PickFiles(const char* const* types, int32_t count) { calls.push_back("pick " + Join(types, count)); }
    static void PickMultipleFiles(const char* const* types, int32_t count) { calls.push_back("pick multiple " + Join(types, count)); }
    static void ExportFiles(const char* const* paths, int32_t count) { calls.push_back("export " + Join(paths, count)); }
    static int32_t CanPickMultipleFiles() { return canPickMultiple; }
    static int32_t IsBusy() { return busy; }
    // The answer is a fresh heap copy, because a pointer into the temporary string would dangle
    // after the return. The double keeps no pointer to it.
    static char* ConvertExtension(const char* extension)
    {
        calls.push_back(std::string("convert ") + extension);
        return strdup((std::string("type.") + extension).c_str());
    }
    // The order must follow the fields of NativePickerEntries. The first three functions share one
    // signature, as do the two queries after them, so a swap would still compile.
    static constexpr Sharing::NativePickerEntries kEntries = {&PickFiles, &PickMultipleFiles, &ExportFiles, &CanPickMultipleFiles, &IsBusy,
                                                              &ConvertExtension};
};
Strings PickerDouble::calls;
int32_t PickerDouble::busy = 1;
int32_t PickerDouble::canPickMultiple = 1;

// What the handlers received, in order.
Strings s_Results;

// The quotes keep an empty text apart from a missing one: '' against null.
std::string Describe(managed::String* text)
{
    return text == nullptr ? "null" : std::string("'").append(managed::String::ToUTF8(text).c_str()).append("'");
}

Ref<Sharing::FilePickedHandler> PickedHandler()
{
    return Sharing::FilePickedHandler::Create([](managed::String* path) { s_Results.push_back("picked " + Describe(path)); });
}

Ref<Sharing::MultipleFilesPickedHandler> MultipleHandler()
{
    // A null array is recorded as "multiple null" and an empty array as plain "multiple", so a
    // test can tell which of the two a handler was given.
    return Sharing::MultipleFilesPickedHandler::Create(
        [](Sharing::PathArray* paths)
        {
            if (paths == nullptr)
            {
                s_Results.push_back("multiple null");
                return;
            }
            std::string joined = "multiple";
            for (int32_t i = 0; i < paths->GetLength(); ++i)
                joined.append(" ").append(Describe(paths->Data()[i].Get()));
            s_Results.push_back(joined);
        });
}

Ref<Sharing::FilesExportedHandler> ExportedHandler()
{
    return Sharing::FilesExportedHandler::Create([](bool done) { s_Results.push_back(done ? "exported true" : "exported false"); });
}

// The array has exactly the given texts and no closing null; the null that Join looks for has to
// be added on the way to the native call. Texts({}) gives an array of length 0, not null.
Ref<Sharing::PathArray> Texts(std::initializer_list<const char*> texts)
{
    Ref<Sharing::PathArray> array = managed::NewArray<Ref<managed::String>>(static_cast<int32_t>(texts.size()));
    int32_t i = 0;
    for (const char* text : texts)
        array->Data()[i++] = managed::String::Create(text);
    return array;
}

Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}

class FilePickerTest : public RecordingTest
{
protected:
    Seam<Sharing::NativePickerEntries>::ScopedOverride m_NativePickerEntriesSeam;
    void SetUp() override
    {
        RecordingTest::SetUp();
        m_NativePickerEntriesSeam.Install(&PickerDouble::kEntries);
        PickerDouble::calls.clear();
        PickerDouble::busy = 1;
        PickerDouble::canPickMultiple = 1;
        s_Results.clear();
        // The watchdog tests count from this moment: an operation started at 10.0 is first checked
        // at 11.0. The clock must be set before a test starts its operation.
        SetRealtimeSinceStartup(10.0f);
        EndOperation();
    }
    void TearDown() override
    {
        EndOperation();
        SetRealtimeSinceStartup(0.0f);
    }

    // Ends whatever a test left running, without a handler.
    static void EndOperation()
    {
        // Before the first operation there may be no helper yet, and then there is nothing to end.
        if (Ref<FilePickerCallbackHelper> helper = FilePickerCallbackHelper::get_Instance())
        {
            // The handlers are dropped before the cancellation, so ending the operation adds
            // nothing to s_Results and calls no handler of an earlier test.
            helper->pickedHandler = nullptr;
            helper->multiplePickedHandler = nullptr;
            helper->exportedHandler = nullptr;
            helper->OnOperationCancelled();
        }
    }
    // Dereferences the instance without a check, so a test must have started an operation, which
    // creates the helper, before it calls this.
    static FilePickerCallbackHelper& Helper() { return *FilePickerCallbackHelper::get_Instance(); }
};

// Each row starts the operation that belongs to its message, delivers the message by hand and
// expects one result. Starting it first matters, since the message goes to the handler stored by
// that operation.
TEST_F(FilePickerTest, TheResultMessagesGiveTheHandlersTheirValuesOnce)
{
    struct Case
    {
        const char* message;
        const char* text;
        const char* result;
    };
    // The path list is split at '>' and empty pieces are dropped: ">a>>b>" gives "", "a", "", "b",
    // "" and so a and b. When no piece remains, as with ">>>", the handler gets null and not an
    // empty array. For an export, "1" means done and the other texts tried here mean not done.
    const Case kCases[] = {
        {"OnMultipleFilesPicked", ">a>>b>", "multiple 'a' 'b'"},
        {"OnMultipleFilesPicked", ">>>", "multiple null"},
        {"OnMultipleFilesPicked", "", "multiple null"},
        {"OnMultipleFilesPicked", "/only.png", "multiple '/only.png'"},
        {"OnFilePicked", "", "picked null"},
        {"OnFilePicked", "/docs/a.txt", "picked '/docs/a.txt'"},
        {"OnFilesExported", "1", "exported true"},
        {"OnFilesExported", "0", "exported false"},
        {"OnFilesExported", "x", "exported false"},
    };
    for (const Case& c : kCases)
    {
        s_Results.clear();
        const std::string message = c.message;
        if (message == "OnMultipleFilesPicked")
            FilePicker::PickMultipleFiles(MultipleHandler().Get(), Texts({"public.png"}).Get());
        else if (message == "OnFilePicked")
            FilePicker::PickFile(PickedHandler().Get(), Texts({"public.png"}).Get());
        else
            FilePicker::ExportFile(Text("/docs/a.txt").Get(), ExportedHandler().Get());
        // An assertion that stops the test, since a message sent with no operation running would
        // say nothing about the row.
        ASSERT_TRUE(FilePicker::IsFilePickerBusy());
        if (message == "OnMultipleFilesPicked")
            Helper().OnMultipleFilesPicked(Text(c.text).Get());
        else if (message == "OnFilePicked")
            Helper().OnFilePicked(Text(c.text).Get());
        else
            Helper().OnFilesExported(Text(c.text).Get());
        EXPECT_FALSE(FilePicker::IsFilePickerBusy());
        Helper().OnOperationCancelled(); // the handler is gone: nothing more arrives
        EXPECT_EQ(s_Results, Strings{c.result}) << c.message << " '" << c.text << "'";
    }
}

// Update asks the native side at most once per second of real time. The operation starts at 10.0,
// so both updates at 10.9 come too early, even though the second one would find the picker closed;
// the update at 11.0 is due and reports the cancellation as a null path.
TEST_F(FilePickerTest, ADismissedPickerEndsAsCancelledAtTheNextSecondOfRealTime)
{
    FilePicker::PickFile(PickedHandler().Get(), Texts({"public.png"}).Get());
    Ref<FilePickerCallbackHelper> helper = FilePickerCallbackHelper::get_Instance();
    SetRealtimeSinceStartup(10.9f);
    helper->Update();
    PickerDouble::busy = 0; // closed without a result
    helper->Update();
    EXPECT_TRUE(FilePicker::IsFilePickerBusy()) << "checked once a second only";
    SetRealtimeSinceStartup(11.0f);
    helper->Update();
    EXPECT_FALSE(FilePicker::IsFilePickerBusy());
    EXPECT_EQ(s_Results, Strings{"picked null"});

    // While the picker stays open the check repeats a second later.
    PickerDouble::busy = 1;
    // Started at 11.0, so the first check falls at 12.0, finds the picker open and moves the next
    // one to 13.0. The update at 12.5 is therefore ignored, and the one at 13.0 ends the export
    // with false.
    FilePicker::ExportFile(Text("/a").Get(), ExportedHandler().Get());
    SetRealtimeSinceStartup(12.0f);
    helper->Update();
    PickerDouble::busy = 0;
    SetRealtimeSinceStartup(12.5f);
    helper->Update();
    EXPECT_TRUE(FilePicker::IsFilePickerBusy());
    SetRealtimeSinceStartup(13.0f);
    helper->Update();
    EXPECT_EQ(s_Results, (Strings{"picked null", "exported false"}));
}

// The refused calls reach neither the native side nor their own handlers: one native call is
// recorded, and the later result goes to the handler of the first operation.
TEST_F(FilePickerTest, AnOperationWhileAnotherRunsDoesNothingAndTheFirstKeepsItsHandler)
{
    FilePicker::PickFile(PickedHandler().Get(), Texts({"public.png", "public.jpeg"}).Get());
    // The return value is 1 although no export starts, so a caller cannot learn from it whether
    // the operation was refused.
    EXPECT_EQ(FilePicker::ExportFile(Text("/docs/frames.txt").Get(), ExportedHandler().Get()), 1);
    FilePicker::ExportMultipleFiles(Texts({"/a", "/b"}).Get(), ExportedHandler().Get());
    FilePicker::PickMultipleFiles(MultipleHandler().Get(), Texts({"public.png"}).Get());
    EXPECT_EQ(PickerDouble::calls, Strings{"pick public.png,public.jpeg"});
    Helper().OnFilePicked(Text("/picked.png").Get());
    EXPECT_EQ(s_Results, Strings{"picked '/picked.png'"});
}

// The arguments are checked before any state changes, which is why no native call is recorded and
// the picker is not busy afterwards. A missing export handler is not the cause of the error:
// another test exports "/a" with a null handler and raises nothing.
TEST_F(FilePickerTest, NullOrEmptyArgumentsRaiseTheArgumentError)
{
    Ref<Sharing::PathArray> none = Texts({});
    EXPECT_EQ(RaisedClass([] { FilePicker::PickFile(nullptr, nullptr); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([&] { FilePicker::PickFile(PickedHandler().Get(), none.Get()); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([&] { FilePicker::PickMultipleFiles(MultipleHandler().Get(), none.Get()); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([] { FilePicker::ExportFile(nullptr, nullptr); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([] { FilePicker::ExportFile(Text("").Get(), nullptr); }), "System.ArgumentException");
    EXPECT_EQ(RaisedClass([&] { FilePicker::ExportMultipleFiles(none.Get(), nullptr); }), "System.ArgumentException");
    EXPECT_TRUE(PickerDouble::calls.empty());
    EXPECT_FALSE(FilePicker::IsFilePickerBusy());
}

// When the native side cannot pick several files, picking and exporting several both fail inside
// the call: the handler gets null or false before the call returns, and no operation is left
// running. The answer for exporting follows the same native query as the one for picking.
TEST_F(FilePickerTest, WithoutMultipleSelectionTheHandlerIsCalledAtOnce)
{
    PickerDouble::canPickMultiple = 0;
    EXPECT_FALSE(FilePicker::CanPickMultipleFiles());
    EXPECT_FALSE(FilePicker::CanExportMultipleFiles());
    EXPECT_EQ(FilePicker::PickMultipleFiles(MultipleHandler().Get(), Texts({"public.png"}).Get()), 1);
    EXPECT_EQ(FilePicker::ExportMultipleFiles(Texts({"/a", "/b"}).Get(), ExportedHandler().Get()), 1);
    // With no handler there is nobody to tell, and the call must pass quietly; s_Results below
    // still has two entries.
    FilePicker::ExportMultipleFiles(Texts({"/a"}).Get(), nullptr);
    EXPECT_EQ(s_Results, (Strings{"multiple null", "exported false"}));
    EXPECT_TRUE(PickerDouble::calls.empty());
    EXPECT_FALSE(FilePicker::IsFilePickerBusy());
    // The native side is asked again on the next call, so the changed answer takes effect at once.
    PickerDouble::canPickMultiple = 1;
    FilePicker::ExportMultipleFiles(Texts({"/a", "/b"}).Get(), ExportedHandler().Get());
    EXPECT_EQ(PickerDouble::calls, Strings{"export /a,/b"});
}

// The extension is lowered before the native call, so "PNG" arrives as "png" and comes back as
// "type.png". Empty and null extensions give null without asking the native side, which is why one
// conversion is recorded for three calls.
TEST_F(FilePickerTest, ExtensionsAreLowerCasedAndTheFixedQueriesAnswerOne)
{
    EXPECT_EQ(Describe(FilePicker::ConvertExtensionToFileType(Text("PNG").Get()).Get()), "'type.png'");
    EXPECT_EQ(Describe(FilePicker::ConvertExtensionToFileType(Text("").Get()).Get()), "null");
    EXPECT_EQ(Describe(FilePicker::ConvertExtensionToFileType(nullptr).Get()), "null");
    EXPECT_EQ(PickerDouble::calls, Strings{"convert png"});
    EXPECT_EQ(FilePicker::CheckPermission(), 1);
    EXPECT_EQ(FilePicker::RequestPermission(), 1);
    EXPECT_EQ(FilePicker::CanExportFiles(), 1);
    FilePicker::OpenSettings();
}

// The native side addresses its messages by the game object's name, so a second helper or a
// changed name would lose the results.
TEST_F(FilePickerTest, TheHelperLivesOnOneGameObjectOfItsFixedName)
{
    FilePicker::ExportFile(Text("/a").Get(), nullptr);
    Ref<FilePickerCallbackHelper> first = FilePickerCallbackHelper::get_Instance();
    // Without this the second export would be refused as overlapping, and the test would not show
    // that a new operation reuses the helper.
    EndOperation();
    FilePicker::ExportFile(Text("/b").Get(), nullptr);
    EXPECT_EQ(FilePickerCallbackHelper::get_Instance().Get(), first.Get());
    EXPECT_TRUE(managed::String::ToUTF8(first->get_gameObject()->get_name().Get()) == sharenames::kFilePickerHelperObject);
}

// The stand-in picker's road for one test: a folder with a project file, the
// share outbox in it, the stand-in reset, its answers sent into the engine's
// message queue; all undone when the test ends, failed assertions included.
struct StandInExport
{
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files. A folder left by an earlier run with the same id is removed first.
    explicit StandInExport(const std::string& name)
        : folder(fs::temp_directory_path() / (name + std::to_string(::getpid())))
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // an export copies the file.
        std::ofstream(folder / "project.txt") << "frames";
        sharebridge::SetOutboxFolder((folder / "outbox").string());
        sharepicker::Reset();
        messages->send = [](const char* object, const char* method, const char* text)
        { QueueScriptMessage(object, method, text); };
        // Messages left over from an earlier test would otherwise be delivered along with this
        // test's answer.
        ClearQueuedScriptMessages();
    }
    ~StandInExport()
    {
        sharepicker::Reset();
        sharebridge::SetOutboxFolder("");
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the whole test process.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // A copy's destructor would delete the folder while the first object still uses it.
    StandInExport(const StandInExport&) = delete;
    StandInExport& operator=(const StandInExport&) = delete;

    const fs::path folder;
    Seam<sharepicker::DocumentPickerMessageServices>::ScopedOverride messages;
};

// The whole road: the stand-in copies the file and answers on its own
// thread through the engine's message queue, delivered on the main thread.
TEST_F(FilePickerTest, AnExportThroughTheStandInArrivesAsAQueuedMessage)
{
    m_NativePickerEntriesSeam.Install(nullptr);
    StandInExport standIn("velto-filepicker-");
    const fs::path& folder = standIn.folder;

    FilePicker::ExportFile(Text((folder / "project.txt").c_str()).Get(), ExportedHandler().Get());
    EXPECT_TRUE(FilePicker::IsFilePickerBusy());
    // Once this returns the answer has been sent into the queue, so the empty s_Results below
    // shows that delivery is a separate step and not that the answer was slow.
    sharepicker::WaitForAnswers();
    EXPECT_TRUE(s_Results.empty()) << "nothing before the delivery";
    DeliverQueuedScriptMessages();
    EXPECT_EQ(s_Results, Strings{"exported true"});
    EXPECT_FALSE(FilePicker::IsFilePickerBusy());
    EXPECT_TRUE(fs::exists(folder / "outbox" / "export" / "project.txt"));
}

// The stand-in answered on its thread, and the answer waits in the queue
// when the watchdog's second comes (a loaded machine's long frame between
// the export and the next delivery): the picker still counts as busy, so
// the watchdog does not end the export as cancelled before its answer
// arrives. A picker closed without an answer still ends as cancelled at the
// next check.
TEST_F(FilePickerTest, AnAnswerWaitingInTheQueueAtTheWatchdogsCheckIsNotTakenForADismissedPicker)
{
    m_NativePickerEntriesSeam.Install(nullptr);
    StandInExport standIn("velto-filepicker-late-");
    const fs::path& folder = standIn.folder;
    standIn.messages->waiting = &GetQueuedScriptMessageCount;
    Ref<FilePickerCallbackHelper> helper;

    FilePicker::ExportFile(Text((folder / "project.txt").c_str()).Get(), ExportedHandler().Get());
    helper = FilePickerCallbackHelper::get_Instance();
    sharepicker::WaitForAnswers();
    ASSERT_EQ(GetQueuedScriptMessageCount(), 1u);
    // The export started at 10.0, so its check was due at 11.0 and this update does ask the native
    // side. An earlier time would pass without testing anything.
    SetRealtimeSinceStartup(11.5f);
    helper->Update();
    EXPECT_TRUE(s_Results.empty()) << "the watchdog ended the export while its answer waited";
    EXPECT_TRUE(FilePicker::IsFilePickerBusy());
    DeliverQueuedScriptMessages();
    EXPECT_EQ(s_Results, Strings{"exported true"});
    EXPECT_FALSE(FilePicker::IsFilePickerBusy());
    EXPECT_EQ(PickerIsBusy(), 0);

    // Dismissed without an answer: cancelled at the next second.
    s_Results.clear();
    sharepicker::QueueAnswer("", "");
    FilePicker::PickFile(PickedHandler().Get(), Texts({"public.png"}).Get());
    sharepicker::WaitForAnswers();
    EXPECT_EQ(GetQueuedScriptMessageCount(), 0u);
    // The pick started at 11.5, so 12.5 is exactly its first due check.
    SetRealtimeSinceStartup(12.5f);
    helper->Update();
    EXPECT_EQ(s_Results, Strings{"picked null"});
    EXPECT_FALSE(FilePicker::IsFilePickerBusy());
}
} // namespace pickertests
} // namespace recordingtest
