#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/OperationQueue.h"
#include "Host/iOS/URLConnection.h"
#include "Shell/WWWConnection.h"

#include "Shell/Tests/LoopbackServerSupport.h"

namespace
{
using namespace loopback;

// The engine transport's double: records every callback as a line, where it
// ran, and offers an upload body in chunks.
class RecordingTransport : public TransportiPhoneServices
{
public:
    std::vector<uint8_t> upload;
    size_t uploadOffset = 0;
    std::vector<uint8_t> acceptedCertificate;
    std::vector<uint8_t> receivedCertificate;
    // Holds the chunks after the first until ReleaseRest, so a test sees the
    // state between the send and the first progress report.
    bool holdRest = false;

    void OnResponseStatus(void* udata, int64_t status) override { Record(udata, "status " + std::to_string(status)); }
    void OnResponseHeader(void* udata, const char* name, const char* value) override
    {
        Record(udata, std::string("header ") + name + ": " + value);
    }
    void OnResponseDone(void* udata, uint32_t expectedLength) override { Record(udata, "done " + std::to_string(expectedLength)); }
    void OnReceiveData(void* udata, const uint8_t* bytes, uint32_t length, uint32_t expectedLength) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Body.append(reinterpret_cast<const char*>(bytes), length);
        m_DataExpected = expectedLength;
        Where();
        (void)udata;
    }
    void OnBytesSent(void* udata, uint64_t total) override { Record(udata, "sent " + std::to_string(total)); }
    const uint8_t* GetUploadChunk(void* udata, size_t* count) override
    {
        (void)udata;
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (holdRest && uploadOffset > 0)
            m_Changed.wait(lock, [this]() { return m_RestReleased; });
        *count = std::min(*count, upload.size() - uploadOffset);
        return *count > 0 ? upload.data() + uploadOffset : nullptr;
    }
    void ConsumeUploadBytes(void* udata, size_t count) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            uploadOffset += count;
        }
        Record(udata, "consume " + std::to_string(count));
    }
    int OnServerCertificate(void* udata, const uint8_t* der, size_t length) override
    {
        Record(udata, "certificate");
        std::lock_guard<std::mutex> lock(m_Mutex);
        receivedCertificate.assign(der, der + length);
        return receivedCertificate == acceptedCertificate ? 1 : 0;
    }
    void OnFailWithError(void* udata, int32_t code) override { Record(udata, "fail " + std::to_string(code)); }
    void OnFinished(void* udata) override
    {
        Record(udata, "finished");
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Finished = true;
        m_Changed.notify_all();
    }

    void ReleaseRest()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_RestReleased = true;
        m_Changed.notify_all();
    }
    // A bound for a transfer that never ends, not a pace: a loaded machine
    // under the sanitizers has taken more than ten seconds for a loopback
    // handshake.
    bool WaitForFinished(double seconds = 60.0)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::duration<double>(seconds), [this]() { return m_Finished; });
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    std::string Body() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Body;
    }
    uint32_t DataExpected() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_DataExpected;
    }
    // Every callback ran on the web operation queue, none on the main thread.
    bool AllOnWebQueue() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_OffQueue == 0 && m_Calls > 0;
    }
    bool Contains(const std::string& event) const
    {
        for (const std::string& line : Events())
            if (line == event)
                return true;
        return false;
    }

private:
    void Record(void* udata, const std::string& event)
    {
        (void)udata;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
        Where();
    }
    void Where()
    {
        ++m_Calls;
        ios::OperationQueue* queue = ios::OperationQueue::Current();
        if (queue == nullptr || queue->Name() != "com.velto3d.WebOperationQueue" || std::this_thread::get_id() == s_MainThread)
            ++m_OffQueue;
    }

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Events;
    std::string m_Body;
    uint32_t m_DataExpected = 0;
    bool m_Finished = false;
    bool m_RestReleased = false;
    int m_Calls = 0;
    int m_OffQueue = 0;

public:
    static std::thread::id s_MainThread;
};
std::thread::id RecordingTransport::s_MainThread;

constexpr uint32_t kNoTimeOut = 0xFFFFFFFFu;

class WWWConnectionTests : public ::testing::Test
{
protected:
    void SetUp() override { RecordingTransport::s_MainThread = std::this_thread::get_id(); }
    void TearDown() override
    {
        m_Transport.ReleaseRest();
        for (VeltoWWWConnectionDelegate* delegate : m_Delegates)
            VeltoWebConnectionDestroy(delegate);
        ios::URLConnection::WaitForAllTransfers();
        WebOperationQueue()->WaitUntilAllOperationsAreFinished();
    }

