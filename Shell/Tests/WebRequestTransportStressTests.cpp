#include <gtest/gtest.h>

#include <atomic>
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
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/WebRequestClock.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

namespace
{
// The web request clock, stepped by the test's other thread.
std::atomic<double> s_Now{100.0};
double SteppedNow()
{
    return s_Now.load();
}

struct Slot final : TransportCompletion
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
// of them at random moments, also while their connections are released, and
// once per round moves the clock past the time limit that some of them have:
// each completes exactly once, with its body, aborted or timed out (only one
// with a limit), and a transport destroyed after its release is never called
// again.
TEST(WebRequestTransportStressTests, AbortsAndTimeoutsRacingTheCallbacksCompleteEachTransmissionOnce)
{
    Seam<WebConnectionFunctions>::ScopedOverride connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride callbacks{&GetShellTransportServices()};
    Seam<WebRequestClock>::ScopedOverride clock{WebRequestClock{&SteppedNow}};
    const std::string body(3000, 'b');
    // Each answer takes a little while, so that a round's transmissions are
    // still under way while the other thread acts on them.
    loopback::LoopbackServer server([&](const loopback::ReceivedRequest&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return loopback::Answer("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
    });
    std::mt19937 random(172);
    constexpr int kRounds = 8;
    constexpr int kInFlight = 16;
    // Milliseconds; the connection's own limit is as long, which no
    // transmission here comes near: only the stepped clock passes it.
    constexpr uint64_t kTimeLimit = 20000;
    int aborted = 0;
    int timedOut = 0;
    int completed = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<std::unique_ptr<Slot>> slots;
        std::vector<bool> limited;
        for (int i = 0; i < kInFlight; ++i)
        {
            slots.push_back(std::make_unique<Slot>());
            Slot& slot = *slots.back();
            TransportRequestData data;
            data.url = server.Url(std::string("/").append(std::to_string(i)));
            data.downloadHandler = slot.handler;
            data.response = &slot.response;
            data.request = &slot;
            limited.push_back(random() % 2 == 0);
            data.timeout = limited.back() ? kTimeLimit : 0;
            ASSERT_EQ(slot.transport->Send(data), 0);
        }
        // Another thread aborts half of them at random moments, also while
        // this one releases their connections, and steps the clock once.
        std::vector<int> chosen;
        std::vector<unsigned> delays;
        for (int i = 0; i < kInFlight; ++i)
            if (random() % 2 == 0)
            {
                chosen.push_back(i);
                delays.push_back(random() % 3000);
            }
        const size_t stepAt = random() % (chosen.size() + 1);
        std::thread aborter([&]() {
            for (size_t k = 0; k <= chosen.size(); ++k)
            {
                if (k == stepAt)
                    s_Now.store(s_Now.load() + 2.0 * kTimeLimit / 1000.0);
                if (k == chosen.size())
                    break;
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
        for (int i = 0; i < kInFlight; ++i)
        {
            Slot& slot = *slots[i];
            slot.transport.reset();
            std::lock_guard<std::mutex> lock(slot.mutex);
            ASSERT_EQ(slot.results.size(), 1u);
            if (slot.results[0] == kWebErrorAborted)
                ++aborted;
            else if (slot.results[0] == kWebErrorTimeout)
            {
                EXPECT_TRUE(limited[i]) << "only a transmission with a time limit times out";
                ++timedOut;
            }
            else
            {
                ASSERT_EQ(slot.results[0], kWebErrorNone);
                EXPECT_EQ(slot.handler->GetDataLength(), body.size());
                ++completed;
            }
        }
        for (auto& slot : slots)
            slot->handler->Release();
    }
    ios::URLConnection::WaitForAllTransfers();
    WebOperationQueue()->WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(aborted + timedOut + completed, kRounds * kInFlight);
    // How many aborts and time-outs won their race depends on the machine's
    // timing (under a slow sanitizer every transmission can finish first):
    // reported, not required.
    RecordProperty("aborted", aborted);
    RecordProperty("timedOut", timedOut);
}
} // namespace
