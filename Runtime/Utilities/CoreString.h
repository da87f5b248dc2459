#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Runtime/Allocator/MemoryLabels.h"

namespace core
{

namespace string_detail
{
// Index of the first byte where a and b differ, n when the first n bytes agree.
size_t FirstDifferenceLong(const char* a, const char* b, size_t n);

inline size_t FirstDifferenceInWords(uint64_t wa, uint64_t wb)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest differing bit is the first differing byte");
    return static_cast<size_t>(__builtin_ctzll(wa ^ wb)) / 8;
}

// Short texts in one or two overlapping word loads, never past the end.
inline size_t FirstDifference(const char* a, const char* b, size_t n)
{
    if (n >= 16)
        return FirstDifferenceLong(a, b, n);
    if (n >= 8)
    {
        uint64_t wa;
        uint64_t wb;
        memcpy(&wa, a, 8);
        memcpy(&wb, b, 8);
        if (wa != wb)
            return FirstDifferenceInWords(wa, wb);
        memcpy(&wa, a + n - 8, 8);
        memcpy(&wb, b + n - 8, 8);
        return wa != wb ? n - 8 + FirstDifferenceInWords(wa, wb) : n;
    }
    if (n >= 4)
    {
        uint32_t wa;
        uint32_t wb;
        memcpy(&wa, a, 4);
        memcpy(&wb, b, 4);
        if (wa != wb)
            return FirstDifferenceInWords(wa, wb);
        memcpy(&wa, a + n - 4, 4);
        memcpy(&wb, b + n - 4, 4);
        return wa != wb ? n - 4 + FirstDifferenceInWords(wa, wb) : n;
    }
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return i;
    return n;
}

// The difference of the first differing bytes (as unsigned), else -1, 0 or 1
// by length.
inline int CompareBytes(const char* a, size_t aSize, const char* b, size_t bSize)
{
    const size_t common = aSize < bSize ? aSize : bSize;
    const size_t at = FirstDifference(a, b, common);
    if (at < common)
        return static_cast<int>(static_cast<unsigned char>(a[at])) - static_cast<int>(static_cast<unsigned char>(b[at]));
    if (aSize == bSize)
        return 0;
    return aSize < bSize ? -1 : 1;
}
} // namespace string_detail

// The engine string: UTF-8 bytes with a memory label.
//
// Storage takes one of three forms:
// - inline: up to kInlineCapacity bytes (plus the NUL) inside the object, no allocation;
// - owned: a heap block allocated and freed under the string's label;
// - external: text the string refers to but does not own (capacity 0 with a
//   pointer set); it is never freed, and the first change copies it into
//   storage of the string's own.
// The text is always NUL-terminated at size().
//
// A copy keeps the source's label unless another label is given; assignment
// and move assignment keep the destination's label (a block is only taken
// over when the labels agree, so every block is freed under its own label).
class basic_string
{
public:
    typedef char value_type;
    typedef size_t size_type;
    typedef char* iterator;
    typedef const char* const_iterator;

    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr size_t kInlineCapacity = 15;

    basic_string() : basic_string(kMemString) {}
    // The inline buffer starts zeroed: the fast paths pick the capacity of
    // either form in one select, and an optimised build may load the heap
    // form's capacity word of an inline string before discarding it.
    explicit basic_string(MemLabelId label) : m_Inline{}, m_Size(0), m_Label(label), m_IsInline(true) {}
    // A null text is taken as empty.
    basic_string(const char* text, MemLabelId label = kMemString);
    basic_string(const char* text, size_t length, MemLabelId label = kMemString);
    explicit basic_string(std::string_view text, MemLabelId label = kMemString);
    basic_string(const basic_string& other);
    basic_string(const basic_string& other, MemLabelId label);
    basic_string(basic_string&& other) noexcept;
    ~basic_string()
    {
        if (!m_IsInline && m_Heap.capacity != 0)
            FreeOwned();
    }

    static basic_string ConstructFromBuffer(const char* text, size_t length, MemLabelId label);
    static basic_string ConstructFromCString(const char* text, MemLabelId label);

    basic_string& operator=(const basic_string& other);
    basic_string& operator=(basic_string&& other) noexcept;
    basic_string& operator=(const char* text);
    basic_string& operator=(std::string_view text) { return assign(text.data(), text.size()); }

    basic_string& assign(const char* text, size_t length);
    basic_string& assign(const char* text);
    // Refers to a NUL-terminated text without copying it; the text must outlive
    // the string or its first change.
    basic_string& assign_external(const char* text);

    basic_string& append(const char* text, size_t length)
    {
        // Fast path: the bytes fit in owned storage (external text has capacity 0).
        char* base = m_IsInline ? m_Inline : m_Heap.data;
        size_t room = m_IsInline ? kInlineCapacity : m_Heap.capacity;
        if (length != 0 && length <= room && m_Size <= room - length)
        {
            memcpy(base + m_Size, text, length);
            m_Size += length;
            base[m_Size] = '\0';
            return *this;
        }
        return AppendSlow(text, length);
    }
    basic_string& append(const char* text);
    basic_string& append(size_t count, char c);
    basic_string& append(std::string_view text) { return append(text.data(), text.size()); }
    basic_string& operator+=(const char* text) { return append(text); }
    basic_string& operator+=(const basic_string& text) { return append(text.data(), text.size()); }
    basic_string& operator+=(std::string_view text) { return append(text.data(), text.size()); }
    basic_string& operator+=(char c)
    {
        push_back(c);
        return *this;
    }
    void push_back(char c)
    {
        char* base = m_IsInline ? m_Inline : m_Heap.data;
        size_t room = m_IsInline ? kInlineCapacity : m_Heap.capacity;
        if (m_Size < room)
        {
            base[m_Size++] = c;
            base[m_Size] = '\0';
            return;
        }
        AppendSlow(&c, 1);
    }

