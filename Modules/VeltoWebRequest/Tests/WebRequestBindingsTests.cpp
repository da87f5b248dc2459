/*
 * Calls the VeltoWebRequest bindings straight from C++, with small managed classes registered here
 * as receivers and helpers. A binding finds its native request or handler through the address in
 * the holder it is given, so a test can look at both sides of one call. The fixture loads the
 * managed image once per process, but starts the job queues and the request manager for each test,
 * queues first. Finishing a request needs main-thread jobs, which the tests run by hand while they
 * wait. Native references are counted, so a test releases what it created before it ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.bindings.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestAsyncOperation.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace webbindingstest
{
// A managed request or handler: the native address in m_Ptr.
class NativeHolder : public managed::Object
{
    MANAGED_CLASS(NativeHolder, managed::Object)
public:
    // Zero marks a disposed object, which the bindings tested here answer with an exception or,
    // for the audio clip, with null.
    intptr_t m_Ptr = 0;
};
void NativeHolder::Describe(managed::ClassBuilder<NativeHolder>& d)
{
    d.Name("Game", "NativeHolder", "WebRequestBindingsTests.dll");
    d.Field("m_Ptr", &NativeHolder::m_Ptr, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(NativeHolder)

// The managed operation BeginWebRequest makes.
class OperationHolder : public managed::Object
{
    MANAGED_CLASS(OperationHolder, managed::Object)
public:
    // BeginWebRequest leaves the native operation's address here, and the test reads it back to
    // reach the operation behind the managed object.
    intptr_t m_NativeHandle = 0;
};
void OperationHolder::Describe(managed::ClassBuilder<OperationHolder>& d)
{
    d.Name("Game", "OperationHolder", "WebRequestBindingsTests.dll");
    d.Field("m_NativeHandle", &OperationHolder::m_NativeHandle, managed::kFieldPrivate);
}
MANAGED_CLASS_DEFINE(OperationHolder)

// The class library's redirect resolution: relative targets join the
// current URL; "bad" raises.
class RedirectUtils : public managed::Object
{
    MANAGED_CLASS(RedirectUtils, managed::Object)
public:
    static managed::Ref<managed::String> RedirectTo(managed::String* baseUri, managed::String* location)
    {
        const std::string target = ScriptingStringToString(location).c_str();
        if (target == "bad")
            managed::RaiseInvalidOperationException("bad target");
        return NewScriptingStringFromUTF8((std::string(ScriptingStringToString(baseUri).c_str()) + target).c_str());
    }
};
void RedirectUtils::Describe(managed::ClassBuilder<RedirectUtils>& d)
{
    d.Name("Game", "RedirectUtils", "WebRequestBindingsTests.dll");
    // The redirect test looks this method up by name and by its two parameters, so both must stay
    // as they are.
    d.Method<&RedirectUtils::RedirectTo>("RedirectTo").Params({"baseUri", "location"});
}
MANAGED_CLASS_DEFINE(RedirectUtils)

void RegisterBindingsAssembly(managed::Image& image)
{
    image.Register<NativeHolder>();
    image.Register<OperationHolder>();
    image.Register<RedirectUtils>();
}

// Stores the address only and takes no reference, so the native object still has to be released
// through its own Release call.
managed::Ref<NativeHolder> Holder(const void* native)
{
    managed::Ref<NativeHolder> holder = managed::New<NativeHolder>();
    holder->m_Ptr = reinterpret_cast<intptr_t>(native);
    return holder;
}

// The raised exception's class and its message, or its parameter name for
// an argument-null error; "" when nothing is raised.
template <class F> std::string Raised(F call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        // Argument exceptions are tried first because their parameter name says more than the
        // message: a disposed receiver gives "System.ArgumentNullException: _velto_self". One
        // without a parameter name falls through to the message. C++ exceptions of other types are
        // not caught here.
        std::string name = e.GetException()->GetClass()->GetFullName().c_str();
        if (auto* argument = dynamic_cast<managed::ArgumentException*>(e.GetException().Get()))
            if (argument->GetParamName() != nullptr)
                return name + ": " + ScriptingStringToString(argument->GetParamName().Get()).c_str();
        return name + ": " + ScriptingStringToString(e.GetException()->GetMessage().Get()).c_str();
    }
    return "";
}

class WebRequestBindingsTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        // A function-local static runs the lambda on the first SetUp only; later tests in the
        // process reuse the loaded image and the cached result.
        static const bool loaded = []
        {
            managed::InitializeRuntime();
            const bool ok = managed::LoadAssembly({"WebRequestBindingsTests.dll", &RegisterBindingsAssembly});
            InstallScriptingObjectHandles();
            return ok;
        }();
        ASSERT_TRUE(loaded);
        {
            LogCapture quiet; // the record's first fill reports the module's missing classes
            // BeginWebRequest needs a managed class for the operation it returns, and this record
            // is where the test supplies it. TearDown clears the record, so it is set again for
            // each test.
            GetWebRequestScriptingClasses().webRequestAsyncOperation = OperationHolder::StaticClass();
        }
        // The manager starts after the queues and stops before them in TearDown, so the queues
        // exist for as long as it runs.
        CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        GetVeltoWebRequestManager().Shutdown();
        ShutdownJobQueues();
        DestroyJobQueues();
        ClearWebRequestScriptingClasses();
        FileTestFolder::TearDown();
    }

    // A managed request over a new native request.
    managed::Ref<NativeHolder> NewManagedRequest(const std::string& url)
    {
        // The new native request starts with one reference, which the caller gives back with
        // VeltoWebRequest_Release.
        managed::Ref<NativeHolder> request = Holder(reinterpret_cast<void*>(VeltoWebRequest_Create()));
        // A fatal assertion cannot be used in a function that returns a value, so a refused URL is
        // only recorded as a failure and the request is still returned.
        EXPECT_EQ(VeltoWebRequest_SetUrl(request.Get(), NewScriptingStringFromUTF8(url.c_str()).Get()), 0);
        return request;
    }
    // The holder must not be disposed, as its address is dereferenced without a check.
    static VeltoWebRequest& Native(NativeHolder* holder) { return *reinterpret_cast<VeltoWebRequest*>(holder->m_Ptr); }
    // Polls for at most ten seconds on the steady clock, which a change of the system time does
    // not affect. True means that the request reports done, not that its operation's completion
    // has run too.
    static bool WaitDone(NativeHolder* request)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!VeltoWebRequest_get_isDone(request))
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The test runs on the main thread, so nobody else would execute these jobs, and a
            // request that waits for one would not finish.
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// Follows one request from modifiable through sent to done, then a second one that is aborted
// before it is begun. The first shows that a sent request refuses changes by error code but
// refuses a second begin by exception.
TEST_F(WebRequestBindingsTest, BeginningTwiceOrAfterAnAbortAndTheStateQueries)
{
    WriteText(Path("page.txt"), "page");
    managed::Ref<NativeHolder> request = NewManagedRequest("file://" + Path("page.txt"));
    EXPECT_TRUE(VeltoWebRequest_get_isModifiable(request.Get()));
    EXPECT_EQ(VeltoWebRequest_get_responseCode(request.Get()), 0);

    ScriptingObjectRef operation = VeltoWebRequest_BeginWebRequest(request.Get());
    ASSERT_NE(operation, nullptr);
    auto* native = reinterpret_cast<VeltoWebRequestAsyncOperation*>(static_cast<OperationHolder*>(operation.Get())->m_NativeHandle);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetRequest(), &Native(request.Get()));
    // Without handlers the operation's progress is 0 until the request is done.
    if (!native->IsDone())
    {
        EXPECT_EQ(native->GetProgress(), 0.0f);
    }
    // The URL is kept once sent.
    EXPECT_EQ(VeltoWebRequest_SetUrl(request.Get(), NewScriptingStringFromUTF8("file:///elsewhere").Get()), kWebErrorCannotModifyRequest);
    // The refused SetUrl must also leave the old URL in place, so the value is read back as well
    // as the error code.
    EXPECT_EQ(std::string(ScriptingStringToString(VeltoWebRequest_GetUrl(request.Get()).Get()).c_str()), "file://" + Path("page.txt"));
    EXPECT_EQ(Raised([&] { VeltoWebRequest_BeginWebRequest(request.Get()); }),
              "System.InvalidOperationException: VeltoWebRequest has already been sent; cannot begin sending the request again");

    ASSERT_TRUE(WaitDone(request.Get()));
    EXPECT_EQ(VeltoWebRequest_GetError(request.Get()), 0);
    // A local file has no HTTP status of its own; TransportVFS reports 200 for a file that it
    // could open.
    EXPECT_EQ(VeltoWebRequest_get_responseCode(request.Get()), 200);
    EXPECT_FALSE(VeltoWebRequest_get_isNetworkError(request.Get()));
    EXPECT_FALSE(VeltoWebRequest_get_isHttpError(request.Get()));
    // The completion runs on the main thread and lets the request go.
    while (native->GetRequest() != nullptr)
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    // The loop above waits for the operation to let go of its request, because done on the request
    // alone does not show that the operation has completed.
    EXPECT_TRUE(native->IsDone());
    EXPECT_EQ(native->GetProgress(), 1.0f);
    // The managed operation's own reference, as its finalizer drops it.
    native->ReleaseScriptingObject();
    // This is the second of the two references dropped here; the native pointer must not be used
    // after it.
    native->Release();
    VeltoWebRequest_Release(request.Get());

    managed::Ref<NativeHolder> aborted = NewManagedRequest("http://127.0.0.1:9/never");
    // The abort comes before the begin, so no server has to answer at this address: the begin
    // returns null rather than raising, and the request carries the abort as a network error.
    VeltoWebRequest_Abort(aborted.Get());
    EXPECT_EQ(VeltoWebRequest_BeginWebRequest(aborted.Get()), nullptr);
    EXPECT_TRUE(VeltoWebRequest_get_isNetworkError(aborted.Get()));
    EXPECT_EQ(VeltoWebRequest_GetError(aborted.Get()), kWebErrorAborted);
    EXPECT_EQ(Native(aborted.Get()).GetRefCount(), 1) << "no operation keeps the request";
    VeltoWebRequest_Release(aborted.Get());
}

// A null receiver and a holder with address zero must look the same to managed code, so both forms
// are checked against one text. Request, download and upload bindings are each covered.
TEST_F(WebRequestBindingsTest, ADisposedReceiverRaisesArgumentNullForTheSelf)
{
    managed::Ref<NativeHolder> disposed = Holder(nullptr);
    const std::string expected = "System.ArgumentNullException: _velto_self";
    EXPECT_EQ(Raised([&] { VeltoWebRequest_Abort(disposed.Get()); }), expected);
    EXPECT_EQ(Raised([&] { VeltoWebRequest_BeginWebRequest(disposed.Get()); }), expected);
    EXPECT_EQ(Raised([&] { VeltoWebRequest_get_isDone(nullptr); }), expected);
    EXPECT_EQ(Raised([&] { DownloadHandler_GetContentType(disposed.Get()); }), expected);
    EXPECT_EQ(Raised([&] { UploadHandler_Release(disposed.Get()); }), expected);
    // Reading the bytes is the exception in this test: a holder without a native handler gives a
    // null-reference error with its own message, not the argument error for the self.
    EXPECT_EQ(Raised([&] { DownloadHandler_InternalGetByteArray(disposed.Get()); }),
              "System.NullReferenceException: DownloadHandler has already been destroyed");
}

TEST_F(WebRequestBindingsTest, HandlersTextsAndTheByteCopy)
{
    auto* buffer = reinterpret_cast<DownloadHandlerBuffer*>(DownloadHandlerBuffer_Create(nullptr));
    managed::Ref<NativeHolder> handler = Holder(buffer);
    // Before any data arrives the result is an array of length 0, not null, so managed callers can
    // read its length without a check.
    ScriptingArrayRef empty = DownloadHandler_InternalGetByteArray(handler.Get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetLength(), 0);
    buffer->OnReceiveData("abc", 3);
    ScriptingArrayRef bytes = DownloadHandler_InternalGetByteArray(handler.Get());
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes->GetLength(), 3);
    // The bytes have no terminator, so the string is built with an explicit length of 3.
    EXPECT_EQ(std::string(static_cast<const char*>(ScriptingArrayElementAddress(bytes.Get(), 0, 1)), 3), "abc");

    managed::Ref<NativeHolder> request = NewManagedRequest("file:///none");
    EXPECT_EQ(VeltoWebRequest_SetDownloadHandler(request.Get(), handler.Get()), 0);
    // The count goes from 1 to 2 because the request takes its own reference when the handler is
    // attached. Passing null afterwards detaches it, while the test's own reference stays until
    // DownloadHandler_Release.
    EXPECT_EQ(buffer->GetRefCount(), 2);
    EXPECT_EQ(VeltoWebRequest_SetDownloadHandler(request.Get(), nullptr), 0);
    EXPECT_EQ(VeltoWebRequest_SetCustomMethod(request.Get(), NewScriptingStringFromUTF8("PATCH").Get()), 0);
    // Setting a method text switches the method kind to custom; the call below shows that a
    // standard kind can still be chosen afterwards.
    EXPECT_EQ(Native(request.Get()).GetMethod(), uint32_t(kWebRequestMethodCustom));
    EXPECT_EQ(VeltoWebRequest_SetMethod(request.Get(), kWebRequestMethodPut), 0);
    DownloadHandler_Release(handler.Get());
    VeltoWebRequest_Release(request.Get());

    // Codes without a text give null rather than a general message. HTTP statuses differ: 425 gets
    // a fallback text, as the last check shows.
    EXPECT_EQ(VeltoWebRequest_GetWebErrorString(1), nullptr);
    EXPECT_EQ(VeltoWebRequest_GetWebErrorString(39), nullptr);
    EXPECT_EQ(std::string(ScriptingStringToString(VeltoWebRequest_GetWebErrorString(17).Get()).c_str()), "Request aborted");
    EXPECT_EQ(std::string(ScriptingStringToString(VeltoWebRequest_GetHTTPStatusString(404).Get()).c_str()), "Not Found");
    EXPECT_EQ(std::string(ScriptingStringToString(VeltoWebRequest_GetHTTPStatusString(425).Get()).c_str()), "Unknown HTTP status");
}
TEST_F(WebRequestBindingsTest, RedirectTargetsComeFromTheClassLibraryOnceItHasThem)
{
    core::string target(kMemWebRequest);
    {
        // Without the method: absolute targets only.
        GetWebRequestScriptingClasses().webRequestUtilsRedirectTo = nullptr;
        // With no managed method set, an absolute target is passed through unchanged and a
        // relative one such as "/b" is refused, since nothing can join it to the current URL.
        EXPECT_TRUE(ResolveWebRequestRedirect("http://127.0.0.1/a", "http://localhost/b", target));
        EXPECT_EQ(target, core::string("http://localhost/b"));
        EXPECT_FALSE(ResolveWebRequestRedirect("http://127.0.0.1/a", "/b", target));
    }
    GetWebRequestScriptingClasses().webRequestUtilsRedirectTo = FindScriptingMethodByArgCount(RedirectUtils::StaticClass(), "RedirectTo", 2);
    ASSERT_NE(GetWebRequestScriptingClasses().webRequestUtilsRedirectTo, nullptr);
    // From a job thread as the request's resolution runs.
    bool resolved = false;
    // The lambda writes to locals by reference, so the join has to come before either of them is
    // read.
    std::thread worker([&] { resolved = ResolveWebRequestRedirect("http://127.0.0.1", "/next", target); });
    worker.join();
    EXPECT_TRUE(resolved);
    EXPECT_EQ(target, core::string("http://127.0.0.1/next"));
    // Capturing starts only now, so the single message counted below belongs to the failing call.
    LogCapture log;
    // RedirectTo raises for "bad"; the caller sees false and one log message, and the managed
    // exception does not escape.
    EXPECT_FALSE(ResolveWebRequestRedirect("http://127.0.0.1", "bad", target));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the rest of the message is left open.
    EXPECT_EQ(messages[0].rfind("VeltoWebRequest redirect failed: ", 0), 0u) << messages[0];
}

// What the audio side was asked for.
struct ClipRequest
{
    int calls = 0;
    DownloadHandler* handler = nullptr;
    // Kept as a copy, because the recorder receives a bare character pointer and the checks run
    // after the call has returned.
    std::string url;
    bool stream = false;
    bool compressed = false;
    int32_t audioType = 0;
};
// Global because the seam holds a plain function pointer, which cannot carry captured state.
ClipRequest s_ClipRequest;
ScriptingObjectRef RecordClipRequest(DownloadHandler* handler, const char* url, bool stream, bool compressed, int32_t audioType)
{
    // The old count is read before the assignment replaces the record, so calls adds up while the
    // other fields show the latest call.
    s_ClipRequest = {s_ClipRequest.calls + 1, handler, url, stream, compressed, audioType};
    return nullptr;
}

TEST_F(WebRequestBindingsTest, AnAudioClipNeedsANativeHandlerAndTheAudioSide)
{
    // The record outlives a test, so it is reset before the calls are counted.
    s_ClipRequest = {};
    DownloadHandlerBuffer* buffer = DownloadHandlerBuffer::Create();
    managed::Ref<NativeHolder> handler = Holder(buffer);
    managed::Ref<NativeHolder> emptyHandler = Holder(nullptr);
    ScriptingStringRef url = NewScriptingStringFromUTF8("http://127.0.0.1/a.wav");
    {
        // Without the audio side nothing makes a clip.
        Seam<WebRequestAudioClipCreation>::ScopedOverride none{WebRequestAudioClipCreation{}};
        // An empty function record means that no audio side is installed; the override ends with
        // this block, before the recorder goes in.
        EXPECT_EQ(WebRequestWWW_InternalCreateAudioClipUsingDH(handler.Get(), url.Get(), false, false, 20), nullptr);
    }
    Seam<WebRequestAudioClipCreation>::ScopedOverride audio{WebRequestAudioClipCreation{&RecordClipRequest}};
    // A managed handler without its native handler, or none at all: null,
    // and the audio side is not asked.
    EXPECT_EQ(WebRequestWWW_InternalCreateAudioClipUsingDH(emptyHandler.Get(), url.Get(), false, false, 20), nullptr);
    EXPECT_EQ(WebRequestWWW_InternalCreateAudioClipUsingDH(nullptr, url.Get(), false, false, 20), nullptr);
    EXPECT_EQ(s_ClipRequest.calls, 0);
    // Otherwise the audio side gets the native handler and the arguments.
    WebRequestWWW_InternalCreateAudioClipUsingDH(handler.Get(), url.Get(), true, true, 13);
    // Exactly one call, so the two refused attempts above did not reach the recorder. The clip
    // result itself is not checked, because the recorder returns null.
    EXPECT_EQ(s_ClipRequest.calls, 1);
    EXPECT_EQ(s_ClipRequest.handler, buffer);
    EXPECT_EQ(s_ClipRequest.url, "http://127.0.0.1/a.wav");
    EXPECT_TRUE(s_ClipRequest.stream);
    EXPECT_TRUE(s_ClipRequest.compressed);
    EXPECT_EQ(s_ClipRequest.audioType, 13);
    DownloadHandler_Release(handler.Get());
}
} // namespace webbindingstest
