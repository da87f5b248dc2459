#include <gtest/gtest.h>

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
#include "Modules/VeltoWebRequest/Public/VeltoWebRequestManager.h"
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

ScriptingClass FindWebRequestApiClass(const char* assemblyFileName, const char* nameSpace, const char* name)
{
    return FindClassInTestAssemblies(assemblyFileName, nameSpace, name,
                                     {VeltoEngine::kCoreModuleAssembly, VeltoEngine::kVeltoWebRequestModuleAssembly});
}

void EnsureWebRequestApiEnvironment()
{
    static const bool ready = []
    {
        managed::InitializeRuntime();
        managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
        managed::LoadAssembly(VeltoEngine::kVeltoWebRequestModuleRegistration);
        LogCapture quiet;
        StartScriptingForTests(&FindWebRequestApiClass);
        RegisterEngineNativeCalls();
        return true;
    }();
    (void)ready;
}

std::string Utf8(const String* text)
{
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
        return std::string(e.GetException()->GetClass()->GetFullName().c_str()) + ": " + Utf8(e.GetException()->GetMessage().Get());
    }
    return "";
}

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
        GetVeltoWebRequestManager().Shutdown();
        ShutdownJobQueues();
        DestroyJobQueues();
        FileTestFolder::TearDown();
    }
    static Ref<Request> NewRequest(const std::string& url, const std::string& method = "GET", DownloadHandler* download = nullptr)
    {
        Ref<Request> request = managed::New<Request>();
        request->Construct(Text(url).Get(), Text(method).Get(), download, nullptr);
        return request;
    }
    static bool WaitDone(Request* request)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request->get_isDone())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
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
    EXPECT_EQ(operation->get_webRequest().Get(), request.Get());
    ASSERT_TRUE(WaitDone(request.Get()));
    EXPECT_EQ(request->get_responseCode(), 200);
    EXPECT_FALSE(request->get_isNetworkError());
    EXPECT_FALSE(request->get_isHttpError());
    EXPECT_EQ(request->get_error(), nullptr);
    EXPECT_EQ(Utf8(request->get_downloadHandler()->get_text().Get()), "hello web");
    request->Dispose();
}
} // namespace
