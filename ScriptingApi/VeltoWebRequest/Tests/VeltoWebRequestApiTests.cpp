/*
 * Exercises the managed web request API on top of the engine's native request code. One fixture
 * starts the runtime once per process and the job queues and request manager for each test; its
 * tests fetch local files or check URL, method and ownership rules directly. A second fixture
 * replaces the HTTP connection functions with fakes, captures the transport the engine creates and
 * feeds it a response by hand. Completion needs the main-thread jobs to run, so tests wait through
 * WaitDone, which pumps them, before they read a result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.bindings.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Tests/ScriptingStartTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"

namespace
{
// The managed request (the engine's native one shares its name).
using Request = VeltoEngine::Networking::VeltoWebRequest;
using VeltoEngine::Networking::DownloadHandler;
using VeltoEngine::Networking::DownloadHandlerBuffer;
using VeltoEngine::Networking::UploadHandler;
using VeltoEngine::Networking::VeltoWebRequestAsyncOperation;
using VeltoEngine::Networking::WebRequestTexts;
using VeltoEngine::UrlTranscoder;
using VeltoEngineInternal::WebRequestUtils;
using managed::Ref;
using managed::String;
using scriptingtest::LogCapture;

// Handed to the scripting start-up as its class finder; it looks only in the core and web request
// assemblies.
ScriptingClass FindWebRequestApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kVeltoWebRequestModuleAssembly});
}

void EnsureWebRequestApiEnvironment()
{
    // The initialiser of a function-local static runs once, so the runtime, the assemblies and the
    // native calls are set up by the first test and shared by the later ones. TearDown leaves them
    // in place for that reason.
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kVeltoWebRequestModuleRegistration);
        // Lives until the lambda returns, so messages logged while scripting starts go into this
        // capture.
        LogCapture quiet;
        StartScriptingForTests(&FindWebRequestApiClass);
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

std::string Utf8(const String* text)
{
    // A null string gets a text of its own, which keeps it apart from an empty one and shows up
    // readably in a failed comparison.
    return text != nullptr ? std::string(String::ToUTF8(text).c_str()) : std::string("<null>");
}

Ref<String> Text(const std::string& text)
{
    return String::Create(text);
}

// The raised exception's class and message; "" when nothing is raised.
template <class F> std::string Raised(F call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        // The result has the form "System.ArgumentException: message", so one comparison checks
        // both class and text. Exceptions of other kinds are not caught and fail the test.
        return std::string(e.GetException()->GetClass()->GetFullName().c_str()) + ": " + Utf8(e.GetException()->GetMessage().Get());
    }
    return "";
}

// Gives each test a fresh folder, two job queues' worth of set-up and an initialised request
// manager. Requests should be disposed inside the test body, before TearDown stops the manager.
class VeltoWebRequestApiTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        EnsureWebRequestApiEnvironment();
        CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the manager shuts down while the job queues still exist, and
        // the folder goes last, when no request can still be reading from it.
        GetVeltoWebRequestManager().Shutdown();
        ShutdownJobQueues();
        DestroyJobQueues();
        FileTestFolder::TearDown();
    }
    static Ref<Request> NewRequest(const std::string& url, const std::string& method = "GET", DownloadHandler* download = nullptr)
    {
        // New only creates the object; Construct does the work of the managed constructor and has
        // to follow before any other use.
        Ref<Request> request = managed::New<Request>();
        request->Construct(Text(url).Get(), Text(method).Get(), download, nullptr);
        return request;
    }
    static bool WaitDone(Request* request)
    {
        // After ten seconds the wait gives up and returns false, so a stuck request fails the test
        // instead of hanging it. The steady clock keeps the limit independent of changes to the
        // system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request->get_isDone())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The test thread stands in for the engine's main loop: jobs queued for the main
            // thread run only when they are pumped here.
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(VeltoWebRequestApiTest, EveryWrapperResolvesAgainstTheRegisteredBindings)
{
    core::string missing;
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}

TEST_F(VeltoWebRequestApiTest, ALocalFileIsFetchedThroughTheManagedRequest)
{
    WriteText(Path("page.txt"), "hello web");
    Ref<Request> request = Request::CreateGet(Text("file://" + Path("page.txt")).Get());
    EXPECT_TRUE(request->get_isModifiable());
    Ref<VeltoWebRequestAsyncOperation> operation = request->SendRequest();
    ASSERT_TRUE(operation);
    // Compares pointers, so the operation has to return the very object that was sent, not another
    // wrapper for it.
    EXPECT_EQ(operation->get_webRequest().Get(), request.Get());
    ASSERT_TRUE(WaitDone(request.Get()));
    // A file read reports 200 just as a successful HTTP response does, and its error is a null
    // string rather than an empty one.
    EXPECT_EQ(request->get_responseCode(), 200);
    EXPECT_FALSE(request->get_isNetworkError());
    EXPECT_FALSE(request->get_isHttpError());
    EXPECT_EQ(request->get_error(), nullptr);
    EXPECT_EQ(Utf8(request->get_downloadHandler()->get_text().Get()), "hello web");
    request->Dispose();
}

::VeltoWebRequest& Native(Request* request)
{
    // The managed object stores its native request as an integer. Dispose sets it to 0, so this
    // may be used only before that, and the reference must not be kept beyond it.
    return *reinterpret_cast<::VeltoWebRequest*>(request->GetNativePointer());
}

TEST_F(VeltoWebRequestApiTest, MethodTextsTakeTheirCodeInAnyCaseAndOthersAreCustom)
{
    struct Case
    {
        const char* text;
        uint32_t code;
    };
    // Letter case must not matter: "get" and "GeT" both give code 0.
    for (const Case& c : {Case{"get", 0}, Case{"GeT", 0}, Case{"post", 1}, Case{"Put", 2}, Case{"HEAD", 3}, Case{"Delete", 4}})
    {
        Ref<Request> request = NewRequest("http://localhost/a", c.text);
        EXPECT_EQ(Native(request.Get()).GetMethod(), c.code) << c.text;
        request->Dispose();
    }
    Ref<Request> request = NewRequest("http://localhost/a");
    // Empty and null are refused alike, with the same exception and text.
    EXPECT_EQ(Raised([&] { request->set_method(Text("").Get()); }), std::string("System.ArgumentException: ") + WebRequestTexts::kEmptyMethod);
    EXPECT_EQ(Raised([&] { request->set_method(nullptr); }), std::string("System.ArgumentException: ") + WebRequestTexts::kEmptyMethod);
    request->Dispose();
}

TEST_F(VeltoWebRequestApiTest, UrlsAreNormalisedAgainstTheBase)
{
    struct Case
    {
        const char* target;
        const char* url;
    };
    for (const Case& c : {
             // Dot segments cannot climb above the root: in "../up/../page.txt" the first ".." is
             // dropped and the second cancels "up", leaving "/page.txt". A web URL that already
             // holds '%' is kept as written, raw space included, while "a b" without one becomes
             // "a%20b". File paths go the other way and are decoded, "a%20b" to "a b", unless the
             // URL names a host such as "share"; "localhost" counts as no host. "localhost:8080/x"
             // must be read as host and port, not as a scheme.
             Case{"/a/b?q=1", "http://localhost/a/b?q=1"},
             Case{"example.com/x", "http://example.com/x"},
             Case{"localhost:8080/x", "http://localhost:8080/x"},
             Case{"./page.txt", "http://localhost/page.txt"},
             Case{"../up/../page.txt", "http://localhost/page.txt"},
             Case{"file:///tmp/a%20b.txt", "file:///tmp/a b.txt"},
             Case{"file://localhost/tmp/x.txt", "file:///tmp/x.txt"},
             Case{"file://share/dir/a%20b", "file://share/dir/a%20b"},
             Case{"http://example.com/a%2Fb c", "http://example.com/a%2Fb c"},
             Case{"http://example.com/a b", "http://example.com/a%20b"},
             Case{"data:text/plain,hi", "data:text/plain,hi"},
             Case{"jar:file:/base.apk!/a%20b", "jar:file:///base.apk!/a b"},
             Case{"", ""},
         })
        EXPECT_EQ(WebRequestUtils::NormalizeUrl(c.target, WebRequestTexts::kBaseUrl), c.url) << c.target;

    // The constructor has to apply the same normalisation as the direct calls above.
    Ref<Request> request = NewRequest("/page");
    EXPECT_EQ(Utf8(request->get_url().Get()), "http://localhost/page");
    request->Dispose();
}

TEST_F(VeltoWebRequestApiTest, RedirectsResolveAgainstTheCurrentUrl)
{
    EXPECT_EQ(Utf8(WebRequestUtils::RedirectTo(Text("http://h/a/b").Get(), Text("/c").Get()).Get()), "http://h/c");
    // A relative target replaces the last segment of the current path: "b" gives way to "c?x". A
    // leading slash replaces the whole path, and a full URL replaces everything.
    EXPECT_EQ(Utf8(WebRequestUtils::RedirectTo(Text("http://h/a/b").Get(), Text("c?x").Get()).Get()), "http://h/a/c?x");
    EXPECT_EQ(Utf8(WebRequestUtils::RedirectTo(Text("http://h/a").Get(), Text("https://o/p").Get()).Get()), "https://o/p");
}

TEST_F(VeltoWebRequestApiTest, PercentDecodingKeepsShortEscapesAndMarksBadDigits)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // '+' becomes a space and "%41" becomes 'A'. An escape cut off by the end of the text stays as
    // it is, one with a bad digit turns into a single '?', and "%e2%82%ac" gives three bytes that
    // form one UTF-8 character.
    for (const Case& c : {Case{"a+b%41", "a bA"}, Case{"x%4", "x%4"}, Case{"%G1", "?"}, Case{"%", "%"}, Case{"%e2%82%ac", "\xe2\x82\xac"}})
        EXPECT_EQ(UrlTranscoder::DecodeUrlText(c.in), c.out) << c.in;
}

TEST_F(VeltoWebRequestApiTest, DisposingReleasesOwnedHandlersOnlyAndOnce)
{
    WriteText(Path("page.txt"), "kept");
    Ref<DownloadHandlerBuffer> kept = managed::New<DownloadHandlerBuffer>();
    kept->Construct();
    Ref<Request> request = NewRequest("file://" + Path("page.txt"), "GET", kept.Get());
    // Without this the request would release the handler in its own Dispose, as the second half of
    // the test shows.
    request->set_ownsDownloadHandler(false);
    ASSERT_TRUE(request->SendRequest());
    ASSERT_TRUE(WaitDone(request.Get()));
    request->Dispose();
    EXPECT_EQ(request->GetNativePointer(), 0);
    EXPECT_NE(kept->GetNativePointer(), 0);
    // The handler keeps its data after the request that filled it is gone.
    EXPECT_EQ(Utf8(kept->get_text().Get()), "kept");
    // Neither a second Dispose nor a later Finalize may release anything again.
    request->Dispose();
    request->Finalize();

    Ref<Request> owning = Request::CreateGet(Text("file://" + Path("page.txt")).Get());
    Ref<DownloadHandler> owned = owning->get_downloadHandler();
    owning->Dispose();
    EXPECT_EQ(owned->GetNativePointer(), 0);
    // The reference keeps the managed handler alive after its native part is gone, so using it has
    // to raise an exception rather than follow a dead pointer.
    EXPECT_EQ(Raised([&] { owned->get_data(); }), "System.NullReferenceException: DownloadHandler has already been destroyed");
    kept->Dispose();
    kept->Dispose();
}

TEST_F(VeltoWebRequestApiTest, EverySetterAfterASendIsRefusedAndChangesNothing)
{
    WriteText(Path("page.txt"), "x");
    Ref<Request> request = Request::CreateGet(Text("file://" + Path("page.txt")).Get());
    Ref<DownloadHandler> handler = request->get_downloadHandler();
    ASSERT_TRUE(request->SendRequest());
    Ref<DownloadHandlerBuffer> other = managed::New<DownloadHandlerBuffer>();
    other->Construct();
    const std::string refused = "System.InvalidOperationException: ";
    // The test does not wait for the fetch first, so the refusal has to hold whether the request
    // is still running or already done.
    EXPECT_EQ(Raised([&] { request->set_url(Text("http://localhost/other").Get()); }), refused + WebRequestTexts::kUrlNotModifiable);
    EXPECT_EQ(Raised([&] { request->set_method(Text("POST").Get()); }), refused + WebRequestTexts::kMethodNotModifiable);
    // "POST" has a method code of its own and "PATCH" is not among the coded names, so both kinds
    // of text are tried.
    EXPECT_EQ(Raised([&] { request->set_method(Text("PATCH").Get()); }), refused + WebRequestTexts::kMethodNotModifiable);
    EXPECT_EQ(Raised([&] { request->set_downloadHandler(other.Get()); }), refused + WebRequestTexts::kDownloadHandlerNotModifiable);
    // Even a null handler is refused: the setter checks the state whatever the value.
    EXPECT_EQ(Raised([&] { request->set_uploadHandler(nullptr); }), refused + WebRequestTexts::kUploadHandlerNotModifiable);
    EXPECT_EQ(Raised([&] { request->SendRequest(); }),
              refused + "VeltoWebRequest has already been sent; cannot begin sending the request again");
    EXPECT_EQ(Utf8(request->get_url().Get()), "file://" + Path("page.txt"));
    EXPECT_EQ(Native(request.Get()).GetMethod(), 0u);
    EXPECT_EQ(request->get_downloadHandler().Get(), handler.Get());
    ASSERT_TRUE(WaitDone(request.Get()));
    request->Dispose();
    // This handler was never attached to a request, so no request's Dispose releases it.
    other->Dispose();
}

// The shell's HTTP connection, answered by the test: the transport it was
// made for is kept so that the test can feed the response.
std::atomic<void*> s_Transport{nullptr};
std::string s_ConnectionUrl;
// Only its address matters: it serves as a non-null connection handle.
int s_Connection;
void* FakeCreate(void*, const char*, const WebConnectionHeader*, size_t, const char*)
{
    return &s_Connection;
}
// Starts nothing, so no network is touched; the response comes from the test through Answer.
void FakeStart(void*, const void*, size_t, void*, int64_t, bool)
{
}

class AnsweredRequestTest : public VeltoWebRequestApiTest
{
protected:
    static void* Capture(void* transport, const char* method, const WebConnectionHeader* headers, size_t count, const char* url)
    {
        // The URL is written before the atomic store, so a thread that sees the new transport also
        // sees the URL that belongs to it.
        s_ConnectionUrl = url;
        s_Transport.store(transport);
        return FakeCreate(transport, method, headers, count, url);
    }
    // Sends a GET for `url` and waits until the connection is made.
    Ref<Request> Started(const char* url)
    {
        // Cleared first, so the wait below cannot mistake the transport of an earlier request for
        // the new one.
        s_Transport.store(nullptr);
        Ref<Request> request = Request::CreateGet(Text(url).Get());
        // An ASSERT is not possible here, because it returns without a value and this function
        // returns the request.
        EXPECT_TRUE(request->SendRequest());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // On a timeout the pointer stays null. Callers therefore check it before they use
        // Transport(), which dereferences it.
        while (s_Transport.load() == nullptr && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return request;
    }
    static TransportiPhone& Transport() { return *static_cast<TransportiPhone*>(s_Transport.load()); }
    static void Answer(int64_t status, const char* contentType, const std::string& body)
    {
        // Follows the order of a real response: status, headers, end of headers with the body's
        // length, data, finish. A null content type leaves the header out, and an empty body skips
        // the data call.
        Transport().OnResponseStatus(status);
        if (contentType != nullptr)
            Transport().OnResponseHeader("Content-Type", contentType);
        Transport().OnResponseHeadersDone(body.size());
        if (!body.empty())
            Transport().OnReceiveData(reinterpret_cast<const uint8_t*>(body.data()), body.size(), body.size());
        Transport().OnConnectionFinished();
    }

    // As a member it is installed when the fixture is constructed and removed when it is
    // destroyed, so the fakes are in place from before SetUp until after TearDown.
    Seam<WebConnectionFunctions>::ScopedOverride m_Shell{WebConnectionFunctions{&Capture, &FakeStart, [](void*) {}, [](void*) {}}};
};

TEST_F(AnsweredRequestTest, TheErrorTextFollowsTheOutcome)
{
    Ref<Request> ok = Started("http://127.0.0.1:9/ok");
    ASSERT_NE(s_Transport.load(), nullptr);
    // A success without a body must still leave the error null.
    Answer(204, nullptr, "");
    ASSERT_TRUE(WaitDone(ok.Get()));
    EXPECT_EQ(ok->get_error(), nullptr);
    EXPECT_EQ(ok->get_responseCode(), 204);
    ok->Dispose();

    Ref<Request> missing = Started("http://127.0.0.1:9/missing");
    ASSERT_NE(s_Transport.load(), nullptr);
    Answer(404, "text/plain", "gone");
    ASSERT_TRUE(WaitDone(missing.Get()));
    EXPECT_TRUE(missing->get_isHttpError());
    EXPECT_FALSE(missing->get_isNetworkError());
    // An HTTP error takes its text from the status, while the network error flag stays false. The
    // failed lookup below is the opposite case: no status arrives and the text describes the
    // connection's failure.
    EXPECT_EQ(Utf8(missing->get_error().Get()), "HTTP/1.1 404 Not Found");
    missing->Dispose();

    Ref<Request> unresolved = Started("http://nowhere.invalid/");
    ASSERT_NE(s_Transport.load(), nullptr);
    Transport().OnConnectionError(-1003);
    Transport().OnConnectionFinished();
    ASSERT_TRUE(WaitDone(unresolved.Get()));
    EXPECT_TRUE(unresolved->get_isNetworkError());
    EXPECT_EQ(Utf8(unresolved->get_error().Get()), "Cannot resolve destination host");
    unresolved->Dispose();
}

TEST_F(AnsweredRequestTest, ARedirectIsFollowedThroughTheManagedResolution)
{
    // As the module's start-up installs it.
    Seam<WebRequestRedirectResolution>::ScopedOverride resolution{WebRequestRedirectResolution{&ResolveWebRequestRedirect}};
    Ref<Request> request = Started("http://127.0.0.1:9/a/first");
    void* first = s_Transport.load();
    ASSERT_NE(first, nullptr);
    // Has to be cleared before the redirect is fed in. Clearing it afterwards could wipe out the
    // second connection's transport and make the wait run out.
    s_Transport.store(nullptr);
    static_cast<TransportiPhone*>(first)->OnResponseStatus(302);
    static_cast<TransportiPhone*>(first)->OnResponseHeader("Location", "final?x=1");
    static_cast<TransportiPhone*>(first)->OnResponseHeadersDone(0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Unlike the wait in Started, this loop also pumps main-thread jobs, so follow-up work queued
    // there can go ahead.
    while (s_Transport.load() == nullptr && std::chrono::steady_clock::now() < end)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(s_Transport.load(), nullptr);
    // "final?x=1" takes the place of "first" and keeps the "/a/" folder and the port.
    EXPECT_EQ(s_ConnectionUrl, "http://127.0.0.1:9/a/final?x=1");
    Answer(200, "text/plain", "done");
    ASSERT_TRUE(WaitDone(request.Get()));
    EXPECT_EQ(request->get_responseCode(), 200);
    EXPECT_EQ(request->get_error(), nullptr);
    EXPECT_EQ(Utf8(request->get_downloadHandler()->get_text().Get()), "done");
    request->Dispose();
}

TEST_F(AnsweredRequestTest, TheBodyIsDecodedWithTheContentTypesCharset)
{
    // The length is given because the literal holds zero bytes; without it the string would end
    // after "h". The bytes are little-endian UTF-16 with no byte order mark.
    const std::string utf16("h\0i\0", 4);
    struct Case
    {
        const char* contentType;
        std::string body;
        const char* text;
        size_t warnings;
    };
    for (const Case& c : {
             // A charset may be quoted or end at a semicolon, and a missing one brings no warning.
             // A quoted name followed by a further parameter, or an unknown name, logs one warning
             // and the text still comes out as shown.
             Case{"text/plain; charset=\"utf-16\"", utf16, "hi", 0},
             Case{"text/plain; charset=utf-8;x=y", "h\xc3\xa9", "h\xc3\xa9", 0},
             Case{"text/plain", "plain", "plain", 0},
             Case{"text/plain; charset=\"utf-8\";x=y", "h\xc3\xa9", "h\xc3\xa9", 1},
             Case{"text/plain; charset=klingon", "abc", "abc", 1},
         })
    {
        Ref<Request> request = Started("http://127.0.0.1:9/text");
        ASSERT_NE(s_Transport.load(), nullptr);
        Answer(200, c.contentType, c.body);
        ASSERT_TRUE(WaitDone(request.Get()));
        // Opened after the request is done, so the count covers only what reading the text logs.
        LogCapture log;
        EXPECT_EQ(Utf8(request->get_downloadHandler()->get_text().Get()), c.text) << c.contentType;
        EXPECT_EQ(log.entries.size(), c.warnings) << c.contentType;
        request->Dispose();
    }
}
} // namespace
