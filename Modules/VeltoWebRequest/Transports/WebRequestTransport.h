#pragma once

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class CertificateHandler;
class DownloadHandler;
class HeaderHelper;
class StatusHelper;
class UploadHandler;

// HTTP methods of a request.
enum WebRequestMethod : uint32_t
{
    kWebRequestMethodGet = 0,
    kWebRequestMethodPost = 1,
    kWebRequestMethodPut = 2,
    kWebRequestMethodHead = 3,
    kWebRequestMethodCustom = 4,
};

// Who waits for an asynchronous transport: told once, from the transport's
// thread, when the transmission has ended, with the transport's result.
class TransportCompletion
{
public:
    virtual void OnTransportComplete(int64_t result) = 0;

protected:
    ~TransportCompletion() = default;
};

// One transmission of a request, as the request hands it to its transport.
// The handlers and the record are borrowed for the transmission.
struct TransportRequestData
{
    core::string url{kMemWebRequest};
    // Milliseconds; 0 none, all ones no limit.
    uint64_t timeout = 0;
    uint32_t method = kWebRequestMethodGet;
    core::string customMethod{kMemWebRequest};
    bool chunkedTransfer = false;
    const HeaderHelper* headers = nullptr;
    // Null when this transmission carries no body.
    UploadHandler* uploadHandler = nullptr;
    DownloadHandler* downloadHandler = nullptr;
    // The new response record the transport fills.
    StatusHelper* response = nullptr;
    CertificateHandler* certificateHandler = nullptr;
    TransportCompletion* request = nullptr;
};

inline constexpr uint64_t kWebRequestNoTimeout = 0xFFFFFFFFFFFFFFFFull;

// Moves one transmission over the wire and feeds the response into the
// record and the download handler.
class VeltoWebRequestTransport
{
public:
    virtual ~VeltoWebRequestTransport() = default;
    virtual void Abort() = 0;
    virtual void ReleaseConnection() = 0;
    virtual void CancelConnection() = 0;
    virtual int64_t GetResult() = 0;
    virtual int64_t Send(const TransportRequestData& data) = 0;
    virtual int64_t GetResponseResult() = 0;
    virtual int64_t GetResponseCode() = 0;
    virtual bool IsSynchronous() = 0;
};

// A "file://" URL whose host is empty, "localhost" or "127.0.0.1" (ASCII
// case ignored).
bool IsLocalFileURL(const char* url);
