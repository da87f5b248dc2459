/*
 * Keeps what a download learns about its response and, in the buffer variant, collects the body in
 * one growing block. OnStart stamps the time, the header and length callbacks record type and
 * expected size, and OnReceiveData appends pieces. The byte count and start time feed the
 * remaining-time estimate, while stored and expected sizes feed the progress. A piece that finds
 * no memory leaves an error in m_Error and is reported as 0 bytes taken.
 */
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"

#include <cstring>
#include <new>

#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Modules/VeltoWebRequest/WebRequestClock.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Allocator/Memory.h"

DownloadHandler::DownloadHandler() : m_ContentType(kMemWebRequest) {}

void DownloadHandler::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last owner. The
    // acquire-release order makes the other owners' writes visible before destruction.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Must come before the destructor call, while the object is still whole.
    OnScriptingObjectReleased();
    this->~DownloadHandler();
    VELTO_FREE(kMemWebRequest, this);
}

int64_t DownloadHandler::OnStart()
{
    m_StartTime = GetWebRequestTime();
    return kWebErrorNone;
}

void DownloadHandler::RequestAbort()
{
    // Only raises a flag; nothing is stopped or freed here.
    m_AbortRequested.store(1, std::memory_order_release);
}

// Leading decimal digits; false when there are none. Saturates.
static bool ParseLength(const core::string& text, uint64_t& length)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i == text.size() || text[i] < '0' || text[i] > '9')
        return false;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // The test is made before multiplying, so the product cannot wrap. For
        // 18446744073709551616 the last step has value 1844674407370955161 against a limit of
        // 1844674407370955160, and the result stays at UINT64_MAX for further digits.
        value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    }
    length = value;
    return true;
}

void DownloadHandler::OnReceiveHeaders(const HeaderHelper& headers)
{
    if (const core::string* type = headers.GetHeader("Content-Type"))
        m_ContentType = *type;
    // The flag is stored after the length, so a thread that acquires the flag also sees the value.
    // Text such as "12abc" counts as 12; text without leading digits changes neither.
    if (const core::string* length = headers.GetHeader("Content-Length"))
        if (ParseLength(*length, m_ContentLength))
            m_ContentLengthKnown.store(1, std::memory_order_release);
}

double DownloadHandler::GetEstimatedTimeRemaining()
{
    // The time the bytes still expected take at the rate so far; the first
    // tenth of a second counts as a tenth, so an early estimate stays finite.
    const double received = static_cast<double>(m_BytesReceived);
    const uint64_t expected = GetExpectedLength();
    // Compared first because the unsigned difference would wrap when more arrived than expected.
    // With 250 of 1000 bytes after 0.05 s, elapsed becomes 0.1, the rate 2500 and the result 0.3
    // s.
    const double remaining = expected > m_BytesReceived ? static_cast<double>(expected - m_BytesReceived) : 0.0;
    double elapsed = GetWebRequestTime() - m_StartTime;
    if (elapsed < 0.1)
        elapsed = 0.1;
    if (remaining == 0.0)
        return 0.0;
    const double rate = received / elapsed;
    return remaining / rate;
}

DownloadHandlerBuffer* DownloadHandlerBuffer::Create()
{
    // Release frees with VELTO_FREE under the same label, so the object has to be built in memory
    // from this allocator and not by plain new.
    void* memory = VELTO_MALLOC(kMemWebRequest, sizeof(DownloadHandlerBuffer));
    return new (memory) DownloadHandlerBuffer();
}

DownloadHandlerBuffer::~DownloadHandlerBuffer()
{
    VELTO_FREE(kMemWebRequest, m_Data);
}

// OnReceiveData calls this with its lock object on m_DataMutex in place. On failure m_Data and
// m_Capacity keep their values, so the bytes already stored remain usable.
bool DownloadHandlerBuffer::Grow(uint64_t needed)
{
    if (needed <= m_Capacity)
        return true;
    // Doubling keeps appends cheap; when the double cannot be had, the exact
    // size may still fit.
    uint64_t doubled = m_Capacity > UINT64_MAX / 2 ? UINT64_MAX : m_Capacity * 2;
    // Capacity 64 with 100 needed tries 128, then 100. From an empty buffer the double is 0, so
    // both targets are the needed size.
    uint64_t targets[2] = {doubled > needed ? doubled : needed, needed};
    for (uint64_t target : targets)
    {
        // Where size_t is narrower than 64 bits, the cast below would cut the target down to a too
        // small block.
        if (target > SIZE_MAX)
            continue;
        void* grown = ReallocateMemory(m_Data, static_cast<size_t>(target), kDefaultMemoryAlignment, kMemWebRequest,
                                       kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (grown != nullptr)
        {
            m_Data = static_cast<uint8_t*>(grown);
            m_Capacity = target;
            return true;
        }
    }
    return false;
}

size_t DownloadHandlerBuffer::OnReceiveData(const void* bytes, size_t length)
{
    if (length == 0)
        return 0;
    if (GetCompletionError() != kWebErrorNone)
        return 0;
    Mutex::AutoUnlock lock(m_DataMutex);
    const uint64_t needed = m_Size + length;
    // A sum smaller than m_Size means the addition wrapped; it is treated like a failed
    // allocation.
    if (needed < m_Size || !Grow(needed))
    {
        m_Error.store(kWebErrorOutOfMemory, std::memory_order_release);
        return 0;
    }
    std::memcpy(m_Data + m_Size, bytes, length);
    m_Size = needed;
    m_BytesReceived += length;
    return length;
}

void DownloadHandlerBuffer::OnReceiveContentLength(uint64_t length)
{
    if (length == 0)
        return;
    // Keeps the full announced length for the progress, even when the reservation is capped or
    // fails.
    m_ExpectedLength = length;
    const uint64_t reservation = length < kMaxUpFrontReservation ? length : kMaxUpFrontReservation;
    if (reservation <= m_Capacity)
        return;
    // Only a hint: when even this much cannot be had, the data's own growth
    // decides.
    Mutex::AutoUnlock lock(m_DataMutex);
    void* grown = ReallocateMemory(m_Data, static_cast<size_t>(reservation), kDefaultMemoryAlignment, kMemWebRequest,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (grown == nullptr)
        return;
    m_Data = static_cast<uint8_t*>(grown);
    m_Capacity = reservation;
}

float DownloadHandlerBuffer::GetProgress()
{
    // Asked first, so a finished download reads 1 even if no length was announced or fewer bytes
    // came.
    if (IsDone())
        return 1.0f;
    if (m_ExpectedLength == 0)
        return 0.0f;
    const double progress = static_cast<double>(m_Size) / static_cast<double>(m_ExpectedLength);
    // A body may outgrow its announced length: 300 of 200 bytes gives 1.5 and is reported as 1,
    // while 50 of 200 gives 0.25.
    return progress > 1.0 ? 1.0f : static_cast<float>(progress);
}
