/*
 * Stores and edits text that sits inside the object, in a heap block of its own, or in memory it
 * merely refers to, and compares texts with vector instructions on x86-64. m_IsInline and a heap
 * capacity of 0 tell the three forms apart. The usual edit clamps its range, gets owned storage
 * through GrowFor or GetMutableData, moves bytes, and then sets m_Size and the closing NUL.
 * Reallocate moves existing text between storage forms, while FreeOwned releases a block and
 * leaves the fields for its caller to reset.
 */
#include "Runtime/Utilities/CoreString.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <utility>

#include "Runtime/Allocator/Memory.h"

namespace core
{

// A request this large cannot be met; it goes to the allocator as an
// impossible size so that it stops with the out-of-memory report instead of
// wrapping around to a small block.
static constexpr size_t kMaxCapacity = static_cast<size_t>(PTRDIFF_MAX) - 1;

static size_t SaturatingAdd(size_t a, size_t b)
{
    // Tested by subtraction, since a + b itself could wrap. This needs a to be at most
    // kMaxCapacity.
    return b > kMaxCapacity - a ? SIZE_MAX : a + b;
}

static char* AllocateText(size_t capacity, MemLabelId label)
{
    // The extra byte holds the NUL, so a capacity counts text bytes only.
    size_t bytes = capacity <= kMaxCapacity ? capacity + 1 : SIZE_MAX;
    return static_cast<char*>(AllocateMemory(bytes, kDefaultMemoryAlignment, label, kAllocateOptionNone, __FILE__, __LINE__));
}

static size_t SafeLength(const char* text)
{
    return text ? strlen(text) : 0;
}

static inline unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

basic_string::basic_string(const char* text, MemLabelId label)
{
    // InitFrom reads m_Label when it allocates and leaves m_IsInline alone for short text, so
    // InitEmpty has to set both first.
    InitEmpty(label);
    InitFrom(text, SafeLength(text));
}

basic_string::basic_string(const char* text, size_t length, MemLabelId label)
{
    InitEmpty(label);
    InitFrom(text, length);
}

basic_string::basic_string(std::string_view text, MemLabelId label)
{
    InitEmpty(label);
    InitFrom(text.data(), text.size());
}

basic_string::basic_string(const basic_string& other)
{
    InitEmpty(other.m_Label);
    // The bytes are copied even when other refers to external text, so the copy does not depend on
    // that text's lifetime.
    InitFrom(other.data(), other.size());
}

basic_string::basic_string(const basic_string& other, MemLabelId label)
{
    InitEmpty(label);
    InitFrom(other.data(), other.size());
}

// Takes over a heap block or an external pointer and resets other, so that the block has one
// owner. An inline source is copied and keeps its text, so a moved-from string is not necessarily
// empty.
basic_string::basic_string(basic_string&& other) noexcept
{
    m_Label = other.m_Label;
    m_Size = other.m_Size;
    m_IsInline = other.m_IsInline;
    if (m_IsInline)
    {
        memcpy(m_Inline, other.m_Inline, sizeof(m_Inline));
    }
    else
    {
        m_Heap = other.m_Heap;
        other.InitEmpty(other.m_Label);
    }
}

basic_string basic_string::ConstructFromBuffer(const char* text, size_t length, MemLabelId label)
{
    return basic_string(text, length, label);
}

basic_string basic_string::ConstructFromCString(const char* text, MemLabelId label)
{
    return basic_string(text, label);
}

void basic_string::InitEmpty(MemLabelId label)
{
    m_Label = label;
    m_Size = 0;
    m_IsInline = true;
    m_Inline[0] = '\0';
}

// Up to 16 bytes in two overlapping loads and stores of the widest size that
// fits, reading and writing no byte outside the text: a call for a few bytes
// cost more than the copy.
static inline void CopyShortText(char* dst, const char* text, size_t length)
{
    // At length 11 the loads start at 0 and 3, and bytes 3 to 7 are stored twice with the same
    // values. This branch covers at most 16 bytes; InitFrom passes 15 or fewer.
    if (length >= 8)
    {
        uint64_t head, tail;
        memcpy(&head, text, 8);
        memcpy(&tail, text + length - 8, 8);
        memcpy(dst, &head, 8);
        memcpy(dst + length - 8, &tail, 8);
    }
    else if (length >= 4)
    {
        uint32_t head, tail;
        memcpy(&head, text, 4);
        memcpy(&tail, text + length - 4, 4);
        memcpy(dst, &head, 4);
        memcpy(dst + length - 4, &tail, 4);
    }
    else if (length > 0)
    {
        const char first = text[0], middle = text[length / 2], last = text[length - 1];
        dst[0] = first;
        dst[length / 2] = middle;
        dst[length - 1] = last;
    }
}

// Expects a string that owns no block, since it overwrites the storage without freeing. With
// length 0 the text is not read and may be null.
void basic_string::InitFrom(const char* text, size_t length)
{
    if (length <= kInlineCapacity)
    {
        CopyShortText(m_Inline, text, length);
        m_Inline[length] = '\0';
        m_Size = length;
        return;
    }
    // Shorter text went inline above, so a block has a capacity of at least 16 here and cannot be
    // mistaken for external text, which is marked by 0.
    m_Heap.data = AllocateText(length, m_Label);
    m_Heap.capacity = length;
    m_IsInline = false;
    memcpy(m_Heap.data, text, length);
    m_Heap.data[length] = '\0';
    m_Size = length;
}

// Changes no field, so m_Heap is stale after a block is freed; callers overwrite the storage or
// call InitEmpty before the string is used again.
void basic_string::FreeOwned()
{
    if (!m_IsInline && m_Heap.capacity != 0)
        FreeMemory(m_Heap.data, m_Label, __FILE__, __LINE__);
}

// Changes the storage while keeping the text, so a capacity below m_Size is raised to it. Small
// requests end inline if the text fits, an owned block is resized by the allocator, and inline or
// external text is copied into a new block.
void basic_string::Reallocate(size_t capacity)
{
    if (capacity <= kInlineCapacity && (m_IsInline || m_Size <= kInlineCapacity))
    {
        if (m_IsInline)
            return;
        // Back to inline storage: owned or external text fits inside.
        HeapStorage heap = m_Heap;
        // The record had to be copied out first: m_Inline shares its bytes with m_Heap, and the
        // memcpy below overwrites the pointer and capacity.
        m_IsInline = true;
        memcpy(m_Inline, heap.data, m_Size);
        m_Inline[m_Size] = '\0';
        if (heap.capacity != 0)
            FreeMemory(heap.data, m_Label, __FILE__, __LINE__);
        return;
    }
    if (capacity < m_Size)
        capacity = m_Size;
    if (!m_IsInline && m_Heap.capacity != 0)
    {
        size_t bytes = capacity <= kMaxCapacity ? capacity + 1 : SIZE_MAX;
        m_Heap.data = static_cast<char*>(
            ReallocateMemory(m_Heap.data, bytes, kDefaultMemoryAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        m_Heap.capacity = capacity;
        return;
    }
    char* block = AllocateText(capacity, m_Label);
    const char* old = GetData();
    // m_Heap is written only after this copy, because for inline text old points into the same
    // bytes.
    memcpy(block, old, m_Size);
    block[m_Size] = '\0';
    FreeOwned();
    m_Heap.data = block;
    m_Heap.capacity = capacity;
    m_IsInline = false;
}

void basic_string::MakeOwned(size_t capacity)
{
    Reallocate(capacity < m_Size ? m_Size : capacity);
}

// Ensures owned storage with room for `size` bytes; growth at least doubles.
bool basic_string::GrowFor(size_t size)
{
    // From the inline capacity of 15, a request for 16 bytes becomes 30 and one for 40 stays 40,
    // so repeated small appends reallocate rarely. External text has capacity 0, so its request is
    // not enlarged.
    size_t current = capacity();
    if (size <= current && owns_data())
        return false;
    if (size > current)
    {
        size_t doubled = current < kMaxCapacity / 2 ? current * 2 : kMaxCapacity;
        if (size < doubled)
            size = doubled;
    }
    Reallocate(size);
    return true;
}

void basic_string::EnsureCapacity(size_t capacity)
{
    // External text fails the second test even for a capacity of 0, so this call also detaches the
    // string from it.
    if (capacity <= this->capacity() && owns_data())
        return;
    MakeOwned(capacity);
}

basic_string& basic_string::operator=(const basic_string& other)
{
    if (this != &other)
        assign(other.data(), other.size());
    return *this;
}

basic_string& basic_string::operator=(basic_string&& other) noexcept
{
    if (this == &other)
        return *this;
    if (other.m_IsInline || !(other.m_Label == m_Label))
    {
        // An inline text is cheap to copy; a block under another label must be
        // freed under that label, so it stays with the other string.
        assign(other.data(), other.size());
        return *this;
    }
    // Here other holds a block under the same label or an external pointer. Both move as the plain
    // record, and capacity 0 keeps external text external.
    FreeOwned();
    m_Heap = other.m_Heap;
    m_Size = other.m_Size;
    m_IsInline = false;
    other.InitEmpty(other.m_Label);
    return *this;
}

basic_string& basic_string::operator=(const char* text)
{
    return assign(text, SafeLength(text));
}

basic_string& basic_string::assign(const char* text)
{
    return assign(text, SafeLength(text));
}

basic_string& basic_string::assign(const char* text, size_t length)
{
    const char* current = GetData();
    if (length != 0 && text >= current && text < current + m_Size)
    {
        // Assigning a part of itself: move it to the front.
        size_t offset = static_cast<size_t>(text - current);
        // offset is taken before this call, which may give external text new storage and so change
        // the base address. The ranges can overlap, hence memmove: keeping "cdef" of "abcdef"
        // moves four bytes down by two.
        char* dst = GetMutableData();
        memmove(dst, dst + offset, length);
        dst[length] = '\0';
        m_Size = length;
        return *this;
    }
    if (length > capacity() || !owns_data())
    {
        FreeOwned();
        InitEmpty(m_Label);
        InitFrom(text, length);
        return *this;
    }
    char* dst = GetMutableData();
    if (length != 0)
        memcpy(dst, text, length);
    dst[length] = '\0';
    m_Size = length;
    return *this;
}

basic_string& basic_string::assign_external(const char* text)
{
    FreeOwned();
    if (!text)
    {
        InitEmpty(m_Label);
        return *this;
    }
    m_IsInline = false;
    // The const_cast only fits the pointer into the record; GetMutableData copies external text
    // before it hands out a writable pointer.
    m_Heap.data = const_cast<char*>(text);
    m_Heap.capacity = 0;
    m_Size = strlen(text);
    return *this;
}

basic_string& basic_string::append(const char* text)
{
    return append(text, SafeLength(text));
}

// Takes what the fast paths in the header refuse: growth, external text and length 0. An empty
// append returns at once and leaves external text external.
basic_string& basic_string::AppendSlow(const char* text, size_t length)
{
    if (length == 0)
        return *this;
    size_t newSize = SaturatingAdd(m_Size, length);
    const char* before = GetData();
    if (text >= before && text < before + m_Size)
    {
        // Appending a part of itself: the text moves when the storage grows.
        size_t offset = static_cast<size_t>(text - before);
        // GrowFor may free the block that text points into, so the source is found again through
        // offset.
        GrowFor(newSize);
        char* dst = GetMutableData();
        memmove(dst + m_Size, dst + offset, length);
    }
    else
    {
        GrowFor(newSize);
        memcpy(GetMutableData() + m_Size, text, length);
    }
    m_Size = newSize;
    GetMutableData()[m_Size] = '\0';
    return *this;
}

basic_string& basic_string::append(size_t count, char c)
{
    if (count == 0)
        return *this;
    size_t newSize = SaturatingAdd(m_Size, count);
    GrowFor(newSize);
    char* dst = GetMutableData();
    memset(dst + m_Size, c, count);
    m_Size = newSize;
    dst[m_Size] = '\0';
    return *this;
}

basic_string basic_string::operator+(const char* text) const
{
    size_t length = SafeLength(text);
    basic_string result(m_Label);
    result.EnsureCapacity(m_Size + length);
    result.append(data(), m_Size);
    result.append(text, length);
    return result;
}

basic_string operator+(const char* text, const basic_string& string)
{
    size_t length = text ? strlen(text) : 0;
    basic_string result(string.get_memory_label());
    result.EnsureCapacity(length + string.size());
    result.append(text, length);
    result.append(string.data(), string.size());
    return result;
}

basic_string operator+(const basic_string& left, const basic_string& right)
{
    basic_string result(left.get_memory_label());
    result.EnsureCapacity(left.size() + right.size());
    result.append(left.data(), left.size());
    result.append(right.data(), right.size());
    return result;
}

basic_string& basic_string::erase(size_t pos, size_t count)
{
    if (pos >= m_Size)
        return *this;
    if (count > m_Size - pos)
        count = m_Size - pos;
    if (count == 0)
        return *this;
    // Erasing two bytes at 1 in "abcdef" moves the three bytes at index 3 down to index 1 and
    // leaves "adef".
    char* dst = GetMutableData();
    memmove(dst + pos, dst + pos + count, m_Size - pos - count);
    m_Size -= count;
    dst[m_Size] = '\0';
    return *this;
}

basic_string& basic_string::replace(size_t pos, size_t count, const char* text, size_t length)
{
    if (pos > m_Size)
        pos = m_Size;
    if (count > m_Size - pos)
        count = m_Size - pos;
    const char* current = GetData();
    if (length != 0 && text < current + m_Size && text + length > current)
    {
        // The replacement lies inside this string: work from a copy of it.
        basic_string copy(text, length, m_Label);
        // copy has storage of its own, so this recurses only once. Without it, GrowFor could free
        // the source or the tail move could overwrite it.
        return replace(pos, count, copy.data(), copy.size());
    }
    size_t newSize = SaturatingAdd(m_Size - count, length);
    GrowFor(newSize);
    char* dst = GetMutableData();
    // The tail moves first, since the new text may cover its old place. Replacing two bytes at 1
    // of "abcdef" by "XYZ" moves "def" from 3 to 4 and gives "aXYZdef".
    memmove(dst + pos + length, dst + pos + count, m_Size - pos - count);
    if (length != 0)
        memcpy(dst + pos, text, length);
    m_Size = newSize;
    dst[m_Size] = '\0';
    return *this;
}

basic_string basic_string::substr(size_t pos, size_t count) const
{
    if (pos > m_Size)
        pos = m_Size;
    if (count > m_Size - pos)
        count = m_Size - pos;
    return basic_string(data() + pos, count, m_Label);
}

void basic_string::resize(size_t size, char fill)
{
    // A shrink keeps the capacity of owned storage, and an equal size changes nothing, so external
    // text stays external. Growth goes through append, which fills the new bytes.
    if (size <= m_Size)
    {
        if (size == m_Size)
            return;
        char* dst = GetMutableData();
        m_Size = size;
        dst[m_Size] = '\0';
        return;
    }
    append(size - m_Size, fill);
}

void basic_string::SetLength(size_t size)
{
    // The room made is exact, not doubled, and the old text is kept up to the smaller size. The
    // NUL goes in at once, but added bytes before it have no defined value until the caller writes
    // them.
    if (size > capacity() || !owns_data())
        MakeOwned(size);
    char* dst = GetMutableData();
    m_Size = size;
    dst[m_Size] = '\0';
}

void basic_string::clear()
{
    // External text is dropped without the copy that GetMutableData would make. An owned block is
    // kept for reuse; ReleaseStorage is the call that frees it.
    if (!owns_data())
    {
        InitEmpty(m_Label);
        return;
    }
    m_Size = 0;
    GetMutableData()[0] = '\0';
}

void basic_string::ReleaseStorage()
{
    FreeOwned();
    InitEmpty(m_Label);
}

void basic_string::swap(basic_string& other) noexcept
{
    // The text never points into the object itself, so the storage bytes move
    // as they are; labels travel with their blocks.
    static_assert(sizeof(m_Inline) == sizeof(HeapStorage), "inline text and heap record share the storage bytes");
    char storage[sizeof(m_Inline)];
    memcpy(storage, m_Inline, sizeof(storage));
    memcpy(m_Inline, other.m_Inline, sizeof(storage));
    memcpy(other.m_Inline, storage, sizeof(storage));
    std::swap(m_Size, other.m_Size);
    std::swap(m_Label, other.m_Label);
    std::swap(m_IsInline, other.m_IsInline);
}

size_t basic_string::find(char c, size_t pos) const
{
    if (pos >= m_Size)
        return npos;
    const char* text = GetData();
    const void* hit = memchr(text + pos, static_cast<unsigned char>(c), m_Size - pos);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text) : npos;
}

size_t basic_string::find(const char* needle, size_t pos, size_t length) const
{
    if (pos > m_Size || length > m_Size - pos)
        return npos;
    if (length == 0)
        return pos;
    const char* text = GetData();
    size_t last = m_Size - length;
    // memchr jumps to the next place where the first byte matches, and last keeps a whole needle
    // inside the text. For "ana" in "banana" from 2, last is 3 and the hit at 3 matches.
    for (size_t i = pos; i <= last; ++i)
    {
        const void* hit = memchr(text + i, static_cast<unsigned char>(needle[0]), last - i + 1);
        if (!hit)
            return npos;
        i = static_cast<size_t>(static_cast<const char*>(hit) - text);
        if (memcmp(text + i, needle, length) == 0)
            return i;
    }
    return npos;
}

size_t basic_string::rfind(const char* needle, size_t pos, size_t length) const
{
    if (length > m_Size)
        return npos;
    if (length == 0)
        return pos < m_Size ? pos : m_Size;
    const char* text = GetData();
    size_t start = m_Size - length;
    if (pos < start)
        start = pos;
    // The test comes before the decrement, so index 0 is tried and the unsigned i cannot wrap
    // inside the body. Searching "abcabc" for "abc" with pos 2 starts at 2 and finds it at 0.
    for (size_t i = start + 1; i-- > 0;)
    {
        if (text[i] == needle[0] && memcmp(text + i, needle, length) == 0)
            return i;
    }
    return npos;
}

int basic_string::CompareIgnoringCase(std::string_view text) const
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(GetData());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
    size_t common = m_Size < text.size() ? m_Size : text.size();
    for (size_t i = 0; i < common; ++i)
    {
        const unsigned char ca = FoldAscii(a[i]);
        const unsigned char cb = FoldAscii(b[i]);
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
    }
    if (m_Size == text.size())
        return 0;
    return m_Size < text.size() ? -1 : 1;
}

#if defined(__x86_64__)
namespace
{
// The bytes before i must already be known equal, and n must be at least 16 for the final block.
// At n = 20 that block starts at 4; bytes 4 to 15 have matched, so a set bit marks a difference at
// 16 or later.
inline size_t FirstDifferenceTail(const char* a, const char* b, size_t i, size_t n)
{
    const auto differing = [](const char* x, const char* y)
    {
        const __m128i equal =
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
        return static_cast<uint32_t>(_mm_movemask_epi8(equal)) ^ 0xFFFFu;
    };
    for (; i + 16 <= n; i += 16)
    {
        if (const uint32_t mask = differing(a + i, b + i))
            return i + static_cast<size_t>(__builtin_ctz(mask));
    }
    // The last block overlaps the ones before it rather than reading past the end.
    if (i < n)
    {
        if (const uint32_t mask = differing(a + n - 16, b + n - 16))
            return n - 16 + static_cast<size_t>(__builtin_ctz(mask));
    }
    return n;
}

[[gnu::target("avx2")]] inline __m256i EqualBytes32(const char* x, const char* y)
{
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y)));
}

