#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Utilities/Crc32.h"

// What a kit sound or channel carries as its user data: a type tag (the
// CRC-32 of the type's text), the owner and the text. A kit callback takes
// the owner only when the tag is the one it expects.
struct SoundUserDataGeneric
{
    uint32_t tag = 0;
    void* owner = nullptr;
    const char* typeName = nullptr;

    template <class T> static const char* GetUserDataString();
    // The type's tag, computed once (thread-safe static).
    template <class T> static uint32_t GetTag()
    {
        static const uint32_t s_Tag = []
        {
            const char* text = GetUserDataString<T>();
            return ~Crc32Update(0xFFFFFFFFu, text, std::strlen(text));
        }();
        return s_Tag;
    }
    template <class T> static SoundUserDataGeneric For(T* owner)
    {
        SoundUserDataGeneric data;
        data.tag = GetTag<T>();
        data.owner = owner;
        data.typeName = GetUserDataString<T>();
        return data;
    }
    // The owner when this data is of type T, else null.
    template <class T> T* OwnerAs() const { return tag == GetTag<T>() ? static_cast<T*>(owner) : nullptr; }
};
