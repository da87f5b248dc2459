#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Utilities/NonCopyable.h"

// Decides whether a web request accepts a server's certificate, after the
// system's own trust evaluation let the connection go on. Counted as the
// upload handlers are.
class CertificateHandler : private NonCopyable
{
public:
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // At zero the handler is destroyed and freed under "WebRequest".
    void Release();

    // The server's certificate list (a TLS layer list handle); true accepts.
    // The base accepts nothing.
    virtual bool ValidateCertificate(void* certificateList)
    {
        (void)certificateList;
        return false;
    }

protected:
    CertificateHandler() = default;
    virtual ~CertificateHandler() = default;

    std::atomic<int32_t> m_RefCount{1};
};
