#pragma once

#include <cstdint>

// A companion file read whole into memory (under "Resource", 16-byte aligned).
// When the file cannot be read completely the message "Resource image couldn't
// be loaded completely" is logged; the buffer keeps what was read and zeros
// after it.
class ResourceImage
{
public:
    explicit ResourceImage(const char* path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};

// The companion files of the serialized file being read, one slot per kind;
// null where absent. The serialized-file reader fills it.
struct ResourceImageGroup
{
    static constexpr int kResourceImageKindCount = 3;
    ResourceImage* resourceImages[kResourceImageKindCount] = {};
};
