/*
 * Drives WWW downloads from construction to disposal through the real request manager and job
 * queues. Local files are read from a temporary folder, while remote downloads reach a substituted
 * connection table, so the test itself plays the server and feeds status, headers and body to the
 * captured transport. Main-thread work advances when a test pumps the job queue, which the waiting
 * helpers do under a time limit. The recorded clip call and the captured transport are globals,
 * because the substituted functions are plain function pointers, and they have to be reset before
 * each use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/LayoutAudit.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.bindings.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"
#include "ScriptingApi/VeltoWebRequestWWW/Tests/WWWTestSupport.h"
#include "ScriptingApi/VeltoWebRequestWWW/WWWModule.h"

namespace
{
using managed::Ref;
using managed::String;
using scriptingtest::LogCapture;
using VeltoEngine::AudioType;
using VeltoEngine::WWW;
using VeltoEngine::WWWTexts;

// Null becomes "<null>", so an absent text and an empty one compare differently; the status cases
// below use it as the expected value for no error.
std::string Utf8(const String* text)
{
    return text != nullptr ? std::string(String::ToUTF8(text).c_str()) : std::string("<null>");
}

// The raised exception's class and message; "" when nothing is raised.
template <class F> std::string Raised(F call)
{
    // Only managed exceptions are turned into text. Anything else passes through and fails the
    // test.
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        return std::string(e.GetException()->GetClass()->GetFullName().c_str()) + ": " + Utf8(e.GetException()->GetMessage().Get());
    }
    return "";
}

// Counts exact matches, so a test can check one message without caring what else was logged.
size_t CountOf(const LogCapture& log, const char* message)
{
    size_t count = 0;
    for (const LogCapture::Entry& entry : log.entries)
        count += entry.message == message ? 1 : 0;
    return count;
}

// Runs each test with its own folder, job queues and initialised request manager. The start-up
// order matters, and TearDown goes through it backwards.
class WWWApiTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        wwwtest::EnsureWWWApiEnvironment();
        CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        // The manager stops first, while the queues it was started on still exist; the queues are
        // then shut down before they are destroyed.
        GetVeltoWebRequestManager().Shutdown();
        ShutdownJobQueues();
        DestroyJobQueues();
        FileTestFolder::TearDown();
    }
    // Allocation and construction are separate steps for a managed object. Construct also starts
    // the download, and no test makes a further call to send it. The temporary string reference
    // lives until the call returns.
    static Ref<WWW> Download(const std::string& url)
    {
        Ref<WWW> www = managed::New<WWW>();
        www->Construct(String::Create(url).Get());
        return www;
    }
    // Runs the main thread's share until the download is done, as frames
    // would.
    static bool WaitDone(WWW* www)
    {
        // A stalled download makes the helper return false after ten seconds instead of hanging
        // the run. The steady clock is not affected by changes of the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (www->get_keepWaiting())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(WWWApiTest, EveryWrapperResolvesAndEveryFieldIsDescribed)
{
    core::string missing;
    // The expected result is a count of zero, and `missing` supplies the names for the failure
    // message.
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
    for (const managed::Class* klass : {WWW::StaticClass(), VeltoEngine::Networking::WebRequestWWW::StaticClass()})
    {
        core::string problems;
        EXPECT_TRUE(managed::AuditClassLayout(klass, &problems)) << klass->GetFullName().c_str() << ": " << problems.c_str();
    }
}

TEST_F(WWWApiTest, ALocalFileInAnyCaseIsWaitedForWhenItsTextIsRead)
{
    WriteText(Path("page.txt"), "local text");
    // The scheme has to be recognised as local in any letter case; otherwise reading the text
    // early would log and return nothing, as it does for a remote download.
    for (const char* scheme : {"file://", "FILE://", "File://"})
    {
        Ref<WWW> www = Download(scheme + Path("page.txt"));
        LogCapture log;
        // No frame ran: the read finishes on the background queue.
        EXPECT_EQ(Utf8(www->get_text().Get()), "local text") << scheme;
        EXPECT_TRUE(www->get_isDone());
        EXPECT_FALSE(www->get_keepWaiting());
        EXPECT_EQ(www->get_error(), nullptr);
        // An empty log shows that the read really waited and did not take the path that reports an
        // unfinished download.
        EXPECT_TRUE(log.entries.empty());
        www->Dispose();
    }
}

TEST_F(WWWApiTest, AMissingLocalFileGivesTheStatusFormatAndAnEmptyText)
{
    Ref<WWW> www = Download("file://" + Path("absent.txt"));
    // Reading the text waits for the local file, so the download is already done at the next line
    // without any pumping. The text is empty, not null.
    EXPECT_EQ(Utf8(www->get_text().Get()), "");
    ASSERT_TRUE(www->get_isDone());
    EXPECT_EQ(Utf8(www->get_error().Get()), "404 Not Found");
    www->Dispose();
}

TEST_F(WWWApiTest, DisposingTwiceDoesNothingMoreAndEveryOtherMemberThenRaises)
{
    WriteText(Path("page.txt"), "x");
    Ref<WWW> www = Download("file://" + Path("page.txt"));
    // Both references are taken before disposal because GetWebRequest returns null afterwards, and
    // the test still has to look at the two objects.
    Ref<VeltoEngine::Networking::DownloadHandler> handler = www->GetWebRequest()->get_downloadHandler();
    Ref<VeltoEngine::Networking::VeltoWebRequest> request = www->GetWebRequest();
    ASSERT_TRUE(WaitDone(www.Get()));
    www->Dispose();
    EXPECT_EQ(www->GetWebRequest(), nullptr);
    // One Dispose on the WWW releases the request and its download handler together: both native
    // pointers are zero.
    EXPECT_EQ(request->GetNativePointer(), 0);
    EXPECT_EQ(handler->GetNativePointer(), 0);
    www->Dispose();
    // These two answer false after disposal instead of raising, so a loop that waits on the object
    // simply ends.
    EXPECT_FALSE(www->get_keepWaiting());
    EXPECT_FALSE(www->MoveNext());

    const std::string raised = "System.NullReferenceException: Object reference not set to an instance of an object.";
    const std::vector<std::function<void()>> members = {
        [&] { www->get_isDone(); },
        [&] { www->get_url(); },
        [&] { www->get_error(); },
        [&] { www->get_text(); },
        [&] { www->CopyImageIntoTexture(nullptr); },
        [&] { www->WaitForLocalCompletion(); },
        [&] { www->MakeAudioClipDefault(); },
    };
    // The index in the failure message tells which entry of the list behaved differently.
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(Raised(members[i]), raised) << i;
}

// The clip the audio side would make, recorded; the test says what it gives.
struct ClipCall
{
    // Copied into a string of its own, so the record does not depend on the caller's buffer after
    // the call.
    std::string url;
    bool stream = false;
    bool compressed = false;
    // The tests expect 0 and 20, so -1 shows that no call was recorded.
    int32_t audioType = -1;
    int calls = 0;
};
ClipCall s_ClipCall;
// What RecordClip returns next. It holds a managed reference, so the test clears it before it
// ends.
Ref<managed::Object> s_ClipResult;
ScriptingObjectRef RecordClip(DownloadHandler*, const char* url, bool stream, bool compressed, int32_t audioType)
{
    s_ClipCall.url = url;
    s_ClipCall.stream = stream;
    s_ClipCall.compressed = compressed;
    s_ClipCall.audioType = audioType;
    ++s_ClipCall.calls;
    return s_ClipResult;
}

// Goes through three situations: no creation function, one that returns null, and one that returns
// an object of the wrong class.
TEST_F(WWWApiTest, AnAudioClipIsNullWithoutOneAndAnythingElseIsRefused)
{
    WriteText(Path("sound.wav"), "not a sound");
    Ref<WWW> www = Download("file://" + Path("sound.wav"));
    ASSERT_TRUE(WaitDone(www.Get()));
    // Without the audio side of web requests no clip is made.
    EXPECT_EQ(www->MakeAudioClipDefault(), nullptr);

    // In force until the end of the test, so it covers both calls below.
    Seam<WebRequestAudioClipCreation>::ScopedOverride audio{WebRequestAudioClipCreation{&RecordClip}};
    s_ClipCall = ClipCall();
    s_ClipResult = nullptr;
    // The two flags passed are true, yet the creation function sees `stream` set and `compressed`
    // clear: the first flag does not reach it as compression. The type 20 arrives unchanged.
    EXPECT_EQ(www->MakeAudioClip(true, true, static_cast<AudioType>(20)), nullptr);
    EXPECT_EQ(s_ClipCall.calls, 1);
    EXPECT_EQ(s_ClipCall.url, "file://" + Path("sound.wav"));
    EXPECT_TRUE(s_ClipCall.stream);
    EXPECT_FALSE(s_ClipCall.compressed);
    EXPECT_EQ(s_ClipCall.audioType, 20);

    // A string is a valid managed object but no AudioClip, so the checked cast has to name both
    // classes in its message.
    s_ClipResult = String::Create("a text");
    EXPECT_EQ(Raised([&] { www->MakeAudioClipDefault(); }),
              "System.InvalidCastException: Unable to cast object of type 'System.String' to type 'VeltoEngine.AudioClip'.");
    // The record now holds the second call, which shows the defaults: type 0 and no streaming.
    EXPECT_EQ(s_ClipCall.audioType, 0);
    EXPECT_FALSE(s_ClipCall.stream);
    s_ClipResult = nullptr;
    www->Dispose();
}

// The shell's HTTP connection, answered by the test.
std::atomic<void*> s_Transport{nullptr};
// Only its address is used, as a non-null handle for the connection; the value is never read.
int s_Connection;

// Replaces the connection functions, so a remote download stops where it would open its
// connection. Started returns at that point, and Answer or direct calls on the transport play the
// response.
class AnsweredDownloadTest : public WWWApiTest
{
protected:
    static void* Capture(void* transport, const char*, const WebConnectionHeader*, size_t, const char*)
    {
        s_Transport.store(transport);
        return &s_Connection;
    }
    // Starts a download of `url` and waits until its connection is made.
    Ref<WWW> Started(const char* url)
    {
        // Cleared before the download starts: a pointer left from an earlier one would end the
        // wait at once, and clearing it later could erase a new one.
        s_Transport.store(nullptr);
        Ref<WWW> www = Download(url);
        WaitForConnection();
        return www;
    }
    // Reports nothing on a timeout. The pointer stays null, so each test asserts on it before it
    // uses the transport.
    static void WaitForConnection()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s_Transport.load() == nullptr && std::chrono::steady_clock::now() < end)
        {
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static TransportiPhone& Transport() { return *static_cast<TransportiPhone*>(s_Transport.load()); }
    // Keeps the order of a real response: status, headers, end of headers with the body's length,
    // data, end. An empty body sends no data call at all.
    static void Answer(int64_t status, const std::string& body)
    {
        Transport().OnResponseStatus(status);
        Transport().OnResponseHeader("Content-Type", "text/plain");
        Transport().OnResponseHeadersDone(body.size());
        if (!body.empty())
            Transport().OnReceiveData(reinterpret_cast<const uint8_t*>(body.data()), body.size(), body.size());
        Transport().OnConnectionFinished();
    }

    // As a member it is in place before SetUp and remains until after TearDown, so requests closed
    // during shutdown still meet these stubs. Apart from Capture they do nothing.
    Seam<WebConnectionFunctions>::ScopedOverride m_Shell{
        WebConnectionFunctions{&Capture, [](void*, const void*, size_t, void*, int64_t, bool) {}, [](void*) {}, [](void*) {}}};
};

// Contrast with a local file: an unfinished remote download does not block, but returns empty text
// and logs one message for each early read.
TEST_F(AnsweredDownloadTest, ARemoteDownloadReadTooEarlyLogsOnceAndNeverBlocks)
{
    Ref<WWW> www = Started("http://127.0.0.1:9/page");
    ASSERT_NE(s_Transport.load(), nullptr);
    EXPECT_TRUE(www->get_keepWaiting());
    EXPECT_TRUE(www->MoveNext());
    EXPECT_EQ(www->get_error(), nullptr);
    {
        LogCapture log;
        EXPECT_EQ(Utf8(www->get_text().Get()), "");
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0].message, WWWTexts::kNotFinished);
    }
    {
        // The texture is not touched (a null one would be refused).
        LogCapture log;
        www->CopyImageIntoTexture(nullptr);
        EXPECT_EQ(CountOf(log, WWWTexts::kNotFinished), 1u);
    }
    Answer(200, "late");
    ASSERT_TRUE(WaitDone(www.Get()));
    EXPECT_EQ(Utf8(www->get_text().Get()), "late");
    EXPECT_EQ(www->get_error(), nullptr);
    www->Dispose();
}

TEST_F(AnsweredDownloadTest, TheErrorIsTheStatusFormatFromStatus400WithTheBodyKept)
{
    struct Case
    {
        int64_t status;
        const char* error;
    };
    // 399 and 404 lie on either side of the limit at 400. 499 has no known phrase and shows the
    // fallback text. The body stays readable in every case.
    for (const Case& c : {Case{200, "<null>"}, Case{204, "<null>"}, Case{399, "<null>"}, Case{404, "404 Not Found"},
                          Case{500, "500 Internal Server Error"}, Case{499, "499 Unknown HTTP status"}})
    {
        Ref<WWW> www = Started("http://127.0.0.1:9/status");
        ASSERT_NE(s_Transport.load(), nullptr);
        Answer(c.status, "body");
        ASSERT_TRUE(WaitDone(www.Get()));
        EXPECT_EQ(Utf8(www->get_error().Get()), c.error) << c.status;
        EXPECT_EQ(Utf8(www->get_text().Get()), "body") << c.status;
        www->Dispose();
    }
}

TEST_F(AnsweredDownloadTest, AFailedLookupGivesTheWebErrorTextNoTextAndNoImage)
{
    Ref<WWW> www = Started("http://nowhere.invalid/");
    ASSERT_NE(s_Transport.load(), nullptr);
    // The connection fails before any status arrives, so the error text comes from the web error
    // and not from the status format.
    Transport().OnConnectionError(-1003);
    Transport().OnConnectionFinished();
    ASSERT_TRUE(WaitDone(www.Get()));
    EXPECT_EQ(Utf8(www->get_error().Get()), "Cannot resolve destination host");
    EXPECT_EQ(Utf8(www->get_text().Get()), "");
    LogCapture log;
    www->CopyImageIntoTexture(nullptr);
    // The download is finished here, so the image copy logs the network-error message and not the
    // one for reading too early.
    EXPECT_EQ(CountOf(log, WWWTexts::kImageNetworkError), 1u);
    www->Dispose();
}

TEST_F(AnsweredDownloadTest, AFollowedRedirectReportsTheFinalResponse)
{
    Seam<WebRequestRedirectResolution>::ScopedOverride resolution{WebRequestRedirectResolution{&ResolveWebRequestRedirect}};
    Ref<WWW> www = Started("http://127.0.0.1:9/a/first");
    // Kept aside because the global is cleared next, to let WaitForConnection notice the second
    // connection. From then on Transport() no longer refers to the first one.
    void* first = s_Transport.load();
    ASSERT_NE(first, nullptr);
    s_Transport.store(nullptr);
    static_cast<TransportiPhone*>(first)->OnResponseStatus(302);
    static_cast<TransportiPhone*>(first)->OnResponseHeader("Location", "/moved");
    static_cast<TransportiPhone*>(first)->OnResponseHeadersDone(0);
    WaitForConnection();
    ASSERT_NE(s_Transport.load(), nullptr);
    Answer(404, "");
    ASSERT_TRUE(WaitDone(www.Get()));
    // The final status replaces the 302 of the first response, and the error text follows it.
    EXPECT_EQ(www->GetWebRequest()->get_responseCode(), 404);
    EXPECT_EQ(Utf8(www->get_error().Get()), "404 Not Found");
    www->Dispose();
}
} // namespace
