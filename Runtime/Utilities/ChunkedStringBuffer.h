#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"

// A growing text kept as a chain of fixed-size chunks under one label, so
// long output is built without moving what is already written.
class ChunkedStringBuffer
{
public:
    explicit ChunkedStringBuffer(MemLabelId label = kMemString);
    ~ChunkedStringBuffer();
    ChunkedStringBuffer(const ChunkedStringBuffer&) = delete;
    ChunkedStringBuffer& operator=(const ChunkedStringBuffer&) = delete;

    void Append(const char* bytes, size_t length);
    void Append(std::string_view text) { Append(text.data(), text.size()); }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // The whole text in one engine string.
    core::string ToString(MemLabelId label = kMemString) const;
    // Frees every chunk.
    void clear();

private:
    struct Chunk;
    Chunk* m_First;
    Chunk* m_Last;
    size_t m_Size;
    MemLabelId m_Label;
};

// Append the decimal text of the value, as "%i" and "%u" print it.
void AppendInt(ChunkedStringBuffer& buffer, int32_t value);
void AppendUnsigned(ChunkedStringBuffer& buffer, uint32_t value);