    VeltoWWWConnectionDelegate* Create(const char* method, const std::string& url, const WebHeaderDictionary& headers = {})
    {
        VeltoWWWConnectionDelegate* delegate = VeltoWebConnectionCreate(&m_Transport, method, headers, url.c_str());
        m_Delegates.push_back(delegate);
        return delegate;
    }
    // Waits for the transfers, then for the messages they queued.
    void Settle()
    {
        ios::URLConnection::WaitForAllTransfers();
        WebOperationQueue()->WaitUntilAllOperationsAreFinished();
    }

    RecordingTransport m_Transport;
    Seam<TransportiPhoneServices>::ScopedOverride m_TransportSeam{&m_Transport};
    std::vector<VeltoWWWConnectionDelegate*> m_Delegates;
};

TEST_F(WWWConnectionTests, InMemoryBodyGoesWithItsLengthAndEveryCallbackRunsOnTheWebQueue)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 5\r\nX-Answer: yes\r\n", "hello"); });
    VeltoWWWConnectionDelegate* delegate = Create("POST", server.Url("/post"), {{"X-Asked", "1"}});
    VeltoWebConnectionSend(delegate, "0123456789", 10, nullptr, kNoTimeOut, false);
    ASSERT_TRUE(m_Transport.WaitForFinished());
    Settle();

    std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/post");
    ASSERT_NE(request.Header("Content-Length"), nullptr);
    EXPECT_EQ(*request.Header("Content-Length"), "10");
    EXPECT_EQ(request.Header("Transfer-Encoding"), nullptr);
    ASSERT_NE(request.Header("X-Asked"), nullptr);
    EXPECT_EQ(request.body, "0123456789");
    EXPECT_EQ(delegate->request()->httpBodyStream.Get(), nullptr);

    std::vector<std::string> events = m_Transport.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(m_Transport.Contains("sent 10"));
    EXPECT_TRUE(m_Transport.Contains("status 200"));
    EXPECT_TRUE(m_Transport.Contains("header X-Answer: yes"));
    EXPECT_TRUE(m_Transport.Contains("done 5"));
    EXPECT_EQ(events.back(), "finished");
    EXPECT_EQ(m_Transport.Body(), "hello");
    EXPECT_EQ(m_Transport.DataExpected(), 5u);
    EXPECT_TRUE(m_Transport.AllOnWebQueue());
}

TEST_F(WWWConnectionTests, StreamedBodyGoesChunkedFirstChunkAtSendTheRestAtProgress)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 0\r\n", ""); });
    m_Transport.upload.resize(1500);
    for (size_t i = 0; i < m_Transport.upload.size(); ++i)
        m_Transport.upload[i] = static_cast<uint8_t>('a' + i % 26);
    m_Transport.holdRest = true;
    VeltoWWWConnectionDelegate* delegate = Create("PUT", server.Url("/upload"));
    VeltoWebConnectionSend(delegate, nullptr, 1500, nullptr, kNoTimeOut, false);
    // The first chunk went into the stream at send, and the stream stays open
    // (the rest is held until released, however fast the transfer runs).
    std::vector<std::string> atSend = m_Transport.Events();
    ASSERT_FALSE(atSend.empty());
    EXPECT_EQ(atSend[0], "consume 1024");
    EXPECT_FALSE(m_Transport.Contains("consume 476"));
    EXPECT_NE(delegate->outputStream.Get(), nullptr);
    m_Transport.ReleaseRest();
    ASSERT_TRUE(m_Transport.WaitForFinished());
    Settle();

    std::vector<std::string> events = m_Transport.Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1], "sent 1024");
    EXPECT_EQ(events[2], "consume 476");
    EXPECT_EQ(delegate->outputStream.Get(), nullptr);
    EXPECT_TRUE(m_Transport.Contains("sent 1500"));
    std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& request = requests[0];
    EXPECT_EQ(request.method, "PUT");
    ASSERT_NE(request.Header("Transfer-Encoding"), nullptr);
    EXPECT_EQ(*request.Header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(request.body, std::string(m_Transport.upload.begin(), m_Transport.upload.end()));
}

TEST_F(WWWConnectionTests, SourceOfferingNothingSendsNoBody)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 0\r\n", ""); });
    VeltoWWWConnectionDelegate* delegate = Create("POST", server.Url("/empty"));
    VeltoWebConnectionSend(delegate, nullptr, 64, nullptr, kNoTimeOut, false);
    ASSERT_TRUE(m_Transport.WaitForFinished());
    Settle();
    std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("Transfer-Encoding"), nullptr);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(delegate->request()->httpBodyStream.Get(), nullptr);
    EXPECT_FALSE(m_Transport.Contains("consume 0"));
}

