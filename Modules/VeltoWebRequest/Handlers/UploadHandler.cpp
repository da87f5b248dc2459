/*
 * Counts the holders of an upload handler and serves a request body from a block of memory. Create
 * copies the caller's bytes; Read, or Peek followed by Advance, then moves one shared position
 * through that copy, and ResetPosition rewinds it for another transmission. The reference count is
 * atomic, but the position is a plain field without a lock.
 */
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"

UploadHandler::UploadHandler() : m_ContentType(kMemWebRequest) {}

void UploadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The hook runs before the destructor, while a subclass's override can still be reached.
    OnScriptingObjectReleased();
    this->~UploadHandler();
    VELTO_FREE(kMemWebRequest, this);
}

UploadHandlerRaw* UploadHandlerRaw::Create(const void* bytes, size_t length)
{
    UploadHandlerRaw* handler = new (VELTO_MALLOC(kMemWebRequest, sizeof(UploadHandlerRaw))) UploadHandlerRaw();
    handler->CopyBytes(bytes, length);
    return handler;
}

void UploadHandlerRaw::CopyBytes(const void* bytes, uint64_t length)
{
    // Null bytes leave m_Size at 0 even when length is not, so the handler then behaves as an
    // empty one.
    if (length == 0 || bytes == nullptr)
        return;
    m_Data = static_cast<uint8_t*>(VELTO_MALLOC(m_DataLabel, static_cast<size_t>(length)));
    std::memcpy(m_Data, bytes, static_cast<size_t>(length));
    m_Size = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    VELTO_FREE(m_DataLabel, m_Data);
}

uint32_t UploadHandlerRaw::Read(void* destination, size_t elementSize, size_t elementCount)
{
    // An empty body fails on each call, while a body read to its end answers 0.
    if (m_Size == 0)
        return kReadFailed;
    const uint64_t remaining = GetRemaining();
    if (remaining == 0)
        return 0;
    // Size times count, without wrapping; one Read answers at most what 32
    // bits can count below the failure value.
    uint64_t wanted = elementCount != 0 && elementSize > UINT64_MAX / elementCount ? UINT64_MAX : uint64_t(elementSize) * elementCount;
    uint64_t count = wanted < remaining ? wanted : remaining;
    if (count >= kReadFailed)
        count = kReadFailed - 1;
    // The answer counts bytes, not elements, and may stop inside an element: size 4 and count 2
    // with 6 bytes left copies 6.
    std::memcpy(destination, m_Data + m_Position, static_cast<size_t>(count));
    m_Position += count;
    return static_cast<uint32_t>(count);
}

const uint8_t* UploadHandlerRaw::Peek(size_t* length)
{
    const uint64_t remaining = GetRemaining();
    if (remaining == 0)
    {
        *length = 0;
        return nullptr;
    }
    if (*length > remaining)
        *length = static_cast<size_t>(remaining);
    return m_Data + m_Position;
}

float UploadHandlerRaw::GetProgress()
{
    if (m_Size == 0)
        return 1.0f;
    const double progress = static_cast<double>(m_Position) / static_cast<double>(m_Size);
    return progress > 1.0 ? 1.0f : static_cast<float>(progress);
}
