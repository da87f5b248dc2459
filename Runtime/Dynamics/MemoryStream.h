#pragma once

#include <cstdint>

#include "Host/PhysicsKit/KitCooking.h"
#include "Runtime/Allocator/MemoryLabels.h"

// The in-memory byte stream between the engine and the kit: cooking writes
// into it, mesh creation reads back out of it. Over no buffer it allocates
// (16-byte aligned, under its label) and owns its buffer; over a caller's
// buffer it reads that buffer and never frees it.
class MemoryStream final : public physkit::OutputStream, public physkit::InputStream
{
public:
    MemoryStream(uint8_t* buffer, uint32_t capacity, MemLabelId label);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Appends at the length, growing first when the bytes would reach the
    // capacity: by 4096 bytes, or twice the count when that is larger. A
    // stream over a caller's buffer that must grow copies into a buffer of
    // its own and leaves the caller's alone.
    uint32_t Write(const void* source, uint32_t count) override;
    // Copies from the read position, at most up to the capacity.
    uint32_t Read(void* destination, uint32_t count) override;

    bool OwnsBuffer() const { return m_OwnsBuffer; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    uint32_t GetLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetBuffer() const { return m_Buffer; }

private:
    bool m_OwnsBuffer;
    MemLabelId m_Label;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Length = 0;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};
