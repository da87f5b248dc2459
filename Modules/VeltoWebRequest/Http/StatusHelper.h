#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"

// The response of one transmission: its status code (0 until the transport
// sets it), its headers and its reason text. The status code is set on the
// connection's delivery thread while an abort on the main thread may read it.
class StatusHelper
{
public:
    StatusHelper() : m_ReasonText(kMemWebRequest) {}
    virtual ~StatusHelper() = default;

    virtual int64_t GetStatusCode() const { return m_StatusCode.load(std::memory_order_acquire); }
    virtual void SetStatusCode(int64_t code) { m_StatusCode.store(code, std::memory_order_release); }
    virtual bool IsHttpError() const { return GetStatusCode() >= 400; }
    virtual bool IsFinalResponse() const;
    virtual bool IsRedirectCode() const;

    // A redirect code, except that a 300 counts only when it names a "Location".
    bool IsRedirect() const;

    HeaderHelper& GetHeaders() { return m_Headers; }
    const HeaderHelper& GetHeaders() const { return m_Headers; }
    const core::string& GetReasonText() const { return m_ReasonText; }

private:
    std::atomic<int64_t> m_StatusCode{0};
    HeaderHelper m_Headers;
    core::string m_ReasonText;
};

// The responses of a request, one record per transmission, oldest first.
// Records keep their place in memory while the list lives (a transport fills
// the newest one).
class ResponseHelper
{
public:
    ResponseHelper() : m_Records(kMemWebRequest) {}
    ~ResponseHelper() { Clear(); }
    ResponseHelper(const ResponseHelper&) = delete;
    ResponseHelper& operator=(const ResponseHelper&) = delete;

    // A new empty record at the end.
    StatusHelper& Append();
    size_t GetCount() const { return m_Records.size(); }
    // The newest record, or null before the first transmission.
    StatusHelper* GetLast() const { return m_Records.empty() ? nullptr : m_Records.back(); }
    // The oldest record (the first hop after redirects), or null.
    StatusHelper* GetFirst() const { return m_Records.empty() ? nullptr : m_Records[0]; }
    void Clear();

private:
    dynamic_array<StatusHelper*> m_Records;
};

bool IsRedirectStatusCode(int64_t code);

// The reason phrase of a status code; "Unknown HTTP status" for codes the
// table does not hold. Never null.
const char* GetHttpStatusText(int64_t code);

// The redirect limit of a request and the redirects it has followed.
class RedirectHelper
{
public:
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultLimit = 32;
    static constexpr int kMaxLimit = 128;

    // 29 when the limit is above 128 or below the redirects already followed;
    // a negative limit means no limit. 0 otherwise.
    int64_t SetRedirectLimit(int limit);

    // Counts a redirect code; 18 when that passes a set limit, otherwise 0.
    int64_t CountRedirect(int64_t code);

    uint32_t GetLimit() const { return m_Limit; }
    uint32_t GetCount() const { return m_Count; }

private:
    uint32_t m_Limit = kDefaultLimit;
    uint32_t m_Count = 0;
};
