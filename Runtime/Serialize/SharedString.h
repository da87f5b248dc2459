#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Constant text shared between holders: one pointer to NUL-terminated text
// that lies either in the built-in common-string block (CommonStrings.h),
// shared by everybody at no cost, or 8 bytes into a heap block
// {reference count (int32), memory label, text, NUL} shared by every holder
// assigned from it. Text equal to a common string always resolves to the
// common entry, so setting a common name never allocates. Object names and
// the constant-string fields of serialized classes are held this way.
//
// Threads: counts change atomically with a full barrier, so holders of one
// text may copy and release it on any thread; one SharedString object must
// not be assigned or released from two threads at once.
class SharedString
{
public:
    SharedString() = default;
    ~SharedString() { Release(); }
    SharedString(const SharedString& other) { Assign(other); }
    SharedString& operator=(const SharedString& other)
    {
        Assign(other);
        return *this;
    }

    // Releases the current text, then points at the common string equal to
    // `text` or at a new counted copy allocated under `label`. Null text
    // leaves the holder null.
    void Assign(const char* text, MemLabelId label);
    // Releases the current text and shares the other's (self-assignment keeps it).
    void Assign(const SharedString& other);
    // Drops this holder's share (the last share frees the block under the
    // label stored in it); the holder becomes null.
    void Release();
    // Releases, then points at the common empty string.
    void SetEmpty();

    // Null when never set.
    const char* c_str() const { return m_Text; }
    bool IsNull() const { return m_Text == nullptr; }
    // Holders of one counted text (1 for a single holder); 0 for null and for
    // common strings, which are not counted.
    int32_t GetShareCount() const;

private:
    const char* m_Text = nullptr;
};