[[gnu::target("avx2")]] inline uint32_t DifferingBytes32(const char* x, const char* y)
{
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(EqualBytes32(x, y)));
}

[[gnu::target("avx2")]] inline uint64_t DifferingBytes64(__m256i equalLow, __m256i equalHigh)
{
    // The casts to uint32_t stop a negative int mask from sign-extending into the upper half.
    return ~(static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(equalLow))) |
             static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(equalHigh))) << 32);
}

// 128 bytes a step; the block that differs is searched in the comparisons
// already made, not loaded again.
[[gnu::target("avx2")]] size_t FirstDifferenceWide(const char* a, const char* b, size_t n)
{
    size_t i = 0;
    for (; i + 128 <= n; i += 128)
    {
        const __m256i e0 = EqualBytes32(a + i, b + i);
        const __m256i e1 = EqualBytes32(a + i + 32, b + i + 32);
        const __m256i e2 = EqualBytes32(a + i + 64, b + i + 64);
        const __m256i e3 = EqualBytes32(a + i + 96, b + i + 96);
        const __m256i all = _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3));
        if (static_cast<uint32_t>(_mm256_movemask_epi8(all)) != 0xFFFFFFFFu)
        {
            if (const uint64_t low = DifferingBytes64(e0, e1))
                return i + static_cast<size_t>(__builtin_ctzll(low));
            // The AND showed a difference and the low half had none, so this mask is not 0, for
            // which __builtin_ctzll is undefined.
            return i + 64 + static_cast<size_t>(__builtin_ctzll(DifferingBytes64(e2, e3)));
        }
    }
    for (; i + 32 <= n; i += 32)
    {
        if (const uint32_t mask = DifferingBytes32(a + i, b + i))
            return i + static_cast<size_t>(__builtin_ctz(mask));
    }
    // The last piece overlaps the ones before it rather than reading past the end.
    if (i < n)
    {
        if (const uint32_t mask = DifferingBytes32(a + n - 32, b + n - 32))
            return n - 32 + static_cast<size_t>(__builtin_ctz(mask));
    }
    return n;
}

