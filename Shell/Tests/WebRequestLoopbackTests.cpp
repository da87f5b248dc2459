/*
 * Sends single requests through the shell's connection to a loopback address and checks the final
 * state, the result and what the server received. The fixture installs the shell's connection and
 * callbacks and starts the manager; Run then configures a request, sends it and polls until it is
 * done. Most checks follow that return, when the response and the server's record of requests can
 * be compared.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "Host/iOS/URLConnection.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

using loopback::Answer;
using loopback::LoopbackServer;
using loopback::ReceivedRequest;

namespace
{
// Requests over the shell's connection to servers on 127.0.0.1.
class WebRequestLoopbackTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembers whether the queues are this fixture's, so that TearDown destroys only those it
        // created.
        m_OwnJobs = GetBackgroundJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobQueues(1);
        GetVeltoWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        // Order matters: the manager stops first, then transfers and queued operations are waited
        // for, and only then do the job queues go away.
        GetVeltoWebRequestManager().Shutdown();
        ios::URLConnection::WaitForAllTransfers();
        WebOperationQueue()->WaitUntilAllOperationsAreFinished();
        if (m_OwnJobs)
        {
            ShutdownJobQueues();
            DestroyJobQueues();
        }
    }

    // Sends and waits for the end; the request and its handler, released by
    // the caller.
    VeltoWebRequest* Run(const std::string& url, DownloadHandlerBuffer* handler, UploadHandler* upload = nullptr, uint32_t method = kWebRequestMethodGet,
                         bool chunked = false)
    {
        VeltoWebRequest* request = VeltoWebRequest::Create();
        request->SetUrl(url.c_str());
        request->SetMethod(method);
        request->SetDownloadHandler(handler);
        request->SetUploadHandler(upload);
        request->SetChunkedTransfer(chunked);
        EXPECT_EQ(request->Send(), 0);
        // Sending is asynchronous, so this polls; the limit turns a request that never ends into a
        // failed check instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request->IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A fatal assertion can't be used in a function that returns a value. After a failure here
        // the caller still gets the request and can release it.
        EXPECT_TRUE(request->IsDone());
        return request;
    }

    // As members, the overrides are in place before SetUp starts the manager and last until
    // TearDown has finished.
    Seam<WebConnectionFunctions>::ScopedOverride m_Connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride m_Callbacks{&GetShellTransportServices()};
    bool m_OwnJobs = false;
};

TEST_F(WebRequestLoopbackTests, ARequestFollowsARedirectAndEveryTransmissionCarriesTheEngineVersion)
{
    // The answer depends on the path alone: /first redirects with a 5-byte body, and any other
    // path gets "here". Finding "here" in the handler thus shows that the redirect's own body was
    // not kept.
    LoopbackServer server([](const ReceivedRequest& request) {
        if (request.target == "/first")
            return Answer("302 Found", "Location: /second\r\nContent-Length: 5\r\n", "moved");
        return Answer("200 OK", "Content-Length: 4\r\n", "here");
    });
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    // The length of 4 leaves out the literal's terminating zero, so the server should receive
    // exactly "form".
    UploadHandlerRaw* upload = UploadHandlerRaw::Create("form", 4);
    VeltoWebRequest* request = Run(server.Url("/first"), handler, upload, kWebRequestMethodPost);
    EXPECT_EQ(request->GetState(), kWebRequestStateDone);
    EXPECT_EQ(request->GetResponseCode(), 200);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler->GetData()), handler->GetDataLength()), "here");
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].method, "POST");
    EXPECT_EQ(server.Requests()[0].body, "form");
    // After the 302 the POST is repeated as a GET, to the path named by Location.
    EXPECT_EQ(server.Requests()[1].method, "GET");
    EXPECT_EQ(server.Requests()[1].target, "/second");
    // Both transmissions are checked, so the headers must survive the redirect even though the
    // second is a GET. The pointers are tested before one is dereferenced.
    for (const ReceivedRequest& received : server.Requests())
    {
        ASSERT_NE(received.Header("X-Velto-Version"), nullptr);
        ASSERT_NE(received.Header("Content-Type"), nullptr);
        EXPECT_EQ(*received.Header("Content-Type"), "application/octet-stream");
    }
    request->Release();
    upload->Release();
    handler->Release();
}

TEST_F(WebRequestLoopbackTests, AChunkedUploadArrivesWholeAndA404EndsAsAnHttpError)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("404 Not Found", "Content-Length: 0\r\n", ""); });
    std::string body(1500, 'u');
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(body.data(), body.size());
    VeltoWebRequest* request = Run(server.Url("/upload"), handler, upload, kWebRequestMethodPut, true);
    // An answer with an error status is an HTTP error with its code kept, unlike the network error
    // of the closed port test, where no answer arrives.
    EXPECT_EQ(request->GetState(), kWebRequestStateHttpError);
    EXPECT_EQ(request->GetResult(), kWebErrorGenericHttpError);
    EXPECT_EQ(request->GetResponseCode(), 404);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "PUT");
    // Comparing with the plain 1500 bytes shows that the chunk framing is gone from the recorded
    // body and nothing was lost.
    EXPECT_EQ(server.Requests()[0].body, body);
    ASSERT_NE(server.Requests()[0].Header("Transfer-Encoding"), nullptr);
    request->Release();
    upload->Release();
    handler->Release();
}

TEST_F(WebRequestLoopbackTests, AClosedLoopbackPortEndsWithCannotConnect)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    // The port stays zero from the initializer, which lets the system pick a free one in bind;
    // getsockname then writes the chosen port back into address.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket never listened and is now closed, so a connection to its port is refused.
    close(fd);
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    // sin_port is in network byte order, so ntohs must convert it before it goes into the URL as
    // decimal text.
    VeltoWebRequest* request = Run("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", handler);
    EXPECT_EQ(request->GetResult(), kWebErrorCannotConnectToHost);
    EXPECT_EQ(request->GetState(), kWebRequestStateNetworkError);
    request->Release();
    handler->Release();
}
} // namespace
