#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/VeltoWebRequest/Transports/WebRequestTransport.h"

// Reads a local file through the engine's file system, GET only. Synchronous:
// Send delivers the whole file, in chunks of kChunkSize, before it returns.
class TransportVFS : public VeltoWebRequestTransport
{
public:
    static constexpr uint64_t kChunkSize = 32768;

    void Abort() override { m_Aborted.store(true, std::memory_order_release); }
    void ReleaseConnection() override {}
    void CancelConnection() override {}
    int64_t GetResult() override;
    // 17 when aborted, 36 for a method other than GET, 10 (response code
    // 404) for a file that does not open, 12 for a file shorter than its
    // size, 17 after a chunk the handler did not take whole, the handler's
    // own error when it reports one, else 0 (response code 200).
    int64_t Send(const TransportRequestData& data) override;
    int64_t GetResponseResult() override { return 0; }
    int64_t GetResponseCode() override { return m_ResponseCode; }
    bool IsSynchronous() override { return true; }

private:
    // Abort comes from other threads while Send reads.
    std::atomic<bool> m_Aborted{false};
    int64_t m_ResponseCode = 0;
};

// The file path of a "file://" URL: without the prefix and without a
// "localhost" or "127.0.0.1" host; a URL without the prefix unchanged.
core::string GetLocalFilePath(const char* url);
