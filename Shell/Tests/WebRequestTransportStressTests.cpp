#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Host/iOS/OperationQueue.h"
#include "Host/iOS/URLConnection.h"
#include "Modules/VeltoWebRequest/Public/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Public/StatusHelper.h"
#include "Modules/VeltoWebRequest/Public/TransportiPhone.h"
#include "Modules/VeltoWebRequest/Public/WebRequestErrors.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

namespace
{
struct Slot : TransportCompletion
{
    void OnTransportComplete(int64_t result) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back(result);
        changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this]() { return !results.empty(); });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> results;
    StatusHelper response;
    DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
    std::unique_ptr<TransportiPhone> transport = std::make_unique<TransportiPhone>();
};

// Transmissions on the connection's queue while another thread aborts some
// of them at random moments, also while their connections are released:
// each completes exactly once, with its body or aborted, and a transport
// destroyed after its release is never called again.
TEST(WebRequestTransportStressTests, AbortsRacingTheCallbacksCompleteEachTransmissionOnce)
{
    Seam<WebConnectionFunctions>::ScopedOverride connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride callbacks{&GetShellTransportServices()};
    const std::string body(3000, 'b');
    loopback::LoopbackServer server([&](const loopback::ReceivedRequest&) {
        return loopback::Answer("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
    });
    std::mt19937 random(172);
    constexpr int kRounds = 8;
    constexpr int kInFlight = 16;
    int aborted = 0;
    int completed = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<std::unique_ptr<Slot>> slots;
        for (int i = 0; i < kInFlight; ++i)
        {
            slots.push_back(std::make_unique<Slot>());
            Slot& slot = *slots.back();
            TransportRequestData data;
            data.url = server.Url("/" + std::to_string(i));
            data.downloadHandler = slot.handler;
            data.response = &slot.response;
            data.request = &slot;
            ASSERT_EQ(slot.transport->Send(data), 0);
        }
        // Another thread aborts half of them at random moments, also while
        // this one releases their connections.
        std::vector<int> chosen;
        std::vector<unsigned> delays;
        for (int i = 0; i < kInFlight; ++i)
            if (random() % 2 == 0)
            {
                chosen.push_back(i);
                delays.push_back(random() % 3000);
            }
        std::thread aborter([&]() {
            for (size_t k = 0; k < chosen.size(); ++k)
            {
                std::this_thread::sleep_for(std::chrono::microseconds(delays[k]));
                slots[chosen[k]]->transport->Abort();
            }
        });
        for (auto& slot : slots)
        {
            ASSERT_TRUE(slot->Wait());
            slot->transport->ReleaseConnection();
        }
        aborter.join();
        for (auto& slot : slots)
        {
            slot->transport.reset();
            std::lock_guard<std::mutex> lock(slot->mutex);
            ASSERT_EQ(slot->results.size(), 1u);
            if (slot->results[0] == kWebErrorAborted)
                ++aborted;
            else
            {
                ASSERT_EQ(slot->results[0], kWebErrorNone);
                EXPECT_EQ(slot->handler->GetDataLength(), body.size());
                ++completed;
            }
        }
        for (auto& slot : slots)
            slot->handler->Release();
    }
    ios::URLConnection::WaitForAllTransfers();
    WebOperationQueue()->WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(aborted + completed, kRounds * kInFlight);
}
} // namespace
