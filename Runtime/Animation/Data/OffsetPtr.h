#pragma once

#include <cstddef>
#include <cstdint>

namespace gestalo
{
// A self-relative reference inside an animation blob: the signed distance in
// bytes from the pointer's own address to its target, 0 for null. A blob laid
// out as one image can be moved or copied as bytes and stays valid; a pointer
// copied on its own to another place no longer reaches its target.
template <class T> class OffsetPtr
{
public:
    using element_type = T;

    OffsetPtr() = default;

    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + static_cast<intptr_t>(m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0 : static_cast<int64_t>(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    bool IsNull() const { return m_Offset == 0; }
    explicit operator bool() const { return m_Offset != 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

    int64_t GetOffset() const { return m_Offset; }
    void SetOffset(int64_t offset) { m_Offset = offset; }

private:
    alignas(8) int64_t m_Offset = 0;
};

// The leading count and pointer of a blob array, as the destroy routines see
// a record's first arrays.
struct BlobArrayHeader
{
    uint32_t count;
    OffsetPtr<uint8_t> data;
};
static_assert(sizeof(BlobArrayHeader) == 16, "a blob array is a 32-bit count and an 8-aligned offset pointer");
} // namespace gestalo