TEST_F(WWWConnectionTests, RedirectIsReportedAsTheResponseAndEndsTheConnection)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("302 Found", "Location: /moved?to=here\r\nContent-Length: 5\r\n", "moved"); });
    VeltoWWWConnectionDelegate* delegate = Create("GET", server.Url("/old"));
    VeltoWebConnectionSend(delegate, nullptr, 0, nullptr, kNoTimeOut, false);
    Settle();

    EXPECT_TRUE(m_Transport.Contains("status 302"));
    EXPECT_TRUE(m_Transport.Contains("header Location: " + server.Url("/moved?to=here")));
    EXPECT_TRUE(m_Transport.Contains("header Content-Length: 5"));
    EXPECT_EQ(m_Transport.Events().back(), "done 0");
    EXPECT_FALSE(m_Transport.Contains("finished"));
    EXPECT_EQ(m_Transport.Body(), "");
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(delegate->status(), 302);
}

TEST_F(WWWConnectionTests, ResponseWithoutLengthReportsZero)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "", "unsized body"); });
    VeltoWWWConnectionDelegate* delegate = Create("GET", server.Url("/unsized"));
    VeltoWebConnectionSend(delegate, nullptr, 0, nullptr, kNoTimeOut, false);
    ASSERT_TRUE(m_Transport.WaitForFinished());
    Settle();
    EXPECT_TRUE(m_Transport.Contains("done 0"));
    EXPECT_EQ(m_Transport.Body(), "unsized body");
    EXPECT_EQ(m_Transport.DataExpected(), 0u);
    EXPECT_EQ(m_Transport.Events().back(), "finished");
}

TEST_F(WWWConnectionTests, CredentialsLeaveTheUrlAndAnswerOneChallengeOnly)
{
    struct Case
    {
        const char* name;
        bool acceptCredentials;
        std::vector<std::string> tail;
        size_t requests;
    };
    const Case cases[] = {
        {"accepted", true, {"status 200"}, 2},
        {"refused again", false, {"fail -1012", "finished"}, 2},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        RecordingTransport transport;
        Seam<TransportiPhoneServices>::ScopedOverride seam(&transport);
        bool accept = test.acceptCredentials;
        LoopbackServer server([accept](const ReceivedRequest& request) {
            const std::string* authorization = request.Header("Authorization");
            if (accept && authorization != nullptr && *authorization == "Basic dXNlcjpzZWNyZXQ=")
                return Answer("200 OK", "Content-Length: 2\r\n", "ok");
            return Answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n", "");
        });
        std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/private/page?a=1&b=2#part";
        VeltoWWWConnectionDelegate* delegate = VeltoWebConnectionCreate(&transport, "GET", {}, url.c_str());
        EXPECT_EQ(delegate->url().AbsoluteString(), "http://127.0.0.1:" + std::to_string(server.Port()) + "/private/page?a=1&b=2#part");
        EXPECT_EQ(delegate->user(), "user");
        EXPECT_EQ(delegate->password(), "secret");
        VeltoWebConnectionSend(delegate, nullptr, 0, nullptr, kNoTimeOut, false);
        ASSERT_TRUE(transport.WaitForFinished());
        Settle();

        std::vector<ReceivedRequest> requests = server.Requests();
        ASSERT_EQ(requests.size(), test.requests);
        EXPECT_EQ(requests[0].target, "/private/page?a=1&b=2");
        EXPECT_EQ(requests[0].Header("Authorization"), nullptr);
        ASSERT_NE(requests[1].Header("Authorization"), nullptr);
        EXPECT_EQ(delegate->retryCount(), test.acceptCredentials ? 1 : 2);
        std::vector<std::string> events = transport.Events();
        for (const std::string& expected : test.tail)
            EXPECT_TRUE(transport.Contains(expected)) << expected;
        if (test.acceptCredentials)
        {
            EXPECT_EQ(transport.Body(), "ok");
            EXPECT_FALSE(transport.Contains("status 401"));
        }
        VeltoWebConnectionDestroy(delegate);
    }
}