    // Label of the result: this string's.
    basic_string operator+(const char* text) const;

    // Positions past the end are clamped; nothing is ever read outside the text.
    basic_string& erase(size_t pos = 0, size_t count = npos);
    basic_string& replace(size_t pos, size_t count, const char* text, size_t length);
    basic_string substr(size_t pos = 0, size_t count = npos) const;

    void resize(size_t size, char fill = '\0');
    // Sets the size without initialising new bytes; the caller writes them.
    void SetLength(size_t size);
    void EnsureCapacity(size_t capacity);
    void reserve(size_t capacity) { EnsureCapacity(capacity); }
    void clear();
    // Frees owned storage and becomes empty (inline); the label is kept.
    void ReleaseStorage();
    void swap(basic_string& other) noexcept;

    // npos (-1) when absent.
    size_t find(char c, size_t pos = 0) const;
    size_t find(const char* needle, size_t pos, size_t length) const;
    size_t find(std::string_view needle, size_t pos = 0) const { return find(needle.data(), pos, needle.size()); }
    // Last occurrence starting at or before pos; an empty needle gives
    // min(pos, size()); npos when absent or longer than the string.
    size_t rfind(const char* needle, size_t pos, size_t length) const;
    size_t rfind(std::string_view needle, size_t pos = npos) const { return rfind(needle.data(), pos, needle.size()); }
    size_t rfind(char c, size_t pos = npos) const { return rfind(&c, pos, 1); }

    enum CompareMode
    {
        kCompareCaseSensitive = 0,
        kCompareIgnoreAsciiCase = 1,
    };
    // 0 when equal; else the difference of the first differing bytes (folded
    // to lower case in kCompareIgnoreAsciiCase), or -1 / 1 when one text is a
    // prefix of the other.
    int compare(const char* text, int mode = kCompareCaseSensitive) const;
    int compare(const basic_string& other) const { return string_detail::CompareBytes(GetData(), m_Size, other.GetData(), other.m_Size); }
    int compare(std::string_view text, int mode = kCompareCaseSensitive) const
    {
        if (mode != kCompareIgnoreAsciiCase)
            return string_detail::CompareBytes(GetData(), m_Size, text.data(), text.size());
        return CompareIgnoringCase(text);
    }

    const char* c_str() const { return GetData(); }
    const char* data() const { return GetData(); }
    char* data() { return GetMutableData(); }
    size_t size() const { return m_Size; }
    size_t length() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // kInlineCapacity for inline text, 0 for external text.
    size_t capacity() const { return m_IsInline ? kInlineCapacity : m_Heap.capacity; }
    bool owns_data() const { return m_IsInline || m_Heap.capacity != 0; }
    MemLabelId get_memory_label() const { return m_Label; }

    char operator[](size_t i) const { return GetData()[i]; }
    char& operator[](size_t i) { return GetMutableData()[i]; }
    char front() const { return GetData()[0]; }
    char back() const { return GetData()[m_Size - 1]; }

    const char* begin() const { return GetData(); }
    const char* end() const { return GetData() + m_Size; }
    char* begin() { return GetMutableData(); }
    char* end() { return GetMutableData() + m_Size; }

    operator std::string_view() const { return std::string_view(GetData(), m_Size); }

private:
    const char* GetData() const { return m_IsInline ? m_Inline : m_Heap.data; }
    char* GetMutableData()
    {
        if (!m_IsInline && m_Heap.capacity == 0)
            MakeOwned(m_Size);
        return m_IsInline ? m_Inline : m_Heap.data;
    }
    basic_string& AppendSlow(const char* text, size_t length);
    int CompareIgnoringCase(std::string_view text) const;
    void InitEmpty(MemLabelId label);
    void InitFrom(const char* text, size_t length);
    // Makes the storage owned with room for at least `capacity` bytes,
    // keeping the text.
    void MakeOwned(size_t capacity);
    void Reallocate(size_t capacity);
    bool GrowFor(size_t size);
    void FreeOwned();

    struct HeapStorage
    {
        char* data;
        size_t capacity;
    };
    union
    {
        HeapStorage m_Heap;
        char m_Inline[kInlineCapacity + 1];
    };
    size_t m_Size;
    MemLabelId m_Label;
    bool m_IsInline;
};

// Label of the result: the engine string's.
basic_string operator+(const char* text, const basic_string& string);
// Label of the result: the left operand's.
basic_string operator+(const basic_string& left, const basic_string& right);

inline bool operator==(const basic_string& a, const basic_string& b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
}
inline bool operator==(const basic_string& a, std::string_view b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
}
// A null text compares as empty, as it constructs and compares elsewhere.
inline bool operator==(const basic_string& a, const char* b)
{
    return a == std::string_view(b ? b : "");
}
inline bool operator<(const basic_string& a, const basic_string& b)
{
    return a.compare(b) < 0;
}

typedef basic_string string;

} // namespace core
