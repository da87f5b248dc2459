/*
 * Keeps a holder's text pointer either in the common-string table or in a counted heap block, and
 * gives up its share when the pointer changes. Both Assign overloads and SetEmpty go through
 * Release, which clears the pointer before it touches the count. Header access is guarded by
 * IsCommonString, because table text has no header in front of it.
 */
#include "Runtime/Serialize/SharedString.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Serialize/CommonStrings.h"

namespace
{
struct SharedStringHeader
{
    std::atomic<int32_t> count;
    MemLabelId label;
};
static_assert(sizeof(SharedStringHeader) == 8, "the text starts 8 bytes into the block");

SharedStringHeader* SharedStringHeaderOf(const char* text)
{
    // Only valid for text that Assign copied into a heap block; stepping 8 bytes back from a
    // common string would land on unrelated bytes.
    return reinterpret_cast<SharedStringHeader*>(const_cast<char*>(text) - sizeof(SharedStringHeader));
}
} // namespace

void SharedString::Assign(const char* text, MemLabelId label)
{
    // The new text is made before the old one is released: `text` may be the
    // holder's own text.
    const char* result = text != nullptr ? FindCommonString(text) : nullptr;
    if (text != nullptr && result == nullptr)
    {
        const size_t length = std::strlen(text);
        // Header, text and NUL share one allocation: "abc" takes 3 + 8 + 1 = 12 bytes.
        char* block = static_cast<char*>(VELTO_MALLOC(label, length + sizeof(SharedStringHeader) + 1));
        new (block) SharedStringHeader{{1}, label};
        char* copy = block + sizeof(SharedStringHeader);
        std::memcpy(copy, text, length + 1);
        result = copy;
    }
    Release();
    m_Text = result;
}

void SharedString::Assign(const SharedString& other)
{
    // With equal pointers the share is already held. Releasing first could free the block that is
    // about to be shared again.
    if (other.m_Text == m_Text)
        return;
    Release();
    m_Text = other.m_Text;
    if (m_Text != nullptr && !IsCommonString(m_Text))
        SharedStringHeaderOf(m_Text)->count.fetch_add(1, std::memory_order_seq_cst);
}

void SharedString::Release()
{
    const char* text = m_Text;
    m_Text = nullptr;
    if (text == nullptr || IsCommonString(text))
        return;
    SharedStringHeader* header = SharedStringHeaderOf(text);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last share.
    if (header->count.fetch_sub(1, std::memory_order_seq_cst) == 1)
    {
        // The label lies inside the block being freed, so it is copied out first.
        const MemLabelId label = header->label;
        header->~SharedStringHeader();
        VELTO_FREE(label, header);
    }
}

void SharedString::SetEmpty()
{
    Release();
    // The table's last byte serves as the empty string, so no allocation or count is involved.
    m_Text = GetCommonStringTable() + kCommonStringTableSize - 1;
}

int32_t SharedString::GetShareCount() const
{
    if (m_Text == nullptr || IsCommonString(m_Text))
        return 0;
    return SharedStringHeaderOf(m_Text)->count.load(std::memory_order_acquire);
}
