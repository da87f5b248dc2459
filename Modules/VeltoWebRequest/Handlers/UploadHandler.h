#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/NonCopyable.h"

// Supplies the body of a web request. Counted as a download handler is.
class UploadHandler : private NonCopyable
{
public:
    // What Read answers when it cannot read at all.
    static constexpr uint32_t kReadFailed = 0xFFFFFFFFu;

    UploadHandler();

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // At zero the handler is destroyed and freed under "WebRequest".
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    virtual void OnScriptingObjectReleased() {}
    virtual void OnScriptingObjectSet() {}
    // Before every transmission, so a body is sent again after a 307.
    virtual void ResetPosition() = 0;
    // Copies at most size × count bytes; the count copied, 0 at the end,
    // kReadFailed on failure.
    virtual uint32_t Read(void* destination, size_t elementSize, size_t elementCount) = 0;
    // The unread bytes of a streamed body: length in is the room, out the
    // count offered (null and 0 when nothing is unread).
    virtual const uint8_t* Peek(size_t* length) = 0;
    virtual void Advance(size_t count) = 0;
    virtual uint64_t GetRemaining() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint64_t GetPosition() = 0;
    virtual float GetProgress() = 0;
    // The total sent so far, as the connection reports it.
    virtual void OnBytesSent(uint64_t totalBytesSent) { (void)totalBytesSent; }

    // Sent as "Content-Type" when the caller set none and it is not empty.
    const core::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const char* type) { m_ContentType.assign(type); }

protected:
    virtual ~UploadHandler() = default;

    std::atomic<int32_t> m_RefCount{1};
    core::string m_ContentType;
};

// Sends a fixed block of bytes, copied at creation.
class UploadHandlerRaw : public UploadHandler
{
public:
    // A new handler with one reference, under "WebRequest"; copies the bytes.
    static UploadHandlerRaw* Create(const void* bytes, size_t length);

    void ResetPosition() override { m_Position = 0; }
    uint32_t Read(void* destination, size_t elementSize, size_t elementCount) override;
    const uint8_t* Peek(size_t* length) override;
    void Advance(size_t count) override { m_Position += count; }
    uint64_t GetRemaining() override { return m_Position < m_Size ? m_Size - m_Position : 0; }
    const uint8_t* GetData() override { return m_Size != 0 ? m_Data : nullptr; }
    uint64_t GetPosition() override { return m_Position; }
    // 1 for empty data; else the position over the size.
    float GetProgress() override;

protected:
    UploadHandlerRaw() = default;
    // A handler whose copy of the bytes is held under `dataLabel`.
    explicit UploadHandlerRaw(MemLabelId dataLabel) : m_DataLabel(dataLabel) {}
    ~UploadHandlerRaw() override;

    // Takes the handler's copy of the bytes (16-byte aligned, under the
    // data label); none for null or empty bytes.
    void CopyBytes(const void* bytes, uint64_t length);

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;
    MemLabelId m_DataLabel = kMemWebRequest;
};
