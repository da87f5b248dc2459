// Fuzz target of the rich-text tag parser over arbitrary UTF-16 code units
// (the input's bytes in pairs, little-endian), checking that every change
// lies inside the text.

#include <cstdint>
#include <cstring>
#include <string>

#include "Modules/TextRendering/RichText.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteRichTextSeeds(const char* folder)
{
    int seed = 0;
    for (const char* text : {"<b>bold</b>", "<color=#FF000080>red</color>", "<size=20><i>x</i></size>", "<quad material=1 size=20 x=0.1 y=0.2 width=0.5 height=0.25>",
                             "<color=\"red\">q</color>", "<material=2>m</material>"})
    {
        std::string bytes;
        // Widens ASCII to little-endian UTF-16 by adding a zero high byte: 'b' becomes 62 00 in
        // hex.
        for (const char* c = text; *c != '\0'; ++c)
        {
            bytes.push_back(*c);
            bytes.push_back('\0');
        }
        WriteFuzzSeed(folder, "tags-" + std::to_string(seed++), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteRichTextSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An odd last byte is dropped, so 7 bytes give 3 units. The bytes are copied because the input
    // need not be aligned for char16_t.
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    dynamic_array<TextRendering::TextFormatChange> changes;
    TextRendering::ParseRichTextTags(text, changes);
    // Negatives are tested first, since the casts would turn them into huge values, and the sum is
    // taken in size_t so it cannot overflow an int. In a 10-unit text, start 7 with length 3
    // passes and length 4 traps.
    for (const TextRendering::TextFormatChange& change : changes)
        if (change.startIndex < 0 || change.markupLength < 0 || size_t(change.startIndex) + size_t(change.markupLength) > text.size())
            __builtin_trap();
    return 0;
}