TEST_F(WWWConnectionTests, RefusedAndTimedOutConnectionsFailWithTheirCodesThenFinish)
{
    // A port nobody listens on.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    int closedPort = ntohs(address.sin_port);
    close(probe);
    LoopbackServer silent([](const ReceivedRequest&) { return std::string(kHang); });

    struct Case
    {
        std::string url;
        uint32_t timeout;
        const char* failure;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", kNoTimeOut, "fail -1004"},
        {silent.Url("/slow"), 1, "fail -1001"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.url);
        RecordingTransport transport;
        Seam<TransportiPhoneServices>::ScopedOverride seam(&transport);
        VeltoWWWConnectionDelegate* delegate = VeltoWebConnectionCreate(&transport, "GET", {}, test.url.c_str());
        VeltoWebConnectionSend(delegate, nullptr, 0, nullptr, test.timeout, false);
        ASSERT_TRUE(transport.WaitForFinished());
        Settle();
        EXPECT_EQ(transport.Events(), (std::vector<std::string>{test.failure, "finished"}));
        EXPECT_TRUE(transport.AllOnWebQueue());
        VeltoWebConnectionDestroy(delegate);
    }
}

TEST_F(WWWConnectionTests, PlainHttpMessageOncePerDelegate)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 0\r\n", ""); });
    const std::string message = "You are using download over http.";
    auto count = [&](const std::string& text) {
        size_t found = 0;
        for (size_t at = text.find(message); at != std::string::npos; at = text.find(message, at + 1))
            ++found;
        return found;
    };
    testing::internal::CaptureStderr();
    VeltoWWWConnectionDelegate* first = Create("GET", server.Url("/a"));
    Create("GET", "HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/b");
    Create("GET", "https://127.0.0.1:1/c");
    VeltoWebConnectionSend(first, nullptr, 0, nullptr, kNoTimeOut, false);
    ASSERT_TRUE(m_Transport.WaitForFinished());
    Settle();
    EXPECT_EQ(count(testing::internal::GetCapturedStderr()), 2u);
}

TEST_F(WWWConnectionTests, CancelBeforeSendNeverConnects)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 0\r\n", ""); });
    VeltoWWWConnectionDelegate* delegate = Create("GET", server.Url("/never"));
    VeltoWebConnectionCancel(delegate);
    VeltoWebConnectionSend(delegate, nullptr, 0, nullptr, kNoTimeOut, false);
    Settle();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Accepted(), 0);
    EXPECT_TRUE(m_Transport.Events().empty());
}

