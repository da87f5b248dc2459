/*
 * Keeps the responses of a request, classifies their status codes and enforces the redirect limit.
 * ResponseHelper owns one separately allocated record per transmission; the record's code then
 * drives the redirect and final-response tests. RedirectHelper keeps its own count, using the same
 * IsRedirectStatusCode test, so a change there reaches both.
 */
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"

#include <new>

#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Allocator/Memory.h"

StatusHelper& ResponseHelper::Append()
{
    // Each record has its own allocation and the list holds just the pointer, so growing the list
    // does not move a record a transport is filling.
    StatusHelper* record = new (VELTO_MALLOC(kMemWebRequest, sizeof(StatusHelper))) StatusHelper();
    m_Records.push_back(record);
    return *record;
}

// Pointers from GetFirst, GetLast or Append dangle after this. The list is left empty, so the
// destructor's own call finds nothing to free twice.
void ResponseHelper::Clear()
{
    for (StatusHelper* record : m_Records)
    {
        record->~StatusHelper();
        VELTO_FREE(kMemWebRequest, record);
    }
    m_Records.clear_dealloc();
}

bool IsRedirectStatusCode(int64_t code)
{
    // Leaves 300, 301, 302, 303, 305, 307 and 308.
    return code >= 300 && code <= 308 && code != 304 && code != 306;
}

bool StatusHelper::IsRedirectCode() const
{
    return IsRedirectStatusCode(GetStatusCode());
}

// Goes by the code alone and does not look at "Location". A 304 is final, since it is not a
// redirect code.
bool StatusHelper::IsFinalResponse() const
{
    const int64_t code = GetStatusCode();
    return !IsRedirectCode() && code != 100 && code != 101;
}

bool StatusHelper::IsRedirect() const
{
    if (!IsRedirectCode())
        return false;
    return GetStatusCode() != 300 || m_Headers.GetHeader("Location") != nullptr;
}

const char* GetHttpStatusText(int64_t code)
{
    struct StatusText
    {
        int code;
        const char* text;
    };
    static constexpr StatusText kTexts[] = {
        {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"},
        {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
        {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
        {208, "Already Reported"}, {226, "IM Used"},
        {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
        {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
        {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
        {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
        {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
        {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
        {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"},
        {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
        {510, "Not Extended"}, {511, "Network Authentication Required"},
    };
    // Adding or removing an entry means changing this number too.
    static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 60);
    for (const StatusText& entry : kTexts)
        if (entry.code == code)
            return entry.text;
    return "Unknown HTTP status";
}

int64_t RedirectHelper::SetRedirectLimit(int limit)
{
    // The sign is tested before the cast, which would turn a negative limit into a huge one. With
    // 3 redirects followed, a limit of 2 is refused and 3 is accepted.
    if (limit > kMaxLimit || (limit >= 0 && static_cast<uint32_t>(limit) < m_Count))
        return kWebErrorRedirectLimitInvalid;
    m_Limit = limit < 0 ? kNoLimit : static_cast<uint32_t>(limit);
    return kWebErrorNone;
}

int64_t RedirectHelper::CountRedirect(int64_t code)
{
    if (!IsRedirectStatusCode(code))
        return kWebErrorNone;
    // Counted before the comparison, and also without a limit: with a limit of 2, two redirects
    // pass and the third makes the count 3 and answers 18.
    ++m_Count;
    if (m_Limit != kNoLimit && m_Count > m_Limit)
        return kWebErrorTooManyRedirects;
    return kWebErrorNone;
}
