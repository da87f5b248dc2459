/*
 * Parses "key:text" lines into a lookup table in one pass over the UTF-16 units, copying out just
 * the key and text pieces.
 */
#include "App/Frames/FrameEditorShared.h"

namespace Frames
{
void FillTextTable(EditorTextTable& table, managed::String* source)
{
    if (source == nullptr)
        return;
    const char16_t* units = source->GetChars();
    const int32_t length = source->GetLength();
    int32_t lineStart = 0;
    while (lineStart < length)
    {
        int32_t lineEnd = lineStart;
        while (lineEnd < length && units[lineEnd] != u'\n')
            ++lineEnd;
        int32_t textEnd = lineEnd;
        if (textEnd > lineStart && units[textEnd - 1] == u'\r')
            --textEnd;
        int32_t keyEnd = lineStart;
        while (keyEnd < textEnd && units[keyEnd] != u':')
            ++keyEnd;
        if (keyEnd < textEnd)
        {
            // The text ends at a second ':' or at the line's end: "a:b:c" stores "b" under "a".
            int32_t pieceEnd = keyEnd + 1;
            while (pieceEnd < textEnd && units[pieceEnd] != u':')
                ++pieceEnd;
            table.SetItem(managed::String::CreateFromUTF16(units + lineStart, keyEnd - lineStart),
                          managed::String::CreateFromUTF16(units + keyEnd + 1, pieceEnd - keyEnd - 1));
        }
        // Steps over the newline; after an unterminated last line this lies past the length and
        // ends the loop.
        lineStart = lineEnd + 1;
    }
}
} // namespace Frames