bool HasWideVectors()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
} // namespace

size_t string_detail::FirstDifferenceLong(const char* a, const char* b, size_t n)
{
    // The processor is asked once, on the first call, and later calls read the stored answer. The
    // AVX2 path must stay behind this test, because its functions are compiled in whatever the
    // processor supports.
    static const bool s_Wide = HasWideVectors();
    if (n >= 128 && s_Wide)
        return FirstDifferenceWide(a, b, n);
    size_t i = 0;
    for (; i + 64 <= n; i += 64)
    {
        const auto equal = [](const char* x, const char* y)
        { return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(y))); };
        const __m128i e0 = equal(a + i, b + i);
        const __m128i e1 = equal(a + i + 16, b + i + 16);
        const __m128i e2 = equal(a + i + 32, b + i + 32);
        const __m128i e3 = equal(a + i + 48, b + i + 48);
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) != 0xFFFF)
        {
            // The differing block is searched in the comparisons already made.
            const uint64_t equalBits = static_cast<uint64_t>(_mm_movemask_epi8(e0)) | static_cast<uint64_t>(_mm_movemask_epi8(e1)) << 16 |
                                       static_cast<uint64_t>(_mm_movemask_epi8(e2)) << 32 |
                                       static_cast<uint64_t>(_mm_movemask_epi8(e3)) << 48;
            return i + static_cast<size_t>(__builtin_ctzll(~equalBits));
        }
    }
    return FirstDifferenceTail(a, b, i, n);
}
#else
size_t string_detail::FirstDifferenceLong(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return i;
    return n;
}
#endif

int basic_string::compare(const char* text, int mode) const
{
    // A string_view cannot be built from a null pointer, so null becomes the empty text here.
    return compare(std::string_view(text ? text : ""), mode);
}

} // namespace core
