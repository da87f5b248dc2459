#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/OperationQueue.h"
#include "Host/iOS/URLConnection.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/WWWConnection.h"

namespace
{
// Counts each transport's callbacks; the transports are the addresses of
// the slots of one array.
class CountingTransport : public TransportiPhoneServices
{
public:
    struct Counts
    {
        int status = 0;
        int finished = 0;
        int failed = 0;
        std::string body;
    };

    void OnResponseStatus(void* udata, int64_t status) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Counts[udata].status = static_cast<int>(status);
    }
    void OnReceiveData(void* udata, const uint8_t* bytes, uint32_t length, uint32_t expectedLength) override
    {
        (void)expectedLength;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Counts[udata].body.append(reinterpret_cast<const char*>(bytes), length);
    }
    void OnFailWithError(void* udata, int32_t code) override
    {
        (void)code;
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Counts[udata].failed;
    }
    void OnFinished(void* udata) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Counts[udata].finished;
    }
    Counts Get(void* udata)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Counts[udata];
    }

private:
    std::mutex m_Mutex;
    std::map<void*, Counts> m_Counts;
};

TEST(WWWConnectionStressTests, ConcurrentRequestsWithCancelsEachFinishOnceOrStaySilent)
{
    CountingTransport transport;
    Seam<TransportiPhoneServices>::ScopedOverride seam(&transport);
    loopback::LoopbackServer server(
        [](const loopback::ReceivedRequest& request) { return loopback::Answer("200 OK", "Content-Length: " + std::to_string(request.target.size()) + "\r\n", request.target); });
    constexpr int kRequests = 20;
    int slots[kRequests] = {};
    std::vector<VeltoWWWConnectionDelegate*> delegates;
    for (int i = 0; i < kRequests; ++i)
    {
        std::string path = "/request/" + std::to_string(i);
        VeltoWWWConnectionDelegate* delegate = VeltoWebConnectionCreate(&slots[i], "GET", {}, server.Url(path).c_str());
        VeltoWebConnectionSend(delegate, nullptr, 0, nullptr, 10, false);
        delegates.push_back(delegate);
    }
    // Every third request is cancelled while the others run; every fifth of
    // those is destroyed at once.
    for (int i = 0; i < kRequests; i += 3)
    {
        VeltoWebConnectionCancel(delegates[static_cast<size_t>(i)]);
        if (i % 5 == 0)
        {
            VeltoWebConnectionDestroy(delegates[static_cast<size_t>(i)]);
            delegates[static_cast<size_t>(i)] = nullptr;
        }
    }
    ios::URLConnection::WaitForAllTransfers();
    WebOperationQueue()->WaitUntilAllOperationsAreFinished();

    for (int i = 0; i < kRequests; ++i)
    {
        SCOPED_TRACE(i);
        CountingTransport::Counts counts = transport.Get(&slots[i]);
        EXPECT_LE(counts.finished, 1);
        if (i % 3 != 0)
        {
            EXPECT_EQ(counts.status, 200);
            EXPECT_EQ(counts.body, "/request/" + std::to_string(i));
            EXPECT_EQ(counts.finished, 1);
            EXPECT_EQ(counts.failed, 0);
        }
        if (delegates[static_cast<size_t>(i)] != nullptr)
            VeltoWebConnectionDestroy(delegates[static_cast<size_t>(i)]);
    }
}
} // namespace
