#include "Runtime/Serialize/SwapEndian.h"

namespace
{
// The run may be unaligned, so each element is copied out and back.
template <class Word> void SwapEndianWords(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Word word;
        std::memcpy(&word, bytes + i * sizeof(Word), sizeof(Word));
        SwapEndianBytes(word);
        std::memcpy(bytes + i * sizeof(Word), &word, sizeof(Word));
    }
}
} // namespace

void SwapEndianArray(void* data, size_t width, size_t count)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    if (width == 2)
        SwapEndianWords<uint16_t>(bytes, count);
    else if (width == 4)
        SwapEndianWords<uint32_t>(bytes, count);
    else if (width == 8)
        SwapEndianWords<uint64_t>(bytes, count);
}