TEST_F(WWWConnectionTests, ServerCertificateGoesToTheTransportWhichDecides)
{
    struct Case
    {
        const char* name;
        bool wantCertificate;
        bool accept;
        std::vector<std::string> events;
        size_t requests;
    };
    const Case cases[] = {
        {"accepted by the transport", true, true, {"certificate", "status 200", "header Content-Length: 2", "header Connection: close", "done 2", "finished"}, 1},
        {"refused by the transport", true, false, {"certificate", "fail -1012", "finished"}, 0},
        {"no certificate callback: the system's roots refuse it", false, true, {"fail -1202", "finished"}, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        RecordingTransport transport;
        if (test.accept)
            transport.acceptedCertificate = SharedCertificate().der;
        Seam<TransportiPhoneServices>::ScopedOverride seam(&transport);
        LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 2\r\n", "ok"); }, true);
        VeltoWWWConnectionDelegate* delegate = VeltoWebConnectionCreate(&transport, "GET", {}, server.Url("/secure").c_str());
        VeltoWebConnectionSend(delegate, nullptr, 0, nullptr, kNoTimeOut, test.wantCertificate);
        ASSERT_TRUE(transport.WaitForFinished());
        Settle();
        EXPECT_EQ(transport.Events(), test.events);
        EXPECT_EQ(server.Requests().size(), test.requests);
        if (test.wantCertificate)
        {
            EXPECT_EQ(transport.receivedCertificate, SharedCertificate().der);
        }
        VeltoWebConnectionDestroy(delegate);
    }
}

TEST_F(WWWConnectionTests, ClassSettingsMustNameADelegateSubclassAndAProvider)
{
    struct Asserted
    {
        std::string text;
    };
    {
        Seam<ios::AssertionHandlerServices>::ScopedOverride asserting(
            ios::AssertionHandlerServices{.handle = [](const ios::AssertionFailure& failure) { throw Asserted{failure.text}; }});
        WWWConnectionClassSettings saved = GetWWWConnectionClassSettings();
        auto text = [](const std::function<void()>& call) {
            try
            {
                call();
            }
            catch (const Asserted& asserted)
            {
                return asserted.text;
            }
            return std::string();
        };
        GetWWWConnectionClassSettings().delegateClassName = "NSObject";
        EXPECT_EQ(text([]() { VeltoWWWConnectionDelegate::newDelegateWithCStringURL("https://127.0.0.1/", nullptr); }),
                  "You MUST subclass VeltoWWWConnectionDelegate");
        GetWWWConnectionClassSettings() = saved;
        GetWWWConnectionClassSettings().requestProviderClassName = "NSObject";
        EXPECT_EQ(text([]() { VeltoWWWConnectionDelegate::newRequestForHTTPMethod("GET", ios::URL(), {}); }),
                  "You MUST implement VeltoWWWRequestProvider protocol");
        GetWWWConnectionClassSettings() = saved;
    }

    ios::URL url;
    ASSERT_TRUE(ios::URL::Parse("https://127.0.0.1/x", url));
    ios::Ref<ios::URLRequest> request = VeltoWWWConnectionDelegate::newRequestForHTTPMethod("PATCH", url, {{"A", "1"}, {"B", "2"}});
    EXPECT_EQ(request->httpMethod, "PATCH");
    EXPECT_EQ(request->cachePolicy, 1);
    EXPECT_EQ(request->headerFields, (WebHeaderDictionary{{"A", "1"}, {"B", "2"}}));
}
// The delegate that accepts any certificate is named in one warning when the
// setting chooses it, not at each connection it makes.
TEST_F(WWWConnectionTests, ChoosingTheSelfSignedDelegateWarnsOnce)
{
    const WWWConnectionClassSettings saved = GetWWWConnectionClassSettings();
    const std::string warning = "accept any server certificate: the connection delegate class is VeltoWWWConnectionSelfSignedCertDelegate.";
    auto countWarnings = [&](const std::vector<const char*>& classes)
    {
        testing::internal::CaptureStderr();
        for (const char* name : classes)
        {
            GetWWWConnectionClassSettings().delegateClassName = name;
            EXPECT_NE(VeltoWWWConnectionDelegate::newDelegateWithCStringURL("https://127.0.0.1/", nullptr).Get(), nullptr);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        size_t count = 0;
        for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1))
            ++count;
        return count;
    };
    const char* const plain = "VeltoWWWConnectionDelegate";
    const char* const selfSigned = "VeltoWWWConnectionSelfSignedCertDelegate";
    EXPECT_EQ(countWarnings({plain, selfSigned, selfSigned, selfSigned}), 1u);
    EXPECT_EQ(countWarnings({plain, plain}), 0u);
    EXPECT_EQ(countWarnings({selfSigned, selfSigned}), 1u) << "chosen again after the plain delegate";
    GetWWWConnectionClassSettings() = saved;
}
// The threads of this process that still run, as the kernel lists them: a
// joined thread's entry may linger a moment in its exit states (Z, X).
size_t ProcessThreadCount()
{
    size_t count = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        const char state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 'X';
        count += state != 'Z' && state != 'X' ? 1 : 0;
    }
    return count;
}

// Counts the connection's ends on the transfer's own thread.
class FinishCountingDelegate : public ios::URLConnectionDelegate
{
public:
    void DidFinishLoading(ios::URLConnection*) override { ++finished; }
    void DidFailWithError(ios::URLConnection*, int32_t) override { ++finished; }
    std::atomic<int> finished{0};
};

TEST(URLConnectionTransfers, WaitingForAllTransfersLeavesNoTransferThreadRunning)
{
    LoopbackServer server([](const ReceivedRequest&) { return Answer("200 OK", "Content-Length: 2\r\n", "ok"); });
    ios::URL url;
    ASSERT_TRUE(ios::URL::Parse(server.Url("/thread"), url));
    const auto transferOnce = [&url]()
    {
        ios::Ref<ios::URLRequest> request = ios::MakeRef<ios::URLRequest>();
        request->url = url;
        ios::Ref<FinishCountingDelegate> delegate = ios::MakeRef<FinishCountingDelegate>();
        ios::Ref<ios::URLConnection> connection = ios::MakeRef<ios::URLConnection>(request.Get(), delegate.Get());
        connection->Start();
        ios::URLConnection::WaitForAllTransfers();
        EXPECT_EQ(delegate->finished.load(), 1);
    };
    // The first transfer starts what stays for the process (the library's
    // own state, the server's connection threads).
    transferOnce();
    const size_t before = ProcessThreadCount();
    int leftRunning = 0;
    for (int i = 0; i < 200; ++i)
    {
        transferOnce();
        leftRunning += ProcessThreadCount() > before ? 1 : 0;
    }
    EXPECT_EQ(leftRunning, 0) << "of 200 waits, those after which a transfer's thread still ran";
}
} // namespace
