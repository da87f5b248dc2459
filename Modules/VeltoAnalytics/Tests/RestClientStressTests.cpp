#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Host/iOS/URLConnection.h"
#include "Modules/VeltoAnalytics/RestClient.h"
#include "Modules/VeltoAnalytics/RestDownloader.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"
#include "Shell/WebRequestConnection.h"

// A loopback server answers while the owner lets the client go and destroys
// the downloader and its listener at once: no callback of the request may
// still be running into them (the sanitizers see a use after free or a race
// otherwise).
namespace rest_client_stress
{
using loopback::Answer;
using loopback::LoopbackServer;
using loopback::ReceivedRequest;

// Touches its own memory on every notice, as the dispatcher's and the
// service's listeners do.
struct RecordingListener : IRestDownloaderListener
{
    void OnDownloadDone(RestDownloader& downloader) override
    {
        failed = downloader.HasFailed();
        for (size_t i = 0; i < notes.size(); ++i)
            notes[i] = static_cast<uint8_t>(notes[i] + i);
        ++done;
    }
    std::vector<uint8_t> notes = std::vector<uint8_t>(256, 0);
    bool failed = false;
    int done = 0;
};

// Keeps what it receives.
struct KeepingDownloader : RestDownloader
{
    explicit KeepingDownloader(IRestDownloaderListener* listener) : RestDownloader(listener) {}
    size_t Write(const void* bytes, size_t length) override
    {
        received.append(static_cast<const char*>(bytes), length);
        return RestDownloader::Write(bytes, length);
    }
    void SetExpectedLength(uint64_t length) override { expected = length; }
    std::string received;
    uint64_t expected = 0;
};

class RestClientStressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_OwnJobs = GetBackgroundJobQueue() == nullptr;
        if (m_OwnJobs)
            CreateJobQueues(2);
        GetVeltoWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        GetVeltoWebRequestManager().Shutdown();
        ios::URLConnection::WaitForAllTransfers();
        WebOperationQueue()->WaitUntilAllOperationsAreFinished();
        if (m_OwnJobs)
        {
            ShutdownJobQueues();
            DestroyJobQueues();
        }
        // A request's job still running at the first wait may have started
        // its transfer after it; its thread is joined here, before the next
        // test or the process's end.
        ios::URLConnection::WaitForAllTransfers();
    }

    // On the server's thread: a body in a few pieces, so that the answer
    // reaches the downloader through several writes.
    std::string Serve(const ReceivedRequest&)
    {
        m_Served.fetch_add(1);
        return Answer("200 OK", "Content-Type: application/json\r\n", std::string(3000, 'x'));
    }

    bool m_OwnJobs = false;
    std::atomic<int> m_Served{0};
    Seam<WebConnectionFunctions>::ScopedOverride m_Connection{GetShellWebConnectionFunctions()};
    Seam<TransportiPhoneServices>::ScopedOverride m_Callbacks{&GetShellTransportServices()};
    LoopbackServer m_Server{[this](const ReceivedRequest& request) { return Serve(request); }};
};

TEST_F(RestClientStressTest, ReleasingTheClientAndDestroyingItsDownloaderWhileTheAnswerArrivesIsSafe)
{
    constexpr int kRounds = 400;
    std::mt19937 random(175);
    const std::string url = m_Server.Url("/events");
    int answered = 0;
    int arriving = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        auto* listener = new RecordingListener();
        auto* downloader = new KeepingDownloader(listener);
        auto* client = new WebRequestRestClient();
        client->SetURL(url.c_str());
        client->SetDownloader(downloader);
        client->SetRequestHeader("Content-Type", "application/json");
        const std::string body = "{\"round\":" + std::to_string(round) + "}";
        client->SetBody(body.data(), body.size());
        const int served = m_Served.load();
        ASSERT_EQ(client->Post(), 0);
        // Let go at a different moment of the answer each round: at once,
        // once the server has answered, somewhere while the answer's pieces
        // arrive, or once the whole answer is in (so that some rounds surely
        // release a client whose answer came, however the threads run).
        const uint32_t moment = random() % 4;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        if (moment >= 1)
            while (m_Served.load() == served && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
        if (moment == 2)
        {
            const uint32_t spins = random() % 2000;
            for (uint32_t i = 0; i < spins && !downloader->IsDone(); ++i)
                std::this_thread::yield();
        }
        if (moment == 3)
            while (!downloader->IsDone() && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
        if (downloader->IsDone())
            ++answered;
        else if (m_Served.load() != served)
            ++arriving;
        // Half the rounds let the request go, the other half the client's
        // destruction does it; either way the downloader and its listener
        // go right after.
        if ((round & 1) == 0)
        {
            client->ReleaseRequest();
            delete downloader;
            delete listener;
            delete client;
        }
        else
        {
            delete client;
            delete downloader;
            delete listener;
        }
    }
    // Some answers must have come while the client still held the request,
    // and some clients must have gone while their answer was on its way
    // (served, not yet taken in whole), or the rounds did not test the race.
    EXPECT_GT(answered, 0) << arriving << " rounds released with the answer on its way";
    EXPECT_GT(arriving, 0) << answered << " rounds released with the answer in";
}

// The listener lets its client go from within its notice, on the request's
// completion thread, while the owner waits: no deadlock, the notice comes
// once, and the owner may then destroy everything.
struct ReleasingListener : IRestDownloaderListener
{
    void OnDownloadDone(RestDownloader&) override
    {
        client->ReleaseRequest();
        done.store(done.load() + 1);
    }
    WebRequestRestClient* client = nullptr;
    std::atomic<int> done{0};
};

TEST_F(RestClientStressTest, AListenerThatReleasesItsClientFromItsNoticeDoesNotDeadlock)
{
    constexpr int kRounds = 100;
    const std::string url = m_Server.Url("/config");
    for (int round = 0; round < kRounds; ++round)
    {
        ReleasingListener listener;
        RestDownloader downloader(&listener);
        WebRequestRestClient client;
        listener.client = &client;
        client.SetURL(url.c_str());
        client.SetDownloader(&downloader);
        ASSERT_EQ(client.Get(), 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (listener.done.load() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        ASSERT_EQ(listener.done.load(), 1) << "round " << round;
        EXPECT_EQ(client.GetRequest(), nullptr);
    }
}
} // namespace rest_client_stress
