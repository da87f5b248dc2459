#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/NonCopyable.h"

class HeaderHelper;

// Receives the body of a web request. Counted: the request, the managed
// object and an audio stream each hold a reference; the last Release
// destroys the handler. Transports call the receiving operations on their
// own thread (one at a time for a request); RequestAbort may come from any
// thread at any moment.
class DownloadHandler : private NonCopyable
{
public:
    DownloadHandler();

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // At zero the handler is destroyed and freed under "WebRequest".
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    virtual void OnScriptingObjectReleased() {}
    virtual void OnScriptingObjectSet() {}
    // The next piece of the body, in order; answers the bytes kept. A
    // subclass keeps m_BytesReceived up to date itself.
    virtual size_t OnReceiveData(const void* bytes, size_t length) = 0;
    // A sizing hint; may come several times.
    virtual void OnReceiveContentLength(uint64_t length) = 0;
    virtual void OnBeforeComplete() {}
    // Once, after a successful transfer; makes IsDone true.
    virtual void OnCompleteContent() = 0;
    virtual bool CompleteOnMainThread() { return false; }
    virtual const uint8_t* GetData() = 0;
    virtual uint64_t GetExpectedLength() = 0;
    virtual uint64_t GetDataLength() = 0;
    // 0 to 1.
    virtual float GetProgress() = 0;
    // Records the start time; a non-zero answer ends the request with it.
    virtual int64_t OnStart();
    virtual void RequestAbort();
    // Takes the content type and the content length from the response.
    virtual void OnReceiveHeaders(const HeaderHelper& headers);
    virtual bool IsDone() const { return m_Done != 0; }
    // An error of the handler's own, recorded as the request's result when
    // no error came first; the transports also stop a transfer on it.
    virtual int64_t GetCompletionError() { return 0; }
    virtual bool IsBusy() { return false; }
    virtual double GetEstimatedTimeRemaining();
    // Held while readers on other threads (an audio clip's stream) read the
    // data that the transport may still be growing.
    virtual void LockData() {}
    virtual void UnlockData() {}

    bool IsAbortRequested() const { return m_AbortRequested.load(std::memory_order_acquire) != 0; }
    bool IsContentLengthKnown() const { return m_ContentLengthKnown.load(std::memory_order_acquire) != 0; }
    bool AreHeadersReceived() const { return m_HeadersReceived != 0; }
    void SetHeadersReceived() { m_HeadersReceived = 1; }
    uint64_t GetBytesReceived() const { return m_BytesReceived; }
    uint64_t GetContentLength() const { return m_ContentLength; }
    double GetStartTime() const { return m_StartTime; }
    const core::string& GetContentType() const { return m_ContentType; }

protected:
    virtual ~DownloadHandler() = default;

    uint8_t m_HeadersReceived = 0;
    uint8_t m_Done = 0;
    std::atomic<uint64_t> m_ContentLengthKnown{0};
    std::atomic<uint64_t> m_AbortRequested{0};
    std::atomic<int32_t> m_RefCount{1};
    uint64_t m_BytesReceived = 0;
    uint64_t m_ContentLength = 0;
    double m_StartTime = 0.0;
    core::string m_ContentType;
};

// Keeps the body in memory. The announced length is only a hint: at most
// kMaxUpFrontReservation bytes are reserved before the data comes, the body
// grows with the data, and a growth the allocator cannot serve ends the
// request with 13 instead of stopping the process.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static constexpr uint64_t kMaxUpFrontReservation = uint64_t(16) << 20;

    // A new handler with one reference, under "WebRequest".
    static DownloadHandlerBuffer* Create();

    size_t OnReceiveData(const void* bytes, size_t length) override;
    void OnReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override { m_Done = 1; }
    const uint8_t* GetData() override { return m_Data; }
    // The announced length (0 while none came).
    uint64_t GetExpectedLength() override { return m_ExpectedLength; }
    uint64_t GetDataLength() override { return m_Size; }
    // 1 when done; else the size over the announced length, 0 without one.
    float GetProgress() override;
    int64_t GetCompletionError() override { return m_Error.load(std::memory_order_acquire); }
    void LockData() override { m_DataMutex.Lock(); }
    void UnlockData() override { m_DataMutex.Unlock(); }

    uint64_t GetCapacity() const { return m_Capacity; }

protected:
    DownloadHandlerBuffer() = default;
    ~DownloadHandlerBuffer() override;

private:
    // Grows the body to hold at least `needed` bytes; false when the
    // allocator refuses.
    bool Grow(uint64_t needed);

    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Capacity = 0;
    uint64_t m_ExpectedLength = 0;
    std::atomic<int64_t> m_Error{0};
    Mutex m_DataMutex;
};
