/*
 * Starts many downloads from one loopback server, aborts about a third of them from the main
 * thread, and checks how each one ended. The test holds one reference to each request and handler
 * throughout, so state, result and body stay readable after the end. Only when the reference
 * counts have fallen back to that one are the objects released and the manager, transfers and
 * queues shut down.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Host/iOS/URLConnection.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

namespace
{
// 200 requests in flight over the shell's connection while the main thread
// aborts some of them at random moments: each ends in one final state (done
// with its whole body, or aborted; an abort after the end only changes the
// result), and the pipeline lets go of each.
TEST(WebRequestLoopbackStressTests, TwoHundredRequestsWithRandomAbortsEachEndOnce)
{
    Seam<WebConnectionFunctions>::ScopedOverride connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride callbacks{&GetShellTransportServices()};
    // Queues that already exist are used and left alone; the same flag decides at the end whether
    // to destroy them.
    const bool ownJobs = GetBackgroundJobQueue() == nullptr;
    if (ownJobs)
        CreateJobQueues(2);
    GetVeltoWebRequestManager().Initialize();
    const std::string body(2000, 'b');
    // The handler captures body by reference, which works because body is declared first and so
    // outlives the server.
    loopback::LoopbackServer server([&](const loopback::ReceivedRequest&) {
        return loopback::Answer("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
    });

    constexpr int kRequests = 200;
    std::vector<VeltoWebRequest*> requests;
    std::vector<DownloadHandlerBuffer*> handlers;
    for (int i = 0; i < kRequests; ++i)
    {
        handlers.push_back(DownloadHandlerBuffer::Create());
        requests.push_back(VeltoWebRequest::Create());
        requests.back()->SetUrl(server.Url(std::string("/").append(std::to_string(i))).c_str());
        requests.back()->SetDownloadHandler(handlers.back());
        ASSERT_EQ(requests.back()->Send(), 0);
    }
    // The fixed seed repeats the choice of requests and the pauses from run to run; what each
    // abort interrupts still depends on thread timing.
    std::mt19937 random(172);
    for (VeltoWebRequest* request : requests)
        if (random() % 3 == 0)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
            request->Abort();
        }
    // One deadline covers both waiting loops, so 200 stuck requests cost 60 seconds in total, not
    // 60 each.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (VeltoWebRequest* request : requests)
        while (!request->IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int aborted = 0;
    for (int i = 0; i < kRequests; ++i)
    {
        VeltoWebRequest* request = requests[i];
        ASSERT_TRUE(request->IsDone()) << i;
        // The result alone can't tell the two kinds of abort apart: a network error state means
        // the abort cut the transfer short, a done state means it came too late.
        if (request->GetResult() == kWebErrorAborted && request->GetState() == kWebRequestStateNetworkError)
            ++aborted;
        else if (request->GetResult() == kWebErrorAborted)
        {
            // Aborted after it had ended: the state and the body stay.
            EXPECT_EQ(request->GetState(), kWebRequestStateDone) << i;
            EXPECT_EQ(handlers[i]->GetDataLength(), body.size());
        }
        else
        {
            EXPECT_EQ(request->GetState(), kWebRequestStateDone) << i << " ended with " << request->GetResult();
            EXPECT_EQ(handlers[i]->GetDataLength(), body.size());
        }
    }
    // Each pipeline drops its reference once its steps are done.
    for (VeltoWebRequest* request : requests)
        while (request->GetRefCount() != 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < kRequests; ++i)
    {
        // The one left is the test's own reference. A wait that ran out of time shows up here as a
        // higher count.
        EXPECT_EQ(requests[i]->GetRefCount(), 1) << i;
        requests[i]->Release();
        handlers[i]->Release();
    }
    // If each abort came too late, the checks above would pass without testing an interrupted
    // transfer.
    EXPECT_GT(aborted, 0);
    GetVeltoWebRequestManager().Shutdown();
    ios::URLConnection::WaitForAllTransfers();
    WebOperationQueue()->WaitUntilAllOperationsAreFinished();
    // The job queues go last, after the transfers and operations waited for above have ended.
    if (ownJobs)
    {
        ShutdownJobQueues();
        DestroyJobQueues();
    }
}
} // namespace
