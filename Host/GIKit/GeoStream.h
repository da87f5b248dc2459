#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Geo
{
// The kit's input stream: what its own readers (the RGBX texture) read from.
class IGeoInputStream
{
public:
    virtual ~IGeoInputStream() = default;
    // Elements read: count, or 0 on failure.
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;
    // The bytes left before the end of the data.
    virtual uint64_t GetRemaining() const = 0;
    // Reads the rest of the data in pieces of up to 1,024 bytes, appended to
    // out, until nothing is left (true) or a read fails (false, out keeping
    // the pieces read).
    virtual bool ReadAll(std::vector<uint8_t>& out);
};

// The kit's stream that can also be written.
class IGeoStream : public IGeoInputStream
{
public:
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
};
} // namespace Geo
